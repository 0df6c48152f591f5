-- Back-office tables, columns and sequences that Quorvel reads and writes.
--
-- Apply to a new, empty Firebird 3 database created with
-- DEFAULT CHARACTER SET WIN1252, the character set of the back office. Every
-- VARCHAR below takes that set. This file holds no CREATE DATABASE and no
-- CONNECT: the caller creates or attaches the database first.
--
-- Conventions of the back office kept here:
--   * numbers of tables, tabs, lines, products, waiters: INTEGER,
--   * money and quantities: NUMERIC(18,4) (four decimals, as written),
--   * yes/no marks: SIM or NAO in VARCHAR(3), null when never set,
--   * operator flags: TRUE, true or false texts in VARCHAR(10).

-- Operators and their parameter rows -----------------------------------------

create table param (
    codigo  integer not null,
    usuario varchar(30),
    senha   varchar(60),
    constraint pk_param primary key (codigo)
);

-- One row per operator, joined to param by codigo and found by usuario.
create table param2 (
    codigo                       integer not null,
    usuario                      varchar(30),
    numerodemesas                integer,
    temposemconsumo              integer,
    taxadecomissao               numeric(18,4),
    caminhoimpressaomesa         varchar(200),
    ondepreconta                 varchar(20),
    caminhoimpressaomesaproducao varchar(200),
    modeloimpressoramesaproducao varchar(30),
    numeracaoiniciocomanda       integer,
    numeroentregainicial         integer,
    mesaac01   varchar(10),
    mesaac02   varchar(10),
    mesaac03   varchar(10),
    mesaac04   varchar(10),
    mesaac05   varchar(10),
    mesaac06   varchar(10),
    mesaac07   varchar(10),
    mesaac08   varchar(10),
    mesaac09   varchar(10),
    mesaac10   varchar(10),
    mesaac11   varchar(10),
    mesaac12   varchar(10),
    mesaac13   varchar(10),
    mesaac13_1 varchar(10),
    mesaac13_2 varchar(10),
    mesaac14   varchar(10),
    mesaac15   varchar(10),
    mesaac16   varchar(10),
    mesaac17   varchar(10),
    mesaac18   varchar(10),
    mesaac19   varchar(10),
    mesaac20   varchar(10),
    param77    varchar(10),
    param105   varchar(10),
    constraint pk_param2 primary key (codigo)
);

create table param3 (
    codigo   integer not null,
    mesaac21 varchar(10),
    mesaac22 varchar(10),
    mesaac23 varchar(10),
    mesaac24 varchar(10),
    mesaac25 varchar(10),
    mesaac26 varchar(10),
    mesaac27 varchar(10),
    mesaac28 varchar(10),
    mesaac29 varchar(10),
    mesaac30 varchar(10),
    mesaac31 varchar(10),
    mesaac32 varchar(10),
    constraint pk_param3 primary key (codigo)
);

-- Waiters -------------------------------------------------------------------

create table vendedor (
    codigo              integer not null,
    nome                varchar(60),
    codigoidentificacao varchar(20),
    constraint pk_vendedor primary key (codigo)
);

-- Looked up by the code the waiter types at sign-in.
create index ix_vendedor_codigoidentificacao on vendedor (codigoidentificacao);

-- Products, variants, groups, sections ---------------------------------------

create table grupos (
    codigo               integer not null,
    grupo                integer,
    nome_grupo           varchar(60),
    caminhoimpressaomesa varchar(200),
    modeloimpressora     varchar(30),
    constraint pk_grupos primary key (codigo)
);

-- Products and tickets join groups on grupo, not on codigo.
create index ix_grupos_grupo on grupos (grupo);

create table secoes (
    codigo    integer not null,
    descricao varchar(60),
    constraint pk_secoes primary key (codigo)
);

create table produtos (
    codigo        integer not null,
    descricao     varchar(100),
    unidade       varchar(6),
    prvenda       numeric(18,4),
    grupo         integer,
    secao         integer,
    controlemesas varchar(3),
    constraint pk_produtos primary key (codigo)
);

create index ix_produtos_grupo on produtos (grupo);

create table grade (
    codigo        integer not null,
    codigoproduto integer,
    tipo1         varchar(30),
    tipo2         varchar(30),
    constraint pk_grade primary key (codigo)
);

create index ix_grade_codigoproduto on grade (codigoproduto);

-- Customers -----------------------------------------------------------------

create table clientes (
    codigo              integer not null,
    nome                varchar(60),
    nomefantasia        varchar(60),
    enderecor           varchar(100),
    numeror             varchar(10),
    complementor        varchar(60),
    bairror             varchar(60),
    cidader             varchar(60),
    ufr                 varchar(2),
    cepr                varchar(9),
    cnpj                varchar(18),
    cpf                 varchar(14),
    rg                  varchar(20),
    telefone_do_contato varchar(20),
    dddfoneresidencial  varchar(4),
    foneresidencial     varchar(15),
    dddfonecontato      varchar(4),
    fonecontato         varchar(15),
    email1              varchar(100),
    constraint pk_clientes primary key (codigo)
);

-- Store ---------------------------------------------------------------------

create table lojas (
    codigo          integer not null,
    nome            varchar(60),
    endereco        varchar(100),
    numero          varchar(10),
    bairro          varchar(60),
    cidade          varchar(60),
    uf              varchar(2),
    cep             varchar(9),
    fone            varchar(20),
    cnpj            varchar(18),
    inscricao       varchar(20),
    dataultimasenha date,
    constraint pk_lojas primary key (codigo)
);

-- Settled sales of the back office (read for their service number only).
create table fec_saidas (
    numero           integer not null,
    data             date,
    senhaatendimento integer,
    constraint pk_fec_saidas primary key (numero)
);

-- Open tables and tabs ------------------------------------------------------

-- One header per open number. numero is unique but nullable: the main menu
-- removes headers whose number is null or 0, and opening a number that
-- already has a header must fail on this key.
create table fecorca (
    numero           integer,
    data             date,
    hora             time,
    cliente          integer,
    nome             varchar(60),
    cnpj_cpf         varchar(18),
    inscricao_rg     varchar(20),
    telefone1        varchar(20),
    -- street of the customer, then Nº and the house number
    endereco         varchar(120),
    bairro           varchar(60),
    cidade           varchar(60),
    uf               varchar(2),
    vendedor         integer,
    mesaaberta       varchar(3),
    comanda          varchar(3),
    mesaassociada    integer,
    mesafecha        varchar(3),
    numeromesajunta  integer,
    subtotal         numeric(18,4),
    senhaatendimento integer,
    totalpagar       numeric(18,4),
    acrescimo        numeric(18,4),
    frete            numeric(18,4),
    desconto         numeric(18,4),
    constraint uq_fecorca_numero unique (numero)
);

create index ix_fecorca_numeromesajunta on fecorca (numeromesajunta);

-- Order lines. No unique key on (numero, sequencia): joining tables shifts
-- line numbers with set sequencia=sequencia+N, which a row-by-row unique
-- check would refuse halfway through.
create table orcamento (
    numero           integer,
    sequencia        integer,
    codigo_produto   integer,
    codigoprincipal  integer,
    -- description/tipo1/tipo2 for a variant
    descricao        varchar(200),
    unidade          varchar(6),
    marca            varchar(30),
    preco_venda      numeric(18,4),
    quantidade       numeric(18,4),
    totalitem        numeric(18,4),
    data             date,
    hora             time,
    texto_servico    varchar(500),
    vendedor         integer,
    ncontrole        integer,
    imprimiuproducao varchar(3),
    produziu         varchar(3)
);

create index ix_orcamento_numero on orcamento (numero);

-- Audit trail ---------------------------------------------------------------

create table auditoria (
    codloja   integer,
    data      date,
    hora      varchar(10),
    usuario   varchar(30),
    historico varchar(500)
);

-- Sequences -----------------------------------------------------------------

-- Control number of each send to production (orcamento.ncontrole).
create sequence gen_orcamento_id;

-- Daily service number counter, set back to 0 on the first number of a day.
create sequence gen_lojas_senha;
