#pragma once
// Date-time values as days since 1899-12-30 with the time of day as the fraction,
// and their fixed text form (yyyy-mm-dd, hh:nn:ss) used in settings and INI files.
#include <string>
#include <string_view>

using TDateTime = double;

// False for an impossible date or time.
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec, TDateTime& dt);
void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& minute, int& second, int& msec);

std::string DateToStr(TDateTime dt);     // "2024-03-05"
std::string TimeToStr(TDateTime dt);     // "14:07:09"
std::string DateTimeToStr(TDateTime dt); // "2024-03-05 14:07:09" (no time part at midnight)
// Throw EConvertError on text that is no date / time / date-time.
TDateTime StrToDate(std::string_view s);
TDateTime StrToTime(std::string_view s);
TDateTime StrToDateTime(std::string_view s);
