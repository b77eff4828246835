#pragma once
// The editor as the INI window sets it up, for the benchmarks that time it as a control: INI
// highlighter in the window's colours, line numbers, a window of 1000 x 720 pixels.
#include <QImage>

#include "editor/CodeEditView.h"
#include "editor/CodeHighlighterIni.h"

namespace benchsupport {

struct TIniEditor {
    TCodeIniHighlighter Highlighter;
    TCodeEdit Edit;
    TIniEditor()
    {
        ApplyIniEditorColors(Highlighter);
        Edit.resize(1000, 720);
        Edit.Gutter().SetShowLineNumbers(true);
        Edit.SetHighlighter(&Highlighter);
    }
};

// The same editor with an image of its viewport's size to paint the screen into.
struct TPaintedIniEditor : TIniEditor {
    QImage Screen{Edit.viewport()->size(), QImage::Format_ARGB32_Premultiplied};
    // The whole viewport through its paint event.
    void Paint() { Edit.viewport()->render(&Screen); }
};

} // namespace benchsupport
