// Grouping: Oracle's refusals of what a group has no single value of, the
// constant of GROUP BY 1, DISTINCT with ORDER BY, nested aggregates, ROWNUM
// before counting, ROLLUP, CUBE and GROUPING SETS.
#include "oracle_cases.h"

namespace oracle {

std::vector<Table> groupingCases() {
    return {
        {"Grouping errors",
         {
             {"select regiao, count(*) from t.venda", "", 937},
             {"select regiao, vendedor, count(*) from t.venda group by regiao", "", 979},
             // GROUP BY 1 groups by the constant 1, not by the first column.
             {"select regiao, count(*) from t.venda group by 1", "", 979},
             {"select count(*) from t.venda group by 1", "6"},
             {"select regiao from t.venda group by regiao having vendedor = 'Ana'", "", 979},
             {"select regiao, count(*) from t.venda group by regiao order by vendedor", "", 979},
             {"select sum(valor) from t.venda where sum(valor) > 0", "", 934},
             // A subquery reads only grouped columns of the block around it.
             {"select regiao, (select count(*) from t.conta where pai = v.id) from t.venda v group by regiao", "",
              979},
             {"select distinct regiao from t.venda order by vendedor", "", 1791},
             {"select distinct regiao from t.venda order by upper(regiao)", "", 1791},
         }},
        {"Grouped answers",
         {
             {"select distinct regiao from t.venda order by regiao", "Norte;Sul"},
             {"select regiao, count(*) from t.venda group by regiao order by count(*) desc, regiao", "Norte|3;Sul|3"},
             {"select regiao, sum(valor) from t.venda group by regiao having count(valor) > 2 order by 1", "Sul|350.5"},
             {"select upper(regiao), count(*) from t.venda group by upper(regiao) order by 1", "NORTE|3;SUL|3"},
             {"select regiao || '!', count(*) from t.venda group by regiao order by 1", "Norte!|3;Sul!|3"},
             {"select count(*), 1 from t.venda where 1 = 0", "0|1"},
             {"select count(*) from t.venda where 1 = 0 group by regiao", ""},
             // ROWNUM numbers the rows before they are counted.
             {"select count(*) from t.venda where rownum <= 3", "3"},
             {"select count(*) from t.venda where rownum <= 10", "6"},
             {"select count(distinct regiao) from t.venda where rownum <= 10", "2"},
             {"select count(*) from t.venda where rownum <> 3", "2"},
             {"select count(*) from t.venda where rownum > 1", "0"},
         }},
        {"Nested aggregates",
         {
             {"select max(count(*)) from t.venda group by regiao", "3"},
             {"select max(sum(valor)), min(sum(valor)) from t.venda group by regiao", "375.25|350.5"},
             {"select avg(max(valor)) from t.venda group by vendedor", "168.8125"},
             {"select max(count(*)) from t.venda", "", 978},
             {"select regiao, max(count(*)) from t.venda group by regiao", "", 937},
         }},
        {"ROLLUP CUBE and GROUPING SETS",
         {
             {"select regiao, sum(valor) from t.venda group by rollup(regiao) order by 1", "Norte|375.25;Sul|350.5;<null>|725.75"},
             {"select regiao, vendedor, sum(valor) from t.venda group by rollup(regiao, vendedor) order by 1, 2",
              "Norte|Caio|300;Norte|Dani|75.25;Norte|<null>|375.25;Sul|Ana|150.5;Sul|Bia|200;Sul|<null>|350.5;"
              "<null>|<null>|725.75"},
             {"select regiao, grouping(regiao), count(*) from t.venda group by cube(regiao) order by 2, 1",
              "Norte|0|3;Sul|0|3;<null>|1|6"},
             {"select regiao, vendedor, count(*) from t.venda group by cube(regiao, vendedor) "
              "having grouping(regiao) = 1 order by 2",
              "<null>|Ana|2;<null>|Bia|1;<null>|Caio|2;<null>|Dani|1;<null>|<null>|6"},
             {"select vendedor, count(*) from t.venda group by grouping sets ((vendedor), ()) order by 1",
              "Ana|2;Bia|1;Caio|2;Dani|1;<null>|6"},
             {"select regiao, vendedor, count(*) from t.venda group by regiao, rollup(vendedor) order by 1, 2",
              "Norte|Caio|2;Norte|Dani|1;Norte|<null>|3;Sul|Ana|2;Sul|Bia|1;Sul|<null>|3"},
             {"select regiao || '*', count(*) from t.venda group by rollup(regiao) order by 2, 1", "Norte*|3;Sul*|3;*|6"},
         }},
    };
}

}  // namespace oracle
