#pragma once
// Shift states written as text in the key tests ("Shift+Ctrl"), so that the tables read like
// the binding list they check.
#include <stdexcept>
#include <string_view>

#include "editor/CodeEditKeyCmds.h"

namespace keytest {

inline TShiftState Shift(std::string_view text)
{
    TShiftState s;
    while (!text.empty()) {
        const std::size_t plus = text.find('+');
        const std::string_view part = text.substr(0, plus);
        if (part == "Shift") s.Include(ssShift);
        else if (part == "Ctrl") s.Include(ssCtrl);
        else if (part == "Alt") s.Include(ssAlt);
        else throw std::invalid_argument("bad shift text");
        text = plus == std::string_view::npos ? std::string_view() : text.substr(plus + 1);
    }
    return s;
}

} // namespace keytest
