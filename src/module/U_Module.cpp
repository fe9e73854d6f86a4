#include "module/U_Module.h"

#include "balancete/U_RelBalancete.h"
#include "errors/U_Erro.h"
#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/C_PesquisaGlobal5Report.h"
#include "session/U_Datamodule_Library.h"
#include "session/U_KORVA.h"

#include <QDateTime>
#include <QScopeGuard>
#include <memory>
#include <ui/application.h>
#include <ui/format.h>
#include <ui/messages.h>

namespace module {

namespace {

template <typename T>
void freeGlobal(T*& global) {
    T* object = global;
    global = nullptr;
    delete object;
}

}  // namespace

void startUp() {
    QWidget* app = ui::Application::instance().mainWindow();
    F_PesquisaGlobal = new TF_PesquisaGlobal(app);
    F_PesquisaGlobal2 = new TF_PesquisaGlobal2(app);
    F_PesquisaGlobal5 = new TF_PesquisaGlobal5(app);
    F_PesquisaGlobal5Report = new TF_PesquisaGlobal5Report(app);
    F_Erro = new TF_Erro(app);
    DataModule_Library = new TDataModule_Library(app);
    // Made before the dispatcher, the global dialogs follow it from here on.
    for (ui::TranslationTable* texts :
         {&F_PesquisaGlobal->siLang_F_Pesquisa, &F_PesquisaGlobal2->siLang_F_Pesquisa,
          &F_PesquisaGlobal5->siLang_F_Pesquisa, &F_PesquisaGlobal5Report->siLang_F_Pesquisa, &F_Erro->siLang_F_Erro})
        DataModule_Library->siLangDispatcher_Main.attach(texts);
    ui::formatSettings().shortDateFormat = "dd/mm/yyyy";
}

void dbSync(void* handle) {
    ui::Application& application = ui::Application::instance();
    application.mainWindow();
    application.setExceptionHook([](const std::exception& e) {
        if (F_Erro) F_Erro->Translate(nullptr, e);
    });

    data::Database& db = DataModule_Library->Database1;
    db.closeDataSets();
    db.close();
    db.adopt(handle);
    const QString params = GetParametrosSessao();
    db.close();  // released, not closed: the host owns the connection
    db.setParamsText(params);
    db.adopt(handle);
    DataModule_Library->siLangDispatcher_Main.setActiveLanguage(
        ui::parseInt(db.param("LANGUAGE")).value_or(1));
}

void openTrialBalance(bool modal) {
    F_RelBalancete = new TF_RelBalancete(ui::Application::instance().mainWindow());
    // A modal screen lives for this call only, also when the clock read fails.
    std::unique_ptr<TF_RelBalancete> screen(modal ? F_RelBalancete : nullptr);
    auto forget = qScopeGuard([modal] {
        if (modal) F_RelBalancete = nullptr;
    });
    const QDateTime server = GetDataHoraServidor();
    // The server's clock comes as a wall-clock value without a zone; the
    // local one is made the same kind, in whole seconds, to compare with it.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime local(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()), Qt::UTC);
    if (!modal) {
        F_RelBalancete->show();
        return;
    }
    constexpr int threeHours = 3 * 60 * 60;
    if (server.addSecs(-threeHours) > local || server.addSecs(threeHours) < local)
        ui::messageDlg(DataModule_Library->siLang_DataModule.text("Relogio"), ui::MsgType::Warning, {ui::Button::OK});
    else
        screen->exec();
}

void libExit() {
    freeGlobal(F_PesquisaGlobal);
    freeGlobal(F_PesquisaGlobal2);
    freeGlobal(F_PesquisaGlobal5);
    freeGlobal(F_PesquisaGlobal5Report);
    freeGlobal(F_Erro);
    freeGlobal(DataModule_Library);
    ui::Application::instance().setExceptionHook(nullptr);
    // Screens left open by non-modal calls belong to the application object.
    F_RelBalancete = nullptr;
    ui::Application::instance().destroyMainWindow();
}

}  // namespace module
