-- Users, the application role and the companies each user may see, all
-- enforced by the server.
--
-- Users. Each suite user is a login role of the server (its Oracle name in
-- lower case: DEMO is demo) with a SCRAM-SHA-256 password, member of
-- korva_usuarios, which holds every right a suite user has. No user owns a
-- suite object, holds a right with grant option or may create roles, so no
-- user can change what any user (itself included) may reach.
--
-- The application role KORVA_USER. PostgreSQL 15 cannot ask for a password
-- when a member sets a role, so the role is the server's check instead:
-- korva.habilitar_papel('KORVA_USER', password) compares the password with
-- a bcrypt verifier (suite.papel, which no user reaches) and, when it is
-- right, marks this connection (its process id and start time, so that a
-- later connection that reuses the process id is not marked) in
-- suite.sessao_papel. The generator turns Oracle's SET ROLE KORVA_USER
-- IDENTIFIED BY ... into that call, with the password as a bind, so it never
-- appears in the statement's text. A connection that has not enabled the
-- role reads and writes no company row: every statement on a company table
-- fails with ORA-01031.
--
-- Companies. Row-level security on every company table lets a statement see
-- and write only the rows of companies that KORVA.USUARIO_EMPRESA grants to
-- the session's user, whether it comes from the module, from suite-sql or
-- from any other client, and also inside routines (they run with the
-- caller's rights). KORVA.EMPRESAS_PERMITIDAS lists those companies.

create extension if not exists pgcrypto with schema suite;

create table suite.papel (
    nome         varchar(30) collate "C"  not null primary key,
    verificador  text         not null
);

create table suite.sessao_papel (
    pid      int          not null primary key,
    inicio   timestamptz  not null,
    usuario  name         not null
);

do $$
begin
    if not exists (select 1 from pg_roles where rolname = 'korva_usuarios') then
        create role korva_usuarios nologin;
    end if;
end $$;

-- The process id and start time that identify this connection.
create function suite.esta_conexao(out pid int, out inicio timestamptz) language sql stable as $$
    select a.pid, a.backend_start from pg_stat_get_activity(pg_backend_pid()) a
$$;

create function korva.habilitar_papel(papel text, senha text) returns void
language plpgsql volatile security definer set search_path = pg_catalog as $$
declare
    verificador text;
    c record;
begin
    select p.verificador into verificador from suite.papel p where p.nome = upper(papel);
    -- An unknown role costs the same check as a known one.
    if verificador is null or senha is null
       or suite.crypt(coalesce(senha, ''), coalesce(verificador, suite.gen_salt('bf', 10))) <> verificador then
        raise exception 'ORA-01979: missing or invalid password for role ''%''', upper(papel)
            using errcode = '28P01';
    end if;
    select * into c from suite.esta_conexao();
    delete from suite.sessao_papel s
     where s.pid = c.pid
        or not exists (select 1 from pg_stat_activity a where a.pid = s.pid and a.backend_start = s.inicio);
    insert into suite.sessao_papel (pid, inicio, usuario) values (c.pid, c.inicio, session_user);
end $$;

-- Companies the session may reach; ORA-01031 when the application role is
-- not enabled on this connection. Policies call it once per statement.
create function korva.empresas_da_sessao() returns numeric[]
language plpgsql stable security definer set search_path = pg_catalog as $$
declare
    c record;
begin
    select * into c from suite.esta_conexao();
    if not exists (select 1 from suite.sessao_papel s
                    where s.pid = c.pid and s.inicio = c.inicio and s.usuario = session_user) then
        raise exception 'ORA-01031: insufficient privileges' using errcode = '42501';
    end if;
    return array(select u.codigo_empresa from korva.usuario_empresa u where u.usuario = upper(session_user::text));
end $$;

-- The user as Oracle reports it.
create function ora.usuario() returns text language sql stable as $$ select upper(session_user::text) $$;

create view korva.empresas_permitidas as
    select e.codigo_empresa, e.razao_social
      from korva_fis.empresa e
     where e.codigo_empresa = any ((select korva.empresas_da_sessao())::numeric[]);

do $$
declare
    t text;
begin
    foreach t in array array['korva_fis.empresa', 'korva_fis.filial', 'korva_fis.conta_contabil',
                             'korva_fis.saldo_conta', 'korva_fis.lancamento_contabil',
                             'korva_fis.item_lancamento_contabil', 'korva_fis.configuracao_exercicio',
                             'korva_fis.natureza_conta',
                             'korva_fis.liberacao_fechamento', 'korva_fis.inconsistencia_pendente'] loop
        execute format('alter table %s enable row level security', t);
        execute format('create policy empresa_permitida on %s
                            using (codigo_empresa = any ((select korva.empresas_da_sessao())::numeric[]))
                            with check (codigo_empresa = any ((select korva.empresas_da_sessao())::numeric[]))', t);
        execute format('grant select, insert, update, delete on %s to korva_usuarios', t);
    end loop;
end $$;

-- KORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(codigo_conta_contabil): 1 when
-- another account of the same company extends the account's classification
-- by one or more segments, 0 otherwise (also for an unknown account, and
-- for an account of a company the caller may not see, which row-level
-- security hides).
--
-- With the caller's rights, and, as saldo_anterior, through a one-row table
-- form that the planner inlines into the statement (packages.sql). The
-- range of children has leakproof bounds (ora.joined): under row-level
-- security the server uses an index only for a leakproof condition.
create function korva_fis__pkg_conta_contabil.possui_filhos_linha(codigo_conta_contabil numeric)
returns table (possui numeric) language sql stable as $$
    select case when $1 is null then null else coalesce(
        (select case when exists (select 1 from korva_fis.conta_contabil f
                                   where f.codigo_empresa = c.codigo_empresa
                                     and f.classificacao > ora.joined(c.classificacao, '.')
                                     and f.classificacao < ora.joined(c.classificacao, '/'))
                     then 1 else 0 end
           from korva_fis.conta_contabil c
          where c.codigo_conta_contabil = $1), 0) end
$$;
create function korva_fis__pkg_conta_contabil.possui_filhos(codigo_conta_contabil numeric) returns numeric
language sql stable as $$
    select l.possui from korva_fis__pkg_conta_contabil.possui_filhos_linha($1) l
$$;

-- Running balances: read under the same rule; only the triggers on the
-- monthly totals write them (rules.sql).
alter table korva_fis.saldo_acumulado enable row level security;
create policy empresa_permitida on korva_fis.saldo_acumulado
    using (codigo_empresa = any ((select korva.empresas_da_sessao())::numeric[]));
grant select on korva_fis.saldo_acumulado to korva_usuarios;
revoke all on function korva_fis.acumular_saldo(numeric, numeric, numeric, timestamp(0), numeric) from public;

revoke all on schema suite from public;
revoke all on all tables in schema suite from public;
revoke all on all functions in schema suite from public;
revoke all on korva.usuario_empresa, korva.erro_traducao from public;
grant usage on schema korva, korva_fis, ora, korva__pkg_korva, korva__pkg_erro, korva_fis__pkg_conta_contabil,
    korva_fis__pkg_contabilizacao, korva_fis__pkg_inconsistencia_contabil to korva_usuarios;
grant select on korva.empresas_permitidas to korva_usuarios;
revoke all on function korva.habilitar_papel(text, text), korva.empresas_da_sessao() from public;
grant execute on function korva.habilitar_papel(text, text), korva.empresas_da_sessao() to korva_usuarios;

-- Row-level security lets the planner use an index for a condition only
-- when its operator is leakproof, and the server does not mark numeric
-- comparisons so, although they raise no error and reveal nothing for any
-- pair of numbers. Every key of the suite is a NUMBER, so without this no
-- statement of a user would use an index. Only a superuser may mark them;
-- on a server where suite-db runs as the database's owner, the statements
-- still answer right, only slower.
do $$
begin
    if (select rolsuper from pg_roles where rolname = current_user) then
        alter function pg_catalog.numeric_eq(numeric, numeric) leakproof;
        alter function pg_catalog.numeric_ne(numeric, numeric) leakproof;
        alter function pg_catalog.numeric_lt(numeric, numeric) leakproof;
        alter function pg_catalog.numeric_le(numeric, numeric) leakproof;
        alter function pg_catalog.numeric_gt(numeric, numeric) leakproof;
        alter function pg_catalog.numeric_ge(numeric, numeric) leakproof;
        alter function pg_catalog.numeric_cmp(numeric, numeric) leakproof;
        -- These raise nothing and return their arguments joined or a part of them.
        alter function ora.like_prefix(text) leakproof;
        alter function ora.like_upper(text, int) leakproof;
        alter function ora.joined(text, text) leakproof;
    end if;
end $$;
