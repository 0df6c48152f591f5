-- A busy evening for the load benchmark, applied over the demo data: 100 tables, every third
-- one open with four lines sent to production at the time the benchmark starts.
update param2 set numerodemesas = 100 where codigo = 1;

set term ^ ;
execute block as
  declare n integer = 1;
  declare s integer;
begin
  while (n <= 100) do
  begin
    if (mod(n, 3) = 1) then
    begin
      insert into fecorca (numero, data, hora, vendedor, mesaaberta, comanda, mesafecha, numeromesajunta)
      values (:n, current_date, current_time, 1, 'SIM', 'NAO', 'NAO', 0);
      s = 1;
      while (s <= 4) do
      begin
        insert into orcamento (numero, sequencia, codigo_produto, codigoprincipal, descricao, unidade,
                               preco_venda, quantidade, totalitem, data, hora, vendedor, ncontrole,
                               imprimiuproducao, produziu)
        values (:n, :s, 1, 1, 'REFRIGERANTE LATA 350ML', 'UN', 6.5, 1, 6.5, current_date, current_time, 1, 1,
                'SIM', 'NAO');
        s = s + 1;
      end
    end
    n = n + 1;
  end
end^
set term ; ^
commit;
