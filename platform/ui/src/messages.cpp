/*
 * Shows modal message boxes and returns the button that was chosen. The public functions pick a
 * caption and an icon and pass them to run, which builds the box, waits for it and maps the
 * clicked widget back to a Button value. Captions and button labels come from one shared map,
 * looked up by fixed English keys, so changing the map's values changes the boxes opened
 * afterwards.
 */
#include "ui/messages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <algorithm>

namespace ui {

// Returned by reference so that callers can replace the values; the keys must stay, as buttonKey
// and messageDlg look them up. An ampersand marks the letter that works as the shortcut, and it
// differs between Yes, No and their to-all forms.
QMap<QString, QString>& messageTexts() {
    static QMap<QString, QString> texts{
        {"Warning", "Warning"},   {"Error", "Error"},       {"Information", "Information"},
        {"Confirm", "Confirm"},   {"Yes", "&Yes"},          {"No", "&No"},
        {"OK", "OK"},             {"Cancel", "Cancel"},     {"Abort", "&Abort"},
        {"Retry", "&Retry"},      {"Ignore", "&Ignore"},    {"All", "&All"},
        {"No To All", "N&o to All"}, {"Yes To All", "Yes to &All"}, {"Help", "&Help"},
    };
    return texts;
}

QString buttonKey(Button button) {
    switch (button) {
    case Button::OK: return "OK";
    case Button::Cancel: return "Cancel";
    case Button::Abort: return "Abort";
    case Button::Retry: return "Retry";
    case Button::Ignore: return "Ignore";
    case Button::Yes: return "Yes";
    case Button::No: return "No";
    case Button::All: return "All";
    case Button::NoToAll: return "No To All";
    case Button::YesToAll: return "Yes To All";
    case Button::Help: return "Help";
    case Button::None: break;
    }
    return QString();
}

namespace {

// The role tells Qt where to place the button on each platform; the result of the box does not
// depend on it.
QMessageBox::ButtonRole roleOf(Button b) {
    switch (b) {
    case Button::OK:
    case Button::Yes:
    case Button::YesToAll:
    case Button::All:
        return QMessageBox::AcceptRole;
    case Button::No:
    case Button::NoToAll:
        return QMessageBox::NoRole;
    case Button::Cancel:
    case Button::Abort:
        return QMessageBox::RejectRole;
    case Button::Help:
        return QMessageBox::HelpRole;
    default:
        return QMessageBox::ActionRole;
    }
}

}  // namespace

int captionWidth(const QString& caption) {
    // The window manager's title font is not known here: a bold face of at
    // least 11 points covers the usual ones. The extra room is for the
    // window's icon and its buttons, which share the title bar.
    QFont font = QApplication::font();
    font.setBold(true);
    // A font set in pixels reports a point size of -1; it keeps its size and only turns bold.
    if (font.pointSizeF() > 0) font.setPointSizeF(std::max<qreal>(font.pointSizeF(), 11));
    constexpr int kTitleBarExtras = 150;
    return QFontMetrics(font).horizontalAdvance(caption) + kTitleBarExtras;
}

namespace {

Button run(const QString& text, const QString& caption, Icon icon, std::initializer_list<Button> buttons) {
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName("MessageBox");
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::None: break;
    }
    QList<std::pair<QAbstractButton*, Button>> made;
    for (Button b : buttons) {
        QPushButton* pb = box.addButton(messageTexts().value(buttonKey(b)), roleOf(b));
        // The object name is the untranslated key, so a button can be found whatever its label
        // says.
        pb->setObjectName(buttonKey(b));
        made.append({pb, b});
        // The first button listed is the default, so the caller's order decides which one Enter
        // presses.
        if (made.size() == 1) box.setDefaultButton(pb);
    }
    // Esc answers with Cancel, No or the only button, as the platform's boxes do.
    for (Button preferred : {Button::Cancel, Button::No, Button::OK})
        for (auto& [pb, b] : made)
            if (b == preferred && !box.escapeButton()) box.setEscapeButton(pb);
    // A box sizes itself by its text and buttons only; a long caption would
    // be cut in its title bar. (Set last: setting the icon lays the box out anew.)
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(captionWidth(caption), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
    // The buttons belong to the box, so the comparison has to happen before it goes out of scope.
    // If none of them was clicked, the answer is None.
    for (auto& [pb, b] : made)
        if (box.clickedButton() == pb) return b;
    return Button::None;
}

}  // namespace

// The type sets both the icon and the caption. Confirmation takes its caption from the key Confirm
// and shows the question icon.
Button messageDlg(const QString& text, MsgType type, std::initializer_list<Button> buttons) {
    switch (type) {
    case MsgType::Warning: return run(text, messageTexts().value("Warning"), Icon::Warning, buttons);
    case MsgType::Error: return run(text, messageTexts().value("Error"), Icon::Error, buttons);
    case MsgType::Information:
        return run(text, messageTexts().value("Information"), Icon::Information, buttons);
    case MsgType::Confirmation: return run(text, messageTexts().value("Confirm"), Icon::Question, buttons);
    }
    return Button::None;
}

Button messageBox(const QString& text, const QString& caption, Icon icon, std::initializer_list<Button> buttons) {
    return run(text, caption, icon, buttons);
}

// The caption is the application's name, but the icon is the error one, whatever the text says.
void showMessage(const QString& text) {
    run(text, QApplication::applicationName(), Icon::Error, {Button::OK});
}

void beep() { QApplication::beep(); }

}  // namespace ui
