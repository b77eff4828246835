// Header and footer of printed editor pages.
#include "editor/CodeEditPrintHeaderFooter.h"

#include <QDateTime>
#include <algorithm>
#include <cctype>

#include "editor/CodeEditPrintMargins.h"
#include "foundation/MvDateTime.h"
#include "foundation/MvNumConv.h"

namespace {

// Upper-cases byte by byte so that macro names match in any letter case; the cast to unsigned char
// keeps std::toupper defined for bytes above 127.
std::string Upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Empty text counts as blank too; only spaces are blank, so a tab makes the text non-blank.
bool IsBlank(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

// Page numbers as Roman or decimal text, e.g. 14 gives "XIV" or "14".
std::string PageText(int value, bool roman) { return roman ? RomanNumeral(value) : IntToStr(value); }

void CurrentDateTime(std::string& date, std::string& time)
{
    const QDateTime now = QDateTime::currentDateTime();
    TDateTime dt = 0;
    TryEncodeDateTime(now.date().year(), now.date().month(), now.date().day(), now.time().hour(),
                      now.time().minute(), now.time().second(), 0, dt);
    date = DateToStr(dt);
    time = TimeToStr(dt);
}

} // namespace

std::string THeaderFooterItem::GetText(int NumPages, int PageNum, bool Roman, const std::string& Title,
                                       const std::string& ATime, const std::string& ADate) const
{
    if (IsBlank(Text)) return std::string();
    std::string result;
    std::size_t i = 0;
    const std::size_t n = Text.size();
    // Plain bytes are copied, and each "$" pairs with the next "$" to form a candidate that is
    // compared upper-cased; e.g. "Page $pagenum$ of $PAGECOUNT$" with PageNum 3, 10 pages and
    // Roman off gives "Page 3 of 10".
    while (i < n) {
        if (Text[i] != '$') {
            result += Text[i++];
            continue;
        }
        const std::size_t close = Text.find('$', i + 1);
        // A "$" with no closing "$" is copied with the rest of the text unchanged.
        if (close == std::string::npos) {
            result.append(Text, i, std::string::npos);
            break;
        }
        const std::string macro = Upper(Text.substr(i, close - i + 1));
        if (macro == "$PAGENUM$") {
            result += PageText(PageNum, Roman);
        } else if (macro == "$PAGECOUNT$") {
            result += PageText(NumPages, Roman);
        } else if (macro == "$TITLE$") {
            result += Title;
        } else if (macro == "$DATE$") {
            result += ADate;
        } else if (macro == "$TIME$") {
            result += ATime;
        } else if (macro == "$DATETIME$") {
            result += ADate + " " + ATime;
        } else if (macro == "$TIMEDATE$") {
            result += ATime + " " + ADate;
        } else {
            // Not a macro: keep it, and let its closing "$" open the next candidate.
            result.append(Text, i, close - i);
            // Example: "$5 $TITLE$" copies "$5 " and restarts at the "$" before TITLE, so the
            // title is still replaced.
            i = close;
            continue;
        }
        i = close + 1;
    }
    return result;
}

THeaderFooter::THeaderFooter(THeaderFooterType kind) : FType(kind) {}

THeaderFooter::~THeaderFooter() = default;

void THeaderFooter::Changed()
{
    if (OnChange) OnChange(this);
}

int THeaderFooter::Add(const std::string& Text, const TFont* Font, TAlignment Alignment, int LineNumber)
{
    auto item = std::make_unique<THeaderFooterItem>();
    item->Text = Text;
    item->Font = Font ? *Font : FDefaultFont;
    item->Alignment = Alignment;
    item->LineNumber = LineNumber;
    // Index is the count before the push, so it equals the new item's position, which is also the
    // returned value.
    item->Index = Count();
    FItems.push_back(std::move(item));
    Changed();
    return Count() - 1;
}

void THeaderFooter::Delete(int Index)
{
    // Out-of-range indices are ignored without an OnChange.
    if (Index < 0 || Index >= Count()) return;
    FItems.erase(FItems.begin() + Index);
    // Items after the removed one move down, so every Index is rewritten to match its position
    // again.
    for (int i = 0; i < Count(); ++i) FItems[static_cast<std::size_t>(i)]->Index = i;
    Changed();
}

void THeaderFooter::Clear()
{
    if (FItems.empty()) return;
    FItems.clear();
    Changed();
}

void THeaderFooter::SetFrameTypes(TFrameTypes v)
{
    // Bits other than line, box and shaded are dropped before the comparison, so unknown bits
    // alone on an empty set are no change.
    v &= ftLine | ftBox | ftShaded;
    if (v == FFrameTypes) return;
    FFrameTypes = v;
    Changed();
}

void THeaderFooter::SetShadedColor(TColor v)
{
    if (v == FShadedColor) return;
    FShadedColor = v;
    Changed();
}

void THeaderFooter::SetLineColor(TColor v)
{
    if (v == FLineColor) return;
    FLineColor = v;
    Changed();
}

void THeaderFooter::SetDefaultFont(const TFont& v)
{
    if (v == FDefaultFont) return;
    FDefaultFont = v;
    Changed();
}

void THeaderFooter::SetRomanNumbers(bool v)
{
    if (v == FRomanNumbers) return;
    FRomanNumbers = v;
    Changed();
}

void THeaderFooter::SetMirrorPosition(bool v)
{
    if (v == FMirrorPosition) return;
    FMirrorPosition = v;
    Changed();
}

void THeaderFooter::Assign(const THeaderFooter& source)
{
    // Assigning to itself would clear the items it is about to copy, so it returns early.
    if (&source == this) return;
    FType = source.FType;
    FFrameTypes = source.FFrameTypes;
    FShadedColor = source.FShadedColor;
    FLineColor = source.FLineColor;
    // Items are deep-copied and renumbered; OnChange, Clock, DateText, TimeText and the measured
    // print state of this object are kept.
    FItems.clear();
    for (const auto& item : source.FItems) {
        auto copy = std::make_unique<THeaderFooterItem>(*item);
        copy->Index = Count();
        FItems.push_back(std::move(copy));
    }
    FDefaultFont = source.FDefaultFont;
    FRomanNumbers = source.FRomanNumbers;
    FMirrorPosition = source.FMirrorPosition;
    Changed();
}

void THeaderFooter::RenumberLines()
{
    // Items are sorted by line; lines become 1, 2, 3 ... in order of appearance.
    int previous = 0;
    FLineCount = 0;
    bool first = true;
    for (auto& item : FItems) {
        if (first || item->LineNumber != previous) {
            previous = item->LineNumber;
            ++FLineCount;
            first = false;
        }
        item->LineNumber = FLineCount;
    }
    // Zeroed entries, so the maxima taken in PreparePrint start from 0 and no earlier measurement
    // survives.
    FLineInfo.assign(static_cast<std::size_t>(FLineCount), TLineInfo());
}

void THeaderFooter::PreparePrint(TCodePrintTarget& Target, int NumPages, const std::string& Title,
                                 TCodeEditPrintMargins& Margins)
{
    TCodeSavedCanvas saved(Target);
    if (Clock)
        Clock(DateText, TimeText);
    else
        CurrentDateTime(DateText, TimeText);
    FNumPages = NumPages;
    FMargins = &Margins;
    FTitle = Title;
    // stable_sort keeps items of one line in their earlier order, which is the order Print draws
    // them in.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const auto& a, const auto& b) { return a->LineNumber < b->LineNumber; });
    for (int i = 0; i < Count(); ++i) FItems[static_cast<std::size_t>(i)]->Index = i;
    RenumberLines();
    // -1 stays when there are no items, and Print then draws nothing.
    FFrameHeight = -1;
    if (FItems.empty()) return;
    // A line's height is its tallest font and its baseline distance the largest ascent (height
    // minus descent), so mixed fonts on one line share a baseline.
    for (const auto& item : FItems) {
        Target.SetFont(item->Font);
        const TCodeTextMetrics m = Target.TextMetrics();
        TLineInfo& info = FLineInfo[static_cast<std::size_t>(item->LineNumber - 1)];
        info.LineHeight = std::max(info.LineHeight, m.Height);
        info.MaxBaseDist = std::max(info.MaxBaseDist, m.Height - m.Descent);
    }
    int frame = 0;
    for (const auto& item : FItems) {
        Target.SetFont(item->Font);
        int above = 0;
        for (int line = 1; line < item->LineNumber; ++line) above += FLineInfo[static_cast<std::size_t>(line - 1)].LineHeight;
        frame = std::max(frame, above + Target.TextMetrics().Height);
    }
    FFrameHeight = frame + 2 * Margins.PHFInternalMargin;
}

void THeaderFooter::DrawFrame(TCodePrintTarget& Target)
{
    if ((FFrameTypes & (ftLine | ftBox | ftShaded)) == 0) return;
    const TCodeEditPrintMargins& m = *FMargins;
    // The pen is solid only for ftBox and the brush only for ftShaded, so one rectangle call draws
    // an outline, a fill or both.
    Target.SetPen(FLineColor, (FFrameTypes & ftBox) != 0);
    Target.SetBrush(FShadedColor, (FFrameTypes & ftShaded) != 0);
    if (FFrameTypes & (ftBox | ftShaded)) {
        // A header frame ends at the header's lower edge PHeader, a footer frame starts at the
        // footer's upper edge PFooter, each FFrameHeight high.
        if (FType == hftHeader)
            Target.Rectangle(QRect(QPoint(m.PLeft, m.PHeader - FFrameHeight), QPoint(m.PRight, m.PHeader)));
        else
            Target.Rectangle(QRect(QPoint(m.PLeft, m.PFooter), QPoint(m.PRight, m.PFooter + FFrameHeight)));
    }
    if (FFrameTypes & ftLine) {
        // The line is drawn with a solid pen even without ftBox, along the edge facing the page
        // text.
        Target.SetPen(FLineColor, true);
        const int y = FType == hftHeader ? m.PHeader : m.PFooter;
        Target.Line(m.PLeft, y, m.PRight, y);
    }
}

void THeaderFooter::Print(TCodePrintTarget& Target, int PageNum)
{
    // Without an earlier PreparePrint that found items, or without margins, nothing is drawn.
    if (FFrameHeight <= 0 || !FMargins) return;
    TCodeSavedCanvas saved(Target);
    DrawFrame(Target);
    Target.SetBrush(Target.BrushColor(), false);
    const TCodeEditPrintMargins& m = *FMargins;
    // Text starts one internal margin below the frame's top.
    int y = (FType == hftHeader ? m.PHeader - FFrameHeight : m.PFooter) + m.PHFInternalMargin;
    int line = 1;
    // With MirrorPosition, even pages swap left and right alignment; centred items stay.
    const bool mirrored = FMirrorPosition && PageNum % 2 == 0;
    for (const auto& item : FItems) {
        Target.SetFont(item->Font);
        // Adds the heights of the lines passed since the previous item, so y is the top of this
        // item's line.
        while (line < item->LineNumber) {
            y += FLineInfo[static_cast<std::size_t>(line - 1)].LineHeight;
            ++line;
        }
        const std::string text = item->GetText(FNumPages, PageNum, FRomanNumbers, FTitle, TimeText, DateText);
        const int width = Target.TextWidth(text);
        TAlignment align = item->Alignment;
        if (mirrored && align != taCenter) align = align == taLeftJustify ? taRightJustify : taLeftJustify;
        int x = m.PLeftHFTextIndent;
        // x lies between the two text indents; e.g. indents 100 and 900 and width 200 put centred
        // text at 400, right-aligned text at 700.
        if (align == taRightJustify)
            x = m.PRightHFTextIndent - width;
        else if (align == taCenter)
            x = (m.PLeftHFTextIndent + m.PRightHFTextIndent - width) / 2;
        TCodeTextOut how;
        how.Baseline = true;
        // Drawn on the baseline, the line's top plus its largest ascent, so items in different
        // fonts on one line align.
        Target.TextOut(x, y + FLineInfo[static_cast<std::size_t>(line - 1)].MaxBaseDist, text, how);
    }
}
