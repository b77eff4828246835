/*
 * Converts between calendar parts, text and TDateTime, a double that counts days from the base day
 * of kEpochOffset, with the time of day as its fraction. DaysFromCivil and CivilFromDays map dates
 * to and from day numbers counted from the epoch day, and kEpochOffset shifts those onto the
 * TDateTime scale. Text is read as "y-m-d" and "h:m:s" triples by ReadTriple, then checked and
 * built by TryEncodeDateTime; any failure throws EConvertError through BadText. Output uses the
 * same four-digit-year form, so it reads back.
 */
#include "foundation/MvDateTime.h"

#include <cmath>
#include <cstdio>

#include "foundation/MvNumConv.h"
#include "platform/Profile.h"

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // Years are counted from March, so a leap day falls at the end of a year; January and February
    // belong to the year before.
    y -= m <= 2;
    // The era is floored for negative years too, so that yoe stays in 0..399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The day of a year that begins in March: month 3, day 1 gives 0, and month 1, day 1 gives
    // (153*10+2)/5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves the count from the era's start onto the epoch day. For the epoch day, y becomes
    // 1969, so era 4, yoe 369 and doe 135080; 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Removes the leap days within the era before dividing by 365, so the last day of a 366-day
    // year stays in that year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Months 1 and 2 move back into the following calendar year.
    y = static_cast<int>(yy + (m <= 2));
}

constexpr long long kEpochOffset = 25569; // 1970-01-01 as a day number from 1899-12-30

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12. TryEncodeDateTime checks the month before it calls this.
    return m == 2 && LeapYear(y) ? 29 : days[m - 1];
}

[[noreturn]] void BadText(std::string_view s, const char* what)
{
    throw EConvertError("'" + std::string(s) + "' is not a valid " + what);
}

// Reads "n<sep>n<sep>n" with 1 to 4 digit numbers; false on anything else.
bool ReadTriple(std::string_view s, char sep, int& a, int& b, int& c)
{
    int v[3] = {0, 0, 0};
    std::size_t i = 0;
    for (int k = 0; k < 3; ++k) {
        std::size_t digits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < 4) v[k] = v[k] * 10 + (s[i++] - '0'), ++digits;
        if (digits == 0) return false;
        if (k < 2) {
            if (i >= s.size() || s[i] != sep) return false;
            ++i;
        }
    }
    if (i != s.size()) return false;
    a = v[0];
    b = v[1];
    c = v[2];
    return true;
}

} // namespace

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec, TDateTime& dt)
{
    // Only years 1 to 9999 are accepted, and the day is checked against the month's real length,
    // leap years included.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    const double date = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kEpochOffset);
    const double time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
    // Before the base day the date part is negative and the time moves further from zero: day -1
    // at noon gives -1.5. DecodeDateTime reads it back with trunc and fabs.
    dt = date >= 0 ? date + time : date - time;
    return true;
}

void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& minute, int& second, int& msec)
{
    double whole = std::trunc(dt);
    long long ms = std::llround(std::fabs(dt - whole) * 86400000.0);
    // A fraction that rounds to a full day carries into the next day, away from zero, so the hour
    // never reads 24.
    if (ms >= 86400000) {
        ms -= 86400000;
        whole += dt >= 0 ? 1 : -1;
    }
    CivilFromDays(static_cast<long long>(whole) - kEpochOffset, year, month, day);
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

namespace {

struct DecodedDateTime {
    int y, mo, d, h, mi, s, ms;
    explicit DecodedDateTime(TDateTime dt) { DecodeDateTime(dt, y, mo, d, h, mi, s, ms); }

    std::string Date() const
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, d);
        return buf;
    }
    std::string Time() const
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, s);
        return buf;
    }
};

} // namespace

std::string DateToStr(TDateTime dt) { return DecodedDateTime(dt).Date(); }

std::string TimeToStr(TDateTime dt) { return DecodedDateTime(dt).Time(); }

std::string DateTimeToStr(TDateTime dt)
{
    const DecodedDateTime v(dt);
    // Midnight prints as the date alone.
    if (v.h == 0 && v.mi == 0 && v.s == 0) return v.Date();
    return v.Date() + " " + v.Time();
}

TDateTime StrToDate(std::string_view s)
{
    const std::string_view t = platform::TrimBlanks(s);
    int y, m, d;
    TDateTime dt;
    // The error quotes the text as given, blanks included.
    if (!ReadTriple(t, '-', y, m, d) || !TryEncodeDateTime(y, m, d, 0, 0, 0, 0, dt)) BadText(s, "date");
    return dt;
}

TDateTime StrToTime(std::string_view s)
{
    const std::string_view t = platform::TrimBlanks(s);
    int h, m, sec;
    TDateTime dt;
    // The time is built on the base day, so the result is the bare fraction: "12:00:00" gives 0.5.
    if (!ReadTriple(t, ':', h, m, sec) || !TryEncodeDateTime(1899, 12, 30, h, m, sec, 0, dt)) BadText(s, "time");
    return dt;
}

TDateTime StrToDateTime(std::string_view s)
{
    const std::string_view t = platform::TrimBlanks(s);
    const std::size_t blank = t.find(' ');
    // Without a blank, a colon decides between time and date.
    if (blank == std::string_view::npos) {
        if (t.find(':') != std::string_view::npos) return StrToTime(t);
        return StrToDate(t);
    }
    int y, mo, d, h, mi, sec;
    TDateTime dt;
    // Blanks after the first one are trimmed before the time part is read.
    if (!ReadTriple(t.substr(0, blank), '-', y, mo, d) ||
        !ReadTriple(platform::TrimBlanks(t.substr(blank + 1)), ':', h, mi, sec) ||
        !TryEncodeDateTime(y, mo, d, h, mi, sec, 0, dt))
        BadText(s, "date and time");
    return dt;
}
