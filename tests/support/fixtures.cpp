#include "fixtures.h"

#include <engine/engine.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <libpq-fe.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace fixtures {

std::string buildDir() { return BALANCETE_BUILD_DIR; }

std::string corpusPath(const std::string& file) { return std::string(BALANCETE_SQL_DIR) + "/" + file; }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string readCorpus(const std::string& file) { return readFile(corpusPath(file)); }

namespace {

// The tests' cluster (scripts/pg-cluster's folder) when the run is on the server.
std::string serverDir() {
    const char* d = std::getenv("SUITE_TEST_SERVER");
    return d ? d : "";
}

// A cluster too deep for a socket address is reached through a short link,
// which the cluster script writes down.
std::string socketDir() {
    std::ifstream in(serverDir() + "/socket.path");
    std::string path;
    if (std::getline(in, path) && !path.empty()) return path;
    return serverDir() + "/socket";
}

std::string serverUrl(const std::string& database) {
    return "host=" + socketDir() + " port=5432 dbname=" + database;
}

const char kAdminKeys[] = " user=korva_admin passfile=";

// One administrator's statement on the cluster.
void adminRun(const std::string& sql) {
    PGconn* c = PQconnectdb((serverUrl("postgres") + kAdminKeys + serverDir() + "/admin.pgpass").c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("cannot reach the tests' server: " + message);
    }
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
    PGresult* r = PQexec(c, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const std::string message = PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(c);
    if (!ok) throw std::runtime_error(sql + ": " + message);
}

// The server databases this program made (a child process given its
// parent's database makes none).
std::vector<std::string>& serverCopies() {
    static std::vector<std::string> names;
    return names;
}

// A new database on the server holding the demo as loaded for the run
// (korva_demo_template, which nobody connects to, so copying it never waits).
std::string newServerCopy() {
    static int n = 0;
    const std::string name = "korva_test_" + std::to_string(::getpid()) + "_" + std::to_string(++n);
    adminRun("drop database if exists " + name + " with (force)");
    adminRun("create database " + name + " template korva_demo_template strategy file_copy");
    serverCopies().push_back(name);
    return serverUrl(name);
}

}  // namespace

bool onServer() { return !serverDir().empty(); }

void dropServerCopies() {
    if (std::getenv("BALANCETE_KEEP_SCRATCH")) return;
    for (const std::string& name : serverCopies()) try {
            adminRun("drop database if exists " + name + " with (force)");
        } catch (const std::exception&) {
        }
    serverCopies().clear();
}

bool isServer(const std::string& target) { return engine::isServerName(target); }

std::string ownerTarget(const std::string& target) {
    return isServer(target) ? target + kAdminKeys + serverDir() + "/admin.pgpass" : target;
}

std::string roleStatement(const std::string& target) {
    return isServer(target) ? "SET ROLE KORVA_USER IDENTIFIED BY \"" + demoRolePassword() + "\"" : "";
}

std::string demoDatabase() {
    if (onServer()) {
        static const std::string own = newServerCopy();
        return own;
    }
    return buildDir() + "/tests/demo.db";
}

std::string demoUser() { return "DEMO"; }
std::string demoPassword() { return "demo"; }

std::string demoRolePassword() {
    std::string pw = readFile(onServer() ? serverDir() + "/demo.role" : demoDatabase() + ".role");
    while (!pw.empty() && (pw.back() == '\n' || pw.back() == '\r')) pw.pop_back();
    return pw;
}

std::string demoParams(const std::string& path) {
    return "SERVER NAME=" + path + "\nUSER NAME=" + demoUser() + "\nPASSWORD=" + demoPassword() + "\n";
}

namespace {
// A test program's scratch folder. One that a test starts as a child process
// makes its own inside its parent's, so that the parent removes it too, also
// when the child is killed before it could clean up.
struct Scratch {
    fs::path dir;
    Scratch() {
        const char* parent = std::getenv("BALANCETE_TEST_SCRATCH");
        std::error_code ec;
        fs::path base = parent && fs::is_directory(parent, ec) ? fs::path(parent) : fs::temp_directory_path();
        std::string pattern = (base / "balancete-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        setenv("BALANCETE_TEST_SCRATCH", dir.c_str(), 1);
    }
    ~Scratch() {
        std::error_code ec;
        if (!std::getenv("BALANCETE_KEEP_SCRATCH")) fs::remove_all(dir, ec);
    }
};
Scratch& scratch() {
    static Scratch s;
    return s;
}
}  // namespace

std::string scratchDir() { return scratch().dir.string(); }

std::string freshDemoCopy() {
    if (onServer()) return newServerCopy();
    static int n = 0;
    fs::path target = scratch().dir / ("demo-" + std::to_string(++n) + ".db");
    fs::copy_file(demoDatabase(), target);
    return target.string();
}

}  // namespace fixtures
