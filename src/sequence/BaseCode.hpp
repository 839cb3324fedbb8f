// The base-4 code of DNA bases used by word hashing, the word index and the
// thermodynamic tables: A = 0, C = 1, G = 2, T = 3, upper case only; every
// other character has no code (-1). Words are read first base most significant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quintrel {

namespace detail {
struct BaseCodeTable {
    std::int8_t code[256]{};
    constexpr BaseCodeTable() {
        for (auto &c : code)
            c = -1;
        code[static_cast<unsigned char>('A')] = 0;
        code[static_cast<unsigned char>('C')] = 1;
        code[static_cast<unsigned char>('G')] = 2;
        code[static_cast<unsigned char>('T')] = 3;
    }
};
inline constexpr BaseCodeTable kBaseCodeTable;
} // namespace detail

// Code of an upper-case base A, C, G, T; -1 for any other character.
constexpr int BaseCode(char c) noexcept {
    return detail::kBaseCodeTable.code[static_cast<unsigned char>(c)];
}

constexpr bool IsBase(char c) noexcept {
    return BaseCode(c) >= 0;
}

// The word read as a base-4 number, last character least significant. A
// character other than A, C, G, T takes the code of the character to its
// right (0 for the last one). Exact and distinct for words of up to 15
// characters; from 16 on only the last 16 count and the value wraps.
constexpr std::uint32_t WordCode(std::string_view Word) noexcept {
    std::uint32_t code = 0;
    std::uint32_t weight = 1;
    int digit = 0;
    for (std::size_t i = Word.size(); i-- > 0;) {
        const int c = BaseCode(Word[i]);
        if (c >= 0)
            digit = c;
        code += static_cast<std::uint32_t>(digit) * weight;
        weight *= 4;
    }
    return code;
}

} // namespace quintrel
