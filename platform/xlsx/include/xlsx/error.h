#pragma once

#include <QString>
#include <stdexcept>

namespace xlsx {

// A workbook that cannot be built, written or read back; the message says why.
class Error : public std::runtime_error {
public:
    // Why a file could not be written, where the user can do something about it.
    enum class Cause {
        Other,
        FolderMissing,  // path() is the folder that is not there
        NoPermission,   // path() is the file or folder that may not be written
        InUse,          // path() is the file that another program holds open
    };

    using std::runtime_error::runtime_error;
    explicit Error(const QString& message, Cause cause = Cause::Other, const QString& path = QString())
        : std::runtime_error(message.toStdString()), m_cause(cause), m_path(path) {}

    Cause cause() const { return m_cause; }
    QString path() const { return m_path; }

private:
    Cause m_cause = Cause::Other;
    QString m_path;
};

}  // namespace xlsx
