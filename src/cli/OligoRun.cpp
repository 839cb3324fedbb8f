// oligo's evaluation: builds the model the parameters name and prints its values.
#include "cli/OligoRun.hpp"

#include "text/Errors.hpp"
#include "text/TextUtils.hpp"
#include "thermo/DuplexEquilibrium.hpp"
#include "thermo/EnergyFileChecks.hpp"
#include "thermo/EnergyFilePaths.hpp"
#include "thermo/OligoDoublet.hpp"
#include "thermo/OligoEmpirical.hpp"
#include "thermo/OligoMismatch.hpp"
#include "thermo/OligoSinglet.hpp"

#include <cmath>
#include <memory>

namespace quintrel {

namespace {

// An empty Given picks the shipped file named by Shipped, located through FindDataFile; any given
// path is used as it stands, unchecked for existence here.
std::string Chosen(const std::string &Given, const char *Shipped) {
    return Given.empty() ? FindDataFile(Shipped) : Given;
}

// Each energy file is checked before the model that reads it is built. Empirical reads no file,
// and the singlet model takes p.EnergyFile as it stands, with no shipped fallback.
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
    // The energy and initiation files fall back to their shipped files independently, so giving
    // only -ENERGYFILE still uses the shipped initiation file.
    case TModel::NNMismatch: {
        const std::string file = Chosen(p.EnergyFile, MismatchEnergyFile);
        const std::string init = Chosen(p.InitFile, MismatchInitFile);
        CheckMismatchEnergyFile(file);
        CheckMismatchInitFile(init);
        return std::make_unique<TOligoMismatch>(file, init);
    }
    }
    // Reached only for a TModel value outside the four cases above.
    return nullptr;
}

// Adding 0.0 turns a negative zero into zero.
std::string Fixed(const char *Format, double Value) {
    // For example, -0.0 + 0.0 gives 0.0, so "%.3f" prints 0.000 instead of -0.000.
    return FormatReal(Format, Value + 0.0);
}

// A duplex that would melt at or below absolute zero (its entropy and
// enthalpy have the wrong signs, or the terms cancel) has no melting
// temperature to print.
void CheckPossible(double Tm, const TOligoParameters &p) {
    // NaN and infinities fail isfinite, so cancelling terms end here too. A Tm of exactly -273.15
    // fails as well, since the test is strict.
    if (std::isfinite(Tm) && Tm > -273.15)
        return;
    // -TARGET is blamed only when a mismatch model was given an explicit target; otherwise the
    // duplex comes from the sequence alone.
    const bool target = p.Model == TModel::NNMismatch && !p.Target.empty();
    throw UsageError(std::string(target ? "-TARGET" : "-SEQUENCE") +
                     ": the duplex has no melting temperature (the formula gives " +
                     FormatReal("%.2f", Tm) + " C, at or below absolute zero)");
}

} // namespace

void RunOligo(const TOligoParameters &p, std::ostream &Out) {
    // Conditions, concentration and sequence are all set before any value is read from the model.
    std::unique_ptr<TOligoclass> model = MakeModel(p);
    model->SetConditions(p.Conditions);
    model->SetConc(p.Conc);
    model->SetOligonucleotide(p.Sequence);
    // Kept because only the doublet model supplies the duplex totals for gibbs_t and bound.
    auto *doublet = dynamic_cast<TOligoDoublet *>(model.get());
    // Without a target, the mismatch model keeps the complement it derives from the sequence.
    if (auto *mismatch = dynamic_cast<TOligoMismatch *>(model.get()); mismatch && !p.Target.empty())
        mismatch->SetComplement(p.Target);
    // All four values are taken before printing, so CheckPossible throws before any line reaches
    // Out and a failed run prints nothing.
    const double enthalpy = model->GetEnthalpy();
    const double entropy = model->GetEntropy();
    const double gibbs = model->GetGibbs();
    const double tm = model->GetTm();
    CheckPossible(tm, p);
    Out << "sequence\t" << model->Sequence() << '\n'
        << "length\t" << static_cast<int>(model->Len()) << '\n'
        << "gc_fraction\t" << Fixed("%.3f", model->GetXGC()) << '\n'
        << "enthalpy\t" << Fixed("%.4f", enthalpy) << '\n'
        << "entropy\t" << Fixed("%.4f", entropy) << '\n'
        << "gibbs\t" << Fixed("%.4f", gibbs) << '\n'
        << "tm\t" << Fixed("%.4f", tm) << '\n';
    // Without a given temperature, or for any model but the doublet one, only the seven lines
    // above are printed.
    if (p.Conditions.Temperature && doublet) {
        const TDuplexTotals duplex = doublet->GetDuplexTotals();
        const double t = *p.Conditions.Temperature;
        Out << "gibbs_t\t" << Fixed("%.4f", GibbsAt(duplex, tm, t)) << '\n'
            << "bound\t" << Fixed("%.4f", FractionBound(duplex, tm, t)) << '\n';
    }
}

} // namespace quintrel
