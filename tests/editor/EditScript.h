/*
 * Drives the test editor through edits chosen by a byte string and checks its undo and redo lists
 * against what each edit did. TScript::Run uses the first two bytes for options and tab width and
 * loads a fixed five-line text. It then calls Step until the bytes run out or 400 steps have run;
 * each step reads an operation byte and a parameter byte, and Point reads two more. Take snapshots
 * the editor before each step, Check runs after every step, undo and redo, and the steps with undo
 * records are undone newest first and then redone oldest first.
 */
#pragma once
// Runs an edit script on a test editor and checks undo and redo against it. The bytes choose the
// options, then command after command (typing, deleting, line breaks, tabs, block and case
// commands, moves and selections in the three modes, pastes and cuts, clicks). Every command
// that changes the text must leave undo records; undone one by one, every such command must give
// back the text, the caret and the selection it started from, and redone the text it left.
// Returns the first fault found, or an empty string.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tests/editor/CodeEditCommandTestHost.h"

namespace edit_script {

// The editor's state before a step: undo must restore Lines and Caret exactly, and the selection
// is compared through Text and Mode.
struct TSnapshot {
    std::vector<std::string> Lines;
    TBufferCoord Caret;
    bool Selection = false;
    // The raw block corners, used only to print a failing selection.
    TBufferCoord Anchor, End;
    // The selected text: corners beyond a line's end select the same text as the line's end.
    std::string Text;
    TCodeSelectionMode Mode = smNormal;
};

// The braces fill the fields in declaration order, so this list must follow TSnapshot's member
// order.
inline TSnapshot Take(const TCommandTestEdit& e)
{
    return {e.LinesOf(), e.CaretXY(), e.SelAvail(), e.RawBlockBegin(), e.RawBlockEnd(), e.SelText(), e.ActiveSelectionMode()};
}

// Brackets each line so empty lines and trailing blanks show, e.g. [a][][b ].
inline std::string Show(const std::vector<std::string>& Lines)
{
    std::string s;
    for (const std::string& l : Lines) s += "[" + l + "]";
    return s;
}

inline std::string Show(const TBufferCoord& p)
{
    return "(" + std::to_string(p.Char) + "," + std::to_string(p.Line) + ")";
}

class TScript {
public:
    // The string_view is not copied, so the bytes must outlive the script.
    explicit TScript(std::string_view Bytes) : FBytes(Bytes) {}
    // Prints every step with the text and caret it leaves (to find a fault's cause).
    bool Trace = false;

    std::string Run()
    {
        TCommandTestEdit e;
        // The clipboard belongs to the class, not to e, so it is emptied first to keep a paste
        // from depending on an earlier script.
        TCommandTestEdit::Clipboard() = {};
        // Each bit of the first byte sets one option; bit 64 set turns scrolling past the line end
        // off and bit 128 set turns insert mode off.
        const uint8_t options = Next();
        e.Option(eoTrimTrailingSpaces, options & 1);
        e.Option(eoAutoIndent, options & 2);
        e.Option(eoTabsToSpaces, options & 4);
        e.Option(eoSmartTabs, options & 8);
        e.Option(eoSmartTabDelete, options & 16);
        e.Option(eoTabIndent, options & 32);
        e.Option(eoScrollPastEol, !(options & 64));
        // Each recorded command is one undo step.
        e.Option(eoGroupUndo, false);
        e.SetInsertMode(!(options & 128));
        // The second byte's remainder by 3 picks the tab width: 0 gives 8, 1 gives 4, 2 gives 2,
        // so a byte of 7 gives 4.
        const uint8_t width = Next();
        e.SetTabWidth(width % 3 == 0 ? 8 : width % 3 == 1 ? 4 : 2);
        e.SetText({"  alpha = 1.5\t; x", "", "\tbeta(gamma) ", "delta  ", "e"});
        // Loading the text is not a script step, so its undo records are dropped; otherwise the
        // final check that nothing remains to undo would fail.
        e.UndoList().Clear();

        struct TStep {
            TSnapshot Before;
            std::vector<std::string> After;
            std::string What;
        };
        std::vector<TStep> steps;
        for (int n = 0; n < 400 && FPos < FBytes.size(); ++n) {
            const TSnapshot before = Take(e);
            // The undo count before the step tells whether the step added a record.
            const int items = e.UndoList().ItemCount();
            const std::string what = Step(e);
            if (Trace)
                std::fprintf(stderr, "%s -> %s caret %s block %s-%s mode %d/%d undo %d\n", what.c_str(),
                             Show(e.LinesOf()).c_str(), Show(e.CaretXY()).c_str(), Show(e.RawBlockBegin()).c_str(),
                             Show(e.RawBlockEnd()).c_str(), e.SelectionMode(), e.ActiveSelectionMode(),
                             e.UndoList().ItemCount());
            if (std::string fault = Check(e, what); !fault.empty()) return fault;
            const bool text = e.LinesOf() != before.Lines;
            const bool recorded = e.UndoList().ItemCount() > items;
            if (text && !recorded) return what + ": the text changed without an undo record";
            // Steps that add records are kept even when the text is unchanged, since each still
            // takes one Undo to reverse.
            if (recorded) steps.push_back({before, e.LinesOf(), what});
            if (e.UndoList().ItemCount() < items) return what + ": undo records were lost";
        }
        // Undo runs newest first, so each undo must land on the snapshot taken before that step.
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
            if (!e.CanUndo()) return it->What + ": nothing to undo";
            e.Undo();
            const TSnapshot now = Take(e);
            if (now.Lines != it->Before.Lines)
                return it->What + ": undo gave " + Show(now.Lines) + " for " + Show(it->Before.Lines);
            if (now.Caret != it->Before.Caret)
                return it->What + ": undo put the caret at " + Show(now.Caret) + " for " + Show(it->Before.Caret);
            // The selection is checked only when one with text existed before, and by its text and
            // mode rather than its corners.
            if (it->Before.Selection && !it->Before.Text.empty() && (!now.Selection || now.Text != it->Before.Text || now.Mode != it->Before.Mode))
                return it->What + ": undo gave the selection " + (now.Selection ? "" : "(none) ") + Show(now.Anchor) +
                       "-" + Show(now.End) + " for " + Show(it->Before.Anchor) + "-" + Show(it->Before.End) + " step " +
                       std::to_string(it - steps.rbegin());
            if (std::string fault = Check(e, "undo " + it->What); !fault.empty()) return fault;
        }
        if (e.CanUndo()) return "undo list not empty after undoing every step";
        // Redo replays oldest first and checks only the text, since After holds no caret or
        // selection.
        for (const TStep& s : steps) {
            if (!e.CanRedo()) return s.What + ": nothing to redo";
            e.Redo();
            if (e.LinesOf() != s.After) return s.What + ": redo gave " + Show(e.LinesOf()) + " for " + Show(s.After);
            if (std::string fault = Check(e, "redo " + s.What); !fault.empty()) return fault;
        }
        if (e.CanRedo()) return "redo list not empty after redoing every step";
        return std::string();
    }

private:
    // Returns 0 past the end rather than failing, so a step begun near the end still reads all its
    // bytes.
    uint8_t Next() { return FPos < FBytes.size() ? static_cast<uint8_t>(FBytes[FPos++]) : 0; }

    static std::string Check(TCommandTestEdit& e, const std::string& What)
    {
        try {
            e.Lines().CheckInvariants();
            e.UndoList().CheckInvariants();
            e.RedoList().CheckInvariants();
        } catch (const std::exception& error) {
            return What + ": " + error.what();
        }
        if (e.CaretY() < 1 || e.CaretY() > std::max(1, e.Lines().Count())) return What + ": caret line outside the text";
        if (e.CaretX() < 1) return What + ": caret column below 1";
        return std::string();
    }

    TBufferCoord Point(TCommandTestEdit& e)
    {
        // The max with 1 keeps the modulus above zero when the buffer has no lines.
        const int line = 1 + Next() % std::max(1, e.Lines().Count());
        const int len = static_cast<int>(e.Lines().Get(line - 1).size());
        // Columns run from 1 to len + 4, e.g. 1 to 9 on a five-character line, so moves and clicks
        // also land beyond the text.
        return BufferCoord(1 + Next() % (len + 4), line);
    }

    std::string Step(TCommandTestEdit& e)
    {
        static const char kChars[] = "ab (){}=.\xE9x ";
        static const char* const kTexts[] = {"q", "1\r\n2", "long text\r\n\tmore\r\n", "  \r\n  ", "", "z\nz\rz"};
        static const TCodeEditorCommand kMoves[] = {ecLeft, ecRight, ecUp, ecDown, ecWordLeft, ecWordRight,
                                                    ecLineStart, ecLineEnd, ecSelLeft, ecSelRight, ecSelUp,
                                                    ecSelDown, ecSelWordLeft, ecSelWordRight, ecSelLineStart,
                                                    ecSelLineEnd, ecSelectAll, ecEditorBottom, ecSelEditorTop,
                                                    ecSelPageDown, ecMatchBracket};
        static const TCodeEditorCommand kCommands[] = {ecLineBreak, ecInsertLine, ecDeleteLastChar, ecDeleteChar,
                                                       ecDeleteWord, ecDeleteEOL, ecDeleteLastWord, ecDeleteBOL,
                                                       ecDeleteLine, ecTab, ecShiftTab, ecBlockIndent,
                                                       ecBlockUnindent, ecUpperCase, ecLowerCase, ecToggleCase,
                                                       ecTitleCase, ecUpperCaseBlock, ecLowerCaseBlock,
                                                       ecToggleCaseBlock, ecCut, ecToggleMode};
        // Two of the nine operations type a character, so typing comes up about twice as often as
        // each of the others.
        const uint8_t op = Next() % 9;
        const uint8_t p = Next();
        switch (op) {
        case 0:
        case 1: {
            // Taking 1 from sizeof leaves out the string's terminating zero, so p picks among the
            // shown characters only.
            const char c = kChars[p % (sizeof kChars - 1)];
            e.Command(ecChar, c);
            return std::string("type '") + c + "'";
        }
        case 2: {
            const TCodeEditorCommand c = kCommands[p % (sizeof kCommands / sizeof kCommands[0])];
            e.Command(c);
            return "command " + CommandToText(c);
        }
        case 3: {
            const TCodeEditorCommand c = kMoves[p % (sizeof kMoves / sizeof kMoves[0])];
            e.Command(c);
            return "move " + CommandToText(c);
        }
        case 4: {
            const TBufferCoord at = Point(e);
            // The command gets a pointer to a copy, so the point named in the step is the one that
            // was chosen.
            TBufferCoord copy = at;
            e.Command(p % 2 ? ecSelGotoXY : ecGotoXY, 0, &copy);
            return std::string(p % 2 ? "select to " : "go to ") + Show(at);
        }
        case 5:
            e.SetSelectionMode(static_cast<TCodeSelectionMode>(p % 3));
            return "selection mode " + std::to_string(p % 3);
        case 6: {
            const char* text = kTexts[p % (sizeof kTexts / sizeof kTexts[0])];
            // p / 8 picks the paste mode and p % 6 the text; e.g. p = 27 gives text 3 and mode 3,
            // which passes false with selection mode 0, while modes 0 to 2 pass true with that
            // selection mode.
            const int mode = (p / 8) % 4;
            e.PasteText(text, mode < 3, static_cast<TCodeSelectionMode>(mode % 3));
            return "paste \"" + std::string(text) + "\" mode " + std::to_string(mode);
        }
        case 7: {
            const TBufferCoord at = Point(e);
            e.SetCaretXY(at); // a click
            return "click at " + Show(at);
        }
        default: {
            const char* text = kTexts[p % (sizeof kTexts / sizeof kTexts[0])];
            // The input-method command takes its text through the untyped data pointer, hence the
            // const_cast.
            e.Command(ecImeStr, 0, const_cast<char*>(text));
            return "input method \"" + std::string(text) + "\"";
        }
        }
    }

    std::string_view FBytes;
    std::size_t FPos = 0;
};

} // namespace edit_script
