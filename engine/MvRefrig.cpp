#include "engine/MvRefrig.h"

#include "engine/MvCommaList.h"
#include "engine/MvMath.h"
#include "foundation/MvApplicationPath.h"
#include "foundation/MvFormat.h"
#include "foundation/MvIniFiles.h"
#include "foundation/MvNumConv.h"
#include "platform/Profile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <unordered_map>

namespace engine {

const std::array<double, 4> FallbackLiquidViscosity = {215.9089, -2.368515, 0.01461229, -9.02754e-05};
const std::array<double, 4> FallbackVapourViscosity = {11.36384, 0.04225998, 8.919252e-05, 1.776812e-06};

namespace {

constexpr const char* kDataFileName = "ZavEro8.rdf";
constexpr const char* kZeroList = "0,0,0,0,0,0,0,0,0,0";
constexpr double kSaturationSlack = 1e-9;

// Bounds no refrigerant comes near within its usable range, well beyond what any fit of real
// data gives: a record past them holds a wrong number.
constexpr double kMostPressure = 1e8;      // Pa
constexpr double kMostLatentHeat = 1e7;    // J/kg
constexpr double kMostLiquidVolume = 1.0;  // m³/kg
constexpr double kMostVapourVolume = 1e4;  // m³/kg
constexpr double kMostViscosity = 1.0;     // Pa·s

TRefrigData MakeR22()
{
    TRefrigData d;
    d.InternalNumber = 0;
    d.RNumber = "R22";
    d.Formula = "CHClF2";
    d.ChemicalName = "chlorodifluoromethane";
    d.CASNumber = "";
    d.RefTer = "Correlations fitted to saturation and superheat tables of R22, IIR reference state";
    d.Components = 1;
    d.RefState = "IIR";
    d.SourceFile = "R22.FLD";
    d.FluidType = "Halocarbon-Methane Series";
    d.TCrit = 96.1;
    d.PCrit = 4990.0;
    d.DCrit = 523.842;
    d.wm = 86.468;
    d.TTrip = -157.42;
    d.TBoil = -40.8;
    d.TMax = 60.0;
    d.TMin = -30.0;
    d.dp = {21.39916, -2103.23, 254.0905};
    d.bp = {21.39916, -2103.23, 254.0905};
    d.lh = {200005.4, 1169.513, 1.346602, 0.01149432};
    d.th = {-184.4358, 0.0008925503, 6.406324e-10, -2.462772e-15};
    d.vh = {251040.6, 373.4119, -1.685585, -0.01689365, 154002.2};
    d.sh = {0.002846625, 6.958993e-07, 1.108134e-05, -5.134816e-08, 1.497383e-07, -7.479003e-10};
    d.vv = {-11.92094, 2418.916, 1.009912, 0.000931342, -1.615272e-05, -2.761813e-07};
    d.sv = {0.005239268, -4.672763e-06, 2.254271e-05, -1.07398e-07, 3.083406e-07, -7.039037e-10};
    d.ic = {1.135672,      -0.001607226, -5.582052e-06, -4.64092e-06,
            -1.812148e-07, 2.579754e-08, 2.212816e-09,  -0.0004593027};
    d.sc = {0.0002879333, -2.264442e-06, 1.550121e-05, -7.615213e-08};
    d.lv = {0.0007803834, 2.02297e-06, 1.027511e-08, 1.380161e-10};
    d.cl = {1169.949, 2.800445, 0.01805555, 9.210114e-05, 8.627718e-06};
    d.cv = {739.9727, 4.333812, 0.0249997, 0.0001732778, 1.181484e-05};
    d.ul = FallbackLiquidViscosity; // the fall-back fits are R22's own
    d.uv = FallbackVapourViscosity;
    d.kl = {94.74255, -0.4489948, 5.499795e-05, -4.30647e-06};
    d.kv = {9.414686, 0.0641507, 0.0002790965, 7.05162e-06};
    return d;
}

template <std::size_t N>
double Cubic(const std::array<double, N>& c, double T)
{
    static_assert(N >= 4);
    return c[0] + T * (c[1] + T * (c[2] + T * c[3]));
}

// Superheat correction S(c; Tsat, d), zero at zero superheat d.
double SuperheatCorrection(const std::array<double, 6>& c, double Tsat, double d)
{
    return d * (c[0] + c[1] * d + Tsat * (c[2] + c[3] * d + c[4] * Tsat + c[5] * d * Tsat));
}

// Whether s is well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond U+10FFFF).
// Where cp is given, it is called with each code point.
template <typename OnCodePoint>
bool ScanUtf8(std::string_view s, OnCodePoint cp)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            cp(static_cast<char32_t>(c));
            ++i;
            continue;
        }
        std::size_t n = 0;
        char32_t v = 0;
        if ((c & 0xe0) == 0xc0) {
            n = 1;
            v = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            n = 2;
            v = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            n = 3;
            v = c & 0x07;
        } else {
            return false;
        }
        if (i + n >= s.size())
            return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xc0) != 0x80)
                return false;
            v = (v << 6) | (cc & 0x3f);
        }
        static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (v < kLeast[n] || v > 0x10ffff || (v >= 0xd800 && v <= 0xdfff))
            return false;
        cp(v);
        i += n + 1;
    }
    return true;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7f && c < 0xa0); }

// A control character in the text as DataFileText reads it: bytes 00-1F and 7F, and 80-9F
// (as UTF-8 code points, or as bytes of a Latin-1 text).
bool HasControl(std::string_view s)
{
    bool control = false;
    if (ScanUtf8(s, [&control](char32_t c) { control = control || IsControl(c); }))
        return control;
    return std::any_of(s.begin(), s.end(), [](char c) { return IsControl(static_cast<unsigned char>(c)); });
}

// A name or value from the file as it can be shown in a message, cut after Max characters: its
// text where it holds no control character, otherwise printable ASCII as it is and any other
// byte as \xNN.
std::string Shown(std::string_view s, std::size_t Max = 40)
{
    std::string out;
    if (!HasControl(s)) {
        const std::string text = DataFileText(s);
        std::size_t chars = 0;
        for (const char c : text) {
            // A character starts at every byte that does not continue one.
            if ((static_cast<unsigned char>(c) & 0xc0) != 0x80 && chars++ == Max) {
                out += "...";
                break;
            }
            out += c;
        }
        return out;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (out.size() >= Max) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7f)
            out += static_cast<char>(c);
        else
            out += Format("\\x%02X", static_cast<unsigned>(c));
    }
    return out;
}

// A name the refrigerant list may show: text without control characters.
bool IsPrintableName(std::string_view s) { return !s.empty() && !HasControl(s); }

bool SameName(std::string_view a, std::string_view b) { return platform::SameTextAscii(a, b); }

// Two names that the list shows alike: the same text once decoded, ASCII letters without regard
// to case as in SameName. A name kept in Latin-1 matches the file's UTF-8 spelling and the reverse.
bool SameShownName(std::string_view a, std::string_view b) { return SameName(DataFileText(a), DataFileText(b)); }

std::string DamageLine(const TRefrigDamage& d)
{
    if (d.WholeLine)
        return Format("Line %d: ", static_cast<int>(d.Line)) + d.Reason + ".";
    if (d.Key.empty())
        return "Section \"" + d.Section + "\": " + d.Reason + ".";
    return d.Section + ", key " + d.Key + ": " + d.Reason + ".";
}

} // namespace

std::string DataFileText(std::string_view Bytes)
{
    if (ScanUtf8(Bytes, [](char32_t) {}))
        return std::string(Bytes);
    std::string text;
    text.reserve(Bytes.size() * 2);
    for (const char c : Bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xc0 | (b >> 6));
            text += static_cast<char>(0x80 | (b & 0x3f));
        }
    }
    return text;
}

const TRefrigData& BuiltInRefrigerant()
{
    static const TRefrigData r22 = MakeR22();
    return r22;
}

double IsentropicWork(double k, double Pa, double v, double Pb)
{
    const double m = CheckedDiv(k - 1.0, k, "IsentropicWork: exponent");
    const double ratio = CheckedDiv(Pb, Pa, "IsentropicWork: pressure ratio");
    if (!(ratio > 0.0))
        RaiseInvalidOp("IsentropicWork: pressure ratio");
    const double scale = CheckedDiv(Pa * v, m, "IsentropicWork: exponent");
    return CheckFinite(scale * (std::pow(ratio, m) - 1.0), "IsentropicWork");
}

TRefrigLib::TRefrigLib() : TRefrigLib(std::filesystem::path(SharedDataDir()) / kDataFileName) {}

TRefrigLib::TRefrigLib(std::filesystem::path DataFile)
    : FData(BuiltInRefrigerant()), FRoot([this](long double T) { return EnthalpyResidual(T); })
{
    FError = reNone;
    FRoot.SetLimits(120, 0.001L);
    try {
        Open(std::move(DataFile));
    } catch (const std::exception&) {
        // A malformed [R22] must not make the process-wide library impossible to create: the
        // built-in record stands, and selecting that section again reports the fault.
    }
}

TRefrigLib::TRefrigLib(const TRefrigData& Data, ProbeTag)
    : FData(Data), FRoot([this](long double T) { return EnthalpyResidual(T); })
{
    FRoot.SetLimits(120, 0.001L);
}

void TRefrigLib::Open(std::filesystem::path DataFile)
{
    FDataFile = std::move(DataFile);
    ReadNames();
    Select("R22");
}

void TRefrigLib::ReadNames()
{
    RefrigerantNames.clear();
    FFilePositions.clear();
    FSectionNames.clear();
    FDamage.clear();
    FDamagedNames.clear();
    FFileFault.clear();
    FFileRecords = 0;
    // Every record is read, value by value: from one look at the file.
    const platform::ProfileReadSnapshot snapshot;
    // The copy the record reads below use, split once.
    const std::shared_ptr<const platform::ProfileText> file = platform::ProfileReadText(FDataFile.string());
    if (!file) {
        const std::string why = platform::WhyUnreadable(FDataFile.string());
        FFileFault = why.empty() ? std::string("is missing") : "cannot be read (" + why + ")";
    }
    static const platform::ProfileText kNoText;
    const std::string_view bytes = file ? std::string_view(file->text) : std::string_view();
    // The sections as the profile rules find them (each name once, first spelling), and the lines
    // those rules pass over without a word: here they are damage. A header that lost its "[" still
    // counts as a section, so that the stored places of the records after it stay.
    struct Header {
        std::string name;
        std::int32_t line = 0;
        bool lost = false;
    };
    std::vector<Header> sections;
    std::vector<TRefrigDamage> damage;
    {
        std::unordered_map<std::string, std::int32_t> seen; // each name's first header line
        const std::vector<platform::ProfileLine>& lines = (file ? *file : kNoText).lines;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const platform::ProfileLine& l = lines[i];
            const auto number = static_cast<std::int32_t>(i + 1);
            if (l.kind == platform::ProfileLine::Section) {
                std::string upper(l.name);
                for (char& c : upper)
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                const auto [first, added] = seen.try_emplace(std::move(upper), number);
                if (added) {
                    sections.push_back({std::string(l.name), number, false});
                } else {
                    // Only the first section of a name is read: a record appended under a name the
                    // file already holds (a corrected one, say) would be passed over unsaid.
                    TRefrigDamage d;
                    d.Line = number;
                    d.WholeLine = true;
                    d.Reason = Format("\"[%s]\" repeats the section of line %d, which is the one read",
                                      Shown(l.name), static_cast<int>(first->second));
                    damage.push_back(std::move(d));
                }
            } else if (l.kind == platform::ProfileLine::Other) {
                const std::string_view content =
                    platform::TrimBlanks(bytes.substr(l.begin, l.length));
                if (content.empty())
                    continue;
                TRefrigDamage d;
                d.Line = number;
                d.WholeLine = true;
                d.Reason = "\"" + Shown(content) + "\" is neither a section header, a key nor a comment";
                damage.push_back(std::move(d));
                if (content.back() == ']')
                    sections.push_back({"", number, true});
            }
        }
    }
    TIniFile ini(FDataFile.string());
    // Only records that can be used are offered; each one that cannot is said once, at start.
    for (std::size_t position = 0; position < sections.size(); ++position) {
        const Header& header = sections[position];
        FSectionNames.push_back(header.name);
        if (header.lost)
            continue; // said as a line
        const std::string& name = header.name;
        std::optional<TRefrigDamage> bad;
        TRefrigData d = BuiltInRefrigerant();
        if (!IsPrintableName(name))
            bad = TRefrigDamage{Shown(name), "", "the name is not printable text"};
        else if (!ini.SectionExists(name))
            bad = TRefrigDamage{Shown(name), "", "it holds no keys"};
        else
            bad = ReadRecord(ini, name, d);
        if (bad) {
            bad->Line = header.line;
            damage.push_back(*bad);
            FDamagedNames.push_back(name);
        }
        // A damaged R22 stays in the list: the built-in record stands in for it.
        if (!bad || SameName(name, "R22")) {
            RefrigerantNames.push_back(name);
            FFilePositions.push_back(static_cast<std::int32_t>(position));
            if (!bad)
                ++FFileRecords;
        }
    }
    // Whatever the file holds, R22 is what the program falls back on: the list shows it.
    if (IndexOf("R22") < 0) {
        RefrigerantNames.push_back("R22");
        FFilePositions.push_back(-1);
    }
    std::stable_sort(damage.begin(), damage.end(),
                     [](const TRefrigDamage& a, const TRefrigDamage& b) { return a.Line < b.Line; });
    FDamage = std::move(damage);
}

std::int32_t TRefrigLib::ListIndexOfFilePosition(std::int32_t Position) const
{
    if (Position < 0) return -1;
    const auto it = std::find(FFilePositions.begin(), FFilePositions.end(), Position);
    return it == FFilePositions.end() ? -1 : static_cast<std::int32_t>(it - FFilePositions.begin());
}

std::int32_t TRefrigLib::FilePositionOfListIndex(std::int32_t Index) const
{
    if (Index < 0 || static_cast<std::size_t>(Index) >= FFilePositions.size()) return -1;
    return FFilePositions[static_cast<std::size_t>(Index)];
}

std::int32_t TRefrigLib::IndexOf(const std::string& Name) const
{
    for (std::size_t i = 0; i < RefrigerantNames.size(); ++i)
        if (SameName(RefrigerantNames[i], Name))
            return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t TRefrigLib::IndexOfChoice(const std::string& Name, std::string& Note) const
{
    Note.clear();
    const std::int32_t r22 = IndexOf("R22");
    std::int32_t at = IndexOf(Name);
    for (std::size_t i = 0; at < 0 && i < RefrigerantNames.size(); ++i)
        if (SameShownName(RefrigerantNames[i], Name))
            at = static_cast<std::int32_t>(i);
    const bool builtIn = NoteSaysBuiltInR22();
    const std::string r22Used = R22UsedText();
    if (at >= 0) {
        if (at == r22 && builtIn)
            Note = "R22 is not in " + FDataFile.string() + "; " + r22Used;
        return at;
    }
    // A damaged record is named in the damage message, which says it is left out.
    const bool damaged = std::any_of(FDamagedNames.begin(), FDamagedNames.end(),
                                     [&Name](const std::string& n) { return SameShownName(n, Name); });
    if (!damaged)
        Note = Shown(Name) + " is not in " + FDataFile.string() + "; " + r22Used;
    else if (builtIn)
        Note = r22Used;
    return r22;
}

std::int32_t TRefrigLib::IndexOfStoredPlace(std::int32_t Position, const std::string& Stored, std::string& Note) const
{
    Note.clear();
    if (Position == -1)
        return IndexOfChoice("R22", Note);
    if (Position >= 0 && static_cast<std::size_t>(Position) < FSectionNames.size() &&
        !FSectionNames[static_cast<std::size_t>(Position)].empty())
        return IndexOfChoice(FSectionNames[static_cast<std::size_t>(Position)], Note);
    // Another data file's place, or a damaged store: the user's choice is not known, and R22 in
    // its stead is said rather than shown as if chosen.
    Note = "The stored refrigerant (Refrigerant=" + Shown(Stored) + ", a place in the data file) is not in " +
           FDataFile.string() + "; " + R22UsedText();
    return IndexOf("R22");
}

std::string TRefrigLib::R22UsedText() const
{
    return NoteSaysBuiltInR22() ? "R22 is computed with its built-in data." : "R22 is used.";
}

bool TRefrigLib::NoteSaysBuiltInR22() const
{
    // Where the file has no R22 and the message does not say so yet, the note does.
    return FFilePositions[static_cast<std::size_t>(IndexOf("R22"))] < 0 && !SaysBuiltInR22();
}

bool TRefrigLib::SaysBuiltInR22() const
{
    if (!FFileFault.empty() || FFileRecords == 0)
        return true;
    return std::any_of(FDamage.begin(), FDamage.end(),
                       [](const TRefrigDamage& d) { return !d.WholeLine && SameName(d.Section, "R22"); });
}

std::string TRefrigLib::DamageMessage() const
{
    const std::string file = "The refrigerant data file " + FDataFile.string();
    std::string text;
    if (!FFileFault.empty()) {
        text = file + " " + FFileFault + ".";
    } else if (FDamage.empty()) {
        if (FFileRecords > 0)
            return {};
        text = file + " holds no refrigerant.";
    } else {
        // A file of noise may hold thousands of such lines and sections: the box names the first few.
        constexpr std::size_t kShown = 8;
        text = file + " is damaged:";
        std::size_t lines = 0, sections = 0;
        for (std::size_t i = 0; i < FDamage.size(); ++i) {
            if (i < kShown)
                text += "\n" + DamageLine(FDamage[i]);
            else
                ++(FDamage[i].WholeLine ? lines : sections);
        }
        if (lines > 0 && sections > 0)
            text += Format("\n... and %d more damaged lines and %d more damaged sections.", static_cast<int>(lines),
                           static_cast<int>(sections));
        else if (lines + sections > 0)
            text += Format("\n... and %d more damaged %s.", static_cast<int>(lines + sections),
                           lines > 0 ? "lines" : "sections");
        bool badLines = false, r22 = false, others = false;
        for (const TRefrigDamage& d : FDamage) {
            if (d.WholeLine)
                badLines = true;
            else
                (SameName(d.Section, "R22") ? r22 : others) = true;
        }
        if (badLines)
            text += "\nThe lines named are skipped.";
        if (others)
            text += r22 ? "\nThe other refrigerants named are left out of the list."
                        : "\nThe refrigerants named are left out of the list.";
    }
    if (SaysBuiltInR22())
        text += "\nR22 is computed with its built-in data.";
    return text;
}

std::optional<TRefrigDamage> TRefrigLib::ReadRecord(TCustomIniFile& ini, const std::string& s, TRefrigData& d)
{
    std::vector<std::string> keys;
    ini.ReadSection(s, keys);
    const auto present = [&keys](const char* key) {
        return std::any_of(keys.begin(), keys.end(), [key](const std::string& k) { return SameName(k, key); });
    };
    std::optional<TRefrigDamage> damage;
    const auto fault = [&damage, &s](const char* key, std::string reason) {
        if (!damage)
            damage = TRefrigDamage{Shown(s), key, std::move(reason)};
    };
    const auto notNumber = [](const std::string& text) { return "'" + Shown(text) + "' is not a finite number"; };
    const auto integer = [&](const char* key, std::int32_t& v) {
        if (ini.ReadString(s, key, "").empty())
            return;
        // Read with two defaults: they differ only where the text is not a number.
        const int a = ini.ReadInteger(s, key, 0);
        if (a != ini.ReadInteger(s, key, 1))
            fault(key, notNumber(ini.ReadString(s, key, "")));
        else
            v = a;
    };
    const auto text = [&](const char* key, std::string& v) { v = ini.ReadString(s, key, v); };
    const auto number = [&](const char* key, double& v) {
        const std::string t = ini.ReadString(s, key, "");
        double x = 0;
        if (t.empty())
            return;
        if (TryStrToFloat(t, x) && std::isfinite(x))
            v = x;
        else
            fault(key, notNumber(t));
    };
    const auto list = [&](const char* key, auto& values) {
        std::vector<std::string> items;
        CommaTextToStrings(ini.ReadString(s, key, kZeroList), items);
        if (items.size() < values.size()) {
            fault(key, Format("it holds %d numbers where %d are needed", static_cast<int>(items.size()),
                              static_cast<int>(values.size())));
            return;
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            double x = 0;
            if (TryStrToFloat(items[i], x) && std::isfinite(x)) {
                values[i] = x;
            } else {
                fault(key, notNumber(items[i]));
                return;
            }
        }
    };
    integer("InternalNumber", d.InternalNumber);
    text("RNumber", d.RNumber);
    text("Formula", d.Formula);
    text("ChemicalName", d.ChemicalName);
    d.CASNumber = ini.ReadString(s, "CASNumber", "");
    text("RefTer", d.RefTer);
    integer("Components", d.Components);
    text("RefState", d.RefState);
    text("SourceFile", d.SourceFile);
    text("FluidType", d.FluidType);
    number("TCrit", d.TCrit);
    number("PCrit", d.PCrit);
    number("DCrit", d.DCrit);
    number("wm", d.wm);
    number("TTrip", d.TTrip);
    number("TBoil", d.TBoil);
    number("TMax", d.TMax);
    number("TMin", d.TMin);
    list("dp", d.dp);
    list("bp", d.bp);
    list("lh", d.lh);
    list("th", d.th);
    list("vh", d.vh);
    list("sh", d.sh);
    list("vv", d.vv);
    list("sv", d.sv);
    list("ic", d.ic);
    list("sc", d.sc);
    list("lv", d.lv);
    list("cl", d.cl);
    list("cv", d.cv);
    list("ul", d.ul);
    list("uv", d.uv);
    list("kl", d.kl);
    list("kv", d.kv);
    if (damage)
        return damage;
    if (auto bad = CheckProperties(d)) {
        bad->Section = Shown(s);
        // A key left out takes zeros, which is where most such records come from.
        if (!present(bad->Key.c_str()))
            bad->Reason = "missing, so " + bad->Reason;
        return bad;
    }
    return std::nullopt;
}

std::optional<TRefrigDamage> TRefrigLib::CheckProperties(const TRefrigData& Data)
{
    TRefrigLib lib(Data, ProbeTag{});
    const auto bad = [](const char* key, std::string reason) { return TRefrigDamage{"", key, std::move(reason)}; };
    const double low = lib.LowTemperature();
    const double high = lib.HighTemperature();
    if (!(high > -273.15 && high <= 1000.0))
        return bad(Data.TCrit > -273.15 && Data.TCrit <= 1000.0 ? "TMax" : "TCrit",
                   Format("the highest usable temperature, %g \u00b0C, is not physical", high));
    if (!(low < high))
        return bad("TMin", Format("no temperature is usable (from %g to %g \u00b0C)", low, high));

    // The default design cycle, brought into the usable range: evaporating at 5 °C, condensing
    // at 47 °C, 10 K of suction superheat, isentropic compression. Neither temperature is 0 °C,
    // where the fits' higher terms would not be looked at. A fit that only fails further out
    // (a real compressor's hotter discharge) is the solve's to report.
    double te = std::clamp(5.0, low, high);
    double tc = std::clamp(47.0, low, high);
    if (tc - te < 1.0) {
        te = low;
        tc = high;
    }
    const double sh = 10.0;
    const std::string at = Format("%.1f \u00b0C", te);
    const std::string atc = Format("%.1f \u00b0C", tc);
    double pe = 0, pc = 0, w = 0, td = 0;

    // Each step names the key whose numbers it is the first to use; a step's answer is empty
    // when the values are sound.
    struct Step {
        const char* key;
        std::function<std::string()> check;
    };
    const Step steps[] = {
        {"dp",
         [&]() -> std::string {
             pe = lib.DewPressure(te);
             pc = lib.DewPressure(tc);
             if (!(pe > 0.0 && pc > pe))
                 return "the saturation pressure does not rise from " + at + " to " + atc;
             if (!(pc < kMostPressure))
                 return Format("the saturation pressure at %s, %g Pa, is not physical", atc, pc);
             if (!(std::fabs(lib.DewTemperature(pc) - tc) < 0.01))
                 return "the saturation temperature at " + atc + " does not come back from its pressure";
             return {};
         }},
        {"bp", [&]() -> std::string { return std::isfinite(lib.BubbleTemperature(pc)) ? "" : "no bubble point"; }},
        {"lh",
         [&]() -> std::string {
             return lib.LiquidEnthalpy(tc) > lib.LiquidEnthalpy(te)
                        ? ""
                        : "the liquid enthalpy does not rise from " + at + " to " + atc;
         }},
        {"vh",
         [&]() -> std::string {
             for (double t : {te, tc}) {
                 const double latent = lib.VapourEnthalpy(t) + Data.vh[4] - lib.LiquidEnthalpy(t);
                 if (!(latent > 0.0 && latent < kMostLatentHeat))
                     return Format("the heat of evaporation at %.1f \u00b0C, %g J/kg, is not physical", t, latent);
             }
             return {};
         }},
        {"lv",
         [&]() -> std::string {
             for (double t : {te, tc}) {
                 const double v = lib.LiquidVolume(t);
                 if (!(v > 0.0 && v < kMostLiquidVolume))
                     return Format("the liquid volume at %.1f \u00b0C, %g m\u00b3/kg, is not physical", t, v);
             }
             return {};
         }},
        {"vv",
         [&]() -> std::string {
             for (double t : {te, tc}) {
                 const double v = lib.VapourVolume(t);
                 if (!(v > lib.LiquidVolume(t) && v < kMostVapourVolume))
                     return Format("the vapour volume at %.1f \u00b0C, %g m\u00b3/kg, is not physical", t, v);
             }
             return {};
         }},
        {"sh",
         [&]() -> std::string {
             return lib.SuperheatedEnthalpy(te, te + sh) > lib.SuperheatedEnthalpy(te, te)
                        ? ""
                        : "the vapour enthalpy does not rise with superheat at " + at;
         }},
        {"sv",
         [&]() -> std::string {
             return lib.SuperheatedVolume(pe, te + sh) > lib.VapourVolume(lib.DewTemperature(pe))
                        ? ""
                        : "the vapour volume does not rise with superheat at " + at;
         }},
        {"ul",
         [&]() -> std::string {
             const double mu = lib.LiquidViscosity(tc);
             return mu > 0.0 && mu < kMostViscosity
                        ? ""
                        : Format("the liquid viscosity at %s, %g Pa\u00b7s, is not physical", atc, mu);
         }},
        {"uv",
         [&]() -> std::string {
             const double mu = lib.VapourViscosity(te);
             return mu > 0.0 && mu < kMostViscosity
                        ? ""
                        : Format("the vapour viscosity at %s, %g Pa\u00b7s, is not physical", at, mu);
         }},
        // The exponents are fitted to discharge temperatures, so some lie a little below 1; only
        // what no vapour can have is refused.
        {"ic",
         [&]() -> std::string {
             const double k = lib.IsentropicExponentFit(te, tc - te);
             return k > 0.5 && k < 3.0 ? "" : Format("the isentropic exponent, %g, is not physical", k);
         }},
        {"sc",
         [&]() -> std::string {
             const double k = lib.IsentropicExponent(te, sh, tc - te);
             return k > 0.5 && k < 3.0 ? "" : Format("the isentropic exponent, %g, is not physical", k);
         }},
        {"ic",
         [&]() -> std::string {
             w = lib.CompressionWork(te, tc, te + sh);
             return w > 0.0 ? "" : "the compression work is not positive";
         }},
        {"sh",
         [&]() -> std::string {
             lib.GetError();
             td = lib.TemperatureFromEnthalpy(pc, lib.SuperheatedEnthalpy(te, te + sh) + w);
             if (lib.GetError() == reNoConvergence || !(td > tc))
                 return "the discharge temperature cannot be found from its enthalpy";
             return {};
         }},
        {"sv",
         [&]() -> std::string {
             return lib.SuperheatedVolume(pc, td) > 0.0 ? "" : "the discharge volume is not positive";
         }},
        {"uv",
         [&]() -> std::string {
             const double mu = lib.VapourViscosity(td);
             return mu > 0.0 && mu < kMostViscosity ? "" : "the discharge viscosity is not physical";
         }},
    };
    for (const Step& step : steps) {
        std::string why;
        try {
            why = step.check();
        } catch (const std::exception& e) {
            why = std::string("its fit cannot be evaluated (") + e.what() + ")";
        }
        if (!why.empty())
            return bad(step.key, why);
    }
    return std::nullopt;
}

void TRefrigLib::Load(const std::string& Name)
{
    // Everything goes into a scratch record first: a damaged section must not leave a
    // half-loaded refrigerant behind.
    TRefrigData d = BuiltInRefrigerant();
    // One state of the file for the whole record.
    const platform::ProfileReadSnapshot snapshot;
    TIniFile ini(FDataFile.string());
    bool found = ini.SectionExists(Name);
    // The list is the file as it was read; a record it offers that the file has lost since (edited,
    // replaced, removed) must not be sized with R22's record under its own name.
    if (!found && IndexOf(Name) >= 0 && !SameName(Name, "R22"))
        throw ERefrigDataError("The refrigerant data file " + FDataFile.string() + " no longer holds " + Shown(Name) +
                               ".\nThe list shows the file as it was when the program started.");
    if (found) {
        if (const auto damage = ReadRecord(ini, Name, d)) {
            if (!SameName(Name, "R22"))
                throw ERefrigDataError("The refrigerant data file " + FDataFile.string() + " is damaged:\n" +
                                       DamageLine(*damage));
            // As for a missing section: the built-in record, and the solve says it estimates.
            d = BuiltInRefrigerant();
            found = false;
        }
    }
    FData = std::move(d);
    FFound = found;
    if (!found)
        SetError(reNotFound);
    FSelectedIndex = IndexOf(Name);
}

void TRefrigLib::SelectByIndex(std::int32_t Index)
{
    if (Index < 0 || static_cast<std::size_t>(Index) >= RefrigerantNames.size())
        throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
    Load(RefrigerantNames[static_cast<std::size_t>(Index)]);
}

std::string TRefrigLib::DisplayName() const
{
    return FData.RNumber + " (" + FData.ChemicalName + ", " + FData.Formula + ")";
}

std::uint16_t TRefrigLib::GetError()
{
    const std::uint16_t code = FError;
    FError = reNone;
    return code;
}

void TRefrigLib::ClearErrorForSolve()
{
    FError = FFound ? reNone : reNotFound;
}

double TRefrigLib::DewPressure(double T)
{
    const auto& c = FData.dp;
    return CheckFinite(std::exp(c[0] + CheckedDiv(c[1], T + c[2], "DewPressure")), "DewPressure");
}

double TRefrigLib::DewTemperature(double P)
{
    const auto& c = FData.dp;
    return CheckFinite(CheckedDiv(c[1], CheckedLn(P, "DewTemperature") - c[0], "DewTemperature") - c[2],
                       "DewTemperature");
}

double TRefrigLib::BubbleTemperature(double P)
{
    const auto& c = FData.bp;
    return CheckFinite(CheckedDiv(c[1], CheckedLn(P, "BubbleTemperature") - c[0], "BubbleTemperature") - c[2],
                       "BubbleTemperature");
}

double TRefrigLib::LowTemperature() const
{
    return FData.TMin < -273.0 ? -273.0 : FData.TMin;
}

double TRefrigLib::HighTemperature() const
{
    return 0.8 * FData.TCrit + 0.2 * FData.TMax;
}

double TRefrigLib::LiquidEnthalpy(double T)
{
    return CheckFinite(Cubic(FData.lh, T), "LiquidEnthalpy");
}

double TRefrigLib::VapourEnthalpy(double T)
{
    return CheckFinite(Cubic(FData.vh, T), "VapourEnthalpy");
}

double TRefrigLib::SuperheatedEnthalpy(double Tsat, double T)
{
    const double d = T - Tsat;
    if (d < -kSaturationSlack)
        SetError(reBelowSaturation);
    return CheckFinite(VapourEnthalpy(Tsat) * (1.0 + SuperheatCorrection(FData.sh, Tsat, d)) + FData.vh[4],
                       "SuperheatedEnthalpy");
}

long double TRefrigLib::EnthalpyResidual(long double T)
{
    return static_cast<long double>(SuperheatedEnthalpy(static_cast<double>(FSatTemp), static_cast<double>(T))) -
           FTargetEnthalpy;
}

double TRefrigLib::TemperatureFromEnthalpy(double P, double h, double /*Unused*/)
{
    const double Tsat = DewTemperature(P);
    FSatTemp = Tsat;
    FTargetEnthalpy = h;
    const long double T = FRoot.Solve(Tsat, 5.0L);
    if (FRoot.Status() != TRoot::rsConverged)
        SetError(reNoConvergence);
    return CheckFinite(static_cast<double>(T), "TemperatureFromEnthalpy");
}

double TRefrigLib::LiquidVolume(double T)
{
    return CheckFinite(Cubic(FData.lv, T), "LiquidVolume");
}

double TRefrigLib::VapourVolume(double T)
{
    const auto& c = FData.vv;
    const double e = std::exp(c[0] + CheckedDiv(c[1], T + 273.15, "VapourVolume"));
    return CheckFinite(e * (c[2] + T * (c[3] + T * (c[4] + T * c[5]))), "VapourVolume");
}

double TRefrigLib::SuperheatedVolume(double P, double T)
{
    const double Tsat = DewTemperature(P);
    const double d = T - Tsat;
    if (d < -kSaturationSlack)
        SetError(reBelowSaturation);
    return CheckFinite(VapourVolume(Tsat) * (1.0 + SuperheatCorrection(FData.sv, Tsat, d)), "SuperheatedVolume");
}

double TRefrigLib::Viscosity(const std::array<double, 4>& Fit, const std::array<double, 4>& Fallback, double T,
                             const char* Name)
{
    double mu = Cubic(Fit, T) * 1e-6;
    if (mu == 0.0) {
        SetError(reViscosityFit);
        mu = Cubic(Fallback, T) * 1e-6;
    }
    return CheckFinite(mu, Name);
}

double TRefrigLib::LiquidViscosity(double T)
{
    return Viscosity(FData.ul, FallbackLiquidViscosity, T, "LiquidViscosity");
}

double TRefrigLib::VapourViscosity(double T)
{
    return Viscosity(FData.uv, FallbackVapourViscosity, T, "VapourViscosity");
}

double TRefrigLib::IsentropicExponentFit(double Te, double L)
{
    const auto& c = FData.ic;
    return CheckFinite(c[0] + c[7] * L + Te * (c[1] + c[2] * Te + L * (c[3] + c[4] * Te + c[5] * L + c[6] * Te * L)),
                       "IsentropicExponentFit");
}

double TRefrigLib::IsentropicExponent(double Te, double d, double L)
{
    const auto& c = FData.sc;
    return CheckFinite(IsentropicExponentFit(Te, L) * (1.0 + d * (c[0] + c[1] * d + Te * (c[2] + c[3] * d))),
                       "IsentropicExponent");
}

double TRefrigLib::CompressionWork(double Te, double Tc, double Tsuc)
{
    const double Pe = DewPressure(Te);
    const double Pc = DewPressure(Tc);
    if (Tc - Te < -kSaturationSlack)
        SetError(reCondBelowEvap);
    if (Tsuc - Te < -kSaturationSlack)
        SetError(reBelowSaturation);
    const double k = IsentropicExponent(Te, Tsuc - Te, Tc - Te);
    const double v = SuperheatedVolume(Pe, Tsuc);
    return IsentropicWork(k, Pe, v, Pc);
}

TRefrigLib& RefrigLib()
{
    static TRefrigLib lib;
    return lib;
}

} // namespace engine
