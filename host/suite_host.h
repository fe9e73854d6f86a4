// What the suite's host program does on its own connection before it hands
// the handle to the module: log in, set the session's NLS and company, and
// leave its connection parameters as session rows. Shared by the stand-in
// host and the batch program.
#pragma once

#include <engine/engine.h>
#include <string>

namespace suitehost {

struct Login {
    std::string database;  // the file's absolute path, or a server's connection string
    std::string user;
    std::string password;
    std::string language = "1";  // 1 Portuguese, 2 Spanish, 3 English
    double company = 1;          // the session's company
};

// Opens the connection and prepares the session; throws engine::Error.
engine::Handle openSession(engine::Session& session, const Login& login);

}  // namespace suitehost
