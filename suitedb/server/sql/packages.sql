-- The suite's PL/SQL packages as server functions.
--
-- Names: PostgreSQL has schemas and functions but no packages, so the
-- routine SCHEMA.PACKAGE.ROUTINE is the function routine in the schema
-- schema__package (two underscores): KORVA.PKG_KORVA.SET_EMPRESA is
-- korva__pkg_korva.set_empresa, KORVA_FIS.PKG_CONTA_CONTABIL.NIVEL is
-- korva_fis__pkg_conta_contabil.nivel. A routine outside a package keeps its
-- schema: KORVA.SET_NLS_PARAMETERS is korva.set_nls_parameters. Procedures
-- are functions returning void, called with SELECT.
--
-- Package state (the current company, the NLS settings) is per connection:
-- custom settings of the session (korva.empresa, korva.nls_*).
--
-- Company data is read with the caller's rights, so row-level security
-- (security.sql) decides what a routine sees, as it does for a statement.

create schema korva__pkg_korva;
create schema korva__pkg_erro;
create schema korva_fis__pkg_conta_contabil;
create schema korva_fis__pkg_contabilizacao;
create schema korva_fis__pkg_inconsistencia_contabil;

-- The session's own tables, made once per connection by the engine after
-- login: what the host leaves for the module, the keyed IN-list and the
-- recorded inconsistencies. Temporary tables: no other connection sees
-- them, and they go with the connection.
create function korva.preparar_sessao() returns void language plpgsql as $$
begin
    -- The suite's statements run in milliseconds to a second: compiling one
    -- with many subplans costs more than it saves (seconds for the trial
    -- balance).
    perform set_config('jit', 'off', false);
    create temporary table if not exists korva_session (
        name     varchar(100) collate "C"  not null,
        c_value  varchar(4000) collate "C",
        n_value  numeric
    );
    create temporary table if not exists clausula_in (
        chave     numeric(10)  not null,
        numero    numeric,
        data      timestamp(0),
        caracter  varchar(4000) collate "C"
    );
    create index if not exists clausula_in_chave on pg_temp.clausula_in (chave);
    create temporary table if not exists inconsistencia_contabilizacao (
        codigo_empresa  numeric(5),
        data            timestamp(0),
        chave           numeric(12),
        especie         varchar(30) collate "C",
        documento       varchar(30) collate "C",
        descricao_erro  varchar(4000) collate "C"
    );
end $$;

-- KORVA.SET_NLS_PARAMETERS: the suite's national settings for conversions
-- between text and numbers or dates: decimal comma, group dot, DD/MM/YYYY.
create function korva.set_nls_parameters() returns void language sql as $$
    select set_config('korva.nls_numeric_characters', ',.', false),
           set_config('korva.nls_date_format', 'DD/MM/YYYY', false),
           set_config('korva.nls_date_language', 'BRAZILIAN PORTUGUESE', false);
$$;

-- KORVA.PKG_KORVA.SET_EMPRESA(codigo): makes `codigo` the current company of
-- this connection only; not checked against KORVA_FIS.EMPRESA, as the
-- suite's package does not check it either.
create function korva__pkg_korva.set_empresa(codigo numeric) returns void language plpgsql as $$
begin
    if codigo is null then
        perform ora.raise(6502, 'PL/SQL: numeric or value error: company code is null');
    end if;
    perform set_config('korva.empresa', codigo::text, false);
end $$;

-- KORVA.PKG_KORVA.GET_EMPRESA: the connection's current company (1 until set).
create function korva__pkg_korva.get_empresa() returns numeric language sql stable as $$
    select coalesce(nullif(current_setting('korva.empresa', true), '')::numeric, 1)
$$;

-- KORVA.PKG_ERRO.MENSAGEM_ERRO(texto): the message shown to the user for the
-- full text of an error, in this order:
-- 1. the MENSAGEM of the longest TRECHO of KORVA.ERRO_TRADUCAO that occurs in
--    the text;
-- 2. for an application error (ORA-20000 to ORA-20999) its own message: the
--    text after the code up to the end of that line;
-- 3. for any other database error a general message naming its code;
-- 4. a text without a database error code comes back unchanged.
create function korva__pkg_erro.mensagem_erro(texto text) returns text
language plpgsql stable security definer set search_path = pg_catalog as $$
declare
    msg text;
    code text;
    n int;
begin
    if texto is null then return null; end if;
    select t.mensagem into msg
      from korva.erro_traducao t
     where strpos(texto, t.trecho) > 0
     order by length(t.trecho) desc
     limit 1;
    if msg is not null then return msg; end if;
    code := substring(texto from 'ORA-[0-9]{5}');
    if code is null then return texto; end if;
    n := substr(code, 5)::int;
    if n between 20000 and 20999 then
        msg := btrim(split_part(substr(texto, strpos(texto, code) + 9), E'\n', 1), E' \t\r');
        if left(msg, 1) = ':' then msg := btrim(substr(msg, 2), E' \t\r'); end if;
    end if;
    if coalesce(msg, '') = '' then
        msg := 'Erro não previsto no banco de dados (' || code
               || '). Copie as informações técnicas e envie-as ao suporte.';
    end if;
    return msg;
end $$;

-- KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA: copies the
-- pending inconsistencies of the session's current company into the
-- session's KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO, replacing what it held.
create function korva_fis__pkg_inconsistencia_contabil.grava_inconsistencia() returns void language plpgsql as $$
begin
    delete from pg_temp.inconsistencia_contabilizacao;
    insert into pg_temp.inconsistencia_contabilizacao
           (codigo_empresa, data, chave, especie, documento, descricao_erro)
    select codigo_empresa, data, chave, especie, documento, descricao_erro
      from korva_fis.inconsistencia_pendente
     where codigo_empresa = korva__pkg_korva.get_empresa();
end $$;

-- KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA: empties the
-- session's recorded inconsistencies.
create function korva_fis__pkg_inconsistencia_contabil.zera_inconsistencia() returns void language plpgsql as $$
begin
    delete from pg_temp.inconsistencia_contabilizacao;
end $$;

-- KORVA_FIS.PKG_CONTA_CONTABIL.NIVEL(classificacao): one more than the dots
-- of the classification ('1' is 1, '1.1.01.001.0001' is 5).
create function korva_fis__pkg_conta_contabil.nivel(classificacao text) returns numeric
language sql immutable parallel safe as $$
    select (length(classificacao) - length(replace(classificacao, '.', '')) + 1)::numeric
$$;

-- KORVA_FIS.PKG_CONTA_CONTABIL.CLASSIFICACAO(classificacao): how many leading
-- characters name the account's parent, separator included
-- ('1.1.01.001.0001' gives 11); 0 for a top-level account.
create function korva_fis__pkg_conta_contabil.classificacao(classificacao text) returns numeric
language sql immutable parallel safe as $$
    select case when classificacao is null then null
                when strpos(classificacao, '.') = 0 then 0
                else (length(classificacao) - strpos(reverse(classificacao), '.') + 1)::numeric end
$$;

-- KORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS is in security.sql: it checks
-- the caller's companies itself.

-- KORVA_FIS.PKG_CONTA_CONTABIL.SALDO_ANTERIOR(conta, data, filial, x, y, z):
-- the balance of one account (not of its subtree) before `data`, debits
-- positive: TOTAL_DEBITO - TOTAL_CREDITO of the account's monthly totals
-- dated before `data`, closing entries included. `filial` 1 is the head
-- office (totals without a branch id), a branch id + 1 that branch. The last
-- three arguments are the suite's optional filters and are not used. A null
-- account, date or branch gives null; no totals give 0.
--
-- One row of the running balances (korva_fis.saldo_acumulado) per call: the
-- balance at the last date before `data`, found by a binary search
-- (width_bucket counts the dates on or before its operand; dates are whole
-- microseconds, so one microsecond less counts those strictly before).
--
-- saldo_anterior_linha is the same as a one-row table: statements call that
-- form (the translator writes a call as a subquery over it), which the
-- planner inlines into the statement, so row-level security's check runs
-- once per statement instead of once per call. Both read with the caller's
-- rights.
create function korva_fis__pkg_conta_contabil.saldo_anterior_linha(
        conta numeric, data timestamp, filial numeric,
        x numeric default null, y numeric default null, z numeric default null) returns table (saldo numeric)
language sql stable as $$
    select case when conta is null or data is null or filial is null then null else
        coalesce((select a.saldos[width_bucket(data - interval '1 microsecond', a.datas)]
                    from korva_fis.saldo_acumulado a
                   where a.codigo_conta_contabil = conta
                     and a.id_filial = filial - 1), 0) end
$$;

create function korva_fis__pkg_conta_contabil.saldo_anterior(
        conta numeric, data timestamp, filial numeric,
        x numeric default null, y numeric default null, z numeric default null) returns numeric
language sql stable as $$
    select l.saldo from korva_fis__pkg_conta_contabil.saldo_anterior_linha(conta, data, filial) l
$$;

-- KORVA_FIS.PKG_CONTABILIZACAO.VERIFICA_LIBERACAO(empresa, data): the days of
-- the month of `data` whose closing was released for the company and not yet
-- reprocessed, as 'dd/mm/yyyy' joined by ', ' in date order; null when none.
create function korva_fis__pkg_contabilizacao.verifica_liberacao(empresa numeric, data timestamp) returns text
language sql stable as $$
    select string_agg(to_char(d, 'DD/MM/YYYY'), ', ' order by d)
      from (select distinct date_trunc('day', l.data_fechamento) d
              from korva_fis.liberacao_fechamento l
             where l.codigo_empresa = empresa
               and l.reprocessado = 0
               and l.data_fechamento >= date_trunc('month', data)
               and l.data_fechamento < date_trunc('month', data) + interval '1 month') x
$$;
