// Probe parts and their spaced seed words.
#include "engine/PartSeeds.hpp"

#include <algorithm>

namespace quintrel {

namespace {
// The 32 pattern bases from At on (fewer at its end, the rest read as A).
std::uint64_t PatternBases(const TPackedPattern &Pattern, std::size_t At) {
    // A packed word holds 32 bases of 2 bits each. For At = 40, this reads word 1 shifted right by
    // 16 bits.
    const std::size_t word = At >> 5;
    const unsigned shift = static_cast<unsigned>(At & 31) * 2;
    std::uint64_t bits = Pattern.Words[word] >> shift;
    // A shift of 0 must skip the merge, since shifting by 64 is undefined. After the last word,
    // the high bits stay zero and read as A.
    if (shift != 0 && word + 1 < Pattern.Words.size())
        bits |= Pattern.Words[word + 1] << (64 - shift);
    return bits;
}
} // namespace

TPartLayout PartLayout(std::int32_t Length, std::int32_t Mismatches, std::int32_t HalfCap) {
    TPartLayout layout;
    // Each of the m + 2 parts needs at least one base, and a negative m is refused.
    if (Mismatches < 0 || Length < Mismatches + 2)
        return layout;
    layout.Parts = Mismatches + 2;
    // Length 22 with m = 2 gives 4 parts of 5 bases, and the last 2 bases fall in no part.
    layout.PartSize = Length / layout.Parts;
    layout.Half = std::min(layout.PartSize, HalfCap);
    return layout;
}

std::int32_t HalfCap(std::size_t Length) {
    std::int32_t h = 1;
    // For Length 1000 (2000 doubled): 16^2 = 256 fits, so h becomes 2; 16^3 = 4096 does not, so h
    // stays 2.
    while (h < 6 && (std::uint64_t{1} << (4 * (h + 1))) <= 2 * static_cast<std::uint64_t>(Length))
        ++h;
    return h;
}

std::vector<TSeedShape> SeedShapes(const TPartLayout &Layout) {
    std::vector<TSeedShape> shapes;
    for (std::int32_t apart = 1; apart < Layout.Parts; ++apart)
        shapes.push_back({Layout.Half, apart * Layout.PartSize});
    return shapes;
}

std::vector<TSeedWord> SeedWords(const TPackedPattern &Pattern, const TPartLayout &Layout) {
    std::vector<TSeedWord> words;
    for (std::int32_t i = 0; i < Layout.Parts; ++i)
        for (std::int32_t j = i + 1; j < Layout.Parts; ++j) {
            TSeedWord word;
            word.Offset = i * Layout.PartSize;
            // The distance depends only on j - i, so the words of parts equally far apart share
            // one of the SeedShapes shapes.
            word.Shape = {Layout.Half, (j - i) * Layout.PartSize};
            word.Key = SeedKey(PatternBases(Pattern, static_cast<std::size_t>(word.Offset)),
                               PatternBases(Pattern, static_cast<std::size_t>(j * Layout.PartSize)),
                               Layout.Half);
            word.First = i;
            word.Second = j;
            words.push_back(word);
        }
    return words;
}

} // namespace quintrel
