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
