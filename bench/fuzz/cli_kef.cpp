// Fuzzes kef's command-line reading: the input is the command line as the
// program joins it from its arguments.
#include "cli/KefParam.hpp"
#include "text/Errors.hpp"

#include <ostream>
#include <string_view>

using namespace quintrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char *>(data), size);
    kefparam::TKefRun run = kefparam::SetParameterDefaults();
    std::ostream sink(nullptr);
    try {
        kefparam::SetParams(GetDataFromLine(line, " ", false), run, sink);
    } catch (const UsageError &) {
    }
    return 0;
}
