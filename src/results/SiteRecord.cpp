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

// A walk along the fields of one line at the front of text[0, size). The
// delimiters ("\\" and "\n") of 64 bytes at a time become one bit mask, and
// each field ends at the next bit taken from it: finding a field then costs
// a bit scan, not a search whose length depends on the one before. Numbers
// are read from their known length without a branch on their digits. No
// byte outside the text is read, as it may end where readable memory ends.
// Every step fails on an empty field or on a line end before the last field
// the caller needs: such lines go the general way.
class FieldWalk {
public:
    FieldWalk(const char *text, std::size_t size) : text_(text), size_(size) { Load(0); }

    // The next field, which must be non-empty.
    bool Take(std::string_view &Field) {
        std::size_t end = 0;
        if (!NextEnd(end) || end == at_)
            return false;
        Field = std::string_view(text_ + at_, end - at_);
        Step(end);
        return true;
    }
    bool Skip() {
        std::string_view field;
        return Take(field);
    }
    // An integer field: optional "-", 1 to 9 digits, as FastInt reads it.
    bool TakeInt(std::int32_t &Value) {
        std::string_view field;
        if (!Take(field))
            return false;
        if (field.size() <= 8 && field[0] != '-' && field.data() + 8 <= text_ + size_) {
            std::uint64_t word = 0;
            std::memcpy(&word, field.data(), 8);
            const unsigned shift = 8 * (8 - static_cast<unsigned>(field.size()));
            // The field at the top, "0" below it.
            word = shift == 0 ? word : (word << shift) | (kZeros >> (64 - shift));
            if (!EightDigits(word))
                return false;
            Value = static_cast<std::int32_t>(EightDigitsValue(word));
            return true;
        }
        return fieldnumbers::FastInt(field, Value);
    }
    // A position field (IsPositionField), its digits checked eight at a
    // time: a loop over them ends where a branch cannot learn.
    bool TakePosition(std::string_view &Field) {
        if (!Take(Field))
            return false;
        const std::size_t digits = Field.size() - 1;
        const char strand = Field.back();
        if (digits == 0 || digits > 8 || (strand != 'd' && strand != 'c') ||
            Field.data() + 8 > text_ + size_)
            return IsPositionField(Field);
        std::uint64_t word = 0;
        std::memcpy(&word, Field.data(), 8);
        const unsigned shift = 8 * (8 - static_cast<unsigned>(digits));
        word = shift == 0 ? word : (word << shift) | (kZeros >> (64 - shift));
        return EightDigits(word);
    }
    // A real field in the short form of fieldnumbers::ShortReal.
    bool TakeShortReal(bool &Negative, std::uint64_t &Mantissa, int &Fraction) {
        std::string_view field;
        if (!Take(field))
            return false;
#if defined(__SSE2__)
        const std::size_t at = static_cast<std::size_t>(field.data() - text_);
        if (at >= 8 && at + 16 <= size_ && field.size() < 16) {
            bool negative = false;
            std::uint64_t mantissa = 0;
            int fraction = 0;
            const int shape = PackedShortReal(at, static_cast<unsigned>(field.size()), negative,
                                              mantissa, fraction);
            if (shape > 0) {
                Negative = negative;
                Mantissa = mantissa;
                Fraction = fraction;
                return true;
            }
            if (shape < 0)
                return false;
        }
#endif
        return fieldnumbers::ShortReal(field, Negative, Mantissa, Fraction);
    }

    // After the last field the caller needs: the length of the line without
    // its "\n", and whether the "\n" was seen. False when the line's end is
    // not in the text and the text is not the end of the file.
    bool End(bool AtEnd, std::size_t &LineSize, bool &Ended) {
        std::size_t end = lineEnd_;
        if (end == kUnknown) {
            // Most lines end in "\\\n": the "\n" is next.
            if (at_ < size_ && text_[at_] == '\n') {
                end = at_;
            } else {
                const void *nl = std::memchr(text_ + at_, '\n', size_ - at_);
                end = nl != nullptr
                          ? static_cast<std::size_t>(static_cast<const char *>(nl) - text_)
                          : size_;
            }
        }
        Ended = end < size_;
        if (!Ended && !AtEnd)
            return false;
        LineSize = end;
        return true;
    }

private:
    static constexpr std::size_t kUnknown = SIZE_MAX;
    static constexpr std::uint64_t kZeros = 0x3030303030303030ull; // "00000000"

    // Eight digit characters; byte 0 is the first in the text.
    static bool EightDigits(std::uint64_t Word) {
        constexpr std::uint64_t high = 0xF0F0F0F0F0F0F0F0ull;
        return ((Word & high) | (((Word + 0x0606060606060606ull) & high) >> 4)) ==
               0x3333333333333333ull;
    }
    // Their value, by pairs, fours and then all eight.
    static std::uint64_t EightDigitsValue(std::uint64_t Word) {
        Word -= kZeros;
        Word = Word * 10 + (Word >> 8);
        Word = (((Word & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
                (((Word >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
               32;
        return Word & 0xFFFFFFFFull;
    }

#if defined(__SSE2__)
    // The short real text[at, at + size) as the engine writes energies
    // ("-14.87": a sign, at most 7 digits with a point, 8 without), read
    // without a branch on its digits: which digit count comes next is as
    // good as random, and a mispredicted loop exit cost more than the whole
    // field. 1 when read, -1 when the field is no short real at all, 0 when
    // it is one too long for this way. Needs 8 readable bytes before the
    // field's end and 16 from its start.
    int PackedShortReal(std::size_t at, unsigned size, bool &Negative, std::uint64_t &Mantissa,
                        int &Fraction) const {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text_ + at));
        const unsigned digit = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
            _mm_cmpgt_epi8(b, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(b, _mm_set1_epi8('9' + 1)))));
        const unsigned negative = text_[at] == '-' ? 1 : 0;
        const unsigned body = ((1u << size) - 1) & ~negative; // after the sign
        const unsigned point =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8('.')))) & body;
        const unsigned firstDigit = negative != 0 ? 2u : 1u;
        // Digits and at most one point, which has a digit on either side.
        if (body == 0 || ((digit | point) & body) != body || (point & (point - 1)) != 0 ||
            (point & (firstDigit | (1u << (size - 1)))) != 0)
            return -1;
        const unsigned digits = size - negative - (point != 0 ? 1 : 0);
        if (digits > (point != 0 ? 7u : 8u))
            return 0;
        const unsigned fraction =
            point != 0 ? size - 1 - static_cast<unsigned>(__builtin_ctz(point)) : 0;
        // The 8 bytes that end the field, with the point squeezed out.
        std::uint64_t word = 0;
        std::memcpy(&word, text_ + at + size - 8, 8);
        if (fraction != 0) {
            const std::uint64_t after = word & (~std::uint64_t{0} << (8 * (8 - fraction)));
            const std::uint64_t before = word & ((std::uint64_t{1} << (8 * (7 - fraction))) - 1);
            word = after | (before << 8);
        }
        // The digits at the top, "0" below them in place of sign and text.
        const std::uint64_t keep =
            digits == 8 ? ~std::uint64_t{0} : ~std::uint64_t{0} << (8 * (8 - digits));
        Negative = negative != 0;
        Mantissa = EightDigitsValue((word & keep) | (kZeros & ~keep));
        Fraction = static_cast<int>(fraction);
        return 1;
    }
#endif

    // Delimiter bits of text[base, base + 64), bit 0 for `base`.
    void Load(std::size_t base) {
        base_ = base;
        std::uint64_t mask = 0;
#if defined(__SSE2__)
        if (base + 64 <= size_) {
            const __m128i d = _mm_set1_epi8('\\'), n = _mm_set1_epi8('\n');
            for (unsigned k = 0; k < 64; k += 16) {
                const __m128i b =
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(text_ + base + k));
                const unsigned bits = static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, d), _mm_cmpeq_epi8(b, n))));
                mask |= static_cast<std::uint64_t>(bits) << k;
            }
            mask_ = mask;
            return;
        }
#endif
        for (std::size_t i = base; i < size_ && i < base + 64; ++i)
            mask |= static_cast<std::uint64_t>(text_[i] == '\\' || text_[i] == '\n') << (i - base);
        mask_ = mask;
    }
    // End of the field at `at_`: the next delimiter, or the end of the text.
    // False once the line has ended.
    bool NextEnd(std::size_t &End) {
        if (lineEnd_ != kUnknown)
            return false;
        while (mask_ == 0) {
            if (base_ + 64 >= size_) {
                End = size_;
                return true;
            }
            Load(base_ + 64);
        }
        End = base_ + static_cast<std::size_t>(__builtin_ctzll(mask_));
        mask_ &= mask_ - 1;
        return true;
    }
    // Moves past the field ending at `end`; a field that ends the line is
    // the last one the line gives.
    void Step(std::size_t end) {
        if (end == size_ || text_[end] == '\n')
            lineEnd_ = end;
        at_ = end + 1;
    }

    const char *text_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::size_t base_ = 0;
    std::uint64_t mask_ = 0;         // delimiters at or after `at_` in the window at `base_`
    std::size_t lineEnd_ = kUnknown; // set once a field has ended the line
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
        if (!IsPositionField(Data[at - 1]))
            SiteError("position " + QuotedText(Data[at - 1]) + " of site " + std::to_string(i) +
                      " is not a number followed by \"d\" or \"c\"");
        if (site.size() != probe.size())
            SiteError("the length of site " + std::to_string(i) + " (" +
                      std::to_string(site.size()) + ") differs from its probe's (" +
                      std::to_string(probe.size()) + ")");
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
    FieldWalk walk(Text.data(), Text.size());
    std::int32_t n = 0, index = 0;
    std::string_view probe;
    if (!walk.TakeInt(n) || n < 0 || !walk.TakeInt(index) || !walk.Take(probe) || !Untrimmed(probe))
        return 0;
    const ProbePartners partners(probe);
    TSiteDesc desc;
    std::int64_t matches = 0;
    // The energies are ranked by their signed digits and only the two
    // extremes are turned into doubles: a division per site would cost more
    // than the rest of the site. That needs one count of decimals per line,
    // which is what the engine writes; other lines go the general way. The
    // extremes are kept by selects, not branches, as energies come in no
    // order a branch could learn.
    std::int64_t lowKey = INT64_MAX, highKey = INT64_MIN;
    bool lowNegative = false, highNegative = false;
    std::uint64_t lowMantissa = 0, highMantissa = 0;
    std::int32_t minMis = INT32_MAX, maxMis = INT32_MIN;
    int lineFraction = -1;
    std::string_view site;
    for (std::int32_t i = 1; i <= n; ++i) {
        // Each site: its position, sequence and energy (compressed form), the
        // index and probe repeated before them from the second site on
        // (detailed form). Only the first index and probe are read.
        if (!NewFormat && i > 1 && (!walk.Skip() || !walk.Skip()))
            return 0;
        bool negative = false;
        std::uint64_t mantissa = 0;
        int fraction = 0;
        std::string_view position;
        if (!walk.TakePosition(position) || !walk.Take(site) ||
            site.size() != probe.size() || !Untrimmed(site) ||
            !walk.TakeShortReal(negative, mantissa, fraction) ||
            (fraction != lineFraction && lineFraction >= 0))
            return 0;
        lineFraction = fraction;
        const std::int32_t m = partners.Mismatches(site);
        matches += static_cast<std::int64_t>(site.size()) - m;
        minMis = std::min(minMis, m);
        maxMis = std::max(maxMis, m);
        // Strict, as in the doubles: of equal energies ("-0.00" and "0.00"
        // among them) the first stays.
        const std::int64_t key =
            negative ? -static_cast<std::int64_t>(mantissa) : static_cast<std::int64_t>(mantissa);
        const bool lower = key<lowKey, higher = key> highKey;
        lowKey = lower ? key : lowKey;
        lowNegative = lower ? negative : lowNegative;
        lowMantissa = lower ? mantissa : lowMantissa;
        highKey = higher ? key : highKey;
        highNegative = higher ? negative : highNegative;
        highMantissa = higher ? mantissa : highMantissa;
    }
    std::size_t lineSize = 0;
    bool ended = false;
    if (!walk.End(AtEnd, lineSize, ended))
        return 0;
    if (n > 0) {
        desc.MinMis = minMis;
        desc.MaxMis = maxMis;
        desc.GMin = fieldnumbers::ShortRealValue(lowNegative, lowMantissa, lineFraction);
        desc.GMax = fieldnumbers::ShortRealValue(highNegative, highMantissa, lineFraction);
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

} // namespace quintrel
