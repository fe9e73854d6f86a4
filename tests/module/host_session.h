// What the suite's host does on its own connection before it hands the
// handle to the module: NLS, company, session rows; plus the server clock.
#pragma once

#include <engine/engine.h>
#include <string>
#include <vector>

struct HostSession {
    explicit HostSession(const std::string& databasePath, double company = 1);
    // Logged in as another user of the suite.
    HostSession(const std::string& databasePath, double company, const std::string& user, const std::string& password);
    ~HostSession();

    void execute(const std::string& sql, std::vector<std::pair<std::string, engine::Value>> binds = {});
    double number(const std::string& sql);  // first column of the first row
    void writeRow(const std::string& name, const std::string& value, double order);
    int sessionRows();
    // Puts the database server's clock `seconds` ahead of the workstation's.
    void setClockOffset(long seconds);
    // number() run by the file's owner, who alone sees the SUITE schema.
    double ownerNumber(const std::string& sql);

    const std::string databasePath;
    engine::Session& session;
    engine::Handle handle;
    engine::Connection& connection;
};

// Waits until the wall clock is early in a second, so that a comparison of
// whole seconds made right after cannot straddle a second boundary.
void waitForFreshSecond();
