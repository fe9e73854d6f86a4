// The module's screens and dialogs as a user sees them in each language:
// every one is opened as the user opens it, its picture is kept under
// tests/screenshots of the build folder, its texts are checked for English
// in Portuguese and Spanish, and each accelerator (Alt and the underlined
// letter) is pressed and must reach its own control.
#include "host_session.h"

#include "balancete/U_RelBalancete.h"
#include "errors/U_Erro.h"
#include "module/U_Module.h"
#include "output/U_Preview.h"
#include "output/U_RelatorioExportar.h"
#include "session/U_Datamodule_Library.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QScreen>
#include <QShortcutEvent>
#include <QTabBar>
#include <QTest>
#include <fixtures.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <modal.h>
#include <ui/application.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const char* languageFolder(int language) { return language == 1 ? "pt" : language == 2 ? "es" : "en"; }

// Whose texts a window shows: the module's own, or Qt's (its file and
// print dialogs, the edit menu of a text field).
enum class Owner { Module, Qt };

// One text a window shows, and where: the same place in the same window
// in another language is the same key.
struct Shown {
    QString key;
    QString text;
};

QString plain(QString text) { return text.remove('&').trimmed(); }

void add(std::vector<Shown>& out, const QString& key, const QString& text) {
    if (!plain(text).isEmpty()) out.push_back({key, plain(text)});
}

std::vector<Shown> textsOf(QWidget* window) {
    std::vector<Shown> out;
    add(out, "title", window->windowTitle());
    int index = 0;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        ++index;
        if (w != window && !w->isVisibleTo(window)) continue;
        const QString key = QString("%1#%2@%3").arg(w->metaObject()->className(), w->objectName()).arg(index);
        add(out, key + ".tip", w->toolTip());
        if (auto* label = qobject_cast<QLabel*>(w)) add(out, key, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w)) add(out, key, button->text());
        if (auto* group = qobject_cast<QGroupBox*>(w)) add(out, key, group->title());
        if (auto* edit = qobject_cast<QLineEdit*>(w)) add(out, key + ".placeholder", edit->placeholderText());
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && !combo->isEditable())
            for (int i = 0; i < combo->count(); ++i) add(out, key + "." + QString::number(i), combo->itemText(i));
        if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i) add(out, key + "." + QString::number(i), tabs->tabText(i));
        if (auto* header = qobject_cast<QHeaderView*>(w); header && header->model())
            for (int i = 0; i < header->count(); ++i)
                add(out, key + "." + QString::number(i),
                    header->model()->headerData(i, header->orientation()).toString());
    }
    if (auto* menu = qobject_cast<QMenu*>(window))
        for (QAction* a : menu->actions()) add(out, "action." + a->objectName() + a->text(), a->text());
    return out;
}

// Texts that read the same in English and in the other language: nothing
// there to translate.
bool neutral(const QString& text, int language) {
    static const QRegularExpression letters("[A-Za-zÀ-ÿ]{2,}");
    if (!letters.match(text).hasMatch() || text.contains('/') || text.startsWith("Q")) return true;
    static const QStringList same[] = {
        {"OK", "PDF", "Zoom", "Excel", "Normal", "Local"},               // Portuguese
        {"OK", "PDF", "Zoom", "Excel", "Normal", "Local", "No", "Error"}, // Spanish
    };
    return same[language - 1].contains(text);
}

// Alt and the underlined letter of each control that has one.
struct Accelerator {
    QKeySequence keys;
    QWidget* control;
    QString text;
};

std::vector<Accelerator> acceleratorsOf(QWidget* window) {
    std::vector<Accelerator> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || !w->isEnabled()) continue;
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
        if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy()) text = label->text();
        if (auto* group = qobject_cast<QGroupBox*>(w); group && group->isCheckable()) text = group->title();
        const QKeySequence keys = QKeySequence::mnemonic(text);
        if (!keys.isEmpty()) out.push_back({keys, w, text});
    }
    return out;
}

// Records which control each shortcut event reaches, and keeps it from
// acting (a pressed Exit would close the window under the test).
class ShortcutCatcher : public QObject {
public:
    ShortcutCatcher() { qApp->installEventFilter(this); }
    ~ShortcutCatcher() override { qApp->removeEventFilter(this); }
    QList<QObject*> reached;
    bool ambiguous = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Shortcut) return false;
        reached << watched;
        ambiguous = ambiguous || static_cast<QShortcutEvent*>(event)->isAmbiguous();
        return true;
    }
};

void checkAccelerators(const QString& name, QWidget* window) {
    SCOPED_TRACE(name.toStdString());
    const std::vector<Accelerator> accelerators = acceleratorsOf(window);
    std::map<QKeySequence, QString> taken;
    for (const Accelerator& a : accelerators) {
        const auto [there, isNew] = taken.emplace(a.keys, a.text);
        EXPECT_TRUE(isNew) << a.keys.toString().toStdString() << " of \"" << a.text.toStdString()
                           << "\" is also \"" << there->second.toStdString() << "\"";
    }
    for (const Accelerator& a : accelerators) {
        SCOPED_TRACE(a.text.toStdString());
        ShortcutCatcher catcher;
        QWidget* focused = QApplication::focusWidget() && QApplication::focusWidget()->window() == window
                               ? QApplication::focusWidget()
                               : window;
        const QKeyCombination combination = a.keys[0];
        QTest::keyClick(focused, combination.key(), combination.keyboardModifiers());
        EXPECT_EQ(catcher.reached, QList<QObject*>{a.control});
        EXPECT_FALSE(catcher.ambiguous);
    }
}

class Screens : public ::testing::Test {
protected:
    static void SetUpTestSuite() { module::startUp(); }
    static void TearDownTestSuite() { module::libExit(); }

    void TearDown() override { close(); }

    // The module as the host starts it, with `language` in the session's
    // parameters, and the trial balance screen shown.
    void open(int language) {
        close();
        host = std::make_unique<HostSession>(fixtures::freshDemoCopy());
        host->writeRow("*BDE*LANGUAGE", std::to_string(language), 1);
        module::dbSync(host->handle);
        ui::Application::instance().setExceptionHook([this](const std::exception& e) { errors << e.what(); });
        const int year = int(host->ownerNumber("select to_number(value) from suite.settings where name = 'DEMO_YEAR'"));
        screen = std::make_unique<TF_RelBalancete>();
        screen->NumEdit3->setValue(1);
        screen->NumEdit2->setValue(year);
        screen->show();
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    }

    void close() {
        screen.reset();
        ui::Application::instance().setExceptionHook(nullptr);
        if (DataModule_Library) DataModule_Library->Database1.close();
        host.reset();
    }

    using Visit = std::function<void(const QString& name, QWidget* window, Owner owner)>;

    // Runs `open` (which blocks in a modal loop), visits the modal window
    // it shows, then `inside` with it (which may open more), and closes it.
    void modal(const QString& name, Owner owner, const Visit& visit, const std::function<void()>& open,
               const std::function<void(QWidget*)>& inside = {}) {
        QWidget* outer = QApplication::activeModalWidget();
        bool seen = false;
        fixtures::onNextModal(
            [&](QWidget* window) {
                seen = true;
                window->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << name.toStdString();
                QTest::qWait(50);
                visit(name, window, owner);
                if (inside) inside(window);
                if (auto* box = qobject_cast<QMessageBox*>(window))
                    box->buttons().constLast()->click();
                else if (auto* dialog = qobject_cast<QDialog*>(window))
                    dialog->reject();
                else
                    window->close();
            },
            10000, outer);
        open();
        EXPECT_TRUE(seen) << name.toStdString() << " was not shown";
    }

    // A pop-up menu of `owner`, shown where the user would open it.
    void menu(const QString& name, Owner owner, const Visit& visit, QMenu* menu, QWidget* at) {
        menu->popup(at->mapToGlobal(at->rect().center()));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        visit(name, menu, owner);
        menu->hide();
    }

    // Every screen and dialog of the module, in the language of the session.
    void visitAll(const Visit& visit) {
        visit("balancete", screen.get(), Owner::Module);
        std::unique_ptr<QMenu> edit(screen->Edit1->createStandardContextMenu());
        menu("menu-edicao", Owner::Qt, visit, edit.get(), screen->Edit1);

        modal("pesquisa-filial", Owner::Module, visit, [&] { screen->b_filial->click(); });

        modal("exportar", Owner::Module, visit, [&] { screen->B_Exportar->click(); }, [&](QWidget* w) {
            auto* dialog = static_cast<TF_RelatorioExportar*>(w);
            modal("salvar-como", Owner::Qt, visit, [&] { dialog->b_arquivo->click(); });
            dialog->caminho->clear();
            modal("sem-caminho", Owner::Module, visit, [&] { dialog->B_Localiza->click(); });
            dialog->cxComboFormaExportar->setCurrentIndex(0);
            dialog->caminho->setText(QString::fromStdString(fixtures::scratchDir()) + "/balancete.xlsx");
            modal("exportacao-concluida", Owner::Module, visit, [&] { dialog->B_Localiza->click(); });
            QFile::remove(exportedPdf());
            dialog->cxComboFormaExportar->setCurrentIndex(1);
            dialog->caminho->setText(QString(exportedPdf()).chopped(4));  // the dialog adds ".pdf"
            modal("pdf-exportado", Owner::Module, visit, [&] { dialog->B_Localiza->click(); });
        });

        modal("visualizacao", Owner::Module, visit, [&] { screen->B_Visualiza->click(); }, [&](QWidget* w) {
            auto* preview = static_cast<TF_Preview*>(w);
            menu("visualizacao-menu", Owner::Module, visit, preview->PopupMenu1, preview->ppViewer1);
        });

        screen->ppRelatorio.setShowPrintDialog(true);
        modal("imprimir", Owner::Qt, visit, [&] { screen->B_Imprime->click(); });

        modal("erro", Owner::Module, visit,
              [&] { F_Erro->Translate(nullptr, std::runtime_error("ORA-01722: invalid number")); },
              [&](QWidget*) { menu("erro-menu", Owner::Module, visit, F_Erro->PopupMenu1, F_Erro->Memo1); });
    }

    static QString exportedPdf() { return QString::fromStdString(fixtures::scratchDir()) + "/balancete.pdf"; }

    std::unique_ptr<HostSession> host;
    std::unique_ptr<TF_RelBalancete> screen;
    QStringList errors;
};

}  // namespace

// English first: what Qt's dialogs show in English is what they must not
// show in the other two languages.
TEST_F(Screens, PicturesInEveryLanguageAndNoEnglishInPortugueseOrSpanish) {
    std::map<QString, std::map<QString, QString>> english;  // window -> key -> text
    for (int language : {3, 1, 2}) {
        SCOPED_TRACE(languageFolder(language));
        open(language);
        const QString folder = QString::fromStdString(fixtures::buildDir()) + "/tests/screenshots/" +
                               languageFolder(language);
        QDir().mkpath(folder);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        // English texts of the module's translation table that this language
        // says otherwise.
        QStringList untranslated;
        const ui::TranslationTable& table = screen->siLang_F_Print_Form5;
        for (const QString& key : table.keys())
            if (plain(table.text(key, 3)) != plain(table.text(key, language))) untranslated << plain(table.text(key, 3));

        QStringList shots;
        visitAll([&](const QString& name, QWidget* window, Owner owner) {
            SCOPED_TRACE(name.toStdString());
            shots << name;
            EXPECT_TRUE(window->grab().save(folder + "/" + name + ".png"));
            const std::vector<Shown> texts = textsOf(window);
            EXPECT_FALSE(texts.empty());
            if (language == 3) {
                for (const Shown& s : texts) english[name][s.key] = s.text;
                return;
            }
            for (const Shown& s : texts) {
                EXPECT_FALSE(untranslated.contains(s.text)) << s.key.toStdString() << ": " << s.text.toStdString();
                if (owner != Owner::Qt || neutral(s.text, language)) continue;
                const auto there = english[name].find(s.key);
                if (there != english[name].end()) {
                    EXPECT_NE(s.text, there->second) << "English in " << s.key.toStdString();
                }
            }
        });
        EXPECT_EQ(shots.size(), 13) << shots.join(", ").toStdString();
        // The exported report is kept beside the pictures.
        QFile::remove(folder + "/balancete.pdf");
        EXPECT_TRUE(QFile::copy(exportedPdf(), folder + "/balancete.pdf"));
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
        // Qt's own texts (here its Save button) follow the language.
        const QString save = QCoreApplication::translate("QPlatformTheme", "Save");
        EXPECT_EQ(save, language == 1 ? "Salvar" : language == 2 ? "Guardar" : "Save");
    }
}

// Each window's accelerators are its own in each language, and pressing one
// reaches its control, also in English where "Exit" took Export's letter.
TEST_F(Screens, EveryAcceleratorReachesItsControlInEveryLanguage) {
    for (int language : {1, 2, 3}) {
        SCOPED_TRACE(languageFolder(language));
        open(language);
        int windows = 0;
        visitAll([&](const QString& name, QWidget* window, Owner owner) {
            // Qt's own dialogs take their letters from Qt's catalogues; a
            // menu's letters act inside the open menu only.
            if (owner == Owner::Qt || qobject_cast<QMenu*>(window)) return;
            ++windows;
            checkAccelerators(name, window);
        });
        EXPECT_EQ(windows, 8);
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    }
}

// The trial balance, the export dialog and the error dialog open in the
// middle of the screen, not over the hidden window that owns them.
TEST_F(Screens, TheScreensAndTheErrorDialogOpenCentred) {
    open(1);
    const auto centred = [](const QString& name, QWidget* window) {
        SCOPED_TRACE(name.toStdString());
        const QPoint middle = window->screen()->availableGeometry().center();
        const QPoint centre = window->frameGeometry().center();
        EXPECT_LE((centre - middle).manhattanLength(), 2) << centre.x() << "," << centre.y();
    };
    centred("balancete", screen.get());
    visitAll([&](const QString& name, QWidget* window, Owner) {
        if (name == "exportar" || name == "erro") centred(name, window);
    });
    // Shown again, the error dialog is where it was.
    F_Erro->move(F_Erro->pos() + QPoint(40, 30));
    const QPoint moved = F_Erro->pos();
    modal("erro", Owner::Module, [&](const QString&, QWidget* window, Owner) { EXPECT_EQ(window->pos(), moved); },
          [&] { F_Erro->Translate(nullptr, std::runtime_error("ORA-01722: invalid number")); });
}
