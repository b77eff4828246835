#include "foundation/MvLocaleInit.h"

#include <clocale>

void InitNumberFormat()
{
    std::setlocale(LC_NUMERIC, "C");
}

namespace {
// Fixed before main() runs, ahead of any file or setting being read.
const bool g_numberFormatFixed = (InitNumberFormat(), true);
} // namespace
