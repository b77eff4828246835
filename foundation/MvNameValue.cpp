/*
 * Splits an INI line at its first '=' into a name and a value, each trimmed by
 * platform::TrimBlanks.
 */
#include "foundation/MvNameValue.h"

#include "platform/Profile.h"

bool SplitNameValue(std::string_view Line, std::string& Name, std::string& Value)
{
    Name.clear();
    Value.clear();
    // Any later '=' stays part of the value.
    const std::size_t eq = Line.find('=');
    if (eq == std::string_view::npos) return false;
    Name = std::string(platform::TrimBlanks(Line.substr(0, eq)));
    Value = std::string(platform::TrimBlanks(Line.substr(eq + 1)));
    return true;
}
