// suite-db: writes a ready-made suite database.
//
//   suite-db create --demo FILE [--force] [--role-password-file PATH]
//   suite-db create --bench FILE --accounts N --branches B --years Y
//                   --postings-per-month P --seed S [--force] [--role-password-file PATH]
//
// The password of the role KORVA_USER is read from PATH (default FILE.role);
// when PATH does not exist a random one is made and written there, readable
// by its owner only.
#include "suitedb/datagen.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const kUsage =
    "usage: suite-db create --demo FILE [--force] [--role-password-file PATH]\n"
    "       suite-db create --bench FILE --accounts N --branches B --years Y\n"
    "                       --postings-per-month P --seed S [--force] [--role-password-file PATH]\n";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string newRolePassword() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string pw;
    for (int i = 0; i < 29; ++i) pw += alphabet[randombytes_uniform(36)];
    return pw;
}

std::string rolePassword(const std::string& path) {
    if (fs::exists(path)) {
        std::ifstream in(path);
        std::string pw;
        std::getline(in, pw);
        while (!pw.empty() && (pw.back() == '\r' || pw.back() == ' ')) pw.pop_back();
        if (pw.empty()) throw std::runtime_error("the role password file " + path + " is empty");
        return pw;
    }
    std::string pw = newRolePassword();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    std::string line = pw + "\n";
    bool ok = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    ok = ::close(fd) == 0 && ok;
    if (!ok) throw std::runtime_error("cannot write " + path);
    return pw;
}

int number(const std::map<std::string, std::string>& opts, const std::string& name) {
    auto it = opts.find(name);
    if (it == opts.end()) throw UsageError(name + " is required");
    std::size_t used = 0;
    long long v = 0;
    try {
        v = std::stoll(it->second, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != it->second.size() || v < 0 || v > 100000000)
        throw UsageError(name + " wants a whole number, not '" + it->second + "'");
    return int(v);
}

int currentYear() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

int run(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) != "create") throw UsageError("unknown command");
    std::map<std::string, std::string> opts;
    bool force = false;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--force") {
            force = true;
        } else if (a.rfind("--", 0) == 0 && i + 1 < argc) {
            if (!opts.emplace(a, argv[++i]).second) throw UsageError(a + " given twice");
        } else {
            throw UsageError("unexpected argument '" + a + "'");
        }
    }
    bool demo = opts.count("--demo") > 0, bench = opts.count("--bench") > 0;
    if (demo == bench) throw UsageError("give either --demo FILE or --bench FILE");
    static const char* const known[] = {"--demo", "--bench", "--role-password-file", "--accounts", "--branches",
                                        "--years", "--postings-per-month", "--seed"};
    for (const auto& [name, value] : opts) {
        bool ok = false;
        for (const char* k : known) ok = ok || name == k;
        if (!ok || (demo && name != "--demo" && name != "--role-password-file"))
            throw UsageError("unexpected option " + name);
    }

    std::string file = demo ? opts["--demo"] : opts["--bench"];
    suitedb::datagen::BenchOptions b;
    if (bench) {
        b.accounts = number(opts, "--accounts");
        b.branches = number(opts, "--branches");
        b.years = number(opts, "--years");
        b.postingsPerMonth = number(opts, "--postings-per-month");
        b.seed = std::uint64_t(number(opts, "--seed"));
        b.lastYear = currentYear();
    }

    if (fs::exists(file)) {
        if (!force) throw std::runtime_error(file + " already exists (--force replaces it)");
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file + suffix);
    }
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    auto roleFile = opts.find("--role-password-file");
    std::string password = rolePassword(roleFile != opts.end() ? roleFile->second : file + ".role");

    if (demo) {
        suitedb::datagen::DemoOptions d;
        d.currentYear = currentYear();
        suitedb::datagen::writeDemo(file, password, d);
    } else {
        suitedb::datagen::writeBench(file, password, b);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const UsageError& e) {
        std::cerr << "suite-db: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "suite-db: " << e.what() << "\n";
        return 1;
    }
}
