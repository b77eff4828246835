/*
 * Checks the date-time helpers: a TDateTime counts days from day 0 with the time of day as the
 * fraction, and encoding, text and parsing must agree; file times are 100-ns ticks converted to
 * that scale, with -1 returned for values that can't be converted.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "foundation/MvDateTime.h"
#include "foundation/MvFileTime.h"
#include "foundation/MvNumConv.h"

TEST(DateTime, EncodeDecodeAndText)
{
    // The time of day is seconds over 86400: noon adds 0.5, and 06:07:08 adds 22028 / 86400.
    struct Case {
        int y, mo, d, h, mi, s;
        double value;
        const char* text;
    } cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0, "1899-12-30"},
        {1900, 1, 1, 0, 0, 0, 2.0, "1900-01-01"},
        {2000, 2, 29, 12, 0, 0, 36585.5, "2000-02-29 12:00:00"},
        {2024, 3, 5, 6, 7, 8, 45356 + (6 * 3600 + 7 * 60 + 8) / 86400.0, "2024-03-05 06:07:08"},
    };
    for (const Case& c : cases) {
        // dt starts at -99 so that a success reported without writing dt would show.
        TDateTime dt = -99;
        ASSERT_TRUE(TryEncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, 0, dt));
        EXPECT_NEAR(dt, c.value, 1e-9);
        EXPECT_EQ(DateTimeToStr(dt), c.text);
        EXPECT_NEAR(StrToDateTime(c.text), c.value, 1e-9);
    }
    TDateTime dt;
    // A missing leap day, month 13 and hour 24 are all refused.
    EXPECT_FALSE(TryEncodeDateTime(2023, 2, 29, 0, 0, 0, 0, dt));
    EXPECT_FALSE(TryEncodeDateTime(2023, 13, 1, 0, 0, 0, 0, dt));
    EXPECT_FALSE(TryEncodeDateTime(2023, 1, 1, 24, 0, 0, 0, dt));
    for (const char* bad : {"", "2024-3", "2024/03/05", "24:00:00", "2024-03-05 x", "12:00"})
        EXPECT_THROW(StrToDateTime(bad), EConvertError) << bad;
}

TEST(FileTime, ConvertsToLocalTimeOrFails)
{
    setenv("TZ", "UTC", 1);
    tzset();
    // 2024-03-05 06:07:09 UTC as 100-ns ticks since 1601; the seconds come back even.
    const TFileTime t = (1709618829LL * 10000000LL) + 116444736000000000LL;
    EXPECT_NEAR(FileTimeToDateTime(t), 45356 + (6 * 3600 + 7 * 60 + 8) / 86400.0, 1e-9);
    EXPECT_EQ(FileTimeToDateTime(-1), -1.0);
    EXPECT_EQ(FileTimeToDateTime(0), -1.0) << "1601 has no packed form";
    EXPECT_EQ(FileTimeToDateTime(0x7FFFFFFFFFFFFFFFLL), -1.0);

    const auto now = std::filesystem::file_time_type::clock::now();
    const TDateTime fromClock = FileTimeToDateTime(FileTimeFromFileClock(now));
    // 25569 days lie between day 0 and the Unix epoch, so this is the current time from time();
    // five seconds of slack cover the gap between the two clock reads.
    const double unixDays = static_cast<double>(std::time(nullptr)) / 86400.0 + 25569.0;
    EXPECT_NEAR(fromClock, unixDays, 5.0 / 86400.0);
}

TEST(FileTime, CloseSearchRec)
{
    TSearchRec rec;
    rec.FindHandle = 3;
    rec.Iterator = std::make_shared<std::filesystem::directory_iterator>(".");
    // A second CloseSearchRec on an already closed record leaves it closed without failing.
    CloseSearchRec(rec);
    EXPECT_EQ(rec.FindHandle, -1);
    EXPECT_FALSE(rec.Iterator);
    CloseSearchRec(rec);
    EXPECT_EQ(rec.FindHandle, -1);
}
