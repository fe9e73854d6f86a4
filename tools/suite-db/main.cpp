// suite-db: writes a ready-made suite database.
//
//   suite-db create --demo FILE [--force] [--role-password-file PATH]
//   suite-db create --bench FILE --accounts N --branches B --years Y
//                   --postings-per-month P --seed S [--force] [--role-password-file PATH]
//   suite-db create --demo|--bench ... --server URL --role-password-file PATH [--force]
//   suite-db user --server URL --name NAME --password-file PATH --companies C1,C2,...
//
// The password of the role KORVA_USER is read from PATH (default FILE.role);
// when PATH does not exist a random one is made and written there, readable
// by its owner only. With --server the same data is written on a PostgreSQL
// server instead of a file: URL is an administrator's connection string.
#include "suitedb/datagen.h"
#include "suitedb/server.h"

#include <sodium.h>

#include <cctype>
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
#include <vector>

namespace fs = std::filesystem;

namespace {

// Shown by create --help, and again on standard error when a create command line is refused, so an
// option added to the known list in run() has to be added here too.
const char* const kCreateUsage =
    "usage: suite-db create --demo FILE [--force] [--role-password-file PATH]\n"
    "       suite-db create --bench FILE --accounts N --branches B --years Y\n"
    "                       --postings-per-month P --seed S [--force] [--role-password-file PATH]\n"
    "       suite-db create --demo|--bench [bench options] --server URL --role-password-file PATH [--force]\n";
const char* const kUserUsage =
    "usage: suite-db user --server URL --name NAME --password-file PATH --companies C1,C2,...\n";

// Printed ahead of both usage texts, which is why it ends in an empty line.
const char* const kHelp =
    "suite-db writes a ready-made suite database: the demo, or a large one for benchmarks,\n"
    "in a file or on a PostgreSQL server; and adds suite users on a server.\n"
    "\n"
    "  create --demo FILE          the demo database (user DEMO, password demo)\n"
    "  create --bench FILE ...     a benchmark database of the given size and seed\n"
    "  --force                     replace an existing file (or the server's data)\n"
    "  --role-password-file PATH   the application role's password: read from PATH, or made\n"
    "                              at random and written there (default FILE.role)\n"
    "  --server URL                write on a PostgreSQL server (an administrator's connection\n"
    "                              string) instead of a file\n"
    "  user ...                    a suite user on a server, with the companies it may see;\n"
    "                              its password is the first line of --password-file\n"
    "\n";

// Marks a mistake in the command line, as opposed to a failure while working: main() answers it
// with the usage text and status 2, other exceptions with status 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The bound 36 is the 26 letters plus the 10 digits; the array's closing NUL sits at index 36 and
// is never drawn. libsodium must be initialised first, which run() sees to before it calls
// rolePassword().
std::string newRolePassword() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string pw;
    for (int i = 0; i < 29; ++i) pw += alphabet[randombytes_uniform(36)];
    return pw;
}

// Gives back the password already in the file, or makes one and stores it, so a second run with
// the same path keeps the same password. The caller gets the text without the newline that is
// written after it.
std::string rolePassword(const std::string& path) {
    if (fs::exists(path)) {
        // Only the first line counts. A carriage return or blanks at its end are dropped, so a
        // file saved with CRLF line ends gives the same password; blanks at the start are kept.
        std::ifstream in(path);
        std::string pw;
        std::getline(in, pw);
        while (!pw.empty() && (pw.back() == '\r' || pw.back() == ' ')) pw.pop_back();
        if (pw.empty()) throw std::runtime_error("the role password file " + path + " is empty");
        return pw;
    }
    std::string pw = newRolePassword();
    // O_EXCL makes the open fail if the file has appeared since the check above, rather than
    // overwrite it, and mode 0600 applies from the moment of creation, so the password is at no
    // time readable by others.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    std::string line = pw + "\n";
    bool ok = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    // close() stands before ok in the expression so that it runs even after a failed write; with
    // the operands swapped the descriptor would stay open. An error reported only on closing
    // counts as a failed write.
    ok = ::close(fd) == 0 && ok;
    if (!ok) throw std::runtime_error("cannot write " + path);
    return pw;
}

// Reads a required option as a whole number from 0 to 100000000, a range that fits an int. The
// whole text must be used up: "12x" stops at used = 2 of 3 characters and is refused, and text
// that stoll rejects or finds too large ends with used = 0 and is refused as well.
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
    // tm_year counts from 1900, so 126 means 2026.
    return local.tm_year + 1900;
}

// Unlike rolePassword(), a file that cannot be opened is an error here and nothing is created;
// `what` only names the file's purpose in the message.
std::string firstLine(const std::string& path, const std::string& what) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) throw std::runtime_error("the " + what + " file " + path + " is empty");
    return line;
}

// suite-db user: a suite user on a server, with the companies it may see.
int user(const std::map<std::string, std::string>& opts) {
    for (const auto& [name, value] : opts)
        if (name != "--server" && name != "--name" && name != "--password-file" && name != "--companies")
            throw UsageError("unknown option " + name);
    for (const char* k : {"--server", "--name", "--password-file", "--companies"})
        if (!opts.count(k)) throw UsageError(std::string(k) + " is required");
    std::vector<int> companies;
    std::stringstream list(opts.at("--companies"));
    // An empty item between commas, as in "1,,2", makes stoi throw and is refused; a comma at the
    // very end yields no further item and passes. Codes are handed on in the order given, repeats
    // included.
    for (std::string item; std::getline(list, item, ',');) {
        std::size_t used = 0;
        int c = 0;
        try {
            c = std::stoi(item, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != item.size() || c <= 0) throw UsageError("not a company code: '" + item + "'");
        companies.push_back(c);
    }
    const std::string& name = opts.at("--name");
    for (char ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') throw UsageError("not a user name: " + name);
    suitedb::server::createUser(opts.at("--server"), name, firstLine(opts.at("--password-file"), "password"),
                                companies);
    return 0;
}

// Checks the whole command line before touching a file or server, then prepares the target and the
// role password, and writes the data last. Success or help returns 0; refusals and failures leave
// as exceptions for main() to report.
int run(int argc, char** argv) {
    const std::string command = argc < 2 ? std::string() : argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kHelp << kCreateUsage << kUserUsage;
        return 0;
    }
    if (command.empty()) throw UsageError("give a command: create or user");
    if (command != "create" && command != "user") throw UsageError("unknown command '" + command + "' (create or user)");
    const char* usage = command == "user" ? kUserUsage : kCreateUsage;
    // Looked for ahead of the real parsing, so help is given even when other arguments are wrong
    // or missing.
    for (int i = 2; i < argc; ++i)
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::cout << usage;
            return 0;
        }
    std::map<std::string, std::string> opts;
    bool force = false;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // A following argument counts as a value unless it begins with two dashes: in "--demo
        // --force" the first option has no value, while in "--seed -5" the -5 is taken as one and
        // number() refuses it.
        const bool valueFollows = i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0;
        if (a == "--force") {
            force = true;
        } else if ((a == "--demo" || a == "--bench") && !valueFollows) {
            // On a server the data has no file of its own.
            if (!opts.emplace(a, "").second) throw UsageError(a + " given twice");
        } else if (a.rfind("--", 0) == 0) {
            if (!valueFollows) throw UsageError(a + " needs a value");
            // emplace leaves an existing entry alone and reports false, which is how a repeated
            // option is caught.
            if (!opts.emplace(a, argv[++i]).second) throw UsageError(a + " given twice");
        } else {
            throw UsageError("unexpected argument '" + a + "'");
        }
    }
    if (std::string(argv[1]) == "user") return user(opts);
    bool demo = opts.count("--demo") > 0, bench = opts.count("--bench") > 0;
    // Equal means both or neither was given; past this point exactly one of them is in opts.
    if (demo == bench) throw UsageError("give either --demo FILE or --bench FILE");
    static const char* const known[] = {"--demo", "--bench", "--role-password-file", "--accounts", "--branches",
                                        "--years", "--postings-per-month", "--seed", "--server"};
    for (const auto& [name, value] : opts) {
        bool ok = false;
        for (const char* k : known) ok = ok || name == k;
        if (!ok) throw UsageError("unknown option " + name);
        // Benchmark sizes given with --demo are refused rather than silently ignored.
        if (demo && name != "--demo" && name != "--role-password-file" && name != "--server")
            throw UsageError(name + " is an option of --bench, not of --demo");
    }

    std::string file = demo ? opts["--demo"] : opts["--bench"];
    const bool server = opts.count("--server") > 0;
    if (server && !file.empty()) throw UsageError("--server writes no file: give --demo or --bench alone");
    if (!server && file.empty()) throw UsageError("give the database file after --demo or --bench");
    if (server && !opts.count("--role-password-file")) throw UsageError("--server needs --role-password-file");
    suitedb::datagen::BenchOptions b;
    if (bench) {
        b.accounts = number(opts, "--accounts");
        b.branches = number(opts, "--branches");
        b.years = number(opts, "--years");
        b.postingsPerMonth = number(opts, "--postings-per-month");
        b.seed = std::uint64_t(number(opts, "--seed"));
        // Taken from the clock, not from an option, so the same command line passes another value
        // next year.
        b.lastYear = currentYear();
    }

    if (!server) {
        // Said before anything is made: the role's file goes beside the database.
        const fs::path folder = fs::path(file).parent_path();
        // A bare file name has an empty parent path, meaning the current folder, and
        // is_directory() would say no to it; hence the test for empty first.
        if (!folder.empty() && !fs::is_directory(folder))
            throw std::runtime_error("cannot create " + file + ": the folder " + folder.string() + " does not exist");
    }
    if (!server && fs::exists(file)) {
        if (!force) throw std::runtime_error(file + " already exists (--force replaces it)");
        // The empty suffix is the database itself. The side files go too, so that none left by the
        // old database lies beside the new one; remove() does not mind a missing file.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file + suffix);
    }
    // Has to precede rolePassword(), which may draw random characters. A result of 1 only means
    // the library was already initialised.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    auto roleFile = opts.find("--role-password-file");
    // The FILE.role default is reached only when writing a file, since --server without a password
    // path was refused above.
    std::string password = rolePassword(roleFile != opts.end() ? roleFile->second : file + ".role");

    suitedb::server::CreateOptions create;
    // Matters to the server calls only; for a file, the old one has already been removed by now.
    create.force = force;
    if (demo) {
        suitedb::datagen::DemoOptions d;
        d.currentYear = currentYear();
        if (server)
            suitedb::server::createDemo(opts["--server"], password, d, create);
        else
            suitedb::datagen::writeDemo(file, password, d);
    } else if (server) {
        suitedb::server::createBench(opts["--server"], password, b, create);
    } else {
        suitedb::datagen::writeBench(file, password, b);
    }
    return 0;
}

}  // namespace

// The UsageError handler must stay first: the type derives from std::exception, and the general
// handler would otherwise take it and return 1 without the usage.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const UsageError& e) {
        // Read again from argv because run()'s own copy is gone. With a missing or unknown command
        // no usage is chosen, and only the pointer to --help follows the message.
        const std::string command = argc < 2 ? std::string() : argv[1];
        std::cerr << "suite-db: " << e.what() << "\n"
                  << (command == "user" ? kUserUsage : command == "create" ? kCreateUsage : "")
                  << "(suite-db --help tells more)\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "suite-db: " << e.what() << "\n";
        return 1;
    }
}
