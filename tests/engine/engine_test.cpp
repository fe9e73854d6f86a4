// The engine's client API on copies of the demo database: sessions and
// handles, logins, binds, results, errors and statement atomicity.
#include "engine/engine.h"
#include "fixtures.h"
#include "suitedb/contract.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <array>
#include <fstream>
#include <sqlite3.h>

using engine::Connection;
using engine::DateTime;
using engine::Handle;
using engine::Session;
using engine::Statement;
using engine::Value;

namespace {

// Builds the login as one KEY=value string per entry. The password is a parameter so that a test
// can pass a wrong one while the file and user stay valid.
std::vector<std::string> params(const std::string& path, const std::string& password = fixtures::demoPassword()) {
    return {"SERVER NAME=" + path, "USER NAME=" + fixtures::demoUser(), "PASSWORD=" + password};
}

// Turns an engine::Error into a number the tests can compare: 0 means f finished, and an error
// that carries code 0 becomes -1, so it is never mistaken for success. Other exception types are
// not caught and fail the test.
int errorCode(auto&& f) {
    try {
        f();
    } catch (const engine::Error& e) {
        return e.code() ? e.code() : -1;
    }
    return 0;
}

// Runs a query without binds and returns the first column of its first row as text. The marks <no
// row> and <null> keep an empty result apart from a null value, and errors pass through to the
// caller.
std::string single(Connection& c, const std::string& sql) {
    Statement st(c, sql);
    st.execute();
    if (!st.next()) return "<no row>";
    const Value& v = st.value(0);
    if (v.isNull()) return "<null>";
    // The cast drops any fraction, so 7 reads as "7" and 2.9 would read as "2".
    if (v.type() == engine::Type::Number) return std::to_string(static_cast<long long>(v.number()));
    if (v.type() == engine::Type::Text) return v.text();
    return "?";
}

// A connection to a private demo copy, closed at the end.
struct Open {
    // Members are initialised in the order they are declared, and each needs the ones before it:
    // the path for the login, the session and handle for adopting. Reordering them would read
    // members not yet set.
    std::string path = fixtures::freshDemoCopy();
    Session& session = Session::defaultSession();
    Handle handle = session.open(params(path));
    Connection& conn = session.adopt(handle);
    // A test that closes the connection itself must set handle to nullptr afterwards. Closing a
    // handle twice is an error, and an exception leaving a destructor would end the whole test
    // program.
    ~Open() {
        if (handle) session.close(handle);
    }
};

TEST(Sessions, HandlesAreAdoptedInTheirOwnSessionOnly) {
    EXPECT_EQ(Session::defaultSession().name(), "Default");
    Session& other = Session::named("Other");
    EXPECT_EQ(&Session::named("Other"), &other);
    EXPECT_NE(&other, &Session::defaultSession());

    std::string path = fixtures::freshDemoCopy();
    Session& s = Session::defaultSession();
    // The host's parameter list: one CR LF text, with lines the engine ignores.
    Handle h = s.open({"NET PROTOCOL=TNS\r\nSERVER NAME=" + path + "\r\nUSER NAME=demo\r\nPASSWORD=" +
                       fixtures::demoPassword() + "\r\nLANGUAGE=3\r\n"});
    Connection& c = s.adopt(h);
    // Adopting a handle again returns the same Connection object, not a second connection, which
    // is why a setting made through one adopter can be read through another.
    EXPECT_EQ(&s.adopt(h), &c);
    EXPECT_EQ(c.handle(), h);
    EXPECT_EQ(&c.session(), &s);
    EXPECT_EQ(c.userName(), "DEMO");

    // What an adopter does shows in the owner's session.
    Statement set(s.adopt(h), "BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:e); END;");
    set.bind("e", 7);
    set.execute();
    EXPECT_EQ(single(c, "select korva.pkg_korva.get_empresa from dual"), "7");

    // Only failure matters here, not which code: errorCode returns a value other than 0 for an
    // engine::Error with or without a code.
    EXPECT_NE(errorCode([&] { other.adopt(h); }), 0);
    // The address of a local variable serves as a handle the session never gave out.
    int unknown = 0;
    EXPECT_NE(errorCode([&] { s.adopt(&unknown); }), 0);
    EXPECT_NE(errorCode([&] { other.close(h); }), 0);
    // This close must succeed, which also shows that the refused close through the other session
    // left the handle open. From here on the handle is unknown to its own session too.
    s.close(h);
    EXPECT_NE(errorCode([&] { s.adopt(h); }), 0);
    EXPECT_NE(errorCode([&] { s.close(h); }), 0);
}

TEST(Sessions, LoginsAndMissingFilesAreRefused) {
    std::string path = fixtures::freshDemoCopy();
    Session& s = Session::defaultSession();
    EXPECT_EQ(errorCode([&] { s.open(params(path, "wrong")); }), 1017);
    // Leaving out the user and password gives the same error as a wrong password, while a missing
    // file gives 12154 and a missing server name 12162.
    EXPECT_EQ(errorCode([&] { s.open({"SERVER NAME=" + path}); }), 1017);
    EXPECT_EQ(errorCode([&] { s.open(params(fixtures::scratchDir() + "/missing.db")); }), 12154);
    EXPECT_EQ(errorCode([&] { s.open({"USER NAME=DEMO", "PASSWORD=demo"}); }), 12162);
    // The first check of this test already requires this login to fail; here only the wording of
    // the message is compared.
    try {
        s.open(params(path, "wrong"));
    } catch (const engine::Error& e) {
        EXPECT_STREQ(e.what(), "ORA-01017: invalid username/password; logon denied");
    }
}

TEST(Sessions, ConnectionsShareCommittedDataButNotSessionRows) {
    Open a;
    // A second login to the same file in the same session gives a connection with its own session
    // rows.
    Handle hb = a.session.open(params(a.path));
    Connection& b = a.session.adopt(hb);
    Statement insert(a.conn, "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 5)");
    insert.execute();
    EXPECT_EQ(single(a.conn, "select count(*) from korva.clausula_in"), "1");
    EXPECT_EQ(single(b, "select count(*) from korva.clausula_in"), "0");
    // No commit is needed before b reads the new name, because a connection opened this way starts
    // in auto-commit mode.
    Statement update(a.conn, "update korva_fis.empresa set razao_social = 'X' where codigo_empresa = 1");
    update.execute();
    EXPECT_EQ(single(b, "select razao_social from korva_fis.empresa where codigo_empresa = 1"), "X");
    a.session.close(hb);
}

// As Oracle shows a table its user holds no grant on: for a logged-in user
// the logins, the role and the settings do not exist, and the companies each
// user may see are not the user's to change. The file's owner reaches both.
TEST(Sessions, ALoggedInUserReachesNeitherLoginsNorCompanyGrants) {
    Open o;
    auto failure = [&](const std::string& sql) {
        // The statement is built inside the guarded call, so an error raised while preparing the
        // SQL counts just like one raised while running it.
        return errorCode([&] {
            Statement st(o.conn, sql);
            st.execute();
        });
    };
    // The table is reached by plain name, by one quoted name, in mixed case inside a subquery, by
    // an update and from within a block. Each must give 942, the code for a table that does not
    // exist, so the user does not even learn that it is there.
    for (const char* sql : {"select name, password_hash from suite.users",
                            "select * from \"SUITE.ROLES\"",  // one quoted identifier holding the dot
                            "select count(*) from dual where exists (select 1 from Suite.Users)",
                            "update suite.roles set password_hash = 'x'",
                            "begin update suite.settings set value = '3600' where name = 'CLOCK_OFFSET_SECONDS'; end;"})
        EXPECT_EQ(failure(sql), 942) << sql;

    // The user may read the grants, so a refused change gives 1031, insufficient privileges, and
    // not 942. The count taken here is compared after the refused changes.
    const std::string grants = "select count(*) from korva.usuario_empresa where usuario = user";
    const std::string granted = single(o.conn, grants);
    for (const char* sql : {"insert into korva.usuario_empresa values ('DEMO', 9)",
                            "update korva.usuario_empresa set codigo_empresa = 9 where codigo_empresa = 1",
                            "delete korva.usuario_empresa where usuario <> user",
                            "begin insert into \"KORVA.USUARIO_EMPRESA\" values ('DEMO', 9); end;"})
        EXPECT_EQ(failure(sql), 1031) << sql;
    try {
        Statement(o.conn, "insert into korva.usuario_empresa values ('DEMO', 9)").execute();
    } catch (const engine::Error& e) {
        EXPECT_STREQ(e.what(), "ORA-01031: insufficient privileges");
    }
    EXPECT_EQ(single(o.conn, grants), granted);

    // openLocal takes just the path, with no user or password, and gives the owner's access.
    Handle local = o.session.openLocal(o.path);
    Connection& owner = o.session.adopt(local);
    EXPECT_EQ(single(owner, "select count(*) from suite.users where name = 'DEMO'"), "1");
    Statement grant(owner, "insert into korva.usuario_empresa values ('DEMO', 9)");
    grant.execute();
    // The owner's insert is visible to the user's connection at once: if granted was "2", the
    // expected text is "3".
    EXPECT_EQ(single(o.conn, grants), std::to_string(std::stoi(granted) + 1));
    // Open closes only its own handle, so the second one has to be closed here.
    o.session.close(local);
}

// As Oracle's foreign keys would: a company's code that other rows refer to
// cannot change or go, so grants, which name the code, stay with their
// company; renumbering cannot widen what a user sees.
TEST(Sessions, ACompanysCodeIsFixedWhileRowsReferToIt) {
    Open o;
    // Lists the permitted codes in ascending order with a space after each, for example "1 2 ", so
    // that two lists can be compared as plain text.
    auto permitted = [&] {
        Statement st(o.conn, "select codigo_empresa from korva.empresas_permitidas order by 1");
        st.execute();
        std::string codes;
        while (st.next()) codes += std::to_string(static_cast<long long>(st.value(0).number())) + " ";
        return codes;
    };
    auto failure = [&](const std::string& sql) {
        return errorCode([&] {
            Statement st(o.conn, sql);
            st.execute();
        });
    };
    const std::string before = permitted();
    ASSERT_FALSE(before.empty());
    // Takes the text up to the first space, the lowest permitted code: "1 2 " gives "1". The check
    // above makes sure there is at least one.
    const std::string granted = before.substr(0, before.find(' '));
    const std::string other = single(o.conn, "select min(codigo_empresa) from korva_fis.empresa where codigo_empresa "
                                             "not in (select codigo_empresa from korva.empresas_permitidas)");
    // min() over no rows still returns one row holding null, so a lack of such a company shows as
    // <null> and not as <no row>.
    ASSERT_NE(other, "<null>");
    // The renumbering that once moved a grant: the company nothing refers
    // to gives up its code, the granted one may not take another, and no
    // company may take a code in use.
    EXPECT_EQ(failure("update korva_fis.empresa set codigo_empresa = 999 where codigo_empresa = " + other), 0);
    // The code in other is free by now, since its company has just moved to 999. The refusal
    // therefore comes from the rows that refer to the granted company, not from a duplicate code.
    EXPECT_EQ(failure("update korva_fis.empresa set codigo_empresa = " + other + " where codigo_empresa = " + granted),
              2292);
    // One statement renumbers all companies, and the rows that refer to some of them make the
    // whole statement fail.
    EXPECT_EQ(failure("update korva_fis.empresa set codigo_empresa = codigo_empresa + 1000"), 2292);
    // Here the company being changed has nothing referring to it, so the obstacle is the code
    // already in use, reported as 1, a unique constraint violation.
    EXPECT_EQ(failure("update korva_fis.empresa set codigo_empresa = " + granted + " where codigo_empresa = 999"), 1);
    EXPECT_EQ(failure("delete korva_fis.empresa where codigo_empresa = " + granted), 2292);
    EXPECT_EQ(permitted(), before);
    // Other columns change as before, and a company nothing refers to may
    // be renumbered and removed.
    EXPECT_EQ(failure("update korva_fis.empresa set razao_social = 'Nova' where codigo_empresa = " + granted), 0);
    // The next two statements build on this row: 777 is created, renumbered to 778 and then
    // deleted, which works because no other row names it.
    EXPECT_EQ(failure("insert into korva_fis.empresa (codigo_empresa, razao_social) values (777, 'Sem vínculos')"), 0);
    EXPECT_EQ(failure("update korva_fis.empresa set codigo_empresa = 778 where codigo_empresa = 777"), 0);
    EXPECT_EQ(failure("delete korva_fis.empresa where codigo_empresa = 778"), 0);
    try {
        Statement(o.conn, "delete korva_fis.empresa where codigo_empresa = " + granted).execute();
    } catch (const engine::Error& e) {
        EXPECT_STREQ(e.what(), "ORA-02292: integrity constraint (KORVA_FIS.FK_EMPRESA) violated - child record found");
    }
}

// The engine's own bookkeeping is the database's, not the user's.
TEST(Sessions, TheChangeCounterIsNotTheUsers) {
    Open o;
    // The last two names, like the first two, are quoted in lower case, as the tables are really
    // named. sqlite_master is SQLite's own schema table, and it is hidden with the same 942 as a
    // table that does not exist.
    for (const char* sql : {"select * from \"suitedb_changes\"", "update \"suitedb_changes\" set n = 0",
                            "select * from \"sqlite_master\"", "delete \"suitedb_changes\""})
        EXPECT_EQ(errorCode([&] {
                      Statement st(o.conn, sql);
                      st.execute();
                  }),
                  942)
            << sql;
}

// Opening anything that is not a suite database fails and leaves it exactly
// as it was; a missing file is not created.
TEST(Sessions, FilesThatAreNotSuiteDatabasesAreLeftAlone) {
    Session& s = Session::defaultSession();
    std::string dir = fixtures::scratchDir();
    std::string empty = dir + "/empty.db", text = dir + "/text.db", other = dir + "/other.db", missing = dir + "/none.db";
    // SQLite itself accepts a file of zero bytes as an empty database, so the engine has to refuse
    // this one on its own account.
    std::ofstream(empty).close();
    std::ofstream(text) << "not a database\n";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    // A valid SQLite database without the suite's tables, so a check of the file format alone
    // would not be enough to refuse it.
    sqlite3_exec(db, "CREATE TABLE t (x); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr);
    // Closed before the loop so that the file's bytes are complete when they are read for
    // comparison.
    sqlite3_close(db);
    for (const std::string& path : {empty, text, other, missing}) {
        SCOPED_TRACE(path);
        // Opening an input stream does not create a file, so this probe leaves the missing path
        // missing.
        bool existed = std::ifstream(path).good();
        std::string before = existed ? fixtures::readFile(path) : "";
        EXPECT_EQ(errorCode([&] { s.open(params(path)); }), 12154);
        EXPECT_EQ(errorCode([&] { s.openLocal(path); }), 12154);
        EXPECT_EQ(std::ifstream(path).good(), existed);
        if (existed) {
            EXPECT_EQ(fixtures::readFile(path), before);
        }
        // SQLite keeps its write-ahead log and rollback journal beside the database under these
        // suffixes. One left behind would show that the refused open had touched the file's
        // surroundings.
        EXPECT_FALSE(std::ifstream(path + "-wal").good());
        EXPECT_FALSE(std::ifstream(path + "-journal").good());
    }
}

TEST(Statements, BindsByNameWithoutRegardToCaseOneValuePerName) {
    Open o;
    Statement st(o.conn, "select :Code + :code, :Other from dual where :CODE = 2");
    // The spellings Code, code and CODE count as one parameter. It is listed once, in the spelling
    // and at the place where it first appears.
    EXPECT_EQ(st.parameterNames(), (std::vector<std::string>{"Code", "Other"}));
    EXPECT_EQ(errorCode([&] { st.execute(); }), 1008);
    st.bind("CODE", 2);
    // One of the two parameters is still unbound, and that alone is enough to refuse the
    // execution.
    EXPECT_EQ(errorCode([&] { st.execute(); }), 1008);
    st.bind("other", "x");
    EXPECT_EQ(errorCode([&] { st.bind("nope", 1); }), 1036);
    st.execute();
    ASSERT_TRUE(st.next());
    // The single bound value 2 fills all three places: the condition 2 = 2 lets the row through
    // and the sum is 2 + 2 = 4.
    EXPECT_EQ(st.value(0).number(), 4);
    EXPECT_EQ(st.value(1).text(), "x");
    EXPECT_FALSE(st.next());
    st.clearBindings();
    EXPECT_EQ(errorCode([&] { st.execute(); }), 1008);
}

TEST(Statements, ResultsReadByTypeAndRowsAffected) {
    Open o;
    Statement q(o.conn, "select codigo_empresa, razao_social, logotipo, sysdate from korva_fis.empresa "
                        "where codigo_empresa = 1");
    EXPECT_TRUE(q.isQuery());
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).type(), engine::Type::Number);
    EXPECT_FALSE(q.value(1).text().empty());
    EXPECT_FALSE(q.value(2).blob().empty());
    EXPECT_EQ(q.value(3).type(), engine::Type::Date);
    // Values are not converted on reading: asking a number for its text is an error, so callers
    // must check the type first, as single() does.
    EXPECT_NE(errorCode([&] { q.value(0).text(); }), 0);
    // Column indexes start at 0, so with four columns 3 is the last valid one.
    EXPECT_NE(errorCode([&] { q.value(4); }), 0);
    // Executing again starts over.
    q.execute();
    // The first row comes back although the cursor had already moved past it. After the only row,
    // next() keeps returning false however often it is called.
    EXPECT_TRUE(q.next());
    EXPECT_FALSE(q.next());
    EXPECT_FALSE(q.next());

    Statement del(o.conn, "delete korva_fis.filial where ativo = :a");
    EXPECT_FALSE(del.isQuery());
    del.bind("a", 1);
    del.execute();
    EXPECT_EQ(del.rowsAffected(), 5);
    // A statement that is not a query has no columns; its outcome is read from rowsAffected().
    EXPECT_EQ(del.columnCount(), 0);
}

TEST(Statements, AFailingStatementLeavesNothingBehind) {
    Open o;
    // The third row cannot be converted: no row of the insert stays.
    Statement ins(o.conn, "insert into korva.clausula_in (chave, numero) "
                          "select 9, c from (select '1' c from dual union all select '2' from dual "
                          "union all select 'x' from dual)");
    // The texts '1' and '2' convert to numbers, but 'x' raises 1722, invalid number. The count of
    // 0 below shows that the rows before it are gone too.
    EXPECT_EQ(errorCode([&] { ins.execute(); }), 1722);
    EXPECT_EQ(single(o.conn, "select count(*) from korva.clausula_in where chave = 9"), "0");
    // The delete inside the block succeeds before the null key raises 1400. Finding all 6 rows
    // again afterwards shows that a block is undone as a whole, not just its failing statement.
    Statement block(o.conn, "BEGIN DELETE korva_fis.filial; INSERT INTO korva.clausula_in (chave) VALUES (NULL); END;");
    EXPECT_EQ(errorCode([&] { block.execute(); }), 1400);
    EXPECT_EQ(single(o.conn, "select count(*) from korva_fis.filial"), "6");
}

TEST(Statements, WritesWhileAQueryIsOpen) {
    Open o;
    Statement q(o.conn, "select codigo_empresa from korva_fis.empresa order by codigo_empresa");
    q.execute();
    // Reading one row leaves the query open in the middle of its result while the statements below
    // write.
    ASSERT_TRUE(q.next());
    Statement upd(o.conn, "update korva_fis.configuracao_exercicio set ultima_pagina = :p where codigo_empresa = 1");
    upd.bind("p", 300);
    upd.execute();
    EXPECT_EQ(upd.rowsAffected(), 2);
    // Undoing this failed insert must not end the open query, whose remaining rows are read next.
    Statement failing(o.conn, "insert into korva.clausula_in (chave) values (null)");
    EXPECT_EQ(errorCode([&] { failing.execute(); }), 1400);
    int rest = 0;
    while (q.next()) ++rest;
    EXPECT_GT(rest, 0);
    Session& s = Session::defaultSession();
    // A new connection sees only committed data, so reading 300 through it shows that the update
    // was committed even though a query was open at the time.
    Handle h = s.open(params(o.path));
    EXPECT_EQ(single(s.adopt(h), "select max(ultima_pagina) from korva_fis.configuracao_exercicio "
                                 "where codigo_empresa = 1"),
              "300");
    s.close(h);
}

// Explicit transactions: changes wait for commit(), another connection
// sees them only then, rollback() and closing undo them, a failing
// statement undoes only itself; SQLPASSTHRU MODE chooses the mode at login.
TEST(Transactions, PendingUntilCommittedAndUndoneByRollbackOrClose) {
    Open a;
    Session& s = a.session;
    Handle hb = s.open(params(a.path));
    Connection& b = s.adopt(hb);
    auto name = [](Connection& c) { return single(c, "select razao_social from korva_fis.empresa where codigo_empresa = 1"); };
    auto set = [](Connection& c, const std::string& v) {
        Statement st(c, "update korva_fis.empresa set razao_social = :v where codigo_empresa = 1");
        st.bind("v", v);
        st.execute();
    };
    // Read through b, the connection that must not see changes until they are committed.
    const std::string original = name(b);
    EXPECT_TRUE(a.conn.autoCommit());

    a.conn.setAutoCommit(false);
    set(a.conn, "pending");
    EXPECT_TRUE(a.conn.inTransaction());
    EXPECT_EQ(name(a.conn), "pending");
    EXPECT_EQ(name(b), original);
    EXPECT_EQ(errorCode([&] { set(a.conn, std::string(101, 'x')); }), 12899);  // longer than the column
    EXPECT_EQ(name(a.conn), "pending");  // the failed statement undid only itself
    a.conn.commit();
    // The commit ends the transaction, and the next change starts a new one without any call,
    // since auto-commit stays off.
    EXPECT_FALSE(a.conn.inTransaction());
    EXPECT_EQ(name(b), "pending");

    set(a.conn, "undone");
    a.conn.rollback();
    EXPECT_EQ(name(a.conn), "pending");
    set(a.conn, "undone by the statement");
    // ROLLBACK and COMMIT sent as SQL text act on the same transaction as the methods rollback()
    // and commit().
    Statement(a.conn, "ROLLBACK").execute();
    EXPECT_EQ(name(b), "pending");
    set(a.conn, "committed by the statement");
    Statement(a.conn, "commit work").execute();
    EXPECT_EQ(name(b), "committed by the statement");

    set(a.conn, "closed before committing");
    s.close(a.handle);
    // Keeps the destructor of Open from closing the handle again. From here on a.conn must not be
    // used.
    a.handle = nullptr;
    EXPECT_EQ(name(b), "committed by the statement");

    // Auto-commit again: each statement commits, COMMIT has nothing to do.
    b.setAutoCommit(true);
    set(b, "at once");
    // The parameters are written out because params() has no entry for the mode.
    Handle hc = s.open({"SERVER NAME=" + a.path, "USER NAME=" + fixtures::demoUser(),
                        "PASSWORD=" + fixtures::demoPassword(), "SQLPASSTHRU MODE=SHARED NOAUTOCOMMIT"});
    Connection& c = s.adopt(hc);
    EXPECT_FALSE(c.autoCommit());
    EXPECT_EQ(name(c), "at once");
    set(c, "never committed");
    s.close(hc);
    EXPECT_EQ(name(b), "at once");
    s.close(hb);
}

// SELECT ... FOR UPDATE in a transaction takes the file's writer at once: a
// second connection's change waits for the commit instead of slipping in.
TEST(Transactions, ARowReadForUpdateKeepsOthersFromChangingItUntilCommit) {
    Open a;
    Session& s = a.session;
    Handle hb = s.open(params(a.path));
    Connection& b = s.adopt(hb);
    a.conn.setAutoCommit(false);
    // The value read is ignored; the query runs only to start the transaction, which stays open
    // after its statement is gone.
    single(a.conn, "select razao_social from korva_fis.empresa where codigo_empresa = 1 for update");
    EXPECT_TRUE(a.conn.inTransaction());
    Statement other(b, "update korva_fis.empresa set razao_social = 'other' where codigo_empresa = 1");
    // Taken before the thread starts, so its 300 ms sleep lies wholly within the measured time and
    // the lower bound holds however slowly the thread is scheduled.
    auto started = std::chrono::steady_clock::now();
    // The commit has to come from another thread, because this one is blocked inside
    // other.execute() until the writer is free.
    std::thread commit([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        a.conn.commit();
    });
    other.execute();  // waits for the writer
    // Joining comes before a.conn is used here again, so the two threads do not touch the
    // connection at once; destroying a thread that was not joined would end the program.
    commit.join();
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    EXPECT_FALSE(a.conn.inTransaction());
    a.conn.setAutoCommit(true);
    single(a.conn, "select razao_social from korva_fis.empresa where codigo_empresa = 1 for update");
    EXPECT_FALSE(a.conn.inTransaction());  // auto-commit: nothing is held
    s.close(hb);
}

TEST(Statements, RoleSysdateAndAClosedConnection) {
    Open o;
    Statement wrong(o.conn, "SET ROLE KORVA_USER IDENTIFIED BY NOTTHEPASSWORD");
    try {
        wrong.execute();
        // Without this line the test would pass silently if the wrong password were accepted, as
        // the check in the catch block would not run.
        ADD_FAILURE() << "wrong role password accepted";
    } catch (const engine::Error& e) {
        EXPECT_STREQ(e.what(), "ORA-01979: missing or invalid password for role 'KORVA_USER'");
    }
    Statement right(o.conn, "SET ROLE KORVA_USER IDENTIFIED BY \"" + fixtures::demoRolePassword() + "\"");
    right.execute();

    // SYSDATE is read at each execution, with the database's clock offset.
    Statement clock(o.conn, "select sysdate from dual");
    // Runs the same prepared statement each time, so a difference between two readings comes from
    // executing it again and not from preparing it again.
    auto read = [&] {
        clock.execute();
        clock.next();
        return clock.value(0).date().seconds;
    };
    std::int64_t before = read();
    sqlite3* db = nullptr;
    // The offset is written through a separate SQLite connection while the engine's own stays
    // open, so the engine has to notice a change made from outside.
    ASSERT_EQ(sqlite3_open(o.path.c_str(), &db), SQLITE_OK);
    suitedb::setClockOffsetSeconds(db, 4 * 3600);
    sqlite3_close(db);
    std::int64_t after = read();
    // 4 * 3600 is 14400 seconds. The tolerance of 5 covers the real time that passes between the
    // two readings.
    EXPECT_NEAR(double(after - before), 4 * 3600, 5);

    o.session.close(o.handle);
    o.handle = nullptr;
    // A statement that outlives its connection refuses to run.
    EXPECT_EQ(errorCode([&] { clock.execute(); }), 3114);
}

}  // namespace

TEST(DateTimes, PartsRoundTripAcrossTheCalendar) {
    // The dates cover times before 1970, the last second before that year, a leap day, and the
    // first of March in 2100, which is not a leap year, so that day follows 28 February.
    const int cases[][6] = {{1899, 12, 30, 0, 0, 0}, {1969, 12, 31, 23, 59, 59}, {1970, 1, 1, 0, 0, 0},
                            {2024, 2, 29, 10, 30, 5}, {2100, 3, 1, 12, 0, 0}};
    for (const auto& c : cases) {
        int y, m, d, hh, mi, ss;
        engine::DateTime::fromParts(c[0], c[1], c[2], c[3], c[4], c[5]).toParts(y, m, d, hh, mi, ss);
        // The outer parentheses are needed: without them the macro would split its arguments at
        // the commas inside the braces.
        EXPECT_EQ((std::array<int, 6>{y, m, d, hh, mi, ss}), (std::array<int, 6>{c[0], c[1], c[2], c[3], c[4], c[5]}));
    }
    // The time parts may be left out and count as midnight, so one day after the start of 1970 is
    // 24 * 3600 = 86400 seconds.
    EXPECT_EQ(engine::DateTime::fromParts(1970, 1, 2).seconds, 86400);
    // Times before 1970 count as negative seconds, here -86400 against 0, and must still sort
    // first.
    EXPECT_LT(engine::DateTime::fromParts(1969, 12, 31), engine::DateTime::fromParts(1970, 1, 1));
}
