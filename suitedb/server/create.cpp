// Writing the suite on a PostgreSQL server: the schema files of sql/, the
// data of the same generators that write the database files (written to a
// private file first and copied from there, so both targets hold the same
// figures), the users and the application role.
#include "suitedb/server.h"

#include "../schema/sqlite_util.h"
#include "../sql/lexer.h"
#include "pg.h"
#include "server_sql.h"
#include "suitedb/decimal.h"

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <unistd.h>

namespace suitedb::server {

namespace {

namespace fs = std::filesystem;

// dropSuite() drops exactly these schemas, so a schema that the SQL files create must also stand
// here, or a forced replacement meets the old one.
const char* const kSchemas[] = {"korva__pkg_korva",
                                "korva__pkg_erro",
                                "korva_fis__pkg_conta_contabil",
                                "korva_fis__pkg_contabilizacao",
                                "korva_fis__pkg_inconsistencia_contabil",
                                "ora",
                                "korva",
                                "korva_fis",
                                "suite"};

// Tables in the order their keys need.
const char* const kTables[] = {"korva_fis.empresa",
                               "korva_fis.filial",
                               "korva_fis.conta_contabil",
                               "korva_fis.saldo_conta",
                               "korva_fis.lancamento_contabil",
                               "korva_fis.item_lancamento_contabil",
                               "korva_fis.configuracao_exercicio",
                               "korva_fis.natureza_conta",
                               "korva_fis.liberacao_fechamento",
                               "korva_fis.inconsistencia_pendente",
                               "korva.usuario_empresa",
                               "korva.erro_traducao",
                               "suite.settings"};

// A private file for the generators' output, removed on every path.
class ScratchFile {
public:
    ScratchFile() {
        // The process id in the name keeps the directories of two runs at the same time apart.
        fs::path dir = fs::temp_directory_path() / ("suite-db-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // Replaces the permissions instead of adding to them, so that group and others lose what
        // the umask left them. This comes before path() can be asked for, hence before a generator
        // writes anything there.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
        m_dir = dir;
    }
    // The error_code overload does not throw for a file system error; an exception leaving a
    // destructor would end the program, above all while another one is unwinding. A directory that
    // cannot be removed is left behind silently.
    ~ScratchFile() {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string path() const { return (m_dir / "suite.db").string(); }

private:
    fs::path m_dir;
};

// One of the four schemas is enough, so a database that holds only part of the suite also needs
// the force option.
bool suiteThere(Connection& pg) {
    return pg.query("select 1 from pg_namespace where nspname in ('korva', 'korva_fis', 'suite', 'ora')").rows() > 0;
}

// "if exists" lets this run on an empty database too. create() calls it inside its transaction, so
// the old suite comes back if a later step fails.
void dropSuite(Connection& pg) {
    for (const char* s : kSchemas) pg.exec(std::string("drop schema if exists ") + s + " cascade");
}

// One stored value in COPY's text form, by the server column's type.
void appendValue(std::string& out, sqlite3_value* v, const std::string& type) {
    // SQLite types each value, not the column: one numeric column can give an integer in one row
    // and a double in the next, so the choice is made per value.
    int t = sqlite3_value_type(v);
    if (t == SQLITE_NULL) {
        out += "\\N";
        return;
    }
    if (type == "numeric" && t == SQLITE_INTEGER) {
        out += std::to_string(sqlite3_value_int64(v));
    } else if (type == "numeric" && t == SQLITE_FLOAT) {
        // The database files keep amounts as the double nearest to them; its
        // shortest decimal form is the amount itself.
        out += Decimal::fromDouble(sqlite3_value_double(v)).toString();
    } else if (type == "bytea") {
        static const char hex[] = "0123456789abcdef";
        auto p = static_cast<const unsigned char*>(sqlite3_value_blob(v));
        // Writes two backslashes and an x. COPY reads the pair as one, and bytea then sees its hex
        // form: the bytes 0A FF go out as \\x0aff.
        out += "\\\\x";
        for (int i = 0, n = sqlite3_value_bytes(v); i < n; ++i) {
            out += hex[p[i] >> 4];
            out += hex[p[i] & 15];
        }
    } else {
        // The text must be fetched before its size is asked for: sqlite3_value_text may convert
        // the value, an integer 42 to "42" for example, and sqlite3_value_bytes then counts the
        // converted form.
        auto p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        appendCopyText(out, p, std::size_t(sqlite3_value_bytes(v)));
    }
}

// The server's column list leads: each of its columns is looked up in the file by its upper-case
// name, and a column that only the file has is not copied. The select list and the COPY list are
// built in the same loop, so their positions agree. `table` must be written as schema.table.
void copyTable(sqlite3* db, Connection& pg, const std::string& table) {
    const auto dot = table.find('.');
    Result cols = pg.query(
        "select column_name, data_type from information_schema.columns"
        " where table_schema = $1 and table_name = $2 order by ordinal_position",
        {table.substr(0, dot), table.substr(dot + 1)});
    // In the file the schema and the table form one identifier with a dot inside, such as
    // "KORVA_FIS.EMPRESA", which is why the select quotes the name as a whole.
    const std::string source = sql::upperAscii(table);
    std::vector<std::string> sourceColumns;
    {
        schema::Query info(db, "SELECT name FROM pragma_table_info(?1)");
        info.bind(1, source);
        while (info.step()) sourceColumns.push_back(info.text(0));
    }
    std::string select = "SELECT ", target = "COPY " + table + " (";
    std::vector<std::string> types;
    for (int i = 0; i < cols.rows(); ++i) {
        const std::string name = cols.text(i, 0), up = sql::upperAscii(name);
        if (i) select += ", ", target += ", ";
        target += name;
        types.push_back(cols.text(i, 1));
        bool there = false;
        for (const auto& s : sourceColumns) there = there || s == up;
        if (there)
            select += "T." + up;
        else if (name == "codigo_empresa")  // the company of the row's account
            select += R"((SELECT C.CODIGO_EMPRESA FROM "KORVA_FIS.CONTA_CONTABIL" C
                          WHERE C.CODIGO_CONTA_CONTABIL = T.CODIGO_CONTA_CONTABIL))";
        else
            throw std::runtime_error("no data for " + table + "." + name);
    }
    select += " FROM \"" + source + "\" T";
    target += ") FROM STDIN";
    schema::Query rows(db, select);
    // Sends up to 2000 rows per call, so memory stays bounded: 5000 rows go as 2000, 2000 and
    // 1000. The last call returns false with its rows still in the buffer, and copyIn() sends them
    // before it ends.
    pg.copyIn(target, [&](std::string& out) {
        for (int n = 0; n < 2000; ++n) {
            if (!rows.step()) return false;
            for (std::size_t c = 0; c < types.size(); ++c) {
                if (c) out += '\t';
                appendValue(out, rows.value(int(c)), types[c]);
            }
            out += '\n';
        }
        return true;
    });
}

// A login role for a suite user, its password sent only as a SCRAM verifier.
void makeUser(Connection& pg, const std::string& user, const std::string& password) {
    const std::string role = sql::lowerAscii(user);
    char* verifier = PQencryptPasswordConn(pg.raw(), password.c_str(), role.c_str(), "scram-sha-256");
    if (!verifier) throw std::runtime_error(std::string("cannot make a password verifier: ") + PQerrorMessage(pg.raw()));
    // libpq allocated the verifier, so it is copied and then given back with PQfreemem.
    std::string v = verifier;
    PQfreemem(verifier);
    const bool exists = pg.query("select 1 from pg_roles where rolname = $1", {role}).rows() > 0;
    Result stmt = pg.query(exists ? "select format('alter role %I login inherit password %L', $1::text, $2::text)"
                                  : "select format('create role %I login inherit password %L', $1::text, $2::text)",
                           {role, v});
    pg.exec(stmt.text(0, 0));
    // The group role korva_usuarios must exist by now, or the server refuses the grant and exec()
    // throws.
    pg.exec(pg.query("select format('grant korva_usuarios to %I', $1::text)", {role}).text(0, 0));
}

// Generates the data file first and only then opens the transaction, so no lock is held while the
// generator works. From "begin" to "commit" any failure throws, the connection closes and the
// server rolls back, which leaves the earlier content as it was.
void create(const std::string& url, const std::string& rolePassword, const CreateOptions& options,
            const std::function<void(const std::string&)>& write) {
    if (rolePassword.empty()) throw std::invalid_argument("the role password cannot be empty");
    Connection pg(url);
    if (suiteThere(pg) && !options.force)
        throw std::runtime_error("the database already holds the suite (--force replaces it)");

    ScratchFile scratch;
    write(scratch.path());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(scratch.path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite hands out a handle even when opening fails, and it has to be closed.
        sqlite3_close(db);
        throw std::runtime_error("cannot read the generated data");
    }
    // Declared after `scratch` and so destroyed before it: the database is closed before its
    // directory is removed.
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close(db); }
    } closer{db};

    pg.exec("set client_min_messages = warning");
    pg.exec("begin");
    dropSuite(pg);
    pg.exec(kSql_schema);
    pg.exec(kSql_oracle);
    pg.exec(kSql_packages);
    // copyTable() fills this table from the file, so rows that the scripts put there must not
    // stand beside the copied ones.
    pg.exec("delete from suite.settings");
    // The rows go in before kSql_rules adds keys, indexes and triggers, so the copy neither fires
    // triggers nor maintains indexes row by row.
    for (const char* table : kTables) copyTable(db, pg, table);
    pg.exec(kSql_rules);
    pg.exec(kSql_security);
    makeUser(pg, datagen::kDemoUser, datagen::kDemoPassword);
    pg.query("insert into suite.papel (nome, verificador) values ('KORVA_USER', suite.crypt($1, suite.gen_salt('bf', 10)))",
             {rolePassword});
    // VACUUM cannot run inside a transaction block, so the commit has to come first.
    pg.exec("commit");
    // Statistics and the visibility map, so that the first statement runs
    // as the later ones do.
    pg.exec("vacuum analyze");
}

}  // namespace

// Tells a server address from other names by its beginning. "host=db1 dbname=x" gives the key
// "host" and counts; "data=1.db" gives "data" and does not.
bool isConnectionString(std::string_view name) {
    auto starts = [&](std::string_view p) { return name.substr(0, p.size()) == p; };
    if (starts("postgresql://") || starts("postgres://")) return true;
    // key=value pairs: the first word is a libpq keyword followed by '='.
    std::size_t b = name.find_first_not_of(" \t");
    if (b == std::string_view::npos) return false;
    std::size_t eq = name.find('=', b);
    if (eq == std::string_view::npos) return false;
    std::string key(name.substr(b, eq - b));
    while (!key.empty() && key.back() == ' ') key.pop_back();
    // Only the first key is looked at, so a string that begins with another keyword, such as
    // sslmode, is not recognised.
    static const char* const keys[] = {"host", "hostaddr", "port", "dbname", "user", "service", "passfile"};
    for (const char* k : keys)
        if (key == k) return true;
    return false;
}

void createDemo(const std::string& url, const std::string& rolePassword, const datagen::DemoOptions& options,
                const CreateOptions& createOptions) {
    create(url, rolePassword, createOptions,
           [&](const std::string& path) { datagen::writeDemo(path, rolePassword, options); });
}

void createBench(const std::string& url, const std::string& rolePassword, const datagen::BenchOptions& options,
                 const CreateOptions& createOptions) {
    create(url, rolePassword, createOptions,
           [&](const std::string& path) { datagen::writeBench(path, rolePassword, options); });
}

// The role and its companies change in one transaction. Deleting first makes the given list
// replace the old one, and an empty list leaves the user without companies. "Ana" becomes the role
// ana but the table entry ANA.
void createUser(const std::string& url, const std::string& user, const std::string& password,
                const std::vector<int>& companies) {
    Connection pg(url);
    pg.exec("begin");
    makeUser(pg, user, password);
    pg.query("delete from korva.usuario_empresa where usuario = $1", {sql::upperAscii(user)});
    for (int c : companies)
        pg.query("insert into korva.usuario_empresa (usuario, codigo_empresa) values ($1, $2)",
                 {sql::upperAscii(user), std::to_string(c)});
    pg.exec("commit");
}

}  // namespace suitedb::server
