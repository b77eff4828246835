/*
 * Converts between the filesystem's clock and 100-ns file times counted from 1601, and from those
 * to a local date-time limited to the 1980–2107 range at even-second precision. It also closes a
 * directory search by dropping its iterator.
 */
#include "foundation/MvFileTime.h"

#include <chrono>
#include <ctime>

namespace {
// 1601-01-01 to 1970-01-01 in 100-ns ticks.
constexpr int64_t kUnixEpochTicks = 116444736000000000LL;
} // namespace

TFileTime FileTimeFromFileClock(std::filesystem::file_time_type t)
{
    // The file clock's epoch is implementation-defined, so the time goes through the system clock
    // to reach the 1970 epoch.
    const auto sys = std::chrono::file_clock::to_sys(t);
    const auto ticks = std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(
        sys.time_since_epoch());
    return ticks.count() + kUnixEpochTicks;
}

TDateTime FileTimeToDateTime(TFileTime FileTime)
{
    // Windows file times stop at 0x7FFFFFFFFFFFFFFF; the packed date form covers 1980 to 2107.
    if (FileTime < 0) return -1.0;
    const int64_t unixSeconds = (FileTime - kUnixEpochTicks) / 10000000;
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return -1.0;
    const int year = local.tm_year + 1900;
    if (year < 1980 || year > 2107) return -1.0;
    TDateTime dt;
    // The packed form keeps even seconds only.
    if (!TryEncodeDateTime(year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec / 2 * 2, 0, dt))
        return -1.0;
    return dt;
}

void CloseSearchRec(TSearchRec& SearchRec)
{
    // Closing twice does nothing, because the handle is already -1.
    if (SearchRec.FindHandle != -1) {
        SearchRec.Iterator.reset();
        SearchRec.FindHandle = -1;
    }
}
