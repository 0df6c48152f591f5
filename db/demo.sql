-- Demo data: a small restaurant with 20 tables, one operator and three
-- waiters. Apply after schema.sql, with a UTF8 client character set
-- (isql-fb -ch UTF8), so that the accented names reach the WIN1252 columns
-- intact. No table or tab is open.
--
-- Sign-in: user DEMO, password demo, waiter codes 1234, 2222, 3333.

-- Store ---------------------------------------------------------------------

insert into lojas (codigo, nome, endereco, numero, bairro, cidade, uf, cep, fone, cnpj, inscricao, dataultimasenha)
values (1, 'RESTAURANTE SABOR DA TERRA', 'AV. BRIGADEIRO LUÍS ANTÔNIO', '1250', 'BELA VISTA', 'SÃO PAULO', 'SP',
        '01318-002', '(11) 3251-4000', '11.444.777/0001-61', '110.042.490.114', null);

-- Operator and parameters ---------------------------------------------------

insert into param (codigo, usuario, senha) values (1, 'DEMO', 'demo');

insert into param2 (codigo, usuario, numerodemesas, temposemconsumo, taxadecomissao, caminhoimpressaomesa,
                    ondepreconta, caminhoimpressaomesaproducao, modeloimpressoramesaproducao,
                    numeracaoiniciocomanda, numeroentregainicial,
                    mesaac01, mesaac02, mesaac03, mesaac04, mesaac05, mesaac06, mesaac07, mesaac08, mesaac09, mesaac10,
                    mesaac11, mesaac12, mesaac13, mesaac13_1, mesaac13_2, mesaac14, mesaac15, mesaac16, mesaac17,
                    mesaac18, mesaac19, mesaac20, param77, param105)
values (1, 'DEMO', 20, 30, 10, '\\CAIXA\CONTA',
        'VAREJO', '\\CAIXA\PRODUCAO', 'ppEscPosEpson',
        100, 1,
        'false', 'false', 'false', 'false', 'TRUE', 'false', 'TRUE', 'false', 'false', 'false',
        'false', 'false', 'TRUE', 'false', 'false', 'false', 'false', 'false', 'false',
        'TRUE', 'false', 'false', 'TRUE', 'false');

insert into param3 (codigo, mesaac21, mesaac22, mesaac23, mesaac24, mesaac25, mesaac26, mesaac27, mesaac28,
                    mesaac29, mesaac30, mesaac31, mesaac32)
values (1, 'false', 'false', 'false', 'false', 'false', 'false', 'false', 'false',
        'false', 'false', 'false', 'false');

-- Waiters -------------------------------------------------------------------

insert into vendedor (codigo, nome, codigoidentificacao) values (1, 'MARIA APARECIDA', '1234');
insert into vendedor (codigo, nome, codigoidentificacao) values (2, 'JOÃO PEDRO', '2222');
insert into vendedor (codigo, nome, codigoidentificacao) values (3, 'ANA CAROLINA', '3333');

-- Sections and product groups -----------------------------------------------

insert into secoes (codigo, descricao) values (1, 'COZINHA');
insert into secoes (codigo, descricao) values (2, 'BAR');
insert into secoes (codigo, descricao) values (3, 'CONFEITARIA');

insert into grupos (codigo, grupo, nome_grupo, caminhoimpressaomesa, modeloimpressora)
values (1, 1, 'BEBIDAS', '\\CAIXA\BAR', 'ppEscPosEpson');
insert into grupos (codigo, grupo, nome_grupo, caminhoimpressaomesa, modeloimpressora)
values (2, 2, 'PRATOS', '\\CAIXA\COZINHA', 'ppEscPosEpson');
-- No printer of its own: its tickets go to the production printer of the operator.
insert into grupos (codigo, grupo, nome_grupo, caminhoimpressaomesa, modeloimpressora)
values (3, 3, 'SOBREMESAS', null, null);
insert into grupos (codigo, grupo, nome_grupo, caminhoimpressaomesa, modeloimpressora)
values (4, 4, 'PIZZAS', '\\CAIXA\PIZZARIA', 'ppEscBematech');

-- Products ------------------------------------------------------------------

-- Drinks
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (1, 'COCA-COLA LATA 350ML', 'UN', 6.50, 1, 2, 'SIM');
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (2, 'COCA-COLA 600ML', 'UN', 8.90, 1, 2, 'SIM');
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (3, 'GUARANÁ ANTARCTICA LATA 350ML', 'UN', 6.00, 1, 2, 'SIM');
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (4, 'ÁGUA MINERAL SEM GÁS 500ML', 'UN', 4.50, 1, 2, 'SIM');
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (5, 'COPO D''AGUA', 'UN', 1.00, 1, 2, 'SIM');
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (6, 'CERVEJA HEINEKEN LONG NECK', 'UN', 12.90, 1, 2, 'SIM');
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (7, 'CHOPP PILSEN (LITRO)', 'LT', 28.90, 1, 2, 'SIM');
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (8, 'CAIPIRINHA DE LIMÃO', 'UN', 18.00, 1, 2, 'SIM');
-- Has variants (size / fruit) in grade.
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (9, 'SUCO NATURAL', 'UN', 9.50, 1, 2, 'SIM');

-- Dishes
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (10, 'PICANHA NA CHAPA', 'UN', 89.90, 2, 1, 'SIM');
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (11, 'FILÉ À PARMEGIANA', 'UN', 64.50, 2, 1, 'SIM');
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (12, 'FRANGO GRELHADO COM LEGUMES', 'UN', 42.00, 2, 1, 'SIM');
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (13, 'FEIJOADA COMPLETA', 'UN', 54.90, 2, 1, 'SIM');
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (14, 'COMIDA POR QUILO', 'KG', 69.90, 2, 1, 'SIM');
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (15, 'PORÇÃO DE BATATA FRITA', 'UN', 29.90, 2, 1, 'SIM');
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (16, 'PÃO DE QUEIJO (6 UNIDADES)', 'UN', 14.00, 2, 1, 'SIM');

-- Desserts (group without a printer of its own)
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (17, 'PUDIM DE LEITE', 'UN', 12.00, 3, 3, 'SIM');
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (18, 'PETIT GÂTEAU COM SORVETE', 'UN', 24.90, 3, 3, 'SIM');
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (19, 'SORVETE (BOLA)', 'UN', 8.50, 3, 3, 'SIM');

-- Pizzas
-- Has variants (size / flavour) in grade.
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (20, 'PIZZA', 'UN', 59.90, 4, 1, 'SIM');
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (21, 'PIZZA DOCE DE BRIGADEIRO', 'UN', 49.90, 4, 1, 'SIM');

-- No group and no section: found only by a search, printed on the
-- production printer of the operator.
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (22, 'COUVERT ARTÍSTICO', 'UN', 15.00, null, null, 'SIM');

-- Sold at the counter only, never at tables.
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (90, 'CARVÃO VEGETAL 5KG', 'UN', 25.00, null, null, 'NAO');
insert into produtos (codigo, descricao, unidade, prvenda, grupo, secao, controlemesas)
values (91, 'GELO EM CUBOS 5KG', 'UN', 12.00, 1, null, 'NAO');

-- Variants ------------------------------------------------------------------

-- Pizza: tipo1 size, tipo2 flavour.
insert into grade (codigo, codigoproduto, tipo1, tipo2) values (501, 20, 'P', 'CALABRESA');
insert into grade (codigo, codigoproduto, tipo1, tipo2) values (502, 20, 'P', 'MUSSARELA');
insert into grade (codigo, codigoproduto, tipo1, tipo2) values (503, 20, 'P', 'MARGUERITA');
insert into grade (codigo, codigoproduto, tipo1, tipo2) values (504, 20, 'M', 'CALABRESA');
insert into grade (codigo, codigoproduto, tipo1, tipo2) values (505, 20, 'M', 'MUSSARELA');
insert into grade (codigo, codigoproduto, tipo1, tipo2) values (506, 20, 'M', 'MARGUERITA');
insert into grade (codigo, codigoproduto, tipo1, tipo2) values (507, 20, 'G', 'CALABRESA');
insert into grade (codigo, codigoproduto, tipo1, tipo2) values (508, 20, 'G', 'MUSSARELA');
insert into grade (codigo, codigoproduto, tipo1, tipo2) values (509, 20, 'G', 'MARGUERITA');

-- Juice: tipo1 size, tipo2 fruit.
insert into grade (codigo, codigoproduto, tipo1, tipo2) values (511, 9, '300ML', 'LARANJA');
insert into grade (codigo, codigoproduto, tipo1, tipo2) values (512, 9, '300ML', 'ABACAXI');
insert into grade (codigo, codigoproduto, tipo1, tipo2) values (513, 9, '300ML', 'MARACUJÁ');
insert into grade (codigo, codigoproduto, tipo1, tipo2) values (514, 9, '500ML', 'LARANJA');
insert into grade (codigo, codigoproduto, tipo1, tipo2) values (515, 9, '500ML', 'ABACAXI');
insert into grade (codigo, codigoproduto, tipo1, tipo2) values (516, 9, '500ML', 'MARACUJÁ');

-- Customers -----------------------------------------------------------------

-- Row 0 is the walk-in customer of the back office. The order pad never lists it.
insert into clientes (codigo, nome, nomefantasia, enderecor, numeror, complementor, bairror, cidader, ufr, cepr,
                      cnpj, cpf, rg, telefone_do_contato, dddfoneresidencial, foneresidencial, dddfonecontato,
                      fonecontato, email1)
values (0, 'CONSUMIDOR FINAL', null, null, null, null, null, 'SÃO PAULO', 'SP', null,
        null, null, null, null, null, null, null,
        null, null);

insert into clientes (codigo, nome, nomefantasia, enderecor, numeror, complementor, bairror, cidader, ufr, cepr,
                      cnpj, cpf, rg, telefone_do_contato, dddfoneresidencial, foneresidencial, dddfonecontato,
                      fonecontato, email1)
values (1, 'MARIA DA SILVA', null, 'RUA DAS FLORES', '12', 'APTO 21', 'JARDIM PAULISTA', 'SÃO PAULO', 'SP',
        '01452-000', null, '529.982.247-25', '12.345.678-9', 'MARIA', '11', '3456-7890', '11',
        '98765-4321', 'maria.silva@example.com.br');

insert into clientes (codigo, nome, nomefantasia, enderecor, numeror, complementor, bairror, cidader, ufr, cepr,
                      cnpj, cpf, rg, telefone_do_contato, dddfoneresidencial, foneresidencial, dddfonecontato,
                      fonecontato, email1)
values (2, 'JOSÉ CARLOS PEREIRA', null, 'AV. SANTO AMARO', '3400', null, 'BROOKLIN', 'SÃO PAULO', 'SP',
        '04556-300', null, '111.444.777-35', '23.456.789-0', null, '11', '5041-2233', null,
        null, 'jose.pereira@example.com.br');

-- A company: CNPJ, no CPF, no residential phone.
insert into clientes (codigo, nome, nomefantasia, enderecor, numeror, complementor, bairror, cidader, ufr, cepr,
                      cnpj, cpf, rg, telefone_do_contato, dddfoneresidencial, foneresidencial, dddfonecontato,
                      fonecontato, email1)
values (3, 'CONSTRUTORA HORIZONTE LTDA', 'HORIZONTE', 'RUA VERGUEIRO', '875', 'SALA 4', 'LIBERDADE', 'SÃO PAULO',
        'SP', '01504-001', '11.222.333/0001-81', null, null, 'ROBERTO', null, null, '11',
        '3277-1100', 'contato@horizonte.example.com.br');

-- No CPF, only a mobile phone.
insert into clientes (codigo, nome, nomefantasia, enderecor, numeror, complementor, bairror, cidader, ufr, cepr,
                      cnpj, cpf, rg, telefone_do_contato, dddfoneresidencial, foneresidencial, dddfonecontato,
                      fonecontato, email1)
values (4, 'ANA PAULA SOUZA', null, null, null, null, null, 'SANTO ANDRÉ', 'SP', null,
        null, null, null, null, null, null, '11',
        '99123-4567', null);

-- An apostrophe in the name, no house number.
insert into clientes (codigo, nome, nomefantasia, enderecor, numeror, complementor, bairror, cidader, ufr, cepr,
                      cnpj, cpf, rg, telefone_do_contato, dddfoneresidencial, foneresidencial, dddfonecontato,
                      fonecontato, email1)
values (5, 'PEDRO D''ÁVILA', null, 'TRAVESSA SÃO JOÃO', null, null, 'CENTRO', 'GUARULHOS', 'SP', '07010-000',
        null, '390.533.447-05', null, null, '11', '2408-5566', '11',
        '97000-1122', null);

-- Settled sales of the back office ------------------------------------------

insert into fec_saidas (numero, data, senhaatendimento) values (1, '2024-03-04', 17);
insert into fec_saidas (numero, data, senhaatendimento) values (2, '2024-03-04', 18);
