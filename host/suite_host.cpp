/*
 * Opens an engine connection, prepares it and returns its handle to the caller. For a server
 * database it first enables the application role with the configured password. It then sets the
 * NLS parameters and the company, and writes the connection parameters as session rows. The
 * statements all go through one helper on that same connection, and a failure in any of them
 * closes it again.
 */
#include "suite_host.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

namespace suitehost {

namespace {

void run(engine::Connection& c, const std::string& sql,
         std::initializer_list<std::pair<const char*, engine::Value>> binds = {}) {
    engine::Statement st(c, sql);
    for (const auto& [name, value] : binds) st.bind(name, value);
    st.execute();
}

}  // namespace

// The application role's password, from the same settings the module reads:
// the file named by BALANCETE_ROLE_PASSWORD_FILE, else BALANCETE_ROLE_PASSWORD.
std::string rolePassword() {
    // Stays empty when the named file can't be read; the second variable is not tried then.
    std::string password;
    if (const char* file = std::getenv("BALANCETE_ROLE_PASSWORD_FILE"); file && *file) {
        std::ifstream in(file);
        // Takes the first line only. getline drops the LF, and the loop below strips the CR of a
        // CR LF file and trailing blanks.
        std::getline(in, password);
    } else if (const char* value = std::getenv("BALANCETE_ROLE_PASSWORD")) {
        password = value;
    }
    while (!password.empty() && (password.back() == '\r' || password.back() == ' ')) password.pop_back();
    return password;
}

engine::Handle openSession(engine::Session& session, const Login& login) {
    engine::Handle handle = session.open({"SERVER NAME=" + login.database, "USER NAME=" + login.user,
                                          "PASSWORD=" + login.password, "SQLPASSTHRU MODE=SHARED AUTOCOMMIT"});
    try {
        engine::Connection& c = session.adopt(handle);
        if (engine::isServerName(login.database)) {
            // The server shows no company row to a connection without the
            // application role; its password is letters and digits only, as
            // anything else would change the statement.
            const std::string password = rolePassword();
            // An empty password starts as false, so a missing one ends in the same error as a bad
            // character. The underscore is accepted too.
            bool plain = !password.empty();
            for (char ch : password)
                plain = plain && ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_');
            if (!plain)
                throw engine::Error("the application role's password (BALANCETE_ROLE_PASSWORD_FILE) is missing or invalid");
            run(c, "SET ROLE KORVA_USER IDENTIFIED BY \"" + password + "\"");
        }
        run(c, "BEGIN KORVA.SET_NLS_PARAMETERS; END;");
        run(c, "BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;", {{"empresa", login.company}});

        // The host's connection parameters, in its engine's vocabulary.
        char company[32];
        // Written without decimals, so company 1 becomes "1" and not "1.000000".
        std::snprintf(company, sizeof company, "%.0f", login.company);
        const std::vector<std::pair<std::string, std::string>> params{
            {"SERVER NAME", login.database}, {"USER NAME", login.user},
            {"PASSWORD", login.password},    {"NET PROTOCOL", "TNS"},
            {"OPEN MODE", "READ/WRITE"},     {"SQLPASSTHRU MODE", "SHARED AUTOCOMMIT"},
            {"LANGUAGE", login.language},    {"DEFAULT COMPANY", company}};
        // Numbers the rows in list order, from 1 for SERVER NAME to 8 for DEFAULT COMPANY.
        double n = 0;
        for (const auto& [name, value] : params)
            run(c, "INSERT INTO KORVA.KORVA_SESSION (NAME, C_VALUE, N_VALUE) VALUES (:name, :value, :n)",
                {{"name", engine::Value("*BDE*" + name)}, {"value", engine::Value(value)}, {"n", ++n}});
    } catch (...) {
        // On failure the caller gets no handle to close, so it is closed here.
        session.close(handle);
        throw;
    }
    return handle;
}

}  // namespace suitehost
