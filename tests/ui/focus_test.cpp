#include <gtest/gtest.h>
#include <ui/focus.h>
#include <ui/speedbutton.h>
#include <ui/toolbarband.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

TEST(KeyChar, WhatAKeyTypes) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        QChar expected;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, "a", 'a'},
        {Qt::Key_Comma, Qt::NoModifier, ",", ','},
        {Qt::Key_Return, Qt::NoModifier, "\r", QChar(13)},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", QChar(13)},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", QChar(27)},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", QChar(8)},
        {Qt::Key_C, Qt::ControlModifier, "", QChar(3)},
        {Qt::Key_V, Qt::ControlModifier, "\x16", QChar(22)},
        {Qt::Key_X, Qt::AltModifier, "x", QChar()},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", QChar()},
        {Qt::Key_Tab, Qt::NoModifier, "\t", QChar()},
        {Qt::Key_Left, Qt::NoModifier, "", QChar()},
        {Qt::Key_F3, Qt::NoModifier, "", QChar()},
    };
    for (const Case& c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods, c.text);
        EXPECT_EQ(ui::keyChar(e), c.expected) << c.key;
    }
}

struct Window {
    QWidget w;
    QLineEdit* first = new QLineEdit;
    QLineEdit* second = new QLineEdit;
    Window() {
        auto* layout = new QVBoxLayout(&w);
        layout->addWidget(first);
        layout->addWidget(second);
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        first->setFocus();
    }
};

TEST(KeyPreview, TheFormSeesEachKeyOnceBeforeTheControl) {
    Window win;
    QStringList seen;
    new ui::KeyPreview(&win.w, [&](QObject* sender, QChar& key) {
        seen << sender->objectName() + ":" + key;
        if (key == 'x') key = QChar();
    });
    win.first->setObjectName("first");
    QTest::keyClicks(win.first, "axb");
    EXPECT_EQ(win.first->text(), "ab");
    // Enter is not taken by the edit and travels up to the window: still one call.
    QTest::keyClick(win.first, Qt::Key_Return);
    EXPECT_EQ(seen, (QStringList{"first:a", "first:x", "first:b", "first:\r"}));
}

TEST(ControlExit, FocusMovingInsideTheWindowIsAnExitAnotherWindowIsNot) {
    Window win;
    ui::ControlEvents* events = ui::ControlEvents::of(win.first);
    EXPECT_EQ(ui::ControlEvents::of(win.first), events);
    EXPECT_TRUE(events->isActive());
    QSignalSpy exited(events, &ui::ControlEvents::exited);
    QSignalSpy entered(events, &ui::ControlEvents::entered);

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    win.w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&win.w));
    EXPECT_EQ(exited.count(), 0);
    EXPECT_EQ(entered.count(), 0);

    win.second->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(exited.count(), 1);
    win.first->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(entered.count(), 1);
}

TEST(ControlExit, ClearingTheActiveControlRunsItsExitAlsoInAnInactiveWindow) {
    Window win;
    QSignalSpy exited(ui::ControlEvents::of(win.first), &ui::ControlEvents::exited);
    ui::clearActiveControl(&win.w);
    EXPECT_EQ(exited.count(), 1);
    EXPECT_EQ(ui::activeControl(&win.w), nullptr);

    win.first->setFocus();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(ui::activeControl(&win.w), win.first);
    ui::clearActiveControl(&win.w);
    EXPECT_EQ(exited.count(), 2);
    EXPECT_EQ(ui::activeControl(&win.w), nullptr);
}

TEST(EnterAsTab, SkipsWhatCannotTakeTheFocus) {
    Window win;
    auto* disabled = new QLineEdit;
    auto* hidden = new QLineEdit;
    auto* last = new QLineEdit;
    for (QWidget* w : {static_cast<QWidget*>(disabled), static_cast<QWidget*>(hidden), static_cast<QWidget*>(last)})
        win.w.layout()->addWidget(w);
    disabled->setEnabled(false);
    hidden->hide();
    QCoreApplication::processEvents();  // controls added to a shown window show later
    win.second->setFocus();
    QChar key(13);
    ui::enterAsTab(&win.w, key);
    EXPECT_TRUE(key.isNull());
    EXPECT_TRUE(last->hasFocus());
    QChar other('a');
    ui::enterAsTab(&win.w, other);
    EXPECT_EQ(other, 'a');
    EXPECT_TRUE(last->hasFocus());
}

// The control that Enter moves to shows the same focus frame as after Tab.
TEST(EnterAsTab, TheControlReachedShowsItsFocusFrame) {
    // A fresh window for each way in: a window remembers that the keyboard moved its focus.
    const auto reached = [](const std::function<void(QWidget* form, QWidget* from)>& move) {
        QWidget form;
        auto* from = new QLineEdit(&form);
        auto* box = new QCheckBox("Ocultar contas sem movimentação", &form);
        from->setGeometry(5, 5, 200, 22);
        box->setGeometry(5, 35, 250, 22);
        form.resize(260, 62);
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        from->setFocus();
        if (move) move(&form, from);
        EXPECT_EQ(box->hasFocus(), bool(move));
        return box->grab().toImage();
    };
    const QImage none = reached({});
    const QImage byTab = reached([](QWidget*, QWidget* from) { QTest::keyClick(from, Qt::Key_Tab); });
    const QImage byEnter = reached([](QWidget* form, QWidget* from) {
        new ui::KeyPreview(form, [form](QObject*, QChar& key) { ui::enterAsTab(form, key); });
        QTest::keyClick(from, Qt::Key_Return);
    });
    EXPECT_NE(byTab, none);
    EXPECT_EQ(byEnter, byTab);
}

TEST(ToolBarBand, StripRowAndBevelWithButtonsLeftToRight) {
    QWidget screen;
    screen.resize(400, 100);
    auto* band = new ui::ToolBarBand(2, &screen);
    band->setGeometry(0, 0, 400, 37);
    auto* first = new ui::SpeedButton("first", "&Um", QString(), ui::Glyph::None);
    auto* hidden = new ui::SpeedButton("hidden", "&Dois", QString(), ui::Glyph::None);
    auto* last = new ui::ToolBarDivider("last", 8);
    for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(hidden), static_cast<QWidget*>(last)})
        band->addButton(w);
    hidden->hide();
    screen.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(band->objectName(), "Panel_ToolBar");
    EXPECT_EQ(band->topStrip()->geometry(), QRect(0, 0, 400, 5));
    EXPECT_EQ(band->row()->geometry(), QRect(0, 5, 400, 30));
    EXPECT_EQ(band->bevel()->geometry(), QRect(0, 34, 400, 3));
    EXPECT_EQ(first->parentWidget(), band->row());
    EXPECT_EQ(first->geometry(), QRect(0, 2, 65, 26));
    EXPECT_EQ(last->geometry(), QRect(65, 2, 8, 26));  // the hidden one leaves no gap
}

}  // namespace
