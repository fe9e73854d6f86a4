#include "fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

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

std::string demoDatabase() { return buildDir() + "/tests/demo.db"; }

std::string demoUser() { return "DEMO"; }
std::string demoPassword() { return "demo"; }

std::string demoRolePassword() {
    std::string pw = readFile(demoDatabase() + ".role");
    while (!pw.empty() && (pw.back() == '\n' || pw.back() == '\r')) pw.pop_back();
    return pw;
}

std::string demoParams(const std::string& path) {
    return "SERVER NAME=" + path + "\nUSER NAME=" + demoUser() + "\nPASSWORD=" + demoPassword() + "\n";
}

namespace {
struct Scratch {
    fs::path dir;
    Scratch() {
        fs::path base = fs::temp_directory_path();
        std::string pattern = (base / "balancete-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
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
    static int n = 0;
    fs::path target = scratch().dir / ("demo-" + std::to_string(++n) + ".db");
    fs::copy_file(demoDatabase(), target);
    return target.string();
}

}  // namespace fixtures
