#pragma once
// Small helpers of the editor control tests: numbered lines of text, an editor's lines, an
// option switched on or off, and a shift state from its flags.
#include <initializer_list>
#include <string>
#include <vector>

#include "editor/CodeEdit.h"

// "line 1" .. "line N" (another prefix where given).
inline std::vector<std::string> NumberedLines(int n, const std::string& prefix = "line ")
{
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) lines.push_back(prefix + std::to_string(i));
    return lines;
}

inline std::vector<std::string> LinesOf(const TCustomCodeEdit& e)
{
    std::vector<std::string> out;
    for (int i = 0; i < e.Lines().Count(); ++i) out.push_back(e.Lines().Get(i));
    return out;
}

inline void SetOption(TCustomCodeEdit& e, TCodeEditorOption o, bool on)
{
    TCodeEditorOptions opts = e.Options();
    if (on)
        opts.Include(o);
    else
        opts.Exclude(o);
    e.SetOptions(opts);
}

inline TShiftState Keys(std::initializer_list<TShiftStateFlag> flags)
{
    TShiftState s;
    for (TShiftStateFlag f : flags) s.Include(f);
    return s;
}
