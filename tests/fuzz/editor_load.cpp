// Feeds arbitrary bytes to the editor's line store: loading never crashes or hangs, the store
// stays consistent, a save reloads to the same lines, and text with one line-break convention
// is written back byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/CodeEditTextBuffer.h"

namespace {

void Require(bool ok)
{
    if (!ok) std::abort();
}

// True when every break of data is written the same way (only CR, only LF, or only CR LF pairs).
bool UniformBreaks(std::string_view data)
{
    bool cr = false, lf = false, crlf = false;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
            crlf = true;
            ++i;
        } else if (data[i] == '\r') {
            cr = true;
        } else if (data[i] == '\n') {
            lf = true;
        }
    }
    return static_cast<int>(cr) + static_cast<int>(lf) + static_cast<int>(crlf) <= 1;
}

bool SameLines(const TCodeEditStringList& a, const TCodeEditStringList& b)
{
    if (a.Count() != b.Count()) return false;
    for (int i = 0; i < a.Count(); ++i)
        if (a.Get(i) != b.Get(i)) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (bool append : {false, true}) {
        TCodeEditStringList list;
        list.SetAppendLineBreakAtEnd(append);
        list.LoadFromBytes(bytes);
        list.CheckInvariants();

        const std::string saved = list.SaveToBytes();
        if (UniformBreaks(bytes)) {
            const bool endsWithBreak = !bytes.empty() && (bytes.back() == '\r' || bytes.back() == '\n');
            if (!append || bytes.empty() || endsWithBreak)
                Require(saved == bytes);
            else
                Require(saved.substr(0, bytes.size()) == bytes);
        }
        TCodeEditStringList again;
        again.SetAppendLineBreakAtEnd(append);
        again.LoadFromBytes(saved);
        Require(SameLines(list, again));
        Require(again.SaveToBytes() == saved);

        // The cached widths and the longest line agree with the text at another tab width.
        const int width = bytes.empty() ? 3 : (static_cast<unsigned char>(bytes[0]) % 17) - 1;
        const int before = list.MaxExpandedLength();
        Require(before >= 0);
        list.SetTabWidth(width);
        list.CheckInvariants();
        int longest = 0;
        for (int i = 0; i < list.Count(); ++i) {
            const int w = ExpandedLength(list.Get(i), width);
            Require(list.ExpandedLineLength(i) == w);
            if (w > longest) longest = w;
        }
        Require(list.MaxExpandedLength() == longest);
        list.CheckInvariants();

        // The text routines split and join the same way.
        TCodeEditStringList text;
        text.SetTextStr(list.GetTextStr());
        text.CheckInvariants();
        if (list.Count() > 0 && !list.Get(list.Count() - 1).empty()) Require(SameLines(list, text));
    }
    return 0;
}
