#include <gtest/gtest.h>
#include <ui/focus.h>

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

}  // namespace
