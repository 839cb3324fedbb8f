// Primer-side seed index and the pass of a record past it.
#include "engine/PrimerScan.hpp"

#include "sequence/BaseCode.hpp"
#include "sequence/Iupac.hpp"
#include "sequence/PairingRule.hpp"

#include <algorithm>
#include <array>
#include <tuple>

namespace quintrel {

namespace {

constexpr std::int32_t kMaxKey = 8; // 4^8 = 65,536 key codes

// The pairing rule (sequence/PairingRule.hpp) as tables by letter: the 4-bit
// base set of a code (A 1, C 2, G 4, T 8; 0 for a letter that is no code),
// and the forward-strand bit of a target letter (only A, C, G, T have one).
constexpr std::array<std::uint8_t, 256> MakeMasks() {
    std::array<std::uint8_t, 256> m{};
    for (int c = 1; c < 256; ++c)
        m[c] = static_cast<std::uint8_t>(ProbeBaseSet(static_cast<char>(c)));
    return m;
}
constexpr std::array<std::uint8_t, 256> kCodeMask = MakeMasks();

constexpr std::array<std::uint8_t, 256> MakeTargetBits() {
    std::array<std::uint8_t, 256> m{};
    for (int c = 1; c < 256; ++c)
        m[c] = static_cast<std::uint8_t>(TargetBaseSet(static_cast<char>(c)));
    return m;
}
constexpr std::array<std::uint8_t, 256> kTargetBit = MakeTargetBits();

std::string IupacReverseComplement(const std::string &primer) {
    std::string out(primer.rbegin(), primer.rend());
    for (char &c : out)
        c = IupacComplement(c);
    return out;
}

int Variants(std::uint8_t mask) {
    return __builtin_popcount(mask);
}

} // namespace

TPrimerScan::TPrimerScan(const std::vector<std::string> &Primers, const std::vector<bool> &Wanted,
                         std::int32_t Mismatches, std::int32_t ThreePrime)
    : FMismatches(Mismatches), FThreePrime(ThreePrime) {
    for (std::size_t p = 0; p < Primers.size(); ++p)
        if (Wanted[p]) {
            FLongest =
                std::max<std::int64_t>(FLongest, static_cast<std::int64_t>(Primers[p].size()));
            AddOriented(static_cast<std::uint32_t>(p), true, Primers[p]);
            AddOriented(static_cast<std::uint32_t>(p), false, IupacReverseComplement(Primers[p]));
        }
    for (std::int32_t w = 1; w <= kMaxKey; ++w)
        BuildTable(w);
    FAny.assign(std::size_t{1} << (2 * kMaxKey), 0);
    for (std::uint32_t code = 0; code < FAny.size(); ++code)
        for (std::size_t t = 0; t < FTables.size(); ++t) {
            const std::uint32_t key = code & ((std::uint32_t{1} << (2 * FTables[t].W)) - 1);
            if (FTables[t].Offsets[key] != FTables[t].Offsets[key + 1])
                FAny[code] |= static_cast<std::uint8_t>(1u << t);
        }
}

void TPrimerScan::AddOriented(std::uint32_t primer, bool plus, const std::string &text) {
    TOriented o;
    o.Primer = primer;
    o.Plus = plus;
    const auto len = static_cast<std::int32_t>(text.size());
    for (char c : text)
        o.Masks.push_back(kCodeMask[static_cast<unsigned char>(c)]);
    // The primer's 3' end is the right end of its own sequence, the left end
    // of its reverse complement.
    const std::int32_t k = std::min(FThreePrime, len);
    o.TailFrom = plus ? len - k : 0;
    o.TailTo = plus ? len : k;
    const std::int32_t parts = FMismatches + 1;
    o.W = std::clamp(len / parts, 1, kMaxKey);
    for (std::int32_t j = 0; j < parts; ++j)
        o.KeyAt.push_back(BestKey(o, j * len / parts, (j + 1) * len / parts));
    FOriented.push_back(std::move(o));
}

// Every plain word the keys of length w stand for, laid out by code.
void TPrimerScan::BuildTable(std::int32_t w) {
    std::vector<std::pair<std::uint32_t, TSeed>> keyed;
    for (std::uint32_t o = 0; o < FOriented.size(); ++o) {
        const TOriented &oriented = FOriented[o];
        if (oriented.W != w)
            continue;
        for (std::uint32_t part = 0; part < oriented.KeyAt.size(); ++part) {
            std::vector<std::uint32_t> codes{0};
            for (std::int32_t i = 0; i < w; ++i) {
                const std::uint8_t mask =
                    oriented.Masks[static_cast<std::size_t>(oriented.KeyAt[part] + i)];
                std::vector<std::uint32_t> next;
                for (std::uint32_t code : codes)
                    for (std::uint32_t b = 0; b < 4; ++b)
                        if (mask & (1u << b))
                            next.push_back(code << 2 | b);
                codes = std::move(next);
            }
            for (std::uint32_t code : codes)
                keyed.push_back({code, TSeed{o, part}});
        }
    }
    if (keyed.empty())
        return;
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    TTable table;
    table.W = w;
    table.Offsets.assign((std::size_t{1} << (2 * w)) + 1, 0);
    for (const auto &[code, seed] : keyed) {
        ++table.Offsets[code + 1];
        table.Seeds.push_back(seed);
    }
    for (std::size_t c = 1; c < table.Offsets.size(); ++c)
        table.Offsets[c] += table.Offsets[c - 1];
    FTables.push_back(std::move(table));
}

// The key window of the part [from, to) with the fewest plain variants.
std::int32_t TPrimerScan::BestKey(const TOriented &o, std::int32_t from, std::int32_t to) {
    std::int32_t best = from;
    double fewest = -1.0;
    for (std::int32_t at = from; at + o.W <= to; ++at) {
        double variants = 1.0;
        for (std::int32_t i = 0; i < o.W; ++i)
            variants *= Variants(o.Masks[static_cast<std::size_t>(at + i)]);
        if (fewest < 0.0 || variants < fewest)
            fewest = variants, best = at;
    }
    return best;
}

bool TPrimerScan::Counted(const TOriented &o, std::uint32_t part, std::string_view bases,
                          std::int64_t start, std::int32_t &mismatches) const {
    const auto *window = reinterpret_cast<const unsigned char *>(bases.data() + start);
    const auto len = static_cast<std::int32_t>(o.Masks.size());
    for (std::int32_t i = o.TailFrom; i < o.TailTo; ++i)
        if (!(o.Masks[static_cast<std::size_t>(i)] & kTargetBit[window[i]]))
            return false;
    mismatches = 0;
    for (std::int32_t i = 0; i < len; ++i)
        if (!(o.Masks[static_cast<std::size_t>(i)] & kTargetBit[window[i]]) &&
            ++mismatches > FMismatches)
            return false;
    // Kept through the first part whose key pairs in full.
    for (std::uint32_t earlier = 0; earlier < part; ++earlier) {
        bool pairs = true;
        for (std::int32_t i = o.KeyAt[earlier]; pairs && i < o.KeyAt[earlier] + o.W; ++i)
            pairs = (o.Masks[static_cast<std::size_t>(i)] & kTargetBit[window[i]]) != 0;
        if (pairs)
            return false;
    }
    return true;
}

void TPrimerScan::Candidates(const TTable &table, std::uint32_t code, std::int64_t p,
                             std::string_view bases, std::int64_t from, std::int64_t to,
                             std::vector<TScanSite> &sites) const {
    const auto n = static_cast<std::int64_t>(bases.size());
    for (std::uint32_t s = table.Offsets[code]; s < table.Offsets[code + 1]; ++s) {
        const TSeed seed = table.Seeds[s];
        const TOriented &o = FOriented[seed.Oriented];
        const std::int64_t start = p - (table.W - 1) - o.KeyAt[seed.Part];
        std::int32_t mismatches = 0;
        if (start < from || start >= to || start + static_cast<std::int64_t>(o.Masks.size()) > n ||
            !Counted(o, seed.Part, bases, start, mismatches))
            continue;
        sites.push_back(TScanSite{o.Primer, start, o.Plus, mismatches});
    }
}

void TPrimerScan::Scan(std::string_view Bases, std::int64_t From, std::int64_t To,
                       std::vector<TScanSite> &Sites) const {
    if (FTables.empty())
        return;
    const auto n = static_cast<std::int64_t>(Bases.size());
    const std::int64_t last = std::min(n, To + FLongest); // keys of starts below To end before
    const std::size_t first = Sites.size();
    // The last 8 bases coded, the latest least significant; `valid` counts
    // the bases since the last letter that is no base.
    std::uint32_t code = 0;
    std::int32_t valid = 0;
    const TTable *tables = FTables.data();
    const std::size_t count = FTables.size();
    for (std::int64_t p = std::max<std::int64_t>(From, 0); p < last; ++p) {
        const int b = BaseCode(Bases[static_cast<std::size_t>(p)]);
        if (b < 0) {
            valid = 0;
            continue;
        }
        code = (code << 2 | static_cast<std::uint32_t>(b)) & 0xFFFFu;
        const std::uint8_t any = ++valid >= kMaxKey ? FAny[code] : 0xFF;
        if (any == 0)
            continue;
        for (std::size_t t = 0; t < count; ++t) {
            const TTable &table = tables[t];
            if (valid < table.W)
                break; // tables come by increasing key length
            const std::uint32_t key = code & ((std::uint32_t{1} << (2 * table.W)) - 1);
            if ((any >> t & 1) && table.Offsets[key] != table.Offsets[key + 1])
                Candidates(table, key, p, Bases, From, To, Sites);
        }
    }
    std::sort(Sites.begin() + static_cast<std::ptrdiff_t>(first), Sites.end(),
              [](const TScanSite &a, const TScanSite &b) {
                  return std::tie(a.Start, b.Plus, a.Primer) < std::tie(b.Start, a.Plus, b.Primer);
              });
}

} // namespace quintrel
