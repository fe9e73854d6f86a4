/*
 * Runs a Python script as a child process and talks to it over two pipes. eval() sends one line,
 * flushes it and waits for one line back, so requests and answers stay in step.
 */
#include "model.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace difffuzz {

Model::Model(const std::string& script) {
    int a[2], b[2];
    if (pipe(a) != 0 || pipe(b) != 0) throw std::runtime_error("pipe failed");
    std::fflush(nullptr);
    m_pid = fork();
    if (m_pid < 0) throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        dup2(a[0], 0);
        dup2(b[1], 1);
        // Without this the child would hold its own copy of the pipe's write end and its input
        // would never end.
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        execlp("python3", "python3", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // With b[1] still open here, getline() would see no end of file when the child exits.
    close(a[0]);
    close(b[1]);
    m_in = fdopen(a[1], "w");
    m_out = fdopen(b[0], "r");
}

Model::~Model() {
    if (m_in) std::fclose(m_in);
    if (m_out) std::fclose(m_out);
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

std::string Model::eval(const std::string& expression) {
    std::fprintf(m_in, "%s\n", expression.c_str());
    std::fflush(m_in);
    char* line = nullptr;
    size_t cap = 0;
    ssize_t n = getline(&line, &cap, m_out);
    std::string out = n > 0 ? std::string(line, std::size_t(n)) : std::string("? the model stopped");
    free(line);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace difffuzz
