// Paths and credentials that tests share: the statement corpus, the demo
// database made once per run, and scratch folders.
//
// The demo lives on one of two targets: the embedded file (the default), or
// the tests' own database server when SUITE_TEST_SERVER names its cluster
// folder. There a "database" is a connection string, and each copy is a new
// server database made from the demo loaded for the run, dropped when the
// test program ends.
#pragma once

#include <string>

namespace fixtures {

std::string corpusPath(const std::string& file);  // a file of the statement corpus
std::string readCorpus(const std::string& file);  // its text, unchanged
std::string buildDir();

// The demo database made by the make_demo_db step (read-only use), and a
// private copy of it that a test may change; copies live in the test's
// scratch folder, which is removed when the test program ends. On the server
// the read-only one is a copy of the program's own.
std::string demoDatabase();
std::string freshDemoCopy();
std::string demoUser();
std::string demoPassword();
std::string demoRolePassword();  // read from the file written beside the demo database

bool onServer();                            // SUITE_TEST_SERVER is set
// Drops the server databases this program made; the test main calls it once
// the tests are done (at exit the server's client library is already gone).
void dropServerCopies();
bool isServer(const std::string& target);   // a connection string, not a file
// What Session::openLocal takes to reach `target` as its owner.
std::string ownerTarget(const std::string& target);
// What a login runs first on `target`: the application role is enabled on
// the server (its rows are hidden without it); nothing on the file.
std::string roleStatement(const std::string& target);

// The connection parameter lines for the demo database at `path`.
std::string demoParams(const std::string& path);

std::string scratchDir();  // one fresh folder per test program
std::string readFile(const std::string& path);

}  // namespace fixtures
