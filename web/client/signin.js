// The sign-in page's own functions (templates/signin.html). The page runs no inline script: its
// buttons are wired here, and the server reaches abremodal() by name (a "call" operation).

// What the form does without comes once it is usable: the background picture and the input
// mask of the waiter's code (whose dialog opens only after "Entrar").
function depois(src, pronto) {
  var s = document.createElement('script');
  s.src = src;
  s.onload = pronto;
  document.body.appendChild(s);
}
window.addEventListener('load', function () {
  depois('assets/js/jquery.mask.min.js', function () { $('#senhaatendente').mask('000000'); });
  depois('assets/js/jquery.backstretch.min.js', function () {
    $.backstretch('assets/img/images2.jpg', {speed: 500});
  });
});

function frame() { return top.facesso.UnimURLFrame1; }

function login() {
  var email = $('#emaillogin').val();
  var senha = $('#senhalogin').val();
  if (email === '') {
    $('#alerterror').html('Digite o email cadastrado !').show();
  } else if (senha === '') {
    $('#alerterror').html('Digite a senha cadastrada !').show();
  } else {
    $('#alerterror').hide();
    top.ajaxRequest(frame(), 'Entrar', ['email=' + email, 'senha=' + senha]);
  }
}

function CadastrarF() {
  top.ajaxRequest(frame(), 'CaminhoBanco', ['banco=' + $('#emailc').val()]);
  $('#myModalC').modal('hide');
}

function ConfirmarAtendente() {
  top.ajaxRequest(frame(), 'ConfirmaAtendente', ['atendente=' + $('#senhaatendente').val()]);
}

function abremodal() {
  $('#myModalVendedor').modal('show');
  setTimeout(function () { $('#senhaatendente').focus(); }, 400);
}

function fechamodaleemail(tipo) {
  $('#myModalC').modal('hide');
  $('#myModalVendedor').modal('hide');
  if (tipo === 'erro') {
    $('#alerterror').show().delay(3500).fadeOut('slow');
  }
}

// Enter in the form signs in, as "Entrar" does; the form itself never goes anywhere.
$('#formlogin').on('submit', function (e) { e.preventDefault(); login(); });
$('#entrar').on('click', login);
$('#testarconexao').on('click', CadastrarF);
$('#confirmaratendente').on('click', ConfirmarAtendente);
$('#senhaatendente').on('keydown', function (e) { if (e.key === 'Enter') ConfirmarAtendente(); });
