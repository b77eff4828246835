#pragma once
// Seams for the common dialogs (file, font, colour). The GUI installs the real dialogs at
// start-up; tests install answers and count the requests. Without a handler every dialog
// counts as cancelled, so a headless run never blocks.
#include <QColor>
#include <QFont>
#include <functional>
#include <string>

namespace platform {

enum class FileDialogKind { Open, Save };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    std::string title;
    std::string fileName;      // initial file name or full path
    std::string directory;     // initial folder; empty leaves it to the dialog
    std::string filter;        // "GIF Image (*.gif);;All files (*)"
    std::string defaultSuffix; // added to a typed name without one ("gif")
    bool confirmOverwrite = true;
};

// The chosen path, or an empty text when the user cancelled.
using FileDialogHandler = std::function<std::string(const FileDialogRequest&)>;
std::string ChooseFile(const FileDialogRequest& request);
void SetFileDialogHandler(FileDialogHandler handler);
int FileDialogCount();
const FileDialogRequest& LastFileDialog();

// Font dialog: true with the chosen font (and colour, where the caller passes one) when
// accepted; both stay untouched when cancelled.
using FontDialogHandler = std::function<bool(QFont& font, QColor* color, const std::string& title)>;
bool ChooseFont(QFont& font, QColor* color = nullptr, const std::string& title = {});
void SetFontDialogHandler(FontDialogHandler handler);
int FontDialogCount();

// Colour dialog: true with the chosen colour when accepted.
using ColorDialogHandler = std::function<bool(QColor& color, const std::string& title)>;
bool ChooseColor(QColor& color, const std::string& title = {});
void SetColorDialogHandler(ColorDialogHandler handler);
int ColorDialogCount();

} // namespace platform
