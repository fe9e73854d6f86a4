// Query forms: WITH, hierarchical queries, JOIN ... USING, row limits,
// ANY and ALL, row values, analytic functions, LISTAGG and the session's
// NLS parameters.
#include "oracle_cases.h"

namespace oracle {

// Pairs queries with expected rows or an error number, over six sales and a tree of seven
// accounts: 1 holds 2 and 5, 2 holds 3 and 4, 6 holds 7. The roll-up adds, for each descendant,
// the sales numbered up to its id: account 1 gets 1+2+3+4+5 = 15, and account 6 gets 6+6 = 12, as
// there are only six sales. Accounts 1 and 2 have two children, so a single-value subquery on them
// raises 1427. Several cases filter them out or skip their branch, and pass only if the subquery
// is not computed for them.
std::vector<Table> queryCases() {
    return {
        {"WITH",
         {
             {"with s as (select regiao, sum(valor) v from t.venda group by regiao) select regiao, v from s order by v",
              "Sul|350.5;Norte|375.25"},
             {"with a as (select 1 x from dual), b as (select x + 1 y from a) select y from b", "2"},
             {"with s (r, n) as (select regiao, count(*) from t.venda group by regiao) select n from s where r = 'Sul'",
              "3"},
             {"with s as (select 1 x from dual) select * from s s1, s s2", "1|1"},
             {"select (with s as (select 2 x from dual) select x from s) from dual", "2"},
             {"with s (a, b) as (select 1 from dual) select * from s", "", 32038},
             {"with b as (select x from a), a as (select 1 x from dual) select * from b", "", 942},
         }},
        {"Hierarchical queries",
         {
             {"select lpad(' ', 2 * (level - 1)) || nome, level from t.conta start with pai is null "
              "connect by prior id = pai order siblings by codigo",
              "Ativo|1;  Circulante|2;    Caixa|3;    Bancos|3;  Não circulante|2;Passivo|1;  Fornecedores|2"},
             {"select sys_connect_by_path(codigo, '/') from t.conta where level = 3 start with id = 1 "
              "connect by prior id = pai order by 1",
              "/1/1.1/1.1.01;/1/1.1/1.1.02"},
             {"select count(*) from t.conta start with id = 6 connect by prior id = pai", "2"},
             {"select nome from t.conta where connect_by_isleaf = 1 start with pai is null connect by prior id = pai "
              "order by nome",
              "Bancos;Caixa;Fornecedores;Não circulante"},
             {"select connect_by_root nome, nome from t.conta where level = 2 start with pai is null "
              "connect by prior id = pai order by 2",
              "Ativo|Circulante;Passivo|Fornecedores;Ativo|Não circulante"},
             {"select nome from t.conta start with id = 3 connect by prior pai = id", "Caixa;Circulante;Ativo"},
             {"select level, nome from t.conta start with pai is null connect by prior id = pai and level <= 1 "
              "order by 2",
              "1|Ativo;1|Passivo"},
             {"select level from dual connect by level <= 3", "1;2;3"},
             {"select id from t.conta start with id = 1 connect by prior id = id", "", 1436},
             {"select id from t.conta start with id = 1 connect by nocycle prior id = id", "1"},
             {"select level from t.conta", "", 1788},
         }},
        {"Joins",
         {
             {"select id, v.regiao from t.venda v join t.venda w using (id) where id <= 2 order by id", "1|Sul;2|Sul"},
             {"select v.id from t.venda v join t.venda w using (id)", "", 25154},
             {"select * from t.fixo f join t.fixo g using (id, uf) where id = 1", "1|SP |SP|SP"},
             {"select count(*) from t.conta c left join t.conta p on p.id = c.pai", "7"},
             {"select c.nome, p.nome from t.conta c left join t.conta p using (id) where id = 1", "Ativo|Ativo"},
         }},
        {"Row limits",
         {
             {"select id from t.venda order by valor desc nulls last fetch first 2 rows only", "4;3"},
             {"select id from t.venda order by id offset 4 rows", "5;6"},
             {"select id from t.venda order by id offset 1 rows fetch next 2 rows only", "2;3"},
             {"select id from t.venda order by id fetch first 0 rows only", ""},
             {"select id from t.venda where id > 4 order by id fetch first row only", "5"},
         }},
        {"An inline view's order through the query that reads it",
         {
             {"select id from (select id, vendedor from t.venda order by valor desc) "
              "where vendedor in (select vendedor from t.venda where regiao = 'Sul' or id = 6)",
              "3;1;6;2"},
             {"select id, (select count(*) from t.venda w where w.vendedor = v.vendedor) "
              "from (select id, vendedor from t.venda order by valor desc) v",
              "5|2;4|2;3|1;1|2;6|1;2|2"},
             {"select id from (select id, vendedor from t.venda order by 2, 1 desc) where rownum <= 3 "
              "and exists (select 1 from t.venda w where w.vendedor = vendedor)",
              "2;1;3"},
         }},
        {"ANY ALL and row values",
         {
             {"select id from t.venda where valor > any (select valor from t.venda where regiao = 'Norte') order by id",
              "1;3;4"},
             {"select id from t.venda where valor >= all (select valor from t.venda where valor is not null) order by id",
              "4"},
             {"select id from t.venda where id = any (1, 3) order by id", "1;3"},
             {"select id from t.venda where id <> all (1, 3) order by id", "2;4;5;6"},
             {"select count(*) from t.venda where id > all (select id from t.venda where 1 = 0)", "6"},
             // Against a null the comparison is unknown: ALL is never true,
             // and NOT of it only where some comparison is false.
             {"select count(*) from t.venda where not (valor > all (select valor from t.venda where regiao = 'Norte'))",
              "5"},
             {"select id from t.venda where (regiao, vendedor) in (select 'Sul', 'Bia' from dual)", "3"},
             {"select id from t.venda where (regiao, vendedor) in (('Norte', 'Dani'), ('Sul', 'Ana')) order by id",
              "1;2;6"},
             {"select id from t.venda where (regiao, vendedor) not in (select regiao, vendedor from t.venda where id <> 3)",
              "3"},
             {"select id from t.venda where (regiao, vendedor) in (select regiao from t.venda)", "", 947},
         }},
        {"Analytic functions",
         {
             {"select id, lag(valor) over (order by id), lead(valor, 2, 0) over (order by id) from t.venda order by id",
              "1|<null>|200;2|100|300;3|50.5|<null>;4|200|75.25;5|300|0;6|<null>|0"},
             {"select regiao, id, lag(id, 1, -1) over (partition by regiao order by id) from t.venda order by id",
              "Sul|1|-1;Sul|2|1;Sul|3|2;Norte|4|-1;Norte|5|4;Norte|6|5"},
             {"select id, sum(valor) over (partition by regiao order by id) from t.venda where regiao = 'Norte' "
              "order by id",
              "4|300;5|300;6|375.25"},
             {"select regiao, sum(count(*)) over () from t.venda group by regiao order by 1", "Norte|6;Sul|6"},
             {"select id from t.venda where lag(id) over (order by id) = 1", "", 30483},
         }},
        {"LISTAGG",
         {
             {"select regiao, listagg(vendedor, ', ') within group (order by vendedor) from t.venda group by regiao "
              "order by regiao",
              "Norte|Caio, Caio, Dani;Sul|Ana, Ana, Bia"},
             {"select listagg(distinct vendedor, '-') within group (order by vendedor desc) from t.venda",
              "Dani-Caio-Bia-Ana"},
             {"select listagg(valor, ';') within group (order by valor) from t.venda where regiao = 'Norte'",
              "75,25;300"},
             {"select listagg(vendedor) from t.venda", "", 2000},
         }},
        // A chart rolled up into its ancestors: each descendant's subquery
        // reads the same key once per ancestor; the pattern of LIKE comes
        // from another row.
        {"Correlated subqueries and patterns from rows",
         {
             {"select c.codigo, sum((select count(*) from t.venda v where v.id <= f.id)) from t.conta c, t.conta f "
              "where f.codigo like c.codigo || '%' group by c.codigo order by c.codigo",
              "1|15;1.1|9;1.1.01|3;1.1.02|4;1.2|5;2|12;2.1|6"},
             {"select c.pai, (select count(*) from t.conta p where p.pai = c.pai) from t.conta c group by c.pai "
              "order by 1",
              "1|2;2|2;6|1;<null>|0"},
             // A null key finds no row, as Oracle compares it.
             {"select c.id, (select count(*) from t.conta p where p.pai = c.pai) from t.conta c order by c.id",
              "1|0;2|2;3|2;4|2;5|2;6|0;7|1"},
             {"select c.id, (select count(*) from t.venda v where v.id = p.id) from t.conta c "
              "left join t.conta p on p.id = c.pai order by c.id",
              "1|0;2|1;3|1;4|1;5|1;6|0;7|1"},
             // Only the rows that pass WHERE compute it: account 1 has two children.
             {"select c.id, (select p.id from t.conta p where p.pai = c.id) from t.conta c where c.id in (3, 7) "
              "order by c.id",
              "3|<null>;7|<null>"},
             {"select c.id, (select p.id from t.conta p where p.pai = c.id) from t.conta c where c.id = 1", "", 1427},
             // Wildcards inside the pattern, and a null part that || skips.
             {"select count(*) from t.conta a, t.conta b where b.codigo like replace(a.codigo, '.', '_') || '%'", "14"},
             {"select count(*) from t.conta a, t.conta b where a.id = 1 "
              "and b.codigo like decode(a.id, 1, null, a.codigo) || '%'",
              "7"},
             {"select count(*) from t.conta a, t.conta b where b.codigo like a.codigo", "7"},
         }},
        // Where a correlated subquery of a select list is computed, and how
        // often, must not show: only rows that reach the select list raise
        // its errors, whatever filters them (an outer query's, a CASE).
        {"Correlated subqueries in views, branches and nested blocks",
         {
             // An outer filter reaches the view's rows before its select list.
             {"select id, x from (select c.id, (select p.id from t.conta p where p.pai = c.id) x from t.conta c) "
              "where id in (3, 7) order by id",
              "3|<null>;7|<null>"},
             {"select count(*) from (select c.id, (select p.id from t.conta p where p.pai = c.id) x from t.conta c)",
              "7"},
             {"with v as (select c.id, (select p.id from t.conta p where p.pai = c.id) x from t.conta c) "
              "select v.id, v.x from v, t.venda w where w.id = v.id and w.regiao = 'Norte' order by v.id",
              "4|<null>;5|<null>;6|7"},
             {"select * from (select * from (select c.id, (select p.id from t.conta p where p.pai = c.id) x "
              "from t.conta c)) where id = 3",
              "3|<null>"},
             {"select v.id, v.x from t.venda w join (select c.id, (select p.id from t.conta p where p.pai = c.id) x "
              "from t.conta c) v on v.id = w.id where w.regiao = 'Norte' order by v.id",
              "4|<null>;5|<null>;6|7"},
             // A view that aggregates, filtered on its aggregates only: every row is summed.
             {"select * from (select c.pai, sum((select count(*) from t.venda v where v.id <= c.id)) n "
              "from t.conta c group by c.pai) where n > 6 order by pai",
              "1|7;2|7;<null>|7"},
             {"select (select count(*) from t.conta x where x.codigo <> d.dummy) from dual d", "7"},
             // Only the branch taken computes it.
             {"select c.id, case when c.id in (3, 7) then (select p.id from t.conta p where p.pai = c.id) end, "
              "decode(c.id, 6, (select p.id from t.conta p where p.pai = c.id), -1) from t.conta c order by c.id",
              "1|<null>|-1;2|<null>|-1;3|<null>|-1;4|<null>|-1;5|<null>|-1;6|<null>|7;7|<null>|-1"},
             {"select c.id, nvl((select max(p.id) from t.conta p where p.pai = c.id), 0) + "
              "(select count(*) from t.venda v where v.id = c.pai) from t.conta c order by c.id",
              "1|5;2|5;3|1;4|1;5|1;6|7;7|1"},
             // Subqueries over two sources of one block, and from a derived table.
             {"select c.id, (select count(*) from t.conta x where x.pai = c.id), "
              "(select count(*) from t.venda v where v.id = f.id) from t.conta c, t.conta f where f.id = c.pai "
              "order by c.id",
              "2|2|1;3|0|1;4|0|1;5|0|1;7|0|1"},
             {"select d.k, (select count(*) from t.conta x where x.pai = d.k) from "
              "(select id * 1 k from t.conta where pai is null union all select null from dual) d order by 1",
              "1|2;6|1;<null>|0"},
             {"select c.id, (select count(*) from t.conta x where x.pai = p.id) from t.conta c, t.conta p "
              "where p.id(+) = c.pai order by c.id",
              "1|0;2|2;3|2;4|2;5|2;6|0;7|1"},
             {"select c.id, (select count(*) from t.conta x where x.pai = d.k) from t.conta c "
              "left join (select id k from t.conta where pai is null) d on d.k = c.id order by c.id",
              "1|2;2|0;3|0;4|0;5|0;6|1;7|0"},
             {"select c.id, (select count(*) from t.conta x where x.pai = d.k) from t.conta c, "
              "(select id k from t.conta where pai is null) d where d.k(+) = c.id and c.id < 3 order by c.id",
              "1|2;2|0"},
             {"select c.id, (select count(*) from t.venda v where v.id = c.id) from t.conta c "
              "left join t.conta p on p.id = c.pai where exists (select 1 from dual where p.id is null) order by c.id",
              "1|1;6|1"},
             {"select c.id, (select 6 / (c.id - 5) from dual) from t.conta c, t.venda v "
              "where v.id = c.id and v.valor is not null order by c.id",
              "1|-1.5;2|-2;3|-3;4|-6;6|6"},
             // Nested in one another, and reading two blocks up.
             {"select c.id, (select count(*) from t.conta x where x.pai = c.id and "
              "x.id > (select min(y.id) from t.conta y where y.pai = c.id)) from t.conta c order by c.id",
              "1|1;2|1;3|0;4|0;5|0;6|0;7|0"},
             {"select c.id, (select (select count(*) from t.conta y where y.pai = c.id) from dual) from t.conta c "
              "order by c.id",
              "1|2;2|2;3|0;4|0;5|0;6|1;7|0"},
             {"select a.id, (select max((select count(*) from t.conta y where y.pai = x.id)) from t.conta x "
              "where x.pai = a.id) from t.conta a order by a.id",
              "1|2;2|0;3|<null>;4|<null>;5|<null>;6|0;7|<null>"},
             {"select a.id, (select count(*) from t.conta x where x.pai = a.id and "
              "(select count(*) from t.conta y where y.pai = x.id and y.id > a.id) > 0) from t.conta a order by a.id",
              "1|1;2|0;3|0;4|0;5|0;6|0;7|0"},
             // UNION branches, DISTINCT, HAVING and ORDER BY of the value.
             {"select c.id, (select count(*) from t.conta y where y.pai = c.id) from t.conta c where c.pai is null "
              "union all select v.id, (select count(*) from t.venda w where w.regiao = v.regiao) from t.venda v "
              "where v.id = 4 order by 1, 2",
              "1|2;4|3;6|1"},
             {"select distinct c.pai, (select count(*) from t.conta y where y.pai = c.pai) n from t.conta c "
              "order by n, c.pai",
              "<null>|0;6|1;1|2;2|2"},
             {"select c.id, (select count(*) from t.conta y where y.pai = c.id) n from t.conta c order by n desc, c.id",
              "1|2;2|2;6|1;3|0;4|0;5|0;7|0"},
             {"select c.pai, sum((select count(*) from t.venda v where v.id <= c.id)) from t.conta c group by c.pai "
              "having sum((select count(*) from t.venda v where v.id <= c.id)) > 6 order by 1",
              "1|7;2|7;<null>|7"},
             {"select nvl(c.id, -p.id), (select count(*) from t.conta x where x.pai = c.id) from t.conta c "
              "full join t.conta p on p.id = c.id + 10 where nvl(c.id, -p.id) in (1, -1, 6, -6) order by 1",
              "-6|0;-1|0;1|2;6|1"},
             {"select distinct c.pai, (select max(x.nome) from t.conta x where x.pai = c.pai) n from t.conta c "
              "order by n",
              "2|Caixa;6|Fornecedores;1|Não circulante;<null>|<null>"},
             {"select f.id, (select count(*) from t.fixo g where g.uf = f.uf), "
              "(select count(*) || f.uf || '|' from t.fixo g where g.uf = f.uf) from t.fixo f order by f.id",
              "1|1|1SP |;2|1|1RJ |;3|1|1A  |"},
             {"select c.id from t.conta c where c.id in (select (select count(*) from t.conta y where y.pai = x.id) "
              "from t.conta x where x.id > 5) order by c.id",
              "1"},
             {"select c.id from t.conta c where c.id in (select (select max(y.id) from t.conta y where y.pai = x.id) "
              "from t.conta x) order by c.id",
              "4;5;7"},
             {"select c.id, (select count(*) from t.conta y where y.pai = c.id) from t.conta c where c.id < 3 "
              "for update",
              "1|2;2|2"},
             // ROWNUM numbers the rows in the order the view gives them.
             {"select rownum, v.id, (select count(*) from t.conta y where y.pai = v.id) "
              "from (select id from t.conta order by id desc) v order by 2",
              "7|1|2;6|2|2;5|3|0;4|4|0;3|5|0;2|6|1;1|7|0"},
             // Several rows for some keys only: an error where such a row is computed.
             {"select c.id, (select y.id from t.conta y where y.pai = c.id group by y.id) from t.conta c "
              "where c.id > 2 order by c.id",
              "3|<null>;4|<null>;5|<null>;6|7;7|<null>"},
             {"select c.id, (select y.id from t.conta y where y.pai = c.id group by y.id) from t.conta c "
              "where c.id > 1 order by c.id",
              "", 1427},
         }},
        // A LIKE whose pattern comes from another row, against values and
        // patterns of every shape.
        {"LIKE with patterns from rows",
         {
             // Wildcards inside the pattern, where the literal beginning ends.
             {"select count(*) from t.conta a, t.conta b where b.codigo like replace(a.codigo, '.', '%')", "9"},
             {"select count(*) from t.conta a, t.conta b where b.codigo like '1%' || a.codigo", "4"},
             {"select count(*) from t.conta a, t.conta b where b.codigo like '%' || a.codigo", "12"},
             {"select count(*) from t.conta a, t.conta b where b.nome like substr(a.nome, 1, 2) || '%'", "7"},
             {"select count(*) from t.conta a, t.conta b where b.nome like substr(a.nome, 1, 3) || '_'"
              " || substr(a.nome, 5)",
              "7"},
             {"select count(*) from t.conta a, t.conta b where b.codigo like a.nome", "0"},
             {"select count(*) from t.conta a, t.conta b where b.codigo like a.id || '%'", "7"},
             {"select count(*) from t.conta a, t.conta b where b.codigo like null || a.codigo || '%'", "14"},
             {"select count(*) from t.conta a, t.conta b where b.codigo like substr(a.codigo, 9)", "0"},
             {"select count(*) from t.conta a, t.conta b where b.codigo like '' || a.codigo", "7"},
             {"select count(*) from t.conta a, t.conta b where b.codigo like nullif(a.codigo, a.codigo) || ''", "0"},
             {"select count(*) from t.conta a, t.conta b where b.codigo not like a.codigo || '%'", "35"},
             {"select count(*) from t.fixo a, t.fixo b where b.nome like a.uf", "1"},
             {"select count(*) from t.fixo a, t.fixo b where b.nome like a.uf || '%'", "1"},
             {"select count(*) from t.fixo a, t.fixo b where b.nome like rtrim(a.uf) || '%'", "3"},
             {"select count(*) from t.conta a, t.conta b where not (b.codigo like a.codigo || '%')", "35"},
             {"select count(*) from t.conta a, t.conta b where not (b.codigo like decode(a.id, 1, null, a.codigo))",
              "36"},
             {"select count(*) from t.fixo where uf like 'RJ'", "0"},
             {"select id from t.fixo where uf like '_J '", "2"},
             {"select count(*) from t.fixo a, t.fixo b where b.uf like a.nome || '%'", "3"},
         }},
        {"NLS_SESSION_PARAMETERS",
         {
             {"select value from nls_session_parameters where parameter = 'NLS_NUMERIC_CHARACTERS'", ",."},
             {"select value from nls_session_parameters where parameter = 'NLS_DATE_FORMAT'", "DD/MM/YYYY"},
             {"select value from sys.nls_session_parameters where parameter = 'NLS_DATE_LANGUAGE'",
              "BRAZILIAN PORTUGUESE"},
             {"select count(*) from nls_session_parameters where parameter in ('NLS_LANGUAGE', 'NLS_TERRITORY')", "2"},
         }},
    };
}

}  // namespace oracle
