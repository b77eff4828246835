#include "foundation/MvLocaleInit.h"

#include <clocale>

void InitNumberFormat()
{
    std::setlocale(LC_NUMERIC, "C");
}
