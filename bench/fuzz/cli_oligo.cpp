// Fuzzes oligo's command-line reading (arguments separated by NUL bytes, as
// the program receives them) and, when the line names no energy file, the
// computation it asks for with the shipped files.
#include "cli/OligoParam.hpp"
#include "text/Errors.hpp"
#include "thermo/OligoDoublet.hpp"
#include "thermo/OligoEmpirical.hpp"
#include "thermo/OligoMismatch.hpp"

#include <memory>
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
        const TOligoParameters p = ReadOligoParameters(tokens);
        if (!p.EnergyFile.empty() || !p.InitFile.empty())
            return 0; // reading arbitrary files is not this harness's business
        std::unique_ptr<TOligoclass> model;
        switch (p.Model) {
        case TModel::Empirical:
            model = std::make_unique<TOligoEmpirical>();
            break;
        case TModel::NNSinglet:
            return 0; // has no shipped file
        case TModel::NNDoublet:
            model = std::make_unique<TOligoDoublet>(shipped + "/doublet_nn.txt");
            break;
        case TModel::NNMismatch:
            model = std::make_unique<TOligoMismatch>(shipped + "/mismatch_nn.txt",
                                                     shipped + "/mismatch_init.txt");
            break;
        }
        model->SetNa(p.Na);
        model->SetConc(p.Conc);
        model->SetOligonucleotide(p.Sequence);
        if (auto *mismatch = dynamic_cast<TOligoMismatch *>(model.get());
            mismatch && !p.Target.empty())
            mismatch->SetComplement(p.Target);
        (void)model->GetEnthalpy();
        (void)model->GetEntropy();
        (void)model->GetGibbs();
        (void)model->GetTm();
    } catch (const Error &) {
    }
    return 0;
}
