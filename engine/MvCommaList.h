#pragma once
// Comma text: items separated by commas or blanks; a double-quoted item may hold either
// (a doubled quote inside it stands for one quote).
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class EListError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// Splits comma text the way a string list takes it: blanks around items are dropped, a comma
// directly at the end adds one empty item.
void CommaTextToStrings(std::string_view Text, std::vector<std::string>& Items);

// Converts items 0..N−1 of Text into Values[0..N−1]. Too few items raise EListError
// "List index out of bounds (%d)"; an item that is not a number raises EConvertError.
void ParseFloats(std::string_view Text, std::size_t N, double* Values);

template <std::size_t N>
void ParseFloats(std::string_view Text, std::array<double, N>& Values)
{
    ParseFloats(Text, N, Values.data());
}

} // namespace engine
