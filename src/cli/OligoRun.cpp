// The evaluation behind `oligo`: model, conditions, the printed fields.
#include "cli/OligoRun.hpp"

#include "text/Errors.hpp"
#include "text/TextUtils.hpp"
#include "thermo/EnergyFilePaths.hpp"
#include "thermo/OligoDoublet.hpp"
#include "thermo/OligoEmpirical.hpp"
#include "thermo/OligoMismatch.hpp"
#include "thermo/OligoSinglet.hpp"

namespace quintrel {

namespace {

std::string Chosen(const std::string &Given, const char *Shipped, const std::string &Folder) {
    if (!Given.empty())
        return Given;
    return Folder.empty() ? FindDataFile(Shipped) : Folder + "/" + Shipped;
}

// Adding 0.0 turns a negative zero into zero.
std::string Fixed(const char *Format, double Value) {
    return FormatReal(Format, Value + 0.0);
}

} // namespace

std::unique_ptr<TOligoclass> MakeOligoModel(const TOligoParameters &p,
                                            const std::string &Folder) {
    switch (p.Model) {
    case TModel::Empirical:
        return std::make_unique<TOligoEmpirical>();
    case TModel::NNSinglet:
        return std::make_unique<TOligoSinglet>(p.EnergyFile);
    case TModel::NNDoublet: {
        auto model = std::make_unique<TOligoDoublet>(Chosen(p.EnergyFile, DoubletEnergyFile, Folder));
        // The doublet reader stays silent on a missing file; here it must not.
        if (!model->ReadError().empty())
            throw IoError(model->EnergyFileSrc(), model->ReadError());
        return model;
    }
    case TModel::NNMismatch:
        return std::make_unique<TOligoMismatch>(Chosen(p.EnergyFile, MismatchEnergyFile, Folder),
                                                Chosen(p.InitFile, MismatchInitFile, Folder));
    }
    return nullptr;
}

TOligoFields EvaluateOligo(const TOligoParameters &p, const std::string &Folder) {
    std::unique_ptr<TOligoclass> model = MakeOligoModel(p, Folder);
    model->SetNa(p.Na);
    model->SetConc(p.Conc);
    model->SetOligonucleotide(p.Sequence);
    if (auto *mismatch = dynamic_cast<TOligoMismatch *>(model.get()); mismatch && !p.Target.empty())
        mismatch->SetComplement(p.Target);
    const double enthalpy = model->GetEnthalpy();
    const double entropy = model->GetEntropy();
    const double gibbs = model->GetGibbs();
    const double tm = model->GetTm();
    return {{"sequence", model->Sequence()},
            {"length", std::to_string(static_cast<int>(model->Len()))},
            {"gc_fraction", Fixed("%.3f", model->GetXGC())},
            {"enthalpy", Fixed("%.4f", enthalpy)},
            {"entropy", Fixed("%.4f", entropy)},
            {"gibbs", Fixed("%.4f", gibbs)},
            {"tm", Fixed("%.4f", tm)}};
}

} // namespace quintrel
