// Differential fuzzing of the fast site-line reader: wherever it takes a
// line, splitting that line and reading it field by field must give the same
// record, index and probe, bit for bit. A difference aborts. Both layouts
// are tried on every input, with the text both ending at the end of the file
// and running on.
#include "results/FieldNumbers.hpp"
#include "results/SiteRecord.hpp"
#include "text/Errors.hpp"
#include "text/TextUtils.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

using namespace quintrel;

namespace {
bool Same(double a, double b) {
    return a == b && std::signbit(a) == std::signbit(b);
}

void Check(std::string_view text, bool atEnd, bool newFormat) {
    TSiteDesc fast;
    std::int32_t index = 0;
    std::string_view probe;
    const std::size_t taken = ParseSiteLineAt(text, atEnd, newFormat, fast, index, probe);
    if (taken == 0)
        return;
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos ? !atEnd || taken != text.size() : taken != newline + 1)
        std::abort();
    std::vector<std::string_view> fields;
    SplitFields(text.substr(0, newline), '\\', fields);
    TSiteDesc slow;
    std::int32_t slowIndex = 0;
    try {
        slow = ParseSite(std::span<const std::string_view>(fields), newFormat);
    } catch (const InputError &) {
        std::abort(); // the fast way took a line the general way refuses
    }
    if (!ParseDecimalInt(fields[1], slowIndex) || slowIndex != index || fields[2] != probe ||
        fast.MinMis != slow.MinMis || fast.MaxMis != slow.MaxMis || !Same(fast.GMin, slow.GMin) ||
        !Same(fast.GMax, slow.GMax) || fast.Ocurr != slow.Ocurr ||
        fast.AcumMatches != slow.AcumMatches)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    for (const bool newFormat : {true, false})
        for (const bool atEnd : {true, false})
            Check(text, atEnd, newFormat);
    return 0;
}
