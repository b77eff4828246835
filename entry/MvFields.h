#pragma once
// Field objects: one per entry-grid row, giving the row its behaviour (plain text,
// a number with unit, range and spin step, a pair of numbers, or a choice from a list).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QVariant>

// Row kinds as the row definitions name them.
enum TFieldKind : std::uint8_t { fkPlain = 0, fkPropEdit = 1, fkEnum = 2, fkSpin = 3 };

// Property-edit callback: gets the row value, may change it; 1 accepts, 2 cancels.
using TEditValueEvent = std::function<int(QVariant& value)>;
// Spin callbacks: the new value for the given one (base units).
using TStepEvent = std::function<double(double value)>;

class TField {
public:
    TField(std::uint8_t kind, std::string format);
    virtual ~TField() = default;
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    std::string FormatStr;
    std::uint8_t Kind = fkPlain;
    bool Enabled = true;  // a disabled row is greyed, shows no buttons and cannot be edited
    bool Editable = true; // an enabled row that is not editable shows its buttons but no typed editor
    TEditValueEvent OnEditValue;
};

class TNumField : public TField {
public:
    TNumField(std::uint8_t kind, const std::string& format, double lo, double hi, double step);

    // Sets the display format and re-derives Decimals from it.
    void SetFormatStr(const std::string& format);

    double Lo = 0.0; // range, base units
    double Hi = 0.0;
    double Step = 1.0; // spin step, base units
    TStepEvent OnStepUp;
    TStepEvent OnStepDown;
    std::uint8_t Category = 0;
    int UnitIndex = 0;
    int BaseIndex = 0;
    double Factor = 1.0; // display = base * Factor + Offset
    double Offset = 0.0;
    int Decimals = 0;
    std::uint8_t DisplayMode = 1; // 0 significant digits, 1 row format, 2 row format from 10^(2-Decimals) up
    int SignificantDigits = 5;
    std::string UnitName;

    // The exact base value last written by the program and the text it was shown as.
    // While the cell still holds that text, reading the row gives this value back, so
    // switching units back and forth does not lose precision to the display rounding.
    std::optional<double> ExactValue;
    std::string ExactText;
};

// Two numbers separated by "/", sharing range, unit and format.
class TDelimNumField : public TNumField {
public:
    using TNumField::TNumField;
};

class TEnumField : public TField {
public:
    explicit TEnumField(std::vector<std::string> values);
    std::vector<std::string> Values; // the row value is the index into Values
};
