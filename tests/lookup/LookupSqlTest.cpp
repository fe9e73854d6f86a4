// The statement rewrites of the lookup dialogs, without a database.
#include "lookup/LookupSql.h"

#include "fixtures.h"

#include <gtest/gtest.h>

using namespace lookup;

namespace {

// Drops a single final line break, because the tests compare this text with lines joined by '\n',
// which puts no break after the last one. A second trailing break would stay and make such a
// comparison fail.
QString corpus(const char* file) {
    QString text = QString::fromStdString(fixtures::readCorpus(file));
    if (text.endsWith('\n')) text.chop(1);  // the file's own last line break
    return text;
}

// Fills the company placeholder with plain decimal digits, so company 1 gives the inner statement
// that lookup_layout_a.sql is compared against.
QString branchLookup(int company) {
    return corpus("branch_lookup.sql").replace("{CODIGO_EMPRESA}", QString::number(company));
}

// The text between the first apostrophe and the closing "' " of a predicate,
// with doubled apostrophes read back as one: what the database sees as the
// literal's value. Fails the test when the literal does not run to the end.
QString literalOf(const QString& condition) {
    // Without any apostrophe indexOf gives -1 and the scan starts at 0. It then runs to the end of
    // the text, and the check below fails on an empty remainder.
    const qsizetype open = condition.indexOf('\'');
    QString value;
    qsizetype i = open + 1;
    for (; i < condition.size(); ++i) {
        if (condition[i] == '\'') {
            // Both characters of a doubled apostrophe are consumed here, one by this step and one
            // by the loop, so 'D''A' reads back as D'A. Only an apostrophe standing alone ends the
            // literal.
            if (i + 1 < condition.size() && condition[i + 1] == '\'') {
                value += '\'';
                ++i;
                continue;
            }
            break;
        }
        value += condition[i];
    }
    // An apostrophe that was not doubled would stop the scan early and leave more than the closing
    // "' " behind. The comparison is therefore exact, down to the trailing blank.
    EXPECT_EQ(condition.mid(i), "' ") << "literal ends early in: " << condition.toStdString();
    return value;
}

}  // namespace

// The three word operators become LIKE with the wildcard on one or both sides. Any other text is
// put in front of the quoted value as it stands, which is why "contendo" in lower case ends up in
// the statement itself. The blank that closes each predicate is part of the expected text.
TEST(LookupSql, PredicateForEveryOperator) {
    struct Case {
        const char* op;
        QString value;
        QString expected;
    } cases[] = {
        {"Contendo", "sul", "LIKE '%sul%' "},
        {"Iniciado", "sul", "LIKE 'sul%' "},
        {"Finalizado", "sul", "LIKE '%sul' "},
        {"=", "2", "= '2' "},
        {"<", "2", "< '2' "},
        {"<=", "2", "<= '2' "},
        {">", "2", "> '2' "},
        {">=", "2", ">= '2' "},
        {"<>", "2", "<> '2' "},
        // blanks and control characters around the value go; inside they stay
        {"Contendo", " \t sul do\tbrasil \r\n", "LIKE '%sul do\tbrasil%' "},
        {"Contendo", "", "LIKE '%%' "},
        {"=", "  ", "= '' "},
        // apostrophes are doubled; wildcards keep their meaning
        {"Iniciado", "D'Ávila", "LIKE 'D''Ávila%' "},
        {"Contendo", "50%_x", "LIKE '%50%_x%' "},
        // the operator is compared exactly: another case is a comparison
        {"contendo", "x", "contendo 'x' "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Predicado(c.op, c.value), c.expected) << c.op << " " << c.value.toStdString();
}

// Accented letters keep their case in both directions, so "são" becomes "SãO" and not "SÃO". The
// search conditions below fold their value the same way while the column is folded by the database
// function.
TEST(LookupSql, CaseConversionTouchesOnlyAsciiLetters) {
    EXPECT_EQ(upperAscii("são joão ÿz"), "SãO JOãO ÿZ");
    EXPECT_EQ(lowerAscii("SÃO JOÃO Z"), "sÃo joÃo z");

    EXPECT_EQ(searchCondition("Razão Social", CaseMode::Upper, "Contendo", "são"),
              "WHERE Upper(\"Razão Social\") LIKE '%SãO%' ");
    EXPECT_EQ(searchCondition("Razão Social", CaseMode::Lower, "Iniciado", "SUL"),
              "WHERE Lower(\"Razão Social\") LIKE 'sul%' ");
    // Identical wraps no function around the column and leaves the value's case alone, so "Sul"
    // must match exactly.
    EXPECT_EQ(searchCondition("Código", CaseMode::Identical, "=", "Sul"),
              "WHERE \"Código\" = 'Sul' ");
}

// Reads each condition back as the database would and expects the typed text unchanged, whatever
// quotes, comment signs or line breaks it holds. The text "''" is the sharpest case: it needs four
// apostrophes inside the literal to come back as two.
TEST(LookupSql, SearchTextStaysOneLiteralAndColumnOneIdentifier) {
    const QString hostile[] = {
        "x' OR '1'='1",
        "'; DELETE FROM KORVA_FIS.EMPRESA; --",
        "' ) UNION SELECT * FROM DUAL --",
        "*/ OR 1=1 /*",
        "''",
        "a\"b",
        "linha\numa",
    };
    for (const QString& text : hostile) {
        for (const char* op : {"Contendo", "Iniciado", "Finalizado", "=", "<>"}) {
            const QString cond = searchCondition("Razão Social", CaseMode::Identical, op, text);
            // With Identical no letter changes case, and none of the texts begins or ends with a
            // blank, so trimming does not alter them either. The wildcards added for the operator
            // are the only difference to expect.
            QString expected = text;
            if (QString(op) == "Contendo") expected = "%" + text + "%";
            if (QString(op) == "Iniciado") expected = text + "%";
            if (QString(op) == "Finalizado") expected = "%" + text;
            EXPECT_EQ(literalOf(cond), expected) << cond.toStdString();
        }
    }
    // Inside a quoted identifier it is the double quote that must be doubled. Both the search
    // column and the sort column below follow this rule.
    EXPECT_EQ(searchCondition("Nome \"x\"", CaseMode::Upper, "=", "a"),
              "WHERE Upper(\"Nome \"\"x\"\"\") = 'A' ");
    EXPECT_EQ(applySort(layoutA("select 1 from dual"), "a\"b").last(), "ORDER BY \"a\"\"b\"");
}

TEST(LookupSql, WrappedLayouts) {
    EXPECT_EQ(layoutA("select 1 x from dual"),
              QStringList({"SELECT * FROM (", "select 1 x from dual", ")", "/* Clausula WHERE */",
                           "/* Clausula ORDER BY */"}));
    EXPECT_EQ(layoutA("select 1 x from dual", "  Razão Social "),
              QStringList({"SELECT * FROM (", "select 1 x from dual", ")", "/* Clausula WHERE */",
                           "/* Clausula ORDER BY */", "ORDER BY \"Razão Social\""}));
    // An opening order of blanks only counts as none: the layout keeps its five lines, where a
    // real column would add an ORDER BY line as the sixth.
    EXPECT_EQ(layoutA("s", "   ").size(), 5);
    EXPECT_EQ(layoutB("select 1 x from dual"),
              QStringList({"SELECT T.*  FROM (", "select 1 x from dual", ") T ",
                           "/* Clausula WHERE */", "/* Clausula ORDER BY */"}));
}

// Runs the rewrites in sequence and compares the whole statement with the stored one, so a change
// in a line's position, blank or marker shows up here even if the smaller tests still pass.
TEST(LookupSql, RewritesGiveTheCorpusStatements) {
    QStringList a = layoutA(branchLookup(1));
    a = applySearch(a, "Razão Social", CaseMode::Upper, "Contendo", "sul");
    a = applySort(a, "Código");
    EXPECT_EQ(a.join('\n'), corpus("lookup_layout_a.sql"));

    // The report lookup's caller statement is the second line of the file.
    const QString reportSql = corpus("lookup_layout_b.sql").split('\n')[1];
    QStringList b = layoutB(reportSql);
    b = applySearch(b, "Código", CaseMode::Identical, "=", "2");
    // The filter goes after the ORDER BY marker, yet it continues the WHERE line of the search,
    // since only an SQL comment lies between them. This holds because no sort was applied to b and
    // a search was.
    b.append(statusFilter("ATIVO", true, false));
    EXPECT_EQ(b.join('\n'), corpus("lookup_layout_b.sql"));
}

// Zero is also the index of the first line, so a marker there could not be told from a missing
// one. In the layouts that line is the opening SELECT, which leaves zero free to mean none.
TEST(LookupSql, MarkersLastOneCountsAndNoneIsZero) {
    EXPECT_EQ(findMarkers({"a", "b"}).where, 0);
    EXPECT_EQ(findMarkers({"a", "b"}).order, 0);
    // The caller's statement may carry the markers itself; the dialog's own
    // lines come later and win.
    const QStringList lines = layoutA("select 1 x from dual /* Clausula WHERE */ /* Clausula ORDER BY */");
    EXPECT_EQ(findMarkers(lines).where, 3);
    EXPECT_EQ(findMarkers(lines).order, 4);
    const QStringList searched = applySearch(lines, "X", CaseMode::Upper, "=", "1");
    EXPECT_EQ(searched.mid(1), QStringList({lines[1], ")", "/* Clausula WHERE */", "WHERE Upper(\"X\") = '1' ",
                                            "/* Clausula ORDER BY */"}));
}

TEST(LookupSql, SearchesReplaceEachOtherAndSortsKeepThem) {
    const QStringList base = layoutA("select 1 x from dual", "X");
    // Two searches in a row must leave a single WHERE line, holding only the second value. The
    // opening order on X has to survive both.
    QStringList s = applySearch(base, "X", CaseMode::Upper, "Contendo", "a");
    s = applySearch(s, "X", CaseMode::Upper, "Contendo", "b");
    EXPECT_EQ(s, QStringList({"SELECT * FROM (", "select 1 x from dual", ")", "/* Clausula WHERE */",
                              "WHERE Upper(\"X\") LIKE '%B%' ", "/* Clausula ORDER BY */",
                              "ORDER BY \"X\""}));

    // A sort replaces the opening order and keeps the search; clicking the
    // same title again gives the same text.
    QStringList sorted = applySort(s, "Y");
    EXPECT_EQ(sorted.mid(3), QStringList({"/* Clausula WHERE */", "WHERE Upper(\"X\") LIKE '%B%' ",
                                          "/* Clausula ORDER BY */", "ORDER BY \"Y\""}));
    // Sorting twice by one column does not turn the direction round here, unlike sortBySplitting.
    EXPECT_EQ(applySort(sorted, "Y"), sorted);

    // A search after the sort keeps the sort.
    const QStringList again = applySearch(sorted, "X", CaseMode::Lower, "=", "C");
    EXPECT_EQ(again.mid(3), QStringList({"/* Clausula WHERE */", "WHERE Lower(\"X\") = 'c' ",
                                         "/* Clausula ORDER BY */", "ORDER BY \"Y\""}));
}

TEST(LookupSql, StatusFilterLine) {
    EXPECT_EQ(statusFilter("ATIVO", true, false), " AND ATIVO = 1 ");
    EXPECT_EQ(statusFilter("ATIVO", false, true), " AND ATIVO = 0 ");
    // Asking for both states needs no condition, so the result is empty and not a line that
    // matches everything.
    EXPECT_EQ(statusFilter("ATIVO", true, true), "");
}

// The text is cut at "where" and "order by", found in any letter case, and put together again with
// both in lower case. An old order part is replaced, while the line break before "where" stays
// with the head, as in the second case.
TEST(LookupSql, SortBySplittingTheText) {
    struct Case {
        QStringList lines;
        const char* field;
        QString expected;
    } cases[] = {
        {{"select a, b from t"}, "A", "select a, b from t\r\n order by \"A\" ASC /* ORDER ASC */"},
        {{"select a from t", "WHERE a > :p "}, "A",
         "select a from t\r\n where a > :p order by \"A\" ASC /* ORDER ASC */"},
        {{"select a from t", "Order By b"}, "A", "select a from t\r\n order by \"A\" ASC /* ORDER ASC */"},
        {{"select a from t where a like :WordSearch", "order by b"}, "A",
         "select a from t  where a like :WordSearch order by \"A\" ASC /* ORDER ASC */"},
        // Descending when the text orders ascending by the same column.
        {{"select a from t order by \"A\" ASC /* ORDER ASC */"}, "A",
         "select a from t  order by \"A\" DESC /* ORDER DESC */"},
        {{"select a from t order by \"A\" ASC /* ORDER ASC */"}, "B",
         "select a from t  order by \"B\" ASC /* ORDER ASC */"},
        // An order part of exactly the clicked column is dropped.
        {{"select a from t order by \"A\""}, "A", "select a from t "},
        // The first "where" wins, wherever it is.
        {{"select somewhere from t"}, "A", "select some where from t order by \"A\" ASC /* ORDER ASC */"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sortBySplitting(joinLines(c.lines), c.field), c.expected) << c.lines.join("|").toStdString();
}

// Each result is fed back as the next input, as repeated clicks on column titles would do. The
// direction goes ASC, DESC, ASC on A, and the change to B starts at ASC again.
TEST(LookupSql, SortBySplittingAlternatesOnOneTitle) {
    QString s = joinLines({"select a, b from t", "where a like :WordSearch"});
    QStringList seen;
    for (const char* title : {"A", "A", "A", "B"}) {
        s = joinLines({sortBySplitting(s, title)});
        // joinLines ends the text with a line break, which is trimmed off so that the expected
        // strings can end at the order comment.
        seen << s.trimmed();
    }
    EXPECT_EQ(seen, QStringList({
                        "select a, b from t\r\n where a like :WordSearch order by \"A\" ASC /* ORDER ASC */",
                        // the blank before "where" is kept in the head each time
                        "select a, b from t\r\n  where a like :WordSearch order by \"A\" DESC /* ORDER DESC */",
                        "select a, b from t\r\n   where a like :WordSearch order by \"A\" ASC /* ORDER ASC */",
                        "select a, b from t\r\n    where a like :WordSearch order by \"B\" ASC /* ORDER ASC */",
                    }));
}

// The pattern is trimmed, upper-cased for ASCII letters and given its wildcards, but no
// apostrophes, unlike the result of Predicado. An empty word still gives a pattern that matches
// any text: "%%" or "%".
TEST(LookupSql, WordSearchPattern) {
    EXPECT_EQ(wordSearchPattern(" são ", WordSearchMode::Contains), "%SãO%");
    EXPECT_EQ(wordSearchPattern("ab", WordSearchMode::StartsWith), "AB%");
    EXPECT_EQ(wordSearchPattern("ab\t", WordSearchMode::EndsWith), "%AB");
    EXPECT_EQ(wordSearchPattern("", WordSearchMode::Contains), "%%");
    EXPECT_EQ(wordSearchPattern("", WordSearchMode::StartsWith), "%");
    EXPECT_EQ(wordSearchPattern("", WordSearchMode::EndsWith), "%");
}
