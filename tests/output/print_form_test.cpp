// The report screen base: the guard around view and print, the buttons it
// leaves alone, the Enter-key rule, the translations and Preview.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <ui/application.h>
#include <ui/messages.h>

#include "fixtures.h"
#include "modal.h"
#include "output/C_Print_Form5.h"
#include "output/U_Preview.h"
#include "session/U_Datamodule_Library.h"

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Runs the event loop until the condition holds or 3000 ms have passed. A timeout returns false
// instead of failing the test, so callers wrap the call in EXPECT_TRUE.
bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 3000); }

// A report screen as the trial balance builds one: its own B_VisualizaClick,
// bound to print and export as well.
class TestScreen : public TF_Print_Form5 {
public:
    // The three inputs are children of ClientArea, which deletes them with the screen. B_Visualiza
    // is not bound here, yet its click reaches the override below too, so all three buttons end in
    // one handler and the sender tells them apart.
    TestScreen() : TF_Print_Form5(nullptr, DerivedDesign{}) {
        first = new QLineEdit(ClientArea);
        first->setObjectName("first");
        first->setGeometry(10, 10, 100, 22);
        second = new QLineEdit(ClientArea);
        second->setObjectName("second");
        second->setGeometry(10, 40, 100, 22);
        memo = new QPlainTextEdit(ClientArea);
        memo->setObjectName("memo");
        memo->setGeometry(120, 10, 200, 60);
        setOnClick(B_Imprime, [this](QObject* s) { B_VisualizaClick(s); });
        B_Exportar->setVisible(true);
        setOnClick(B_Exportar, [this](QObject* s) { B_VisualizaClick(s); });
        FormCreate(this);
    }

    // The entry is logged before `during` runs. A hook that throws still leaves its entry, and
    // presses made inside the hook are logged after the outer one.
    void B_VisualizaClick(QObject* Sender) override {
        log << "run:" + Sender->objectName();
        if (during) during(Sender);
    }

    QLineEdit* first;
    QLineEdit* second;
    QPlainTextEdit* memo;
    QStringList log;
    // Runs inside the handler, so it sees the screen as the handler does. Setting it to nullptr
    // empties it, and an empty hook is skipped.
    std::function<void(QObject*)> during;
};

// Collects what reaches the application's exception hook during a test.
struct Hook {
    QStringList seen;
    // The lambda keeps this object's address, so the Hook has to stay where it was built for as
    // long as it is installed.
    Hook() {
        ui::Application::instance().setExceptionHook([this](const std::exception& e) { seen << e.what(); });
    }
    // Without this the application would go on calling a lambda whose Hook is gone. It clears the
    // hook and does not bring back an earlier one, so two Hooks must not overlap.
    ~Hook() { ui::Application::instance().setExceptionHook(nullptr); }
};

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper; the
// calling test carries on.
void showActive(QWidget* w) {
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

}  // namespace

TEST(PrintForm5, GuardRunsTheHandlerOnceAndRefusesViewAndPrintWhileItRuns) {
    Hook hook;
    TestScreen screen;
    screen.during = [&](QObject* sender) {
        // Export comes back through the same handler. Without this return its run would press
        // B_Exportar again, without end.
        if (sender != screen.B_Visualiza) return;
        EXPECT_TRUE(screen.botaoClicado());
        screen.B_Visualiza->click();  // a double press
        screen.B_Imprime->click();    // print during a view
        screen.B_Exportar->click();   // not guarded: runs
    };
    screen.B_Visualiza->click();
    // Of the three presses made inside the view only the export left an entry; the second view and
    // the print were dropped, not queued for later.
    EXPECT_EQ(screen.log, QStringList({"run:B_Visualiza", "run:B_Exportar"}));
    EXPECT_FALSE(screen.botaoClicado());
    EXPECT_TRUE(hook.seen.isEmpty());  // refusals are silent

    // The next press works again, for either button.
    screen.during = nullptr;
    screen.log.clear();
    screen.B_Imprime->click();
    screen.B_Visualiza->click();
    EXPECT_EQ(screen.log, QStringList({"run:B_Imprime", "run:B_Visualiza"}));
}

TEST(PrintForm5, GuardEndsTheEditBeforeTheHandlerAndSurvivesAnError) {
    Hook hook;
    TestScreen screen;
    showActive(&screen);
    // Only `first` is wired, so leaving `second` further down adds nothing to the log.
    ui::on(ui::ControlEvents::of(screen.first), &ui::ControlEvents::exited, [&] { screen.log << "exit:first"; });

    screen.first->setFocus();
    EXPECT_TRUE(waitFor([&] { return screen.first->hasFocus(); }));
    screen.during = [&](QObject*) {
        EXPECT_EQ(ui::activeControl(&screen), nullptr);
        // The error must end in the hook: click() returns normally and the checks below it run.
        throw ui::Error(QString("falhou"));
    };
    screen.B_Visualiza->click();
    // The order is the point: the field's exit event has to come before the handler starts, so
    // that the handler works with finished input.
    EXPECT_EQ(screen.log, QStringList({"exit:first", "run:B_Visualiza"}));
    EXPECT_EQ(hook.seen, QStringList{"falhou"});
    EXPECT_FALSE(screen.botaoClicado());

    // Export is not guarded: the edit stays active while its handler runs.
    screen.log.clear();
    screen.during = nullptr;
    screen.second->setFocus();
    EXPECT_TRUE(waitFor([&] { return screen.second->hasFocus(); }));
    screen.B_Exportar->click();
    EXPECT_EQ(screen.log, QStringList{"run:B_Exportar"});
    EXPECT_TRUE(screen.second->hasFocus());

    screen.B_Visualiza->click();
    // The log was not cleared after the export, so its entry is still in front.
    EXPECT_EQ(screen.log, QStringList({"run:B_Exportar", "run:B_Visualiza"}));
}

TEST(PrintForm5, EnterMovesToTheNextFieldExceptInAMemo) {
    TestScreen screen;
    showActive(&screen);
    screen.first->setFocus();
    EXPECT_TRUE(waitFor([&] { return screen.first->hasFocus(); }));
    QTest::keyClick(screen.first, Qt::Key_Return);
    // Checked without waiting: the focus has to move while the key press itself is handled.
    EXPECT_TRUE(screen.second->hasFocus());
    screen.grab().save(QString::fromStdString(fixtures::scratchDir()) + "/print-form.png");

    screen.memo->setFocus();
    EXPECT_TRUE(waitFor([&] { return screen.memo->hasFocus(); }));
    QTest::keyClicks(screen.memo, "a");
    QTest::keyClick(screen.memo, Qt::Key_Return);
    QTest::keyClicks(screen.memo, "b");
    EXPECT_EQ(screen.memo->toPlainText(), "a\nb");
    EXPECT_TRUE(screen.memo->hasFocus());
}

TEST(PrintForm5, CaptionsHintsAndMessageTextsFollowTheLanguage) {
    TDataModule_Library module;
    // The global points at a local, so it is set back to nullptr at the end of the test, before
    // `module` is destroyed.
    DataModule_Library = &module;
    ui::LanguageDispatcher& languages = module.siLangDispatcher_Main;
    TF_Print_Form5 plain;
    struct Case {
        int language;
        QString title, view, print, exportCaption, send, exit, viewHint, exitHint, yes, cancel, warning;
    } cases[] = {
        {3, "Report", "&View", "&Print", "&Export", "&Send", "E&xit", "View the report on video", "Close the window",
         "&Yes", "Cancel", "Warning"},
        {2, "Reporte", "&Ver", "&Imprime", "E&xportar", "&Envia", "&Salir", "Vea el informe en video",
         "Cierre la ventana", "&Sí", "Cancelar", "Advertencia"},
        {1, "Relatorio", "&Visualiza", "&Imprime", "E&xportar", "&Envia", "&Sair", "Exibir o relatório em vídeo",
         "Fechar a janela", "&Sim", "Cancelar", "Aviso"},
    };
    // One screen goes through all three switches. Languages 2 and 1 share some captions, such as
    // "&Imprime" and "Cancelar", so in the last step a text that failed to change shows only where
    // they differ, as in the title or "&Yes".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        languages.setActiveLanguage(c.language);
        EXPECT_EQ(plain.windowTitle(), c.title);
        EXPECT_EQ(plain.B_Visualiza->text(), c.view);
        EXPECT_EQ(plain.B_Imprime->text(), c.print);
        EXPECT_EQ(plain.B_Envia->text(), c.send);
        EXPECT_EQ(plain.B_Sair->text(), c.exit);
        EXPECT_EQ(plain.B_Visualiza->toolTip(), c.viewHint);
        EXPECT_EQ(plain.B_Sair->toolTip(), c.exitHint);
        EXPECT_EQ(ui::messageTexts().value("Yes"), c.yes);
        EXPECT_EQ(ui::messageTexts().value("Cancel"), c.cancel);
        EXPECT_EQ(ui::messageTexts().value("Warning"), c.warning);
        EXPECT_EQ(plain.B_Exportar->text(), c.exportCaption);
    }

    // A screen made while a language is active starts in it.
    languages.setActiveLanguage(3);
    {
        // No switch happens while this screen exists, so its caption can only come from the
        // language active when it was built.
        TestScreen later;
        EXPECT_EQ(later.B_Sair->text(), "E&xit");
        EXPECT_EQ(ui::messageTexts().value("No To All"), "N&o to All");
    }
    languages.setActiveLanguage(2);
    EXPECT_EQ(ui::messageTexts().value("No To All"), "N&o a todo");
    // The message texts are read through a free function, not through the module, and this last
    // switch leaves them in language 1.
    languages.setActiveLanguage(1);
    DataModule_Library = nullptr;
}
