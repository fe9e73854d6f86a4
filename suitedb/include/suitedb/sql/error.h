#pragma once

#include <stdexcept>
#include <string>

namespace suitedb::sql {

// A statement or value the database refuses, with Oracle's text
// ("ORA-00942: table or view does not exist") and number.
class Error : public std::runtime_error {
public:
    Error(int code, const std::string& text);
    int code() const { return m_code; }

private:
    int m_code;
};

}  // namespace suitedb::sql
