// Built-in functions: dates (EXTRACT, MONTHS_BETWEEN, NEXT_DAY, ROUND and
// TRUNC, ISO weeks, intervals), numbers (POWER, SQRT), text (TRANSLATE,
// ASCII, CHR, regular expressions, q-quoting) and CAST.
#include "oracle_cases.h"

namespace oracle {

// Builds named groups of queries, each with its expected answer as text: columns parted by |,
// nulls as <null>, and an Oracle error number after an empty answer where the query must fail.
// Nothing is executed here. Many values sit on a boundary: noon rounds up to the next day and
// 11:59 does not, and the 16th rounds up to the next month and the 15th does not. MONTHS_BETWEEN
// counts a leftover of days in 31sts, so 1 January to 15 March is 2 + 14/31 = 2.4516..., while two
// month ends are a whole month apart.
std::vector<Table> functionCases() {
    return {
        {"Dates",
         {
             {"select extract(year from date '2024-03-15'), extract(month from date '2024-03-15'), "
              "extract(day from date '2024-03-15') from dual",
              "2024|3|15"},
             {"select extract(hour from date '2024-03-15') from dual", "", 30076},
             {"select months_between(date '2024-03-15', date '2024-01-15'), "
              "months_between(date '2024-02-29', date '2024-01-31') from dual",
              "2|1"},
             {"select months_between(date '2024-03-15', date '2024-01-01') from dual",
              "2.4516129032258064516129032258064516129"},
             {"select months_between(date '2024-01-01', date '2024-03-15') from dual",
              "-2.4516129032258064516129032258064516129"},
             // 15/03/2024 is a Friday; the day is named in Portuguese.
             {"select next_day(date '2024-03-15', 'segunda'), next_day(date '2024-03-18', 'SEGUNDA-FEIRA'), "
              "next_day(date '2024-03-15', 'sexta') from dual",
              "2024-03-18 00:00:00|2024-03-25 00:00:00|2024-03-22 00:00:00"},
             {"select next_day(date '2024-03-15', 'monday') from dual", "", 1846},
             {"select round(to_date('15/03/2024 12:00', 'dd/mm/yyyy hh24:mi')), "
              "round(to_date('15/03/2024 11:59', 'dd/mm/yyyy hh24:mi')) from dual",
              "2024-03-16 00:00:00|2024-03-15 00:00:00"},
             {"select round(date '2024-03-16', 'MM'), round(date '2024-03-15', 'MM'), round(date '2024-07-01', 'YYYY'), "
              "round(date '2024-06-30', 'YYYY') from dual",
              "2024-04-01 00:00:00|2024-03-01 00:00:00|2025-01-01 00:00:00|2024-01-01 00:00:00"},
             {"select trunc(date '2024-03-15', 'IW'), to_char(date '2024-03-15', 'IW') from dual",
              "2024-03-11 00:00:00|11"},
             {"select to_char(date '2021-01-03', 'IW IYYY'), to_char(date '2020-12-31', 'IW') from dual", "53 2020|53"},
             // The suite's territory starts its weeks on Sunday.
             {"select trunc(date '2024-03-15', 'D'), trunc(date '2024-03-15', 'Q') from dual",
              "2024-03-10 00:00:00|2024-01-01 00:00:00"},
             {"select to_char(date '2024-03-15', 'Y,YYY'), to_char(date '0999-03-15', 'Y,YYY') from dual", "2,024|0,999"},
             {"select to_date('15012024', 'DD/MM/YYYY'), to_date('1/2/2024', 'DD/MM/YYYY') from dual",
              "2024-01-15 00:00:00|2024-02-01 00:00:00"},
             {"select date '2024-03-16' - date '2024-03-15', "
              "to_date('15/03/2024 06:00', 'dd/mm/yyyy hh24:mi') - date '2024-03-15' from dual",
              "1|0.25"},
             {"select to_date('15/03/2024 01:00', 'dd/mm/yyyy hh24:mi') - date '2024-03-15' from dual",
              "0.0416666666666666666666666666666666666667"},
             {"select date '2024-03-15' + date '2024-03-15' from dual", "", 975},
         }},
        {"Intervals",
         {
             {"select date '2024-01-15' + interval '1' month, date '2024-01-15' - interval '2' day, "
              "date '2024-01-15' + interval '1-2' year to month from dual",
              "2024-02-15 00:00:00|2024-01-13 00:00:00|2025-03-15 00:00:00"},
             {"select date '2024-01-15' + interval '36' hour, date '2024-01-15' + interval '1 06:30:00' day to second "
              "from dual",
              "2024-01-16 12:00:00|2024-01-16 06:30:00"},
             {"select date '2024-01-31' + interval '1' month from dual", "", 1839},
             {"select date '2024-01-15' + interval '100' day from dual", "", 1873},
             {"select date '2024-01-15' + interval '100' day(3) from dual", "2024-04-24 00:00:00"},
         }},
        {"Numbers",
         {
             {"select power(2, 10), power(1.05, 12), power(2, -2), power(-2, 3) from dual",
              "1024|1.795856326022129150390625|0.25|-8"},
             {"select sqrt(16), sqrt(2.25), sqrt(2) from dual", "4|1.5|1.41421356237309504880168872420969807857"},
             {"select sqrt(-1) from dual", "", 1428},
             {"select power(-8, 0.5) from dual", "", 1428},
             {"select -0.0, to_char(-0.0), round(-0.4), -0.0 * 5 from dual", "0|0|0|0"},
         }},
        {"Text",
         {
             {"select translate('abcabc', 'ab', 'x'), translate('SÃO PAULO', 'ÃÁ', 'AA') from dual", "xcxc|SAO PAULO"},
             {"select ascii('A'), chr(65), chr(ascii('z')) from dual", "65|A|z"},
             {"select q'[it's]', q'{a'b}', Q'!x!' from dual", "it's|a'b|x"},
             {"select translate('abc', 'b', '') from dual", "<null>"},
         }},
        {"Regular expressions",
         {
             {"select regexp_replace('Rua  das   Flores', ' +', ' ') from dual", "Rua das Flores"},
             {"select regexp_replace('12.345.678/0001-90', '[^0-9]') from dual", "12345678000190"},
             {"select regexp_replace('ab', '(a)(b)', '\\2\\1'), regexp_replace('aaa', 'a', 'b', 2, 1) from dual",
              "ba|aba"},
             {"select regexp_substr('NF 12345 serie 2', '[0-9]+'), regexp_substr('NF 12345 serie 2', '[0-9]+', 1, 2), "
              "regexp_substr('abc', '(a)(b)', 1, 1, null, 2) from dual",
              "12345|2|b"},
             {"select regexp_substr('abc', '[0-9]+') from dual", "<null>"},
             {"select count(*) from t.conta where regexp_like(codigo, '^1\\.1\\.[0-9]+$')", "2"},
             {"select count(*) from dual where regexp_like('Abc', '^abc$', 'i')", "1"},
             {"select count(*) from dual where regexp_like('Abc', '^abc$')", "0"},
             {"select regexp_instr('abcabc', 'c', 1, 2), regexp_count('banana', 'an') from dual", "6|2"},
             {"select regexp_substr('ação', '[[:alpha:]]+') from dual", "ação"},
             {"select regexp_substr('abc', '(b') from dual", "", 12725},
         }},
        {"CAST",
         {
             {"select cast('123,45' as number), cast(1.5 as integer), cast(123.456 as number(5,2)) from dual",
              "123.45|2|123.46"},
             {"select cast(12345.6 as number(5,2)) from dual", "", 1438},
             {"select cast('abc' as varchar2(2)) from dual", "", 25137},
             {"select '[' || cast('ab' as char(4)) || ']', cast(date '2024-03-15' as varchar2(10)) from dual",
              "[ab  ]|15/03/2024"},
             {"select cast('15/03/2024' as date), cast(null as number) from dual", "2024-03-15 00:00:00|<null>"},
             {"select cast(15 as date) from dual", "", 932},
         }},
    };
}

}  // namespace oracle
