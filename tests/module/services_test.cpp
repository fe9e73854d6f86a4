// The data module and the session services on the demo database, with the
// module started as the library start-up does and the host's connection
// adopted through DBSync.
#include "host_session.h"

#include "balancete/U_RelBalancete.h"
#include "errors/U_Erro.h"
#include "module/U_Module.h"
#include "session/U_Datamodule_Library.h"
#include "session/U_KORVA.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <data/query.h>
#include <fixtures.h>
#include <gtest/gtest.h>
#include <modal.h>
#include <ui/application.h>

namespace {

// The workstation's wall clock as a value without a zone.
QDateTime localWallClock() {
    // The local reading is only labelled UTC, not converted: 14:00 in a zone three hours behind
    // stays 14:00 and does not become 17:00. It can then be compared with the server's value
    // without any zone shift. One reading supplies both date and time, so midnight cannot fall
    // between them.
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), now.time(), Qt::UTC);
}

// The module is started once for the whole suite, while each test gets a fresh database copy and a
// host connection. Changes to the global data module, such as its language or localizer, can
// therefore outlast a test.
class Services : public ::testing::Test {
protected:
    static void SetUpTestSuite() { module::startUp(); }
    static void TearDownTestSuite() { module::libExit(); }

    void SetUp() override {
        path = fixtures::freshDemoCopy();
        host = std::make_unique<HostSession>(path);
        module::dbSync(host->handle);
    }
    void TearDown() override {
        // Database1 may still hold the host's adopted handle, so it lets go before the host closes
        // that handle.
        DataModule_Library->Database1.close();
        host.reset();
    }

    QStringList ownParams(const QString& company) const {
        QStringList p{QString::fromStdString("SERVER NAME=" + path), "USER NAME=DEMO", "PASSWORD=demo"};
        // A null string leaves the parameter out altogether, which is a different case from a
        // value that is not a number.
        if (!company.isNull()) p << "DEFAULT COMPANY=" + company;
        return p;
    }

    std::string path;
    std::unique_ptr<HostSession> host;
};

}  // namespace

TEST_F(Services, DbSyncTakesOverTheSessionRowsInOrder) {
    host->writeRow("*BDE*USER NAME", "DEMO", 2);
    host->writeRow("*BDE*LANGUAGE", "3", 9);
    host->writeRow("*BDE*SERVER NAME", "base.db", 1);
    host->writeRow("*BDE*A*BDE*B", "x", 5);
    host->writeRow("OTHER", "kept", 3);  // not of this protocol
    module::dbSync(host->handle);

    data::Database& db = DataModule_Library->Database1;
    // The list follows the order column (1, 2, 5, 9) and not the order of insertion. The prefix is
    // removed wherever it occurs in a name, so "*BDE*A*BDE*B" becomes "AB".
    EXPECT_EQ(db.params(), (QStringList{"SERVER NAME=base.db", "USER NAME=DEMO", "AB=x", "LANGUAGE=3"}));
    EXPECT_TRUE(db.adopted());
    EXPECT_EQ(db.handle(), host->handle);
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main.activeLanguage(), 3);
    EXPECT_EQ(host->sessionRows(), 1);  // the *BDE* rows were consumed

    // The rows are gone: a second call empties the list and falls back to Portuguese.
    module::dbSync(host->handle);
    EXPECT_TRUE(db.params().isEmpty());
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main.activeLanguage(), 1);

    // A language that is not a number falls back to 1, just as a missing row does.
    host->writeRow("*BDE*LANGUAGE", "Inglês", 1);
    module::dbSync(host->handle);
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main.activeLanguage(), 1);
}

TEST_F(Services, CompanyNameLogoAndCurrentCompany) {
    EXPECT_EQ(GetNomeEmpresa(1), "DISTRIBUIDORA ARAUCÁRIA DE ALIMENTOS LTDA.");
    // An unknown company gives an empty name, not an error.
    EXPECT_EQ(GetNomeEmpresa(999), "");
    EXPECT_EQ(GetEmpresaAtual(), QVariant(1));
    EXPECT_FALSE(GetLogotipoEmpresa().isNull());  // company 1 has a bitmap logo

    DataModule_Library->SetEmpresa(7);
    EXPECT_EQ(GetEmpresaAtual(), QVariant(7));
    EXPECT_TRUE(GetLogotipoEmpresa().isNull());  // no logo, no error

    // "<Todas>" without touching the database: with no connection and no
    // parameters any statement would fail.
    DataModule_Library->Database1.close();
    // Emptying the parameters as well as closing matters: with parameters left, the next statement
    // could open a connection again.
    DataModule_Library->Database1.setParams({});
    EXPECT_EQ(GetNomeEmpresa(0), "<Todas>");
    EXPECT_EQ(GetNomeEmpresa(-5), "<Todas>");
    EXPECT_TRUE(GetLogotipoEmpresa().isNull());  // swallows the failure
    // Only the logo hides a failed read; the current company passes the error on to its caller.
    EXPECT_THROW(GetEmpresaAtual(), std::exception);
}

TEST_F(Services, HeadCompanyAndServerClock) {
    EXPECT_EQ(GetEmpresaMatriz(2), 1);  // a branch company
    EXPECT_EQ(GetEmpresaMatriz(1), 1);  // a head company
    EXPECT_EQ(GetEmpresaMatriz(8), 8);
    // An unknown company gives 0, while a head company gives its own number.
    EXPECT_EQ(GetEmpresaMatriz(999), 0);

    // The server's clock is a wall-clock value, as the workstation's reads.
    const QDateTime before = localWallClock().addSecs(-1);
    const QDateTime server = GetDataHoraServidor();
    EXPECT_EQ(server.timeSpec(), Qt::UTC);
    EXPECT_GE(server, before);
    EXPECT_LE(server, localWallClock().addSecs(1));
    host->setClockOffset(-3 * 3600);
    // The offset puts the server three hours behind, so the distance from its time to the local
    // one is +10800 seconds. Two seconds of tolerance cover the time the calls take.
    EXPECT_NEAR(GetDataHoraServidor().secsTo(localWallClock()), 3 * 3600, 2);
}

TEST_F(Services, KeyedInListTakesTheColumnOfTheValuesType) {
    LimpaClausulaIn(5);  // nothing under the key yet: no error
    InsereClausulaIn(5, QVariant(int(3)));
    InsereClausulaIn(5, QVariant(2.5));
    InsereClausulaIn(5, QVariant(QDate(2024, 3, 1)));
    InsereClausulaIn(5, QVariant(QString("abc")));
    // The type decides, not whether the value could be converted: a qint64 is refused although an
    // int with the same value would be accepted.
    for (const QVariant& bad : {QVariant(true), QVariant(), QVariant(qint64(4)), QVariant(QStringList{"x"})}) {
        try {
            InsereClausulaIn(5, bad);
            ADD_FAILURE() << "accepted " << bad.typeName();
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Tipo de dado inválido!");
        }
    }
    data::Query q;
    // The order of the rows is 2.5, 3, "abc" and then the date, whose two sort columns are both
    // null.
    q.setSql({"select numero, data, caracter from korva.clausula_in where chave = 5 order by numero, caracter"});
    q.open();
    // Four rows also prove that the refused values left nothing behind.
    ASSERT_EQ(q.recordCount(), 4);
    EXPECT_EQ(q.fieldByName("NUMERO").asFloat(), 2.5);
    q.next();
    EXPECT_EQ(q.fieldByName("NUMERO").asFloat(), 3);
    EXPECT_TRUE(q.fieldByName("DATA").isNull());
    q.next();  // nulls sort last
    EXPECT_EQ(q.fieldByName("CARACTER").asString(), "abc");
    EXPECT_TRUE(q.fieldByName("NUMERO").isNull());
    q.next();
    EXPECT_EQ(q.fieldByName("DATA").asDateTime(), QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC));

    LimpaClausulaIn(5);
    // Opening the same query again runs it afresh, so it sees the cleared key.
    q.open();
    EXPECT_TRUE(q.isEmpty());
}

// Covers the case where the module logs in with its own parameters instead of adopting the host's
// handle, and so has to do the session setup itself.
TEST_F(Services, AnOwnConnectionEnablesTheRoleSetsNlsAndTheDefaultCompany) {
    qputenv("BALANCETE_ROLE_PASSWORD_FILE", QByteArray::fromStdString(fixtures::demoDatabase() + ".role"));
    data::Database& db = DataModule_Library->Database1;
    struct Case {
        // "12" is taken as it stands, while a missing company and the word "doze" both lead to
        // company 1.
        QString company;
        int expected;
    } cases[] = {{"12", 12}, {QString(), 1}, {"doze", 1}};
    for (const Case& c : cases) {
        // Closing first drops the adopted handle, so the next call has to connect with the
        // parameters set here.
        db.close();
        db.setParams(ownParams(c.company));
        EXPECT_EQ(GetEmpresaAtual(), QVariant(c.expected)) << c.company.toStdString();
        EXPECT_FALSE(db.adopted());
        // NLS set: a decimal comma converts.
        data::Query q;
        q.setSql({"select to_number('1,5') n from dual"});
        q.open();
        EXPECT_EQ(q.fieldByName("N").asFloat(), 1.5);
    }

    db.close();
    qputenv("BALANCETE_ROLE_PASSWORD_FILE", "");
    qputenv("BALANCETE_ROLE_PASSWORD", "WRONGPASSWORD123");
    db.setParams(ownParams("12"));
    EXPECT_THROW(GetEmpresaAtual(), std::exception);
    // A failure while the role is enabled must not leave a connection open that lacks its setup.
    EXPECT_FALSE(db.connected());
    qunsetenv("BALANCETE_ROLE_PASSWORD");
}

TEST_F(Services, HandlerErrorsReachTheErrorDialogWithTheDatabasesMessage) {
    QString shown;
    // The hook is set before the error is dispatched, because the modal dialog holds up the code
    // after it until it is closed.
    fixtures::onNextModal([&](QWidget* w) {
        shown = w->objectName();
        w->close();
    });
    ui::dispatch([] { throw engine::Error("ORA-00942: table or view does not exist", 942); });
    EXPECT_EQ(shown, "F_Erro");
    EXPECT_EQ(F_Erro->sMensagemTecnica, "ORA-00942: table or view does not exist");
    EXPECT_FALSE(F_Erro->Memo1->toPlainText().isEmpty());
    // The memo shows a text for the user, and the database's own message is kept apart in
    // sMensagemTecnica.
    EXPECT_NE(F_Erro->Memo1->toPlainText(), F_Erro->sMensagemTecnica);

    // The silent abort shows nothing at all.
    shown.clear();
    fixtures::onNextModal([&](QWidget* w) {
        shown = w->objectName();
        w->close();
    }, 300);
    ui::dispatch([] { ui::silentAbort(); });
    // Waiting keeps the event loop running beyond the 300 given to the hook, so a dialog that
    // opens late would still be noticed.
    QTest::qWait(400);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(Services, TheHostsLanguageSwitchesTheReportScreens) {
    host->writeRow("*BDE*LANGUAGE", "3", 1);
    module::dbSync(host->handle);
    // Built after the language was set, so the screen must pick it up while it is being created.
    TF_RelBalancete screen;
    EXPECT_EQ(screen.B_Visualiza->text(), "&View");
    EXPECT_EQ(screen.B_Sair->toolTip(), "Close the window");
    // The screen's own caption, from its own table, not the base's "Report".
    EXPECT_EQ(screen.windowTitle(), "Trial Balance");

    // The same screen object changes its texts at once when the language switches; it does not
    // have to be created again.
    DataModule_Library->siLangDispatcher_Main.setActiveLanguage(2);
    EXPECT_EQ(screen.B_Sair->text(), "&Salir");
    DataModule_Library->siLangDispatcher_Main.setActiveLanguage(1);
    EXPECT_EQ(screen.B_Visualiza->text(), "&Visualiza");
    EXPECT_EQ(screen.windowTitle(), "Balancete");
}

TEST_F(Services, TheGridsTranslationFileIsOptional) {
    QTemporaryDir dir;
    // Switched off first, because the localizer is shared by the suite and an active state left
    // over would hide what the loading does.
    DataModule_Library->cxLocalizer.setActive(false);
    DataModule_Library->LoadGridTranslations(dir.path());  // no file: nothing happens
    EXPECT_FALSE(DataModule_Library->cxLocalizer.isActive());

    QFile file(dir.filePath("traducaodevexpress.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[English]\nTotal=Total\n[Portugu\xc3\xaas]\nTotal=Soma\n");
    file.close();
    DataModule_Library->LoadGridTranslations(dir.path());
    EXPECT_TRUE(DataModule_Library->cxLocalizer.isActive());
    // Sections count from 0, so 1 is the second one, Portuguese. "Soma" confirms it, since the
    // English section would give "Total".
    EXPECT_EQ(DataModule_Library->cxLocalizer.languageIndex(), 1);
    EXPECT_EQ(DataModule_Library->cxLocalizer.translate("Total", "x"), "Soma");
    // Leaves the shared localizer inactive for the tests that follow.
    DataModule_Library->cxLocalizer.setActive(false);
}

TEST_F(Services, AModalScreenIsFreedWhenTheServerClockCannotBeRead) {
    DataModule_Library->Database1.close();
    DataModule_Library->Database1.setParams({});  // no connection can be had
    EXPECT_THROW(module::openTrialBalance(true), std::exception);
    EXPECT_EQ(F_RelBalancete, nullptr);
    // The null pointer alone would not prove that the screen was destroyed, so the main window's
    // children are searched for one left behind.
    EXPECT_TRUE(ui::Application::instance().mainWindow()->findChildren<TF_RelBalancete*>().isEmpty());
}
