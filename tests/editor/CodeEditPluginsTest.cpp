// Hooked command handlers, the plug-in classes and the keystroke macro recorder on headless
// editors: registration, command numbers, attaching and detaching editors, shortcuts, recording,
// pausing, playing back and streaming macros.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/CodeEditPlugins.h"
#include "editor/CodeMacroRecorder.h"
#include "tests/editor/CodeEditCommandTestHost.h"

namespace {

// A key as the keyboard sends it: the key-down, and the character it types (0: none).
void Press(TCustomCodeEdit& E, uint16_t Key, TShiftState Shift = {}, char Typed = 0)
{
    uint16_t key = Key;
    E.KeyDown(key, Shift);
    // Only a nonzero Typed sends a character, so command keys such as VK_RIGHT or Ctrl+Shift+R
    // reach the editor as a key-down alone.
    if (Typed) E.KeyPress(Typed);
}

void TypeKeys(TCustomCodeEdit& E, const std::string& Text)
{
    for (char c : Text) {
        // A lower-case letter is sent as the key of its capital ('b' - 'a' + 'A' gives 'B'), and
        // any other character is its own key code. The character itself always goes on as the
        // typed one.
        const uint16_t key = static_cast<uint16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        Press(E, key, {}, c);
    }
}

// Ctrl+Shift is the modifier pair of the shortcuts these tests press.
const TShiftState kCtrlShift{ssCtrl, ssShift};

// A handler object whose method the editor calls.
struct TRecordingHandler : TObject {
    std::vector<std::string> Calls;
    bool Swallow = false;
    // Each call records the pass, the command number and the Data pointer as an integer, so the
    // test can tell which registration's data arrived. With Swallow set, only the before pass is
    // marked handled.
    void Handle(TObject*, bool After, bool& Handled, TCodeEditorCommand& Command, char&, void*, void* Data)
    {
        Calls.push_back((After ? "after " : "before ") + std::to_string(Command) + " " +
                        std::to_string(reinterpret_cast<std::uintptr_t>(Data)));
        if (Swallow && !After) Handled = true;
    }
    // Logs a fixed word. Because it is a different method of the same object, it counts as a
    // second registration rather than a duplicate of Handle.
    void Other(TObject*, bool, bool&, TCodeEditorCommand&, char&, void*, void*) { Calls.push_back("other"); }
};

// Notes each call that reaches the add and remove hooks, so a test can see that a repeated add, or
// a remove of an absent editor, never gets there.
class TTestPlugin : public TAbstractCodePlugin {
public:
    std::vector<std::string> Log;

protected:
    void DoAddEditor(TCustomCodeEdit*) override { Log.push_back("added"); }
    void DoRemoveEditor(TCustomCodeEdit*) override { Log.push_back("removed"); }
};

// Opens HookEditor and UnHookEditor to the tests and collects the command numbers its OnCommand
// hears.
class TTestHooker : public TAbstractCodeHookerPlugin {
public:
    using TAbstractCodeHookerPlugin::HookEditor;
    using TAbstractCodeHookerPlugin::UnHookEditor;
    std::vector<TCodeEditorCommand> Seen;
    // Detaches every editor on destruction. This lets an editor outlive the hooker without keeping
    // its handler, as the test of a plug-in that goes first checks.
    ~TTestHooker() override { RemoveAllEditors(); }

protected:
    void OnCommand(TObject*, bool After, bool&, TCodeEditorCommand& Command, char&, void*, void*) override
    {
        // Only the before pass is kept, so each executed command appears once in Seen.
        if (!After) Seen.push_back(Command);
    }
};

// An editor that raises on one command (to end a playback half-way).
class TFailingEdit : public TCommandTestEdit {
public:
    using TCommandTestEdit::TCommandTestEdit;
    // ecNone by default, so nothing fails until a test names a command.
    TCodeEditorCommand FailOn = ecNone;
    void ExecuteCommand(TCodeEditorCommand Command, char AChar, void* Data) override
    {
        // The throw comes before the base call, so the refused command leaves text and caret as
        // they were.
        if (Command == FailOn) throw ECodeEditError("refused");
        TCommandTestEdit::ExecuteCommand(Command, AChar, Data);
    }
};

// An editor holding Text with a recorder attached to it.
template <class TEdit = TCommandTestEdit>
struct TRecorderOn {
    // Declared before Recorder, so the recorder is destroyed first while its editor still exists.
    TEdit Edit;
    TCodeMacroRecorder Recorder;
    explicit TRecorderOn(const std::vector<std::string>& Text = {""})
    {
        Edit.SetText(Text);
        // Attaching adds the recorder's two shortcuts and its command handler to the editor, as
        // the test of a recorder that goes checks.
        Recorder.SetEditor(&Edit);
    }
};

} // namespace

// ---- Hooked handlers

TEST(HookedCommandHandlers, RegisteredOnceCalledInOrderAndRemovedByReference)
{
    TCommandTestEdit e;
    e.SetText({"abc"});
    TRecordingHandler h;
    int marker = 0;
    e.RegisterCommandHandler({}, nullptr); // an empty reference is ignored
    // Only this first registration carries &marker. The duplicate below with nullptr must not
    // replace it, and the expected strings check that.
    e.RegisterCommandHandler({&h, &TRecordingHandler::Handle}, &marker);
    e.RegisterCommandHandler({&h, &TRecordingHandler::Handle}, nullptr); // already there
    e.RegisterCommandHandler({&h, &TRecordingHandler::Other}, nullptr);
    // The empty reference and the repeated Handle add nothing, which leaves Handle and Other.
    EXPECT_EQ(e.HookedCommandHandlerCount(), 2);

    e.Command(ecRight);
    const std::string data = std::to_string(reinterpret_cast<std::uintptr_t>(&marker));
    // Both handlers run in registration order before the command and again after it. ecRight shows
    // up as command number 2.
    EXPECT_EQ(h.Calls, (std::vector<std::string>{"before 2 " + data, "other", "after 2 " + data, "other"}));

    // A handler that marks the command handled keeps it from running.
    h.Calls.clear();
    h.Swallow = true;
    e.Command(ecRight);
    // The first ecRight moved the caret from column 1 to 2, and the swallowed one leaves it there.
    EXPECT_EQ(e.CaretX(), 2);
    EXPECT_EQ(h.Calls.size(), 2u); // before only, the command became ecNone

    e.UnregisterCommandHandler({&h, &TRecordingHandler::Handle});
    e.UnregisterCommandHandler({&h, &TRecordingHandler::Handle}); // gone already: nothing
    EXPECT_EQ(e.HookedCommandHandlerCount(), 1);
    h.Calls.clear();
    e.Command(ecRight);
    // Other alone is left and still hears both passes. The command now runs, so the caret goes
    // from 2 to 3.
    EXPECT_EQ(h.Calls, (std::vector<std::string>{"other", "other"}));
    EXPECT_EQ(e.CaretX(), 3);
}

// ---- Command numbers and plug-in classes

TEST(CodePlugins, TheFirstRecorderGetsTheFirstTwoPluginCommands)
{
    {
        TCodeMacroRecorder r;
        // A recorder takes two numbers from the shared plug-in counter, record first and then
        // playback.
        EXPECT_EQ(r.RecordCommand(), 64000);
        EXPECT_EQ(r.PlaybackCommand(), 64001);
        TCodeMacroRecorder s;
        // The second recorder continues after the first one's pair.
        EXPECT_EQ(s.RecordCommand(), 64002);
    }
    // Both gave their numbers back (the last handed out goes back first).
    TCodeMacroRecorder again;
    // Locals die in reverse order, s before r. Each gives back numbers that are then the latest
    // handed out, so the counter returns to its start.
    EXPECT_EQ(again.RecordCommand(), 64000);
    // A number that is not the last one handed out is not taken back.
    const TCodeEditorCommand a = NewPluginCommand(), b = NewPluginCommand();
    ReleasePluginCommand(a);
    // a was released while b was the latest, so the release was ignored and the count goes on from
    // b.
    EXPECT_EQ(NewPluginCommand(), b + 1);
}

TEST(CodePlugins, EditorsAreAttachedOnceAndLeaveWhenTheyGo)
{
    TTestPlugin p;
    auto e1 = std::make_unique<TCommandTestEdit>();
    TCommandTestEdit e2;
    // AddEditor answers the new editor's index, or -1 when the editor is already attached.
    EXPECT_EQ(p.AddEditor(e1.get()), 0);
    EXPECT_EQ(p.AddEditor(e1.get()), -1);
    EXPECT_EQ(p.AddEditor(&e2), 1);
    // Editor() is the first attached editor.
    EXPECT_EQ(p.Editor(), e1.get());
    // RemoveEditor answers the index the editor had, or -1 when it is not attached.
    EXPECT_EQ(p.RemoveEditor(&e2), 1);
    EXPECT_EQ(p.RemoveEditor(&e2), -1);
    // The refused add and the refused remove never reached the plug-in's hooks.
    EXPECT_EQ(p.Log, (std::vector<std::string>{"added", "added", "removed"}));

    // An editor that is destroyed leaves the plug-in (no dangling reference).
    e1.reset();
    // e2 was removed above, so destroying e1 leaves nothing attached.
    EXPECT_EQ(p.EditorCount(), 0);
    EXPECT_EQ(p.Editor(), nullptr);

    // Editor: an only editor is replaced; equal changes nothing; null removes it.
    TCommandTestEdit e3;
    p.SetEditor(&e2);
    p.SetEditor(&e2);
    // Each call leaves a single editor: setting e2 twice does not add it twice, and e3 replaces
    // it.
    p.SetEditor(&e3);
    EXPECT_EQ(p.EditorCount(), 1);
    EXPECT_EQ(p.Editor(), &e3);
    p.SetEditor(nullptr);
    EXPECT_EQ(p.EditorCount(), 0);
}

TEST(CodePlugins, APluginThatGoesFirstLeavesNoNoticeInItsEditors)
{
    TCommandTestEdit e;
    {
        TTestHooker h;
        h.AddEditor(&e);
        // With no old shortcut (0), the hook adds a new binding and registers the hooker's command
        // handler in the editor.
        h.HookEditor(&e, 64100, 0, ShortCut('K', kCtrlShift));
        EXPECT_EQ(e.HookedCommandHandlerCount(), 1);
    }
    // The hooker's destructor detached the editor, so its handler left with it.
    EXPECT_EQ(e.HookedCommandHandlerCount(), 0);
    // The editor goes later without calling into the plug-in (checked by the sanitizer).
}

TEST(CodePlugins, HookingBindsTheShortcutAndHearsTheCommands)
{
    TCommandTestEdit e;
    e.SetText({"abc"});
    TTestHooker h;
    h.AddEditor(&e);
    const TShortCut ctrlShiftK = ShortCut('K', kCtrlShift), ctrlShiftJ = ShortCut('J', kCtrlShift);
    h.HookEditor(&e, 64100, 0, ctrlShiftK);
    // FindShortCutValue answers the binding's index, or -1 when the shortcut is not bound.
    const int i = e.Keystrokes().FindShortCutValue(ctrlShiftK);
    ASSERT_GE(i, 0);
    EXPECT_EQ(e.Keystrokes().Items(i).Command(), 64100);
    Press(e, 'K', kCtrlShift);
    Press(e, VK_RIGHT);
    // The hooker hears its own command and also the plain editor command sent by the arrow key,
    // both in the before pass.
    EXPECT_EQ(h.Seen, (std::vector<TCodeEditorCommand>{64100, ecRight}));

    // Re-hooking from the old shortcut moves that binding; nothing is added.
    const int count = e.Keystrokes().Count();
    // Passing Ctrl+Shift+K as the old shortcut moves that binding to Ctrl+Shift+J.
    h.HookEditor(&e, 64100, ctrlShiftK, ctrlShiftJ);
    EXPECT_EQ(e.Keystrokes().Count(), count);
    EXPECT_EQ(e.Keystrokes().FindShortCutValue(ctrlShiftK), -1);
    EXPECT_GE(e.Keystrokes().FindShortCutValue(ctrlShiftJ), 0);

    // A shortcut the editor uses already raises and leaves no half-made binding.
    EXPECT_THROW(h.HookEditor(&e, 64101, 0, ShortCut('Z', {ssCtrl})), ECodeKeyError);
    EXPECT_EQ(e.Keystrokes().Count(), count);

    h.UnHookEditor(&e, 64100, ctrlShiftJ);
    EXPECT_EQ(e.Keystrokes().Count(), count - 1);
    // Unhooking with the current shortcut drops both the binding and the hook's command handler.
    EXPECT_EQ(e.HookedCommandHandlerCount(), 0);
}

// ---- The macro recorder

TEST(MacroRecorder, RecordsTypingAndMovesAndPlaysThemBackAtTheCaret)
{
    TRecorderOn t({"1234", "xyz"});
    // e and r name the editor and the recorder inside t.
    auto& [e, r] = t;
    int notices = 0;
    r.OnStateChange = [&](TObject*) { ++notices; };

    // As the presses show, Ctrl+Shift+R is the recorder's default record key and Ctrl+Shift+P its
    // playback key.
    Press(e, 'R', kCtrlShift);
    EXPECT_EQ(r.State(), msRecording);
    EXPECT_EQ(r.CurrentEditor(), &e);
    TypeKeys(e, "ab");
    Press(e, VK_RIGHT);
    Press(e, 'R', kCtrlShift);
    EXPECT_EQ(r.State(), msStopped);
    EXPECT_EQ(notices, 2);
    // Typing at (1,1) put "ab" before "1234". The recorded right move then took the caret from 3
    // to 4.
    EXPECT_EQ(e.LinesOf(), (std::vector<std::string>{"ab1234", "xyz"}));

    // Two character events and one basic event; the recorder's own commands are not in it.
    ASSERT_EQ(r.EventCount(), 3);
    EXPECT_EQ(r.Events(0).AsString(), "ecChar a");
    EXPECT_EQ(r.Events(1).AsString(), "ecChar b");
    EXPECT_EQ(r.Events(2).AsString(), "ecRight");

    // The caret sits between 'x' and "yz" when playback starts.
    e.SetCaretXY(BufferCoord(2, 2));
    Press(e, 'P', kCtrlShift);
    EXPECT_EQ(r.State(), msStopped);
    // Playback adds two notices, playing and then stopped.
    EXPECT_EQ(notices, 4);
    EXPECT_EQ(e.LinesOf(), (std::vector<std::string>{"ab1234", "xabyz"}));
    // The replay types "ab" after 'x', moving the caret from 2 to 4, and then moves right once
    // more, to 5.
    EXPECT_EQ(e.CaretXY(), BufferCoord(5, 2));
}

TEST(MacroRecorder, PlaybackKeyPausesAndResumesARecording)
{
    TRecorderOn t;
    auto& [e, r] = t;
    Press(e, 'R', kCtrlShift);
    TypeKeys(e, "a");
    // The playback key pauses a running recording instead of playing it.
    Press(e, 'P', kCtrlShift);
    EXPECT_EQ(r.State(), msPaused);
    // These keys are typed while paused, so they are not recorded.
    TypeKeys(e, "bc");
    Press(e, 'P', kCtrlShift);
    EXPECT_EQ(r.State(), msRecording);
    TypeKeys(e, "d");
    Press(e, 'R', kCtrlShift);
    ASSERT_EQ(r.EventCount(), 2);
    // Two events remain, "a" and "d". Neither the shortcut presses nor the paused typing are among
    // them.
    EXPECT_EQ(r.Events(1).AsString(), "ecChar d");
}

TEST(MacroRecorder, StateErrorsLeaveTheStateAlone)
{
    TRecorderOn t;
    auto& [e, r] = t;
    // Runs f and answers the ECodeEditError text, or "no error" when nothing is thrown.
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const ECodeEditError& err) {
            return std::string(err.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { r.Pause(); }), "Can only pause when recording");
    EXPECT_EQ(message([&] { r.Resume(); }), "Can only resume when paused");
    r.RecordMacro(&e);
    // While recording, a second record or a playback is refused with these texts, and the state
    // stays msRecording.
    EXPECT_EQ(message([&] { r.RecordMacro(&e); }), "Cannot record macro; already recording or playing");
    EXPECT_EQ(message([&] { r.PlaybackMacro(&e); }), "Cannot playback macro; already playing or recording");
    EXPECT_EQ(r.State(), msRecording);
    r.Pause();
    EXPECT_EQ(message([&] { r.Pause(); }), "Can only pause when recording");
    EXPECT_EQ(r.State(), msPaused);
    r.Stop();
    // Stop on a stopped recorder does not raise. If it did, the uncaught exception would fail the
    // test.
    r.Stop();
    EXPECT_EQ(r.State(), msStopped);
}

TEST(MacroRecorder, AnEmptyMacroPlaysWithTwoNotices)
{
    TRecorderOn t;
    auto& [e, r] = t;
    std::vector<TCodeMacroState> states;
    r.OnStateChange = [&](TObject*) { states.push_back(r.State()); };
    // With no events, playback still passes through msPlaying and reports both changes.
    r.PlaybackMacro(&e);
    EXPECT_EQ(states, (std::vector<TCodeMacroState>{msPlaying, msStopped}));
}

TEST(MacroRecorder, FocusIsNotRecordedAndInputMethodTextIsRecordedAsText)
{
    TRecorderOn t;
    auto& [e, r] = t;
    r.RecordMacro(&e);
    e.WMSetFocus();
    // The composed bytes become a single ecString event. The focus changes on either side leave no
    // event.
    e.WMImeComposition("\xe4x");
    e.WMKillFocus();
    r.Stop();
    ASSERT_EQ(r.EventCount(), 1);
    EXPECT_EQ(r.Events(0).Command(), ecString);
    e.SetText({""});
    r.PlaybackMacro(&e);
    // Playback into the emptied line inserts the same bytes.
    EXPECT_EQ(e.LinesOf(), (std::vector<std::string>{"\xe4x"}));
}

TEST(MacroRecorder, MarkerPositionsAreSavedWhenAsked)
{
    TRecorderOn t({"one", "two", "three"});
    auto& [e, r] = t;
    // With SaveMarkerPos on, the event stores the caret position at the time of recording.
    r.SetSaveMarkerPos(true);
    r.RecordMacro(&e);
    e.SetCaretXY(BufferCoord(3, 2));
    e.Command(ecSetMarker4);
    r.Stop();
    ASSERT_EQ(r.EventCount(), 1);
    EXPECT_EQ(r.Events(0).AsString(), "ecSetMarker4 (3, 2)");

    // Without it the event has no position, and plays at the caret of the time.
    r.SetSaveMarkerPos(false);
    e.ClearBookMark(4);
    r.RecordMacro(&e);
    e.Command(ecSetMarker4);
    r.Stop();
    // Events(0) is the new event, so a fresh recording replaced the earlier list. (0, 0) marks the
    // missing position.
    EXPECT_EQ(r.Events(0).AsString(), "ecSetMarker4 (0, 0)");
}

TEST(MacroRecorder, OnlyTheRecordedEditorIsRecorded)
{
    TCommandTestEdit a, b;
    a.SetText({""});
    b.SetText({""});
    TCodeMacroRecorder r;
    r.AddEditor(&a);
    // Both editors carry the recorder's shortcuts and handler.
    r.AddEditor(&b);
    Press(a, 'R', kCtrlShift);
    // b is attached but is not the editor being recorded, so its "x" is not an event.
    TypeKeys(b, "x");
    TypeKeys(a, "y");
    Press(a, 'R', kCtrlShift);
    ASSERT_EQ(r.EventCount(), 1);
    EXPECT_EQ(r.Events(0).AsString(), "ecChar y");
    // Played with the other editor's key: into that editor.
    Press(b, 'P', kCtrlShift);
    // b held "x" with the caret after it, so the played "y" follows it.
    EXPECT_EQ(b.LinesOf(), (std::vector<std::string>{"xy"}));
}

TEST(MacroRecorder, ARecordingEndsWhenItsEditorGoes)
{
    TCodeMacroRecorder r;
    {
        TCommandTestEdit e;
        r.SetEditor(&e);
        // The editor leaves scope while it is being recorded.
        r.RecordMacro(&e);
    }
    // Its destruction stopped the recording and detached the editor.
    EXPECT_EQ(r.State(), msStopped);
    EXPECT_EQ(r.CurrentEditor(), nullptr);
    EXPECT_EQ(r.EditorCount(), 0);
}

TEST(MacroRecorder, ShortcutsFollowTheSettersAndAKeylessCommandStillRecords)
{
    TRecorderOn t;
    auto& [e, r] = t;
    const int count = e.Keystrokes().Count();
    r.SetRecordShortCut(ShortCut('Q', kCtrlShift));
    // The new key replaces the old binding, so the count is unchanged.
    EXPECT_EQ(e.Keystrokes().Count(), count);
    EXPECT_EQ(e.Keystrokes().FindKey('R', kCtrlShift), -1);
    Press(e, 'Q', kCtrlShift);
    EXPECT_EQ(r.State(), msRecording);
    r.Stop();

    // No key for recording: the binding goes, but playback keeps its key and recording
    // started in code still hears the editor.
    r.SetRecordShortCut(0);
    // Shortcut 0 removes the record binding altogether.
    EXPECT_EQ(e.Keystrokes().Count(), count - 1);
    r.RecordMacro(&e);
    TypeKeys(e, "k");
    r.Stop();
    ASSERT_EQ(r.EventCount(), 1);
    Press(e, 'P', kCtrlShift);
    // Playback still works through Ctrl+Shift+P, and the caret after the recorded 'k' gets a
    // second one.
    EXPECT_EQ(e.LinesOf(), (std::vector<std::string>{"kk"}));
    r.SetRecordShortCut(ShortCut('R', kCtrlShift));
    // Setting a record key again adds its binding back.
    EXPECT_EQ(e.Keystrokes().Count(), count);
}

TEST(MacroRecorder, ARecorderThatGoesTakesItsBindingsAlong)
{
    TCommandTestEdit e;
    const int count = e.Keystrokes().Count();
    {
        TCodeMacroRecorder r;
        r.SetEditor(&e);
        // One binding for recording, one for playback, and one command handler.
        EXPECT_EQ(e.Keystrokes().Count(), count + 2);
        EXPECT_EQ(e.HookedCommandHandlerCount(), 1);
    }
    EXPECT_EQ(e.Keystrokes().Count(), count);
    EXPECT_EQ(e.HookedCommandHandlerCount(), 0);
}

TEST(MacroRecorder, APlaybackThatFailsStopsTheRecorder)
{
    TRecorderOn<TFailingEdit> t({"abc"});
    auto& [e, r] = t;
    r.RecordMacro(&e);
    e.Command(ecRight);
    // These commands really run while recording, so "abc" loses 'b' and becomes "ac".
    e.Command(ecDeleteChar);
    e.Command(ecRight);
    r.Stop();
    e.FailOn = ecDeleteChar;
    e.SetCaretXY(BufferCoord(1, 1));
    // Replayed from (1,1), the right move takes the caret to 2 and then the delete throws. The
    // exception reaches the caller, and the recorder is no longer playing.
    EXPECT_THROW(r.PlaybackMacro(&e), ECodeEditError);
    EXPECT_EQ(r.State(), msStopped);
    e.FailOn = ecNone;
    // The caret is still at 2, so the replayed delete falls at column 3, the end of "ac". The text
    // stays as the recording left it.
    r.PlaybackMacro(&e); // playable again
    EXPECT_EQ(e.LinesOf(), (std::vector<std::string>{"ac"}));
}

TEST(MacroRecorder, AMacroStreamsInTheEventsByteFormAndPlaysFromTheBytes)
{
    TRecorderOn t;
    auto& [e, r] = t;
    r.RecordMacro(&e);
    TypeKeys(e, "a");
    e.Command(ecLeft);
    r.Stop();
    std::ostringstream out;
    r.SaveToStream(out);
    // The expected bytes are built with an explicit length because they hold a zero byte that
    // would end a C string.
    EXPECT_EQ(out.str(), std::string("\xff\x01" "a\x01" "\x01\x00\x01", 7));

    TCommandTestEdit f;
    f.SetText({"z"});
    TCodeMacroRecorder s;
    std::istringstream in(out.str());
    s.LoadFromStream(in);
    // A separate recorder plays the loaded events: 'a' is typed before 'z', and the left move
    // returns the caret to column 1.
    s.PlaybackMacro(&f);
    EXPECT_EQ(f.LinesOf(), (std::vector<std::string>{"az"}));
    EXPECT_EQ(f.CaretXY(), BufferCoord(1, 1));

    // A damaged stream changes nothing.
    std::istringstream damaged(std::string("\xff\x01", 2));
    EXPECT_THROW(s.LoadFromStream(damaged), ECodeEditError);
    // The failed load keeps the two events that were loaded before it.
    EXPECT_EQ(s.EventCount(), 2);
}
