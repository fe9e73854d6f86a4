#include "suite_host.h"

#include <cstdio>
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

bool isServer(const std::string& db) {
    if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) return true;
    for (const char* key : {"host=", "dbname=", "service="})
        if (db.rfind(key, 0) == 0 || db.find(std::string(" ") + key) != std::string::npos) return true;
    return false;
}

engine::Handle openSession(engine::Session& session, const Login& login) {
    engine::Handle handle = session.open({"SERVER NAME=" + login.database, "USER NAME=" + login.user,
                                          "PASSWORD=" + login.password, "SQLPASSTHRU MODE=SHARED AUTOCOMMIT"});
    try {
        engine::Connection& c = session.adopt(handle);
        run(c, "BEGIN KORVA.SET_NLS_PARAMETERS; END;");
        run(c, "BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;", {{"empresa", login.company}});

        // The host's connection parameters, in its engine's vocabulary.
        char company[32];
        std::snprintf(company, sizeof company, "%.0f", login.company);
        const std::vector<std::pair<std::string, std::string>> params{
            {"SERVER NAME", login.database}, {"USER NAME", login.user},
            {"PASSWORD", login.password},    {"NET PROTOCOL", "TNS"},
            {"OPEN MODE", "READ/WRITE"},     {"SQLPASSTHRU MODE", "SHARED AUTOCOMMIT"},
            {"LANGUAGE", login.language},    {"DEFAULT COMPANY", company}};
        double n = 0;
        for (const auto& [name, value] : params)
            run(c, "INSERT INTO KORVA.KORVA_SESSION (NAME, C_VALUE, N_VALUE) VALUES (:name, :value, :n)",
                {{"name", engine::Value("*BDE*" + name)}, {"value", engine::Value(value)}, {"n", ++n}});
    } catch (...) {
        session.close(handle);
        throw;
    }
    return handle;
}

}  // namespace suitehost
