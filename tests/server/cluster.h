// Where the tests' own cluster is (scripts/pg-cluster, SUITE_PG_DIR), and
// the connection strings to it.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace cluster {

inline std::string dir() {
    const char* d = std::getenv("SUITE_PG_DIR");
    return d ? d : "";
}

// The socket's folder; a cluster too deep for a socket address is reached
// through a short link, which the cluster script writes down.
inline std::string socket() {
    std::ifstream in(dir() + "/socket.path");
    std::string path;
    if (std::getline(in, path) && !path.empty()) return path;
    return dir() + "/socket";
}

inline std::string serverUrl() { return "host=" + socket() + " port=5432 dbname=korva"; }
inline std::string adminUrl() { return serverUrl() + " user=korva_admin passfile=" + dir() + "/admin.pgpass"; }

}  // namespace cluster
