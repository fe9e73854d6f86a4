// Driving modal windows from a test: the action is queued before the call
// that blocks in a modal loop and runs once the modal window is up.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace fixtures {

// Runs `action` on the next modal window other than `except` that becomes
// active within `timeoutMs` (checked every 10 ms).
void onNextModal(std::function<void(QWidget*)> action, int timeoutMs = 5000, QWidget* except = nullptr);

struct SeenBox {
    QString title;
    QString text;
    bool shown = false;
};

// Answers the next message box (ui::messageDlg / ui::messageBox) by pressing
// the button whose key is `buttonKey` ("OK", "Yes", "No", "Cancel"...),
// recording its caption and text in `seen` when given.
void answerNextBox(const QString& buttonKey, SeenBox* seen = nullptr, int timeoutMs = 5000);

}  // namespace fixtures
