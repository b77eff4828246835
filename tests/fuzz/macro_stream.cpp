// Feeds arbitrary bytes to the macro stream reader. Any input must give a list of events or an
// ECodeEditError, never a crash; a list read writes back to exactly the bytes it was read from,
// and every event's text form reads back to the same event.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "editor/CodeMacroRecorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TCodeMacroEventList list;
    list.Add(RecordMacroEvent(ecRight, '\0', nullptr));
    try {
        std::istringstream in(bytes);
        list.LoadFromStream(in);
    } catch (const ECodeEditError&) {
        // A failed read leaves the list as it was.
        if (list.Count() != 1 || list.Items(0).Command() != ecRight) __builtin_trap();
        return 0;
    }
    std::ostringstream out;
    list.SaveToStream(out);
    if (out.str() != bytes) __builtin_trap();

    std::size_t typed = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TCodeMacroEvent& e = list.Items(i);
        const std::string text = e.AsString();
        const std::size_t blank = text.find(' ');
        std::unique_ptr<TCodeMacroEvent> back = CreateMacroEvent(e.Command());
        back->InitEventParameters(blank == std::string::npos ? std::string_view() : std::string_view(text).substr(blank + 1));
        if (back->AsString() != text) __builtin_trap();
        // The text form leaves out a count below 2, so a count of 0 reads back as 1.
        if (e.RepeatCount() == 0) {
            if (back->RepeatCount() != 1) __builtin_trap();
            back->SetRepeatCount(0);
        }
        std::ostringstream a, b;
        e.SaveToStream(a);
        back->SaveToStream(b);
        if (a.str() != b.str()) __builtin_trap();
        e.Playback([&](TCodeEditorCommand, char, void*) { ++typed; });
    }
    (void)typed;
    return 0;
}
