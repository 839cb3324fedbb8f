// Fuzzes one energy-file reader (chosen at build time: QUINTREL_ENERGY_READER
// 1 single-base, 2 doublet, 3 mismatch steps, 4 mismatch initiation), then
// computes a duplex with whatever values it read, so that odd values reach
// the arithmetic. The other file of the mismatch model is the shipped one
// (a few rows of it for the initiation harness).
//
// Differential part: the programs' strict check of the same file runs first.
// A file it accepts must build the model without an error and, for the
// tables whose rows can be seen, give every row the check counted: each
// Watson-Crick step of the mismatch table, each of the ten doublet steps.
#include "FuzzFile.hpp"

#include "text/Errors.hpp"
#include "thermo/EnergyFileChecks.hpp"
#include "thermo/OligoDoublet.hpp"
#include "thermo/OligoMismatch.hpp"
#include "thermo/OligoSinglet.hpp"

#include <cstdlib>
#include <fstream>
#include <set>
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

// The strict check of the programs for this reader's format; false when it refuses.
bool Accepted(const std::string &path) {
    try {
#if QUINTREL_ENERGY_READER == 1
        CheckSingletEnergyFile(path);
#elif QUINTREL_ENERGY_READER == 2
        CheckDoubletEnergyFile(path);
#elif QUINTREL_ENERGY_READER == 3
        CheckMismatchEnergyFile(path);
#else
        CheckMismatchInitFile(path);
#endif
    } catch (const Error &) {
        return false;
    }
    return true;
}

// Aborts when a model built from an accepted file lacks a row the check counted.
void CompareWithCheck(const TOligoclass &model) {
    if (const auto *mismatch = dynamic_cast<const TOligoMismatch *>(&model)) {
        for (const char *step : {"AATT", "ACTG", "AGTC", "ATTA", "CAGT", "CCGG", "CGGC", "CTGA",
                                 "GACT", "GCCG", "GGCC", "GTCA", "TAAT", "TCAG", "TGAC", "TTAA"})
            if (mismatch->TableNN()[static_cast<std::size_t>(mismatch->SequenceToNumeric(step))]
                    .NNNN != step)
                std::abort();
    } else if (const auto *doublet = dynamic_cast<const TOligoDoublet *>(&model)) {
        std::set<std::string> names;
        for (const TNNEnergies &row : doublet->TableEnergy())
            names.insert(row.NN);
        if (names.size() != 10 || names.count("") != 0)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static fuzz::ScratchFile input("energy");
    const std::string &path = input.Put(data, size);
    const bool accepted = Accepted(path);
    try {
        std::unique_ptr<TOligoclass> model = Read(path);
        if (accepted)
            CompareWithCheck(*model);
        model->SetOligonucleotide("ACGTTGCAAGGCTA");
        if (auto *mismatch = dynamic_cast<TOligoMismatch *>(model.get()))
            mismatch->SetComplement("TAGCCATGCAACGT"); // two mismatches
        (void)model->GetEnthalpy();
        (void)model->GetEntropy();
        (void)model->GetGibbs();
        (void)model->GetTm();
    } catch (const Error &) {
        if (accepted)
            std::abort(); // the check let through a file the model refuses
    }
    return 0;
}
