// Message boxes of the kinds the screens use. Captions and button texts come
// from messageTexts(), which a translation table may switch with the language.
#pragma once

#include <QMap>
#include <QString>
#include <initializer_list>

namespace ui {

enum class MsgType { Warning, Error, Information, Confirmation };
enum class Icon { None, Warning, Error, Information, Question };
enum class Button { None, OK, Cancel, Abort, Retry, Ignore, Yes, No, All, NoToAll, YesToAll, Help };

// Keys: "Warning", "Error", "Information", "Confirm" (captions) and the
// button keys of buttonKey() ("Yes", "No", "OK", "No To All"...). The values
// start as the platform's own texts; translation tables replace them.
QMap<QString, QString>& messageTexts();
QString buttonKey(Button button);

// A message dialog: the caption follows the type ("Warning", "Error",
// "Information", "Confirm", translated). Returns the button pressed
// (Button::None when closed otherwise).
Button messageDlg(const QString& text, MsgType type, std::initializer_list<Button> buttons);

// A message box with its own caption and icon.
Button messageBox(const QString& text, const QString& caption, Icon icon,
                  std::initializer_list<Button> buttons);

// The width a message box needs to show `caption` whole in its title bar;
// no box is narrower.
int captionWidth(const QString& caption);

// The platform's plain box for a message (used when no exception hook exists).
void showMessage(const QString& text);

void beep();

}  // namespace ui
