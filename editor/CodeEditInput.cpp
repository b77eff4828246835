// The editor control and the keyboard: keys through the key table into commands, typed and
// input-method text, focus gained and lost, and what an edit control answers (dialog codes, window
// text, clipboard and undo requests) as plain methods.
#include "editor/CodeEdit.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Commands without names that tell the pipeline (events, plug-ins) about the focus.
constexpr TCodeEditorCommand kFocusGained = 480;
constexpr TCodeEditorCommand kFocusLost = 481;

} // namespace

// ---- Keys

void TCustomCodeEdit::KeyDown(uint16_t& Key, TShiftState Shift)
{
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
    FKbdHandler->FireKeyDown(this, Key, Shift);
    void* data = nullptr;
    const TCodeEditorCommand command = TranslateKeyCode(Key, Shift, data);
    if (command != ecNone) {
        Key = 0;
        FStateFlags += {TCodeStateFlag::IgnoreNextChar};
        CommandProcessor(command, '\0', data);
    } else {
        FStateFlags -= {TCodeStateFlag::IgnoreNextChar};
    }
}

void TCustomCodeEdit::KeyUp(uint16_t& Key, TShiftState Shift)
{
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
    FKbdHandler->FireKeyUp(this, Key, Shift);
}

void TCustomCodeEdit::KeyPress(char& Key)
{
    // Repeats of an input-method result that is already in the text.
    if (FImeCount > 0) {
        --FImeCount;
        return;
    }
    // The key that typed this character ran a command.
    if (FStateFlags.Contains(TCodeStateFlag::IgnoreNextChar)) {
        FStateFlags -= {TCodeStateFlag::IgnoreNextChar};
        return;
    }
    if (OnKeyPress) OnKeyPress(this, Key);
    FKbdHandler->FireKeyPress(this, Key);
    CommandProcessor(ecChar, Key, nullptr);
}

// ---- Focus

void TCustomCodeEdit::WMSetFocus()
{
    CommandProcessor(kFocusGained, '\0', nullptr);
    InitializeCaret();
    if (FHideSelection && SelAvail()) InvalidateSelection();
}

void TCustomCodeEdit::WMKillFocus()
{
    CommandProcessor(kFocusLost, '\0', nullptr);
    if (!Focused() && !FShowCaretUnfocused) {
        HideCaret();
        HostDestroyCaret();
        if (FHideSelection && SelAvail()) InvalidateSelection();
    }
}

// ---- Input method

void TCustomCodeEdit::WMImeComposition(std::string_view Result, int RepeatedChars)
{
    if (Result.empty()) return;
    FImeCount = std::max(RepeatedChars, 0);
    // The command takes a zero-terminated text.
    std::string buffer(Result);
    CommandProcessor(ecImeStr, '\0', buffer.data());
}

// ---- What an edit control answers

int TCustomCodeEdit::WMGetDlgCode(int Inherited) const
{
    int code = Inherited | DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (FWantTabs) code |= DLGC_WANTTAB;
    if (FWantReturns) code |= DLGC_WANTALLKEYS;
    return code;
}

int TCustomCodeEdit::WMGetText(char* Buffer, int BufferSize) const
{
    if (!Buffer || BufferSize <= 0) return 0;
    const std::string text = Text();
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(BufferSize - 1));
    std::memcpy(Buffer, text.data(), n);
    Buffer[n] = '\0';
    return static_cast<int>(n);
}

int TCustomCodeEdit::WMGetTextLength() const
{
    // The length of Text() (lines joined by CR LF) without building it.
    const int count = FLines->Count();
    if (count == 0) return 0;
    int64_t length = -2;
    for (int i = 0; i < count; ++i) length += static_cast<int64_t>(FLines->Get(i).size()) + 2;
    return static_cast<int>(std::min<int64_t>(length, INT_MAX));
}

int TCustomCodeEdit::WMSetText(const char* Value)
{
    FLines->SetTextStr(Value ? std::string_view(Value) : std::string_view());
    return -1;
}

void TCustomCodeEdit::WMClear()
{
    // Recorded, so that undo brings the text back.
    if (!ReadOnly()) SetSelTextExternal("");
}

int TCustomCodeEdit::WMCopy()
{
    CopyToClipboard();
    return 1;
}

int TCustomCodeEdit::WMCut()
{
    if (!ReadOnly()) CutToClipboard();
    return 1;
}

int TCustomCodeEdit::WMPaste()
{
    if (!ReadOnly()) PasteFromClipboard();
    return 1;
}

void TCustomCodeEdit::WMUndo()
{
    Undo();
}
