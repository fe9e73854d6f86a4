/*
 * Opens a database session as a suite user, prepares it and runs the tests' statements on it. The
 * constructor adopts the opened handle as a connection, then runs the role statement if there is
 * one, the NLS setup and the company, so later calls find a prepared session. Work on the server
 * clock goes through Owner instead, a second session that lasts for one call.
 */
#include "host_session.h"

#include <chrono>
#include <fixtures.h>
#include <thread>

namespace {

// A connection of the file's owner (the host's own is a logged-in user's),
// closed at the end.
struct Owner {
    explicit Owner(const std::string& path)
        : session(engine::Session::defaultSession()),
          handle(session.openLocal(fixtures::ownerTarget(path))),
          connection(session.adopt(handle)) {}
    ~Owner() { session.close(handle); }
    engine::Session& session;
    engine::Handle handle;
    engine::Connection& connection;
};

}  // namespace

HostSession::HostSession(const std::string& databasePath, double company)
    : HostSession(databasePath, company, fixtures::demoUser(), fixtures::demoPassword()) {}

HostSession::HostSession(const std::string& databasePath, double company, const std::string& user,
                         const std::string& password)
    : databasePath(databasePath),
      session(engine::Session::defaultSession()),
      handle(session.open({"SERVER NAME=" + databasePath, "USER NAME=" + user, "PASSWORD=" + password})),
      connection(session.adopt(handle)) {
    if (const std::string role = fixtures::roleStatement(databasePath); !role.empty()) execute(role);
    execute("BEGIN KORVA.SET_NLS_PARAMETERS; END;");
    execute("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:e); END;", {{"e", company}});
}

HostSession::~HostSession() { session.close(handle); }

void HostSession::execute(const std::string& sql, std::vector<std::pair<std::string, engine::Value>> binds) {
    engine::Statement st(connection, sql);
    for (auto& [name, value] : binds) st.bind(name, value);
    st.execute();
}

double HostSession::number(const std::string& sql) {
    engine::Statement st(connection, sql);
    st.execute();
    // A query without rows gives -1, which no count can return.
    return st.next() ? st.value(0).number() : -1;
}

void HostSession::writeRow(const std::string& name, const std::string& value, double order) {
    execute("insert into korva.korva_session (name, c_value, n_value) values (:n, :c, :o)",
            {{"n", name}, {"c", value}, {"o", order}});
}

int HostSession::sessionRows() { return int(number("select count(*) from korva.korva_session")); }

void HostSession::setClockOffset(long seconds) {
    // Declared before the statement, so it is destroyed after it and the session is not closed
    // while the statement still exists.
    Owner owner(databasePath);
    engine::Statement st(owner.connection, "update suite.settings set value = :v where name = 'CLOCK_OFFSET_SECONDS'");
    st.bind("v", std::to_string(seconds));
    st.execute();
}

double HostSession::ownerNumber(const std::string& sql) {
    Owner owner(databasePath);
    engine::Statement st(owner.connection, sql);
    st.execute();
    return st.next() ? st.value(0).number() : -1;
}

void waitForFreshSecond() {
    using namespace std::chrono;
    for (;;) {
        const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() % 1000;
        // Returning below 300 ms leaves about 700 ms of the second to the caller. At 950 ms the
        // sleep lasts 55 ms and ends about 5 ms into the next second; the loop then checks again,
        // since a sleep may overrun.
        if (ms < 300) return;
        std::this_thread::sleep_for(milliseconds(1000 - ms + 5));
    }
}
