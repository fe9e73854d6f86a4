// The lookup dialogs driven as a user drives them, over the demo database:
// every statement they send runs on the embedded database.
#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/C_PesquisaGlobal5Report.h"

#include "demo_database.h"
#include "fixtures.h"
#include "modal.h"

#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <data/database.h>
#include <gtest/gtest.h>
#include <ui/application.h>

namespace {

// Drops one trailing newline, because the text is later embedded in a larger statement as "(\n" +
// text + "\n)" and compared as a whole string. A newline left over from the file would put a blank
// line before the closing parenthesis and the comparison would fail.
QString corpus(const char* file) {
    QString text = QString::fromStdString(fixtures::readCorpus(file));
    if (text.endsWith('\n')) text.chop(1);
    return text;
}

QString branchLookup(int company) {
    return corpus("branch_lookup.sql").replace("{CODIGO_EMPRESA}", QString::number(company));
}

// Branches of every company with their status; Maringá (code 5) is the
// inactive one.
const QString kBranchStatus =
    "select 0 SEL, F.CODIGO_FILIAL \"Código\", E.RAZAO_SOCIAL \"Razão Social\", F.ATIVO"
    " from korva_fis.filial F, korva_fis.empresa E"
    " where F.CODIGO_EMPRESA_FILIAL = E.CODIGO_EMPRESA order by F.CODIGO_FILIAL";

// Every statement a dialog's query ran (an opening is only signalled after
// the database accepted the statement and its rows are held).
struct StatementLog {
    // In the order the openings happened, so a test may address a statement by its position: 0 is
    // the one sent when the dialog opens, 1 the first one after it.
    QStringList texts;
    QMetaObject::Connection link;
    // The lambda holds both this log and the query by reference. Declare the log after the dialog
    // that owns the query, so that it is destroyed first.
    explicit StatementLog(data::Query& q) {
        link = QObject::connect(&q, &data::Query::opened, &q, [this, &q] { texts << q.text(); });
    }
    // Needed where one dialog serves several rounds of a loop with a new log in each: a link left
    // connected would append to a log that no longer exists.
    ~StatementLog() { QObject::disconnect(link); }
    // A copy would share the connection handle while the lambda still points at the first object,
    // and destroying the copy would silence the original.
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;
};

// Finds the column by field name and clicks the middle of its title, in the coordinates of the
// header's viewport, which is the widget that receives the mouse. The assertion only leaves this
// helper: after an unknown field the calling test goes on without a click.
void clickTitle(ui::DataGrid* grid, const QString& field) {
    const int column = grid->columnOf(field);
    ASSERT_GE(column, 0) << field.toStdString();
    QHeaderView* header = grid->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// Sends the key where a user's key press would go, to the child holding the form's focus. What
// Enter does therefore depends on the focus: in the search field it searches, in the grid it
// confirms the row. Tests move the focus first when they need the other meaning.
void pressKey(QWidget* form, Qt::Key key) {
    QWidget* target = form->focusWidget() ? form->focusWidget() : form;
    QTest::keyClick(target, key);
}

// Collects the displayed text of one field over all rows held by the query, in listing order. It
// reads by row index instead of stepping through the records, so the values compare as text: code
// 2 is "2".
QStringList column(data::Query& q, const QString& field) {
    QStringList values;
    for (int row = 0; row < q.recordCount(); ++row) values << q.fieldByName(field).displayTextAt(row);
    return values;
}

// Runs `action` on the dialog once it is up, or fails the test when it
// never comes up.
void whenShown(QDialog* dialog, std::function<void()> action) {
    // The callback may run after the test that registered it has ended. QPointer becomes null when
    // its dialog is destroyed, whereas a raw pointer would dangle and might even equal the address
    // of a later dialog.
    QPointer<QDialog> expected(dialog);
    fixtures::onNextModal([expected, action](QWidget* w) {
        // A test whose Open failed leaves its action behind: never run it on
        // another dialog.
        if (!expected || w != expected) {
            ADD_FAILURE() << "the modal window is not the dialog under test";
            return;
        }
        QDialog* dialog = expected;
        // Runs inside the modal loop of Open, while the caller is still blocked there. That is why
        // actions may capture the test's locals by reference, and why whenShown has to be called
        // before Open.
        action();
        // Whatever the action left open is cancelled, so Open returns.
        if (dialog->isVisible()) dialog->reject();
    });
}

// Answers the next message box shown over `owner` with OK and records it.
void answerBoxOver(QWidget* owner, fixtures::SeenBox* seen) {
    // Register this before the click that raises the box: the click does not return until the box
    // is closed. The record passed in must live until then, so tests declare it outside the
    // action.
    fixtures::onNextModal(
        [seen](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // A fatal assertion in a lambda leaves just the lambda. If the window is not a message
            // box, nothing is clicked here and the record stays marked as not shown.
            ASSERT_NE(box, nullptr);
            seen->shown = true;
            seen->text = box->text();
            box->findChild<QAbstractButton*>("OK")->click();
        },
        5000, owner);
}

// Writes a picture of the widget to the scratch directory. The picture is not compared with
// anything; the test fails only if it cannot be written, and it continues in that case.
void saveShot(QWidget* w, const char* name) {
    const QString path = QString::fromStdString(fixtures::scratchDir()) + "/" + name + ".png";
    EXPECT_TRUE(w->grab().save(path));
}

// One demo connection serves the whole suite, while each test builds its own dialog. Exceptions
// that reach the application's hook are collected as text in a static list, so a test can assert
// both that an error was reported and that none was.
class LookupDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        db = new data::Database("Data_Base");
        fixtures::connectToDemo(*db, fixtures::demoDatabase());
        ui::Application::instance().setExceptionHook([](const std::exception& e) { errors << e.what(); });
    }
    static void TearDownTestSuite() {
        // The hook is application-wide and would outlive the suite, so it is removed before the
        // shared connection is deleted.
        ui::Application::instance().setExceptionHook(nullptr);
        delete db;
        db = nullptr;
    }
    // The list is shared by all tests of the suite. Without this, a check for exactly one error
    // would also count those of earlier tests.
    void SetUp() override { errors.clear(); }

    static data::Database* db;
    static QStringList errors;
};

data::Database* LookupDialogs::db = nullptr;
QStringList LookupDialogs::errors;

// --- TF_PesquisaGlobal5 ---

TEST_F(LookupDialogs, BranchLookupSearchedSortedAndSearchedAgain) {
    TF_PesquisaGlobal5 dlg;
    // Created before Open so that the unfiltered statement of the opening is logged as well; the
    // comparison at the end expects it as the first entry.
    StatementLog log(dlg.Query);
    dlg.Word_Search->clear();
    QVariant result;
    whenShown(&dlg, [&] {
        EXPECT_EQ(dlg.focusWidget(), dlg.Word_Search);
        EXPECT_FALSE(dlg.B_Localiza->isEnabled());
        EXPECT_EQ(dlg.ComboBox1->count(), 2);
        EXPECT_EQ(dlg.ComboBox1->currentText(), "Razão Social");
        EXPECT_EQ(dlg.ComboBox2->currentText(), "Contendo");
        EXPECT_EQ(column(dlg.Query, "Código"), QStringList({"0", "1", "2", "3", "4"}));

        QTest::keyClicks(dlg.Word_Search, "distribuidora");
        EXPECT_TRUE(dlg.B_Localiza->isEnabled());
        pressKey(&dlg, Qt::Key_Return);
        EXPECT_TRUE(dlg.isVisible()) << "four rows leave the dialog open";
        EXPECT_EQ(dlg.focusWidget(), dlg.DBGrid1);
        EXPECT_EQ(column(dlg.Query, "Código"), QStringList({"1", "2", "3", "4"}));
        // A search leaves the first row current, so Enter in the grid right after it would return
        // that row.
        EXPECT_EQ(dlg.Query.recNo(), 0);

        clickTitle(dlg.DBGrid1, "Razão Social");
        EXPECT_EQ(column(dlg.Query, "Código"), QStringList({"2", "3", "1", "4"}));
        saveShot(&dlg, "PesquisaGlobal5");

        // F3 from the grid searches again; the sort stays, one row confirms.
        dlg.Word_Search->setText("caxias");
        pressKey(&dlg, Qt::Key_F3);
    });
    // The numbers count from 1: return column 1 ("Código"), preselect search column 2 ("Razão
    // Social") and operator 3 ("Contendo"). Then come the style and the column that orders the
    // first listing, left empty here.
    result = dlg.Open(branchLookup(1), 1, 2, 3, pgWordSearch, "");
    EXPECT_EQ(result, QVariant(2.0));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // The caller's statement becomes an inline view, so its quoted titles can be used as column
    // names in the outer WHERE and ORDER BY. The two marker comments remain in every statement,
    // and the clauses are placed after them.
    const QString wrapped = "SELECT * FROM (\n" + branchLookup(1) + "\n)\n/* Clausula WHERE */\n";
    // Four openings in order: the plain listing, the search, the title click, the second search.
    // The third keeps the filter of the second, and the fourth replaces DISTRIBUIDORA by CAXIAS
    // while keeping the ORDER BY of the third.
    EXPECT_EQ(log.texts, QStringList({
                             wrapped + "/* Clausula ORDER BY */",
                             wrapped + "WHERE Upper(\"Razão Social\") LIKE '%DISTRIBUIDORA%' \n/* Clausula ORDER BY */",
                             wrapped + "WHERE Upper(\"Razão Social\") LIKE '%DISTRIBUIDORA%' \n/* Clausula ORDER BY */\n"
                                       "ORDER BY \"Razão Social\"",
                             wrapped + "WHERE Upper(\"Razão Social\") LIKE '%CAXIAS%' \n/* Clausula ORDER BY */\n"
                                       "ORDER BY \"Razão Social\"",
                         }));
    EXPECT_FALSE(dlg.Query.active());
}

TEST_F(LookupDialogs, SearchTextIsMatchedLiterallyAndCannotChangeTheStatement) {
    // Doubled quotes inside a literal stand for one quote, so the three names are D'Ávila, x' OR
    // '1'='1 and outro. The second looks like a condition but is data, and a search for exactly
    // that text has to find row 2.
    const QString sql =
        "SELECT 'D''Ávila' \"Nome\", 1 \"N\" FROM DUAL UNION ALL SELECT 'x'' OR ''1''=''1', 2 FROM DUAL"
        " UNION ALL SELECT 'outro', 3 FROM DUAL";
    struct Case {
        QString text;
        const char* op;
        QVariant expected;  // null: no row found, the dialog stays open
    } cases[] = {
        {"D'Ávila", "Contendo", 1.0},
        {"x' OR '1'='1", "=", 2.0},
        {"' OR 1=1 --", "Contendo", QVariant()},
        {"*/ OR 1=1 /*", "Contendo", QVariant()},
        {"') UNION SELECT 'y', 9 FROM DUAL --", "=", QVariant()},
        {"/* Clausula ORDER BY */", "Contendo", QVariant()},
    };
    TF_PesquisaGlobal5 dlg;
    // Without case conversion the typed text reaches the comparison unchanged, which the exact
    // match with "=" relies on.
    dlg.RadioIdentico->setChecked(true);
    for (const Case& c : cases) {
        StatementLog log(dlg.Query);
        // Starts at -1 so that an action that never ran cannot be mistaken for a search that found
        // 0 rows.
        int rowsFound = -1;
        whenShown(&dlg, [&] {
            dlg.ComboBox2->setCurrentText(c.op);
            dlg.Word_Search->clear();
            dlg.Word_Search->insert(c.text);
            pressKey(&dlg, Qt::Key_Return);
            rowsFound = dlg.Query.recordCount();
        });
        // Returns column 2 ("N") and searches column 1 ("Nome"). Operator 3 is just the
        // preselection; the action replaces it with the operator of the case before it searches.
        const QVariant result = dlg.Open(sql, 2, 1, 3, pgWordSearch, "");
        EXPECT_EQ(result, c.expected) << c.text.toStdString();
        EXPECT_TRUE(errors.isEmpty()) << c.text.toStdString() << ": " << errors.join('\n').toStdString();
        // A null result alone does not prove that nothing matched, as several rows would also
        // leave the dialog open until it is cancelled. Were the quote in "' OR 1=1 --" to end the
        // literal, all three rows would match; the count of 0 rules that out.
        if (c.expected.isNull()) {
            EXPECT_EQ(rowsFound, 0) << c.text.toStdString();
        }
        // The listing and the search, one opening each. A statement the database refuses signals
        // no opening, so a syntax error caused by the text would leave the log at 1.
        ASSERT_EQ(log.texts.size(), 2) << c.text.toStdString();
    }
}

TEST_F(LookupDialogs, CaseModesConvertOnlyAsciiLetters) {
    // The database upper-cases "São" to "SÃO"; the dialog turns "são" into "SãO".
    struct Case {
        lookup::CaseMode mode;
        QString text;
        QVariant expected;  // null: nothing found
    } cases[] = {
        {lookup::CaseMode::Upper, "são josé", QVariant()},
        {lookup::CaseMode::Upper, "pinhais", 4.0},
        {lookup::CaseMode::Lower, "SÃO JOSÉ", QVariant()},
        {lookup::CaseMode::Lower, "PINHAIS", 4.0},
        {lookup::CaseMode::Identical, "São José", 4.0},
        {lookup::CaseMode::Identical, "são josé", QVariant()},
    };
    TF_PesquisaGlobal5 dlg;
    for (const Case& c : cases) {
        int rowsFound = -1;
        whenShown(&dlg, [&] {
            // The enum value is the index, so the buttons must stand in the order of
            // lookup::CaseMode: Upper, Lower, Identical.
            QRadioButton* radio[] = {dlg.RadioMaiuscula, dlg.RadioMinuscula, dlg.RadioIdentico};
            radio[int(c.mode)]->setChecked(true);
            dlg.Word_Search->clear();
            dlg.Word_Search->insert(c.text);
            pressKey(&dlg, Qt::Key_Return);
            rowsFound = dlg.Query.recordCount();
        });
        // "pinhais" becomes PINHAIS, occurs in one name, and the lone row confirms with code 4.
        // "são josé" becomes "SãO JOSé", which does not occur in the database's "SÃO JOSÉ", so the
        // dialog stays open and ends as cancelled.
        EXPECT_EQ(dlg.Open(branchLookup(1), 1, 2, 3, pgWordSearch, ""), c.expected) << c.text.toStdString();
        if (c.expected.isNull()) {
            EXPECT_EQ(rowsFound, 0) << c.text.toStdString();
        }
    }
    EXPECT_TRUE(dlg.RadioIdentico->isChecked()) << "the case mode stays for the next use";
}

TEST_F(LookupDialogs, SingleStyleStartsInTheGridWithoutSearch) {
    TF_PesquisaGlobal5 dlg;
    StatementLog log(dlg.Query);
    whenShown(&dlg, [&] {
        EXPECT_TRUE(dlg.Panel1->isHidden());
        EXPECT_TRUE(dlg.B_Localiza->isHidden());
        EXPECT_EQ(dlg.focusWidget(), dlg.DBGrid1);
        pressKey(&dlg, Qt::Key_F3);
        // The single entry is the listing of the opening: F3 has sent nothing.
        EXPECT_EQ(log.texts.size(), 1) << "F3 does nothing";
        clickTitle(dlg.DBGrid1, "Razão Social");
        // The sorted order decides the result. The first row, code 0, is current after the title
        // click, Down moves to code 2, and Enter returns that value.
        EXPECT_EQ(column(dlg.Query, "Código"), QStringList({"0", "2", "3", "1", "4"}));
        pressKey(&dlg, Qt::Key_Down);
        pressKey(&dlg, Qt::Key_Return);
    });
    EXPECT_EQ(dlg.Open(branchLookup(1), 1, 2, 3, pgSingle, ""), QVariant(2.0));
    EXPECT_TRUE(log.texts.last().endsWith("/* Clausula ORDER BY */\nORDER BY \"Razão Social\""));
}

TEST_F(LookupDialogs, EnterSearchesWithAnEmptyTextAndFindingNothingStaysOpen) {
    TF_PesquisaGlobal5 dlg;
    StatementLog log(dlg.Query);
    whenShown(&dlg, [&] {
        dlg.Word_Search->clear();
        EXPECT_FALSE(dlg.B_Localiza->isEnabled());
        pressKey(&dlg, Qt::Key_Return);
        // Enter is not tied to the button's state: it searches although the button is disabled.
        // The empty text gives the pattern %%, which matches any name that is not null, hence all
        // five rows.
        EXPECT_TRUE(log.texts.last().contains("LIKE '%%' "));
        EXPECT_EQ(dlg.Query.recordCount(), 5);
        dlg.Word_Search->setText("nada disso");
        // click() does nothing on a disabled button, so this also depends on the new text having
        // enabled it.
        dlg.B_Localiza->click();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.Query.recordCount(), 0);
        EXPECT_EQ(dlg.DBGrid1->model()->rowCount(), 0);
        // With no row in the grid, OK has no value to return, and Open yields null just as after a
        // cancellation.
        dlg.B_OK->click();
    });
    EXPECT_TRUE(dlg.Open(branchLookup(1), 1, 2, 3, pgWordSearch, "").isNull());
}

TEST_F(LookupDialogs, RefusedSearchGoesToTheErrorHandlingAndTheDialogStaysOpen) {
    TF_PesquisaGlobal5 dlg;
    bool stillOpen = false;
    whenShown(&dlg, [&] {
        // A number compared with a text that is none.
        dlg.RadioIdentico->setChecked(true);
        // Identical mode compares the bare column, without Upper() around it, so the numeric code
        // meets the text 'abc' directly. The database refuses the conversion while running the
        // search, after the first listing has succeeded.
        dlg.ComboBox1->setCurrentText("Código");
        dlg.ComboBox2->setCurrentText("<");
        dlg.Word_Search->setText("abc");
        dlg.B_Localiza->click();
        // Taken before OK is pressed, so it shows what the refused search did to the dialog and
        // not what the button did.
        stillOpen = dlg.isVisible();
        EXPECT_FALSE(dlg.Query.active());
        EXPECT_TRUE(dlg.Query.sql().contains("WHERE \"Código\" < 'abc' "));
        // Nothing to confirm while the query is closed.
        dlg.B_OK->click();
    });
    EXPECT_TRUE(dlg.Open(branchLookup(1), 1, 2, 3, pgWordSearch, "").isNull());
    EXPECT_TRUE(stillOpen);
    // Exactly one error: the refused search. Pressing OK on the closed query has added none.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith("ORA-")) << errors.first().toStdString();
}

TEST_F(LookupDialogs, CancelEscapeAndCloseReturnNull) {
    TF_PesquisaGlobal5 dlg;
    // The button, Escape with the initial focus, closing the window, and Escape from the grid. The
    // last one matters because the grid sees the key first and must not keep it from the dialog.
    const std::function<void()> cancels[] = {
        [&] { dlg.B_Cancela->click(); },
        [&] { pressKey(&dlg, Qt::Key_Escape); },
        [&] { dlg.close(); },
        [&] {
            dlg.DBGrid1->setFocus();
            pressKey(&dlg, Qt::Key_Escape);
        },
    };
    for (const auto& cancel : cancels) {
        bool wasVisible = false;
        whenShown(&dlg, [&] {
            cancel();
            // Read before whenShown rejects a dialog that is still visible. Checking after Open
            // would pass even if the action had cancelled nothing.
            wasVisible = dlg.isVisible();
        });
        EXPECT_TRUE(dlg.Open(branchLookup(1), 1, 2, 3, pgWordSearch, "").isNull());
        EXPECT_FALSE(wasVisible);
    }
}

TEST_F(LookupDialogs, RowidIsHiddenButCounted) {
    TF_PesquisaGlobal5 dlg;
    QString rowid;
    whenShown(&dlg, [&] {
        EXPECT_EQ(dlg.ComboBox1->count(), 2);
        EXPECT_EQ(dlg.ComboBox1->findText("RowId"), -1);
        // The statement has the columns ROWID, CODIGO_EMPRESA and RAZAO_SOCIAL, and the list
        // offers only the last two. Position 3 still selects RAZAO_SOCIAL, because positions refer
        // to the statement and not to the list.
        EXPECT_EQ(dlg.ComboBox1->currentText(), "RAZAO_SOCIAL") << "DefaultField 3 counts ROWID";
        EXPECT_TRUE(dlg.DBGrid1->isColumnHidden(dlg.DBGrid1->columnOf("ROWID")));
        // Read while the dialog is up, to be compared with the value Open returns for the same
        // row.
        rowid = dlg.Query.fieldByName("ROWID").asString();
        // In the search field Enter would start a search; from the grid it confirms the current
        // row, the one of company 1.
        dlg.DBGrid1->setFocus();
        pressKey(&dlg, Qt::Key_Return);
    });
    // A ROWID column in any letter case.
    const QVariant result = dlg.Open("select 'AAAB' || codigo_empresa \"RowId\", codigo_empresa, razao_social"
                                     " from korva_fis.empresa order by 2",
                                     1, 3, 3, pgWordSearch, "");
    EXPECT_EQ(rowid, "AAAB1");
    EXPECT_EQ(result, QVariant(rowid));
}

TEST_F(LookupDialogs, OrderFieldOrdersTheFirstListingAndATitleClickReplacesIt) {
    TF_PesquisaGlobal5 dlg;
    whenShown(&dlg, [&] {
        EXPECT_EQ(dlg.Query.sql().last(), "ORDER BY \"Razão Social\"");
        EXPECT_EQ(column(dlg.Query, "Código"), QStringList({"0", "2", "3", "1", "4"}));
        clickTitle(dlg.DBGrid1, "Código");
        EXPECT_EQ(column(dlg.Query, "Código"), QStringList({"0", "1", "2", "3", "4"}));
        // The first four entries are the opening line, the caller's statement as one entry, the
        // closing parenthesis and the WHERE marker. From entry 4 on, just one ORDER BY may follow:
        // the title click replaces the initial order and does not add to it.
        EXPECT_EQ(dlg.Query.sql().mid(4), QStringList({"/* Clausula ORDER BY */", "ORDER BY \"Código\""}));
    });
    // The blanks around the name are deliberate: the first listing must still be ordered by "Razão
    // Social", without them. The action confirms nothing, so the result is not looked at.
    dlg.Open(branchLookup(1), 1, 2, 3, pgWordSearch, " Razão Social ");
}

TEST_F(LookupDialogs, DoubleClickConfirmsTheRow) {
    TF_PesquisaGlobal5 dlg;
    whenShown(&dlg, [&] {
        // Row 3 counts from 0 and the listing is ordered by code from 0, so this is code 3, the
        // Joinville branch. The result column is 2, hence its name is returned.
        const QModelIndex cell = dlg.DBGrid1->model()->index(3, 1);
        QTest::mouseClick(dlg.DBGrid1->viewport(), Qt::LeftButton, {}, dlg.DBGrid1->visualRect(cell).center());
        QTest::mouseDClick(dlg.DBGrid1->viewport(), Qt::LeftButton, {}, dlg.DBGrid1->visualRect(cell).center());
    });
    EXPECT_EQ(dlg.Open(branchLookup(1), 2, 2, 3, pgWordSearch, ""), QVariant(QString("Distribuidora Araucária de Alimentos Ltda. - Joinville")));
}

// --- TF_PesquisaGlobal2 ---

TEST_F(LookupDialogs, SecondLookupSearchesWithItsButtonAndNeverConfirmsByItself) {
    TF_PesquisaGlobal2 dlg;
    StatementLog log(dlg.Query);
    whenShown(&dlg, [&] {
        EXPECT_EQ(dlg.focusWidget(), dlg.Word_Search);
        EXPECT_EQ(dlg.ComboBox2->currentText(), "Contendo") << "operator 1 of this dialog's list";
        EXPECT_TRUE(dlg.B_Pesquisa->isEnabled());
        // Lower mode turns the typed CAXIAS into '%caxias%' and compares it with Lower() of the
        // column, as the second logged statement shows.
        dlg.RadioMinuscula->setChecked(true);
        QTest::keyClicks(dlg.Word_Search, "CAXIAS");
        dlg.B_Pesquisa->click();
        EXPECT_TRUE(dlg.isVisible()) << "one row does not confirm here";
        EXPECT_EQ(column(dlg.Query, "Código"), QStringList({"2"}));
        // Enter in a control of the panel searches too, and then the grid has the focus.
        dlg.Word_Search->setText("");
        dlg.ComboBox1->setFocus();
        pressKey(&dlg, Qt::Key_Return);
        EXPECT_EQ(dlg.Query.recordCount(), 5);
        EXPECT_EQ(dlg.focusWidget(), dlg.DBGrid1);
        clickTitle(dlg.DBGrid1, "Razão Social");
        saveShot(&dlg, "PesquisaGlobal2");
        // Sorting by name puts "<Matriz>" first and the focus is in the grid, so Enter confirms
        // that row. Result column 2 returns the name.
        pressKey(&dlg, Qt::Key_Return);
    });
    EXPECT_EQ(dlg.Open(branchLookup(1), 2, 2, 1, pgWordSearch), QVariant(QString("<Matriz>")));
    EXPECT_TRUE(log.texts[1].contains("WHERE Lower(\"Razão Social\") LIKE '%caxias%' "));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// In Spanish or English the lists show the column titles and operators in
// the user's words; the statement still names the columns as the caller
// wrote them and takes the operator the Portuguese list means.
TEST_F(LookupDialogs, SearchesInAnotherLanguageWriteTheSameStatement) {
    // Language 2 is Spanish and 3 is English, as the expected titles show. A new dialog is built
    // for each, so no text of the previous language can remain.
    for (int language : {2, 3}) {
        SCOPED_TRACE(language);
        TF_PesquisaGlobal5 dlg;
        dlg.siLang_F_Pesquisa.apply(language);
        StatementLog log(dlg.Query);
        dlg.Word_Search->clear();
        // Called on the spot so that registering the action and opening the dialog form one
        // expression and the result can be const.
        const QVariant result = [&] {
            whenShown(&dlg, [&] {
                EXPECT_EQ(dlg.windowTitle(), language == 2 ? "Búsqueda " : "Search ");
                EXPECT_EQ(dlg.ComboBox1->currentText(), language == 2 ? "Razón social" : "Company name");
                EXPECT_EQ(dlg.ComboBox2->currentText(), language == 2 ? "Contiene" : "Contains");
                EXPECT_EQ(dlg.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(),
                          language == 2 ? "Código" : "Code");
                QTest::keyClicks(dlg.Word_Search, "caxias");
                pressKey(&dlg, Qt::Key_Return);
            });
            return dlg.Open(branchLookup(1), 1, 2, 3, pgWordSearch, QString());
        }();
        EXPECT_EQ(result.toInt(), 2);
        // Expects at least the listing and the search. As an assertion it stops the test before
        // the last entry of an empty log is read.
        ASSERT_GE(log.texts.size(), 2);
        EXPECT_TRUE(log.texts.last().contains("WHERE Upper(\"Razão Social\") LIKE '%CAXIAS%' ")) << log.texts.last().toStdString();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// --- TF_PesquisaGlobal ---

// Lookups list the companies the demo user may see: eight of the nine. The
// database server hides the ninth from it in every table; the embedded file
// shows it in the table itself.
const QString kCompanies =
    "select codigo_empresa, razao_social from korva.empresas_permitidas where upper(razao_social) like :WordSearch";

TEST_F(LookupDialogs, OldestLookupSearchesByParameterAndAlternatesTheSort) {
    TF_PesquisaGlobal dlg;
    // This dialog takes no arguments in Open. The statement, the result column and the search
    // switch are set on the object beforehand, and the statement must contain the parameter
    // :WordSearch when the search panel is used.
    StatementLog log(dlg.Query);
    dlg.Word_Search->setText("left from an earlier use");
    dlg.Query.setSql({kCompanies});
    dlg.ResultField = 2;
    dlg.WordSearch = true;
    whenShown(&dlg, [&] {
        // Opening discards text from an earlier use, and the parameter becomes %%, so the first
        // listing shows all eight companies.
        EXPECT_TRUE(dlg.Word_Search->text().isEmpty());
        EXPECT_EQ(dlg.focusWidget(), dlg.Word_Search);
        EXPECT_EQ(dlg.Query.paramByName("WordSearch").value(), QVariant("%%"));
        EXPECT_EQ(dlg.Query.recordCount(), 8);

        dlg.RadioButton2->setChecked(true);
        QTest::keyClicks(dlg.Word_Search, " distribuidora ");
        pressKey(&dlg, Qt::Key_Return);
        EXPECT_EQ(dlg.focusWidget(), dlg.DBGrid1);
        // With RadioButton2 the text has to be at the start of the name: there is no leading %.
        // The blanks typed around the word are trimmed and the letters upper-cased, to match
        // upper(razao_social) in the statement.
        EXPECT_EQ(dlg.Query.paramByName("WordSearch").value(), QVariant("DISTRIBUIDORA%"));
        QStringList found = column(dlg.Query, "CODIGO_EMPRESA");
        // The statement has no ORDER BY, so the database may return the rows in any order; sorting
        // makes the comparison independent of it.
        found.sort();
        EXPECT_EQ(found, QStringList({"1", "2", "3", "4", "5", "6"}));

        // Descending, ascending again; the search value is kept throughout.
        clickTitle(dlg.DBGrid1, "CODIGO_EMPRESA");
        EXPECT_EQ(column(dlg.Query, "CODIGO_EMPRESA").first(), "1");
        clickTitle(dlg.DBGrid1, "CODIGO_EMPRESA");
        EXPECT_EQ(column(dlg.Query, "CODIGO_EMPRESA"), QStringList({"6", "5", "4", "3", "2", "1"}));
        EXPECT_TRUE(dlg.Query.sql().first().endsWith(" order by \"CODIGO_EMPRESA\" DESC /* ORDER DESC */"));
        saveShot(&dlg, "PesquisaGlobal");
        // The order is now 6, 5, 4 and so on with the first row current, so Down moves to company
        // 5. Open returns its name, and GetResults can still read the other columns after the
        // dialog has closed.
        pressKey(&dlg, Qt::Key_Down);
        pressKey(&dlg, Qt::Key_Return);
    });
    const QString saoJose = "Distribuidora Araucária de Alimentos Ltda. - São José dos Pinhais";
    EXPECT_EQ(dlg.Open(), QVariant(saoJose));
    EXPECT_EQ(dlg.GetResults(1), QVariant(5.0));
    EXPECT_EQ(dlg.GetResults(2), QVariant(saoJose));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // A cancelled use keeps the last confirmed row.
    whenShown(&dlg, [&] { dlg.B_Cancela->click(); });
    EXPECT_TRUE(dlg.Open().isNull());
    EXPECT_EQ(dlg.GetResults(1), QVariant(5.0));
}

TEST_F(LookupDialogs, OldestLookupWithoutSearchPanelAndWithoutItsParameter) {
    TF_PesquisaGlobal dlg;
    dlg.Query.setSql({"select codigo_empresa, razao_social from korva.empresas_permitidas order by 1"});
    dlg.ResultField = 1;
    dlg.WordSearch = false;
    whenShown(&dlg, [&] {
        EXPECT_TRUE(dlg.Panel1->isHidden());
        EXPECT_EQ(dlg.focusWidget(), dlg.DBGrid1);
        EXPECT_EQ(dlg.Query.recordCount(), 8);
        pressKey(&dlg, Qt::Key_F3);
        EXPECT_TRUE(errors.isEmpty()) << "F3 does nothing";
        // Ctrl+End goes to the last cell of the grid. The list is ordered by code and has eight
        // rows, so Enter returns 8.
        QTest::keyClick(dlg.DBGrid1, Qt::Key_End, Qt::ControlModifier);
        pressKey(&dlg, Qt::Key_Return);
    });
    EXPECT_EQ(dlg.Open(), QVariant(8.0));

    // The search panel asks for a parameter the statement does not have:
    // the query layer's error goes to the error handling.
    dlg.Query.setSql({"select codigo_empresa, razao_social from korva_fis.empresa"});
    dlg.WordSearch = true;
    whenShown(&dlg, [&] {
        EXPECT_FALSE(dlg.Panel1->isHidden());
        // The error is already there when the action starts: it is raised while the dialog is
        // being shown, and the dialog comes up all the same. The first half of the test left the
        // list empty, so the one entry belongs to this use.
        EXPECT_EQ(errors.size(), 1);
        dlg.B_Cancela->click();
    });
    EXPECT_TRUE(dlg.Open().isNull());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("WordSearch")) << errors.first().toStdString();
}

TEST_F(LookupDialogs, SplitSortThatTheDatabaseRefusesPutsTheStatementBack) {
    TF_PesquisaGlobal dlg;
    // The first "where" and "order by" lie inside an inline view: the split
    // cuts its closing parenthesis off.
    const QStringList sql = {"select * from (select razao_social from korva_fis.empresa",
                             " where upper(razao_social) like :WordSearch order by 1)"};
    dlg.Query.setSql(sql);
    dlg.WordSearch = true;
    fixtures::SeenBox box;
    whenShown(&dlg, [&] {
        QTest::keyClicks(dlg.Word_Search, "cereais");
        dlg.B_Pesquisa->click();
        ASSERT_EQ(dlg.Query.recordCount(), 1);
        // Has to be registered before the title click, which blocks until the box is answered.
        answerBoxOver(&dlg, &box);
        clickTitle(dlg.DBGrid1, "RAZAO_SOCIAL");
        // Compares the whole list, so the statement must return with its original division into
        // two lines. The row count after it shows that the query runs again with the pattern for
        // "cereais", not just with the old text.
        EXPECT_EQ(dlg.Query.sql(), sql);
        EXPECT_TRUE(dlg.Query.active());
        EXPECT_EQ(dlg.Query.recordCount(), 1) << "the search value is put back too";
    });
    dlg.Open();
    EXPECT_TRUE(box.shown);
    EXPECT_EQ(box.text, "Erro no filtro!");
    EXPECT_TRUE(errors.isEmpty()) << "no message beyond the box: " << errors.join('\n').toStdString();
}

// --- TF_PesquisaGlobal5Report ---

TEST_F(LookupDialogs, ReportLookupListsActiveInactiveAndBoth) {
    TF_PesquisaGlobal5Report dlg;
    StatementLog log(dlg.Query);
    dlg.Word_Search->clear();
    // Fields of the record that are not set keep their defaults: result column 1, search column 2,
    // operator 3.
    dlg.parametrosPesquisa.Sql = kBranchStatus;
    dlg.parametrosPesquisa.utilizaMultiplasSelecao = true;
    fixtures::SeenBox box;
    whenShown(&dlg, [&] {
        // The ATIVO column of the statement brings up the status panel. The column itself stays
        // hidden in the grid, and neither it nor SEL is offered for searching.
        EXPECT_FALSE(dlg.pnlAtivo->isHidden());
        EXPECT_EQ(dlg.ComboBox1->count(), 2);
        EXPECT_EQ(dlg.ComboBox1->currentText(), "Razão Social");
        EXPECT_EQ(dlg.ComboBox2->currentText(), "Contendo");
        EXPECT_TRUE(dlg.cxGrid1->isColumnHidden(dlg.cxGrid1->columnOf("ATIVO")));
        EXPECT_EQ(dlg.cxGrid1->model()->headerData(0, Qt::Horizontal).toString(), "");
        EXPECT_EQ(column(dlg.Query, "Código"), QStringList({"1", "2", "3", "4", "6"}));

        QTest::mouseClick(dlg.chkInativos, Qt::LeftButton);
        EXPECT_EQ(column(dlg.Query, "Código"), QStringList({"1", "2", "3", "4", "5", "6"}));
        // The inactive row is drawn in red, the others in black.
        for (int row : {3, 4}) {
            // The current record is set to row 0 on purpose: the colour must follow the row being
            // drawn, not the current one. Row 4 is code 5, the inactive branch, and row 3 is code
            // 4.
            dlg.Query.setRecNo(0);
            ui::DataGrid::CellStyle cell;
            cell.row = row;
            cell.column = 2;
            dlg.cxGrid1DBTableView1CustomDrawCell(cell);
            EXPECT_EQ(cell.text, row == 4 ? QColor(Qt::red) : QColor(Qt::black));
        }
        saveShot(&dlg, "PesquisaGlobal5Report");

        QTest::mouseClick(dlg.chkInativos, Qt::LeftButton);
        EXPECT_EQ(column(dlg.Query, "Código"), QStringList({"1", "2", "3", "4", "6"}));

        // Neither box: refused with a message, nothing runs.
        const int sent = log.texts.size();
        answerBoxOver(&dlg, &box);
        QTest::mouseClick(dlg.chkAtivos, Qt::LeftButton);
        EXPECT_EQ(log.texts.size(), sent);
        EXPECT_EQ(column(dlg.Query, "Código"), QStringList({"1", "2", "3", "4", "6"}));

        // Inactive only: one row, which confirms the dialog.
        QTest::mouseClick(dlg.chkInativos, Qt::LeftButton);
    });
    std::unique_ptr<QStringList> chosen = dlg.Open();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(*chosen, QStringList({"5"}));
    EXPECT_TRUE(box.shown);
    EXPECT_EQ(box.text, "Informe uma das situações, \"Ativo\" ou \"Inativo\" !");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    QStringList filters;
    // The statement of the opening has no search condition and is skipped. The four others are the
    // first listing, both boxes ticked, active alone again, and inactive alone. Their last line
    // holds the status condition, which is missing when both boxes are ticked.
    for (const QString& text : log.texts)
        if (text.contains("WHERE Upper")) filters << text.section('\n', -1);
    EXPECT_EQ(filters, QStringList({" AND ATIVO = 1 ", "", " AND ATIVO = 1 ", " AND ATIVO = 0 "}));
    EXPECT_TRUE(log.texts.first().startsWith("SELECT T.*  FROM (\n" + kBranchStatus + "\n) T \n"));
}

TEST_F(LookupDialogs, ReportLookupMarksRowsAndReturnsTheTickedOnes) {
    TF_PesquisaGlobal5Report dlg;
    dlg.Word_Search->clear();
    // Ordered by code, the rows are companies 6, 7 and 8, all starting with SEL 0. The expected
    // lists below follow that order.
    const QString sql = "select 0 SEL, codigo_empresa \"Código\", razao_social \"Razão Social\""
                        " from korva_fis.empresa where codigo_empresa in (6, 7, 8) order by 2";
    auto sel = [&] { return column(dlg.Query, "SEL"); };

    dlg.parametrosPesquisa.Sql = sql;
    dlg.parametrosPesquisa.utilizaMultiplasSelecao = true;
    dlg.parametrosPesquisa.ResultField = 1;
    whenShown(&dlg, [&] {
        EXPECT_TRUE(dlg.pnlAtivo->isHidden());
        EXPECT_FALSE(dlg.pnlMultiplasSelecao->isHidden());
        dlg.b_SelecionarTodos->click();
        EXPECT_EQ(sel(), QStringList({"1", "1", "1"}));
        dlg.b_DesmarcarTodos->click();
        EXPECT_EQ(sel(), QStringList({"0", "0", "0"}));
        // A tick with the keyboard in the check-box column.
        dlg.cxGrid1->setFocus();
        dlg.cxGrid1->setCurrentIndex(dlg.cxGrid1->model()->index(0, 0));
        pressKey(&dlg, Qt::Key_Space);
        EXPECT_EQ(sel(), QStringList({"1", "0", "0"}));
        // Puts the current cell on the second row first, to show that inverting changes every row,
        // 1 0 0 into 0 1 1, and still leaves record 1 current.
        dlg.cxGrid1->setCurrentIndex(dlg.cxGrid1->model()->index(1, 1));
        dlg.b_InverterSelecao->click();
        EXPECT_EQ(sel(), QStringList({"0", "1", "1"}));
        EXPECT_EQ(dlg.Query.recNo(), 1);
        dlg.B_OK->click();
    });
    std::unique_ptr<QStringList> chosen = dlg.Open();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(*chosen, QStringList({"7", "8"}));

    // Nothing ticked: an empty list, not none. Ticks go with a new search.
    dlg.parametrosPesquisa.Sql = sql;
    // The record returns to its defaults after each use, so the statement and the multi-selection
    // switch have to be set again before every Open.
    dlg.parametrosPesquisa.utilizaMultiplasSelecao = true;
    whenShown(&dlg, [&] {
        dlg.b_SelecionarTodos->click();
        // F3 runs the statement again, and its SEL column starts at 0 in each row; the ticks lived
        // only in the rows held before.
        pressKey(&dlg, Qt::Key_F3);
        EXPECT_EQ(sel(), QStringList({"0", "0", "0"}));
        dlg.B_OK->click();
    });
    chosen = dlg.Open();
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->isEmpty());

    // A double click ticks the row and confirms.
    dlg.parametrosPesquisa.Sql = sql;
    dlg.parametrosPesquisa.utilizaMultiplasSelecao = true;
    dlg.parametrosPesquisa.ResultField = 2;
    whenShown(&dlg, [&] {
        // Third row, column of the names: company 8. Result column 2 is "Razão Social" because SEL
        // is not counted, though it is column 0 of the grid.
        const QPoint at = dlg.cxGrid1->visualRect(dlg.cxGrid1->model()->index(2, 2)).center();
        QTest::mouseClick(dlg.cxGrid1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(dlg.cxGrid1->viewport(), Qt::LeftButton, {}, at);
    });
    chosen = dlg.Open();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(*chosen, QStringList({"Ipê Indústria e Comércio de Cereais S.A."}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(LookupDialogs, ReportLookupConfirmsASingleRowOnShowAndKeepsTheSearchText) {
    TF_PesquisaGlobal5Report dlg;
    dlg.Word_Search->setText("joinville");
    dlg.parametrosPesquisa.Sql = kBranchStatus;
    dlg.parametrosPesquisa.utilizaMultiplasSelecao = true;
    QString selected;
    // The text is sampled at every opening and the last sample stays. It has to be taken while
    // Open runs, since the dialog closes itself without any action of the test.
    QObject::connect(&dlg.Query, &data::Query::opened, &dlg, [&] { selected = dlg.Word_Search->selectedText(); });
    // No action: the first listing finds one row and closes the dialog.
    std::unique_ptr<QStringList> chosen = dlg.Open();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(*chosen, QStringList({"3"})) << "returned although never ticked";
    EXPECT_EQ(selected, "joinville") << "the text of the previous use, selected";
}

TEST_F(LookupDialogs, ReportLookupSingleModeAndTheRecordResetAfterEveryUse) {
    TF_PesquisaGlobal5Report dlg;
    dlg.Word_Search->clear();
    // Checked after a confirmed and after a cancelled use: both must reset the record, or the
    // settings of one caller would leak into the next.
    auto expectDefaults = [&] {
        const TParametrosPesquisa& p = dlg.parametrosPesquisa;
        EXPECT_TRUE(p.Sql.isEmpty());
        EXPECT_EQ(p.ResultField.toInt(), 1);
        EXPECT_EQ(p.DefaultField.toInt(), 2);
        EXPECT_EQ(p.DefaultOperator.toInt(), 3);
        EXPECT_TRUE(p.nomeCampoAtivo.isEmpty());
        EXPECT_EQ(p.Style, pgWordSearch);
        EXPECT_FALSE(p.utilizaMultiplasSelecao);
    };
    auto visibleColumns = [&] {
        QStringList names;
        for (int c = 0; c < dlg.cxGrid1->fieldCount(); ++c)
            if (!dlg.cxGrid1->isColumnHidden(c)) names << dlg.cxGrid1->fieldName(c);
        return names;
    };

    dlg.parametrosPesquisa.Sql = "select codigo_empresa \"Código\", razao_social \"Razão Social\", uf \"UF\","
                                 " cidade \"Cidade\" from korva_fis.empresa order by 1";
    // Result column 4 is "Cidade", search column 3 is "UF" and operator 4 is "=". Searching "sp"
    // leaves one row, which confirms and returns its city, Campinas.
    dlg.parametrosPesquisa.ResultField = 4;
    dlg.parametrosPesquisa.DefaultField = 3;
    dlg.parametrosPesquisa.DefaultOperator = 4;
    whenShown(&dlg, [&] {
        EXPECT_TRUE(dlg.pnlMultiplasSelecao->isHidden());
        EXPECT_TRUE(dlg.pnlAtivo->isHidden());
        EXPECT_EQ(visibleColumns(), QStringList({"Código", "Razão Social", "UF", "Cidade"}));
        EXPECT_EQ(dlg.ComboBox1->currentText(), "UF");
        EXPECT_EQ(dlg.ComboBox2->currentText(), "=");
        dlg.Word_Search->setText("sp");
        pressKey(&dlg, Qt::Key_Return);
    });
    std::unique_ptr<QStringList> chosen = dlg.Open();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(*chosen, QStringList({"Campinas"}));
    expectDefaults();

    // Fewer columns, then cancelled.
    dlg.Word_Search->clear();
    dlg.parametrosPesquisa.Sql =
        "select codigo_empresa \"Código\", razao_social \"Razão Social\" from korva.empresas_permitidas";
    whenShown(&dlg, [&] {
        // The same dialog showed four columns in the previous use; the two that no longer have a
        // field must not remain visible.
        EXPECT_EQ(visibleColumns(), QStringList({"Código", "Razão Social"}));
        EXPECT_EQ(dlg.Query.recordCount(), 8);
        pressKey(&dlg, Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.Open(), nullptr);
    expectDefaults();

    // A column beyond the table view's nine data columns is bound to its
    // hidden status column and never shows, in either mode.
    const QString nine = "codigo_empresa c1, razao_social c2, uf c3, cidade c4, 5 c5, 6 c6, 7 c7, 8 c8, 9 c9, ";
    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "multi-selection" : "single");
        dlg.parametrosPesquisa.Sql = "select " + QString(multi ? "0 SEL, " : "") + nine +
                                     "10 c10 from korva_fis.empresa where codigo_empresa in (7, 8)";
        dlg.parametrosPesquisa.utilizaMultiplasSelecao = multi;
        whenShown(&dlg, [&] {
            QStringList shown = {"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9"};
            if (multi) shown.prepend("SEL");
            EXPECT_EQ(visibleColumns(), shown);
            EXPECT_EQ(dlg.Query.recordCount(), 2);
            pressKey(&dlg, Qt::Key_Escape);
        });
        EXPECT_EQ(dlg.Open(), nullptr);
    }
}

TEST_F(LookupDialogs, ReportLookupFailedOpeningsLookLikeACancellation) {
    TF_PesquisaGlobal5Report dlg;
    dlg.Word_Search->clear();
    struct Case {
        QString sql;
        bool multi;
        int resultField;
        int defaultField;
    } cases[] = {
        {"select * from korva_fis.nao_existe", false, 1, 2},
        // Eleven columns in single mode: more than the table view has.
        {"select 1 a, 2 b, 3 c, 4 d, 5 e, 6 f, 7 g, 8 h, 9 i, 10 j, 11 k from dual", false, 1, 2},
        // "ATIVO" in a condition switches the status panel on, but there is no such column.
        {"select codigo_filial \"Código\", codigo_empresa \"Empresa\" from korva_fis.filial where ativo = 1", false, 1, 2},
        // The first listing fails: no search column at position 2.
        {"select 0 SEL, 1 \"Um\" from dual", true, 1, 2},
        // The returned column does not exist; the lone row confirms at once.
        {"select 0 SEL, 1 \"Um\" from dual", true, 5, 1},
    };
    for (const Case& c : cases) {
        dlg.parametrosPesquisa.Sql = c.sql;
        dlg.parametrosPesquisa.utilizaMultiplasSelecao = c.multi;
        dlg.parametrosPesquisa.ResultField = c.resultField;
        dlg.parametrosPesquisa.DefaultField = c.defaultField;
        // Null is also what a cancellation gives, so the caller cannot tell the two apart. The
        // record is reset on this path too, and the dialog must not be left on the screen.
        EXPECT_EQ(dlg.Open(), nullptr) << c.sql.toStdString();
        EXPECT_TRUE(dlg.parametrosPesquisa.Sql.isEmpty());
        EXPECT_FALSE(dlg.isVisible());
    }

    // A failure that is no standard exception, in the opening and in the
    // first listing on show.
    struct NotStandard {};
    for (int failing : {1, 2}) {
        SCOPED_TRACE(failing == 1 ? "opening" : "first listing");
        int openings = 0;
        const auto link = QObject::connect(&dlg.Query, &data::Query::opened, &dlg, [&] {
            // Each use opens the query twice, first for the opening and then for the first listing
            // on show. Throwing from the signal makes the failure happen inside the chosen one;
            // the count checked afterwards shows that no further opening followed.
            if (++openings == failing) throw NotStandard{};
        });
        dlg.parametrosPesquisa.Sql = "select codigo_empresa \"Código\", razao_social \"Razão Social\" from korva_fis.empresa";
        EXPECT_EQ(dlg.Open(), nullptr);
        // The lambda refers to counters of this round, so the link must be gone before the next
        // round starts.
        QObject::disconnect(link);
        EXPECT_EQ(openings, failing);
        EXPECT_TRUE(dlg.parametrosPesquisa.Sql.isEmpty());
        EXPECT_FALSE(dlg.isVisible());
    }
    // Covers all failures above: none of them reaches the application's exception hook, unlike a
    // refused search in TF_PesquisaGlobal5.
    EXPECT_TRUE(errors.isEmpty()) << "no message: " << errors.join('\n').toStdString();
}

}  // namespace
