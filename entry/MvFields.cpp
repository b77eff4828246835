/*
 * Builds the field objects and keeps a number field's Decimals matched to its FormatStr, deriving
 * it again whenever the format is set by the constructor or SetFormatStr.
 */
#include "entry/MvFields.h"

#include <utility>

#include "foundation/MvStringUtils.h"

TField::TField(std::uint8_t kind, std::string format) : FormatStr(std::move(format)), Kind(kind) {}

TNumField::TNumField(std::uint8_t kind, const std::string& format, double lo, double hi, double step)
    : TField(kind, format), Lo(lo), Hi(hi), Step(step)
{
    Decimals = DecimalsFromFormat(FormatStr);
}

void TNumField::SetFormatStr(const std::string& format)
{
    FormatStr = format;
    Decimals = DecimalsFromFormat(FormatStr);
}

// An enum field has an empty format string, and its kind is always fkEnum.
TEnumField::TEnumField(std::vector<std::string> values) : TField(fkEnum, std::string()), Values(std::move(values)) {}
