/*
 * Tests the numeric edit on two levels. The NumEditRules tests call the pure functions filterKey()
 * and valueOf() with tables of cases and need no widget. The NumEdit tests drive a real TNumEdit,
 * mostly inside a Screen, whose plain neighbours give the focus somewhere to come from and go to.
 * Keys, clicks and focus changes are simulated, so the entry, filter, range check and exit run as
 * they would for a user.
 */
#include <gtest/gtest.h>

#include "forms/NumEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

const QChar Sep(',');
// Ctrl with a letter arrives as the letter's place in the alphabet: A is 1, C is 3, V is 22 and X
// is 24.
const QChar Backspace(8), CtrlA(1), CtrlC(3), CtrlV(22), CtrlX(24);

// One call of filterKey(). The expected text is the state before the key is inserted: a key that
// passes is still to be typed at outCaret, replacing the selection if there is one.
struct KeyCase {
    const char* name;
    QString text;
    // With a selection, this is where it starts.
    int caret;
    int selLength;
    QChar key;
    int decimals;
    // expected
    QString outText;
    int outCaret;
    QChar outKey;  // null: dropped
    // Separate from a null outKey: a minus that toggles the sign is dropped silently, because its
    // work is already done in the text.
    bool beep;
};

// Two rows show the split between text and key. "12,34" with the caret at 4 and a 5 becomes
// "12,3", and the 5 typed at 4 then gives "12,35". "12345" with the caret at 2 and a separator has
// three digits behind the caret where two are allowed, so it is cut to "1234", which ends up as
// "12,34".
TEST(NumEditRules, KeyFilter) {
    const std::vector<KeyCase> cases = {
        {"a point is the decimal separator", "12", 2, 0, '.', 2, "12", 2, ',', false},
        {"a full decimal part refuses a digit at the end", "12,34", 5, 0, '5', 2, "12,34", 5, QChar(), true},
        {"a digit inside a full decimal part pushes the last one out", "12,34", 4, 0, '5', 2, "12,3", 4, '5', false},
        {"Backspace in a full decimal part is left alone", "12,34", 5, 0, Backspace, 2, "12,34", 5, Backspace, false},
        {"the separator cuts what would exceed the decimals", "12345", 2, 0, ',', 2, "1234", 2, ',', false},
        {"the separator near the end cuts nothing", "12345", 4, 0, ',', 2, "12345", 4, ',', false},
        {"a second separator moves the caret behind the first", "1,5", 0, 0, ',', 2, "1,5", 2, QChar(), false},
        {"the separator replaces a wholly selected text", "12,34", 0, 5, ',', 2, "12,34", 0, ',', false},
        {"no decimals, no separator", "12", 2, 0, ',', 0, "12", 2, QChar(), true},
        {"letters beep", "12", 2, 0, 'a', 2, "12", 2, QChar(), true},
        {"a blank beeps", "12", 2, 0, ' ', 2, "12", 2, QChar(), true},
        {"minus makes a positive value negative", "150", 1, 0, '-', 2, "-150", 2, QChar(), false},
        {"minus makes a negative value positive", "-150", 2, 0, '-', 2, "150", 1, QChar(), false},
        {"minus leaves zero alone", "0,00", 4, 0, '-', 2, "0,00", 4, QChar(), false},
        {"minus replaces a wholly selected text", "150", 0, 3, '-', 2, "150", 0, '-', false},
        {"nothing goes in front of the sign", "-5", 0, 0, '7', 2, "-5", 0, QChar(), true},
        {"but the sign may be toggled there", "-5", 0, 0, '-', 2, "5", 0, QChar(), false},
        {"a selection at the start lets digits in", "-5", 0, 1, '7', 2, "-5", 0, '7', false},
        {"clipboard keys pass", "12", 0, 0, CtrlV, 2, "12", 0, CtrlV, false},
        {"Ctrl+C at the end of a full decimal part copies without a beep", "12,34", 5, 0, CtrlC, 2, "12,34", 5, CtrlC, false},
        {"Ctrl+C inside a full decimal part pushes no digit out", "12,34", 4, 0, CtrlC, 2, "12,34", 4, CtrlC, false},
        {"Ctrl+X inside a full decimal part pushes no digit out", "12,34", 4, 0, CtrlX, 2, "12,34", 4, CtrlX, false},
        {"Ctrl+V at the end of a full decimal part is no refused digit", "12,34", 5, 0, CtrlV, 2, "12,34", 5, CtrlV, false},
        {"Ctrl+A passes to select everything", "12,34", 5, 0, CtrlA, 2, "12,34", 5, CtrlA, false},
        {"Ctrl+A passes in front of a sign", "-12", 0, 0, CtrlA, 0, "-12", 0, CtrlA, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const numedit::KeyResult r = numedit::filterKey({c.text, c.caret, c.selLength}, c.key, c.decimals, Sep);
        EXPECT_EQ(r.text, c.outText);
        EXPECT_EQ(r.caret, c.outCaret);
        EXPECT_EQ(r.key, c.outKey);
        EXPECT_EQ(r.beep, c.beep);
    }
}

// Lenient reading: points and letters are skipped, later separators are ignored, and a minus
// counts only as the very first character. So "1-2" is 12 and " -3" is 3, while text without
// digits is 0.
TEST(NumEditRules, ValueOfText) {
    const std::vector<std::pair<QString, double>> cases = {
        {"-1.234,5", -1234.5}, {"1-2", 12}, {"", 0},     {"-", 0},
        {"1,2,3", 1.23},       {"abc7", 7}, {"0,05", 0.05}, {" -3", 3},
    };
    for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(numedit::valueOf(text, Sep), value) << text.toStdString();
}

// Both images get the same format without alpha, so that comparing them compares only the visible
// colours.
QImage pixels(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// A window with the numeric edit between two plain edits.
struct Screen {
    // Owns the three edits through its layout, so the pointers below are valid as long as the
    // Screen lives.
    QWidget window;
    QLineEdit* before = new QLineEdit;
    TNumEdit* edit = new TNumEdit;
    QLineEdit* after = new QLineEdit;

    Screen() {
        edit->setObjectName("NumEdit1");
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(edit);
        layout->addWidget(after);
        window.show();
        window.activateWindow();
        // EXPECT and not ASSERT, because ASSERT returns from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // The focus starts outside the numeric edit, so a test can set values and attach spies
        // before the first entry.
        before->setFocus();
    }
    void focusEdit() {
        edit->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(edit->hasFocus());
    }
};

TEST(NumEdit, TypedKeysGoThroughTheFilter) {
    Screen s;
    s.focusEdit();
    QTest::keyClicks(s.edit, "12.34");
    EXPECT_EQ(s.edit->text(), "12,34");
    QTest::keyClick(s.edit, Qt::Key_5);  // caret at the end: refused
    EXPECT_EQ(s.edit->text(), "12,34");
    // Moves the caret from 5 to 4, inside the decimals. The same digit that was just refused now
    // pushes out the 4.
    QTest::keyClick(s.edit, Qt::Key_Left);
    QTest::keyClick(s.edit, Qt::Key_5);
    EXPECT_EQ(s.edit->text(), "12,35");
    EXPECT_EQ(s.edit->cursorPosition(), 5);
    // The sign is toggled with the caret at the end; it need not be typed in front.
    QTest::keyClick(s.edit, Qt::Key_Minus);
    EXPECT_EQ(s.edit->text(), "-12,35");
    EXPECT_DOUBLE_EQ(s.edit->Value(), -12.35);
    QTest::keyClick(s.edit, Qt::Key_A);
    EXPECT_EQ(s.edit->text(), "-12,35");
}

TEST(NumEdit, TheTextNeverOutgrowsTheVisibleWidth) {
    Screen s;
    s.edit->setFixedWidth(60);
    s.focusEdit();
    QTest::keyClicks(s.edit, "12345678901234567890");
    const int kept = int(s.edit->text().size());
    // How many digits fit depends on the font, so only loose bounds are given: some were accepted
    // and some refused.
    EXPECT_GT(kept, 3);
    EXPECT_LT(kept, 20);
    EXPECT_EQ(s.edit->text(), QString("12345678901234567890").left(kept));
    // Keys that replace or remove still work when it is full.
    QTest::keyClick(s.edit, Qt::Key_Backspace);
    // The Backspace freed one place, and the sign takes it.
    QTest::keyClick(s.edit, Qt::Key_Minus);
    EXPECT_EQ(s.edit->text(), "-" + QString("12345678901234567890").left(kept - 1));
}

TEST(NumEdit, KeyPressHandlerRunsBeforeTheFilter) {
    Screen s;
    s.edit->setOnKeyPress([](QObject*, QChar& key) {
        // The handler gets the key by reference. The filter would refuse an x, so the 7 proves
        // that it sees the changed key; a null key is dropped.
        if (key == 'x') key = '7';
        if (key == '9') key = QChar();
    });
    s.focusEdit();
    QTest::keyClicks(s.edit, "x9x");
    EXPECT_EQ(s.edit->text(), "77");
}

TEST(NumEdit, FocusShowsThePlainNumberSelectedAndLeavingPaintsItFormatted) {
    Screen s;
    s.edit->setText("1.234.567,8");
    QSignalSpy entered(s.edit, &TNumEdit::entered);
    s.focusEdit();
    // On entry the grouping points go and the decimals are filled up to two.
    EXPECT_EQ(s.edit->text(), "1234567,80");
    EXPECT_EQ(s.edit->selectedText(), "1234567,80");
    EXPECT_EQ(entered.count(), 1);

    s.after->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(s.edit->displayText(), "1.234.567,80");
    // What the control draws is what a plain edit shows for that text, in
    // every alignment.
    for (Qt::Alignment a : {Qt::AlignRight, Qt::AlignLeft, Qt::AlignHCenter}) {
        SCOPED_TRACE(int(a));
        s.edit->setAlignment(a);
        // Set again in each round, since the previous one ended with it switched off.
        s.edit->setShowSeparator(true);
        QLineEdit reference;
        reference.setAlignment(a);
        reference.setText("1.234.567,80");
        // The reference is in no layout and has to be given the same size, or the images could not
        // match.
        reference.resize(s.edit->size());
        EXPECT_EQ(pixels(s.edit), pixels(&reference));
        s.edit->setShowSeparator(false);
        reference.setText("1234567,80");
        EXPECT_EQ(pixels(s.edit), pixels(&reference));
    }
}

TEST(NumEdit, ValueAndDecimalsRewriteTheText) {
    TNumEdit edit;
    edit.setValue(-1234.5);
    EXPECT_EQ(edit.text(), "-1234,50");
    edit.setDecimals(0);
    // A half is rounded away from zero: -1234.5 becomes -1235. The rounding is final, and three
    // decimals later bring back only zeros.
    EXPECT_EQ(edit.text(), "-1235");
    edit.setDecimals(3);
    EXPECT_EQ(edit.text(), "-1235,000");
}

// The limits themselves are allowed, as 12 in 1..12 shows. Only when both are 0 is there no check:
// with 1980 and 0 the maximum of 0 still counts, so 2024 is refused.
TEST(NumEdit, RangeIsCheckedOnExit) {
    struct RangeCase {
        double min, max, value;
        bool allowed;
    };
    const std::vector<RangeCase> cases = {
        {1, 12, 13, false}, {1, 12, 12, true}, {1, 12, 0, false}, {1980, 0, 2024, false}, {0, 0, -5, true},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " with " << c.value);
        Screen s;
        s.edit->setDecimals(0);
        s.edit->setMinValue(c.min);
        s.edit->setMaxValue(c.max);
        s.edit->setValue(c.value);
        QSignalSpy outOfRange(s.edit, &TNumEdit::outOfRange);
        QSignalSpy exited(s.edit, &TNumEdit::exited);
        s.focusEdit();
        // End removes the selection made on entry, so a selection found after the refusal was made
        // by the refusal.
        QTest::keyClick(s.edit, Qt::Key_End);
        QTest::keyClick(s.edit, Qt::Key_Tab);
        EXPECT_EQ(s.after->hasFocus(), c.allowed);
        EXPECT_EQ(s.edit->hasFocus(), !c.allowed);
        EXPECT_EQ(outOfRange.count(), c.allowed ? 0 : 1);
        // A refused exit is not reported as an exit; the two signals exclude each other here.
        EXPECT_EQ(exited.count(), c.allowed ? 1 : 0);
        if (!c.allowed) {
            EXPECT_EQ(s.edit->selectedText(), s.edit->text());
        }
    }
}

// Nothing is connected to outOfRange, so keeping the focus is the control's own doing. It holds
// for a mouse focus change as well as for Tab.
TEST(NumEdit, WithoutAnOutOfRangeHandlerTheFocusStaysToo) {
    Screen s;
    s.edit->setDecimals(0);
    s.edit->setMinValue(1);
    s.edit->setMaxValue(12);
    s.focusEdit();
    QTest::keyClicks(s.edit, "13");
    s.after->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(s.edit->hasFocus());
    // The text is selected: corrected, it lets go.
    QTest::keyClicks(s.edit, "12");
    s.after->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(s.after->hasFocus());
    EXPECT_EQ(s.edit->Value(), 12);
}

TEST(NumEdit, AHandlerMayMoveTheFocusElsewhere) {
    Screen s;
    s.edit->setMinValue(1);
    s.edit->setMaxValue(12);
    s.edit->setValue(50);
    // The handler moves the focus while the exit is being refused. Its choice wins over both the
    // edit and the control that was asked for.
    QObject::connect(s.edit, &TNumEdit::outOfRange, [&] { s.before->setFocus(); });
    s.focusEdit();
    s.after->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(s.before->hasFocus());
}

TEST(NumEdit, AnotherWindowTakingTheFocusIsNoExit) {
    Screen s;
    s.edit->setMinValue(1);
    s.edit->setMaxValue(12);
    // Out of range on purpose: a range check on the change of window would show up in the spy.
    s.edit->setValue(50);
    QSignalSpy outOfRange(s.edit, &TNumEdit::outOfRange);
    QSignalSpy entered(s.edit, &TNumEdit::entered);
    s.focusEdit();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    s.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.window));
    EXPECT_TRUE(s.edit->hasFocus());
    EXPECT_EQ(outOfRange.count(), 0);
    // The one entry is focusEdit(); coming back to the window adds none.
    EXPECT_EQ(entered.count(), 1);
}

TEST(NumEdit, AClickOnTheUnfocusedControlSelectsAll) {
    Screen s;
    s.edit->setValue(42);
    // Pressed near the left edge, where a plain edit would just place its caret.
    QTest::mouseClick(s.edit, Qt::LeftButton, {}, QPoint(5, s.edit->height() / 2));
    EXPECT_TRUE(s.edit->hasFocus());
    EXPECT_EQ(s.edit->selectedText(), "42,00");
    // Once focused, a click places the caret as usual.
    QTest::mouseClick(s.edit, Qt::LeftButton, {}, QPoint(s.edit->width() - 3, s.edit->height() / 2));
    EXPECT_FALSE(s.edit->hasSelectedText());
}

}  // namespace
