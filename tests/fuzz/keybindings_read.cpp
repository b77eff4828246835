// Feeds arbitrary bytes to the key-binding stream reader. Any input must give a table or an
// ECodeKeyError, never a crash; a table read must write back to a stream that reads the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/CodeEditKeyCmds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TCodeEditKeyStrokes k;
    k.LoadDefaults();
    const std::string defaults = k.WriteBindings();
    try {
        k.ReadBindings(bytes);
    } catch (const ECodeKeyError&) {
        if (k.WriteBindings() != defaults) __builtin_trap(); // a failed read changed the table
        return 0;
    }
    const std::string written = k.WriteBindings();
    TCodeEditKeyStrokes again;
    again.ReadBindings(written);
    if (again.WriteBindings() != written) __builtin_trap();
    for (int i = 0; i < k.Count(); ++i) {
        const TCodeEditKeyStroke& s = k[i];
        if (s.Collection() != &k) __builtin_trap();
        if (s.ShortCut() != 0 && k.FindShortCutPair(s.ShortCut(), s.ShortCut2()) != i) __builtin_trap();
        s.DisplayName();
        if (s.KeyCode2() == 0) k.FindKey(s.KeyCode(), s.ShiftState());
    }
    return 0;
}
