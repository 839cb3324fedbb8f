// Expansion of degenerate seed words into the codes of their plain words.
#include "sequence/SeedVariants.hpp"

#include "sequence/PairingRule.hpp"
#include "text/Errors.hpp"

#include <string>

namespace quintrel {

std::uint64_t SeedVariantCount(std::string_view Word) noexcept {
    std::uint64_t count = 1;
    for (char c : Word) {
        count *= BaseSetSize(ProbeBaseSet(c));
        if (count == 0)
            return 0;
    }
    return count; // at most 4^Word.size(): no overflow for any word a seed can have
}

void AppendSeedVariants(std::string_view Word, std::vector<std::uint32_t> &Codes) {
    if (Word.size() > kMaxSeedWordLength)
        throw UsageError("a seed word of " + std::to_string(Word.size()) +
                         " letters is longer than the " + std::to_string(kMaxSeedWordLength) +
                         " a code holds");
    // Each letter extends every code so far by its bases in the order A, C,
    // G, T, prefix after prefix: the codes stay in increasing order.
    std::vector<std::uint32_t> codes{0}, next;
    for (std::size_t i = 0; i < Word.size(); ++i) {
        const unsigned set = ProbeBaseSet(Word[i]);
        if (set == 0)
            throw UsageError("letter '" + std::string(1, Word[i]) + "' at " +
                             std::to_string(i + 1) + " of seed word \"" + std::string(Word) +
                             "\" stands for no base");
        next.clear();
        for (std::uint32_t code : codes)
            for (std::uint32_t base = 0; base < 4; ++base)
                if ((set >> base) & 1u)
                    next.push_back(code << 2 | base);
        codes.swap(next);
    }
    Codes.insert(Codes.end(), codes.begin(), codes.end());
}

} // namespace quintrel
