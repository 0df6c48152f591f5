-- A restaurant in service: open tabs for the demo (scripts/run). The tests start from demo.sql
-- alone, with nothing open.

-- Tab 101, a walk-in customer, with two lines already sent to the kitchen and the bar.
insert into fecorca (numero, data, hora, cliente, nome, cnpj_cpf, inscricao_rg, telefone1, vendedor, mesaaberta, comanda)
values (101, current_date, current_time, 0, ' ', ' ', ' ', ' ', 1, 'SIM', 'SIM');
insert into orcamento (numero, sequencia, codigo_produto, codigoprincipal, descricao, unidade, preco_venda, quantidade,
                       totalitem, data, hora, vendedor, ncontrole, imprimiuproducao)
values (101, 1, 6, 6, 'CERVEJA HEINEKEN LONG NECK', 'UN', 12.90, 2, 25.80, current_date, current_time, 1, 1, 'SIM');
insert into orcamento (numero, sequencia, codigo_produto, codigoprincipal, descricao, unidade, preco_venda, quantidade,
                       totalitem, data, hora, vendedor, ncontrole, imprimiuproducao)
values (101, 2, 15, 15, 'PORÇÃO DE BATATA FRITA', 'UN', 29.90, 1, 29.90, current_date, current_time, 1, 1, 'SIM');

-- Tab 102 of MARIA DA SILVA, tied to table 4, nothing ordered yet.
insert into fecorca (numero, data, hora, cliente, nome, endereco, bairro, cidade, uf, cnpj_cpf, inscricao_rg, telefone1,
                     vendedor, mesaaberta, comanda, mesaassociada)
values (102, current_date, current_time, 1, 'MARIA DA SILVA', 'RUA DAS FLORES Nº 12', 'JARDIM PAULISTA', 'SÃO PAULO',
        'SP', '529.982.247-25', '12.345.678-9', '11 3456-7890', 2, 'SIM', 'SIM', 4);

-- Tab 103 of JOSÉ CARLOS PEREIRA, in closing (the bill was asked for).
insert into fecorca (numero, data, hora, cliente, nome, endereco, bairro, cidade, uf, cnpj_cpf, inscricao_rg, telefone1,
                     vendedor, mesaaberta, comanda, mesafecha)
values (103, current_date, current_time, 2, 'JOSÉ CARLOS PEREIRA', 'AV. SANTO AMARO Nº 3400', 'BROOKLIN', 'SÃO PAULO',
        'SP', '111.444.777-35', '23.456.789-0', '11 5041-2233', 3, 'SIM', 'SIM', 'SIM');
insert into orcamento (numero, sequencia, codigo_produto, codigoprincipal, descricao, unidade, preco_venda, quantidade,
                       totalitem, data, hora, vendedor, ncontrole, imprimiuproducao)
values (103, 1, 13, 13, 'FEIJOADA COMPLETA', 'UN', 54.90, 2, 109.80, current_date, current_time, 3, 2, 'SIM');

-- The two sends above took control numbers 1 and 2.
alter sequence gen_orcamento_id restart with 2;
