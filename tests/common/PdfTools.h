#pragma once
// Printed PDF files as the poppler tools read them: pages, text, word boxes.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QString>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace vt::test {

// Output of a command, or nullopt when it could not run.
inline std::optional<std::string> RunCommand(const std::string& command)
{
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    if (pclose(pipe) != 0) return std::nullopt;
    return out;
}

inline bool HavePoppler() { return RunCommand("pdfinfo -v").has_value() || RunCommand("command -v pdfinfo").has_value(); }

// Pages of a PDF file's bytes, counted from its page objects: needs no PDF tools.
inline int CountPdfPages(const std::string& bytes)
{
    static const std::regex page(R"(/Type\s*/Page[^s])");
    return static_cast<int>(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), page), std::sregex_iterator()));
}

// Pages of the file as pdfinfo counts them; -1 when it cannot tell.
inline int PdfPages(const std::filesystem::path& pdf)
{
    const auto info = RunCommand("pdfinfo '" + pdf.string() + "'");
    if (!info) return -1;
    const std::size_t at = info->find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info->substr(at + 6));
}

inline std::string PdfText(const std::filesystem::path& pdf, int page)
{
    const std::string p = std::to_string(page);
    return RunCommand("pdftotext -layout -f " + p + " -l " + p + " '" + pdf.string() + "' -").value_or("");
}

// The text of every page (or of page `page` alone) as laid out, with no whitespace at all: rows,
// line numbers and page breaks give no room for doubt about which characters printed and in
// which order.
inline std::string PdfTextWithoutWhitespace(const std::filesystem::path& pdf, int page = 0)
{
    std::string text =
        page > 0 ? PdfText(pdf, page) : RunCommand("pdftotext -layout '" + pdf.string() + "' -").value_or("");
    std::erase_if(text, [](unsigned char c) { return std::isspace(c) != 0; });
    return text;
}

// The text of each page as laid out; empty when the tools cannot read the file (or are missing).
inline std::vector<std::string> PdfPageTexts(const std::filesystem::path& pdf)
{
    std::vector<std::string> pages;
    for (int page = 1, count = PdfPages(pdf); page <= count; ++page) pages.push_back(PdfText(pdf, page));
    return pages;
}

// Top and bottom (points) of each word of page 1, in reading order, from pdftotext -bbox.
struct TWordBox {
    std::string text;
    double yMin, yMax;
};

inline std::vector<TWordBox> PdfWordBoxes(const std::filesystem::path& pdf)
{
    const std::string html = RunCommand("pdftotext -bbox -f 1 -l 1 '" + pdf.string() + "' -").value_or("");
    std::vector<TWordBox> words;
    const QRegularExpression word(QStringLiteral("<word [^>]*yMin=\"([0-9.]+)\"[^>]*yMax=\"([0-9.]+)\">([^<]*)</word>"));
    for (auto it = word.globalMatch(QString::fromStdString(html)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.push_back({m.captured(3).toStdString(), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

// Text height over font size of a font (ascent + descent per point), as a PDF reader takes it
// from the embedded font.
inline double HeightPerPoint(QFont font)
{
    font.setPixelSize(1000);
    return QFontMetricsF(font).height() / 1000.0;
}

// Page 1 holds `lines` lines, the first reading `first`, every word `points` high in `font`, one
// line after the other at the font's line pitch.
inline void ExpectLinesAtSize(const std::filesystem::path& pdf, const QFont& font, double points, std::size_t count,
                              const std::string& first)
{
    // A proportional font in fixed cells comes out a character at a time: words of a line
    // share their top.
    std::vector<TWordBox> lines;
    for (const TWordBox& w : PdfWordBoxes(pdf)) {
        EXPECT_NEAR((w.yMax - w.yMin) / HeightPerPoint(font), points, 0.5) << w.text;
        if (lines.empty() || w.yMin - lines.back().yMin > 0.5)
            lines.push_back(w);
        else
            lines.back().text += w.text;
    }
    ASSERT_EQ(lines.size(), count);
    EXPECT_EQ(lines[0].text, first);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const double pitch = lines[i].yMin - lines[i - 1].yMin;
        EXPECT_GE(pitch, points);
        EXPECT_LE(pitch, 1.5 * points);
    }
}

} // namespace vt::test
