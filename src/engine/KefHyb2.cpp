#include "engine/KefHyb2.hpp"

namespace quintrel {

namespace {
// partner[a] is the one upper-case base that pairs with a, 0 for any other character.
struct PairTable {
    char partner[256]{};
    constexpr PairTable() {
        partner[static_cast<unsigned char>('A')] = 'T';
        partner[static_cast<unsigned char>('T')] = 'A';
        partner[static_cast<unsigned char>('G')] = 'C';
        partner[static_cast<unsigned char>('C')] = 'G';
    }
};
constexpr PairTable kPairs;
} // namespace

std::int32_t Compare(std::string_view Seq1, std::string_view Seq2) {
    const std::size_t len = Seq1.size();
    if (Seq1.find('X') != std::string_view::npos)
        return static_cast<std::int32_t>(len);
    // Characters of Seq2 beyond the probe's length never take part.
    std::string_view faced = Seq2.substr(0, len);
    if (Seq2.find('X') != std::string_view::npos)
        return static_cast<std::int32_t>(len);
    const std::size_t n = faced.size();
    std::size_t match = 0;
    // Probe base i (0-based) faces faced[len - 1 - i]; with a short site the
    // first len - n probe bases face nothing.
    for (std::size_t i = len - n; i < len; ++i) {
        char p = kPairs.partner[static_cast<unsigned char>(Seq1[i])];
        if (p != 0 && p == faced[len - 1 - i])
            ++match;
    }
    return static_cast<std::int32_t>(len - match);
}

} // namespace quintrel
