// Macro events: creation for a command, text form, byte form, playback; the event list.
#include "editor/CodeMacroRecorder.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "foundation/MvNumConv.h"

namespace {

// Commands without names that the editor sends when it gains and loses the focus.
constexpr TCodeEditorCommand kFocusGained = 480;
constexpr TCodeEditorCommand kFocusLost = 481;

[[noreturn]] void ReadError() { throw ECodeEditError("Stream read error"); }

void WriteBytes(std::ostream& s, const void* data, std::size_t size)
{
    s.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Every write checks the stream and raises, so a partial save is reported.
    if (!s) throw ECodeEditError("Stream write error");
}

void Write8(std::ostream& s, std::uint8_t v) { WriteBytes(s, &v, 1); }

void Write16(std::ostream& s, std::uint16_t v)
{
    // Low byte first: 0x1234 is written as 34, 12.
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    WriteBytes(s, b, 2);
}

void Write32(std::ostream& s, std::uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    WriteBytes(s, b, 4);
}

void ReadBytes(std::istream& s, void* data, std::size_t size)
{
    s.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
    // gcount counts the bytes actually read, so a short stream raises instead of leaving part of a
    // value unset.
    if (static_cast<std::size_t>(s.gcount()) != size) ReadError();
}

std::uint8_t Read8(std::istream& s)
{
    std::uint8_t v = 0;
    ReadBytes(s, &v, 1);
    return v;
}


std::uint32_t Read32(std::istream& s)
{
    unsigned char b[4];
    ReadBytes(s, b, 4);
    // Reassembles the low-byte-first form that Write32 writes.
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// The repeat count of a text form: not a number gives 1; a number outside the count's byte is
// held to 0..255 instead of wrapping round.
std::uint8_t CountFromText(std::string_view s)
{
    int n = 0;
    if (!TryStrToInt(s, n)) return 1;
    // "300" gives 255 and "-5" gives 0; a count of 0 plays the event no times.
    return static_cast<std::uint8_t>(std::clamp(n, 0, 255));
}

// A count of 3 gives " 3"; counts 0 and 1 add nothing.
std::string CountText(std::uint8_t count) { return count > 1 ? " " + IntToStr(count) : std::string(); }

bool IsPositionCommand(TCodeEditorCommand c)
{
    // Commands that carry a caret position: the two GotoXY commands and the ten marker commands.
    return c == ecGotoXY || c == ecSelGotoXY || (c >= ecSetMarker0 && c <= ecSetMarker9);
}

} // namespace

// --- basic -------------------------------------------------------------------------------------

std::string TCodeBasicEvent::AsString() const { return CommandToText(FCommand) + CountText(FRepeatCount); }

void TCodeBasicEvent::InitEventParameters(std::string_view AStr) { FRepeatCount = CountFromText(AStr); }

// The character and the data are ignored; the command alone says what to play.
void TCodeBasicEvent::Initialize(TCodeEditorCommand ACmd, char, const void*) { FCommand = ACmd; }

// ReadMacroEvent has already consumed the command word, so only the count follows.
void TCodeBasicEvent::LoadFromStream(std::istream& AStream) { FRepeatCount = Read8(AStream); }

void TCodeBasicEvent::SaveToStream(std::ostream& AStream) const
{
    // The command comes first, as ReadMacroEvent expects, then the fields LoadFromStream reads.
    Write16(AStream, FCommand);
    Write8(AStream, FRepeatCount);
}

void TCodeBasicEvent::Playback(const TCodeCommandProcessor& AEditor) const
{
    for (int i = 0; i < FRepeatCount; ++i) AEditor(FCommand, '\0', nullptr);
}

// --- character ---------------------------------------------------------------------------------

std::string TCodeCharEvent::AsString() const
{
    return CommandToText(ecChar) + ' ' + FKey + CountText(FRepeatCount);
}

void TCodeCharEvent::InitEventParameters(std::string_view AStr)
{
    // The first character is the key and the rest holds the count; an empty text gives a blank
    // key.
    FKey = AStr.empty() ? ' ' : AStr.front();
    FRepeatCount = CountFromText(AStr.empty() ? AStr : AStr.substr(1));
}

void TCodeCharEvent::Initialize(TCodeEditorCommand, char AChar, const void*) { FKey = AChar; }

void TCodeCharEvent::LoadFromStream(std::istream& AStream)
{
    // Key before count, the order SaveToStream writes.
    FKey = static_cast<char>(Read8(AStream));
    FRepeatCount = Read8(AStream);
}

void TCodeCharEvent::SaveToStream(std::ostream& AStream) const
{
    Write16(AStream, ecChar);
    Write8(AStream, static_cast<std::uint8_t>(FKey));
    Write8(AStream, FRepeatCount);
}

void TCodeCharEvent::Playback(const TCodeCommandProcessor& AEditor) const
{
    for (int i = 0; i < FRepeatCount; ++i) AEditor(ecChar, FKey, nullptr);
}

// --- string ------------------------------------------------------------------------------------

std::string TCodeStringEvent::AsString() const
{
    std::string quoted = "'";
    for (char c : FValue) {
        quoted += c;
        // Quotes inside are doubled: it's becomes 'it''s'.
        if (c == '\'') quoted += c;
    }
    quoted += '\'';
    return CommandToText(ecString) + ' ' + quoted + CountText(FRepeatCount);
}

void TCodeStringEvent::InitEventParameters(std::string_view AStr)
{
    const std::size_t first = AStr.find('\'');
    const std::size_t last = AStr.rfind('\'');
    FValue.clear();
    // Without two quotes, the value stays empty.
    if (first != std::string_view::npos && last > first) {
        const std::string_view inner = AStr.substr(first + 1, last - first - 1);
        for (std::size_t i = 0; i < inner.size(); ++i) {
            FValue += inner[i];
            // A doubled quote collapses to one, undoing AsString.
            if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
        }
    }
    FRepeatCount = CountFromText(last == std::string_view::npos ? AStr : AStr.substr(last + 1));
}

void TCodeStringEvent::Initialize(TCodeEditorCommand, char, const void* AData)
{
    // AData is read as a zero-terminated string.
    FValue = AData ? std::string(static_cast<const char*>(AData)) : std::string();
}

void TCodeStringEvent::LoadFromStream(std::istream& AStream)
{
    // Length + 1, the text, its terminating zero. The length comes from the stream: read in
    // pieces so that a damaged length cannot claim memory the stream does not fill.
    const std::uint32_t size = Read32(AStream);
    // The stored size counts the terminating zero, so "ab" is stored as 3 and a size of 0 cannot
    // occur.
    if (size == 0) ReadError();
    std::string value;
    std::uint32_t left = size - 1;
    char buffer[4096];
    while (left > 0) {
        const std::uint32_t piece = std::min<std::uint32_t>(left, sizeof buffer);
        ReadBytes(AStream, buffer, piece);
        value.append(buffer, piece);
        left -= piece;
    }
    if (Read8(AStream) != 0) ReadError();
    const std::uint8_t count = Read8(AStream);
    // The fields change only after every read has succeeded, so a read error leaves the event as
    // it was.
    FValue = std::move(value);
    FRepeatCount = count;
}

void TCodeStringEvent::SaveToStream(std::ostream& AStream) const
{
    // The size written is the length + 1, which must fit 32 bits.
    if (FValue.size() >= 0xFFFFFFFFu) throw ECodeEditError("Stream write error");
    Write16(AStream, ecString);
    Write32(AStream, static_cast<std::uint32_t>(FValue.size() + 1));
    WriteBytes(AStream, FValue.data(), FValue.size());
    Write8(AStream, 0);
    Write8(AStream, FRepeatCount);
}

void TCodeStringEvent::Playback(const TCodeCommandProcessor& AEditor) const
{
    // The text is played as typing: each character goes out as ecChar, and the whole is repeated
    // FRepeatCount times.
    for (int i = 0; i < FRepeatCount; ++i)
        for (char c : FValue) AEditor(ecChar, c, nullptr);
}

// --- position ----------------------------------------------------------------------------------

std::string TCodePositionEvent::AsString() const
{
    return CommandToText(FCommand) + " (" + IntToStr(FPosition.Char) + ", " + IntToStr(FPosition.Line) + ")" +
           CountText(FRepeatCount);
}

void TCodePositionEvent::InitEventParameters(std::string_view AStr)
{
    const std::size_t open = AStr.find('(');
    // Without the parentheses and comma, the event keeps its position and count. A coordinate that
    // is not a number keeps its old value.
    if (open == std::string_view::npos) return;
    const std::size_t comma = AStr.find(',', open + 1);
    if (comma == std::string_view::npos) return;
    const std::size_t close = AStr.find(')', comma + 1);
    if (close == std::string_view::npos) return;
    int x = 0, y = 0;
    if (TryStrToInt(AStr.substr(open + 1, comma - open - 1), x)) FPosition.Char = x;
    if (TryStrToInt(AStr.substr(comma + 1, close - comma - 1), y)) FPosition.Line = y;
    FRepeatCount = CountFromText(AStr.substr(close + 1));
}

void TCodePositionEvent::Initialize(TCodeEditorCommand ACmd, char, const void* AData)
{
    FCommand = ACmd;
    // Without data the position is (0, 0), which Playback takes as no position.
    FPosition = AData ? *static_cast<const TBufferCoord*>(AData) : TBufferCoord{0, 0};
}

void TCodePositionEvent::LoadFromStream(std::istream& AStream)
{
    // In this form the count comes before the coordinates, the order SaveToStream writes.
    const std::uint8_t count = Read8(AStream);
    const auto x = static_cast<std::int32_t>(Read32(AStream));
    const auto y = static_cast<std::int32_t>(Read32(AStream));
    FRepeatCount = count;
    FPosition = {x, y};
}

void TCodePositionEvent::SaveToStream(std::ostream& AStream) const
{
    Write16(AStream, FCommand);
    Write8(AStream, FRepeatCount);
    Write32(AStream, static_cast<std::uint32_t>(FPosition.Char));
    Write32(AStream, static_cast<std::uint32_t>(FPosition.Line));
}

void TCodePositionEvent::Playback(const TCodeCommandProcessor& AEditor) const
{
    if (FPosition.Char == 0 && FPosition.Line == 0) {
        AEditor(FCommand, '\0', nullptr);
    } else {
        // A copy is passed, because the processor takes a pointer to non-const data.
        TBufferCoord p = FPosition;
        AEditor(FCommand, '\0', &p);
    }
}

// --- creation ----------------------------------------------------------------------------------

std::unique_ptr<TCodeMacroEvent> CreateMacroEvent(TCodeEditorCommand Command, const TCodeUserCommandEvent& OnUserCommand)
{
    if (Command == ecChar) return std::make_unique<TCodeCharEvent>();
    if (Command == ecString) return std::make_unique<TCodeStringEvent>();
    // Position events need their own command; char and string events always play ecChar.
    if (IsPositionCommand(Command)) {
        auto e = std::make_unique<TCodePositionEvent>();
        e->SetCommand(Command);
        return e;
    }
    // From ecUserFirst up, OnUserCommand may supply its own event. If it leaves e empty, a basic
    // event is used.
    if (Command >= ecUserFirst && OnUserCommand) {
        std::unique_ptr<TCodeMacroEvent> e;
        OnUserCommand(Command, e);
        if (e) return e;
    }
    auto e = std::make_unique<TCodeBasicEvent>();
    e->SetCommand(Command);
    return e;
}

bool IsMacroCommand(TCodeEditorCommand Command) { return Command != kFocusGained && Command != kFocusLost; }

std::unique_ptr<TCodeMacroEvent> RecordMacroEvent(TCodeEditorCommand Command, char AChar, const void* Data,
                                                  const TCodeUserCommandEvent& OnUserCommand)
{
    if (!IsMacroCommand(Command)) return nullptr;
    if (Command == ecImeStr) {
        // Played back as a basic event the command would insert the text of a null pointer.
        auto e = std::make_unique<TCodeStringEvent>();
        // The event takes its value from Data, saves as ecString, and so reloads as a string
        // event.
        e->Initialize(Command, AChar, Data);
        return e;
    }
    std::unique_ptr<TCodeMacroEvent> e = CreateMacroEvent(Command, OnUserCommand);
    e->Initialize(Command, AChar, Data);
    return e;
}

std::unique_ptr<TCodeMacroEvent> ReadMacroEvent(std::istream& Stream, const TCodeUserCommandEvent& OnUserCommand)
{
    unsigned char b[2];
    Stream.read(reinterpret_cast<char*>(b), 2);
    // Reading no bytes at all is the normal end of the list; a single byte left over raises.
    if (Stream.gcount() == 0) return nullptr;
    if (Stream.gcount() != 2) ReadError();
    // Low byte first, as Write16 stores it.
    const auto command = static_cast<TCodeEditorCommand>(b[0] | (b[1] << 8));
    std::unique_ptr<TCodeMacroEvent> e = CreateMacroEvent(command, OnUserCommand);
    e->LoadFromStream(Stream);
    return e;
}

// --- list --------------------------------------------------------------------------------------

void TCodeMacroEventList::SaveToStream(std::ostream& Stream) const
{
    // Events are written back to back with no count or header, and LoadFromStream reads until the
    // stream runs out.
    for (const auto& e : FEvents) e->SaveToStream(Stream);
}

void TCodeMacroEventList::LoadFromStream(std::istream& Stream, const TCodeUserCommandEvent& OnUserCommand)
{
    // Events are collected separately, so a read error leaves the current macro untouched.
    std::vector<std::unique_ptr<TCodeMacroEvent>> events;
    while (std::unique_ptr<TCodeMacroEvent> e = ReadMacroEvent(Stream, OnUserCommand)) events.push_back(std::move(e));
    FEvents = std::move(events);
}

void TCodeMacroEventList::Playback(const TCodeCommandProcessor& AEditor) const
{
    for (const auto& e : FEvents) e->Playback(AEditor);
}

// --- recorder ----------------------------------------------------------------------------------

TCustomCodeMacroRecorder::TCustomCodeMacroRecorder()
{
    // By default, Ctrl+Shift+R records and Ctrl+Shift+P plays back.
    FShortCuts[0] = ShortCut('R', {ssCtrl, ssShift});
    FShortCuts[1] = ShortCut('P', {ssCtrl, ssShift});
    // Each recorder takes its own pair of command numbers, which OnCommand matches.
    FRecordCommandID = NewPluginCommand();
    FPlaybackCommandID = NewPluginCommand();
}

TCustomCodeMacroRecorder::~TCustomCodeMacroRecorder()
{
    FEvents.Clear();
    RemoveAllEditors();
    // The later number first, so that both can go back.
    ReleasePluginCommand(FPlaybackCommandID);
    ReleasePluginCommand(FRecordCommandID);
}

void TCustomCodeMacroRecorder::StateChanged()
{
    if (OnStateChange) OnStateChange(this);
}

void TCustomCodeMacroRecorder::RecordMacro(TCustomCodeEdit* AEditor)
{
    if (FState != msStopped) throw ECodeEditError("Cannot record macro; already recording or playing");
    // A new recording replaces the old macro.
    FEvents.Clear();
    FEvents.Reserve(512);
    FState = msRecording;
    // Only this editor's commands are recorded; OnCommand checks it.
    FCurrentEditor = AEditor;
    StateChanged();
}

void TCustomCodeMacroRecorder::PlaybackMacro(TCustomCodeEdit* AEditor)
{
    if (FState != msStopped) throw ECodeEditError("Cannot playback macro; already playing or recording");
    FState = msPlaying;
    StateChanged();
    // A command that raises ends the playback; the recorder must not stay "playing" for good.
    struct TStopOnExit {
        TCustomCodeMacroRecorder& R;
        ~TStopOnExit()
        {
            // Stops only a playback not already stopped, so StateChanged is not sent twice.
            if (R.FState == msPlaying) {
                R.FState = msStopped;
                R.StateChanged();
            }
        }
    } stopOnExit{*this};
    // With no editor, the guard ends the playback at once.
    if (!AEditor) return;
    const TCodeCommandProcessor editor = [AEditor](TCodeEditorCommand Command, char AChar, void* Data) {
        AEditor->CommandProcessor(Command, AChar, Data);
    };
    // The state is checked before each event, so a Stop during playback ends it after the current
    // event.
    for (int i = 0; i < FEvents.Count() && FState == msPlaying; ++i) FEvents.Items(i).Playback(editor);
}

void TCustomCodeMacroRecorder::Pause()
{
    if (FState != msRecording) throw ECodeEditError("Can only pause when recording");
    FState = msPaused;
    StateChanged();
}

void TCustomCodeMacroRecorder::Resume()
{
    if (FState != msPaused) throw ECodeEditError("Can only resume when paused");
    FState = msRecording;
    StateChanged();
}

void TCustomCodeMacroRecorder::Stop()
{
    // Works from any state; when already stopped, it sends no StateChanged.
    if (FState == msStopped) return;
    FCurrentEditor = nullptr;
    FState = msStopped;
    StateChanged();
}

void TCustomCodeMacroRecorder::SaveToStream(std::ostream& Stream) const
{
    FEvents.SaveToStream(Stream);
}

void TCustomCodeMacroRecorder::LoadFromStream(std::istream& Stream)
{
    FEvents.LoadFromStream(Stream, OnUserCommand);
}

void TCustomCodeMacroRecorder::SetShortCut(int Index, TShortCut Value)
{
    // Index 0 is the record key and 1 the playback key.
    const TShortCut old = FShortCuts[Index];
    if (old == Value) return;
    const TCodeEditorCommand command = Index == 0 ? FRecordCommandID : FPlaybackCommandID;
    for (int i = 0; i < EditorCount(); ++i) {
        // Without a key the command stays hooked: the recorder still hears the editor's commands.
        if (Value == 0)
            UnbindShortCut(Editors(i), command, old);
        else
            HookEditor(Editors(i), command, old, Value);
    }
    // Stored only after every editor is updated, since the old key is needed to rebind them.
    FShortCuts[Index] = Value;
}

void TCustomCodeMacroRecorder::DoAddEditor(TCustomCodeEdit* AEditor)
{
    // The old key is 0 because nothing is bound yet.
    HookEditor(AEditor, FRecordCommandID, 0, FShortCuts[0]);
    HookEditor(AEditor, FPlaybackCommandID, 0, FShortCuts[1]);
}

void TCustomCodeMacroRecorder::DoRemoveEditor(TCustomCodeEdit* AEditor)
{
    UnHookEditor(AEditor, FRecordCommandID, FShortCuts[0]);
    UnHookEditor(AEditor, FPlaybackCommandID, FShortCuts[1]);
    // A recording of an editor that leaves (or goes) ends with it.
    if (AEditor == FCurrentEditor) Stop();
    // The base removal comes last, after this recorder's hooks are gone.
    TAbstractCodeHookerPlugin::DoRemoveEditor(AEditor);
}

void TCustomCodeMacroRecorder::OnCommand(TObject* Sender, bool AfterProcessing, bool& Handled,
                                         TCodeEditorCommand& Command, char& AChar, void* Data, void* /*HandlerData*/)
{
    TCustomCodeEdit* editor = EditorOf(Sender);
    if (!editor) return;
    // Before processing, only the recorder's two commands are acted on.
    if (!AfterProcessing) {
        // The record command starts a recording when stopped and stops one when recording. While
        // paused or playing, it is left unhandled.
        if (Command == FRecordCommandID) {
            if (FState == msStopped) {
                RecordMacro(editor);
                Handled = true;
            } else if (FState == msRecording) {
                Stop();
                Handled = true;
            }
        } else if (Command == FPlaybackCommandID) {
            // The playback command plays when stopped, pauses a recording and resumes a paused
            // one. Handled is set before the playback, which may raise.
            if (FState == msStopped) {
                Handled = true;
                PlaybackMacro(editor);
            } else if (FState == msRecording) {
                Pause();
                Handled = true;
            } else if (FState == msPaused) {
                Resume();
                Handled = true;
            }
        }
        return;
    }
    // After processing, commands are recorded only while recording, only from the editor that
    // started it, and only if no handler took them. This leaves the recorder's own commands out.
    if (FState != msRecording || editor != FCurrentEditor || Handled) return;
    std::unique_ptr<TCodeMacroEvent> event = RecordMacroEvent(Command, AChar, Data, OnUserCommand);
    if (!event) return;
    // A marker command without a position takes the caret position after the command, so the event
    // keeps where the marker was set.
    if (FSaveMarkerPos && Command >= ecSetMarker0 && Command <= ecSetMarker9 && !Data)
        if (auto* position = dynamic_cast<TCodePositionEvent*>(event.get())) position->SetPosition(editor->CaretXY());
    FEvents.Add(std::move(event));
}
