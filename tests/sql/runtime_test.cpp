// The runtime's formats and its exact arithmetic on a bare SQLite connection.
#include "suitedb/runtime/runtime.h"
#include "suitedb/sql/error.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

using namespace suitedb;
using runtime::DateTime;
using runtime::Nls;

namespace {

// The parse result is dereferenced unchecked, so pass texts that are certain to parse, written
// with a point as the decimal mark ("1234.5") whatever the session's separators are.
Decimal dec(const char* s) { return *Decimal::parse(s); }

std::string stored(const DateTime& d) { return runtime::storedText(d); }

// Turns a thrown sql::Error into its ORA number so that it fits in one EXPECT_EQ. 0 means that f
// returned normally, and f's own result is dropped; an exception of another type passes through
// and fails the test.
int errorOf(auto&& f) {
    try {
        f();
    } catch (const sql::Error& e) {
        return e.code();
    }
    return 0;
}

// A model without a sign element reserves one extra place for the sign: 1 in "09" gives " 01" and
// -1 gives "-01". FM drops the padding, so 7 in "FM00" is "07". A value too wide for its model
// becomes # signs over the full width, three of them for 100 in "99". Surplus decimals round half
// away from zero, so -0.25 in "9.9" is " -.3".
TEST(NumberFormats, ToCharWithAFormatModel) {
    struct Case {
        const char* value;
        const char* format;
        const char* expected;
    } cases[] = {
        {"1", "09", " 01"},          {"-1", "09", "-01"},          {"1", "99", "  1"},
        {"-1", "99", " -1"},         {"0", "999", "   0"},         {"0.5", "9.99", "  .50"},
        {"0.5", "90.99", "  0.50"},  {"1.5", "FM9.99", "1.5"},     {"1", "FM9.99", "1."},
        {"1234.5", "9G999D99", " 1.234,50"}, {"1234.5", "9,999.99", " 1,234.50"}, {"5", "S999", "  +5"},
        {"-5", "999MI", "  5-"},     {"-5", "999PR", "  <5>"},     {"100", "99", "###"},
        {"0.25", "9.9", "  .3"},     {"-0.25", "9.9", " -.3"},     {"7", "FM00", "07"},
        {"5", "$999", "   $5"},
    };
    // The default settings group with a point and use a decimal comma, which G and D follow:
    // 1234.5 in "9G999D99" is " 1.234,50". A literal comma and point in the model stay as written.
    Nls nls;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + c.format);
        EXPECT_EQ(runtime::formatNumber(dec(c.value), c.format, nls), c.expected);
    }
    EXPECT_EQ(errorOf([&] { runtime::formatNumber(dec("1"), "9K9", nls); }), 1481);
}

TEST(NumberFormats, PlainTextAndImplicitConversion) {
    Nls nls;
    // The first entry spells out std::pair so that the list has an element type; the bare braces
    // after it convert to that type. Plain text drops the zero before the decimal comma (0.5 is
    // ",5") but keeps a lone "0".
    for (auto [value, text] : {std::pair{"1.5", "1,5"}, {"0.5", ",5"}, {"-0.5", "-,5"}, {"100", "100"}, {"0", "0"},
                               {"0.00001", ",00001"}})
        EXPECT_EQ(runtime::numberToText(dec(value), nls), text) << value;

    for (auto [text, value] : {std::pair{" 0 ", "0"}, {"1,5", "1.5"}, {"-,5", "-0.5"}, {"1e3", "1000"}, {"+7", "7"}}) {
        auto d = runtime::textToNumber(text, ',');
        // Stops before the next line dereferences an empty result.
        ASSERT_TRUE(d) << text;
        EXPECT_EQ(d->toString(), value) << text;
    }
    // With the comma as decimal mark a point is refused, not skipped. An unreadable text gives an
    // empty result here instead of an exception, and so do an empty or blank one.
    for (const char* bad : {"1.5", "abc", "", " ", "1 2", "1,2,3", "e5", "--1"})
        EXPECT_FALSE(runtime::textToNumber(bad, ',')) << bad;

    // With a model, G and D are read by the session's marks, so "1.234,5" is 1234.5. More digits
    // than the model has places, as 123 in "99", is an error.
    EXPECT_EQ(runtime::toNumber("1.234,5", "9G999D9", nls).toString(), "1234.5");
    EXPECT_EQ(runtime::toNumber("-12", "99", nls).toString(), "-12");
    EXPECT_EQ(errorOf([&] { runtime::toNumber("123", "99", nls); }), 1722);
}

TEST(NumberFormats, RoundAndTruncateHalfAwayFromZero) {
    // Negative digits round to the left of the point: at -2, 1250 becomes 1300 and 1234.5 becomes
    // 1200. Truncation goes towards zero, so -2.5 gives -2 where rounding gives -3. No trailing
    // zeros are added: 7 at two digits stays "7".
    struct Case {
        const char* value;
        int digits;
        bool truncate;
        const char* expected;
    } cases[] = {
        {"2.345", 2, false, "2.35"}, {"-2.345", 2, false, "-2.35"}, {"2.349", 2, true, "2.34"},
        {"1234.5", -2, false, "1200"}, {"1250", -2, false, "1300"}, {"-2.5", 0, false, "-3"},
        {"-2.5", 0, true, "-2"},      {"0.004", 2, false, "0"},      {"7", 2, false, "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runtime::roundDecimal(dec(c.value), c.digits, c.truncate).toString(), c.expected) << c.value;
}

TEST(DateFormats, ToDateReadsWhatOraclesReads) {
    // A fixed clock makes the parts a format leaves out predictable. "15" with DD takes year and
    // month from it, giving 2026-12-15, but "10/2024" with MM/YYYY gets day 1, not 15. A missing
    // time is midnight, never the clock's 08:00.
    DateTime now{2026, 12, 15, 8, 0, 0};
    struct Case {
        const char* text;
        const char* format;
        const char* expected;
    } cases[] = {
        {"01/3/2024", "dd/mm/yyyy", "2024-03-01 00:00:00"},
        {"15/03/2024 10:20", "DD/MM/YYYY HH24:MI:SS", "2024-03-15 10:20:00"},
        {"15/03/2024", "DD/MM/YYYY HH24:MI:SS", "2024-03-15 00:00:00"},
        {"5-mar-2024", "DD-MON-YYYY", "2024-03-05 00:00:00"},
        {"05-MARÇO-2024", "DD-MONTH-YYYY", "2024-03-05 00:00:00"},
        {"10/2024", "MM/YYYY", "2024-10-01 00:00:00"},
        {"15", "DD", "2026-12-15 00:00:00"},
        {"03/10/24 01:05 PM", "DD/MM/RR HH:MI AM", "2024-10-03 13:05:00"},
        {"03/10/99", "DD/MM/RR", "1999-10-03 00:00:00"},
        {"20240315", "YYYYMMDD", "2024-03-15 00:00:00"},
        {" 15.03.2024", "DD/MM/YYYY", "2024-03-15 00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stored(runtime::toDate(c.text, c.format, "PORTUGUESE", now)), c.expected) << c.text;

    // The number tells what went wrong: day 29 is possible but not in February 2023 (1839), while
    // 32 fits no month (1847). Text left over after the format is 1830 and letters where digits
    // belong are 1858. The last two fail on the format itself: Q cannot be used for reading a
    // date, and KK is no element.
    struct Bad {
        const char* text;
        const char* format;
        int error;
    } bad[] = {
        {"29/02/2023", "DD/MM/YYYY", 1839}, {"12/2024x", "MM/YYYY", 1830}, {"ab/2024", "MM/YYYY", 1858},
        {"13/2024", "MM/YYYY", 1843},       {"32/01/2024", "DD/MM/YYYY", 1847}, {"24:00", "HH24:MI", 1850},
        {"xx-2024", "MON-YYYY", 1843},      {"01/01/2024 1", "DD/MM/YYYY Q", 1820}, {"1", "KK", 1821},
    };
    for (const Bad& b : bad)
        EXPECT_EQ(errorOf([&] { runtime::toDate(b.text, b.format, "PORTUGUESE", now); }), b.error) << b.text;
}

TEST(DateFormats, ToCharWritesNamesInTheirLanguageAndCase) {
    // Names are padded to the longest one of their language, counted in characters, not bytes:
    // "março" gets four blanks to match "fevereiro", and "Terça-feira" two to match
    // "Segunda-feira". The spelling of the element (month, Month, MONTH) decides the case of the
    // name. DDD is 31 + 29 + 5 = 065.
    DateTime d{2024, 3, 5, 14, 7, 9};  // a Tuesday
    struct Case {
        const char* format;
        const char* language;
        const char* expected;
    } cases[] = {
        {"DD/MM/YYYY HH24:MI:SS", "PORTUGUESE", "05/03/2024 14:07:09"},
        {"month", "BRAZILIAN PORTUGUESE", "março    "},
        {"MONTH", "PORTUGUESE", "MARÇO    "},
        {"FMDay, DD \"de\" Month", "PORTUGUESE", "Terça-feira, 5 de Março"},
        {"Day\"|\"", "PORTUGUESE", "Terça-feira  |"},
        {"MON Mon DY", "PORTUGUESE", "MAR Mar TER"},
        {"Month", "AMERICAN", "March    "},
        {"fmmonth dy", "SPANISH", "marzo mar"},
        {"HH:MI AM DDD Q YY J", "PORTUGUESE", "02:07 PM 065 1 24 2460375"},
    };
    for (const Case& c : cases) EXPECT_EQ(runtime::formatDate(d, c.format, c.language), c.expected) << c.format;
    EXPECT_EQ(errorOf([&] { runtime::formatDate(d, "DD", "KLINGON"); }), 12702);
    // The setting is recognised in either case, with blanks and quotes around its parts, and comes
    // back in capitals. It wins over the language passed as second argument.
    EXPECT_EQ(runtime::dateLanguageOf("nls_date_language=Portuguese", "AMERICAN"), "PORTUGUESE");
    EXPECT_EQ(runtime::dateLanguageOf(" NLS_DATE_LANGUAGE = 'AMERICAN' ", "X"), "AMERICAN");
}

TEST(TextCase, AccentedLettersChangeCaseToo) {
    EXPECT_EQ(runtime::upper("são"), "SÃO");
    EXPECT_EQ(runtime::lower("ÁÉÍÓÚÇÃÕÂÊÔÀÜ"), "áéíóúçãõâêôàü");
    // A letter after an apostrophe, hyphen or blank starts a word, and the rest of the word is
    // lowered. A digit belongs to the word, so "2a" keeps its small a.
    EXPECT_EQ(runtime::initcap("o'brien SÃO-josé 2a"), "O'Brien São-José 2a");
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \xFF escape.
    std::string invalid = "a\xFF" "b";  // an invalid byte passes unchanged
    EXPECT_EQ(runtime::upper(invalid), "A\xFF" "B");
}

// The arithmetic functions as SQLite calls them.
class Arithmetic : public ::testing::Test {
protected:
    // Each test gets its own in-memory database. The runtime is handed the address of `state`, a
    // fixture member that is still alive when TearDown closes the connection.
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        runtime::registerRuntime(db, &state);
    }
    void TearDown() override { sqlite3_close(db); }

    // The single value of `sql`, as text:storage class.
    std::string value(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        std::string out;
        int rc = sqlite3_step(st);
        // Decimals too long for SQLite's own numbers arrive as blobs and are decoded here; read as
        // text they would be raw bytes. "?" marks a blob that is not a valid decimal.
        if (rc == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_BLOB) {
            auto d = Decimal::fromBlob(sqlite3_column_blob(st, 0), std::size_t(sqlite3_column_bytes(st, 0)));
            out = (d ? d->toString() : "?") + ":blob";
        } else if (rc == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            int type = sqlite3_column_type(st, 0);
            out = std::string(t ? reinterpret_cast<const char*>(t) : "") + ":" +
                  (type == SQLITE_INTEGER ? "int" : type == SQLITE_FLOAT ? "real" : type == SQLITE_NULL ? "null" : "text");
        } else {
            // An error raised while stepping becomes the result, so a test can compare the message
            // itself. It is copied before the statement is finalized.
            out = sqlite3_errmsg(db);
        }
        // sqlite3_close in TearDown refuses to close a connection that still has an open
        // statement.
        sqlite3_finalize(st);
        return out;
    }

    sqlite3* db = nullptr;
    SessionState state;
};

TEST_F(Arithmetic, AmountsAddUpExactly) {
    EXPECT_EQ(value("SELECT ora_sub(ora_add(0.1, 0.2), 0.3)"), "0:int");
    // A fractional result comes back as the double nearest to the exact decimal, which is the one
    // the literal 0.3 has. Plain binary addition gives 0.30000000000000004 and the comparison
    // would fail.
    EXPECT_EQ(value("SELECT ora_add(0.1, 0.2) = 0.3"), "1:int");
    EXPECT_EQ(value("SELECT ora_mul(0.1, 0.1)"), "0.01:real");
    EXPECT_EQ(value("SELECT ora_mul(1.25, 0.5)"), "0.625:real");
    EXPECT_EQ(value("SELECT ora_add(0.001, 0.002) = 0.003"), "1:int");
    EXPECT_EQ(value("SELECT ora_add(10000000000000, 0.1)"), "10000000000000.1:real");
    // Past 64 bits and past what a double holds, a value is a decimal blob.
    EXPECT_EQ(value("SELECT ora_add(9223372036854775807, 1)"), "9223372036854775808:blob");
    EXPECT_EQ(value("SELECT ora_add('1,5', 1)"), "2.5:real");
    EXPECT_EQ(value("SELECT ora_add('x', 1)"), "ORA-01722: invalid number");
    EXPECT_EQ(value("SELECT ora_add(NULL, 1)"), ":null");
    EXPECT_EQ(value("SELECT ora_div(1, 3)"), "0.3333333333333333333333333333333333333333:blob");
}

TEST_F(Arithmetic, SumIsExactAsAggregateAndAsWindow) {
    // SQLite names the columns of VALUES column1 and column2. Row 5 is null: sums skip it, and a
    // sum over that row alone is null, not 0. Grouped by column1 % 2, the odd rows give 0.1 - 0.3
    // = -0.2 and the even ones 0.2 + 0.001 = 0.201.
    const char* rows = "(VALUES (1, 0.1), (2, 0.2), (3, -0.3), (4, 0.001), (5, NULL))";
    EXPECT_EQ(value(std::string("SELECT ora_sum(column2) FROM ") + rows + " WHERE column1 <= 3"), "0:int");
    EXPECT_EQ(value(std::string("SELECT ora_sum(column2) FROM ") + rows), "0.001:real");
    EXPECT_EQ(value(std::string("SELECT ora_sum(column2) FROM ") + rows + " WHERE column1 = 5"), ":null");
    // A sliding frame removes values again (the window's inverse step).
    EXPECT_EQ(value(std::string("SELECT group_concat(s, ' ') FROM (SELECT ora_sum(column2) OVER (ORDER BY column1 ") +
                    "ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) s FROM " + rows + ")"),
              "0.1 0.3 -0.1 -0.299 0.001:text");
    EXPECT_EQ(value(std::string("SELECT ora_avg(column2) FROM ") + rows + " WHERE column1 <= 2"), "0.15:real");
    // The average divides by the non-null values in the frame, so the count has to shrink along
    // with the sum. Row 4 gives (-0.3 + 0.001) / 2 = -0.1495; row 5 is null, leaving 0.001 / 1.
    EXPECT_EQ(value(std::string("SELECT group_concat(a, ' ') FROM (SELECT ora_avg(column2) OVER (ORDER BY column1 ") +
                    "ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) a FROM " + rows + ")"),
              "0.1 0.15 -0.05 -0.1495 0.001:text");
    // Past what cents hold the sum goes on in a decimal.
    EXPECT_EQ(value("SELECT ora_sum(column1) FROM (VALUES (5000000000000), (5000000000000.5), (-0.5))"),
              "10000000000000:int");
    // The small value sits between two huge ones, so it is lost if the running sum is ever rounded
    // to a double.
    EXPECT_EQ(value("SELECT ora_sum(column1) FROM (VALUES (1e30), (1e-8), (1e30))"),
              "2000000000000000000000000000000.00000001:blob");
    // One state per group.
    EXPECT_EQ(value(std::string("SELECT group_concat(s, ' ') FROM (SELECT ora_sum(column2) s FROM ") + rows +
                    " GROUP BY column1 % 2 ORDER BY 1)"),
              "-0.2 0.201:text");
}

}  // namespace
