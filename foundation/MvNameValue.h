#pragma once
#include <string>
#include <string_view>

// Cuts Line at its first "=" into the trimmed name and value. False (and both empty)
// when there is no "=".
bool SplitNameValue(std::string_view Line, std::string& Name, std::string& Value);
