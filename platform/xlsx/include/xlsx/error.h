#pragma once

#include <QString>
#include <stdexcept>

namespace xlsx {

// A workbook that cannot be built, written or read back; the message says why.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace xlsx
