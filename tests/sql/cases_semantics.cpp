// Oracle's rules where a translation could answer otherwise: CHAR's
// blank-padded comparison, the errors Oracle raises for a statement's form,
// and the refusal of what cannot be translated.
#include "oracle_cases.h"

namespace oracle {

// An empty rows string has two meanings here. With no error number, as for nome = 'RJ', it demands
// that the statement return no rows. With an error number it is only a filler, because the number
// is then the expected answer. The refused statements all share 3001, while the errors of form
// carry the number of the rule broken.
std::vector<Table> semanticsCases() {
    // The ids in the first table come from t.fixo, where row 1 holds 'SP', row 2 'RJ ' and row 3
    // 'A', so changing those inserts changes these answers. In the CHAR(3) column 'A' is padded to
    // three characters, hence the length 3 for row 3, yet it still equals 'A' in the CASE and
    // sorts below 'B'. The two counts on 'a ' and 'a' pin equality from both sides: = gives 1 and
    // > gives 0.
    return {
        {"CHAR and VARCHAR2",
         {
             // CHAR(3) holds 'SP ': against a literal (CHAR too) blank-padded.
             {"select id from t.fixo where uf = 'SP'", "1"},
             {"select id from t.fixo where uf = 'RJ'", "2"},
             {"select id from t.fixo where uf = 'RJ   '", "2"},
             {"select id from t.fixo where uf in ('A', 'SP') order by id", "1;3"},
             {"select id from t.fixo where uf < 'B' order by id", "3"},
             // VARCHAR2 keeps 'RJ ' as it is: compared without padding.
             {"select id from t.fixo where nome = 'RJ'", ""},
             {"select id from t.fixo where nome = 'RJ '", "2"},
             {"select '[' || uf || ']', length(uf) from t.fixo where id = 3", "[A  ]|3"},
             {"select count(*) from dual where 'a ' = 'a'", "1"},
             {"select count(*) from dual where 'a ' > 'a'", "0"},
             {"select decode(uf, 'SP', 'yes', 'no') from t.fixo where id = 1", "yes"},
             {"select case uf when 'A' then 'yes' else 'no' end from t.fixo where id = 3", "yes"},
         }},
        {"Errors Oracle raises",
         {
             {"select trim('ab' from 'abc') from dual", "", 30001},
             {"select trim('x' from 'xxaxx'), trim(leading '0' from '007') from dual", "a|7"},
             {"select * from t.venda as v", "", 933},
             {"select case 1 when 'a' then 1 end from dual", "", 932},
             {"select case 'a' when 1 then 1 end from dual", "", 932},
             {"select case when 1 = 1 then 'a' else 1 end from dual", "", 932},
             {"select 1 from dual where 1", "", 920},
             {"select 1 = 1 from dual", "", 923},
         }},
        {"Refused rather than mistranslated",
         {
             {"select id from t.venda model dimension by (id) measures (valor v) rules ()", "", 3001},
             {"with r (n) as (select 1 from dual union all select n + 1 from r where n < 3) select * from r", "",
              3001},
             {"select stddev(valor) from t.venda", "", 3001},
             {"select interval '1' day from dual", "", 3001},
             {"select id from t.venda where rownum + 0 = 1", "", 3001},
             {"select c.id from t.conta c, t.conta p where p.id = c.pai start with c.id = 1 connect by prior c.id = c.pai",
              "", 3001},
             {"select listagg(vendedor, ',') within group (order by id) over () from t.venda", "", 3001},
         }},
    };
}

}  // namespace oracle
