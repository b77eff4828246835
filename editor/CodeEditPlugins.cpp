// The editor's hooked command handlers and paint-and-line plug-in list, the plug-in command
// counter, and the plug-in base classes that attach to editors and hook their commands.
#include "editor/CodeEditPlugins.h"

#include <algorithm>

// =============================================================================================
// The control's side
// =============================================================================================

void TCustomCodeEdit::RegisterCommandHandler(const THookedCommandHandler& AHandler, void* AHandlerData)
{
    if (!AHandler) return;
    // The list is created on first registration, and a handler already in it is not added again,
    // so the data pointer from its first registration stays.
    if (!FHookedCommandHandlers) FHookedCommandHandlers = std::make_unique<std::vector<THookedCommandHandlerEntry>>();
    for (const THookedCommandHandlerEntry& entry : *FHookedCommandHandlers)
        if (entry.Event == AHandler) return;
    FHookedCommandHandlers->push_back({AHandler, AHandlerData});
}

// The search runs from the end and stops at the first match; because registration refuses
// duplicates, there is at most one entry to remove.
void TCustomCodeEdit::UnregisterCommandHandler(const THookedCommandHandler& AHandler)
{
    if (!AHandler || !FHookedCommandHandlers) return;
    auto& list = *FHookedCommandHandlers;
    for (std::size_t i = list.size(); i-- > 0;)
        if (list[i].Event == AHandler) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

void TCustomCodeEdit::AddPlugin(TCodeEditPlugin* APlugin)
{
    // A null plug-in, or one already listed, is ignored. The list holds plain pointers, and
    // nothing here deletes the plug-ins.
    if (!APlugin) return;
    if (!FPlugins) FPlugins = std::make_unique<std::vector<TCodeEditPlugin*>>();
    if (std::find(FPlugins->begin(), FPlugins->end(), APlugin) == FPlugins->end()) FPlugins->push_back(APlugin);
}

void TCustomCodeEdit::RemovePlugin(TCodeEditPlugin* APlugin)
{
    if (!FPlugins) return;
    // Every copy of the pointer is erased; a pointer that is not listed leaves the list unchanged.
    FPlugins->erase(std::remove(FPlugins->begin(), FPlugins->end(), APlugin), FPlugins->end());
}

// =============================================================================================
// Plug-in command numbers
// =============================================================================================

namespace {
// Next number to hand out, shared by all callers in the process.
int g_nextPluginCommand = kFirstPluginCommand;
} // namespace

TCodeEditorCommand NewPluginCommand()
{
    // Post-increment: the first call returns kFirstPluginCommand, and the second returns
    // kFirstPluginCommand + 1.
    return static_cast<TCodeEditorCommand>(g_nextPluginCommand++);
}

void ReleasePluginCommand(TCodeEditorCommand Command)
{
    // Only the most recently issued number can be given back. After F and F+1 are handed out,
    // releasing F+1 lets the next call return F+1 again, while releasing F changes nothing.
    if (Command == g_nextPluginCommand - 1) --g_nextPluginCommand;
}

// =============================================================================================
// TAbstractCodePlugin
// =============================================================================================

TAbstractCodePlugin::~TAbstractCodePlugin()
{
    // Detaching every editor here drops their free notifications and runs DoRemoveEditor for each
    // one before the plug-in is gone.
    RemoveAllEditors();
}

void TAbstractCodePlugin::RemoveAllEditors()
{
    while (!FEditors.empty()) RemoveEditor(FEditors.back());
}

// Returns -1 when the editor is absent, otherwise its zero-based position.
int TAbstractCodePlugin::IndexOfEditor(const TCustomCodeEdit* AEditor) const
{
    const auto it = std::find(FEditors.begin(), FEditors.end(), AEditor);
    return it == FEditors.end() ? -1 : static_cast<int>(it - FEditors.begin());
}

int TAbstractCodePlugin::AddEditor(TCustomCodeEdit* AEditor)
{
    // Returns -1 for a null editor or one already attached. The free notification is set up before
    // DoAddEditor, so the plug-in hears if the editor is destroyed.
    if (!AEditor || IndexOfEditor(AEditor) >= 0) return -1;
    AEditor->FreeNotification({this, &TAbstractCodePlugin::EditorFreed});
    FEditors.push_back(AEditor);
    DoAddEditor(AEditor);
    return static_cast<int>(FEditors.size()) - 1;
}

int TAbstractCodePlugin::RemoveEditor(TCustomCodeEdit* AEditor)
{
    const int index = IndexOfEditor(AEditor);
    if (index < 0) return -1;
    // The entry is erased before DoRemoveEditor runs, so the hook sees the editor already out of
    // the list; the old index is returned.
    FEditors.erase(FEditors.begin() + index);
    AEditor->RemoveFreeNotification({this, &TAbstractCodePlugin::EditorFreed});
    DoRemoveEditor(AEditor);
    return index;
}

void TAbstractCodePlugin::SetEditor(TCustomCodeEdit* Value)
{
    if (Editor() == Value) return;
    // An attached editor is replaced only when exactly one is attached. With several attached,
    // Value is added alongside them, and a null Value just detaches the single editor.
    if (FEditors.size() == 1) RemoveEditor(FEditors.front());
    if (Value) AddEditor(Value);
}

TCustomCodeEdit* TAbstractCodePlugin::EditorOf(const TObject* Sender) const
{
    // Editors are matched by pointer identity, so a sender that is not attached gives null.
    for (TCustomCodeEdit* editor : FEditors)
        if (static_cast<const TObject*>(editor) == Sender) return editor;
    return nullptr;
}

void TAbstractCodePlugin::EditorFreed(TObject* Sender)
{
    // The editor is going: its parts are still there, so its hooks can be taken out.
    if (TCustomCodeEdit* editor = EditorOf(Sender)) RemoveEditor(editor);
}

// =============================================================================================
// TAbstractCodeHookerPlugin
// =============================================================================================

TAbstractCodeHookerPlugin::~TAbstractCodeHookerPlugin()
{
    // Past the descendant's destructor: only the handler entries are left to take out.
    while (!FHooked.empty()) {
        TCustomCodeEdit* editor = FHooked.back().Editor;
        // Each call erases every entry of that editor, so the loop shrinks and ends. The qualified
        // name makes plain that this class's version runs.
        TAbstractCodeHookerPlugin::DoRemoveEditor(editor);
    }
}

void TAbstractCodeHookerPlugin::DoRemoveEditor(TCustomCodeEdit* AEditor)
{
    FHooked.erase(std::remove_if(FHooked.begin(), FHooked.end(), [&](const THooked& h) { return h.Editor == AEditor; }),
                  FHooked.end());
    AEditor->UnregisterCommandHandler(Handler());
}

TCustomCodeEdit::THookedCommandHandler TAbstractCodeHookerPlugin::Handler()
{
    // Each call builds the same object and member pair, so the result compares equal to the
    // registered one, which UnregisterCommandHandler needs to find it.
    return {this, &TAbstractCodeHookerPlugin::OnCommand};
}

void TAbstractCodeHookerPlugin::HookEditor(TCustomCodeEdit* AEditor, TCodeEditorCommand ACommand,
                                           TShortCut AOldShortCut, TShortCut ANewShortCut)
{
    if (!AEditor) return;
    TCodeEditKeyStrokes& keys = AEditor->Keystrokes();
    if (AOldShortCut != 0) {
        const int i = keys.FindShortCutValue(AOldShortCut);
        // When the old shortcut is bound to this command, rebinding it in place is enough. The
        // method returns early, without registering the handler or adding to FHooked.
        if (i >= 0 && keys.Items(i).Command() == ACommand) {
            keys.Items(i).SetShortCut(ANewShortCut);
            return;
        }
    }
    if (ANewShortCut != 0) {
        TCodeEditKeyStroke& key = keys.Add();
        try {
            key.SetCommand(ACommand);
            key.SetShortCut(ANewShortCut);
        } catch (...) {
            // A shortcut the editor uses already: no half-made binding is left behind.
            keys.Delete(key.Index());
            // The exception still reaches the caller after the empty keystroke is deleted.
            throw;
        }
    }
    // Registration ignores a handler already present, so hooking several commands leaves one
    // entry. The (editor, command) pair is recorded once.
    AEditor->RegisterCommandHandler(Handler(), this);
    const bool known = std::any_of(FHooked.begin(), FHooked.end(),
                                   [&](const THooked& h) { return h.Editor == AEditor && h.Command == ACommand; });
    if (!known) FHooked.push_back({AEditor, ACommand});
}

void TAbstractCodeHookerPlugin::UnbindShortCut(TCustomCodeEdit* AEditor, TCodeEditorCommand ACommand,
                                               TShortCut AShortCut)
{
    if (!AEditor || AShortCut == 0) return;
    TCodeEditKeyStrokes& keys = AEditor->Keystrokes();
    const int i = keys.FindShortCutValue(AShortCut);
    // The keystroke is deleted only when the shortcut is bound to this command, so another
    // command's binding survives.
    if (i >= 0 && keys.Items(i).Command() == ACommand) keys.Delete(i);
}

void TAbstractCodeHookerPlugin::UnHookEditor(TCustomCodeEdit* AEditor, TCodeEditorCommand ACommand,
                                             TShortCut AShortCut)
{
    if (!AEditor) return;
    UnbindShortCut(AEditor, ACommand, AShortCut);
    FHooked.erase(std::remove_if(FHooked.begin(), FHooked.end(),
                                 [&](const THooked& h) { return h.Editor == AEditor && h.Command == ACommand; }),
                  FHooked.end());
    // One handler serves every command of the plug-in: it stays while any of them is hooked.
    const bool stillHooked =
        std::any_of(FHooked.begin(), FHooked.end(), [&](const THooked& h) { return h.Editor == AEditor; });
    // Once the editor's last command is gone, the shared handler comes out as well.
    if (!stillHooked) AEditor->UnregisterCommandHandler(Handler());
}
