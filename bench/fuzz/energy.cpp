// Fuzzes one energy-file reader (chosen at build time: QUINTREL_ENERGY_READER
// 1 single-base, 2 doublet, 3 mismatch steps, 4 mismatch initiation), then
// computes a duplex with whatever values it read, so that odd values reach
// the arithmetic. The other file of the mismatch model is the shipped one
// (a few rows of it for the initiation harness).
#include "FuzzFile.hpp"

#include "text/Errors.hpp"
#include "thermo/OligoDoublet.hpp"
#include "thermo/OligoMismatch.hpp"
#include "thermo/OligoSinglet.hpp"

#include <fstream>
#include <memory>

using namespace quintrel;

namespace {

const std::string shipped = QUINTREL_FUZZ_DATA_DIR;

// The initiation harness reads a step table on every input too: a few rows of
// the shipped one keep that cheap and still give the duplex its steps.
[[maybe_unused]] const std::string &SmallStepTable() {
    static fuzz::ScratchFile table("steps");
    static const std::string &path = [] {
        std::ifstream in(shipped + "/mismatch_nn.txt");
        std::string rows, line;
        for (int kept = 0; kept < 12 && std::getline(in, line);)
            if (line.rfind(">", 0) == 0) {
                rows += line + "\n";
                ++kept;
            }
        return table.Put(rows);
    }();
    return path;
}

std::unique_ptr<TOligoclass> Read(const std::string &path) {
#if QUINTREL_ENERGY_READER == 1
    return std::make_unique<TOligoSinglet>(path);
#elif QUINTREL_ENERGY_READER == 2
    return std::make_unique<TOligoDoublet>(path);
#elif QUINTREL_ENERGY_READER == 3
    return std::make_unique<TOligoMismatch>(path, shipped + "/mismatch_init.txt");
#else
    return std::make_unique<TOligoMismatch>(SmallStepTable(), path);
#endif
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static fuzz::ScratchFile input("energy");
    try {
        std::unique_ptr<TOligoclass> model = Read(input.Put(data, size));
        model->SetOligonucleotide("ACGTTGCAAGGCTA");
        if (auto *mismatch = dynamic_cast<TOligoMismatch *>(model.get()))
            mismatch->SetComplement("TAGCCATGCAACGT"); // two mismatches
        (void)model->GetEnthalpy();
        (void)model->GetEntropy();
        (void)model->GetGibbs();
        (void)model->GetTm();
    } catch (const Error &) {
    }
    return 0;
}
