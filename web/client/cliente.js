// The customer page's own functions (templates/cliente.html). The page runs no inline script: its
// buttons are wired here, and the server reaches mostraClientes() by name (a "call" operation).
function frame() { return top.fcliente.UnimURLFrame1; }
function voltar() { top.ajaxRequest(frame(), 'Voltar', []); }
function confirmacliente(codigo) { top.ajaxRequest(frame(), 'confirmacliente', ['codigo=' + codigo]); }
// As the waiter types, a moment after the last key: the server searches and sends back the rows;
// an answer to an older text than the one in the field is dropped.
var pedido = 0, espera = null;
$('#filtro-nome').on('input', function () {
  clearTimeout(espera);
  var texto = $(this).val();
  espera = setTimeout(function () {
    pedido++;
    top.ajaxRequest(frame(), 'FiltrarCliente', ['textopesquisa=' + texto, 'pedido=' + pedido]);
  }, 300);
});
function mostraClientes(n, corpo) {
  if (n === pedido) document.getElementById('tabelac').innerHTML = corpo;
}
$('#filtro-nome').on('keydown', function (e) {
  if (e.keyCode === 13) {
    clearTimeout(espera);
    top.ajaxRequest(frame(), 'PesquisarCliente', ['textopesquisa=' + $(this).val()]);
  }
});
$('#voltar').on('click', voltar);
// Each row's button carries its customer's code; rows come and go with the search.
$('#tabelac').on('click', 'button[data-codigo]', function () { confirmacliente($(this).attr('data-codigo')); });
