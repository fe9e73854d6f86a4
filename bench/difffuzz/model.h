// The model of Oracle's NUMBER (number_model.py) as a process beside the
// fuzzer: one expression a line in, its value out.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace difffuzz {

class Model {
public:
    explicit Model(const std::string& script);
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // "N <text>", "NULL", "E <code>" or "? <why>".
    std::string eval(const std::string& expression);

private:
    pid_t m_pid = -1;
    FILE* m_in = nullptr;
    FILE* m_out = nullptr;
};

}  // namespace difffuzz
