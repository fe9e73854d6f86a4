// balancete-batch driven as a user would: a process without a display, its
// files read back; and its report compared with the screen's for the same
// choices.
#include "balancete_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <programs.h>
#include <xlsx_reader.h>

using namespace balancete_test;
using fixtures::Outcome;
using fixtures::runProgram;

namespace {

// The words of a PDF page by page, without the emission time.
QStringList pagesOf(const pdfread::Document& pdf) {
    // The screen's report and the batch's are printed at different moments, so a date followed by
    // a time is replaced before they are compared. A date standing alone does not match the
    // pattern and still has to agree.
    static const QRegularExpression emitted("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d");
    QStringList pages;
    // Page numbers run from 1 in pageText, so the list's entry 0 is page 1.
    for (int page = 1; page <= pdf.pageCount; ++page) pages << pdf.pageText(page).replace(emitted, "<emissão>");
    return pages;
}

// Inherits the Screen fixture, so a test can use the same database, year and scratch folder for a
// run of the program and for the screen itself.
class Batch : public Screen {
protected:
    // The list is taken by value, so prepending leaves the caller's own list alone. A test that
    // needs another login or database has to call runProgram itself, as the wrong-password case
    // does.
    Outcome batch(QStringList arguments) {
        arguments.prepend("--password=demo");
        arguments.prepend("--db=" + QString::fromStdString(host->databasePath));
        return runProgram("balancete-batch", arguments);
    }
    // Pads to two digits: month(3) in 2025 gives "03/2025", the MM/YYYY form the program asks for.
    QString month(int m) const { return QString("%1/%2").arg(m, 2, 10, QChar('0')).arg(year); }
    // Makes the folder before the run, because the program refuses an output folder that does not
    // exist.
    QString dir(const QString& name) {
        const QString path = scratchFile(name);
        QDir().mkpath(path);
        return path;
    }
};

}  // namespace

// Neither program is given a database or a password here, so both the help and the complaint about
// an unknown option must come before any login. Status 0 is for help asked for, 2 for a mistake on
// the command line.
TEST_F(Batch, HelpAndMistakesWorkWithoutADisplay) {
    for (const char* program : {"balancete-batch", "balancete-host"}) {
        const Outcome help = runProgram(program, {"--help"});
        EXPECT_EQ(help.status, 0) << program << help.err.toStdString();
        EXPECT_TRUE(help.err.contains("--db")) << help.err.toStdString();
        EXPECT_TRUE(help.err.contains(QString("Usage: ") + program)) << help.err.toStdString();
        const Outcome wrong = runProgram(program, {"--no-such-option"});
        EXPECT_EQ(wrong.status, 2) << program;
        EXPECT_TRUE(wrong.err.contains("no-such-option")) << wrong.err.toStdString();
    }
}

TEST_F(Batch, OneCompanyWritesItsFilesAndSaysWhatTheyHold) {
    const QString pdf = scratchFile("one.pdf"), xlsx = scratchFile("one.xlsx");
    const Outcome r = batch({"--company=1", "--month=" + month(3), "--pdf", pdf, "--xlsx", xlsx});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const pdfread::Document document = pdfread::read(pdf);
    const xlsxread::Sheet sheet = xlsxread::read(xlsx).sheets.at(0);
    // Row 0 holds the column headings, so a sheet of 61 rows lists 60 accounts.
    const int accounts = sheet.rowCount() - 1;
    // Stops a nearly empty report from passing the comparison of counts below.
    ASSERT_GT(accounts, 50);
    // Ties three sources together: the page count is read back from the PDF, the account count
    // from the workbook, and the program's own message must state both.
    EXPECT_TRUE(r.err.contains(QString("( 01) Distribuidora Araucária de Alimentos Ltda.: %1 pages, %2 accounts")
                                   .arg(document.pageCount)
                                   .arg(accounts)))
        << r.err.toStdString();
    EXPECT_TRUE(document.pageText(1).contains("Referência: Março de " + QString::number(year)));
    // Nothing is left beside the files.
    EXPECT_EQ(QDir(scratchFile("")).entryList({".*part*"}, QDir::Files | QDir::Hidden), QStringList());
}

// An account whose subtree mixes active and inactive accounts prints once,
// in both files (company 08's inactive fund holds a balance).
TEST_F(Batch, EachAccountPrintsOnceInBothFiles) {
    const QString pdf = scratchFile("once.pdf"), xlsx = scratchFile("once.xlsx");
    ASSERT_EQ(batch({"--company=8", "--month=" + month(12), "--pdf", pdf, "--xlsx", xlsx}).status, 0);
    const xlsxread::Sheet sheet = xlsxread::read(xlsx).sheets.at(0);
    QStringList rows;
    // Column 0 is the account code; starting at row 1 skips the headings.
    for (int row = 1; row < sheet.rowCount(); ++row) rows << sheet.at(row, 0)->value;
    // Makes sure the account that provokes the case is in the report; without it the checks below
    // would prove nothing about mixed subtrees.
    ASSERT_TRUE(rows.contains("1.1.01.003"));
    // A set drops repeats, so the sizes agree only when no code occurs twice: 40 rows with one
    // code repeated would give a set of 39.
    EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()).size(), rows.size());
    QStringList printed;
    const pdfread::Document document = pdfread::read(pdf);
    // A word counts as a printed code when its left edge lies within 0.2 of the code column's
    // place and its text is one of the workbook's codes. The position keeps out the same text
    // printed elsewhere on the page. If the report's layout moves that column, 8.731 has to
    // follow.
    for (const pdfread::Word& w : document.words)
        if (std::abs(w.box.left() - kMargin - 8.731) < 0.2 && rows.contains(w.text)) printed << w.text;
    // Sorting both lists leaves print order out of the comparison but keeps repeats, so a code
    // printed twice in the PDF still makes them differ.
    printed.sort();
    rows.sort();
    EXPECT_EQ(printed, rows);
}

// The batch sets the screen's controls and presses its buttons: its report
// is the screen's, page for page.
TEST_F(Batch, TheReportIsTheScreensForTheSameChoices) {
    const QString pdf = scratchFile("batch.pdf");
    // These options and the control settings below must stay in step; a choice changed on one side
    // only makes the two reports differ.
    const Outcome r = batch({"--company=1", "--month=" + month(5), "--branches=0,2", "--level=4", "--totals",
                             "--signatures", "--alphabetical", "--pdf", pdf});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();

    setPeriod(5, year);
    // One branch to a line, the counterpart of --branches=0,2.
    screen->MemoFilial->setPlainText("0\n2");
    screen->CheckBox4->setChecked(true);
    screen->NumEdit1->setValue(4);
    screen->CheckBox9->setChecked(true);
    screen->CheckBox1->setChecked(true);
    screen->RadioButton2->setChecked(true);
    const pdfread::Document byScreen = print("screen");
    const QStringList expected = pagesOf(byScreen);
    // Two empty lists would compare equal, so at least one page is required first.
    ASSERT_GE(expected.size(), 1);
    EXPECT_EQ(pagesOf(pdfread::read(pdf)), expected);
}

TEST_F(Batch, EachOptionReachesTheReport) {
    // Each row adds its options to the same basic run and names a text that must appear and one
    // that must not. The first row has no options: it shows that the signatory's name is absent
    // until --signatures brings it in.
    const struct {
        QStringList options;
        int monthValue;
        QString present;  // in the PDF's text
        QString absent;
    } cases[] = {
        {{}, 3, "Referência: Março", "Kowalski"},
        {{"--signatures"}, 3, "Marta Regina Kowalski", ""},
        {{"--totals"}, 3, "Débitos e créditos conferem.", ""},
        {{"--level=1"}, 3, "ATIVO", "DISPONIBILIDADES"},
        {{"--filter=1.1"}, 3, "DISPONIBILIDADES", "RECEITAS"},
        {{"--branches=2"}, 3, "2-Distribuidora Araucária de Alimentos Ltda. - Caxias do Sul", ""},
        {{"--opening=SALDOS INICIAIS EM 01/01"}, 3, "SALDOS INICIAIS EM 01/01", "Referência"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        // The same path serves each case, so a run has to replace the file left by the one before.
        const QString pdf = scratchFile("option.pdf");
        const Outcome r = batch(QStringList{"--company=1", "--month=" + month(c.monthValue), "--pdf", pdf} + c.options);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        QString text;
        const pdfread::Document document = pdfread::read(pdf);
        // Pages are joined with a line break so that the end of one and the start of the next
        // cannot run together into a false match.
        for (int page = 1; page <= document.pageCount; ++page) text += document.pageText(page) + "\n";
        EXPECT_TRUE(text.contains(c.present)) << text.left(600).toStdString();
        // Any string contains the empty one, so a row with nothing to exclude must skip this check
        // or it would fail.
        if (!c.absent.isEmpty()) {
            EXPECT_FALSE(text.contains(c.absent)) << text.left(600).toStdString();
        }
    }

    // Accounts without balance or movement come in too.
    const auto accounts = [](const Outcome& r) {
        // Takes the number from the program's message: "12 accounts" gives 12. Without a match the
        // capture is empty and toInt gives 0, which the check that moved is above 0 then catches.
        static const QRegularExpression count("(\\d+) accounts");
        return count.match(r.err).captured(1).toInt();
    };
    const QString pdf = scratchFile("accounts.pdf");
    const int moved = accounts(batch({"--company=8", "--month=" + month(3), "--pdf", pdf}));
    const int every = accounts(batch({"--company=8", "--month=" + month(3), "--all-accounts", "--pdf", pdf}));
    EXPECT_GT(moved, 0);
    EXPECT_GT(every, moved);
    // One page is one page.
    const Outcome single = batch({"--company=8", "--month=" + month(3), "--level=1", "--pdf", pdf});
    // Reads the file of the --level=1 run, the last to write this path, and so confirms that the
    // singular "1 page" in the message is true.
    EXPECT_EQ(pdfread::read(pdf).pageCount, 1);
    EXPECT_TRUE(single.err.contains(": 1 page, ")) << single.err.toStdString();

    // Order and the closing entries show in the workbook's columns.
    const QString xlsx = scratchFile("options.xlsx");
    ASSERT_EQ(batch({"--company=1", "--month=" + month(12), "--alphabetical", "--without-closing", "--xlsx", xlsx}).status,
              0);
    const xlsxread::Sheet sheet = xlsxread::read(xlsx).sheets.at(0);
    EXPECT_EQ(sheet.at(1, 13)->value, "S");  // P_ENCERRAMENTO
    bool alphabetical = false;
    // One row whose order value differs from its code is enough.
    for (int row = 1; row < sheet.rowCount(); ++row)
        alphabetical = alphabetical || sheet.at(row, 9)->value != sheet.at(row, 0)->value;  // ORDEM differs
    EXPECT_TRUE(alphabetical);
}

TEST_F(Batch, SeveralCompaniesGetAFileEachInTheFolders) {
    const QString pdfs = dir("pdfs"), books = dir("books");
    const Outcome r = batch({"--company=1,8", "--month=" + month(3), "--pdf", pdfs, "--xlsx", books});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString stamp = QString("%1-03").arg(year);
    // entryList sorts by name by default, so company 01 comes before 08. Comparing the whole list
    // also catches a file too many.
    EXPECT_EQ(QDir(pdfs).entryList(QDir::Files),
              (QStringList{"balancete-01-" + stamp + ".pdf", "balancete-08-" + stamp + ".pdf"}));
    EXPECT_EQ(QDir(books).entryList(QDir::Files),
              (QStringList{"balancete-01-" + stamp + ".xlsx", "balancete-08-" + stamp + ".xlsx"}));
    EXPECT_TRUE(pdfread::read(pdfs + "/balancete-08-" + stamp + ".pdf").pageText(1).contains("Ipê Indústria"));
    EXPECT_TRUE(r.err.contains("( 01)") && r.err.contains("( 08)")) << r.err.toStdString();

    // Every company the user may see.
    const QString all = dir("all");
    ASSERT_EQ(batch({"--all-companies", "--month=" + month(3), "--pdf", all}).status, 0);
    EXPECT_EQ(QDir(all).entryList(QDir::Files).size(), 3);
}

// The page counter is kept in the database between runs. It stands at 57 at the start: if March
// takes 2 pages the book ends at 59, April opens on page 60, which is 58 + 2, and the counter then
// grows by April's pages.
TEST_F(Batch, TheBookContinuesFromOneRunToTheNext) {
    const QString first = scratchFile("first.pdf"), second = scratchFile("second.pdf");
    ASSERT_EQ(batch({"--company=1", "--month=" + month(3), "--book", "--pdf", first}).status, 0);
    const pdfread::Document a = pdfread::read(first);
    EXPECT_EQ(lastPageOfBook(1, year), 57 + a.pageCount);
    ASSERT_EQ(batch({"--company=1", "--month=" + month(4), "--book", "--pdf", second}).status, 0);
    const pdfread::Document b = pdfread::read(second);
    EXPECT_TRUE(b.pageText(1).contains("Página: " + QString::number(58 + a.pageCount))) << b.pageText(1).toStdString();
    EXPECT_EQ(lastPageOfBook(1, year), 57 + a.pageCount + b.pageCount);
}

TEST_F(Batch, BadInputIsRefusedBeforeAnythingRuns) {
    const QString pdf = scratchFile("never.pdf");
    const struct {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{"--company=9", "--month=03/2025"}, "company 9 does not exist or may not be seen by user DEMO"},
        {{"--company=42", "--month=03/2025"}, "company 42 does not exist"},
        {{"--company=1", "--month=00/2025"}, "the month must be 1 to 12, not 0"},
        {{"--company=1", "--month=13/2025"}, "the month must be 1 to 12, not 13"},
        {{"--company=1", "--month=03/1979"}, "the year must be 1980 to 9999, not 1979"},
        {{"--company=1", "--month=3-2025"}, "is not MM/YYYY"},
        {{"--company=1", "--month=03/2025", "--branches=0,9"}, "branch 9 is not registered for company 1"},
        {{"--company=1", "--month=03/2025", "--level=0"}, "the level must be 1 to 9"},
        {{"--company=1", "--month=03/2025", "--language=4"}, "--language must be 1, 2 or 3"},
        {{"--month=03/2025"}, "give either --company or --all-companies"},
        {{"--company=1", "--all-companies", "--month=03/2025"}, "give either --company or --all-companies"},
    };
    // Taken before the first refused run and compared after the last one, to show that a refusal
    // uses up no pages of the book.
    const qint64 before = qint64(lastPageOfBook(1, year));
    for (const auto& c : cases) {
        // --book is added so that a run wrongly let through would move the page counter, and --pdf
        // so that it would leave a file.
        const Outcome r = batch(c.arguments + QStringList{"--book", "--pdf", pdf});
        EXPECT_EQ(r.status, 2) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
    const QString month3 = "--month=" + month(3);
    // Here the choices are good and only the destination is wrong. One company needs a file path
    // in an existing folder; several need an existing folder.
    const struct {
        QStringList arguments;
        QString message;
    } outputs[] = {
        {{"--company=1", month3}, "give --pdf, --xlsx or both"},
        {{"--company=1", month3, "--pdf", scratchFile("missing/x.pdf")}, "does not exist"},
        {{"--company=1,8", month3, "--pdf", scratchFile("missing")}, "does not exist"},
        {{"--company=1,8", month3, "--xlsx", pdf}, "does not exist"},
        {{"--company=1", month3, "--pdf", dir("a-folder")}, "is a folder"},
        {{"--company=1,8", month3, "--pdf", scratchFile("a.pdf")}, "several companies need a folder"},
    };
    for (const auto& c : outputs) {
        const Outcome r = batch(c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    // Calls the program directly because batch() would put the right password in. ORA-01017 is
    // Oracle's code for an invalid user name or password.
    const Outcome login = runProgram("balancete-batch", {"--db=" + QString::fromStdString(host->databasePath),
                                                        "--password=wrong", "--company=1", month3, "--pdf", pdf});
    EXPECT_EQ(login.status, 2);
    EXPECT_TRUE(login.err.contains("ORA-01017")) << login.err.toStdString();
    const Outcome noFile = runProgram("balancete-batch", {"--db=" + scratchFile("none.db"), "--password=demo",
                                                         "--company=1", month3, "--pdf", pdf});
    EXPECT_EQ(noFile.status, 2);
    // Opening a database that is not there must fail and not create an empty file under that name.
    EXPECT_FALSE(QFileInfo::exists(scratchFile("none.db")));
    EXPECT_EQ(qint64(lastPageOfBook(1, year)), before);
}

// On a server a user sees the rows of the companies granted to it only: a
// branch whose company is not granted is named as not granted.
TEST_F(Batch, ABranchOfACompanyNotGrantedIsNamedSo) {
    // The skip leaves the test at once, so no server user is made when the tests run on a file.
    if (!fixtures::onServer()) GTEST_SKIP() << "the file's rights are the module's courtesy, not the database's";
    makeServerUser("SEMFILIAL", "senha-semfilial", "1");
    const QString pdf = scratchFile("granted.pdf");
    const QStringList login = {"--db=" + QString::fromStdString(host->databasePath), "--user=SEMFILIAL",
                               "--password=senha-semfilial", "--company=1", "--month=" + month(3), "--pdf", pdf};
    // Branch 1 and branch 9 are both refused, but with different messages: the first exists and is
    // withheld from this user, the second is not registered at all.
    const Outcome refused = runProgram("balancete-batch", login + QStringList{"--branches=0,1"});
    EXPECT_EQ(refused.status, 2) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("branch 1 of company 1 is not granted to user SEMFILIAL")) << refused.err.toStdString();
    const Outcome unknown = runProgram("balancete-batch", login + QStringList{"--branches=0,9"});
    EXPECT_TRUE(unknown.err.contains("branch 9 is not registered for company 1")) << unknown.err.toStdString();
    // The same login succeeds with branch 0 alone, so the refusals above came from the branch and
    // not from the user or the company.
    EXPECT_EQ(runProgram("balancete-batch", login + QStringList{"--branches=0"}).status, 0);
}

// One report that cannot be written is named; the others are written.
TEST_F(Batch, AFailedReportIsNamedAndTheOthersAreWritten) {
    const QString pdfs = dir("partly");
    const QString stamp = QString("%1-03").arg(year);
    // A folder where company 08's file should go.
    QDir().mkpath(pdfs + "/balancete-08-" + stamp + ".pdf");
    const Outcome r = batch({"--company=1,8", "--month=" + month(3), "--pdf", pdfs});
    // Status 1 means the run started and a report failed; 2 is kept for input refused beforehand.
    // The folder given to --pdf is valid, so the obstacle is met only when company 08's file is
    // written.
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(pdfs + "/balancete-01-" + stamp + ".pdf").isFile());
    EXPECT_TRUE(r.err.contains("( 08) Ipê Indústria e Comércio de Cereais S.A.: FAILED")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("cannot write \"" + pdfs + "/balancete-08-" + stamp + ".pdf\"")) << r.err.toStdString();
    // Names beginning with a dot are hidden on Unix, and entryList leaves them out unless
    // QDir::Hidden is given. A failed report must clear its partial file away just as a finished
    // one does.
    EXPECT_EQ(QDir(pdfs).entryList({".*part*"}, QDir::Files | QDir::Hidden), QStringList());
}
