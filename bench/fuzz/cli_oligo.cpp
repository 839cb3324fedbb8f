// Fuzzes oligo's command-line reading (arguments separated by NUL bytes, as
// the program receives them) and, when the line names no energy file, the
// computation it asks for with the shipped files.
#include "cli/OligoParam.hpp"
#include "cli/OligoRun.hpp"
#include "text/Errors.hpp"

#include <sstream>
#include <string>
#include <vector>

using namespace quintrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const std::string shipped = QUINTREL_FUZZ_DATA_DIR;
    std::vector<std::string> tokens(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\0')
            tokens.emplace_back();
        else
            tokens.back() += static_cast<char>(data[i]);
    }
    try {
        TOligoParameters p = ReadOligoParameters(tokens);
        if (!p.EnergyFile.empty() || !p.InitFile.empty())
            return 0; // reading arbitrary files is not this harness's business
        if (p.Model == TModel::NNSinglet)
            return 0; // has no shipped file
        if (p.Model == TModel::NNDoublet)
            p.EnergyFile = shipped + "/doublet_nn.txt";
        if (p.Model == TModel::NNMismatch) {
            p.EnergyFile = shipped + "/mismatch_nn.txt";
            p.InitFile = shipped + "/mismatch_init.txt";
        }
        std::ostringstream out;
        RunOligo(p, out);
    } catch (const Error &) {
    }
    return 0;
}
