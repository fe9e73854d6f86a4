/*
 * Tests how a single screen handles Enter and Esc and what its exit button looks like. TF_Teste
 * puts two edits and a memo into the client area and counts the calls of B_SairClick, the handler
 * that both Esc and the button reach. The bare TF_Global_Form5 serves as the contrast: there,
 * neither key does anything.
 */
#include <gtest/gtest.h>
#include <modal.h>

#include "forms/C_Form5.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A screen as the module's single screens are made: controls in the client
// area, FormCreate at the end of the constructor.
class TF_Teste : public TF_Single_Form5 {
public:
    QLineEdit* Edit1 = new QLineEdit;
    QLineEdit* Edit2 = new QLineEdit;
    QPlainTextEdit* Memo1 = new QPlainTextEdit;
    int sairClicks = 0;
    // When set, the click is only counted and the screen stays open.
    bool overrideSair = false;

    TF_Teste() {
        auto* layout = new QVBoxLayout(ClientArea);
        // The tests expect Enter to follow this order: Edit1, Memo1, Edit2 and back to Edit1. The
        // casts give the list one element type, without which it could not be deduced.
        for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Memo1), static_cast<QWidget*>(Edit2)})
            layout->addWidget(w);
        FormCreate(this);
    }
    void B_SairClick(QObject* Sender) override {
        ++sairClicks;
        if (!overrideSair) TF_Single_Form5::B_SairClick(Sender);
    }
    using TF_Single_Form5::rebindSair;
};

// Simulated keys and focus checks need an active window.
void showActive(QWidget& w) {
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

TEST(SingleForm, EnterMovesToTheNextFieldButAMemoKeepsIt) {
    TF_Teste f;
    showActive(f);
    f.Edit1->setFocus();
    QSignalSpy returnPressed(f.Edit1, &QLineEdit::returnPressed);
    QTest::keyClick(f.Edit1, Qt::Key_Return);
    EXPECT_TRUE(f.Memo1->hasFocus());
    EXPECT_EQ(returnPressed.count(), 0);  // the edit never saw the key

    QTest::keyClicks(f.Memo1, "a");
    QTest::keyClick(f.Memo1, Qt::Key_Return);
    QTest::keyClicks(f.Memo1, "b");
    EXPECT_EQ(f.Memo1->toPlainText(), "a\nb");
    EXPECT_TRUE(f.Memo1->hasFocus());

    f.Edit2->setFocus();
    QTest::keyClick(f.Edit2, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(f.Edit1->hasFocus());  // around the tab order
}

TEST(SingleForm, EscClosesThroughTheExitButton) {
    TF_Teste f;
    // exec() blocks until the dialog closes, so the key press has to be arranged beforehand. It
    // goes to the focused control, or to the window if none has the focus.
    fixtures::onNextModal([](QWidget* w) { QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape); });
    f.Edit1->setFocus();
    f.exec();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.sairClicks, 1);
}

TEST(SingleForm, EscRunsWhatTheExitButtonRuns) {
    TF_Teste f;
    f.overrideSair = true;
    showActive(f);
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_EQ(f.sairClicks, 1);
    EXPECT_TRUE(f.isVisible());

    int rebound = 0;
    // Replaces the handler for both ways in: Esc and the button add one each, and sairClicks stays
    // at 1.
    f.rebindSair([&] { ++rebound; });
    QTest::keyClick(&f, Qt::Key_Escape);
    f.B_Sair->click();
    EXPECT_EQ(rebound, 2);
    EXPECT_EQ(f.sairClicks, 1);
}

TEST(GlobalForm, EscAndEnterDoNothingOnTheBareLayout) {
    TF_Global_Form5 f;
    auto* edit = new QLineEdit(f.ClientArea);
    showActive(f);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    // The result is still 0 and the window still open, so Esc was not treated as a cancel.
    EXPECT_EQ(f.result(), 0);
}

TEST(SingleForm, ToolBarAndExitButtonAsDesigned) {
    TF_Teste f;
    auto* sair = f.findChild<ui::SpeedButton*>("B_Sair");
    ASSERT_NE(sair, nullptr);
    EXPECT_EQ(sair->text(), "&Sair");
    EXPECT_EQ(sair->toolTip(), "Fechar a tela");
    EXPECT_EQ(sair->size(), QSize(65, 26));
    // Without focus of its own, the button does not pull it from the field being edited.
    EXPECT_EQ(sair->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(f.findChild<QWidget*>("Panel_ToolBar")->height(), 37);
    EXPECT_EQ(f.findChild<QAction*>("Sair1")->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(f.windowTitle(), "<Inserir um Título>");
}

}  // namespace
