// One site line of a results file condensed to its mismatches, energy and
// bases.
#include "results/SiteRecord.hpp"

#include "hybrid/SiteMismatches.hpp"
#include "results/FieldNumbers.hpp"
#include "results/QuotedText.hpp"
#include "text/Errors.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quintrel {

namespace {
[[noreturn]] void SiteError(std::string reason) {
    throw InputError("", 0, std::move(reason));
}

// Where the fields of one line start, found 64 bytes at a time: the
// delimiters of a block become a bit mask, and the mask is written out eight
// offsets at a time whatever it holds, so that the loop hardly branches on
// the text. Only as many fields as the caller needs are located.
class FieldStarts {
public:
    static constexpr std::size_t kMaxFields = 512; // more take the general way

    // Locates fields 0 to `Needed` - 1 of the line at the front of
    // text[0, size), or all of them if the line has fewer. The line ends at
    // the first "\n" or at `size`; its length comes back in `LineSize`.
    // False when `Needed` is beyond kMaxFields.
    bool Find(const char *text, std::size_t size, std::size_t Needed, std::size_t &LineSize) {
        if (Needed > kMaxFields || size >= UINT32_MAX)
            return false;
        starts_[0] = 0;
        count_ = 0; // delimiters found
        std::size_t at = 0, end = size;
        for (; at < size && count_ < Needed; at += 64) {
            std::uint64_t newlines = 0;
            std::uint64_t mask = Masks(text, at, size, newlines);
            if (newlines != 0) {
                const unsigned cut = static_cast<unsigned>(__builtin_ctzll(newlines));
                mask &= (std::uint64_t{1} << cut) - 1;
                end = at + cut;
                Flatten(mask, static_cast<std::uint32_t>(at));
                break;
            }
            Flatten(mask, static_cast<std::uint32_t>(at));
        }
        if (end == size && at < size) {
            // Enough fields before the line end: only the end is still wanted.
            const void *nl = std::memchr(text + at, '\n', size - at);
            if (nl != nullptr)
                end = static_cast<std::size_t>(static_cast<const char *>(nl) - text);
        }
        if (count_ > Needed)
            count_ = Needed;
        starts_[count_ + 1] = static_cast<std::uint32_t>(end + 1); // the line end as a delimiter
        LineSize = end;
        return true;
    }

    // Number of fields located (every one of them may be empty).
    std::size_t Count() const { return count_ + 1; }
    // Field `i` < Count(), as it stands in the text.
    std::string_view Field(const char *Text, std::size_t i) const {
        return std::string_view(Text + starts_[i], starts_[i + 1] - 1 - starts_[i]);
    }
    // True when one of fields 0 to `n` - 1 is empty: the general split would
    // drop it and shift every later field.
    bool AnyEmpty(std::size_t n) const {
        bool empty = false;
        for (std::size_t i = 0; i < n; ++i)
            empty |= starts_[i + 1] - 1 == starts_[i];
        return empty;
    }

private:
    // Delimiters of text[at, at + 64) as bits, and the line ends in
    // `Newlines`; none past `size`, and no byte read past it either, as the
    // text may end where readable memory ends.
    static std::uint64_t Masks(const char *text, std::size_t at, std::size_t size,
                               std::uint64_t &Newlines) {
        std::uint64_t mask = 0, newlines = 0;
        for (std::size_t k = 0; k < 64; k += 16) {
            const std::size_t from = at + k;
            if (from >= size)
                break;
            unsigned nl = 0;
            mask |= static_cast<std::uint64_t>(Mask16(text, from, size, nl)) << k;
            newlines |= static_cast<std::uint64_t>(nl) << k;
        }
        Newlines = newlines;
        return mask;
    }

    static unsigned Mask16(const char *text, std::size_t from, std::size_t size,
                           unsigned &Newlines) {
#if defined(__SSE2__)
        const __m128i d = _mm_set1_epi8('\\'), n = _mm_set1_epi8('\n');
        if (from + 16 <= size || size >= 16) {
            // Past the end, the 16 bytes that end the text, shifted so that
            // bit 0 is `from`.
            const std::size_t load = from + 16 <= size ? from : size - 16;
            const unsigned shift = static_cast<unsigned>(from - load);
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + load));
            Newlines = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, n))) >> shift;
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, d))) >> shift;
        }
#endif
        unsigned mask = 0, newlines = 0;
        for (std::size_t i = from; i < size && i < from + 16; ++i) {
            mask |= static_cast<unsigned>(text[i] == '\\') << (i - from);
            newlines |= static_cast<unsigned>(text[i] == '\n') << (i - from);
        }
        Newlines = newlines;
        return mask;
    }

    static unsigned Ones(std::uint64_t x) {
        x = x - ((x >> 1) & 0x5555555555555555ull);
        x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
        x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
        return static_cast<unsigned>((x * 0x0101010101010101ull) >> 56);
    }

    // Field starts after the delimiters of `mask` (block at `at`). Slots past
    // the true count are written with junk and overwritten later; the top bit
    // keeps the lowest-bit search defined on an empty mask.
    void Flatten(std::uint64_t mask, std::uint32_t at) {
        const unsigned n = Ones(mask);
        std::uint32_t *out = starts_ + count_ + 1;
        const auto eight = [&] {
            for (int k = 0; k < 8; ++k) {
                *out++ = at + static_cast<std::uint32_t>(__builtin_ctzll(mask | (1ull << 63))) + 1;
                mask &= mask - 1;
            }
        };
        eight();
        if (n > 8) {
            eight();
            for (unsigned done = 16; done < n; done += 8)
                eight();
        }
        count_ += n;
    }

    // starts_[i]: first byte of field i; one slot for the line end and room
    // for the writes past the count (a block adds at most 64).
    std::uint32_t starts_[kMaxFields + 2 + 64 + 8];
    std::size_t count_ = 0;
};

// A text field the general split would leave as it is.
inline bool Untrimmed(std::string_view Field) {
    return Field.front() != ' ' && Field.back() != ' ';
}

std::int32_t ReadSiteCount(std::string_view Field) {
    std::int32_t count = 0;
    if (!ParseDecimalInt(Field, count))
        SiteError("site count " + QuotedText(Field) + " is not a decimal integer");
    if (count < 0)
        SiteError("site count " + std::to_string(count) + " is negative");
    return count;
}
} // namespace

std::size_t SiteFieldsNeeded(std::int32_t Count, bool NewFormat) {
    std::size_t n = static_cast<std::size_t>(Count);
    std::size_t needed = NewFormat ? 3 + 3 * n : 1 + 5 * n;
    return needed < 3 ? 3 : needed;
}

TSiteDesc ParseSite(std::span<const std::string_view> Data, bool NewFormat) {
    if (Data.empty())
        SiteError("site line has no fields");
    const std::int32_t n = ReadSiteCount(Data[0]);
    if (Data.size() < SiteFieldsNeeded(n, NewFormat))
        SiteError("site line with " + std::to_string(n) + " sites needs " +
                  std::to_string(SiteFieldsNeeded(n, NewFormat)) + " fields, found " +
                  std::to_string(Data.size()));
    TSiteDesc desc;
    const std::string_view probe = Data[2];
    std::int64_t matches = 0; // wide, so that no line of long sites can overflow it
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::size_t at =
            NewFormat ? 3 * static_cast<std::size_t>(i) + 1 : 5 * static_cast<std::size_t>(i) - 1;
        const std::string_view site = Data[at];
        double g = 0;
        if (!ParseDecimalReal(Data[at + 1], g))
            SiteError("free energy " + QuotedText(Data[at + 1]) + " of site " + std::to_string(i) +
                      " is not a number");
        const std::int32_t m = Compare(probe, site);
        matches += static_cast<std::int64_t>(site.size()) - m;
        if (i == 1) {
            desc.MinMis = desc.MaxMis = m;
            desc.GMin = desc.GMax = g;
            continue;
        }
        if (m < desc.MinMis)
            desc.MinMis = m;
        if (m > desc.MaxMis)
            desc.MaxMis = m;
        if (g < desc.GMin)
            desc.GMin = g;
        if (g > desc.GMax)
            desc.GMax = g;
    }
    desc.Ocurr = n;
    desc.AcumMatches = static_cast<std::int32_t>(matches);
    return desc;
}

TSiteDesc ParseSite(const TArrayData &Data, bool NewFormat) {
    std::vector<std::string_view> views(Data.begin(), Data.end());
    return ParseSite(std::span<const std::string_view>(views), NewFormat);
}

std::size_t ParseSiteLineAt(std::string_view Text, bool AtEnd, bool NewFormat, TSiteDesc &Desc,
                            std::int32_t &ProbeIndex, std::string_view &Probe) {
    // The count first, by hand: it tells how many fields to locate.
    std::size_t countEnd = 0;
    while (countEnd < Text.size() && countEnd < 10 && Text[countEnd] != '\\' &&
           Text[countEnd] != '\n')
        ++countEnd;
    std::int32_t n = 0, index = 0;
    if (!fieldnumbers::FastInt(Text.substr(0, countEnd), n) || n < 0)
        return 0;
    const std::size_t needed = SiteFieldsNeeded(n, NewFormat);
    FieldStarts fields;
    std::size_t lineSize = 0;
    if (!fields.Find(Text.data(), Text.size(), needed, lineSize))
        return 0;
    const bool ended = lineSize < Text.size();
    if ((!ended && !AtEnd) || fields.Count() < needed || fields.AnyEmpty(needed))
        return 0;
    const char *text = Text.data();
    const std::string_view probe = fields.Field(text, 2);
    if (!fieldnumbers::FastInt(fields.Field(text, 1), index) || !Untrimmed(probe))
        return 0;
    const ProbePartners partners(probe);
    TSiteDesc desc;
    std::int64_t matches = 0;
    // The energies are ranked by their signed digits and only the two
    // extremes are turned into doubles: a division per site would cost more
    // than the rest of the site. That needs one count of decimals per line,
    // which is what the engine writes; other lines go the general way.
    struct Energy {
        bool negative = false;
        std::uint64_t mantissa = 0;
        std::int64_t Key() const {
            return negative ? -static_cast<std::int64_t>(mantissa)
                            : static_cast<std::int64_t>(mantissa);
        }
    } energy, lowest, highest;
    int fraction = 0, lineFraction = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        // The site and its energy: after its position (compressed form), or
        // after the index, probe and position repeated for every site
        // (detailed form).
        const std::size_t at =
            NewFormat ? 3 * static_cast<std::size_t>(i) + 1 : 5 * static_cast<std::size_t>(i) - 1;
        const std::string_view site = fields.Field(text, at);
        if (!Untrimmed(site) ||
            !fieldnumbers::ShortReal(fields.Field(text, at + 1), energy.negative, energy.mantissa,
                                     fraction))
            return 0;
        const std::int32_t m = partners.Mismatches(site);
        matches += static_cast<std::int64_t>(site.size()) - m;
        if (i == 1) {
            desc.MinMis = desc.MaxMis = m;
            lowest = highest = energy;
            lineFraction = fraction;
            continue;
        }
        if (fraction != lineFraction)
            return 0;
        desc.MinMis = std::min(desc.MinMis, m);
        desc.MaxMis = std::max(desc.MaxMis, m);
        // Strict, as in the doubles: of equal energies ("-0.00" and "0.00"
        // among them) the first stays.
        if (energy.Key() < lowest.Key())
            lowest = energy;
        if (energy.Key() > highest.Key())
            highest = energy;
    }
    if (n > 0) {
        desc.GMin = fieldnumbers::ShortRealValue(lowest.negative, lowest.mantissa, lineFraction);
        desc.GMax = fieldnumbers::ShortRealValue(highest.negative, highest.mantissa, lineFraction);
    }
    desc.Ocurr = n;
    desc.AcumMatches = static_cast<std::int32_t>(matches);
    Desc = desc;
    ProbeIndex = index;
    Probe = probe;
    return lineSize + (ended ? 1 : 0);
}

bool ParseSiteLine(std::string_view Line, bool NewFormat, TSiteDesc &Desc, std::int32_t &ProbeIndex,
                   std::string_view &Probe) {
    // A "\n" inside `Line` would end it early there; then it is no line of
    // the common shape.
    const std::size_t taken = ParseSiteLineAt(Line, true, NewFormat, Desc, ProbeIndex, Probe);
    return taken != 0 && taken == Line.size() && Line.back() != '\n';
}

void GetMinMax(const TSiteDesc &SiteDesc, TSiteDesc &TestSiteDesc) {
    if (SiteDesc.MinMis < TestSiteDesc.MinMis)
        TestSiteDesc.MinMis = SiteDesc.MinMis;
    if (SiteDesc.MaxMis > TestSiteDesc.MaxMis)
        TestSiteDesc.MaxMis = SiteDesc.MaxMis;
    if (SiteDesc.GMin < TestSiteDesc.GMin)
        TestSiteDesc.GMin = SiteDesc.GMin;
    if (SiteDesc.GMax > TestSiteDesc.GMax)
        TestSiteDesc.GMax = SiteDesc.GMax;
}

} // namespace quintrel
