// The common-dialog seams: the installed handlers, and counts of what was asked.
#include "platform/Dialogs.h"

namespace platform {
namespace {
// Empty until a Set…Handler call installs one; while empty, each Choose call gives the cancelled
// answer.
FileDialogHandler g_file;
FontDialogHandler g_font;
ColorDialogHandler g_color;
// The counts rise on every request, with or without a handler, so a test can see that a dialog was
// asked for even when it came back cancelled.
int g_fileCount = 0;
int g_fontCount = 0;
int g_colorCount = 0;
FileDialogRequest g_lastFile;
} // namespace

std::string ChooseFile(const FileDialogRequest& request)
{
    ++g_fileCount;
    // The request is kept before the handler runs, so LastFileDialog shows it even when the
    // handler cancels.
    g_lastFile = request;
    return g_file ? g_file(request) : std::string();
}

void SetFileDialogHandler(FileDialogHandler handler) { g_file = std::move(handler); }
int FileDialogCount() { return g_fileCount; }
const FileDialogRequest& LastFileDialog() { return g_lastFile; }

bool ChooseFont(QFont& font, QColor* color, const std::string& title)
{
    ++g_fontCount;
    // Without a handler this is false and font and color stay as passed.
    return g_font ? g_font(font, color, title) : false;
}

void SetFontDialogHandler(FontDialogHandler handler) { g_font = std::move(handler); }
int FontDialogCount() { return g_fontCount; }

bool ChooseColor(QColor& color, const std::string& title)
{
    ++g_colorCount;
    return g_color ? g_color(color, title) : false;
}

void SetColorDialogHandler(ColorDialogHandler handler) { g_color = std::move(handler); }
int ColorDialogCount() { return g_colorCount; }

} // namespace platform
