// Feeds arbitrary text to a number field, typed key by key and given whole as the field's text
// to commit. The first byte picks the format, the user's locale (decimal point or decimal comma)
// and the display mode; the input is cut at its first zero byte into the typed and the committed
// text. Typing leaves only characters the format takes (a decimal comma as "."); a commit that is
// accepted leaves a number in the field, never text that does not read as one.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QLocale>

#include "entry/MvFieldNote.h"
#include "entry/MvFmtEdit.h"
#include "foundation/MvNumConv.h"
#include "platform/Seams.h"

namespace {
void Require(bool ok)
{
    if (!ok) std::abort();
}

void StartApplication()
{
    if (QApplication::instance()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "number_field_fuzzer";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    platform::SetBeepHandler([] {});
    SetFieldNoteHandler([](const FieldNote&) {});
}

// Every "/"-part of the text reads as a finite number.
bool HoldsNumbers(const QString& text)
{
    for (const QString& part : text.split(QLatin1Char('/'))) {
        double v = 0.0;
        if (!TryStrToFloat(part.toStdString(), v) || !std::isfinite(v)) return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartApplication();
    if (size < 2) return 0;
    static const char* const formats[] = {"%0.1f", "%d", "%0.1f/%0.1f", "%0.4g", "%0.3F", "%0.0f", "%0.2f/%0.2f", "%g"};
    const uint8_t pick = data[0];
    const QString fmt = QString::fromLatin1(formats[pick % 8]);
    SetTypingLocale((pick & 8) ? QLocale(QLocale::German, QLocale::Germany) : QLocale(QLocale::English, QLocale::UnitedStates));
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t cut = bytes.find('\0');
    const QString typed = QString::fromLatin1(bytes.substr(0, cut));
    const QString committed = cut == std::string::npos ? QString() : QString::fromLatin1(bytes.substr(cut + 1));

    MvCustomEdit edit;
    edit.SetFormatStr(fmt);
    edit.SetDisplayMode(static_cast<uint8_t>((pick >> 4) % 4));
    if (data[1] & 1) {
        edit.SetRangeLo(-50.0);
        edit.SetRangeHi(150.0);
    }
    edit.setText(QString());
    edit.EnterEdit();
    // Printable characters only: Enter and Escape are keys of their own (Enter commits, and the
    // commit writes the number in its format, "1e+40" say).
    for (const QChar ch : typed)
        if (ch >= QLatin1Char(' ')) edit.TypeChar(ch);
    for (const QChar ch : edit.text()) Require(FormatAcceptsChar(fmt, ch));
    edit.ValidateEdit();
    edit.GetValue();

    if (cut != std::string::npos) {
        edit.EnterEdit();
        if (edit.FormatText(committed)) Require(HoldsNumbers(edit.text()));
        edit.GetValue();
    }
    SetTypingLocale(std::nullopt);
    return 0;
}
