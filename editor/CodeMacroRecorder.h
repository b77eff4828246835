#pragma once
// Keystroke macros: the events a recording is made of (one per executed editor command), their
// text form, their byte form in a stream, their playback into an editor, the list that holds a
// macro, and the recorder: a hooker plug-in that records what an editor executes and plays it
// back, started and stopped by its own shortcuts.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/CodeEditKeyCmds.h"
#include "editor/CodeEditPlugins.h"
#include "editor/CodeEditTypes.h"

// Where a macro plays back: an editor's command entry (command, character, data pointer).
using TCodeCommandProcessor = std::function<void(TCodeEditorCommand Command, char AChar, void* Data)>;

// One recorded command. Playing it back sends the command (Repeat times where the kind allows)
// to an editor's command entry.
class TCodeMacroEvent {
public:
    TCodeMacroEvent() = default;
    virtual ~TCodeMacroEvent() = default;
    TCodeMacroEvent(const TCodeMacroEvent&) = delete;
    TCodeMacroEvent& operator=(const TCodeMacroEvent&) = delete;

    // Text form: the command's name, its parameters, and the repeat count after a blank when it
    // is above 1.
    virtual std::string AsString() const = 0;
    // Takes the parameters from the text after the command's name and the blank that follows it.
    virtual void InitEventParameters(std::string_view AStr) = 0;
    // Fills the event from an executed command: its code, its character and its data pointer
    // (a zero-terminated text for ecString and ecImeStr, a TBufferCoord for position commands).
    virtual void Initialize(TCodeEditorCommand ACmd, char AChar, const void* AData) = 0;
    // Reads the fields that follow the command number (which chose the class).
    virtual void LoadFromStream(std::istream& AStream) = 0;
    // Writes the whole event, command number first.
    virtual void SaveToStream(std::ostream& AStream) const = 0;
    virtual void Playback(const TCodeCommandProcessor& AEditor) const = 0;

    // The command number the event is written with.
    virtual TCodeEditorCommand Command() const = 0;

    std::uint8_t RepeatCount() const { return FRepeatCount; }
    void SetRepeatCount(std::uint8_t Value) { FRepeatCount = Value; }

protected:
    std::uint8_t FRepeatCount = 1;
};

// Any command without parameters.
class TCodeBasicEvent : public TCodeMacroEvent {
public:
    std::string AsString() const override;
    void InitEventParameters(std::string_view AStr) override;
    void Initialize(TCodeEditorCommand ACmd, char AChar, const void* AData) override;
    void LoadFromStream(std::istream& AStream) override;
    void SaveToStream(std::ostream& AStream) const override;
    void Playback(const TCodeCommandProcessor& AEditor) const override;
    TCodeEditorCommand Command() const override { return FCommand; }
    void SetCommand(TCodeEditorCommand Value) { FCommand = Value; }

protected:
    TCodeEditorCommand FCommand = ecNone;
};

// A typed character (ecChar).
class TCodeCharEvent : public TCodeMacroEvent {
public:
    std::string AsString() const override;
    void InitEventParameters(std::string_view AStr) override;
    void Initialize(TCodeEditorCommand ACmd, char AChar, const void* AData) override;
    void LoadFromStream(std::istream& AStream) override;
    void SaveToStream(std::ostream& AStream) const override;
    void Playback(const TCodeCommandProcessor& AEditor) const override;
    TCodeEditorCommand Command() const override { return ecChar; }
    char Key() const { return FKey; }
    void SetKey(char Value) { FKey = Value; }

private:
    char FKey = 0;
};

// A text inserted at once (ecString, and input-method text): played back as typed characters.
class TCodeStringEvent : public TCodeMacroEvent {
public:
    std::string AsString() const override;
    void InitEventParameters(std::string_view AStr) override;
    void Initialize(TCodeEditorCommand ACmd, char AChar, const void* AData) override;
    void LoadFromStream(std::istream& AStream) override;
    void SaveToStream(std::ostream& AStream) const override;
    void Playback(const TCodeCommandProcessor& AEditor) const override;
    TCodeEditorCommand Command() const override { return ecString; }
    const std::string& Value() const { return FValue; }
    void SetValue(std::string Value) { FValue = std::move(Value); }

private:
    std::string FValue;
};

// A command with a position: go to a point, select to it, set a bookmark there. Position (0, 0)
// means the command had no position.
class TCodePositionEvent : public TCodeBasicEvent {
public:
    std::string AsString() const override;
    void InitEventParameters(std::string_view AStr) override;
    void Initialize(TCodeEditorCommand ACmd, char AChar, const void* AData) override;
    void LoadFromStream(std::istream& AStream) override;
    void SaveToStream(std::ostream& AStream) const override;
    void Playback(const TCodeCommandProcessor& AEditor) const override;
    TBufferCoord Position() const { return FPosition; }
    void SetPosition(TBufferCoord Value) { FPosition = Value; }

private:
    TBufferCoord FPosition{0, 0};
};

// Lets the owner of a recorder supply the event for a user command (>= ecUserFirst); leaving
// Event null gives a basic event.
using TCodeUserCommandEvent = std::function<void(TCodeEditorCommand Command, std::unique_ptr<TCodeMacroEvent>& Event)>;

// A new, empty event of the class that records Command.
std::unique_ptr<TCodeMacroEvent> CreateMacroEvent(TCodeEditorCommand Command,
                                                  const TCodeUserCommandEvent& OnUserCommand = {});

// Whether a recording keeps Command: gaining and losing the focus pass the command pipeline but
// are no part of what the user did to the text.
bool IsMacroCommand(TCodeEditorCommand Command);

// The event that records an executed command, initialised from it; null when a recording does
// not keep the command. Input-method text (ecImeStr) becomes a string event, since its text
// lives only as long as the command.
std::unique_ptr<TCodeMacroEvent> RecordMacroEvent(TCodeEditorCommand Command, char AChar, const void* Data,
                                                  const TCodeUserCommandEvent& OnUserCommand = {});

// One event from Stream: a 16-bit command number chooses the class, the event reads the rest.
// A stream that ends inside an event or holds a damaged text raises ECodeEditError
// "Stream read error".
std::unique_ptr<TCodeMacroEvent> ReadMacroEvent(std::istream& Stream, const TCodeUserCommandEvent& OnUserCommand = {});

// The events of a macro, in the order they were recorded.
class TCodeMacroEventList {
public:
    int Count() const { return static_cast<int>(FEvents.size()); }
    bool Empty() const { return FEvents.empty(); }
    TCodeMacroEvent& Items(int Index) const { return *FEvents.at(static_cast<std::size_t>(Index)); }
    void Add(std::unique_ptr<TCodeMacroEvent> Event) { FEvents.push_back(std::move(Event)); }
    void Clear() { FEvents.clear(); }
    void Reserve(int Capacity) { FEvents.reserve(static_cast<std::size_t>(Capacity)); }

    // The events one after the other in their byte form.
    void SaveToStream(std::ostream& Stream) const;
    // Replaces the events by those of the rest of Stream. A damaged stream raises ECodeEditError
    // "Stream read error" and leaves the list as it was.
    void LoadFromStream(std::istream& Stream, const TCodeUserCommandEvent& OnUserCommand = {});
    // Each event in order into AEditor.
    void Playback(const TCodeCommandProcessor& AEditor) const;

private:
    std::vector<std::unique_ptr<TCodeMacroEvent>> FEvents;
};

// The recorder's states.
enum TCodeMacroState : std::uint8_t { msStopped, msRecording, msPlaying, msPaused };

// Records the commands an attached editor executes and plays them back. Its record command
// (bound to RecordShortCut) starts and stops a recording; its playback command (bound to
// PlaybackShortCut) plays the macro, or pauses and resumes a recording.
class TCustomCodeMacroRecorder : public TAbstractCodeHookerPlugin {
public:
    TCustomCodeMacroRecorder();
    // Clears the events, removes the editors, gives the two command numbers back.
    ~TCustomCodeMacroRecorder() override;

    TCodeMacroState State() const { return FState; }
    // Starts recording Editor's commands; raises ECodeEditError "Cannot record macro; already
    // recording or playing" unless stopped.
    void RecordMacro(TCustomCodeEdit* AEditor);
    // Plays the macro into Editor; raises "Cannot playback macro; already playing or recording"
    // unless stopped.
    void PlaybackMacro(TCustomCodeEdit* AEditor);
    // Raises "Can only pause when recording" / "Can only resume when paused".
    void Pause();
    void Resume();
    void Stop();

    bool IsEmpty() const { return FEvents.Empty(); }
    int EventCount() const { return FEvents.Count(); }
    TCodeMacroEvent& Events(int Index) const { return FEvents.Items(Index); }
    // The editor being recorded (null unless recording or paused).
    TCustomCodeEdit* CurrentEditor() const { return FCurrentEditor; }
    const std::string& MacroName() const { return FMacroName; }
    void SetMacroName(std::string Value) { FMacroName = std::move(Value); }
    TCodeEditorCommand RecordCommand() const { return FRecordCommandID; }
    TCodeEditorCommand PlaybackCommand() const { return FPlaybackCommandID; }

    TShortCut RecordShortCut() const { return FShortCuts[0]; }
    TShortCut PlaybackShortCut() const { return FShortCuts[1]; }
    // Rebinds the command in every attached editor; 0 binds no key.
    void SetRecordShortCut(TShortCut Value) { SetShortCut(0, Value); }
    void SetPlaybackShortCut(TShortCut Value) { SetShortCut(1, Value); }
    // A recorded set-bookmark command without a position records the caret's.
    bool SaveMarkerPos() const { return FSaveMarkerPos; }
    void SetSaveMarkerPos(bool Value) { FSaveMarkerPos = Value; }

    // The macro's events in their byte form, one after the other; loading replaces the macro
    // (a damaged stream raises ECodeEditError "Stream read error" and changes nothing).
    void SaveToStream(std::ostream& Stream) const;
    void LoadFromStream(std::istream& Stream);

    TNotifyEvent OnStateChange;
    TCodeUserCommandEvent OnUserCommand;

protected:
    void DoAddEditor(TCustomCodeEdit* AEditor) override;
    void DoRemoveEditor(TCustomCodeEdit* AEditor) override;
    void OnCommand(TObject* Sender, bool AfterProcessing, bool& Handled, TCodeEditorCommand& Command, char& AChar,
                   void* Data, void* HandlerData) override;
    void StateChanged();

private:
    void SetShortCut(int Index, TShortCut Value);

    TShortCut FShortCuts[2];
    std::string FMacroName = "unnamed";
    bool FSaveMarkerPos = false;
    TCustomCodeEdit* FCurrentEditor = nullptr;
    TCodeMacroState FState = msStopped;
    TCodeMacroEventList FEvents;
    TCodeEditorCommand FRecordCommandID;
    TCodeEditorCommand FPlaybackCommandID;
};

class TCodeMacroRecorder : public TCustomCodeMacroRecorder {};
