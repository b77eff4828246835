#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/MvDateTime.h"

// A file time: 100-nanosecond ticks since 1601-01-01 UTC.
using TFileTime = int64_t;

TFileTime FileTimeFromFileClock(std::filesystem::file_time_type t);
// Local date-time of the file time; -1.0 when it cannot be converted.
TDateTime FileTimeToDateTime(TFileTime FileTime);

// A file search in progress; FindHandle is -1 when closed.
struct TSearchRec {
    std::string Name;
    int64_t Size = 0;
    TFileTime Time = 0;
    intptr_t FindHandle = -1;
    std::shared_ptr<std::filesystem::directory_iterator> Iterator;
};
void CloseSearchRec(TSearchRec& SearchRec);
