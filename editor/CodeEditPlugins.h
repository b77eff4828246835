#pragma once
// Editor plug-ins: components that attach to editors and take part in their command pipeline.
// TAbstractCodePlugin keeps the editors it is attached to; TAbstractCodeHookerPlugin binds its
// own commands to shortcuts in those editors and hears every command before and after it runs.
// Plug-in commands are numbered from 64000 by a process-wide counter.
#include <vector>

#include "editor/CodeEdit.h"

// The first command number handed out to plug-ins.
inline constexpr int kFirstPluginCommand = 64000;

// A new command number for a plug-in.
TCodeEditorCommand NewPluginCommand();
// Gives a number back; only the last one handed out is taken back (others stay used).
void ReleasePluginCommand(TCodeEditorCommand Command);

class TAbstractCodePlugin : public TObject {
public:
    TAbstractCodePlugin() = default;
    // Removes every attached editor.
    ~TAbstractCodePlugin() override;
    TAbstractCodePlugin(const TAbstractCodePlugin&) = delete;
    TAbstractCodePlugin& operator=(const TAbstractCodePlugin&) = delete;

    // The first attached editor (null when none).
    TCustomCodeEdit* Editor() const { return FEditors.empty() ? nullptr : FEditors.front(); }
    // Nothing when equal; an only editor is removed first; a non-null editor is added.
    void SetEditor(TCustomCodeEdit* Value);
    int EditorCount() const { return static_cast<int>(FEditors.size()); }
    TCustomCodeEdit* Editors(int Index) const { return FEditors.at(static_cast<std::size_t>(Index)); }

    // Attaches an editor (the plug-in hears of its destruction); its index, or -1 when it was
    // attached already.
    int AddEditor(TCustomCodeEdit* AEditor);
    // Detaches an editor; its former index, or -1 when it was not attached.
    int RemoveEditor(TCustomCodeEdit* AEditor);
    int IndexOfEditor(const TCustomCodeEdit* AEditor) const;

protected:
    // The attached editor that Sender is (null when none is).
    TCustomCodeEdit* EditorOf(const TObject* Sender) const;
    virtual void DoAddEditor(TCustomCodeEdit* /*AEditor*/) {}
    virtual void DoRemoveEditor(TCustomCodeEdit* /*AEditor*/) {}
    // Removes every attached editor (destructors of descendants call it while their hooks
    // still exist).
    void RemoveAllEditors();

private:
    void EditorFreed(TObject* Sender);

    std::vector<TCustomCodeEdit*> FEditors;
};

class TAbstractCodeHookerPlugin : public TAbstractCodePlugin {
public:
    // Unhooks the editors still attached (descendants remove their editors first).
    ~TAbstractCodeHookerPlugin() override;

protected:
    // A removed editor keeps none of this plug-in's hooks (descendants call this last).
    void DoRemoveEditor(TCustomCodeEdit* AEditor) override;
    // Binds ANewShortCut to ACommand in AEditor's key table and hooks this plug-in's command
    // handler into the editor. When AOldShortCut is given and the editor binds it to
    // ACommand, that binding takes the new shortcut and nothing else happens. A shortcut of 0
    // binds no key.
    void HookEditor(TCustomCodeEdit* AEditor, TCodeEditorCommand ACommand, TShortCut AOldShortCut,
                    TShortCut ANewShortCut);
    // Frees the editor's binding of AShortCut when it runs ACommand; the command handler is
    // unhooked once no command of this plug-in is hooked into the editor any more.
    void UnHookEditor(TCustomCodeEdit* AEditor, TCodeEditorCommand ACommand, TShortCut AShortCut);
    // Frees the editor's binding of AShortCut when it runs ACommand (the command stays hooked).
    static void UnbindShortCut(TCustomCodeEdit* AEditor, TCodeEditorCommand ACommand, TShortCut AShortCut);

    // Every command of a hooked editor, before (AfterProcessing false) and after it runs.
    // Setting Handled keeps the editor from running it.
    virtual void OnCommand(TObject* Sender, bool AfterProcessing, bool& Handled, TCodeEditorCommand& Command,
                           char& AChar, void* Data, void* HandlerData) = 0;

private:
    TCustomCodeEdit::THookedCommandHandler Handler();
    struct THooked {
        TCustomCodeEdit* Editor;
        TCodeEditorCommand Command;
    };
    std::vector<THooked> FHooked;
};
