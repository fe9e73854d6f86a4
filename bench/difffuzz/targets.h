// The two databases, each behind a worker process of its own (a crash or a
// hang of one costs a restart, not the run): one connection logged in as the
// demo user with the application role, every case in one transaction that
// is rolled back. Answers come back exact: column names and types, every
// value with its type, numbers in full, error numbers and texts.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace difffuzz {

struct Outcome {
    bool error = false;
    int code = 0;  // ORA number; 0 when the failure was not an Oracle error
    std::string message;
    bool query = false;
    std::vector<std::string> columns;  // "NAME:TYPE"
    std::vector<std::vector<std::string>> rows;  // values as "N:1.5", "T:abc", "D:2024-03-15 00:00:00", "null"
    long long rowCount = 0;  // also past the rows kept
    std::uint64_t rowHash = 0;  // of every row, in any order
    long long affected = -1;
};

struct Answer {
    std::vector<Outcome> outcomes;
    std::string failure;  // "crash: ...", "hang": the worker was replaced
};

struct TargetOptions {
    std::string name;  // "file", "server"
    std::string database;  // file path or connection string
    std::string rolePassword;
    double timeout = 30;
    long memoryMb = 2048;
};

class Target {
public:
    explicit Target(TargetOptions options);
    ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    // Sends a case's statements; receive() then waits for the answer, so
    // that both targets work at once.
    void send(const std::vector<std::string>& statements);
    Answer receive();
    const std::string& name() const { return m_options.name; }

private:
    void start();
    void stop();

    TargetOptions m_options;
    pid_t m_pid = -1;
    int m_to = -1, m_from = -1;
    bool m_sent = false;
};

// Length-prefixed fields, for the pipes.
std::string encode(const std::vector<std::string>& fields);
bool decode(const std::string& data, std::vector<std::string>& fields);

// Whether two exact decimal texts agree to 36 significant digits.
bool agreeTo36Digits(const std::string& a, const std::string& b);

std::string describe(const Outcome& o, std::size_t maxRows = 8);

}  // namespace difffuzz
