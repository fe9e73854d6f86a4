// Runs a test under a time zone with a daylight-saving gap at midnight, as a
// Brazilian workstation had until 2019: in America/Sao_Paulo the clocks went
// from 23:59:59 on 03/11/2018 to 01:00 on 04/11/2018, so that day had no
// midnight in local time.
#pragma once

#include <QDate>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace fixtures {

class ZoneWithGap {
public:
    ZoneWithGap() {
        if (const char* tz = std::getenv("TZ")) m_saved = tz;
        setenv("TZ", "America/Sao_Paulo", 1);
        tzset();
    }
    ~ZoneWithGap() {
        if (m_saved)
            setenv("TZ", m_saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneWithGap(const ZoneWithGap&) = delete;
    ZoneWithGap& operator=(const ZoneWithGap&) = delete;

    // A day whose local midnight does not exist in the zone.
    static QDate gapDay() { return QDate(2018, 11, 4); }
    // False when the system lacks the zone's data (the tzdata package) and
    // the C library falls back to UTC: the test should then skip.
    bool active() const {
        std::tm midnight{};
        midnight.tm_year = gapDay().year() - 1900;
        midnight.tm_mon = gapDay().month() - 1;
        midnight.tm_mday = gapDay().day();
        midnight.tm_isdst = -1;
        std::mktime(&midnight);  // a time in the gap comes back moved out of it
        return midnight.tm_hour != 0;
    }

private:
    std::optional<std::string> m_saved;
};

}  // namespace fixtures

#define SKIP_WITHOUT_ZONE_DATA(zone) \
    if (!(zone).active()) GTEST_SKIP() << "no time zone data for America/Sao_Paulo (install tzdata)"
