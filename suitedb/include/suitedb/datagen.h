// Writers of ready-made suite databases: the demo database and large
// databases of the same shape for benchmarks.
#pragma once

#include <cstdint>
#include <string>

namespace suitedb::datagen {

// The demo's login (documented in the README).
inline constexpr const char* kDemoUser = "DEMO";
inline constexpr const char* kDemoPassword = "demo";

struct DemoOptions {
    int currentYear = 0;      // the demo holds this fiscal year and the one before
    std::uint64_t seed = 2417;
};

struct BenchOptions {
    int accounts = 3000;           // leaf accounts of the chart
    int branches = 20;             // active branches besides the head office
    int years = 5;                 // fiscal years, the last one being lastYear
    int postingsPerMonth = 20000;  // journal lines a month, closing entries apart
    std::uint64_t seed = 1;
    int lastYear = 0;
};

// Each writes a complete database into `path`, which must not exist yet. The
// file is built beside it under another name and renamed into place when it
// is complete, so a failure never leaves a partial database at `path`. The
// role KORVA_USER is given `rolePassword`.
void writeDemo(const std::string& path, const std::string& rolePassword, const DemoOptions& options);
void writeBench(const std::string& path, const std::string& rolePassword, const BenchOptions& options);

}  // namespace suitedb::datagen
