// Fuzzes sorvel's command-line reading: the input is the command line as the
// program joins it from its arguments.
#include "cli/SorvelParam.hpp"
#include "text/Errors.hpp"

#include <ostream>
#include <string_view>

using namespace quintrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char *>(data), size);
    globalparam::TParameterList list;
    TTableparameters params;
    SetParameterDefaults(list, params);
    bool correct = true;
    std::ostream sink(nullptr);
    try {
        SetParams(GetDataFromLine(line, " ", false), list, correct, params, sink);
    } catch (const UsageError &) {
    }
    return 0;
}
