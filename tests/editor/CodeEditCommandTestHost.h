#pragma once
// The headless test editor with what the command tests need besides: a clipboard held in memory
// (text and private block, or refusing), hooked command handlers, and helpers to set text, caret
// and options and to run commands through the pipeline.
#include <string>
#include <vector>

#include "tests/editor/CodeEditTestHost.h"
#include "tests/editor/EditTestUtil.h"

class TCommandTestEdit : public TTestCodeEdit {
public:
    using TTestCodeEdit::TTestCodeEdit;

    // The clipboard of the process, shared by every test editor (as the system's is).
    struct TClipboard {
        bool HasText = false;
        std::string Text;
        std::string Block;
        bool RefuseCopy = false;
        // A text that cannot be stored in 8 bits: the paste is refused.
        bool Unrepresentable = false;
    };
    static TClipboard& Clipboard()
    {
        static TClipboard clipboard;
        return clipboard;
    }

    void SetText(const std::vector<std::string>& Lines) { this->Lines().Assign(Lines); }
    std::vector<std::string> LinesOf() const { return ::LinesOf(*this); }
    void Option(TCodeEditorOption O, bool On) { SetOption(*this, O, On); }
    void Command(TCodeEditorCommand C, char Ch = 0, void* Data = nullptr) { CommandProcessor(C, Ch, Data); }
    void Type(const std::string& Text)
    {
        for (const char c : Text) Command(ecChar, c);
    }
    // A hooked handler (the plug-ins' registration belongs to the plug-in unit).
    void Hook(const THookedCommandEvent& Handler, const void* Key, void* HandlerData = nullptr)
    {
        if (!FHookedCommandHandlers) FHookedCommandHandlers = std::make_unique<std::vector<THookedCommandHandlerEntry>>();
        THookedCommandHandlerEntry entry;
        entry.Event = decltype(entry.Event)(this, Key, Handler);
        entry.Data = HandlerData;
        FHookedCommandHandlers->push_back(entry);
    }
    void Unhook(const void* Key)
    {
        auto& list = *FHookedCommandHandlers;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->Event == decltype(it->Event)(this, Key, [](TObject*, bool, bool&, TCodeEditorCommand&, char&, void*, void*) {})) {
                list.erase(it);
                return;
            }
    }
    void AddPlugin(TCodeEditPlugin* Plugin)
    {
        if (!FPlugins) FPlugins = std::make_unique<std::vector<TCodeEditPlugin*>>();
        FPlugins->push_back(Plugin);
    }

    using TCustomCodeEdit::AddUndo;

protected:
    bool HostSetClipboard(const std::string& Text, const std::string& Block) override
    {
        TClipboard& c = Clipboard();
        if (c.RefuseCopy) return false;
        c.HasText = true;
        c.Text = Text;
        c.Block = Block;
        c.Unrepresentable = false;
        return true;
    }
    bool HostClipboardHasText() const override { return Clipboard().HasText; }
    bool HostGetClipboard(std::string& Text, std::string& Block) override
    {
        const TClipboard& c = Clipboard();
        if (!c.HasText || c.Unrepresentable) return false;
        Text = c.Text;
        Block = c.Block;
        return true;
    }
};
