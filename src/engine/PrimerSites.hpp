// Where primers bind in one record: the primer-side seed scan finds the
// sites, the mismatch model of the probe search gives each its free energy
// and melting temperature, and the PCR's rules decide which count.
#pragma once

#include "engine/PrimerScan.hpp"
#include "hybrid/OligoWindows.hpp"
#include "thermo/Conditions.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quintrel {

// One binding site of a primer in a record.
struct TPrimerSite {
    std::int64_t Start = 0; // 1-based, inclusive, on the record's forward strand
    std::int64_t End = 0;
    // The primer's own sequence lies on the forward strand, so that it pairs
    // with the reverse strand and is extended rightward from End; otherwise
    // the forward strand holds its reverse complement and it is extended
    // leftward from Start.
    bool Plus = true;
    std::int32_t Mismatches = 0; // over the whole primer
    double G = 0.0;              // kcal/mol
    double Tm = 0.0;             // degrees Celsius
    std::uint32_t Primer = 0;    // index in the run's primer plan
};

// What decides whether a primer binds.
struct TPrimerRules {
    std::int32_t Mismatches = 0; // at most this many over the primer
    std::int32_t ThreePrime = 0; // none in the primer's last ThreePrime bases
    double GCutoff = 0.0;        // kcal/mol; a site's free energy lies strictly below
    TConditions Conditions;      // the solution of a site's Tm
    double Conc = 0.001;         // mol/L, strand concentration of the Tm
};

// The primers of a run made ready once. Only read while records are
// searched, so that threads share it.
class TPrimerPlan {
public:
    TPrimerPlan(std::vector<std::string> Primers, const TPrimerRules &Rules);

    std::size_t Count() const { return FPrimers.size(); }
    const std::string &Primer(std::size_t i) const { return FPrimers[i]; }
    // Why primer i cannot be searched; empty when it can.
    const std::string &Unsearchable(std::size_t i) const { return FWhy[i]; }
    const TPrimerRules &Rules() const { return FRules; }
    const TPrimerScan &Scan() const { return *FScan; }
    // Bases a run of starts needs past its end to see all their sites.
    std::int64_t Reach() const { return FScan->LongestPrimer(); }

private:
    std::vector<std::string> FPrimers;
    TPrimerRules FRules;
    std::vector<std::string> FWhy;
    std::unique_ptr<TPrimerScan> FScan;
};

// The search of one thread: its own energy model (scoring changes it) and
// the energies of the sites it has met, since a conserved site recurs in
// many records of a database.
class TPrimerSiteFinder {
public:
    TPrimerSiteFinder(const TPrimerPlan &Plan, const std::string &NNFile,
                      const std::string &NNInitFile);

    // Appends to Sites every site of every primer in `Bases` whose start
    // (0-based) lies in [From, To) and whose free energy is under the
    // cutoff, in order of Start, the Plus one first at a tie, then primer.
    void Find(std::string_view Bases, std::int64_t From, std::int64_t To,
              std::vector<TPrimerSite> &Sites);

private:
    struct TEnergy {
        double G = 0.0, Tm = 0.0;
        bool Kept = false;
    };
    const TEnergy &Energy(std::uint32_t Primer, std::string_view Window, bool Plus);

    // Looked up by the record's bases in place, without a copy.
    struct THash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    using TEnergies = std::unordered_map<std::string, TEnergy, THash, std::equal_to<>>;

    const TPrimerPlan &FPlan;
    TDNAoligoMismatch FDna;
    std::vector<TScanSite> FRaw;
    // By primer and strand (Plus first): the site's forward-strand bases.
    std::vector<TEnergies> FEnergies;
    std::size_t FRemembered = 0; // entries in FEnergies
};

} // namespace quintrel
