#pragma once
// The one place where numbers become text and text becomes numbers. "." is the decimal
// separator whatever the user's locale: std::from_chars / std::to_chars never look at it.
#include <stdexcept>
#include <string>
#include <string_view>

class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decimal or scientific text with optional sign and surrounding blanks ("  -1.5E3 ").
// Rejects "", "nan", "inf", hexadecimal floats and trailing garbage; values too large for a
// double fail, values too small read as 0 (or a subnormal).
bool TryStrToFloat(std::string_view s, double& v);
// Throws EConvertError "'%s' is not a valid floating point value".
double StrToFloat(std::string_view s);
double StrToFloatDef(std::string_view s, double defaultValue);

// Decimal integer with optional sign and surrounding blanks, within the range of int.
bool TryStrToInt(std::string_view s, int& v);
// Throws EConvertError "'%s' is not a valid integer value".
int StrToInt(std::string_view s);
int StrToIntDef(std::string_view s, int defaultValue);

// Shortest general text with 15 significant digits: "0.1", "1234.5", "1E20", "1.5E-6".
std::string FloatToStr(double v);
std::string IntToStr(long long v);
