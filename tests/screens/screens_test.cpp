// The module's screens and dialogs as a user sees them in each language:
// every one is opened as the user opens it, its picture is kept under
// tests/screenshots of the build folder, its texts are checked for words of
// another language (Qt's English in Portuguese and Spanish, the module's
// Portuguese in Spanish and English), and each accelerator (Alt and the
// underlined letter) is pressed and must reach its own control.
#include "host_session.h"

#include "balancete/U_RelBalancete.h"
#include "errors/U_Erro.h"
#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/C_PesquisaGlobal5Report.h"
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
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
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
                if (!header->isSectionHidden(i))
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
        {"OK", "PDF", "Zoom", "Excel", "Normal", "Local"},                         // Portuguese
        {"OK", "PDF", "Zoom", "Excel", "Normal", "Local", "No", "Error", "Color"}, // Spanish
    };
    // Names of units.
    static const QStringList units = {"Didot (DD)", "Cicero (CC)"};
    return same[language - 1].contains(text) || units.contains(text);
}

// The module's texts in the three languages as its translation tables hold
// them, '&' and outer blanks removed; a "%1" stands for any text.
using Items = std::vector<std::array<QString, 3>>;

Items itemsOfTables() {
    Items items;
    for (ui::TranslationTable* table : DataModule_Library->siLangDispatcher_Main.tables())
        for (const QString& key : table->keys())
            items.push_back({plain(table->text(key, 1)), plain(table->text(key, 2)), plain(table->text(key, 3))});
    return items;
}

bool matches(const QString& pattern, const QString& text) {
    if (!pattern.contains('%')) return pattern == text;
    QStringList parts = pattern.split(QRegularExpression("%\\d"));
    for (QString& part : parts) part = QRegularExpression::escape(part);
    return QRegularExpression("^" + parts.join(".*") + "$").match(text).hasMatch();
}

// Whether `text` is the word of both languages `a` and `b` by the tables
// ("Empresa" is Portuguese and Spanish), or needs no translation at all.
bool sameInBoth(const QString& text, int a, int b, const Items& items) {
    static const QRegularExpression letters("[A-Za-zÀ-ÿ]{2,}");
    static const QStringList everywhere = {"OK", "PDF", "Excel", "Zoom"};
    if (!letters.match(text).hasMatch() || everywhere.contains(text)) return true;
    for (const auto& item : items)
        if (matches(item[a - 1], text) && matches(item[b - 1], text)) return true;
    return false;
}

// Data shown as the database holds it (the company list), and the paper
// sizes of the printer's properties as their standards name them ("A4
// Extra", "ANSI C"): the same in every language.
bool isData(const QString& key) {
    return key.startsWith("ui::LookupCombo#") || key.startsWith("QComboBox#pageSizeCombo@");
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

    // Presses `button` of the window `name` and visits the message box it shows.
    void message(const QString& name, const Visit& visit, QAbstractButton* button) {
        modal(name, Owner::Module, visit, [&] { button->click(); });
    }

    // The print dialog with its options shown, each tab of them, and its
    // printer's properties when the printer has any.
    void printDialog(const Visit& visit) {
        screen->ppRelatorio.setShowPrintDialog(true);
        modal("imprimir", Owner::Qt, visit, [&] { screen->B_Imprime->click(); }, [&](QWidget* w) {
            const QString more = QCoreApplication::translate("QPrintDialog", "&Options >>");
            for (auto* b : w->findChildren<QPushButton*>())
                if (b->text() == more && b->isVisible()) b->click();
            int tab = 0;
            for (auto* tabs : w->findChildren<QTabWidget*>()) {
                if (!tabs->isVisibleTo(w)) continue;
                for (int i = 0; i < tabs->count(); ++i) {
                    tabs->setCurrentIndex(i);
                    visit(QString("imprimir-opcoes-%1").arg(++tab), w, Owner::Qt);
                }
            }
            auto* properties = w->findChild<QPushButton*>("properties");
            if (properties && properties->isEnabled() && properties->isVisible())
                modal("imprimir-propriedades", Owner::Qt, visit, [&] { properties->click(); });
        });
    }

    // The lookups as their callers open them: the branch lookup of the
    // screen, the others over the same branches; with their menus and the
    // report lookup's refusal.
    void lookups(const Visit& visit) {
        modal("pesquisa-filial", Owner::Module, visit, [&] { screen->b_filial->click(); }, [&](QWidget*) {
            menu("pesquisa-filial-menu", Owner::Module, visit, F_PesquisaGlobal5->PopupMenu1, F_PesquisaGlobal5->DBGrid1);
        });
        const QString branches = QString("SELECT \"Código\", \"Razão Social\", 1 ATIVO FROM (%1)")
                                     .arg(QString::fromStdString(fixtures::readCorpus("branch_lookup.sql")).trimmed())
                                     .replace("{CODIGO_EMPRESA}", "1");
        modal("pesquisa-2", Owner::Module, visit,
              [&] { F_PesquisaGlobal2->Open(QString(branches).replace("1 ATIVO", "1 X"), 1, 2, 1, pgWordSearch); });
        F_PesquisaGlobal->Query.setSql({"select codigo_empresa \"Código\", razao_social \"Razão Social\" from "
                                        "korva.empresas_permitidas where upper(razao_social) like :WordSearch"});
        F_PesquisaGlobal->WordSearch = true;
        modal("pesquisa-1", Owner::Module, visit, [&] { F_PesquisaGlobal->Open(); });
        TParametrosPesquisa& p = F_PesquisaGlobal5Report->parametrosPesquisa;
        modal("pesquisa-relatorio", Owner::Module, visit,
              [&] {
                  p.Sql = "SELECT 0 SEL, " + branches.mid(7);
                  p.utilizaMultiplasSelecao = true;
                  F_PesquisaGlobal5Report->Open();
              },
              // Unticking "Ativos", the only one ticked, is refused.
              [&](QWidget*) { message("pesquisa-relatorio-situacao", visit, F_PesquisaGlobal5Report->chkAtivos); });
    }

    // Every screen, dialog and message of the module, in the language of
    // the session.
    void visitAll(const Visit& visit) {
        visit("balancete", screen.get(), Owner::Module);
        std::unique_ptr<QMenu> edit(screen->Edit1->createStandardContextMenu());
        menu("menu-edicao", Owner::Qt, visit, edit.get(), screen->Edit1);

        // The run's refusals.
        const QString branches = screen->MemoFilial->toPlainText();
        screen->MemoFilial->clear();
        message("filial-vazia", visit, screen->B_Visualiza);
        screen->MemoFilial->setPlainText("0\n9");
        message("filial-nao-cadastrada", visit, screen->B_Visualiza);
        screen->MemoFilial->setPlainText(branches);
        screen->NumEdit3->setValue(13);
        message("mes-invalido", visit, screen->B_Visualiza);
        screen->NumEdit3->setValue(1);

        lookups(visit);

        modal("exportar", Owner::Module, visit, [&] { screen->B_Exportar->click(); }, [&](QWidget* w) {
            auto* dialog = static_cast<TF_RelatorioExportar*>(w);
            modal("salvar-como", Owner::Qt, visit, [&] { dialog->b_arquivo->click(); });
            dialog->caminho->clear();
            message("sem-caminho", visit, dialog->B_Localiza);
            dialog->cxComboFormaExportar->setCurrentIndex(0);
            dialog->caminho->setText(QString::fromStdString(fixtures::scratchDir()) + "/balancete.xlsx");
            message("exportacao-concluida", visit, dialog->B_Localiza);
            dialog->caminho->setText(QString::fromStdString(fixtures::scratchDir()) + "/nao/existe.xlsx");
            message("erro-ao-gerar", visit, dialog->B_Localiza);
            QFile::remove(exportedPdf());
            dialog->cxComboFormaExportar->setCurrentIndex(1);
            dialog->caminho->setText(exportedPdf());
            message("pdf-exportado", visit, dialog->B_Localiza);
            message("sobrescrever", visit, dialog->B_Localiza);  // No: the file stays
        });

        modal("visualizacao", Owner::Module, visit, [&] { screen->B_Visualiza->click(); }, [&](QWidget* w) {
            auto* preview = static_cast<TF_Preview*>(w);
            menu("visualizacao-menu", Owner::Module, visit, preview->PopupMenu1, preview->ppViewer1);
        });

        printDialog(visit);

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

// Every window is visited in the three languages, then compared: at the same
// place of the same window, Qt's English must not show in Portuguese or
// Spanish, and the module's Portuguese must not show in Spanish or English,
// unless the module's tables give both languages the same word.
TEST_F(Screens, PicturesInEveryLanguageAndNoWordOfAnother) {
    // language -> window -> key -> text
    std::map<int, std::map<QString, std::map<QString, QString>>> shown;
    std::map<QString, Owner> owners;
    Items items;
    for (int language : {1, 2, 3}) {
        SCOPED_TRACE(languageFolder(language));
        open(language);
        const QString folder = QString::fromStdString(fixtures::buildDir()) + "/tests/screenshots/" +
                               languageFolder(language);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QStringList shots;
        visitAll([&](const QString& name, QWidget* window, Owner owner) {
            SCOPED_TRACE(name.toStdString());
            shots << name;
            owners[name] = owner;
            EXPECT_TRUE(window->grab().save(folder + "/" + name + ".png"));
            const std::vector<Shown> texts = textsOf(window);
            EXPECT_FALSE(texts.empty());
            for (const Shown& t : texts) shown[language][name][t.key] = t.text;
            // The tables of the windows open now (the export dialog's, the preview's).
            for (auto& item : itemsOfTables()) items.push_back(item);
        });
        for (const char* name : {"balancete", "filial-vazia", "filial-nao-cadastrada", "pesquisa-filial", "pesquisa-1",
                                 "pesquisa-2", "pesquisa-relatorio", "pesquisa-relatorio-situacao", "exportar",
                                 "sem-caminho", "exportacao-concluida", "erro-ao-gerar", "pdf-exportado",
                                 "sobrescrever", "visualizacao", "imprimir", "imprimir-opcoes-1", "erro"})
            EXPECT_TRUE(shots.contains(name)) << name;
        // The exported report is kept beside the pictures.
        QFile::remove(folder + "/balancete.pdf");
        EXPECT_TRUE(QFile::copy(exportedPdf(), folder + "/balancete.pdf"));
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
        // Qt's own texts (here its Save button) follow the language.
        const QString save = QCoreApplication::translate("QPlatformTheme", "Save");
        EXPECT_EQ(save, language == 1 ? "Salvar" : language == 2 ? "Guardar" : "Save");
    }

    // The texts `language` shows where `other` shows the same.
    const auto check = [&](int language, int other, Owner owner) {
        for (const auto& [name, texts] : shown[language]) {
            if (owners[name] != owner) continue;
            for (const auto& [key, text] : texts) {
                const auto there = shown[other][name].find(key);
                if (there == shown[other][name].end() || there->second != text || isData(key)) continue;
                const bool same = owner == Owner::Qt ? neutral(text, language) : sameInBoth(text, language, other, items);
                EXPECT_TRUE(same) << "the " << languageFolder(other) << " text in " << languageFolder(language) << "/"
                                  << name.toStdString() << ", " << key.toStdString() << ": " << text.toStdString();
            }
        }
    };
    for (int language : {1, 2}) check(language, 3, Owner::Qt);
    for (auto [language, other] : {std::pair{2, 1}, std::pair{3, 1}, std::pair{3, 2}})
        check(language, other, Owner::Module);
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
        EXPECT_EQ(windows, 17);
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    }
}

// The trial balance, the export dialog and the error dialog open in the
// middle of the screen, and the lookups in the middle of the screen that
// opens them, not over the hidden window that owns them.
TEST_F(Screens, TheScreensDialogsAndLookupsOpenCentred) {
    open(1);
    const auto centred = [](const QString& name, QWidget* window, const QPoint& middle) {
        SCOPED_TRACE(name.toStdString());
        const QPoint centre = window->frameGeometry().center();
        EXPECT_LE((centre - middle).manhattanLength(), 2) << centre.x() << "," << centre.y();
    };
    const QPoint middle = screen->screen()->availableGeometry().center();
    centred("balancete", screen.get(), middle);
    // The screen moved away from the middle: its lookups follow it.
    screen->move(screen->pos() - QPoint(150, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->frameGeometry().center() != middle; }));
    int lookups = 0;
    visitAll([&](const QString& name, QWidget* window, Owner) {
        if (name == "exportar" || name == "erro") centred(name, window, middle);
        if (name.startsWith("pesquisa-") && !qobject_cast<QMenu*>(window) && !qobject_cast<QMessageBox*>(window)) {
            ++lookups;
            centred(name, window, screen->frameGeometry().center());
        }
    });
    EXPECT_EQ(lookups, 4);
    // Shown again, the error dialog is where it was.
    F_Erro->move(F_Erro->pos() + QPoint(40, 30));
    const QPoint moved = F_Erro->pos();
    modal("erro", Owner::Module, [&](const QString&, QWidget* window, Owner) { EXPECT_EQ(window->pos(), moved); },
          [&] { F_Erro->Translate(nullptr, std::runtime_error("ORA-01722: invalid number")); });
}
