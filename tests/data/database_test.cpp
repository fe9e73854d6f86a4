// The database component: parameters only while disconnected, adopting and
// releasing a handle someone else owns, and an own connection with its
// after-connect event.
#include <data/database.h>
#include <data/query.h>
#include <fixtures.h>
#include <gtest/gtest.h>

namespace {

std::vector<std::string> loginLines(const std::string& path) {
    return {"SERVER NAME=" + path, "USER NAME=" + fixtures::demoUser(), "PASSWORD=" + fixtures::demoPassword()};
}

QStringList loginParams(const std::string& path) {
    QStringList out;
    for (const std::string& l : loginLines(path)) out << QString::fromStdString(l);
    return out;
}

double selectOne(engine::Connection& c) {
    engine::Statement st(c, "select 1 x from dual");
    st.execute();
    st.next();
    return st.value(0).number();
}

}  // namespace

TEST(Database, ReleasingAnAdoptedHandleLeavesTheOwnersConnectionOpen) {
    const std::string path = fixtures::freshDemoCopy();
    engine::Session& session = engine::Session::defaultSession();
    engine::Handle h = session.open(loginLines(path));

    data::Database db("Adopting");
    int afterConnect = 0;
    db.afterConnect = [&](data::Database&) { ++afterConnect; };
    db.adopt(h);
    EXPECT_TRUE(db.adopted());
    EXPECT_EQ(db.handle(), h);
    EXPECT_THROW(db.setParams({"A=1"}), engine::Error);  // not while connected

    data::Query q("Adopting");
    q.setSql({"select 1 x from dual"});
    q.open();
    EXPECT_TRUE(q.active());
    db.close();  // released
    EXPECT_FALSE(q.active());  // its data sets are closed
    EXPECT_FALSE(db.connected());
    EXPECT_EQ(selectOne(session.adopt(h)), 1);  // the owner's connection still works
    EXPECT_EQ(afterConnect, 0);  // adopting is not connecting

    db.setParams({"LANGUAGE=3", "DEFAULT COMPANY=12"});
    EXPECT_EQ(db.param("language"), "3");
    EXPECT_EQ(db.param("DEFAULT COMPANY"), "12");
    EXPECT_EQ(db.param("MISSING"), "");
    session.close(h);
}

TEST(Database, AHandleOfAnotherSessionIsRefused) {
    const std::string path = fixtures::freshDemoCopy();
    engine::Session& other = engine::Session::named("Other");
    engine::Handle h = other.open(loginLines(path));
    data::Database db("Strict");
    EXPECT_THROW(db.adopt(h), engine::Error);
    EXPECT_FALSE(db.connected());
    other.close(h);
}

TEST(Database, AnOwnConnectionRunsAfterConnectOnceAndClosesOnFailure) {
    const std::string path = fixtures::freshDemoCopy();
    data::Database db("Own");
    db.setParams(loginParams(path));
    int runs = 0;
    db.afterConnect = [&](data::Database& sender) {
        ++runs;
        EXPECT_EQ(&sender, &db);
    };
    data::Query q("Own");
    q.setSql({"select 1 x from dual"});
    q.open();  // connects on demand
    q.open();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(db.connected());
    EXPECT_FALSE(db.adopted());
    db.close();

    db.afterConnect = [](data::Database&) { throw engine::Error("ORA-01979: missing or invalid password for role 'KORVA_USER'"); };
    EXPECT_THROW(q.open(), engine::Error);
    EXPECT_FALSE(db.connected());
}
