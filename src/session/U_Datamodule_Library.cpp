/*
 * Sets up the module's database connection and its translated texts, and prepares a database
 * session once it is connected. The constructor sets the connection parameters and the
 * after-connect handler, attaches the translation tables to the dispatcher and then loads the grid
 * translations. On connecting, the handler enables the role, sets the NLS parameters and selects
 * the current company, in that order; an exception at one step skips the rest.
 */
#include "session/U_Datamodule_Library.h"

#include "session/Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <data/query.h>
#include <ui/application.h>
#include <ui/format.h>

TDataModule_Library* DataModule_Library = nullptr;

TDataModule_Library::TDataModule_Library(QObject* owner) : QObject(owner), cxLocalizer(ui::gridLocalizer()) {
    setObjectName("DataModule_Library");
    // Design-time parameters; DBSync replaces them with the host's.
    Database1.setParams({"NET PROTOCOL=TNS", "OPEN MODE=READ/WRITE", "SQLQRYMODE=SERVER",
                         "SQLPASSTHRU MODE=SHARED AUTOCOMMIT", "MAX ROWS=-1", "BATCH COUNT=200",
                         "ROWSET SIZE=20", "BLOBS TO CACHE=6144", "BLOB SIZE=8192", "ENABLE BCD=FALSE",
                         "ENABLE INTEGERS=FALSE", "LANGDRIVER=BLLT1PT0", "DEFAULT COMPANY=1",
                         "SERVER NAME=", "USER NAME=", "PASSWORD="});
    Database1.afterConnect = [this](data::Database& sender) { Database1AfterConnect(sender); };
    siLangDispatcher_Main.attach(&platformTexts.table());
    const char* messages[][4] = {
        {"Relogio", "Data/hora do servidor é muito diferente do computador local.",
         "La fecha y hora del servidor es muy diferente de la del equipo local.",
         "The server's date and time are very different from this computer's."},
        {"SemSenhaPapel", "A senha do papel KORVA_USER não está configurada.",
         "La contraseña del rol KORVA_USER no está configurada.", "The password of the role KORVA_USER is not set."},
        {"SenhaPapelInvalida", "A senha configurada para o papel KORVA_USER é inválida.",
         "La contraseña configurada para el rol KORVA_USER no es válida.",
         "The password set for the role KORVA_USER is not valid."},
    };
    // Each row holds a key, then the Portuguese, Spanish and English texts; the key is what text()
    // is given when a message is needed.
    for (const auto& m : messages)
        siLang_DataModule.add(m[0], QString::fromUtf8(m[1]), QString::fromUtf8(m[2]), QString::fromUtf8(m[3]));
    siLangDispatcher_Main.attach(&siLang_DataModule);
    DataModuleCreate(this);
}

TDataModule_Library::~TDataModule_Library() {
    // The global is cleared only while it points to this object, so destroying another instance
    // leaves it alone.
    if (DataModule_Library == this) DataModule_Library = nullptr;
}

void TDataModule_Library::DataModuleCreate(QObject*) { LoadGridTranslations(QCoreApplication::applicationDirPath()); }

void TDataModule_Library::LoadGridTranslations(const QString& folder) {
    const QString path = folder + "/traducaodevexpress.ini";
    if (!QFileInfo::exists(path)) return;
    // A missing file or a failed load returns before a language is chosen or the localizer is
    // activated. Indexes count from zero, so 1 is the second language.
    if (!cxLocalizer.loadFromFile(path)) return;
    cxLocalizer.setLanguageIndex(1);
    cxLocalizer.setActive(true);
}

void TDataModule_Library::Database1AfterConnect(data::Database& Sender) {
    data::Query q;
    // The role password is a setting made of letters and digits; anything
    // else would change the statement, so it is refused. It is quoted, as a
    // password may begin with a digit.
    const QString password = settings::rolePassword();
    if (password.isEmpty()) throw ui::Error(siLang_DataModule.text("SemSenhaPapel"));
    // A password such as a"b would end the quoted identifier early. SET ROLE takes no bind
    // variables, so the password becomes part of the statement and this check must come before it.
    if (!QRegularExpression("^[A-Za-z0-9_]+$").match(password).hasMatch())
        throw ui::Error(siLang_DataModule.text("SenhaPapelInvalida"));
    q.setSql({"SET ROLE KORVA_USER IDENTIFIED BY \"" + password + "\""});
    q.execSql();
    q.setSql({"BEGIN KORVA.SET_NLS_PARAMETERS; END;"});
    q.execSql();
    q.setSql({"BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"});
    // A company parameter that does not parse as a number selects company 1.
    q.paramByName("empresa").setAsFloat(ui::parseFloat(Sender.param("DEFAULT COMPANY")).value_or(1));
    q.execSql();
}

// Changes the session's company only. The DEFAULT COMPANY parameter stays as it was, and the
// after-connect handler reads that one again on a new connection.
void TDataModule_Library::SetEmpresa(double codigo_empresa) {
    data::Query q;
    q.setSql({"BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"});
    q.paramByName("empresa").setAsFloat(codigo_empresa);
    q.execSql();
}
