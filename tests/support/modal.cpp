#include "modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace fixtures {

void onNextModal(std::function<void(QWidget*)> action, int timeoutMs, QWidget* except) {
    auto timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QPointer<QWidget> skip(except);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action, timeoutMs, skip]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != skip.data() && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

void answerNextBox(const QString& buttonKey, SeenBox* seen, int timeoutMs) {
    onNextModal(
        [buttonKey, seen](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) return;
            if (seen) {
                seen->title = box->windowTitle();
                seen->text = box->text();
                seen->shown = true;
            }
            if (auto* b = box->findChild<QAbstractButton*>(buttonKey))
                b->click();
            else
                box->reject();
        },
        timeoutMs);
}

}  // namespace fixtures
