// Small text helpers shared by the engine's two targets.
#pragma once

#include "engine/engine.h"

#include <cstdio>
#include <string>

namespace engine::text {

inline std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

inline std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// A date as both databases store and read it: YYYY-MM-DD HH:MM:SS.
inline std::string storedDate(DateTime d) {
    int y, mo, da, h, mi, s;
    d.toParts(y, mo, da, h, mi, s);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, da, h, mi, s);
    return buf;
}

}  // namespace engine::text
