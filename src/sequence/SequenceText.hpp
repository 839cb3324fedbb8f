// The one rule for turning a line of a sequence file into bases, shared by the
// single-record loader of the sequence object and the multi-record, gzip-aware
// reader: a..z folded to upper case, carriage returns dropped, everything else
// (blanks, tabs, digits, ambiguity codes) kept as it stands.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace quintrel::seqtext {

// Copies n bytes folding a..z to upper case, eight bytes at a time: the 0x20
// bit of a byte is flipped when its low seven bits lie in 'a'..'z' and its
// high bit is clear, the range test done on all eight bytes by one addition
// each (L. Lamport, Multiple byte processing with full-word instructions,
// CACM 18(8), 1975). `out` may equal `in` or lie before it.
inline char *FoldUpper(const char *in, std::size_t n, char *out) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, in + i, 8);
        const std::uint64_t low7 = w & ~kHigh;
        const std::uint64_t geA = low7 + (0x80 - 'a') * kOnes;
        const std::uint64_t gtZ = low7 + (0x80 - 'z' - 1) * kOnes;
        w ^= ((geA ^ gtZ) & ~w & kHigh) >> 2;
        std::memcpy(out + i, &w, 8);
    }
    for (; i < n; ++i) {
        const char c = in[i];
        out[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out + n;
}

// One body line (without its LF) into `out`, folded, carriage returns
// dropped; returns the end of what was written. `out` may lie at or before
// the line itself, so that a buffer can be compacted in place.
inline char *AppendLine(std::string_view line, char *out) {
    if (line.empty())
        return out;
    if (line.back() == '\r')
        line.remove_suffix(1);
    if (std::memchr(line.data(), '\r', line.size()) == nullptr)
        return FoldUpper(line.data(), line.size(), out);
    for (char ch : line) {
        if (ch == '\r')
            continue;
        *out++ = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
    return out;
}

} // namespace quintrel::seqtext
