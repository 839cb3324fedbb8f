// oligo: enthalpy, entropy, free energy and melting temperature of one
// oligonucleotide under one thermodynamic model.
#include "cli/OligoParam.hpp"
#include "text/Errors.hpp"
#include "text/OutputWriter.hpp"
#include "text/TextUtils.hpp"
#include "thermo/EnergyFileChecks.hpp"
#include "thermo/EnergyFilePaths.hpp"
#include "thermo/OligoDoublet.hpp"
#include "thermo/OligoEmpirical.hpp"
#include "thermo/OligoMismatch.hpp"
#include "thermo/OligoSinglet.hpp"

#include <iostream>
#include <memory>

namespace {

using namespace quintrel;

std::string Chosen(const std::string &Given, const char *Shipped) {
    return Given.empty() ? FindDataFile(Shipped) : Given;
}

std::unique_ptr<TOligoclass> MakeModel(const TOligoParameters &p) {
    switch (p.Model) {
    case TModel::Empirical:
        return std::make_unique<TOligoEmpirical>();
    case TModel::NNSinglet:
        CheckSingletEnergyFile(p.EnergyFile);
        return std::make_unique<TOligoSinglet>(p.EnergyFile);
    case TModel::NNDoublet: {
        const std::string file = Chosen(p.EnergyFile, DoubletEnergyFile);
        CheckDoubletEnergyFile(file);
        auto model = std::make_unique<TOligoDoublet>(file);
        // The doublet reader stays silent on a missing file; here it must not.
        if (!model->ReadError().empty())
            throw IoError(model->EnergyFileSrc(), model->ReadError());
        return model;
    }
    case TModel::NNMismatch: {
        const std::string file = Chosen(p.EnergyFile, MismatchEnergyFile);
        const std::string init = Chosen(p.InitFile, MismatchInitFile);
        CheckMismatchEnergyFile(file);
        CheckMismatchInitFile(init);
        return std::make_unique<TOligoMismatch>(file, init);
    }
    }
    return nullptr;
}

// Adding 0.0 turns a negative zero into zero.
std::string Fixed(const char *Format, double Value) {
    return FormatReal(Format, Value + 0.0);
}

void Evaluate(const TOligoParameters &p) {
    std::unique_ptr<TOligoclass> model = MakeModel(p);
    model->SetNa(p.Na);
    model->SetConc(p.Conc);
    model->SetOligonucleotide(p.Sequence);
    if (auto *mismatch = dynamic_cast<TOligoMismatch *>(model.get()); mismatch && !p.Target.empty())
        mismatch->SetComplement(p.Target);
    const double enthalpy = model->GetEnthalpy();
    const double entropy = model->GetEntropy();
    const double gibbs = model->GetGibbs();
    const double tm = model->GetTm();
    std::cout << "sequence\t" << model->Sequence() << '\n'
              << "length\t" << static_cast<int>(model->Len()) << '\n'
              << "gc_fraction\t" << Fixed("%.3f", model->GetXGC()) << '\n'
              << "enthalpy\t" << Fixed("%.4f", enthalpy) << '\n'
              << "entropy\t" << Fixed("%.4f", entropy) << '\n'
              << "gibbs\t" << Fixed("%.4f", gibbs) << '\n'
              << "tm\t" << Fixed("%.4f", tm) << '\n';
}

} // namespace

int main(int argc, char **argv) {
    quintrel::PrepareProcessForOutput();
    if (argc < 2) {
        ShowOligoHelp(std::cout);
        return std::cout.flush() ? 0 : 1;
    }
    try {
        Evaluate(ReadOligoParameters(std::vector<std::string>(argv + 1, argv + argc)));
        std::cout.flush();
        return std::cout ? 0 : 1;
    } catch (const UsageError &e) {
        std::cerr << "oligo: " << e.what() << "\n(run oligo without parameters for help)\n";
        return 2;
    } catch (const Error &e) {
        std::cerr << "oligo: " << e.what() << '\n';
        return 1;
    }
}
