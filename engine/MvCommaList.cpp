/*
 * Splits comma-separated text into items and reads leading items of such a text as numbers.
 */
#include "engine/MvCommaList.h"

#include "foundation/MvNumConv.h"

#include <algorithm>

namespace engine {

namespace {
// Every control character and the space count as blanks. NUL does not, because it ends the text.
bool IsBlank(char c)
{
    return c != '\0' && static_cast<unsigned char>(c) <= ' ';
}
} // namespace

void CommaTextToStrings(std::string_view Text, std::vector<std::string>& Items)
{
    Items.clear();
    std::size_t p = 0;
    // The text ends at a NUL byte, as a C string does; read past it, no rule takes the byte and
    // the split never moved on.
    const std::size_t n = std::min(Text.size(), Text.find('\0'));
    while (p < n && IsBlank(Text[p]))
        ++p;
    while (p < n) {
        std::string item;
        // A quoted item runs to its closing quote. Without one it takes the rest of the text. Text
        // right after the closing quote starts a new item, so "ab"cd gives ab and cd.
        if (Text[p] == '"') {
            ++p;
            while (p < n) {
                if (Text[p] == '"') {
                    if (p + 1 < n && Text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += Text[p++];
            }
        } else {
            const std::size_t start = p;
            // An empty item here comes from a comma that follows another comma: "a, ,b" gives a,
            // an empty item, and b.
            while (p < n && static_cast<unsigned char>(Text[p]) > ' ' && Text[p] != ',')
                ++p;
            item.assign(Text.substr(start, p - start));
        }
        Items.push_back(std::move(item));
        while (p < n && IsBlank(Text[p]))
            ++p;
        if (p < n && Text[p] == ',') {
            // "a," gives a and an empty item. "a, " gives only a, because the comma is not the
            // last character.
            if (p + 1 == n)
                Items.emplace_back();
            do
                ++p;
            while (p < n && IsBlank(Text[p]));
        }
    }
}

void ParseFloats(std::string_view Text, std::size_t N, double* Values)
{
    std::vector<std::string> items;
    CommaTextToStrings(Text, items);
    // Items past N are ignored. With "1, 2" and N = 3, Values[0] and Values[1] are written before
    // index 2 throws.
    for (std::size_t i = 0; i < N; ++i) {
        if (i >= items.size())
            throw EListError("List index out of bounds (" + std::to_string(i) + ")");
        Values[i] = StrToFloat(items[i]);
    }
}

} // namespace engine
