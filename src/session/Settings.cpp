/*
 * Looks the module's settings up in the process environment afresh on each call, keeping nothing
 * between calls.
 */
#include "session/Settings.h"

#include <QFile>
#include <QProcessEnvironment>

namespace settings {

QString rolePassword() {
    const auto env = QProcessEnvironment::systemEnvironment();
    const QString file = env.value("BALANCETE_ROLE_PASSWORD_FILE");
    if (!file.isEmpty()) {
        QFile f(file);
        // A file that opens decides the result, even when it is empty; one that cannot be opened
        // falls through to the variable. Trimming drops a final newline.
        if (f.open(QIODevice::ReadOnly)) return QString::fromUtf8(f.readAll()).trimmed();
    }
    return env.value("BALANCETE_ROLE_PASSWORD").trimmed();
}

QString makerCaption() {
    const QString caption = QProcessEnvironment::systemEnvironment().value("BALANCETE_MAKER_CAPTION");
    return caption.isEmpty() ? QStringLiteral("Korva Software") : caption;
}

}  // namespace settings
