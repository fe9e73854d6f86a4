// Paths and credentials that tests share: the statement corpus, the demo
// database made once per run, and scratch folders.
#pragma once

#include <string>

namespace fixtures {

std::string corpusPath(const std::string& file);  // a file of the statement corpus
std::string readCorpus(const std::string& file);  // its text, unchanged
std::string buildDir();

// The demo database made by the make_demo_db step (read-only use), and a
// private copy of it that a test may change; copies live in the test's
// scratch folder, which is removed when the test program ends.
std::string demoDatabase();
std::string freshDemoCopy();
std::string demoUser();
std::string demoPassword();
std::string demoRolePassword();  // read from the file written beside the demo database

// The connection parameter lines for the demo database at `path`.
std::string demoParams(const std::string& path);

std::string scratchDir();  // one fresh folder per test program
std::string readFile(const std::string& path);

}  // namespace fixtures
