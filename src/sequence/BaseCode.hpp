// The base-4 code of DNA bases used by word hashing, the word index and the
// thermodynamic tables: A = 0, C = 1, G = 2, T = 3, upper case only; every
// other character has no code (-1). Words are read first base most significant.
#pragma once

#include <cstdint>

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

constexpr bool IsBase(char c) noexcept { return BaseCode(c) >= 0; }

} // namespace quintrel
