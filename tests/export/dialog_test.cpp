// The export dialog, driven offscreen as a user would: it opens through the
// report screen base's exportar_relatorio, the user picks a format, types
// or chooses a path and presses "S&alvar"; the workbook and the PDF are
// read back.
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <ui/application.h>
#include <ui/messages.h>

#include "export_support.h"
#include "fixtures.h"
#include "output/C_Print_Form5.h"
#include "output/U_RelatorioExportar.h"
#include "pdf_reader.h"

#include <QFileSystemModel>
#include <QProcess>
#include <QRegularExpression>
#include <engine/engine.h>
#include "xlsx_reader.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using exporttest::Boxes;
using exporttest::newFolder;

namespace {

const QString kExported = "Relatório exportado com sucesso";

class ExportDialog : public exporttest::ExportTest {
protected:
    // Opens the dialog as a report screen's export does and runs `body` in
    // it; closes it through B_Sair when `body` left it open.
    void inDialog(const std::function<void(TF_RelatorioExportar*)>& body) {
        bool ran = false;
        fixtures::onNextModal([&](QWidget* w) {
            ran = true;
            auto* dialog = qobject_cast<TF_RelatorioExportar*>(w);
            if (!dialog) {
                ADD_FAILURE() << "the modal window is not the export dialog";
                w->close();
                return;
            }
            body(dialog);
            if (dialog->isVisible()) dialog->B_Sair->click();
        });
        screen.exportar_relatorio(&accounts.accounts, &accounts.report, 9);
        EXPECT_TRUE(ran);
        EXPECT_EQ(F_RelatorioExportar, nullptr);
    }

    // Picks the format, types the path and presses "S&alvar".
    static void save(TF_RelatorioExportar* dialog, const QString& format, const QString& path) {
        dialog->cxComboFormaExportar->setCurrentIndex(dialog->cxComboFormaExportar->findText(format));
        dialog->caminho->clear();
        QTest::keyClicks(dialog->caminho, path);
        dialog->B_Localiza->click();
    }

    TF_Print_Form5 screen;
    exporttest::AccountsReport accounts;
};

// Every font embedded as a subset and named so (poppler's reading and the
// pdffonts listing agree), in a file whose cross-reference table is exact.
void expectSubsetFonts(const QString& path, const pdfread::Document& pdf) {
    ASSERT_FALSE(pdf.fonts.empty());
    for (const pdfread::Font& f : pdf.fonts) {
        EXPECT_TRUE(f.embedded && f.subset) << f.name.toStdString();
    }
    QString why;
    EXPECT_TRUE(pdfread::crossReferenceIsExact(path, &why)) << why.toStdString();
    QProcess pdffonts;
    pdffonts.start("pdffonts", {path});
    if (!pdffonts.waitForFinished()) return;  // the listing tool is not installed
    const QStringList lines = QString::fromUtf8(pdffonts.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2 + qsizetype(pdf.fonts.size())) << lines.join('\n').toStdString();
    static const QRegularExpression embeddedSubset("\\s+yes\\s+yes\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$");
    for (const QString& line : lines.mid(2)) EXPECT_TRUE(embeddedSubset.match(line).hasMatch()) << line.toStdString();
}

}  // namespace

TEST_F(ExportDialog, OpensOnExcelWithAnEmptyPathAndAccumulatesSheetsWithinOneOpening) {
    const QString folder = newFolder("dialog");
    QPointer<TF_Print_Form5> hidden;
    inDialog([&](TF_RelatorioExportar* d) {
        EXPECT_EQ(F_RelatorioExportar, d);
        EXPECT_EQ(d->windowTitle(), "Exportar");
        EXPECT_EQ(d->size(), QSize(489, 168));
        EXPECT_EQ(d->cxComboFormaExportar->currentText(), "Excel");
        EXPECT_EQ(d->cxComboFormaExportar->count(), 2);
        EXPECT_EQ(d->cxComboFormaExportar->itemText(1), "PDF");
        EXPECT_TRUE(d->caminho->text().isEmpty());
        EXPECT_EQ(d->B_Localiza->text(), "S&alvar");
        EXPECT_EQ(d->B_Localiza->toolTip(), "Salvar");
        EXPECT_FALSE(d->b_detalhe->isVisible() || d->b_imprime->isVisible() || d->b_grafico->isVisible());
        EXPECT_EQ(d->Label1->text(), "Formato");
        EXPECT_EQ(d->Label11->text(), "Caminho");
        EXPECT_EQ(d->NumeroTotalColunas, 9);
        hidden = F_Print_Form5;
        ASSERT_TRUE(hidden);
        EXPECT_FALSE(hidden->isVisible());
        d->grab().save(QString::fromStdString(fixtures::scratchDir()) + "/export-dialog.png");

        for (const QString name : {"primeiro.xlsx", "segundo.xlsx"}) {
            Boxes boxes({"No"});
            save(d, "Excel", folder + "/" + name);
            EXPECT_EQ(boxes.seen.size(), 1);
        }
        EXPECT_EQ(xlsxread::read(folder + "/primeiro.xlsx").names(), QStringList({"Relatório", "Sheet2"}));
        const xlsxread::Book second = xlsxread::read(folder + "/segundo.xlsx");
        EXPECT_EQ(second.names(), QStringList({"Relatório", "Sheet2", "Sheet3"}));
        EXPECT_EQ(second.sheets[0].rowTexts(1), QStringList({"1", "ATIVO"}));
        EXPECT_EQ(second.sheets[0].rowCount(), 5);
        EXPECT_TRUE(d->isVisible());  // the dialog stays open after saving

        d->cxComboFormaExportar->setCurrentIndex(1);
        QTest::keyClicks(d->caminho, "/sobra");
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return hidden.isNull(); }, 2000));

    // Showing the dialog selects "Excel", whatever was selected before.
    {
        TF_RelatorioExportar dialog(ui::Application::instance().mainWindow());
        dialog.cxComboFormaExportar->setCurrentIndex(1);
        dialog.show();
        EXPECT_EQ(dialog.cxComboFormaExportar->currentIndex(), 0);
    }

    // A new opening: an empty path and a fresh writer.
    inDialog([&](TF_RelatorioExportar* d) {
        EXPECT_TRUE(d->caminho->text().isEmpty());
        Boxes boxes({"No"});
        save(d, "Excel", folder + "/terceiro");
        EXPECT_EQ(xlsxread::read(folder + "/terceiro").names(), QStringList({"Relatório", "Sheet2"}));
    });
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ExportDialog, PdfTakesTheSuffixUnlessThePathEndsWithItAndAsksBeforeReplacing) {
    const QString folder = newFolder("pdf");
    inDialog([&](TF_RelatorioExportar* d) {
        const struct {
            const char* typed;
            const char* written;
        } cases[] = {{"balancete", "balancete.pdf"}, {"outro.PDF", "outro.PDF"}, {"balancete.xlsx", "balancete.xlsx.pdf"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            Boxes boxes({"OK"});
            save(d, "PDF", folder + "/" + c.typed);
            ASSERT_EQ(boxes.seen.size(), 1);
            EXPECT_EQ(boxes.seen[0].title, ui::messageTexts().value("Information"));
            EXPECT_EQ(boxes.seen[0].text, kExported);
            const pdfread::Document pdf = pdfread::read(folder + "/" + c.written);
            EXPECT_EQ(pdf.pageCount, 1);
            EXPECT_TRUE(pdf.pageText(1).contains("Plano de Contas"));
            EXPECT_TRUE(pdf.pageText(1).contains("ATIVO"));
            expectSubsetFonts(folder + "/" + c.written, pdf);
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Files),
                  QStringList({"balancete.pdf", "balancete.xlsx.pdf", "outro.PDF"}));

        // An existing file: No leaves it, Yes replaces it.
        const QString file = folder + "/balancete.pdf";
        exporttest::writeText(file, "antigo");
        for (const char* typed : {"balancete", "balancete.pdf"}) {
            Boxes boxes({"No"});
            save(d, "PDF", folder + "/" + typed);
            ASSERT_EQ(boxes.seen.size(), 1);
            EXPECT_EQ(boxes.seen[0].title, ui::messageTexts().value("Warning"));
            EXPECT_EQ(boxes.seen[0].text, "O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?");
            EXPECT_EQ(exporttest::readText(file), "antigo");
        }
        {
            Boxes boxes({"Yes", "OK"});
            save(d, "PDF", folder + "/balancete");
            ASSERT_EQ(boxes.seen.size(), 2);
            EXPECT_EQ(boxes.seen[1].text, kExported);
            EXPECT_EQ(pdfread::read(file).pageCount, 1);
        }
    });
    EXPECT_TRUE(errors.isEmpty());

    // The report keeps what the export set: printing it from its screen no
    // longer shows the print dialog.
    EXPECT_FALSE(accounts.report.showPrintDialog());
    EXPECT_EQ(accounts.report.deviceType(), "PDFFile");
    EXPECT_EQ(accounts.report.textFileName(), folder + "/balancete.pdf");
    // Any modal window (a print dialog) is closed and counted.
    int modals = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            ++modals;
            w->close();
        }
    });
    watch.start(10);
    accounts.report.setDeviceType("Printer");
    accounts.report.printer().setOutputFileName(folder + "/impresso.pdf");
    EXPECT_TRUE(accounts.report.print());
    EXPECT_EQ(modals, 0);
    EXPECT_EQ(pdfread::read(folder + "/impresso.pdf").pageCount, 1);
}

TEST_F(ExportDialog, TheFileDialogFillsThePathWithTheFormatsEnding) {
    const QString folder = newFolder("chosen");
    // A working folder holding a folder of the typed name: what the file
    // dialog itself does then must not change the result.
    const QString working = newFolder("working");
    QDir(working).mkdir("balancete");
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working));
    const auto restore = qScopeGuard([&saved] { QDir::setCurrent(saved); });
    inDialog([&](TF_RelatorioExportar* d) {
        d->cxComboFormaExportar->setCurrentIndex(1);
        const auto choose = [&](const QString& name, bool confirm) {
            fixtures::onNextModal(
                [&](QWidget* w) {
                    auto* files = qobject_cast<QFileDialog*>(w);
                    if (!files) {
                        ADD_FAILURE() << "the modal window is not the file dialog";
                        return;
                    }
                    // Types the name and presses Save, or Cancel.
                    files->setDirectory(folder);
                    files->findChild<QLineEdit*>("fileNameEdit")->setText(name);
                    files->findChild<QDialogButtonBox*>("buttonBox")
                        ->button(confirm ? QDialogButtonBox::Save : QDialogButtonBox::Cancel)
                        ->click();
                },
                5000, d);
            d->b_arquivo->click();
        };
        choose("balancete", true);
        EXPECT_EQ(d->caminho->text(), folder + "/balancete.pdf");
        choose("outro", false);  // cancelled: the path stays
        EXPECT_EQ(d->caminho->text(), folder + "/balancete.pdf");

        Boxes boxes({"OK"});
        d->B_Localiza->click();
        ASSERT_EQ(boxes.seen.size(), 1);
        EXPECT_EQ(boxes.seen[0].text, kExported);

        // The other format renames the path's ending, and back; the file
        // dialog completes a name with the format chosen.
        d->cxComboFormaExportar->setCurrentIndex(0);
        EXPECT_EQ(d->caminho->text(), folder + "/balancete.xlsx");
        choose("planilha", true);
        EXPECT_EQ(d->caminho->text(), folder + "/planilha.xlsx");
        d->cxComboFormaExportar->setCurrentIndex(1);
        EXPECT_EQ(d->caminho->text(), folder + "/planilha.pdf");
        d->caminho->setText(folder + "/sem-final");
        d->cxComboFormaExportar->setCurrentIndex(0);
        EXPECT_EQ(d->caminho->text(), folder + "/sem-final");
    });
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"balancete.pdf"});
}

// Whether another process finds any lock on the file at `path`.
bool lockedForOthers(const std::string& path) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(path.c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        _exit(fd >= 0 && ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The file dialog lists the folder of a database this process holds in a
// transaction: it must not open the database's files to tell their types,
// since closing them drops this process's locks on them and another
// workstation could then write, or damage the file.
TEST_F(ExportDialog, ListingTheDatabasesFolderKeepsItsLocks) {
    if (fixtures::onServer()) GTEST_SKIP() << "the server's database is no file this process locks";
    const std::string path = fixtures::freshDemoCopy();
    engine::Session& other = engine::Session::named("listing-workstation");
    engine::Connection& holder = other.adopt(other.openLocal(path));
    const auto close = qScopeGuard([&] {
        holder.rollback();
        other.close(holder.handle());
    });
    holder.setAutoCommit(false);
    engine::Statement(holder, "update korva_fis.configuracao_exercicio set ultima_pagina = ultima_pagina").execute();
    for (const std::string& file : {path, path + "-shm"}) ASSERT_TRUE(lockedForOthers(file)) << file;

    inDialog([&](TF_RelatorioExportar* d) {
        auto* model = d->SaveDialog1->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
        bool loaded = false;
        QObject::connect(model, &QFileSystemModel::directoryLoaded, d, [&](const QString& p) { loaded |= p == folder; });
        d->SaveDialog1->setDirectory(folder);
        QTRY_VERIFY_WITH_TIMEOUT(loaded, 10000);
        const QModelIndex root = model->index(folder);
        ASSERT_GE(model->rowCount(root), 3);
        // What the list and its details show: names, icons, types.
        for (int row = 0; row < model->rowCount(root); ++row)
            for (int column = 0; column < model->columnCount(root); ++column)
                for (int role : {int(Qt::DisplayRole), int(Qt::DecorationRole)}) model->index(row, column, root).data(role);
        EXPECT_FALSE(model->index(path.c_str()).data(Qt::DecorationRole).isNull());
    });
    for (const std::string& file : {path, path + "-shm"}) EXPECT_TRUE(lockedForOthers(file)) << file;
}

TEST_F(ExportDialog, RefusalsAndFailuresLeaveTheDialogOpen) {
    inDialog([&](TF_RelatorioExportar* d) {
        for (const QString format : {"Excel", "PDF"}) {
            SCOPED_TRACE(format.toStdString());
            d->cxComboFormaExportar->setFocus();
            Boxes boxes({"OK"});
            save(d, format, "");
            ASSERT_EQ(boxes.seen.size(), 1);
            EXPECT_EQ(boxes.seen[0].title, ui::messageTexts().value("Information"));
            EXPECT_EQ(boxes.seen[0].text, "Não foi informado o caminho para salvar o arquivo. Por favor, verifique!");
            EXPECT_EQ(d->focusWidget(), d->caminho);
        }
        EXPECT_TRUE(errors.isEmpty());  // the refusal is silent after its message

        // A PDF that cannot be written goes to the error handling, with no
        // success message.
        Boxes boxes;
        save(d, "PDF", newFolder("gone") + "/nao/existe");
        EXPECT_TRUE(boxes.seen.isEmpty());
        EXPECT_EQ(errors.size(), 1);
        EXPECT_TRUE(d->isVisible());
    });
}
