-- The suite schema on a PostgreSQL 15 server.
--
-- Names: an Oracle name SCHEMA.NAME is the PostgreSQL name schema.name in
-- lower case, unquoted (Oracle keeps unquoted names in upper case, the server
-- in lower case, so both fold the same way). Types are Oracle's, exactly:
-- NUMBER(p,s) is numeric(p,s), NUMBER is numeric, INTEGER (Oracle's
-- NUMBER(38)) is numeric(38), VARCHAR2(n) is varchar(n), CHAR(n) is char(n),
-- DATE is timestamp(0) (a date with its time of day to the second, no zone),
-- BLOB is bytea. Oracle stores '' as null: a trigger on every table turns an
-- empty text into null before a row is stored (so NOT NULL refuses it, as
-- Oracle's ORA-01400 does).
--
-- Company data: besides Oracle's columns, KORVA_FIS.SALDO_CONTA and
-- KORVA_FIS.ITEM_LANCAMENTO_CONTABIL carry CODIGO_EMPRESA, the company of
-- their account, kept by a trigger: row-level security (security.sql) then
-- decides on a column of the row itself, as on every other company table.
--
-- Session-private tables (KORVA.KORVA_SESSION, KORVA.CLAUSULA_IN,
-- KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO) are temporary tables that
-- korva.preparar_sessao() makes in each connection (packages.sql).

create schema korva;
create schema korva_fis;
-- What only the administrator reaches: settings, the application role's
-- verifier, the sessions that enabled it.
create schema suite;

create table korva_fis.empresa (
    codigo_empresa      numeric(5)    not null primary key,
    razao_social        varchar(100) collate "C"  not null,
    nome_fantasia       varchar(40) collate "C",
    cgc                 varchar(14) collate "C",
    inscricao_estadual  varchar(20) collate "C",
    cidade              varchar(40) collate "C",
    uf                  char(2) collate "C",
    logotipo            bytea
);

-- A branch is a company of its own registered under its head company;
-- COLIGADA = 1 marks an affiliated company of the group.
create table korva_fis.filial (
    id_filial              numeric(38) not null primary key,
    codigo_empresa         numeric(5)  not null,
    codigo_empresa_filial  numeric(5)  not null,
    codigo_filial          numeric(5)  not null,
    ativo                  numeric(1)  default 1 not null,
    padrao                 numeric(1)  default 1 not null,
    coligada               numeric(1)  default 0 not null,
    unique (codigo_empresa, codigo_filial)
);

create table korva_fis.conta_contabil (
    codigo_conta_contabil  numeric(38)  not null primary key,
    codigo_empresa         numeric(5)   not null,
    classificacao          varchar(30) collate "C"  not null,
    descricao              varchar(60) collate "C"  not null,
    conta                  numeric(10)  not null,
    ativa                  numeric(1)   default 1 not null,
    unique (codigo_empresa, classificacao),
    unique (codigo_empresa, conta)
);

-- Monthly totals per account and branch, dated on the first day of the
-- month; the head office has no branch id.
create table korva_fis.saldo_conta (
    codigo_conta_contabil  numeric(10)    not null,
    data                   timestamp(0)   not null,
    id_filial              numeric(10),
    total_debito           numeric(15,2)  default 0 not null,
    total_credito          numeric(15,2)  default 0 not null,
    codigo_empresa         numeric(5)     not null
);

-- Running balances: for each account and branch (0 the head office) of the
-- monthly totals, DATAS holds the dates of its totals in ascending order and
-- SALDOS, at the same position, the balance up to and including that date
-- (TOTAL_DEBITO - TOTAL_CREDITO, exact). Kept by triggers on
-- KORVA_FIS.SALDO_CONTA in the same statement as each change (rules.sql), so
-- a balance before a date is one row, whatever the history behind it. One
-- row per account and branch, so that two transactions changing the same
-- balance meet on that row's lock: under READ COMMITTED the second one adds
-- to what the first one committed, under REPEATABLE READ it fails with a
-- serialization error instead of losing a change. Users read it only.
create table korva_fis.saldo_acumulado (
    codigo_conta_contabil  numeric(10)     not null,
    id_filial              numeric(10)     not null,
    codigo_empresa         numeric(5)      not null,
    datas                  timestamp(0)[]  not null,
    saldos                 numeric[]       not null,
    primary key (codigo_conta_contabil, id_filial)
);

create table korva_fis.lancamento_contabil (
    id_lancamento_contabil  numeric(38)   not null primary key,
    codigo_empresa          numeric(5)    not null,
    data                    timestamp(0)  not null,
    origem                  numeric(3)    not null,
    historico               varchar(200) collate "C"
);

create table korva_fis.item_lancamento_contabil (
    id_item_lancamento_contabil  numeric(38)    not null primary key,
    id_lancamento_contabil       numeric(12)    not null,
    codigo_conta_contabil        numeric(10)    not null,
    id_filial                    numeric(10),
    tipo                         char(1) collate "C"        not null check (tipo in ('D', 'C')),
    valor                        numeric(15,2)  not null,
    codigo_empresa               numeric(5)     not null
);

-- Accounting book of a company for one fiscal year.
create table korva_fis.configuracao_exercicio (
    codigo_empresa  numeric(5)    not null,
    data_inicio     timestamp(0)  not null,
    data_final      timestamp(0)  not null,
    numero_livro    numeric(5),
    ultima_pagina   numeric(6),
    contador_nome   varchar(60) collate "C",
    contador_crc    varchar(20) collate "C",
    diretor_nome    varchar(60) collate "C",
    diretor_cpf     varchar(14) collate "C",
    primary key (codigo_empresa, data_inicio)
);

-- The ECD's nature of the accounts of a company's chart (COD_NAT: 01 assets,
-- 02 liabilities, 03 equity, 04 results, 05 memorandum, 09 other), by
-- classification: an account takes the nature of the longest CLASSIFICACAO
-- that its own equals or continues after a separator.
create table korva_fis.natureza_conta (
    codigo_empresa  numeric(5)   not null,
    classificacao   varchar(30) collate "C"  not null,
    natureza        char(2) collate "C"      not null check (natureza in ('01', '02', '03', '04', '05', '09')),
    primary key (codigo_empresa, classificacao)
);

-- Days whose accounting closing was released (reopened); REPROCESSADO = 0
-- until the closing has been run again.
create table korva_fis.liberacao_fechamento (
    codigo_empresa   numeric(5)    not null,
    data_fechamento  timestamp(0)  not null,
    data_liberacao   timestamp(0)  not null,
    usuario          varchar(30) collate "C",
    reprocessado     numeric(1)    default 0 not null,
    primary key (codigo_empresa, data_fechamento)
);

-- Inconsistencies that the online accounting found in documents it could
-- not post; GRAVA_INCONSISTENCIA copies them into the session.
create table korva_fis.inconsistencia_pendente (
    codigo_empresa  numeric(5)      not null,
    data            timestamp(0)    not null,
    chave           numeric(12),
    especie         varchar(30) collate "C",
    documento       varchar(30) collate "C",
    descricao_erro  varchar(4000) collate "C"
);

-- Companies each database user may see. A company's code that a grant
-- refers to cannot change (the grant follows the company).
create table korva.usuario_empresa (
    usuario         varchar(30) collate "C"  not null,
    codigo_empresa  numeric(5)   not null,
    primary key (usuario, codigo_empresa)
);

-- User messages for error texts: a message applies when its TRECHO occurs
-- in the error text; the longest TRECHO that occurs wins.
create table korva.erro_traducao (
    trecho    varchar(200) collate "C"   not null primary key,
    mensagem  varchar(2000) collate "C"  not null
);

create table suite.settings (
    name   varchar(60) collate "C"    not null primary key,
    value  varchar(4000) collate "C"
);
insert into suite.settings (name, value) values ('CLOCK_OFFSET_SECONDS', '0');
