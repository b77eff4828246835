// The entry grid: rows from definition lines, their field objects, row buttons and the value list.
#include "entry/MvEntryGrid.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/MvConv.h"
#include "entry/MvFieldNote.h"
#include "foundation/MvFormat.h"
#include "foundation/MvNumConv.h"
#include "foundation/MvStringUtils.h"
#include "platform/DrawnPictures.h"
#include "platform/Seams.h"

namespace {

// Strips leading and trailing whitespace as judged by isspace. Each char is cast to unsigned char
// first, because isspace on a negative char value is undefined.
std::string Trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

bool HasAnyOf(std::string_view s, std::string_view chars)
{
    return s.find_first_of(chars) != std::string_view::npos;
}

// Any 'd' or 'D' anywhere in the text counts, literal text included: "%d" and "%5D" are integer
// formats, "%0.1f" is not.
bool IsIntegerFormat(std::string_view f) { return HasAnyOf(f, "dD"); }
bool IsFloatFormat(std::string_view f) { return HasAnyOf(f, "fFgG"); }
// A slash marks a two-number format such as "%0.1f/%0.1f".
bool IsPairFormat(std::string_view f) { return f.find('/') != std::string_view::npos; }

// ASCII case-insensitive equality of equal-length strings, so "spin", "SPIN" and "Spin" all match
// "Spin".
bool SameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Reads a row value handed in as a variant: numbers as they are, text through the one parser.
double VariantToDouble(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        return StrToFloat(CleanNumberText(S(v.toString())));
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw EConvertError("not a number");
    return d;
}

// The text of a variant value as the row formats expect it.
std::string VariantText(const QVariant& v)
{
    // Doubles and floats are written by FloatToStr, so the text matches what the row parsers read
    // back. Anything else takes Qt's own toString.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return FloatToStr(v.toDouble());
    return S(v.toString());
}

void ShowRowError(const char* what, int row)
{
    // The message is the prefix followed by the row number, e.g. "Error setting units, row " and 3
    // give "Error setting units, row 3".
    platform::ShowMessage(std::string(what) + std::to_string(row));
}

QPixmap Glyph(int which, double ratio)
{
    // Each glyph is drawn on a 15 by 15 logical-pixel blank pixmap at the given device pixel
    // ratio, with antialiasing off. Cases 0 to 2 pick dots, a down triangle and an up triangle;
    // any other value draws the spin-down triangle.
    QPixmap pm = platform::BlankPixmap(QSize(15, 15), ratio);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    switch (which) {
    case 0: // property edit: three dots
        for (int i = 0; i < 3; ++i)
            p.drawRect(3 + i * 4, 10, 2, 2);
        break;
    case 1: { // pull-down: a down triangle
        const QPoint pts[] = {{3, 5}, {11, 5}, {7, 9}};
        p.drawPolygon(pts, 3);
        break;
    }
    case 2: { // spin up
        const QPoint pts[] = {{4, 9}, {10, 9}, {7, 6}};
        p.drawPolygon(pts, 3);
        break;
    }
    default: { // spin down
        const QPoint pts[] = {{4, 6}, {10, 6}, {7, 9}};
        p.drawPolygon(pts, 3);
        break;
    }
    }
    return pm;
}

} // namespace

TEntryGrid::TEntryGrid(QWidget* parent) : MvStringGrid(parent)
{
    // Column 0 holds the row label, column 1 the value and column 2 the unit name: ApplyRowUnits
    // writes the unit into column 2 and every value read or write targets column 1.
    SetDefaultColWidth(60);
    SetDefaultRowHeight(16);
    SetScrollBars(MvScrollStyle::ssNone);
    SetColCount(3);
    SetRowCount(4);
    SetFixedCols(0);
    SetColWidths(0, 90);
    SetColWidths(1, 60);
    SetColWidths(2, 50);
    resize(206, 72);
    SetOptions(MvGridOptions(xgoFixedVertLine) | xgoFixedHorzLine | xgoVertLine | xgoHorzLine | xgoRangeSelect |
               xgoColSizing | xgoEditing);
    ColorEditCol_ = Color();
    ColorEditMode_ = Color();
    ColorEditModeText_ = palette().color(QPalette::WindowText);

    // The buttons are children of the viewport, so CellRect coordinates place them directly. With
    // NoFocus, a click leaves the keyboard focus on the grid. They stay hidden until a row's setup
    // asks for them.
    auto makeButton = [this](int glyph, const char* name) {
        auto* b = new QToolButton(viewport());
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(platform::DrawnIcon([glyph](double ratio) { return Glyph(glyph, ratio); }));
        b->setIconSize(QSize(15, 15));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
        b->hide();
        return b;
    };
    PropEdBtn_ = makeButton(0, "PROPEDPIC");
    PullDnBtn_ = makeButton(1, "PULLDNPIC");
    SpinUpBtn_ = makeButton(2, "SPINUPPIC");
    SpinDnBtn_ = makeButton(3, "SPINDNPIC");
    connect(PropEdBtn_, &QToolButton::clicked, this, [this] { PropertyEdit(); });
    connect(PullDnBtn_, &QToolButton::clicked, this, [this] { TogglePullDown(); });
    connect(SpinUpBtn_, &QToolButton::clicked, this, [this] { SpinUp(); });
    connect(SpinDnBtn_, &QToolButton::clicked, this, [this] { SpinDown(); });

    // The grid starts on the value column.
    MoveCurrent(1, Row(), true, false);
}

TEntryGrid::~TEntryGrid()
{
    // The grid hears nothing more from the list; the list may live on the window rather
    // than on the grid, so it goes with the grid.
    QObject* list = ListObject_;
    // Both pointers are cleared first, so eventFilter ignores any event the list sends while it is
    // torn down.
    ListObject_ = ListViewport_ = nullptr;
    if (list) {
        // Drops the destroyed-signal lambda, so deleting the list below cannot write into this
        // grid while it is being destroyed.
        disconnect(list, &QObject::destroyed, this, nullptr);
        list->removeEventFilter(this);
        if (ValueList_)
            ValueList_->viewport()->removeEventFilter(this);
        // A list still parented to the grid is deleted with the grid's children. ShowValueList
        // moves it onto the window, and in that case only this delete removes it.
        if (list->parent() != this)
            delete list;
    }
}

TField* TEntryGrid::Fields(int row) const
{
    // An out-of-range row, including -1, gives nullptr; every caller here checks for it.
    if (row < 0 || row >= static_cast<int>(Fields_.size()))
        return nullptr;
    return Fields_[static_cast<std::size_t>(row)].get();
}

void TEntryGrid::SetColorEditCol(const QColor& c)
{
    ColorEditCol_ = c;
    InvalidateGrid();
}

// ---------------------------------------------------------------- definitions

void TEntryGrid::SetLines(const std::vector<std::string>& lines)
{
    Lines_ = lines;
    RebuildFromLines();
}

void TEntryGrid::SetLinesFromArray(const QStringList& lines)
{
    std::vector<std::string> v;
    v.reserve(static_cast<std::size_t>(lines.size()));
    for (const QString& l : lines)
        v.push_back(S(l));
    SetLines(v);
}

// The trimmed line is cut at each Delim_ and every piece is trimmed. With ',' as the delimiter,
// "a, b ,c," gives "a", "b", "c". An empty line gives one empty piece, so the result always has at
// least one piece.
std::vector<std::string> TEntryGrid::SplitLine(const std::string& line) const
{
    std::vector<std::string> pieces;
    const std::string text = Trim(line);
    std::size_t start = 0;
    for (;;) {
        const std::size_t pos = text.find(Delim_, start);
        if (pos == std::string::npos) {
            // A delimiter at the very end adds no piece.
            if (start < text.size() || pieces.empty())
                pieces.push_back(Trim(std::string_view(text).substr(start)));
            break;
        }
        pieces.push_back(Trim(std::string_view(text).substr(start, pos - start)));
        start = pos + 1;
    }
    return pieces;
}

void TEntryGrid::RebuildFromLines()
{
    // Buttons, the open list and the current-field pointers are dropped before any field is
    // replaced, so none of them can point at a destroyed field.
    HideButtons();
    HideValueList(false);
    ClearCurrent();
    SetupFor_ = {-1, -1};
    const int n = static_cast<int>(Lines_.size());
    // An empty definition list returns here, leaving the old rows and fields in place.
    if (n <= 0)
        return;
    // An open editor is cancelled before the row count changes under it.
    if (EditorMode())
        CancelEdit();
    SetRowCount(n);
    Fields_.clear();
    Fields_.resize(static_cast<std::size_t>(n));
    const auto header = SplitLine(Lines_[0]);
    for (int c = 0; c < ColCount(); ++c)
        SetCells(c, 0, c < static_cast<int>(header.size()) ? Q(header[static_cast<std::size_t>(c)]) : QString());
    // Row 0 is the header and always gets a plain "%S" field.
    Fields_[0] = std::make_unique<TField>(fkPlain, "%S");
    for (int r = 1; r < n; ++r)
        ParseRowDefinition(r);
    // Shrinking the row count may have selected a cell while the old fields still stood;
    // nothing may keep pointing at them.
    HideButtons();
    ClearCurrent();
    SetupFor_ = {-1, -1};
    InvalidateGrid();
}

void TEntryGrid::ParseRowDefinition(int row)
{
    // Pieces by position: 0 label, 1 format, 2 units column text, 3 kind (or the first enum
    // value), 4 low, 5 high, 6 step.
    auto pieces = SplitLine(Lines_[static_cast<std::size_t>(row)]);
    // Short lines are padded to six pieces, so pieces 3 to 5 can always be read.
    if (pieces.size() < 4)
        pieces.resize(6);
    const std::string& kindText = pieces[3];
    // "PE" gives a property-edit row and "Spin" a spin row, compared without case; any other kind
    // text gives a plain row.
    const std::uint8_t kind = SameNoCase(kindText, "PE") ? fkPropEdit : SameNoCase(kindText, "Spin") ? fkSpin : fkPlain;
    const std::string format = pieces[1];
    // A row is numeric by its format letters. It is an enumeration only when the format is the
    // word "enum" itself.
    const bool numeric = IsIntegerFormat(format) || IsFloatFormat(format);
    const bool isEnum = !numeric && SameNoCase(format, "enum");

    std::unique_ptr<TField> field;
    bool failed = false;
    try {
        if (numeric) {
            // Numeric rows are padded further so the step piece exists. An empty step means 1, and
            // a bound that does not convert falls to the catch below, which makes the row plain
            // text.
            if (pieces.size() < 7)
                pieces.resize(8);
            const double step = pieces[6].empty() ? 1.0 : StrToFloat(pieces[6]);
            const double lo = StrToFloat(pieces[4]);
            const double hi = StrToFloat(pieces[5]);
            if (IsPairFormat(format))
                field = std::make_unique<TDelimNumField>(kind, format, lo, hi, step);
            else
                field = std::make_unique<TNumField>(kind, format, lo, hi, step);
        } else if (isEnum) {
            // The values start at piece 3, where other rows keep their kind. "Mode,enum,,A,B,C"
            // gives the values A, B and C, and the row starts on A.
            field = std::make_unique<TEnumField>(std::vector<std::string>(pieces.begin() + 3, pieces.end()));
        } else {
            field = std::make_unique<TField>(kind, format);
        }
    } catch (const std::exception&) {
        failed = true;
    }

    // The value text the row starts with, from the definition's own format.
    std::string valueText;
    try {
        // The start text is zero written in the row's own format, e.g. "%0.1f" gives "0.0" and a
        // pair format gives two zeros around the slash.
        if (IsPairFormat(format) && numeric)
            valueText = Format(format, 0.0, 0.0);
        else if (IsIntegerFormat(format))
            valueText = Format(format, 0);
        else if (IsFloatFormat(format))
            valueText = Format(format, 0.0);
        else if (isEnum && field)
            valueText = pieces.size() > 3 ? pieces[3] : std::string();
    } catch (const std::exception&) {
        // A format that cannot write its own zero (such as "%d/%d") makes the row plain text
        // like any other bad definition, instead of stopping the rebuild half way.
        failed = true;
        valueText.clear();
    }
    if (failed) {
        field = std::make_unique<TField>(kind, "%S");
        platform::ShowMessage("Error initialising " + pieces[0]);
    }
    Fields_[static_cast<std::size_t>(row)] = std::move(field);
    // Numeric rows start with the exact value 0 tied to the shown zero text, so GetRowValue
    // returns exactly 0 until the text changes.
    if (auto* num = dynamic_cast<TNumField*>(Fields(row))) {
        num->ExactValue.reset();
        num->ExactText = valueText;
        if (!valueText.empty())
            num->ExactValue = 0.0;
    }

    // Column 1 shows the start value instead of the format. Columns beyond the pieces are left
    // empty.
    pieces[1] = valueText;
    for (int c = 0; c < ColCount(); ++c)
        SetCells(c, row, c < static_cast<int>(pieces.size()) ? Q(pieces[static_cast<std::size_t>(c)]) : QString());
}

// ---------------------------------------------------------------- row operations

void TEntryGrid::SetRowUnits(int row, int category, int baseIndex, int unitIndex, std::uint8_t displayMode,
                             double factor, double offset)
{
    auto* num = dynamic_cast<TNumField*>(Fields(row));
    // A category outside the tables would be cut to a byte and name some other quantity.
    if (!num || category < 0 || category > engine::ucWaterPressureDrop) {
        ShowRowError("Error setting units, row ", row);
        return;
    }
    num->Category = static_cast<std::uint8_t>(category);
    num->UnitIndex = unitIndex;
    num->BaseIndex = baseIndex;
    // Only category 0 takes the caller's factor and offset; every other category gets them from
    // the unit tables in ApplyRowUnits.
    if (category == 0) {
        num->Factor = factor;
        num->Offset = offset;
    }
    num->DisplayMode = displayMode;
    ApplyRowUnitsOrFirst(row, num, "Error setting units, row ");
}

// A unit index the tables refuse falls back to the category's first unit.
void TEntryGrid::ApplyRowUnitsOrFirst(int row, TNumField* num, const char* errorText)
{
    // Any failure of ApplyRowUnits, whether an index out of range or a zero factor, is retried
    // once with unit 0. The row message is shown only when unit 0 fails as well.
    try {
        ApplyRowUnits(row, num);
    } catch (const std::exception&) {
        num->UnitIndex = 0;
        try {
            ApplyRowUnits(row, num);
        } catch (const std::exception&) {
            ShowRowError(errorText, row);
        }
    }
}

void TEntryGrid::SetRowUnitIndex(int row, int index)
{
    auto* num = dynamic_cast<TNumField*>(Fields(row));
    if (!num)
        return;
    num->UnitIndex = index;
    ApplyRowUnitsOrFirst(row, num, "Error setting units value, row ");
}

int TEntryGrid::GetRowUnitIndex(int row)
{
    if (auto* num = dynamic_cast<TNumField*>(Fields(row)))
        return num->UnitIndex;
    // Rows without a numeric field report unit 0.
    return 0;
}

void TEntryGrid::SetRowEnumStrings(int row, const std::vector<std::string>& values)
{
    auto* en = dynamic_cast<TEnumField*>(Fields(row));
    if (!en) {
        ShowRowError("Error setting enum strings, row ", row);
        return;
    }
    // An open list on this row shows the old values, so it is closed.
    en->Kind = fkEnum;
    en->Values = values;
    if (ValueListVisible() && ListRow_ == row)
        HideValueList(false);
}

void TEntryGrid::SetRowEnumStrings(int row, const QStringList& values)
{
    std::vector<std::string> v;
    for (const QString& s : values)
        v.push_back(S(s));
    SetRowEnumStrings(row, v);
}

QVariant TEntryGrid::GetRowValue(int col, int row)
{
    const QString text = GetCells(col, row);
    // Every column but the value column returns its text unchanged.
    if (col != 1)
        return text;
    TField* field = Fields(row);
    try {
        if (auto* pair = dynamic_cast<TDelimNumField*>(field)) {
            // An empty pair cell reads as two zeros. Two numbers come back in base units as text
            // in the pair's format; when the text does not parse as a pair, only the first number
            // is returned, through "%0.04g".
            const std::string t = text.isEmpty() ? std::string("0.0/0.0") : S(text);
            double a = 0.0, b = 0.0;
            if (ParseNumberPair(CleanNumberText(t), a, b)) {
                a = static_cast<double>(engine::ToBaseUnits(a, pair->Factor, pair->Offset));
                b = static_cast<double>(engine::ToBaseUnits(b, pair->Factor, pair->Offset));
                return Q(Format(pair->FormatStr, a, b));
            }
            a = static_cast<double>(engine::ToBaseUnits(a, pair->Factor, pair->Offset));
            return Q(Format("%0.04g", a));
        }
        if (auto* num = dynamic_cast<TNumField*>(field)) {
            double v;
            // The stored exact value wins while the cell still shows the text written with it, so
            // rounding for display loses nothing. A base value of 20.123456 shown as "20.1" reads
            // back as 20.123456; once the text is edited, the text itself is converted.
            if (num->ExactValue && S(text) == num->ExactText)
                v = *num->ExactValue;
            else
                v = static_cast<double>(
                    engine::ToBaseUnits(StrToFloat(CleanNumberText(S(text))), num->Factor, num->Offset));
            // Integer formats return the value rounded to the nearest whole number as a qlonglong.
            if (IsIntegerFormat(num->FormatStr))
                return QVariant::fromValue(static_cast<qlonglong>(std::nearbyint(v)));
            return v;
        }
        if (auto* en = dynamic_cast<TEnumField*>(field)) {
            const std::string t = S(text);
            const auto it = std::find(en->Values.begin(), en->Values.end(), t);
            // An enumeration returns the index of the exactly matching value text, or -1 when
            // nothing matches.
            return it == en->Values.end() ? -1 : static_cast<int>(it - en->Values.begin());
        }
    } catch (const std::exception&) {
    }
    // Any conversion failure falls through to the cell's raw text.
    return text;
}

void TEntryGrid::SetRowValue(int col, int row, const QVariant& value)
{
    // Other columns take the value's text as it stands.
    if (col != 1) {
        SetCells(col, row, Q(VariantText(value)));
        return;
    }
    TField* field = Fields(row);
    std::string text;
    try {
        if (auto* pair = dynamic_cast<TDelimNumField*>(field)) {
            double a = 0.0, b = 0.0;
            // A pair accepts one number or two, both converted from base to display units.
            const bool two = ParseNumberPair(CleanNumberText(VariantText(value)), a, b);
            a = static_cast<double>(engine::ToDisplayUnits(a, pair->Factor, pair->Offset));
            if (two) {
                b = static_cast<double>(engine::ToDisplayUnits(b, pair->Factor, pair->Offset));
                text = Format(pair->FormatStr, a, b);
            } else {
                // One number: written alone with the first half of the format.
                const std::string& f = pair->FormatStr;
                text = Format(std::string_view(f).substr(0, f.find('/')), a);
            }
        } else if (auto* num = dynamic_cast<TNumField*>(field)) {
            // The exact value is dropped before converting, so a failure leaves none tied to the
            // cleared text.
            num->ExactValue.reset();
            const double base = VariantToDouble(value);
            const double d = static_cast<double>(engine::ToDisplayUnits(base, num->Factor, num->Offset));
            const std::string& f = num->FormatStr;
            if (IsIntegerFormat(f)) {
                text = Format(f, static_cast<long long>(std::nearbyint(d)));
            } else if (IsFloatFormat(f)) {
                const auto significant = [&] {
                    return Format(SignificantFormatStr(num->SignificantDigits, 12, d), d);
                };
                // Mode 0 always uses significant digits, mode 1 always the row's format. Mode 2
                // uses the format only from 10 to the power (2 minus its decimals) up: with 1
                // decimal the threshold is 10, so 12.34 shows by format and 5.0 by significant
                // digits. Any other mode gives empty text.
                switch (num->DisplayMode) {
                case 0: text = significant(); break;
                case 1: text = Format(f, d); break;
                case 2: text = d >= std::pow(10.0, 2 - DecimalsFromFormat(f)) ? Format(f, d) : significant(); break;
                default: text.clear(); break;
                }
            }
            // The base value is tied to the exact text now written, for GetRowValue to return
            // unchanged.
            num->ExactValue = base;
            num->ExactText = text;
        } else if (auto* en = dynamic_cast<TEnumField*>(field)) {
            bool ok = false;
            const int idx = value.toInt(&ok);
            // An index that is not a number or lies outside the value list throws, and the catch
            // below empties the cell.
            if (!ok || idx < 0 || idx >= static_cast<int>(en->Values.size()))
                throw std::out_of_range("enumeration index");
            text = en->Values[static_cast<std::size_t>(idx)];
        } else if (field) {
            // Plain fields format the value by its variant type: text, floating point, or anything
            // else as a whole number.
            if (value.typeId() == QMetaType::QString)
                text = Format(field->FormatStr, S(value.toString()));
            else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
                text = Format(field->FormatStr, value.toDouble());
            else
                text = Format(field->FormatStr, value.toLongLong());
        } else {
            text = VariantText(value);
        }
    } catch (const std::exception&) {
        // Any failure above leaves the value cell empty.
        text.clear();
    }
    SetCells(1, row, Q(text));
}

double TEntryGrid::GetRowRangeHi(int row)
{
    // The range ends are kept in base units and returned in the row's display units.
    if (auto* num = dynamic_cast<TNumField*>(Fields(row)))
        return static_cast<double>(engine::ToDisplayUnits(num->Hi, num->Factor, num->Offset));
    return 0.0;
}

double TEntryGrid::GetRowRangeLo(int row)
{
    if (auto* num = dynamic_cast<TNumField*>(Fields(row)))
        return static_cast<double>(engine::ToDisplayUnits(num->Lo, num->Factor, num->Offset));
    return 0.0;
}

void TEntryGrid::ApplyRowUnits(int row, TNumField* field)
{
    if (!field)
        return;
    // The value is read while the old factor and offset still apply; read after the change, the
    // shown text would be taken as a number in the new unit.
    auto* pair = dynamic_cast<TDelimNumField*>(field);
    // 1. The value under the old unit.
    QVariant value = GetRowValue(1, row);
    // A single value is made a double, so SetRowValue can convert it into the new unit.
    if (!pair)
        value = VariantToDouble(value);
    // 2. The new unit. An index outside the category's list is a failure the callers recover from.
    if (field->Category != 0) {
        // Both indexes must lie in 0 to the category's highest index. Category 0 has no table and
        // skips the check.
        const int last = engine::HighestUnitIndex(field->Category);
        if (last < 0 || field->UnitIndex < 0 || field->UnitIndex > last || field->BaseIndex < 0 ||
            field->BaseIndex > last)
            throw std::out_of_range("unit index");
    }
    std::string name, format = field->FormatStr;
    double factor = field->Factor, offset = field->Offset;
    // GetUnitInfo starts from the current factor, offset and format and fills in those of the
    // chosen unit.
    engine::GetUnitInfo(field->Category, field->UnitIndex, field->BaseIndex, name, factor, offset, format);
    // A zero factor is refused before anything changes, so the row keeps its old unit and
    // ApplyRowUnitsOrFirst can retry with unit 0.
    if (factor == 0.0)
        throw std::domain_error("unit factor 0");
    field->UnitName = name;
    field->Factor = factor;
    field->Offset = offset;
    field->SetFormatStr(format);
    // 3. The edit range follows the unit, for the row being edited only.
    if (row == Row() && field == CurNum_) {
        // Only the row being edited passes its new range to the open editor.
        EditRangeLo_ = GetRowRangeLo(row);
        EditRangeHi_ = GetRowRangeHi(row);
        EditFormat_ = Q(field->FormatStr);
    }
    // 4. The unit name.
    if (UnitsColumn_ >= 0) {
        // With two columns the unit goes after the label's first comma: "Temp,C" becomes "Temp,F".
        // A label with no comma is replaced by the unit name.
        if (ColCount() != 2) {
            SetCells(2, row, Q(name));
        } else {
            const QString label = GetCells(0, row);
            const int comma = label.indexOf(QLatin1Char(','));
            SetCells(0, row, comma >= 0 ? label.left(comma + 1) + Q(name) : Q(name));
        }
    }
    // 5. A pair shares one format for both numbers.
    if (pair && !IsPairFormat(field->FormatStr))
        field->SetFormatStr(field->FormatStr + "/" + field->FormatStr);
    // The editor's format is updated again, because the pair step may have doubled it.
    if (row == Row() && field == CurNum_)
        EditFormat_ = Q(field->FormatStr);
    // The value read in step 1 is written back, now converted and formatted for the new unit.
    SetRowValue(1, row, value);
    // A note on show names its figures in the row's old unit: beside the new one it would read
    // as another value ("set to 20.0" beside a row now showing 68.0 in Fahrenheit).
    HideFieldNote();
}

// ---------------------------------------------------------------- selection and editing

void TEntryGrid::ClearCurrent()
{
    CurEnum_ = nullptr;
    CurNum_ = nullptr;
    CurPair_ = nullptr;
    CurField_ = nullptr;
}

void TEntryGrid::SetupForCell(int aCol, int aRow)
{
    // Everything from the previous cell is reset first: list, buttons, format, range and
    // current-field pointers.
    HideValueList(false);
    HideButtons();
    EditFormat_ = QStringLiteral("%S");
    EditRangeLo_ = 0.0;
    EditRangeHi_ = 0.0;
    // Every selection starts from no current field, so the buttons of one row can never
    // act on another.
    ClearCurrent();
    SetupFor_ = {aCol, aRow};
    // The label and unit columns keep no current field, so no button shows for them.
    if (aCol < 1 || aCol == 2)
        return;
    TField* field = Fields(aRow);
    if (!field)
        return;
    CurField_ = field;
    EditFormat_ = Q(field->FormatStr);
    // A disabled row sets its current field and format but shows no buttons and sets no numeric or
    // list pointers.
    if (!field->Enabled)
        return;
    auto* num = dynamic_cast<TNumField*>(field);
    // The property button needs both the property-edit kind and an OnEditValue callback.
    if (field->Kind == fkPropEdit && field->OnEditValue)
        PropEdShown_ = true;
    // A pair has no single value to step.
    if (field->Kind == fkSpin && num && !dynamic_cast<TDelimNumField*>(num))
        SpinShown_ = true;
    // Numeric rows copy their format, display mode and range (in display units) for the in-place
    // editor.
    if (num) {
        CurNum_ = num;
        CurPair_ = dynamic_cast<TDelimNumField*>(num);
        EditFormat_ = Q(num->FormatStr);
        EditDisplayMode_ = num->DisplayMode;
        EditRangeLo_ = GetRowRangeLo(aRow);
        EditRangeHi_ = GetRowRangeHi(aRow);
    }
    if (auto* en = dynamic_cast<TEnumField*>(field)) {
        CurEnum_ = en;
        PullDnShown_ = true;
    }
    // Only the flags set above turn into visible buttons.
    PlaceButtons();
}

void TEntryGrid::EnsureSetup()
{
    // Setup runs again whenever the current cell differs from the one set up, e.g. after a rebuild
    // has set SetupFor_ to -1,-1 or the base grid refused a selection.
    if (SetupFor_.X != Col() || SetupFor_.Y != Row())
        SetupForCell(Col(), Row());
}

bool TEntryGrid::SelectCell(int aCol, int aRow)
{
    // Setup happens before the base grid decides. If the base refuses, EnsureSetup finds the
    // mismatch later and sets up the real current cell.
    SetupForCell(aCol, aRow);
    return MvStringGrid::SelectCell(aCol, aRow);
}

bool TEntryGrid::FieldAllowsEditor(int aCol, int aRow) const
{
    // The label and unit columns never edit. A row past the field list edits freely.
    if (aCol == 0 || aCol == 2)
        return false;
    const TField* field = Fields(aRow);
    if (!field)
        return true;
    // Enumeration rows change only through the list, the arrow keys or a double click, never by
    // typing.
    if (field->Kind == fkEnum || dynamic_cast<const TEnumField*>(field) || !field->Enabled)
        return false;
    return field->Editable;
}

bool TEntryGrid::CanEditShow()
{
    if (!FieldAllowsEditor(Col(), Row()))
        return false;
    return MvStringGrid::CanEditShow();
}

void TEntryGrid::UpdateEdit()
{
    EnsureSetup();
    MvStringGrid::UpdateEdit();
    MvInplaceEdit* ed = InplaceEditor();
    // Once the editor shows on the current cell, it takes the row's format, mode and range. The
    // range is already in display units, hence factor 1 and offset 0. The editor covers the cell,
    // so the property and spin buttons are hidden.
    if (ed && InplaceCol_ == Col() && InplaceRow_ == Row() && ed->isVisible()) {
        ed->SetFormatStr(EditFormat_);
        ed->SetDisplayMode(EditDisplayMode_);
        ed->SetFactor(1.0);
        ed->SetOffset(0.0);
        ed->SetRangeLo(EditRangeLo_);
        ed->SetRangeHi(EditRangeHi_);
        QPalette pal = ed->palette();
        pal.setColor(QPalette::Base, ColorEditMode_);
        pal.setColor(QPalette::Text, ColorEditModeText_);
        ed->setPalette(pal);
        PropEdShown_ = false;
        SpinShown_ = false;
        PlaceButtons();
    }
}

void TEntryGrid::UpdateText()
{
    // The editor checks the text against the row's own format and range before the cell
    // takes it.
    LastCommitOk_ = true;
    // LastCommitOk_ records whether the editor accepted its text against the row's format and
    // range.
    if (MvInplaceEdit* ed = InplaceEditor(); ed && InplaceCol_ >= 0 && InplaceRow_ >= 0) {
        ed->ValidateEdit();
        LastCommitOk_ = ed->LastValidateOk();
    }
    MvStringGrid::UpdateText();
}

void TEntryGrid::DoSetData(int /*aCol*/, int aRow)
{
    // Data changes are always reported for column 1, whatever column the base grid names.
    MvStringGrid::DoSetData(1, aRow);
}

// ---------------------------------------------------------------- buttons

void TEntryGrid::HideButtons()
{
    // The flags are cleared even before the buttons exist.
    PropEdShown_ = PullDnShown_ = SpinShown_ = false;
    if (PropEdBtn_) {
        PropEdBtn_->hide();
        PullDnBtn_->hide();
        SpinUpBtn_->hide();
        SpinDnBtn_->hide();
    }
}

void TEntryGrid::PlaceButtons()
{
    // Called before the constructor has made the buttons, this does nothing.
    if (!PropEdBtn_)
        return;
    const int row = SetupFor_.Y;
    const QRect cell = row >= 0 && row < RowCount() ? CellRect(1, row) : QRect();
    const bool visible = !cell.isEmpty();
    // Each button is h pixels wide and sits flush against the right edge of the value cell.
    const int h = row >= 0 && row < RowCount() ? RowHeights(row) : DefaultRowHeight();
    const int right = cell.left() + cell.width(); // exclusive right edge
    auto place = [&](QToolButton* b, bool shown, int top, int height) {
        if (shown && visible) {
            // A hidden cell, where CellRect is empty, hides every button, whatever its flag says.
            b->setGeometry(right - h, top, h, height);
            b->show();
            b->raise();
        } else {
            b->hide();
        }
    };
    place(PropEdBtn_, PropEdShown_, cell.top(), h);
    place(PullDnBtn_, PullDnShown_, cell.top(), h);
    const int half = static_cast<int>(std::nearbyint(h / 2.0)); // halves to even: 17 -> 8
    // The spin-up button fills the top half of the cell and spin-down the half below it; with h of
    // 16, each is 8 high.
    place(SpinUpBtn_, SpinShown_, cell.top(), half);
    place(SpinDnBtn_, SpinShown_, cell.top() + half, half);
}

void TEntryGrid::TopLeftChanged()
{
    MvStringGrid::TopLeftChanged();
    PlaceButtons();
    FollowValueList();
}

void TEntryGrid::ColWidthsChanged()
{
    MvStringGrid::ColWidthsChanged();
    PlaceButtons();
    FollowValueList();
}

void TEntryGrid::RowHeightsChanged()
{
    MvStringGrid::RowHeightsChanged();
    PlaceButtons();
    FollowValueList();
}

void TEntryGrid::resizeEvent(QResizeEvent* e)
{
    MvStringGrid::resizeEvent(e);
    PlaceButtons();
    FollowValueList();
}

void TEntryGrid::moveEvent(QMoveEvent* e)
{
    MvStringGrid::moveEvent(e);
    FollowValueList();
}

void TEntryGrid::FollowValueList()
{
    // An open list stays under its cell, and closes when the cell leaves the view.
    if (ValueListVisible() && ListRow_ >= 0 && !PlaceValueList())
        HideValueList(false);
}

void TEntryGrid::SpinStep(bool up)
{
    EnsureSetup();
    TNumField* num = CurNum_;
    // Only a row that shows spin buttons steps.
    if (!num || !num->Enabled || num->Kind != fkSpin || CurPair_)
        return;
    // The row is read before the editor closes, and the stepped value goes back to this same row.
    const int row = Row();
    if (EditorMode())
        HideEditor();
    bool ok = false;
    double x = GetRowValue(1, row).toDouble(&ok);
    if (!ok)
        return;
    // A value already at the limit in the step's direction stays, and the owner is not told.
    if (x == (up ? num->Hi : num->Lo))
        return;
    const TStepEvent& callback = up ? num->OnStepUp : num->OnStepDown;
    // An owner callback replaces the rounding and step arithmetic; its result is still clamped to
    // the range below.
    if (callback) {
        x = callback(x);
    } else {
        // Round to the precision shown, in the unit shown.
        try {
            double d = static_cast<double>(engine::ToDisplayUnits(x, num->Factor, num->Offset));
            const std::string shown = IsIntegerFormat(num->FormatStr)
                                          ? Format(num->FormatStr, static_cast<long long>(std::nearbyint(d)))
                                          : Format(num->FormatStr, d);
            double back = 0.0;
            // With "%0.1f", a base value that shows as 20.04 is shown as "20.0" and stepping
            // starts from 20.0.
            if (TryStrToFloat(CleanNumberText(shown), back) && num->Factor != 0.0)
                x = static_cast<double>(engine::ToBaseUnits(back, num->Factor, num->Offset));
        } catch (const std::exception&) {
        }
        const double step = num->Step;
        // A zero or non-finite step would make the division below meaningless, so nothing changes.
        if (step == 0.0 || !std::isfinite(step))
            return;
        // The value first snaps to the step grid. With step 0.5 and 1.2: q is 2.4 and r is 0.2, so
        // x becomes 1.0; up then adds 0.5 to give 1.5, while down stops at 1.0. From -1.2, x
        // becomes -1.0; up stops there and down gives -1.5. A value already on the grid always
        // moves one whole step.
        const double q = x / step;
        double r = (q - std::trunc(q)) * step;
        // A remainder within 1e-5 of nothing or of a whole step is a multiple of the step
        // that lost its last bits to the division.
        if (std::fabs(r) < 1e-5 || std::fabs(std::fabs(r) - std::fabs(step)) < 1e-5)
            r = 0.0;
        const double before = x;
        x -= r;
        if (up) {
            if (r == 0.0 || before > 0.0)
                x += step;
        } else {
            if (r == 0.0 || before < 0.0)
                x -= step;
        }
    }
    // Clamped to the range in base units, the units GetRowValue returns.
    if (x < num->Lo)
        x = num->Lo;
    if (x > num->Hi)
        x = num->Hi;
    SetRowValue(1, row, x);
    // The owner hears of every value the spin writes.
    DoSetData(1, row);
}

void TEntryGrid::PropertyEdit()
{
    EnsureSetup();
    TField* field = CurField_;
    if (field && field->Enabled && field->OnEditValue) {
        const int row = Row();
        if (EditorMode())
            HideEditor();
        QVariant value = GetRowValue(1, row);
        // Only a callback result of 1 writes the edited value back and tells the owner.
        if (field->OnEditValue(value) == 1) {
            SetRowValue(1, row, value);
            DoSetData(1, row);
        }
    }
    // The grid takes the keyboard focus back after the callback, whether or not a value was taken.
    setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- enumeration rows

bool TEntryGrid::ValueListVisible() const { return ValueList_ && ValueList_->isVisible(); }

void TEntryGrid::StepEnum(int dir)
{
    TEnumField* en = CurEnum_;
    if (!en || !en->Enabled)
        return;
    const int n = static_cast<int>(en->Values.size());
    if (n == 0)
        return;
    const int row = Row();
    bool ok = false;
    // A value not in the list reads as -1, so right goes to the first value and left to the last.
    // With 3 values, right from index 2 wraps to 0 and left from 0 wraps to 2.
    int idx = GetRowValue(1, row).toInt(&ok);
    if (!ok)
        idx = -1;
    if (dir > 0)
        idx = idx + 1 >= n ? 0 : idx + 1;
    else
        idx = idx <= 0 ? n - 1 : idx - 1;
    SetRowValue(1, row, idx);
    DoSetData(1, row);
}

void TEntryGrid::TogglePullDown()
{
    EnsureSetup();
    if (ValueListVisible())
        HideValueList(true);
    else
        ShowValueList();
}

// The drop-down list is made when first dropped: most grids never show it.
void TEntryGrid::MakeValueList()
{
    // The list is made at most once. If ValueList_ is null on a later show, ShowValueList returns
    // without making another.
    ListMade_ = true;
    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("ValueList"));
    list->setFocusPolicy(Qt::ClickFocus);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setUniformItemSizes(true);
    list->setFrameShape(QFrame::Box);
    list->setLineWidth(1);
    list->hide();
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    // ListObject_ and ListViewport_ are kept for eventFilter to compare against, apart from
    // ValueList_.
    ValueList_ = list;
    ListObject_ = list;
    ListViewport_ = list->viewport();
    // Plain pointers, compared only: events that arrive while the list is being torn down must
    // not touch it as a list any more.
    connect(list, &QObject::destroyed, this, [this] { ListObject_ = ListViewport_ = nullptr; });
}

void TEntryGrid::ShowValueList()
{
    TEnumField* en = CurEnum_;
    if (!en || !en->Enabled)
        return;
    if (!ListMade_)
        MakeValueList();
    if (!ValueList_)
        return;
    const int row = Row();
    QWidget* host = window();
    // The list moves onto the top-level window, so it can reach past the grid's own edges.
    if (ValueList_->parentWidget() != host) {
        ValueList_->setParent(host);
        ValueList_->hide();
    }
    QListWidget* list = ValueList_;
    list->clear();
    const int itemH = DefaultRowHeight();
    const QFontMetrics fm(list->font());
    for (const auto& v : en->Values) {
        auto* item = new QListWidgetItem(Q(v), list);
        // Every item gets the default row height, which the height worked out in PlaceValueList
        // depends on.
        item->setSizeHint(QSize(fm.horizontalAdvance(Q(v)) + 4, itemH));
    }
    const int n = static_cast<int>(en->Values.size());
    ListRow_ = row;
    // A value cell scrolled out of view shows no list and forgets the row.
    if (!PlaceValueList()) {
        ListRow_ = -1;
        return;
    }
    bool ok = false;
    const int idx = GetRowValue(1, row).toInt(&ok);
    // The current value is highlighted when it is a valid index.
    if (ok && idx >= 0 && idx < n)
        list->setCurrentRow(idx);
    list->show();
    list->raise();
    list->setFocus(Qt::PopupFocusReason);
}

bool TEntryGrid::PlaceValueList()
{
    const int row = ListRow_;
    auto* en = dynamic_cast<TEnumField*>(Fields(row));
    QListWidget* list = ValueList_;
    if (!en || !list || !list->parentWidget())
        return false;
    const QRect cell = CellRect(1, row);
    if (cell.isEmpty())
        return false; // the value cell is scrolled out of sight
    const QFontMetrics fm(list->font());
    // The list is at least the cell's width plus a grid line. It widens to the widest value plus 8
    // pixels, but widths of 200 or more are ignored.
    int width = cell.width() + GridLineWidth();
    for (const auto& v : en->Values) {
        const int w = fm.horizontalAdvance(Q(v)) + 8;
        if (w > width && w < 200)
            width = w;
    }
    // With a row height of 16, 3 values and a frame of 1, the height is 16*3+2 = 50; 8 values are
    // capped at 5 items, which gives 82.
    const int n = static_cast<int>(en->Values.size());
    // Whole items only (an integral height): up to five, inside the list's frame.
    const int height = DefaultRowHeight() * std::clamp(n, 1, 5) + 2 * list->frameWidth();
    // Under the value cell; where the window ends below it and there is more room above,
    // over the cell instead, so the list is never cut off by the window's edge.
    QWidget* host = list->parentWidget();
    QPoint topLeft = viewport()->mapTo(host, QPoint(cell.left(), cell.top() + cell.height()));
    const int cellTop = viewport()->mapTo(host, cell.topLeft()).y();
    // When neither side fits, but there is more room above the cell than below it, the list is
    // pinned to the window's top edge instead.
    if (topLeft.y() + height > host->height() && cellTop - height >= 0)
        topLeft.setY(cellTop - height);
    else if (topLeft.y() + height > host->height() && cellTop > host->height() - topLeft.y())
        topLeft.setY(std::max(0, cellTop - height));
    list->setGeometry(topLeft.x(), topLeft.y(), width, height);
    return true;
}

void TEntryGrid::HideValueList(bool focusGrid)
{
    // The row is forgotten even when the list is already hidden.
    ListRow_ = -1;
    if (ValueList_ && ValueList_->isVisible())
        ValueList_->hide();
    if (focusGrid)
        setFocus(Qt::OtherFocusReason);
}

void TEntryGrid::TakeListChoice(bool hide)
{
    const int row = ListRow_;
    const int idx = ValueList_ ? ValueList_->currentRow() : -1;
    // With no highlighted item, currentRow is -1 and nothing is taken.
    if (row >= 0 && idx >= 0) {
        SetRowValue(1, row, idx);
        DoSetData(1, row);
    }
    if (hide)
        HideValueList(true);
}

bool TEntryGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Only events from the list or its viewport are handled, matched by the plain pointers alone;
    // anything else goes to the base grid.
    if (watched && (watched == ListObject_ || watched == ListViewport_)) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // These keys only close the list. A highlight moved with the arrows was already taken
            // on the key's release.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                HideValueList(true);
                return true;
            }
            break;
        }
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Only a key that moved the highlight changes the row (and tells the owner).
            if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape && ListRow_ >= 0 &&
                ValueList_->currentRow() != GetRowValue(1, ListRow_).toInt())
                TakeListChoice(false);
            break;
        }
        case QEvent::FocusOut:
            // The focus went to another control: the list closes as a drop-down would. The
            // grid itself keeps it open; its own mouse handling decides.
            if (watched == ListObject_ && ListRow_ >= 0) {
                const QWidget* now = QApplication::focusWidget();
                if (now != this && !(InplaceEditor() && now == InplaceEditor()))
                    HideValueList(false);
            }
            break;
        case QEvent::MouseButtonPress:
            if (watched == ListViewport_) {
                const auto* me = static_cast<QMouseEvent*>(event);
                // A press on an item takes it and closes the list. A press on empty list space
                // passes through.
                const QModelIndex idx = ValueList_->indexAt(me->position().toPoint());
                if (idx.isValid()) {
                    ValueList_->setCurrentRow(idx.row());
                    TakeListChoice(true);
                    return true;
                }
            }
            break;
        default: break;
        }
    }
    return MvStringGrid::eventFilter(watched, event);
}

// ---------------------------------------------------------------- keys and mouse

void TEntryGrid::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    EnsureSetup();
    // A list row never shows the editor, but a click on the current cell still sets the editor
    // mode: the arrows step the value whatever the mode says.
    const bool editorShown = InplaceEditor() && InplaceEditor()->isVisible();
    if (CurEnum_ && CurEnum_->Enabled && !editorShown && (key == Qt::Key_Right || key == Qt::Key_Left)) {
        StepEnum(key == Qt::Key_Right ? 1 : -1);
        key = 0;
        return;
    }
    // The unit picker opens from the keyboard too, below its cell as a drop-down list would.
    if (!editorShown && IsUnitsPopupKey(key, shift)) {
        key = 0;
        const QRect cell = CellRect(Col(), Row());
        UnitsClick(Col(), Row(), viewport()->mapToGlobal(cell.bottomLeft() + QPoint(0, 1)));
        return;
    }
    MvStringGrid::KeyDown(key, shift);
}

void TEntryGrid::KeyPress(QChar& key)
{
    // A typed character on a cell whose editor may not show goes nowhere.
    const bool printable = key.unicode() >= 32 || key.unicode() == 8;
    // Backspace (8) counts as typed. Control characters and null keys pass through, as does any
    // key while the editor is already showing.
    if (printable && key.unicode() != 0 && !(InplaceEditor() && InplaceEditor()->isVisible()) &&
        !FieldAllowsEditor(Col(), Row())) {
        key = QChar();
        return;
    }
    MvStringGrid::KeyPress(key);
}

bool TEntryGrid::IsUnitsPopupKey(int key, Qt::KeyboardModifiers shift) const
{
    // The keypad modifier is ignored, so the keypad's Enter opens the picker like the main Enter
    // key.
    const Qt::KeyboardModifiers mods = shift & ~Qt::KeypadModifier;
    // The picker opens only with a callback set, on the units column, below the header row and on
    // a row that has a field.
    if (!UnitsPopup_ || UnitsColumn_ < 0 || Col() != UnitsColumn_ || Row() < 1 || !Fields(Row()))
        return false;
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F4: return mods == Qt::NoModifier;
    case Qt::Key_Down: return mods == Qt::AltModifier;
    default: return false;
    }
}

void TEntryGrid::UnitsClick(int aCol, int aRow, const QPoint& screen)
{
    TField* field = Fields(aRow);
    if (EditorMode())
        HideEditor(); // the typed value goes in under the old unit first
    UnitsPopup_(this, aRow, screen.x(), screen.y(), field);
    field = Fields(aRow); // the routine may have rebuilt nothing, but read it again all the same
    if (!field)
        return;
    EditFormat_ = Q(field->FormatStr);
    if (OnAfterRightClick)
        OnAfterRightClick(*this, aRow);
    // Reading the value and writing it back re-displays the row in whatever unit the picker left
    // it in.
    SetRowValue(1, aRow, GetRowValue(1, aRow));
    InvalidateRect(MvGridRect{0, aRow, ColCount() - 1, aRow});
    // The clicked cell becomes current after the picker, so a mouse click on the units column also
    // selects it.
    if (aCol != Col() || aRow != Row())
        MoveCurrent(aCol, aRow, true, true);
}

void TEntryGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool dblClick)
{
    const MvGridCoord cell = MouseCoord(x, y);
    if (ValueListVisible()) {
        // A press on any enumeration value cell leaves the list open for the normal handling to
        // decide; a press anywhere else closes it.
        const bool onEnumValue = cell.X == 1 && dynamic_cast<TEnumField*>(Fields(cell.Y)) != nullptr;
        if (!onEnumValue)
            HideValueList(false);
    }
    // The base grid sees the double press first, so the current cell is the one pressed before
    // setup runs again.
    if (dblClick && button == Qt::LeftButton) {
        MvStringGrid::MouseDown(button, shift, x, y, dblClick);
        // The double press shows the row's buttons again and steps a list row forward;
        // the editor stays closed for it.
        if (EditorMode())
            HideEditor();
        SetupForCell(Col(), Row());
        if (CurEnum_ && CurEnum_->Enabled)
            StepEnum(1);
        return;
    }
    // A left press on a units cell opens the picker at the mouse position, and the base grid never
    // sees the press.
    if (button == Qt::LeftButton && UnitsPopup_ && UnitsColumn_ >= 0 && cell.X == UnitsColumn_ && cell.Y >= 1 &&
        Fields(cell.Y)) {
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
        UnitsClick(cell.X, cell.Y, QCursor::pos());
        return;
    }
    MvStringGrid::MouseDown(button, shift, x, y, dblClick);
}

// ---------------------------------------------------------------- painting

void TEntryGrid::DrawCell(int aCol, int aRow, const QRect& rect, MvGridDrawState state)
{
    QPainter* p = Canvas();
    // Only value cells below the fixed rows are painted here, and only when a painter is
    // available; everything else is left to the base grid.
    const bool valueCell = p && aCol == 1 && aRow >= FixedRows();
    if (!valueCell) {
        MvStringGrid::DrawCell(aCol, aRow, rect, state);
        return;
    }
    const TField* field = Fields(aRow);
    const bool disabled = field && !field->Enabled;
    const bool active = isEnabled() && IsActiveControl();
    // Same rule as the base grid: the focused cell keeps the normal colours unless the
    // options ask for a highlighted focus cell; white text on white would hide its value.
    const bool highlighted = state.testFlag(gdSelected) && active
                             && (!state.testFlag(gdFocused) || (Options() & (xgoDrawFocusSelected | xgoRowSelect)));
    // The value column has its own colour only when it differs from the grid's colour.
    const bool ownColour = ColorEditCol_ != Color();
    const QColor text = disabled ? palette().color(QPalette::Disabled, QPalette::Text)
                                 : palette().color(QPalette::WindowText);
    // A highlighted cell keeps the highlight background; otherwise the value column's own colour
    // is filled first.
    if (!highlighted && ownColour)
        p->fillRect(rect, ColorEditCol_);
    // The pen is chosen before the base grid draws the text: highlighted text for a highlighted
    // enabled row, disabled text for a disabled row.
    p->setPen(highlighted && !disabled ? palette().color(QPalette::HighlightedText) : text);
    MvStringGrid::DrawCell(aCol, aRow, rect, state);
    // The base grid repaints an unfocused selection in its own colours; the value column
    // keeps its background and a disabled row its grey text.
    if (state.testFlag(gdSelected) && !active && (ownColour || disabled)) {
        p->fillRect(rect, ownColour ? ColorEditCol_ : Color());
        p->setPen(text);
        const QString cellText = GetCells(aCol, aRow);
        if (!cellText.isEmpty())
            p->drawText(QRect(rect.left() + 2, rect.top() + 2, rect.width(), rect.height()),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, cellText);
    }
}
