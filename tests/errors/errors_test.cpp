// The error dialog and the inconsistency listing on the demo database: the
// database's message for an error, the technical text on the clipboard, and
// the listing that accounting errors open instead.
#include "host_session.h"

#include "errors/U_Erro.h"
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"
#include "module/U_Module.h"
#include "session/U_Datamodule_Library.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <data/query.h>
#include <fixtures.h>
#include <gtest/gtest.h>
#include <modal.h>
#include <pdf_reader.h>
#include <ui/application.h>

namespace {

class Errors : public ::testing::Test {
protected:
    static void SetUpTestSuite() { module::startUp(); }
    static void TearDownTestSuite() { module::libExit(); }

    void SetUp() override {
        host = std::make_unique<HostSession>(fixtures::freshDemoCopy());
        module::dbSync(host->handle);
    }
    void TearDown() override {
        DataModule_Library->Database1.close();
        host.reset();
    }

    int recorded() { return int(host->number("select count(*) from korva_fis.inconsistencia_contabilizacao")); }

    std::unique_ptr<HostSession> host;
};

// What a modal window showed before it was closed with `close`.
struct Seen {
    QString window;
    QString memo;
    int rows = -1;
    QString footer;
    QString firstDescription;
};

void closeNextModal(Seen& seen, const std::function<void(QWidget*)>& close) {
    fixtures::onNextModal([&seen, close](QWidget* w) {
        // Keys reach a window's shortcuts once it is the active one, which
        // may come a little after it is shown.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w)) << w->objectName().toStdString();
        seen.window = w->objectName();
        if (auto* erro = qobject_cast<TF_Erro*>(w)) seen.memo = erro->Memo1->toPlainText();
        if (auto* listing = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(w)) {
            seen.rows = listing->Q_Inconsistencia.recordCount();
            seen.footer = listing->cxGrid1->footerText();
            listing->Q_Inconsistencia.first();
            seen.firstDescription = listing->Q_Inconsistencia.fieldByName("DESCRICAO").asString();
        }
        close(w);
    });
}

}  // namespace

TEST_F(Errors, TheDialogShowsTheDatabasesMessageAndCopiesBothTexts) {
    Seen first, second;
    closeNextModal(first, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });  // Enter closes it
    ui::dispatch([] { throw engine::Error("ORA-00942: table or view does not exist", 942); });
    EXPECT_EQ(first.window, "F_Erro");
    EXPECT_FALSE(first.memo.isEmpty());
    EXPECT_NE(first.memo, "ORA-00942: table or view does not exist");
    EXPECT_FALSE(F_Erro->isVisible());

    // A second error replaces the first, in the dialog and in what is copied.
    closeNextModal(second, [](QWidget* w) { static_cast<TF_Erro*>(w)->SpeedButton1->click(); });
    ui::dispatch([] { throw ui::Error(QString("Falha sem código")); });
    EXPECT_EQ(F_Erro->sMensagemTecnica, "Falha sem código");
    F_Erro->Copiarinformaestcnicas1Click(nullptr);
    EXPECT_EQ(QApplication::clipboard()->text(), "****** Mensagem Exibida ******\r\n" + second.memo +
                                                     "\r\n\r\n****** Mensagem Técnica ******\r\nFalha sem código\r\n");

    // The marker is case-sensitive: in lower case it is a plain error.
    Seen plain;
    closeNextModal(plain, [](QWidget* w) { w->close(); });
    ui::dispatch([] { throw engine::Error("ORA-20001: ctb_online: falhou"); });
    EXPECT_EQ(plain.window, "F_Erro");
}

TEST_F(Errors, AnAccountingErrorListsTheInconsistenciesInsteadOfTheDialog) {
    const QString before = F_Erro->sMensagemTecnica;
    Seen seen;
    closeNextModal(seen, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    ui::dispatch([] { throw engine::Error("ORA-20100: CTB_ONLINE - lançamento rejeitado"); });

    EXPECT_EQ(seen.window, "F_ProcessarContabilizacaoInconsistencia");
    EXPECT_EQ(seen.rows, 4);  // the current company's pending inconsistencies
    EXPECT_EQ(seen.footer, "Total:4");
    EXPECT_LE(seen.firstDescription.size(), 250);
    EXPECT_EQ(recorded(), 0);  // cleared afterwards
    EXPECT_EQ(F_Erro->sMensagemTecnica, before);
    QTest::qWait(50);  // the listing is released once pending events run
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);

    // Nothing recorded for this company: nothing is shown at all.
    DataModule_Library->SetEmpresa(2);
    Seen none;
    closeNextModal(none, [](QWidget* w) { w->close(); });
    ui::dispatch([] { throw engine::Error("ORA-20100: CTB_ONLINE"); });
    QTest::qWait(300);
    EXPECT_TRUE(none.window.isEmpty());
}

TEST_F(Errors, TheListingOrdersByDateAndKindAndPrintsWholeDescriptions) {
    host->execute("BEGIN KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;");
    TF_ProcessarContabilizacaoInconsistencia listing;
    data::Query& q = listing.Q_Inconsistencia;
    ASSERT_EQ(q.recordCount(), 4);
    QString previous;
    int longest = 0;
    for (q.first(); !q.eof(); q.next()) {
        const QString key = q.fieldByName("DATA").asDateTime().toString(Qt::ISODate) + q.fieldByName("ESPECIE").asString();
        EXPECT_LE(previous, key);
        previous = key;
        longest = std::max(longest, int(q.fieldByName("DESCRICAO_ERRO").asString().size()));
        EXPECT_LE(q.fieldByName("DESCRICAO").asString().size(), 250);
    }
    ASSERT_GT(longest, 250);
    EXPECT_EQ(listing.sEmpresaContabil, "DISTRIBUIDORA ARAUCÁRIA DE ALIMENTOS LTDA.");
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    EXPECT_EQ(listing.sPeriodoContabil, today + " a " + today);

    listing.show();
    listing.grab().save(QString::fromStdString(fixtures::scratchDir()) + "/inconsistencias.png");
    const QString pdf = QString::fromStdString(fixtures::scratchDir()) + "/inconsistencias.pdf";
    listing.Relatorio.setDeviceType(report::kPdfDevice);
    listing.Relatorio.setTextFileName(pdf);
    listing.Relatorio.setShowPrintDialog(false);
    ASSERT_TRUE(listing.Relatorio.print());
    const pdfread::Document doc = pdfread::read(pdf);
    QString all;
    for (int p = 1; p <= doc.pageCount; ++p) all += doc.pageText(p) + " ";
    EXPECT_TRUE(all.contains("Relação Inconsistências Contabilização"));
    EXPECT_TRUE(all.contains("Período: " + today + " a " + today));
    EXPECT_TRUE(all.contains("Empresa: DISTRIBUIDORA ARAUCÁRIA DE ALIMENTOS LTDA."));
    // The long description is printed whole: its last words are there too.
    q.first();
    QString longText;
    for (; !q.eof(); q.next())
        if (q.fieldByName("DESCRICAO_ERRO").asString().size() > 250) longText = q.fieldByName("DESCRICAO_ERRO").asString();
    const QStringList words = longText.split(' ', Qt::SkipEmptyParts);
    EXPECT_TRUE(all.contains(words.last())) << words.last().toStdString();
}
