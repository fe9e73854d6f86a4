// Oracle's meaning kept by the translator: each case is a statement with its
// binds and the rows Oracle gives, or the error it raises.
#include "sql_db.h"

#include <gtest/gtest.h>

#include <memory>

using engine::DateTime;
using engine::Value;
using sqltest::Binds;
using sqltest::TestDb;

namespace {

// The cases fill this by position, so one with binds has to write the error too, 0 when rows are
// expected. An empty `rows` with error 0 means that the query succeeds and returns nothing; a null
// field reads "<null>".
struct Case {
    const char* sql;
    const char* rows;  // fields joined by '|', rows by ';'; ignored when `error` is set
    int error = 0;     // the ORA- number expected instead
    Binds binds = {};
};

// The tests of this suite share one TestDb and run queries without changing it, so their order
// does not matter. Tests that write create a TestDb of their own, and need another suite name
// because GoogleTest does not allow TEST and TEST_F in one suite.
class Semantics : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite, and its counterpart below
    // once after the last, so the database is built one time for all of them.
    static void SetUpTestSuite() { s_db = new TestDb(); }
    static void TearDownTestSuite() {
        delete s_db;
        s_db = nullptr;
    }

    // Runs the cases one after another. Engine errors are caught per case and the expectations are
    // not fatal, so one wrong answer does not hide the results of the cases after it.
    static void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            // Adds the statement to each failure message, since the line number is the same for
            // all cases.
            SCOPED_TRACE(c.sql);
            if (c.error) {
                try {
                    // Getting past this call is already the failure; the rows are kept to show
                    // what came back in place of the error.
                    std::string got = s_db->query(c.sql, c.binds);
                    ADD_FAILURE() << "expected ORA-" << c.error << ", got rows: " << got;
                } catch (const engine::Error& e) {
                    EXPECT_EQ(e.code(), c.error) << e.what();
                }
            } else {
                try {
                    EXPECT_EQ(s_db->query(c.sql, c.binds), c.rows);
                } catch (const engine::Error& e) {
                    ADD_FAILURE() << e.what();
                }
            }
        }
    }

    static TestDb* s_db;
};
TestDb* Semantics::s_db = nullptr;

// An empty text is null, so '' = '' is neither true nor false and selects nothing. Item 3 has no
// name, which is why it sorts last ascending and first descending. It is also missing from `not
// like '%a'`: a null fails the negated condition as well. LIKE is case-sensitive, unlike the first
// pass of the ordering.
TEST_F(Semantics, NullsEmptyTextsConcatenationAndLike) {
    check({
        {"select nvl('', 'empty is null') from dual", "empty is null"},
        {"select 'a' || null || 'b' from dual", "ab"},
        {"select null || '' from dual", "<null>"},
        {"select 1 from dual where '' is null", "1"},
        {"select 1 from dual where '' = ''", ""},
        {"select count(*) from t.item where nome like 'B%'", "1"},
        {"select count(*) from t.item where nome like 'b%'", "0"},
        {"select id from t.item where nome like '_lf%'", "1"},
        {"select id from t.item where nome not like '%a' order by id", ""},
        {"SELECT/*PRG # 4417*/ 1 /* in between */ x -- to the end\n FROM dual", "1"},
        // Oracle sorts nulls last when ascending and first when descending,
        // and text in the linguistic order: case and accents only break ties.
        {"select id from t.item order by nome", "1;2;4;3"},
        {"select id from t.item order by nome desc", "3;4;2;1"},
        {"select id from t.item order by nome nulls first", "3;1;2;4"},
        {"select x from (select 'Zinco' x from dual union all select 'Água' from dual union all "
         "select 'abacate' from dual union all select 'agua' from dual) order by x",
         "abacate;agua;Água;Zinco"},
        {"select x from (select '1.10' x from dual union all select '1.1.01' from dual union all "
         "select '1.1' from dual) order by 1",
         "1.1;1.1.01;1.10"},
    });
}

// DECODE and CASE differ on null. DECODE lets two nulls match, also when one comes from a bind,
// while `case null when null` compares as = does and falls to ELSE. A DECODE without a match or a
// default is null. CASE branches must agree in type, so 1 beside 'a' is error 932.
TEST_F(Semantics, DecodeNvlAndCase) {
    check({
        {"select decode(null, null, 'null matches null', 'no') from dual", "null matches null"},
        {"select decode(2, 1, 'um', 2, 'dois', 'outro') from dual", "dois"},
        {"select decode(3, 1, 'um', 2, 'dois') from dual", "<null>"},
        {"select decode('A', 'a', 1, 0) from dual", "0"},
        {"select decode(:x, null, 'none', :x) from dual", "none", 0, {{"x", Value()}}},
        {"select nvl(null, 5) + 1, nvl2(null, 'a', 'b') from dual", "6|b"},
        {"select case when 1 > 2 then 'x' when 2 > 1 then 'y' end from dual", "y"},
        {"select case 2 when 1 then 'um' when 2 then 'dois' else 'z' end from dual", "dois"},
        {"select case null when null then 'equal' else 'not equal' end from dual", "not equal"},
        {"select case when 1 = 1 then 1 else 'a' end from dual", "", 932},
    });
}

// The brackets and parentheses put around some results make their padding visible. "fevereiro"
// needs no padding because it is the longest month name itself. A format-less to_char of a date
// uses the session's DD/MM/YYYY. add_months from 31 January lands on 29 February, the last day
// there is in 2024. The error cases separate a day its month lacks (1839), letters for digits
// (1858), month 13 (1843), leftover text (1830) and an unknown format element (1821).
TEST_F(Semantics, NumberAndDateFormats) {
    check({
        {"select '(' || to_char(1,'09') || ')' from dual", "( 01)"},
        {"select to_char(123,'09'), to_char(-5,'09'), to_char(7,'FM09') from dual", "###|-05|07"},
        {"select to_char(1.5), to_char(0.5), to_char(-0.5), to_char(10) from dual", "1,5|,5|-,5|10"},
        {"select to_char(1234567.891, 'FM9G999G990D00'), to_char(0.5, '90.99') from dual", "1.234.567,89|  0.50"},
        {"select to_char(to_date('15/02/2024','dd/mm/yyyy'), 'month', 'nls_date_language=Portuguese') from dual",
         "fevereiro"},
        // Month names are padded to the longest one, "fevereiro".
        {"select '[' || to_char(to_date('01/05/2024','dd/mm/yyyy'), 'month', 'nls_date_language=Portuguese') || ']' "
         "from dual",
         "[maio     ]"},
        {"select initcap(to_char(to_date('01/3/2024','dd/mm/yyyy'), 'month', 'nls_date_language=Portuguese')) from "
         "dual",
         "Março    "},
        {"select to_char(to_date('01/03/2024','dd/mm/yyyy'), 'FMMonth YYYY', 'nls_date_language=AMERICAN') from dual",
         "March 2024"},
        {"select to_char(to_date('05/03/2024 14:07:09','dd/mm/yyyy hh24:mi:ss'), 'DD/MM/YY HH24:MI:SS') from dual",
         "05/03/24 14:07:09"},
        {"select to_char(dia) from t.item where id = 2", "29/02/2024"},
        {"select to_date('01/3/2024','dd/mm/yyyy') from dual", "2024-03-01 00:00:00"},
        {"select last_day(to_date('10/02/2024','dd/mm/yyyy')), add_months(to_date('31/01/2024','dd/mm/yyyy'), 1) "
         "from dual",
         "2024-02-29 00:00:00|2024-02-29 00:00:00"},
        {"select to_number('1,5') * 2, to_number('1.234,5', '9G999D9') from dual", "3|1234.5"},
        {"select to_date('31/02/2024','dd/mm/yyyy') from dual", "", 1839},
        {"select to_date('xx/02/2024','dd/mm/yyyy') from dual", "", 1858},
        {"select to_date('10/13/2024','dd/mm/yyyy') from dual", "", 1843},
        {"select to_date('10/12/2024 xx','dd/mm/yyyy') from dual", "", 1830},
        {"select to_char(sysdate, 'nonsense') from dual", "", 1821},
    });
}

// Positions and lengths count characters, not bytes: `substr('são', 2, 1)` is "ã". A start of 0
// counts as 1 and a negative one counts from the end, so -2 on 'abcdef' gives "ef". Results that
// come out empty are null, which the nvl calls make visible. rpad also cuts: 'abcdef' to 3 is
// "abc". The second "an" in "banana" starts at position 4.
TEST_F(Semantics, TextFunctions) {
    check({
        {"select upper('são paulo'), lower('AÇÚCAR'), initcap('são JOSÉ dos pinhais') from dual",
         "SÃO PAULO|açúcar|São José Dos Pinhais"},
        {"select rpad('ab', 5, '*'), rpad('abcdef', 3), lpad('7', 3, '0'), nvl(rpad(' ', 0), 'null') from dual",
         "ab***|abc|007|null"},
        {"select substr('abcdef', 2, 3), substr('abcdef', -2), substr('são', 2, 1), substr('abc', 0, 2), "
         "nvl(substr('abc', 5), 'null') from dual",
         "bcd|ef|ã|ab|null"},
        {"select trim('  x  '), nvl(trim('   '), 'null'), length('são'), abs(-2.5) from dual", "x|null|3|2.5"},
        {"select replace('a-b-c', '-'), instr('banana', 'an', 1, 2), concat('a', null) from dual", "abc|4|a"},
        {"select round(2.345, 2), trunc(2.349, 2), mod(7, 3), round(-2.5), trunc(-2.5) from dual", "2.35|2.34|1|-3|-2"},
    });
}

// In a comparison of a text with a number the text is converted, even if it is the column: `nome =
// 5` raises 1722 on the first name that is no number instead of finding nothing. That is also why
// ' 0 ' equals 0. Texts compared with a date are read as DD/MM/YYYY, and numbers joined to a text
// use the decimal comma.
TEST_F(Semantics, ImplicitConversionsByTheSessionsNlsSettings) {
    check({
        {"select 1 from dual where :v = 0", "1", 0, {{"v", "0"}}},
        {"select 1 from dual where :v = 0", "1", 0, {{"v", " 0 "}}},
        {"select 1 from dual where :v = 0", "", 1722, {{"v", "abc"}}},
        {"select 1 from dual where 1 = 'abc'", "", 1722},
        {"select id from t.item where grupo = '2'", "4"},
        {"select id from t.item where grupo = :g order by id", "1;2;3", 0, {{"g", "1"}}},
        {"select id from t.item where dia = '15/03/2024'", "1"},
        {"select id from t.item where dia > '01/01/2024' order by id", "1;2"},
        {"select id from t.item where dia = :d", "1", 0, {{"d", DateTime::fromParts(2024, 3, 15)}}},
        // Oracle skips the separators a text leaves out: "2024-03-15" reads
        // day 20, month 24.
        {"select id from t.item where dia = '2024-03-15'", "", 1843},
        {"select 'x' || 1.5, '10' + 5, 1 from dual where '2' in (select grupo from t.item)", "x1,5|15|1"},
        {"select id from t.item where nome = 5", "", 1722},
    });
}

// The items of group 1 hold 0.1, 0.2 and -0.3, so their running sum is 0.1, 0.3 and exactly 0. In
// doubles the last would be about 5.6e-17, and both `having sum(valor) = 0` and the comparison in
// the second case would find nothing.
TEST_F(Semantics, ExactDecimalArithmetic) {
    check({
        {"select 0.1 + 0.2 - 0.3, 1.1 * 3, 10 / 4, 0.1 * 0.1 from dual", "0|3.3|2.5|0.01"},
        {"select 1 from dual where 0.1 + 0.2 - 0.3 = 0", "1"},
        {"select sum(valor), count(*) from t.item where grupo = 1", "0|3"},
        {"select grupo from t.item group by grupo having sum(valor) = 0", "1"},
        {"select sum(valor) over (order by id) from t.item where grupo = 1 order by id", "0.1;0.3;0"},
        {"select avg(valor), sum(valor) from t.item", "1.25|5"},
        {"select sum(valor) from t.item where id > 10", "<null>"},
        {"select 1 / 0 from dual", "", 1476},
    });
}

// Oracle's NUMBER: 38 significant digits at least (20 base-100 digits, so
// 39 or 40), quotients rounded half away from zero to that, magnitudes from
// 1e-130 to below 1e126; every expected value is exact.
TEST_F(Semantics, NumbersAreExactAsOraclesNumber) {
    // The values sit where narrower arithmetic fails. 9007199254740993 is 2^53 + 1, the first
    // integer a double cannot hold. 3037000500 squared and -9223372036854775808 / -1 overflow 64
    // bits. 2469135780246.03 / 2 is 1234567890123.015, a true half that must go up to .02. The
    // 43-digit literal keeps 40 digits and ends in zeros. 10 / 3 has one digit fewer than 1 / 3
    // because its whole part 3 takes a base-100 digit to itself.
    check({
        // Literals of any length keep their value (to 40 digits).
        {"select 12345678901234567 a, 9007199254740993 b, 123456789012345678901234567890.123 c from dual",
         "12345678901234567|9007199254740993|123456789012345678901234567890.123"},
        {"select 1234567890123456789012345678901234567890123 from dual",
         "1234567890123456789012345678901234567890000"},
        // Arithmetic past what a double holds.
        {"select round(-34393879880.57 * 481.516, 2), 99999999999999.99 + 0.01 from dual",
         "-16561203464572.54|100000000000000"},
        {"select 1e38 + 1, 1e39 * 2, round(1e39, 2), 9223372036854775807 + 1 from dual",
         "100000000000000000000000000000000000001|2000000000000000000000000000000000000000|"
         "1000000000000000000000000000000000000000|9223372036854775808"},
        {"select 3037000500 * 3037000500, 123456789012345678901234567890 * 1000 from dual",
         "9223372037000250000|123456789012345678901234567890000"},
        // Quotients to 40 digits, rounded half away from zero.
        {"select round(2469135780246.03 / 2, 2), 1 / 3, 2 / 3, -2 / 3, 10 / 3 from dual",
         "1234567890123.02|0.3333333333333333333333333333333333333333|0.6666666666666666666666666666666666666667|"
         "-0.6666666666666666666666666666666666666667|3.33333333333333333333333333333333333333"},
        {"select -9223372036854775808 / -1, mod(-9223372036854775808, -1), mod(10, 0.3) from dual",
         "9223372036854775808|0|0.1"},
        // The range: beyond it an error, below it zero.
        {"select to_char(9.99e125 * 1), to_char(1e-130), 1e-131, 1e-100 * 1e-100 from dual", "9,99E+125|1E-130|0|0"},
        {"select 1e126 from dual", "", 1426},
        {"select 1e100 * 1e100 from dual", "", 1426},
        {"select to_number('1e200') from dual", "", 1426},
        // Comparison, ordering, MIN, MAX and sums across every stored form.
        {"select 1 from dual where 1e38 + 1 > 1e38 and 1 / 3 < 0.3333333333333333333333333333333333333334", "1"},
        {"select 1 from dual where 12345678901234567890.12 between 12345678901234567890.11 and 12345678901234567890.13",
         "1"},
        {"select x from (select 1 / 3 x from dual union all select 0.5 from dual union all "
         "select 12345678901234567890.12 from dual union all select -1e30 - 0.5 from dual) order by x",
         "-1000000000000000000000000000000.5;0.3333333333333333333333333333333333333333;0.5;12345678901234567890.12"},
        {"select max(x), min(x), sum(x), greatest(1 / 3, 0.3) from (select 1 / 3 x from dual union all "
         "select 12345678901234567890.12 from dual union all select 0.25 from dual)",
         "12345678901234567890.12|0.25|12345678901234567890.70333333333333333333|"
         "0.3333333333333333333333333333333333333333"},
        {"select avg(x) from (select 1 x from dual union all select 2 from dual union all select 2 from dual)",
         "1.66666666666666666666666666666666666667"},
        {"select sum(x) from (select 70368744177664.01 x from dual union all select 70368744177664.01 from dual "
         "union all select 70368744177664.01 from dual)",
         "211106232532992.03"},
        // TO_CHAR and TO_NUMBER keep every digit.
        {"select to_char(1e38 + 1), to_char(1 / 3), to_char(1e100), to_char(-1.5e-100) from dual",
         "100000000000000000000000000000000000001|,3333333333333333333333333333333333333333|1E+100|-1,5E-100"},
        {"select to_char(12345678901234567.89, 'FM99999999999999999990D00'), to_number('12345678901234567,891') from "
         "dual",
         "12345678901234567,89|12345678901234567.891"},
    });
}

TEST(SemanticsNumbers, ColumnsKeepTheirPrecisionAndCallersGetExactValues) {
    // Uses its own database because it writes; the one the Semantics suite shares must stay as it
    // was created.
    TestDb db;
    db.exec("insert into t.grupo (grupo) values (12345)");
    db.exec("insert into t.item (id, valor) values (50, 1234567890123.126)");
    // The column keeps two decimals, so .126 is stored as .13. With 13 digits before the point
    // this value is still accepted.
    EXPECT_EQ(db.query("select valor from t.item where id = 50"), "1234567890123.13");
    // Precision is checked after rounding to the column's scale. 99999.7 has five whole digits but
    // rounds to 100000, one too many for GRUPO, and 9999999999999.995 rounds up to 14 whole
    // digits. An UPDATE is held to the same limit as an INSERT.
    for (const char* sql : {"insert into t.grupo (grupo) values (123456789)",
                            "insert into t.grupo (grupo) values (99999.7)",
                            "insert into t.item (id, valor) values (51, 123456789012345678.126)",
                            "insert into t.item (id, valor) values (52, 9999999999999.995)",
                            "update t.item set grupo = 100000 where id = 1",
                            "insert into t.item (id) values (1e19)"}) {
        SCOPED_TRACE(sql);
        try {
            db.exec(sql);
            ADD_FAILURE() << "accepted";
        } catch (const engine::Error& e) {
            EXPECT_EQ(e.code(), 1438) << e.what();
        }
    }
    // A value no double holds reaches callers exactly, and as the nearest
    // double for those that want one.
    engine::Statement st(db.connection(), "select 1e38 + 1, 0.1, :n from dual");
    // The number is built from text because a double would lose digits before it reached the bind.
    st.bind("n", engine::Number::fromText("12345678901234567890.5"));
    st.execute();
    // Fatal, since the checks below read the values of this row.
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.value(0).exactNumber().text(), "100000000000000000000000000000000000001");
    // 1e38 + 1 has 39 digits, so the double loses the final 1. fitsDouble tells a caller
    // beforehand that number() will not give the exact value.
    EXPECT_EQ(st.value(0).number(), 1e38);
    EXPECT_FALSE(st.value(0).exactNumber().fitsDouble());
    EXPECT_EQ(st.value(1).exactNumber().text(), "0.1");
    // 0.1 counts as fitting although binary cannot hold it exactly: its nearest double still
    // stands for the same decimal.
    EXPECT_TRUE(st.value(1).exactNumber().fitsDouble());
    EXPECT_EQ(st.value(2).exactNumber().text(), "12345678901234567890.5");
    // Stored in an unconstrained column, such a value comes back the same.
    db.exec("insert into korva.clausula_in (chave, numero) values (1, :n)",
            {{"n", engine::Number::fromText("-98765432109876543210.0123456789")}});
    // The WHERE clause has to compare the stored long decimal with -1e19 by value, so this covers
    // comparison as well as storage.
    EXPECT_EQ(db.query("select numero from korva.clausula_in where numero < -1e19"), "-98765432109876543210.0123456789");
}

// Dates: an impossible literal is refused when the statement is read, and
// arithmetic never leaves the calendar.
TEST_F(Semantics, DatesStayInTheCalendar) {
    // A literal with a day its month lacks is error 1847, where to_date gives 1839 for the same
    // mistake. Results outside the years 1 to 9999 are error 1841, however large the step: 1e30
    // days must not overflow into some plausible date. 9999-12-30 + 1 is still inside. Fractions
    // of a day are hours, so - 0.5 goes back to 12:00 of the day before.
    check({
        {"select date '2024-02-29' from dual", "2024-02-29 00:00:00"},
        {"select date '2023-02-29' from dual", "", 1847},
        {"select date '2023-02-31' from dual", "", 1847},
        {"select date '2023-04-31' from dual", "", 1847},
        {"select date '0000-01-01' from dual", "", 1841},
        {"select date '2023-13-01' from dual", "", 1843},
        {"select date '2024-01-15' + 39217614815232 from dual", "", 1841},
        {"select date '2024-01-15' - 1e30 from dual", "", 1841},
        {"select date '9999-12-31' + 1 from dual", "", 1841},
        {"select date '0001-01-01' - 1 from dual", "", 1841},
        {"select add_months(date '2024-01-15', 1e20) from dual", "", 1841},
        {"select date '9999-12-30' + 1, date '2024-01-15' - 0.5 from dual", "9999-12-31 00:00:00|2024-01-14 12:00:00"},
    });
}

// A condition marked (+) belongs to the join, an unmarked one filters afterwards. With `i.valor(+)
// > 1` group um matches no item but stays with a null id, while the unmarked `i.id is null` keeps
// just três. Mixing (+) with OR is refused.
TEST_F(Semantics, JoinsRownumDualSubqueriesAndRoutines) {
    // ROWNUM is given to a row as it passes the condition. `rownum = 2` therefore finds nothing:
    // the first row is number 1 and is rejected, so the next candidate is number 1 again. To take
    // the top rows, the sort has to happen in an inner query. A scalar subquery that returns two
    // rows is error 1427. In a UNION ALL the column types must agree, so the same statement
    // succeeds with :x bound to 2 and fails with 'a'.
    check({
        {"select g.nome, i.id from t.grupo g, t.item i where i.grupo(+) = g.grupo order by g.grupo, i.id",
         "um|1;um|2;um|3;dois|4;três|<null>"},
        {"select g.nome, i.id from t.grupo g, t.item i where i.grupo(+) = g.grupo and i.valor(+) > 1 "
         "order by g.grupo",
         "um|<null>;dois|4;três|<null>"},
        {"select g.nome from t.grupo g, t.item i where i.grupo(+) = g.grupo and i.id is null", "três"},
        {"select g.nome from t.grupo g, t.item i where i.grupo(+) = g.grupo or i.id = 1", "", 1719},
        {"select id from (select id from t.item order by id desc) where rownum = 1", "4"},
        {"select id from (select id from t.item order by id desc) where rownum <= 2", "4;3"},
        {"select id from t.item where rownum = 2", ""},
        // ROWNUM numbers the view's own rows, before the enclosing ORDER BY.
        {"select id from (select id from t.item where rownum <= 2) order by id desc", "2;1"},
        {"select g, i from (select g.grupo g, i.id i from t.grupo g, t.item i where i.grupo = g.grupo and rownum <= 2) "
         "order by i desc",
         "1|2;1|1"},
        // Parenthesized scalar subqueries.
        {"select ((select 1 from dual) + 1) from dual", "2"},
        {"select 1 from dual where ((select 1 from dual) = 1)", "1"},
        {"select 1 from dual where 1 in ((select 1 from dual), 2)", "1"},
        {"select ((select 1 from dual) union (select 2 from dual)) from dual", "", 1427},
        {"select count(*), max(dummy) from dual", "1|X"},
        {"select user, trim(user) from dual", "DEMO|DEMO"},
        {"select korva.pkg_korva.get_empresa, KORVA.PKG_KORVA.GET_EMPRESA() from dual", "1|1"},
        {"select id, (select nome from t.grupo g where g.grupo = i.grupo) from t.item i order by id",
         "1|um;2|um;3|um;4|dois"},
        {"select (select nome from t.grupo) from dual", "", 1427},
        // An aggregate of outer columns belongs to the subquery it is written in.
        {"select id, (select sum(i.valor) from dual) from t.item i where grupo = 1 order by id",
         "1|0.1;2|0.2;3|-0.3"},
        // A pattern taken from a column, with a wildcard inside its prefix; a
        // null name leaves the pattern '%'.
        {"select a.id, b.id from t.item a, t.item b where b.nome like replace(a.nome, 'l', '_') || '%' order by 1, 2",
         "1|1;2|2;3|1;3|2;3|4;4|4"},
        {"select id x from t.item where id < 3 union all select 9 from dual order by x desc", "9;2;1"},
        {"select grupo from t.grupo minus select grupo from t.item", "3"},
        {"select nome from t.grupo where grupo = 1 union all select grupo from t.grupo", "", 1790},
        // A bind's type is known only once it is bound.
        {"select 1 from dual union all select :x from dual", "1;2", 0, {{"x", 2}}},
        {"select 1 from dual union all select :x from dual", "", 1790, {{"x", "a"}}},

    });
}

// Each mistake has its own number: an unknown table is 942, an unknown column or function 904, too
// few arguments 909, a missing expression 936, an ambiguous column 918. In the last case the alias
// a is stored as A, so the quoted "a" names no column. `group by 1` groups by a constant and puts
// all four items into one group.
TEST_F(Semantics, RefusalsNameWhatWasNotUnderstood) {
    check({
        {"select * from t.nada", "", 942},
        {"select nada from t.item", "", 904},
        {"select i.nada from t.item i", "", 904},
        {"select nada(1) from dual", "", 904},
        {"select nvl(1) from dual", "", 909},
        {"select", "", 936},
        {"selec 1 from dual", "", 900},
        {"select 1 from dual d x", "", 933},
        {"select grupo from t.grupo, t.item", "", 918},
        // Aggregates and analytic functions have no place in WHERE or GROUP BY.
        {"select count(*) from t.item where grupo = 1 / count(*)", "", 934},
        {"select count(*) from t.item group by count(*)", "", 934},
        {"select id from t.item where row_number() over (order by id) = 1", "", 30483},
        // A number past the plain positions sorts or groups by a constant.
        {"select count(*) from t.item order by -252", "4"},
        {"select count(*) from t.item group by 1", "4"},
        // A lookup's title click on a column the statement does not have.
        {"SELECT * FROM (\nselect 1 a from dual\n)\n/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY \"a\"", "",
         904},
    });
    // Constructs the translator does not support are refused with 3001, not translated in part.
    for (const char* sql : {"merge into t.item using dual on (1 = 1)", "select x from t.item model dimension by (id)"}) {
        SCOPED_TRACE(sql);
        try {
            s_db->query(sql);
            ADD_FAILURE() << "accepted";
        } catch (const engine::Error& e) {
            EXPECT_EQ(e.code(), 3001);
            std::string what = e.what();
            // The message has to name the construct, so that a user can tell what was refused.
            // Either name is accepted for either statement.
            EXPECT_TRUE(what.find("MERGE") != std::string::npos || what.find("MODEL") != std::string::npos) << what;
        }
    }
}

TEST(SemanticsWrites, DmlConversionsAndBlocks) {
    // A separate database, since the statements below build on each other's changes: the rows
    // inserted first are still there for the later checks.
    TestDb db;
    // DELETE without FROM, and UPDATE.
    EXPECT_EQ(db.exec("DELETE t.grupo WHERE grupo = 3"), 1);
    // exec returns the number of rows changed.
    EXPECT_EQ(db.exec("update t.item set nome = :n where id = 4", {{"n", "novo"}}), 1);
    EXPECT_EQ(db.query("select nome from t.item where id = 4"), "novo");
    // Texts take the column's type by the session's formats; dates are
    // stored as YYYY-MM-DD HH:MM:SS, '' as null.
    db.exec("insert into t.item (id, valor, dia, nome) values (10, :v, :d, :n)",
            {{"v", "1,5"}, {"d", "15/03/2024"}, {"n", ""}});
    // A bound DateTime keeps its time of day, while the text bound above has none and becomes
    // midnight.
    db.exec("insert into t.item (id, valor, dia) values (11, :v, :d)",
            {{"v", 2.25}, {"d", DateTime::fromParts(2024, 3, 15, 10, 20, 30)}});
    // raw() shows what SQLite really stores, past the translator. Schema and table form a single
    // quoted name there, "T.ITEM".
    EXPECT_EQ(db.raw(R"(SELECT VALOR, DIA, NOME FROM "T.ITEM" WHERE ID >= 10 ORDER BY ID)"),
              "1.5:real|2024-03-15 00:00:00:text|:null;2.25:real|2024-03-15 10:20:30:text|:null");
    EXPECT_EQ(db.raw(R"(SELECT GRUPO FROM "T.ITEM" WHERE ID = 4)"), "2:int");
    // A column keeps its scale (half away from zero) and its length.
    db.exec("insert into t.item (id, grupo, valor) values (12, 9.4, 0.125)");
    // GRUPO has no decimals, so 9.4 is stored as the integer 9. VALOR has two, and 0.125 is an
    // exact half that goes away from zero to 0.13.
    EXPECT_EQ(db.raw(R"(SELECT GRUPO, VALOR FROM "T.ITEM" WHERE ID = 12)"), "9:int|0.13:real");
    try {
        // 31 characters for a column of 30, the smallest excess there is. The whole message is
        // compared because it names the column and both lengths.
        db.exec("update t.grupo set nome = rpad('x', 31, 'x') where grupo = 1");
        ADD_FAILURE() << "accepted";
    } catch (const engine::Error& e) {
        EXPECT_STREQ(e.what(), "ORA-12899: value too large for column \"T\".\"GRUPO\".\"NOME\" (actual: 31, maximum: 30)");
    }
    // A failing statement inside a block leaves nothing of the block behind.
    try {
        // The first insert is valid and has already run when 'x' fails to convert to a number. The
        // count that follows must be 0, which proves that the first row was undone too.
        db.exec("BEGIN INSERT INTO t.grupo VALUES (10, 'a'); INSERT INTO t.grupo VALUES ('x', 'b'); END;");
        ADD_FAILURE() << "accepted";
    } catch (const engine::Error& e) {
        EXPECT_EQ(e.code(), 1722);
    }
    EXPECT_EQ(db.query("select count(*) from t.grupo where grupo = 10"), "0");
    // A correlated subquery's value is computed once per key and execution:
    // a new execution sees changed data.
    engine::Statement counts(db.connection(), "select id, (select count(*) from t.item j where j.grupo = i.grupo) "
                                              "from t.item i where i.id <= 4 order by id");
    // Runs the same prepared statement again on each call, which is what would expose a subquery
    // value kept from the previous execution.
    auto all = [&] {
        counts.execute();
        std::string out;
        while (counts.next()) out += sqltest::show(counts.value(0)) + "|" + sqltest::show(counts.value(1)) + ";";
        return out;
    };
    // Items 1 to 3 are in group 1 and item 4 is alone in group 2. The items inserted further up do
    // not change these counts: 10 and 11 were given no group, and 12 has group 9.
    EXPECT_EQ(all(), "1|3;2|3;3|3;4|1;");
    db.exec("insert into t.item (id, grupo) values (20, 2)");
    // Item 20 is outside `i.id <= 4`, so it adds no row, but the subquery counts it in group 2:
    // item 4 goes from 1 to 2.
    EXPECT_EQ(all(), "1|3;2|3;3|3;4|2;");
    // Routines in blocks, with and without parentheses.
    db.exec("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(7); END;");
    // The value set inside the block outlives it and is seen by a later query on the same
    // connection.
    EXPECT_EQ(db.query("select korva.pkg_korva.get_empresa from dual"), "7");
    try {
        // A function called as a statement would drop its result, and Oracle refuses such a block
        // with 6550.
        db.exec("BEGIN KORVA.PKG_KORVA.GET_EMPRESA; END;");
        ADD_FAILURE() << "a function ran as a procedure";
    } catch (const engine::Error& e) {
        EXPECT_EQ(e.code(), 6550);
    }
}

// Oracle's refusals of a null in a NOT NULL column name the column as it
// quotes it; a CHAR(n) column stores its values padded with blanks.
TEST(SemanticsWrites, NotNullAndFixedWidthColumns) {
    TestDb db;
    // Returns the message of the refusal, or "accepted" if the statement ran. A statement that
    // wrongly succeeds thus fails the comparison and shows why.
    auto error = [&](const std::string& sql) -> std::string {
        try {
            db.exec(sql);
        } catch (const engine::Error& e) {
            return e.what();
        }
        return "accepted";
    };
    EXPECT_EQ(error("update t.grupo set grupo = null where grupo = 1"),
              "ORA-01407: cannot update (\"T\".\"GRUPO\".\"GRUPO\") to NULL");
    EXPECT_EQ(error("insert into t.grupo (nome) values ('x')"),
              "ORA-01400: cannot insert NULL into (\"T\".\"GRUPO\".\"GRUPO\")");
    // SIGLA is two characters wide: 'S' is stored as "S " while 'RJ' already fills it. The insert
    // from a SELECT goes through the same column rules.
    db.exec("insert into t.uf values ('S', 'sul')");
    db.exec("insert into t.uf (sigla) select 'RJ' from dual");
    EXPECT_EQ(db.raw(R"(SELECT SIGLA FROM "T.UF" ORDER BY SIGLA)"), "RJ:text;S :text");
    // The condition finds the stored "S " because a text literal is a CHAR, and two CHAR values
    // compare as if padded to the same length. The new value is padded as well, as the next query
    // shows.
    db.exec("update t.uf set sigla = 'P' where sigla = 'S'");
    EXPECT_EQ(db.query("select '[' || sigla || ']' from t.uf where sigla = 'P'"), "[P ]");
    // Nine characters are just the error code; the rest of the message is not checked here.
    EXPECT_EQ(error("insert into t.uf values ('SPX', null)").substr(0, 9), "ORA-12899");
    // A bind is VARCHAR2: compared with a CHAR column without padding.
    EXPECT_EQ(db.query("select count(*) from t.uf where sigla = :s", {{"s", "P"}}), "0");
    EXPECT_EQ(db.query("select count(*) from t.uf where sigla = :s", {{"s", "P "}}), "1");
}

TEST(SemanticsColumns, NamesAndTypesAsOracleReportsThem) {
    TestDb db;
    // An unquoted alias is reported in capitals and a quoted one as written. A column without an
    // alias is named by its own expression, in capitals and without blanks, which makes the
    // subquery "(SELECTMAX(VALOR)FROMT.ITEM)". A bare null counts as text.
    engine::Statement st(db.connection(),
                         "select 1 a, 'x' \"Mixed Case\", sysdate \"Data\", null, to_char(1), 1 + 1, grupo, nome, "
                         "dia, (select max(valor) from t.item), :b, count(*) from t.item where id > 100 group by grupo, nome, dia");
    // The bind is written :b in the statement and set as "B", so names match in either case. It
    // comes before execute because the type of that column is taken from the bound value, here a
    // date.
    st.bind("B", DateTime::fromParts(2024, 1, 1));
    st.execute();
    std::vector<std::pair<std::string, engine::Type>> expected = {
        {"A", engine::Type::Number},      {"Mixed Case", engine::Type::Text}, {"Data", engine::Type::Date},
        {"NULL", engine::Type::Text},     {"TO_CHAR(1)", engine::Type::Text}, {"1+1", engine::Type::Number},
        {"GRUPO", engine::Type::Number},  {"NOME", engine::Type::Text},       {"DIA", engine::Type::Date},
        {"(SELECTMAX(VALOR)FROMT.ITEM)", engine::Type::Number}, {":B", engine::Type::Date},
        {"COUNT(*)", engine::Type::Number},
    };
    // Fatal, because the loop uses the statement's column count to index `expected`.
    ASSERT_EQ(st.columnCount(), int(expected.size()));
    for (int i = 0; i < st.columnCount(); ++i) {
        EXPECT_EQ(st.column(i).name, expected[std::size_t(i)].first);
        EXPECT_EQ(st.column(i).type, expected[std::size_t(i)].second) << st.column(i).name;
    }
    // No item has an id above 100, so there is no group and no row. Names and types are therefore
    // known from the statement and its binds, without any data to look at.
    EXPECT_FALSE(st.next());
}

}  // namespace
