// The trial balance screen driven as a user drives it: its statements, what
// it shows when it opens, the company change, the branch lookup, and the
// run's checks, branch resolution and options, read back from the report
// query and the keyed IN-list.
#include "balancete_fixture.h"

#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/LookupSql.h"
#include "output/U_Preview.h"
#include "session/U_KORVA.h"

#include <QAbstractItemView>
#include <QMessageBox>
#include <array>
#include <functional>
#include <map>
#include <ui/focus.h>
#include <ui/messages.h>

using namespace balancete_test;

namespace {

// Reads a corpus file for comparison with a query's text. One final newline is dropped, because
// the statements are compared character by character and a file's closing line break would count
// as a difference.
QString corpus(const char* file) {
    QString text = QString::fromStdString(fixtures::readCorpus(file));
    if (text.endsWith('\n')) text.chop(1);
    return text;
}

// These are the combo's display texts, so they serve both as search keys in choose() and as the
// expected text of the report's company label. A change in the list's formatting must be made here
// too.
const QString kEmpresa1 = "( 01) Distribuidora Araucária de Alimentos Ltda.";
const QString kEmpresa7 = "( 07) Araucária Logística e Transportes Ltda.";
const QString kEmpresa8 = "( 08) Ipê Indústria e Comércio de Cereais S.A.";

// The helpers below use ASSERT macros, which leave only the helper and not the calling test. After
// a failure inside one of them the test goes on, so the first failure reported is the one to look
// at.
class TrialBalanceScreen : public Screen {
protected:
    // Picks the company in the combo's list, as a user does with the mouse.
    void choose(const QString& company) {
        // Works through the open list instead of setting the index directly, so that the screen's
        // own close-up handling applies the company. An unknown text gives index -1 and ends the
        // helper before the list opens.
        ui::LookupCombo* combo = screen->DBLookupComboBox1;
        const int index = combo->findText(company);
        ASSERT_GE(index, 0) << company.toStdString();
        combo->setFocus();
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        view->setCurrentIndex(view->model()->index(index, 0));
        QTest::keyClick(view, Qt::Key_Return);
        // Lets whatever the closing list has queued run before the combo's text is compared and
        // the screen takes the activation back.
        QCoreApplication::processEvents();
        ASSERT_EQ(combo->currentText(), company);
        reactivate();
    }

    // The offscreen platform leaves a closed list as the active window.
    void reactivate() {
        // Activation is only requested here and arrives later. The wait is needed because the
        // focus checks and Tab steps that follow depend on an active window.
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    }

    // Replaces the branch field by typing, one line after the other.
    void typeBranches(const QStringList& lines) {
        // Clears with select all and Delete, which also works on an empty field. An empty list
        // therefore leaves no text at all, while {" ", ""} leaves a blank and a line break: two
        // lines, both without a code.
        QPlainTextEdit* memo = screen->MemoFilial;
        memo->setFocus();
        memo->selectAll();
        QTest::keyClick(memo, Qt::Key_Delete);
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(memo, Qt::Key_Return);
            QTest::keyClicks(memo, lines[i]);
        }
        ASSERT_EQ(memo->toPlainText(), lines.join('\n'));
    }

    // Presses print and answers the message box that the run shows.
    // Whether the lookup button or F3 in the branch field opens the lookup.
    bool branchLookupOpens() {
        // One flag serves both tries, the button and the key, so false means that neither of them
        // opened a dialog.
        bool dialogShown = false;
        fixtures::onNextModal(
            [&](QWidget* w) {
                dialogShown = true;
                w->close();
            },
            300);
        // On a disabled button click() does nothing, which is what the affiliated company's case
        // relies on.
        screen->b_filial->click();
        QTest::keyClick(screen->MemoFilial, Qt::Key_F3);
        // The handler writes to dialogShown by reference, so the method must stay alive while a
        // late dialog could still arrive. The wait also keeps the event loop running for it.
        QTest::qWait(400);
        return dialogShown;
    }

    fixtures::SeenBox printRefused() {
        // The answer is armed before the click because the box is modal: click() comes back only
        // after the box is closed, and by then its title and text are in seen.
        fixtures::SeenBox seen;
        fixtures::answerNextBox("OK", &seen);
        screen->B_Imprime->click();
        return seen;
    }
};

}  // namespace

TEST_F(TrialBalanceScreen, QueriesHoldTheSuiteStatementsAsWritten) {
    // Pairs each query of the screen with the file that holds its statement. The comparison is
    // exact, blanks and line breaks included, and every mismatch is reported with its file name.
    const std::pair<data::Query*, const char*> cases[] = {
        {&screen->Q_Empresa, "company_list.sql"},       {&screen->Q_Filial, "default_branches.sql"},
        {&screen->Q_Impressao, "book_configuration.sql"}, {&screen->Q_Id, "branch_resolution.sql"},
        {&screen->Q_Liberacao, "release_check.sql"},    {&screen->Q_Relatorio, "trial_balance.sql"},
    };
    for (const auto& [query, file] : cases) EXPECT_EQ(query->text(), corpus(file)) << file;
}

TEST_F(TrialBalanceScreen, OpensOnTheSessionCompanyWithItsBranchesAndTheCurrentMonth) {
    const QDate today = QDate::currentDate();
    EXPECT_EQ(screen->NumEdit3->Value(), today.month());
    EXPECT_EQ(screen->NumEdit2->Value(), today.year());
    EXPECT_EQ(screen->windowTitle(), "Balancete");

    ui::LookupCombo* combo = screen->DBLookupComboBox1;
    // The list is ordered by name and not by code: 7 (Araucária), 1 (Distribuidora), 8 (Ipê). The
    // keyboard steps in later tests count on this order, since one Down from company 1 reaches
    // company 8.
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), kEmpresa7);
    EXPECT_EQ(combo->itemText(2), kEmpresa8);
    EXPECT_EQ(combo->currentText(), kEmpresa1);
    EXPECT_EQ(screen->Q_Empresa.fieldByName("CGC").asString(), "45.723.174/0001-10");
    // The default is not every branch of the company: active branch 6 is left out, which is why
    // the run's caption for these five lines is a list of codes and not "<Todas>".
    EXPECT_EQ(screen->MemoFilial->toPlainText(), "0\n1\n2\n3\n4");
    EXPECT_TRUE(screen->MemoFilial->isEnabled());
    EXPECT_TRUE(screen->b_filial->isEnabled());
    EXPECT_EQ(screen->empresa, 1);

    // The book of the current year, shown once book numbering is asked for.
    EXPECT_EQ(screen->Label5->text(), "13");
    // The labels are filled while still hidden, so ticking CheckBox2 has only to show them.
    EXPECT_EQ(screen->Label8->text(), "58");
    EXPECT_TRUE(screen->B_Exportar->isVisible());
    EXPECT_TRUE(screen->CheckBox6->isChecked());
    EXPECT_TRUE(screen->RadioButton1->isChecked());
    EXPECT_TRUE(screen->RadioButton3->isChecked());
    EXPECT_EQ(screen->Edit1->maxLength(), 120);
    for (QWidget* w : std::initializer_list<QWidget*>{screen->RadioButton3, screen->RadioButton4, screen->Edit1})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget* w : std::initializer_list<QWidget*>{screen->Edit2, screen->NumEdit1, screen->CheckBox3,
                                                      screen->Label5, screen->Label6, screen->Label7, screen->Label8})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();

    // Tab order over the controls that can take the focus now.
    combo->setFocus();
    // The start plus 13 steps gives the 14 names below. Hidden and disabled controls are skipped,
    // and so is RadioButton2 while RadioButton1 is checked. The month (NumEdit3) comes before the
    // year (NumEdit2) despite their numbers.
    QStringList visited{combo->objectName()};
    for (int i = 0; i < 13; ++i) {
        ui::focusNextControl(screen.get());
        visited << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(visited, QStringList({"DBLookupComboBox1", "MemoFilial", "NumEdit3", "NumEdit2", "CheckBox8", "CheckBox4",
                                    "CheckBox6", "CheckBox10", "CheckBox1", "CheckBox9", "CheckBox5", "CheckBox2",
                                    "RadioButton1", "CheckBox7"}));
    EXPECT_FALSE(screen->CheckBox9->isChecked());
    EXPECT_FALSE(screen->CheckBox10->isChecked());
    screen->grab().save(scratchFile("screen.png"));
}

// Follows each option to the controls it governs. CheckBox2, CheckBox4 and CheckBox8 show and hide
// theirs, while CheckBox7 enables controls that are visible all along.
TEST_F(TrialBalanceScreen, OptionsShowHideEnableAndKeepTheirValues) {
    screen->CheckBox2->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{screen->Label5, screen->Label6, screen->Label7, screen->Label8,
                                                      screen->CheckBox3})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    // CheckBox3 is ticked and then hidden through CheckBox2. Hiding must not clear it, so that a
    // user who switches the option off and on again finds the earlier choice.
    screen->CheckBox3->setChecked(true);
    screen->CheckBox2->setChecked(false);
    EXPECT_FALSE(screen->CheckBox3->isVisible());
    EXPECT_TRUE(screen->CheckBox3->isChecked());

    screen->CheckBox4->setChecked(true);
    EXPECT_TRUE(screen->NumEdit1->isVisible());
    // The level goes through the same round trip: 3 is set, the field is hidden and shown again,
    // and 3 must still be there.
    screen->NumEdit1->setValue(3);
    screen->CheckBox4->setChecked(false);
    EXPECT_FALSE(screen->NumEdit1->isVisible());
    screen->CheckBox4->setChecked(true);
    EXPECT_EQ(screen->NumEdit1->Value(), 3);

    screen->CheckBox7->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{screen->RadioButton3, screen->RadioButton4, screen->Edit1})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    screen->CheckBox8->setChecked(true);
    EXPECT_TRUE(screen->Edit2->isVisible());
    screen->CheckBox8->setChecked(false);
    EXPECT_FALSE(screen->Edit2->isVisible());

    screen->CheckBox2->setChecked(true);
    screen->grab().save(scratchFile("screen-options.png"));
}

// The company takes effect at two moments, when the list closes and when the focus leaves the
// combo. Each is driven here, and the branch lines, their editability and the book labels show
// whether it was applied.
TEST_F(TrialBalanceScreen, CompanyChangeOnCloseUpAndOnLeavingTheCombo) {
    // An affiliated company: its own branch code, not editable, no lookup.
    choose(kEmpresa7);
    EXPECT_EQ(screen->MemoFilial->toPlainText(), "6");
    EXPECT_FALSE(screen->MemoFilial->isEnabled());
    // The locked field is also painted in another background than the application's default. The
    // check after the change to company 8 makes sure that the default colour comes back.
    EXPECT_NE(screen->MemoFilial->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    EXPECT_FALSE(screen->b_filial->isEnabled());
    EXPECT_EQ(screen->Label5->text(), "4");
    EXPECT_EQ(screen->Label8->text(), "13");
    EXPECT_FALSE(branchLookupOpens());

    // Another company chosen with the keyboard, applied on leaving the combo.
    ui::LookupCombo* combo = screen->DBLookupComboBox1;
    // Starting from company 7 at the top of the list, one Down shows company 1 and the second
    // shows company 8. Only the combo's text moves; the branch field keeps "6" until Tab leaves
    // the combo.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentText(), kEmpresa1);
    EXPECT_EQ(screen->MemoFilial->toPlainText(), "6");  // not yet
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Tab);
    EXPECT_EQ(screen->MemoFilial->toPlainText(), "0");
    EXPECT_TRUE(screen->MemoFilial->isEnabled());
    EXPECT_EQ(screen->MemoFilial->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    EXPECT_TRUE(screen->b_filial->isEnabled());
    EXPECT_EQ(screen->Label5->text(), "21");
    EXPECT_EQ(screen->Label8->text(), "1");

    // The same company again keeps the user's lines and reads the book for
    // the period shown now (company 8 has no book for the previous year).
    typeBranches({"0", "5"});
    // The period moves to a year without a book for company 8, so a fresh read must turn the
    // labels from 21 and 1 into 0 and 1. Labels left at 21 would mean that the book was not read
    // again.
    setPeriod(6, year - 1);
    combo->setFocus();
    combo->showPopup();
    // Escape closes the list without a new choice. That is still a close-up, so the book is read
    // again, but the company is unchanged and the typed lines "0" and "5" must survive.
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    reactivate();
    EXPECT_EQ(screen->MemoFilial->toPlainText(), "0\n5");
    EXPECT_EQ(screen->Label5->text(), "0");
    EXPECT_EQ(screen->Label8->text(), "1");

    // A real change of company replaces the typed lines with the defaults. The period is still
    // June of the previous year, so the book labels show 12 and 249 and not the 13 and 58 seen on
    // opening.
    choose(kEmpresa1);
    EXPECT_EQ(screen->MemoFilial->toPlainText(), "0\n1\n2\n3\n4");
    EXPECT_EQ(screen->Label5->text(), "12");
    EXPECT_EQ(screen->Label8->text(), "249");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TrialBalanceScreen, BranchLookupAppendsEachConfirmedCode) {
    // The lookup dialog is one shared object, so the handlers can hold on to it before it opens
    // and check that it is the window that came up.
    TF_PesquisaGlobal5* dialog = F_PesquisaGlobal5;
    // Confirms the row of branch code 3 with a double click.
    auto pickThree = [&](QWidget* w) {
        ASSERT_EQ(w, dialog);
        // The expected statement is built the way the screen must build it: the placeholder is
        // filled with the company code first, and the lookup's layout is applied to the result.
        EXPECT_EQ(dialog->Query.sql(), lookup::layoutA(corpus("branch_lookup.sql").replace("{CODIGO_EMPRESA}", "1")));
        // Rows count from 0 and the branches start at code 0, so row 3 holds code 3. The assertion
        // on the cell stops the handler if the order ever differs.
        const QModelIndex cell = dialog->DBGrid1->model()->index(3, 0);
        ASSERT_EQ(cell.data().toString(), "3");
        // visualRect() gives viewport coordinates, so the mouse events go to the grid's viewport
        // and not to the grid itself. The single click comes first, as in a real double click.
        const QPoint at = dialog->DBGrid1->visualRect(cell).center();
        QTest::mouseClick(dialog->DBGrid1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(dialog->DBGrid1->viewport(), Qt::LeftButton, {}, at);
    };

    // Code 3 is already in the field and is appended all the same. The lookup does not filter
    // duplicates; the run is what counts a repeated branch once.
    fixtures::onNextModal(pickThree);
    screen->MemoFilial->setFocus();
    QTest::keyClick(screen->MemoFilial, Qt::Key_F3);
    EXPECT_EQ(screen->MemoFilial->toPlainText(), "0\n1\n2\n3\n4\n3");

    // Cancelling must leave the lines as they are and put the focus back into the branch field,
    // although the lookup was opened from the button.
    fixtures::onNextModal([&](QWidget*) { dialog->B_Cancela->click(); });
    screen->b_filial->click();
    EXPECT_EQ(screen->MemoFilial->toPlainText(), "0\n1\n2\n3\n4\n3");
    EXPECT_EQ(screen->focusWidget(), screen->MemoFilial);

    fixtures::onNextModal(pickThree);
    screen->b_filial->click();
    EXPECT_EQ(screen->MemoFilial->toPlainText(), "0\n1\n2\n3\n4\n3\n3");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TrialBalanceScreen, RunRefusesAnEmptyBranchFieldAndStopsAtAnUnknownBranch) {
    typeBranches({});
    // An empty field is refused before anything is prepared: the report query stays closed and no
    // branch is keyed.
    fixtures::SeenBox seen = printRefused();
    EXPECT_EQ(seen.text, "É necessário informar a filial!");
    EXPECT_EQ(screen->focusWidget(), screen->MemoFilial);
    EXPECT_FALSE(screen->Q_Relatorio.active());
    EXPECT_TRUE(keyedBranches().isEmpty());

    typeBranches({"0", "1"});
    // A successful run comes first so that the refused one has something to disturb: an open
    // report, its row count, its caption and the keyed branches 0 and 11.
    print("first");
    const int rows = screen->Q_Relatorio.recordCount();
    EXPECT_EQ(screen->ppLabel23->caption(), "0 / 1");

    // The line as typed, blanks included; the rows added before it stay.
    typeBranches({"0", "2", " 9 ", "3"});
    seen = printRefused();
    EXPECT_EQ(seen.text, "Filial ( 9 ) não cadastrada para empresa informada!");
    EXPECT_EQ(screen->focusWidget(), screen->MemoFilial);
    // The lines are resolved in order. The old ids are cleared, "0" adds 0, "2" adds 12, and " 9 "
    // stops the run, so 13 for "3" is not reached. An 11 here would be left over from the first
    // run.
    EXPECT_EQ(keyedBranches(), QList<double>({0, 12}));
    // The report and the caption still belong to the first run, because a run touches them only
    // after every line has been resolved.
    EXPECT_TRUE(screen->Q_Relatorio.active());
    EXPECT_EQ(screen->Q_Relatorio.recordCount(), rows);
    EXPECT_EQ(screen->ppLabel23->caption(), "0 / 1");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // A line the database cannot read as a number: its error, no message box.
    typeBranches({"x"});
    // The button is clicked directly and not through printRefused(), since no box is expected.
    // Oracle's invalid number error arrives in the fixture's error list instead.
    screen->B_Imprime->click();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith("ORA-01722")) << errors.first().toStdString();
}

TEST_F(TrialBalanceScreen, WithoutACompanyTheRunAndTheBranchLookupRefuse) {
    // Company 9 is not in the list: the combo opens without a selection.
    DataModule_Library->SetEmpresa(9);
    // The screen takes its company from the session when it opens, so the session must be changed
    // before this call.
    open();
    ASSERT_TRUE(screen->DBLookupComboBox1->keyValue().isNull());
    typeBranches({"0", "1"});
    InsereClausulaIn(1, QVariant(99.0));

    // The id 99 keyed just above is a marker. It is still there after the refusal, which shows
    // that the company is checked before the run clears the list; the unknown branch in the
    // previous test is found after the clearing.
    const fixtures::SeenBox seen = printRefused();
    EXPECT_EQ(seen.text, "É necessário informar a empresa!");
    EXPECT_EQ(seen.title, ui::messageTexts().value("Error"));
    EXPECT_EQ(screen->focusWidget(), screen->DBLookupComboBox1);
    EXPECT_EQ(keyedBranches(), QList<double>({99}));
    EXPECT_FALSE(screen->Q_Relatorio.active());

    EXPECT_FALSE(branchLookupOpens());
    EXPECT_EQ(screen->MemoFilial->toPlainText(), "0\n1");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TrialBalanceScreen, AnImpossibleMonthOrYearIsNamedWhereItWasTyped) {
    const QString month = "Mês inválido: informe um mês de 1 a 12.";
    const QString yearText = "Ano inválido: informe um ano de 1980 a 9999.";
    // The cases lie just outside the limits (month 0 and 13, year 1979) or leave the field empty,
    // which gets the same message as a zero. inMonth tells which of the two fields must keep the
    // focus.
    const struct {
        const char* month;
        const char* year;
        QString message;
        bool inMonth;
    } cases[] = {{"0", "2024", month, true},      {"13", "2024", month, true}, {"", "2024", month, true},
                 {"3", "0", yearText, false},      {"3", "1979", yearText, false}, {"3", "", yearText, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.month) + "/" + c.year);
        screen->NumEdit3->setText(c.month);
        screen->NumEdit2->setText(c.year);
        TNumEdit* field = c.inMonth ? screen->NumEdit3 : screen->NumEdit2;

        // Leaving the field says what is wrong and keeps the cursor there.
        field->setFocus();
        // The answer is armed before Tab because the box opens while the focus is leaving the
        // field.
        fixtures::SeenBox left;
        fixtures::answerNextBox("OK", &left);
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_EQ(left.text, c.message);
        EXPECT_EQ(screen->focusWidget(), field);
        // The offscreen platform does not give the activation back when a box closes.
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));

        // A run pressed from there says it once, sends nothing and stores nothing.
        screen->Q_Relatorio.close();
        // Closing the query first matters, because a report still open from elsewhere would hide
        // whether this run opened one. The counter tells one message from two: leaving the field
        // and starting the run both check the value, and only one may speak.
        int boxes = 0;
        QString text;
        // The handler arms itself again after every box, so a second one would be counted and
        // closed and would not block the test. It has to be a std::function because the lambda
        // calls itself by name.
        std::function<void()> answer = [&] {
            fixtures::onNextModal(
                [&](QWidget* w) {
                    ++boxes;
                    text = qobject_cast<QMessageBox*>(w)->text();
                    static_cast<QDialog*>(w)->accept();
                    answer();
                },
                400);
        };
        answer();
        screen->B_Imprime->click();
        // Keeps the event loop running so that a second box arriving late is still counted, and
        // keeps the captured locals alive meanwhile.
        QTest::qWait(500);
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(text, c.message);
        EXPECT_EQ(screen->focusWidget(), field);
        EXPECT_FALSE(screen->Q_Relatorio.active());
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    }

    // In the screen's language.
    DataModule_Library->siLangDispatcher_Main.setActiveLanguage(2);
    // The month message must follow the active language when it is raised, and the captions of the
    // open screen must change at once, without opening it again. Going back to language 1 must
    // restore the Portuguese text.
    screen->NumEdit3->setText("13");
    screen->NumEdit2->setText("2024");
    const fixtures::SeenBox seen = printRefused();
    EXPECT_EQ(seen.text, "Mes inválido: informe un mes de 1 a 12.");
    EXPECT_EQ(screen->CheckBox9->text(), "Imprimir totales");
    EXPECT_EQ(screen->CheckBox10->text(), "Imprimir débitos y créditos");
    DataModule_Library->siLangDispatcher_Main.setActiveLanguage(3);
    EXPECT_EQ(screen->CheckBox10->text(), "Print debits and credits");
    DataModule_Library->siLangDispatcher_Main.setActiveLanguage(1);
    EXPECT_EQ(screen->CheckBox10->text(), "Imprimir débitos e créditos");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TrialBalanceScreen, BranchCaptionAndTheBranchesTheRunCovers) {
    const QString pontaGrossa = "1-Distribuidora Araucária de Alimentos Ltda. - Ponta Grossa";
    // The caption follows the distinct branches after trimming. All six of company 1 give
    // "<Todas>", a lone 0 gives "< Matriz >", another single branch gives code and name, and
    // several give their codes in the order first typed. The ids are compared in ascending order:
    // for company 1, code 0 has id 0 and codes 1 to 6 have 10 more than the code.
    const struct {
        QString company;
        QStringList lines;
        QString caption;
        QList<double> ids;
    } cases[] = {
        {kEmpresa1, {"0", "1", "2", "3", "4"}, "0 / 1 / 2 / 3 / 4", {0, 11, 12, 13, 14}},
        {kEmpresa1, {"0", "1", "2", "3", "4", "6"}, "<Todas>", {0, 11, 12, 13, 14, 16}},
        // A branch named twice counts, and is listed, once; blank lines are
        // skipped; active branch 6 is left out, so not all are.
        {kEmpresa1, {"1", "1", "", "  ", "2", "3", "4", "0"}, "1 / 2 / 3 / 4 / 0", {0, 11, 12, 13, 14}},
        {kEmpresa1, {"0", "1", "2", "3", "4", "3"}, "0 / 1 / 2 / 3 / 4", {0, 11, 12, 13, 14}},
        {kEmpresa1, {"6", "0", "1", "2", "3", "4", " 6"}, "<Todas>", {0, 11, 12, 13, 14, 16}},
        {kEmpresa1, {"0", " 0 "}, "< Matriz >", {0}},
        {kEmpresa1, {"2", " 3 "}, "2 / 3", {12, 13}},
        {kEmpresa1, {" 1 "}, pontaGrossa, {11}},
        {kEmpresa1, {"0"}, "< Matriz >", {0}},
        // A branch total of 1: "<Todas>" first, then the single-line rule.
        {kEmpresa8, {"0"}, "< Matriz >", {0}},
        // The affiliated company's own code is a branch of its head company.
        {kEmpresa7, {"6"}, "6-Araucária Logística e Transportes Ltda.", {16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.join('|').toStdString());
        // Choosing a company resets the branch lines, so it happens only on a change and before
        // the typing. Company 7 is not typed at all, because its field is locked on "6", which is
        // what its case lists.
        if (screen->DBLookupComboBox1->currentText() != c.company) choose(c.company);
        if (c.company != kEmpresa7) typeBranches(c.lines);
        const pdfread::Document pdf = print("caption");
        // The caption is checked twice, on the report's label and in the text of the printed page,
        // so a label that is set but not printed would show up.
        EXPECT_EQ(screen->ppLabel23->caption(), c.caption);
        EXPECT_EQ(screen->ppLabel29->caption(), c.company);
        EXPECT_EQ(keyedBranches(), c.ids);
        EXPECT_TRUE(pdf.pageText(1).contains("Filial: " + c.caption)) << pdf.pageText(1).left(300).toStdString();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TrialBalanceScreen, OnlyBlankLinesGiveAReportWithoutBalances) {
    // Blank lines are not an empty field. The text " " plus a line break passes the check that
    // refuses an empty one, yet it resolves to no branch, and the report runs with an empty list.
    setPeriod(3, year);
    typeBranches({" ", ""});
    print("blank");
    EXPECT_TRUE(keyedBranches().isEmpty());
    EXPECT_EQ(screen->ppLabel23->caption(), "");
    ASSERT_TRUE(screen->Q_Relatorio.active());
    // Accounts without movement are shown, with nothing on them.
    screen->CheckBox6->setChecked(false);
    print("blank-all");
    ASSERT_GT(screen->Q_Relatorio.recordCount(), 0);
    for (const char* amount : {"SALDO_ANTERIOR", "MOVIMENTO", "SALDO_ATUAL"})
    {
        // Turning the column into a set reduces it to its distinct values, so a single comparison
        // with {"0"} covers every account.
        const QStringList values = column(amount);
        EXPECT_EQ(QSet<QString>(values.begin(), values.end()), QSet<QString>{"0"}) << amount;
    }
}

TEST_F(TrialBalanceScreen, OptionsReachTheReportQuery) {
    setPeriod(3, year);
    print("all");
    // The closing balances of the unrestricted run, by classification, are the reference for the
    // level and filter runs below. They must be taken before any option is changed.
    std::map<QString, QString> balanceOf;
    const QStringList classes = column("CLASSIFICACAO");
    const QStringList balances = column("SALDO_ATUAL");
    for (int i = 0; i < classes.size(); ++i) balanceOf[classes[i]] = balances[i];
    EXPECT_EQ(column("P_TITULO").first(), "Balancete");
    EXPECT_EQ(column("P_REFERENCIA").first(), QString("Referência: Março de %1").arg(year));
    EXPECT_EQ(column("P_EMPRESA").first(), "Empresa: " + kEmpresa1);
    EXPECT_EQ(column("USUARIO").first(), "DEMO");
    EXPECT_EQ(column("P_ENCERRAMENTO").first(), "N");
    EXPECT_EQ(column("P_IMPRIMIR_TEXTO").first(), "P");

    // Level limit 1: the top accounts with the totals of their subtrees.
    screen->CheckBox4->setChecked(true);
    // The limit removes rows, not amounts. Each of the four accounts left must show the same
    // balance as in the full run, although the accounts below it are no longer listed.
    screen->NumEdit1->setValue(1);
    print("level");
    EXPECT_EQ(column("CLASSIFICACAO"), QStringList({"1", "2", "3", "4"}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(column("SALDO_ATUAL")[i], balanceOf[column("CLASSIFICACAO")[i]]);
    screen->CheckBox4->setChecked(false);

    // Classification filter: the accounts under 1.1 and those above them.
    screen->CheckBox8->setChecked(true);
    screen->Edit2->setText("1.1");
    print("filter");
    const QStringList filtered = column("CLASSIFICACAO");
    ASSERT_GE(filtered.size(), 3);
    for (const QString& c : filtered) EXPECT_TRUE(c == "1" || c.startsWith("1.1")) << c.toStdString();
    EXPECT_EQ(column("SALDO_ATUAL")[0], balanceOf["1.1"]);  // "1" holds only what is under 1.1
    // Each option is switched off again before the next one is tried, so that every run shows the
    // effect of one option.
    screen->CheckBox8->setChecked(false);

    // Alphabetical order: the leaves under one prefix by description.
    screen->RadioButton2->setChecked(true);
    print("alphabetical");
    const QStringList descriptions = column("DESCRICAO");
    // Finds the row of a description, or -1 if there is none. The text is trimmed because the
    // report's descriptions may carry blanks around them.
    const auto at = [&](const QString& text) {
        for (int i = 0; i < descriptions.size(); ++i)
            if (descriptions[i].trimmed() == text) return i;
        return -1;
    };
    // Three accounts must stand in the order of their names, and the group heading "BENS EM
    // OPERAÇÃO" must still come before them: sorting by description must not pull a group away
    // from its accounts.
    EXPECT_LT(at("Computadores e Periféricos"), at("Móveis e Utensílios"));
    EXPECT_LT(at("Móveis e Utensílios"), at("Veículos"));
    EXPECT_LT(at("BENS EM OPERAÇÃO"), at("Computadores e Periféricos"));
    screen->RadioButton1->setChecked(true);

    // Opening balance: its title and the reference as typed.
    screen->CheckBox7->setChecked(true);
    // CheckBox7 has to be ticked first, since it enables this button and the reference field. The
    // test does not fill Edit1, so the text with 00/00/0000 is the one the screen provides.
    screen->RadioButton4->setChecked(true);
    print("opening");
    EXPECT_EQ(column("P_TITULO").first(), "Balancete de Abertura");
    EXPECT_EQ(column("P_REFERENCIA").first(), screen->Edit1->text());
    EXPECT_TRUE(screen->Edit1->text().contains("00/00/0000"));
    EXPECT_EQ(column("P_IMPRIMIR_TEXTO").first(), "T");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A chart where "1.10" stands beside "1.1": an account sums itself and the
// accounts that continue its classification after a separator, so "1.1"
// leaves "1.10" out and every account is the sum of the accounts one level
// below it, from the monthly totals and from the journal alike.
TEST_F(TrialBalanceScreen, EachAccountSumsItselfAndWhatContinuesItAfterASeparator) {
    // Adds a group "1.10" with one account "1.10.01" below it. As plain text "1.10" begins with
    // "1.1", so a sum by bare prefix would count the new amounts under "1.1" as well.
    host->execute("insert into korva_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, classificacao, descricao,"
                  " conta, ativa) values (100901, 1, '1.10', 'ATIVO DE TESTE', 901, 1)");
    host->execute("insert into korva_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, classificacao, descricao,"
                  " conta, ativa) values (100902, 1, '1.10.01', 'Conta de Teste', 902, 1)");
    const double cash = host->number("select codigo_conta_contabil from korva_fis.conta_contabil"
                                     " where codigo_empresa = 1 and classificacao = '1.1.01.001.0001'");
    // February's 500.00 and March's 1,234.56 moved from the cash account.
    int entry = 987650;
    // Every amount is posted as a debit on the test account and an equal credit on cash, so each
    // entry balances. Both the journal and the monthly totals receive it, because the report is
    // run from each source and must give the same figures.
    for (const auto& [month, amount] : std::vector<std::pair<int, double>>{{2, 500}, {3, 1234.56}}) {
        const engine::Value date = engine::DateTime::fromParts(year, month, 1);
        host->execute("insert into korva_fis.lancamento_contabil (id_lancamento_contabil, codigo_empresa, data, origem,"
                      " historico) values (:e, 1, :d, 1, 'Teste')",
                      {{"e", double(++entry)}, {"d", date}});
        for (const auto& [account, type] : std::vector<std::pair<double, const char*>>{{100902, "D"}, {cash, "C"}}) {
            // The item id is the entry number times ten, plus 1 for the debit: entry 987651 gives
            // items 9876511 and 9876510, so the two sides do not collide.
            host->execute("insert into korva_fis.item_lancamento_contabil (id_item_lancamento_contabil,"
                          " id_lancamento_contabil, codigo_conta_contabil, id_filial, tipo, valor)"
                          " values (:i, :e, :c, null, :t, :v)",
                          {{"i", double(entry * 10 + (type[0] == 'D'))}, {"e", double(entry)}, {"c", account},
                           {"t", type}, {"v", amount}});
            // The same amount goes into the month's totals, in the debit or the credit column
            // according to the type, with 0 in the other.
            host->execute(std::string("insert into korva_fis.saldo_conta (codigo_conta_contabil, data, id_filial,"
                                      " total_debito, total_credito) values (:c, :d, null, ") +
                              (type[0] == 'D' ? ":v, 0)" : "0, :v)"),
                          {{"c", account}, {"d", date}, {"v", amount}});
        }
    }
    setPeriod(3, year);
    // CheckBox5 selects the source: unticked the report reads the monthly totals, ticked it reads
    // the journal.
    for (const bool journal : {false, true}) {
        SCOPED_TRACE(journal ? "from the journal" : "from the monthly totals");
        screen->CheckBox5->setChecked(journal);
        print(journal ? "rollup-journal" : "rollup");
        const QStringList classes = column("CLASSIFICACAO");
        ASSERT_TRUE(classes.contains("1.10") && classes.contains("1.1")) << classes.join(' ').toStdString();
        std::map<QString, std::array<qint64, 5>> amounts;
        const char* columns[] = {"SALDO_ANTERIOR", "VALOR_DEBITO", "VALOR_CREDITO", "MOVIMENTO", "SALDO_ATUAL"};
        data::Query& q = screen->Q_Relatorio;
        // Amounts are held as whole cents, so that sums over many accounts can be compared exactly
        // without floating point remainders.
        for (int row = 0; row < q.recordCount(); ++row)
            for (int c = 0; c < 5; ++c)
                amounts[classes[row]][std::size_t(c)] = std::llround(q.fieldByName(columns[c]).valueAt(row).toDouble() * 100);
        // Nothing is posted on "1.10" itself; everything comes from "1.10.01". February's 500.00
        // is the previous balance, March brings a debit of 1,234.56 and no credit, and the closing
        // balance is 50000 + 123456 = 173456 cents.
        EXPECT_EQ(amounts["1.10"], (std::array<qint64, 5>{50000, 123456, 0, 123456, 173456}));
        for (const auto& [parent, sums] : amounts) {
            std::array<qint64, 5> children{};
            bool any = false;
            for (const auto& [child, values] : amounts)
                if (child.startsWith(parent + ".") && !child.mid(parent.size() + 1).contains('.')) {
                    any = true;
                    for (std::size_t c = 0; c < 5; ++c) children[c] += values[c];
                }
            if (any) EXPECT_EQ(sums, children) << parent.toStdString();
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TrialBalanceScreen, ClosingEntriesLeftOutChangeOnlyTheMovement) {
    // December of the previous year is used because its movement contains closing entries. Leaving
    // them out must change the movement and leave the balance brought forward as it was.
    setPeriod(12, year - 1);
    print("with-closing");
    const QStringList previous = column("SALDO_ANTERIOR");
    const QStringList movement = column("MOVIMENTO");
    screen->CheckBox5->setChecked(true);
    print("without-closing");
    EXPECT_EQ(column("P_ENCERRAMENTO").first(), "S");
    EXPECT_EQ(column("SALDO_ANTERIOR"), previous);
    EXPECT_NE(column("MOVIMENTO"), movement);
}

TEST_F(TrialBalanceScreen, ViewEndsTheComboEditBeforeItRuns) {
    // The combo shows company 8 while the screen still works with company 1. click() does not move
    // the focus to the button, so the pending choice is applied only if the view command ends the
    // edit itself.
    ui::LookupCombo* combo = screen->DBLookupComboBox1;
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);  // company 8, not applied yet
    EXPECT_EQ(screen->MemoFilial->toPlainText(), "0\n1\n2\n3\n4");

    int pages = 0;
    fixtures::onNextModal([&](QWidget* w) {
        auto* preview = qobject_cast<TF_Preview*>(w);
        ASSERT_NE(preview, nullptr);
        // The pages are counted only once the preview has executed. If that does not happen within
        // three seconds, pages stays 0 and the last check fails. Closing the preview lets the
        // click below return.
        if (QTest::qWaitFor([&] { return preview->executed(); }, 3000)) pages = preview->ppViewer1->pageCount();
        preview->close();
    });
    screen->B_Visualiza->click();
    // The branch line and the company label must both belong to company 8, which shows that the
    // change was applied before the branches were resolved and the report was built.
    EXPECT_EQ(screen->MemoFilial->toPlainText(), "0");
    EXPECT_EQ(screen->ppLabel29->caption(), kEmpresa8);
    EXPECT_EQ(screen->ppRelatorio.deviceType(), report::kScreenDevice);
    EXPECT_GT(pages, 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
