-- What the suite schema adds once its rows are in place (suite-db loads the
-- data between schema.sql and this file): indexes, foreign keys, triggers.

create index filial_empresa_filial on korva_fis.filial (codigo_empresa_filial);
create index saldo_conta_data on korva_fis.saldo_conta
    (data, codigo_conta_contabil, id_filial) include (total_debito, total_credito, codigo_empresa);
-- The previous balance of one account and branch selector.
create index saldo_conta_conta on korva_fis.saldo_conta
    (codigo_conta_contabil, (coalesce(id_filial, 0) + 1), data) include (total_debito, total_credito, codigo_empresa);
create index lancamento_contabil_data on korva_fis.lancamento_contabil (data);
create index item_lancamento_contabil_lancamento on korva_fis.item_lancamento_contabil (id_lancamento_contabil);

alter table korva_fis.filial add foreign key (codigo_empresa) references korva_fis.empresa;
alter table korva_fis.filial add foreign key (codigo_empresa_filial) references korva_fis.empresa;
alter table korva_fis.conta_contabil add foreign key (codigo_empresa) references korva_fis.empresa;
alter table korva_fis.lancamento_contabil add foreign key (codigo_empresa) references korva_fis.empresa;
alter table korva_fis.configuracao_exercicio add foreign key (codigo_empresa) references korva_fis.empresa;
alter table korva_fis.natureza_conta add foreign key (codigo_empresa) references korva_fis.empresa;
alter table korva_fis.liberacao_fechamento add foreign key (codigo_empresa) references korva_fis.empresa;
alter table korva_fis.inconsistencia_pendente add foreign key (codigo_empresa) references korva_fis.empresa;
alter table korva.usuario_empresa add foreign key (codigo_empresa) references korva_fis.empresa;
alter table korva_fis.saldo_conta add foreign key (codigo_conta_contabil) references korva_fis.conta_contabil;
alter table korva_fis.item_lancamento_contabil add foreign key (id_lancamento_contabil) references korva_fis.lancamento_contabil;
alter table korva_fis.item_lancamento_contabil add foreign key (codigo_conta_contabil) references korva_fis.conta_contabil;

-- The company of a row's account, for the two tables that Oracle's schema
-- ties to a company only through the account. Runs with the owner's rights
-- so that the account is found whatever the user may see; row-level
-- security then checks the company it gives.
create function korva_fis.empresa_da_conta() returns trigger
language plpgsql security definer set search_path = pg_catalog as $$
begin
    select c.codigo_empresa into new.codigo_empresa
      from korva_fis.conta_contabil c
     where c.codigo_conta_contabil = new.codigo_conta_contabil;
    if new.codigo_empresa is null then
        raise exception 'ORA-02291: integrity constraint violated - parent key not found' using errcode = '23503';
    end if;
    return new;
end $$;
create trigger saldo_conta_empresa before insert or update of codigo_conta_contabil, codigo_empresa
    on korva_fis.saldo_conta for each row execute function korva_fis.empresa_da_conta();
create trigger item_lancamento_contabil_empresa before insert or update of codigo_conta_contabil, codigo_empresa
    on korva_fis.item_lancamento_contabil for each row execute function korva_fis.empresa_da_conta();

-- '' is null on store: one trigger per table that has text columns.
do $$
declare
    t record;
    body text;
begin
    for t in select c.table_schema, c.table_name,
                    string_agg(format('new.%1$I := nullif(new.%1$I, %2$L);', c.column_name, ''), ' ') as sets
               from information_schema.columns c
              where c.table_schema in ('korva', 'korva_fis')
                and c.data_type in ('character varying', 'character', 'text')
              group by c.table_schema, c.table_name loop
        body := format('create function %I.%I() returns trigger language plpgsql as $f$ begin %s return new; end $f$',
                       t.table_schema, t.table_name || '_sem_vazio', t.sets);
        execute body;
        execute format('create trigger %I before insert or update on %I.%I for each row execute function %I.%I()',
                       t.table_name || '_sem_vazio', t.table_schema, t.table_name,
                       t.table_schema, t.table_name || '_sem_vazio');
    end loop;
end $$;

-- Running balances (korva_fis.saldo_acumulado, schema.sql): made once from
-- the monthly totals just loaded, then kept by the triggers below.
insert into korva_fis.saldo_acumulado (codigo_conta_contabil, id_filial, codigo_empresa, datas, saldos)
select conta, filial, max(empresa), array_agg(data order by data), array_agg(saldo order by data)
  from (select s.codigo_conta_contabil conta, coalesce(s.id_filial, 0) filial, s.data, max(s.codigo_empresa) empresa,
               sum(sum(s.total_debito - s.total_credito))
                   over (partition by s.codigo_conta_contabil, coalesce(s.id_filial, 0) order by s.data) saldo
          from korva_fis.saldo_conta s
         group by 1, 2, 3) x
 group by conta, filial;

-- The running balances of one account and branch after `delta` is added on
-- `data`: `data` goes into DATAS in its place (its balance the one before it)
-- unless it is there, and every balance from it on grows by `delta`.
create function korva_fis.somar_saldo(datas timestamp(0)[], saldos numeric[], data timestamp(0), delta numeric,
                                      out novas_datas timestamp(0)[], out novos_saldos numeric[])
language plpgsql immutable set search_path = pg_catalog as $$
declare
    n int := coalesce(array_length(datas, 1), 0);
    -- How many dates are on or before `data` (a binary search).
    k int := case when n = 0 then 0 else width_bucket(data, datas) end;
begin
    if k = 0 or datas[k] <> data then
        datas := datas[1:k] || data || datas[k + 1:n];
        saldos := saldos[1:k] || coalesce(saldos[k], 0) || saldos[k + 1:n];
        k := k + 1;
        n := n + 1;
    end if;
    for i in k..n loop
        saldos[i] := saldos[i] + delta;
    end loop;
    novas_datas := datas;
    novos_saldos := saldos;
end $$;

-- Adds `delta` to the running balances of an account and branch from `data`
-- on. With the owner's rights: users only read the running balances, and
-- the monthly total behind the change has passed row-level security already.
create function korva_fis.acumular_saldo(conta numeric, filial numeric, empresa numeric, data timestamp(0),
                                         delta numeric) returns void
language plpgsql security definer set search_path = pg_catalog as $$
begin
    if delta = 0 then
        return;
    end if;
    insert into korva_fis.saldo_acumulado as a (codigo_conta_contabil, id_filial, codigo_empresa, datas, saldos)
    values (conta, coalesce(filial, 0), empresa, array[data], array[delta])
    on conflict (codigo_conta_contabil, id_filial) do update
       set (datas, saldos) = (select s.novas_datas, s.novos_saldos
                                from korva_fis.somar_saldo(a.datas, a.saldos, data, delta) s),
           codigo_empresa = excluded.codigo_empresa;
end $$;

create function korva_fis.saldo_conta_acumula() returns trigger
language plpgsql security definer set search_path = pg_catalog as $$
begin
    if tg_op = 'UPDATE' and new.codigo_conta_contabil = old.codigo_conta_contabil
       and new.id_filial is not distinct from old.id_filial and new.data = old.data then
        perform korva_fis.acumular_saldo(new.codigo_conta_contabil, new.id_filial, new.codigo_empresa, new.data,
                                         (new.total_debito - new.total_credito) - (old.total_debito - old.total_credito));
        return null;
    end if;
    if tg_op in ('UPDATE', 'DELETE') then
        perform korva_fis.acumular_saldo(old.codigo_conta_contabil, old.id_filial, old.codigo_empresa, old.data,
                                         old.total_credito - old.total_debito);
    end if;
    if tg_op in ('INSERT', 'UPDATE') then
        perform korva_fis.acumular_saldo(new.codigo_conta_contabil, new.id_filial, new.codigo_empresa, new.data,
                                         new.total_debito - new.total_credito);
    end if;
    return null;
end $$;
create trigger saldo_conta_acumula after insert or update or delete on korva_fis.saldo_conta
    for each row execute function korva_fis.saldo_conta_acumula();

create function korva_fis.saldo_conta_esvaziado() returns trigger
language plpgsql security definer set search_path = pg_catalog as $$
begin
    delete from korva_fis.saldo_acumulado;
    return null;
end $$;
create trigger saldo_conta_esvaziado after truncate on korva_fis.saldo_conta
    for each statement execute function korva_fis.saldo_conta_esvaziado();
