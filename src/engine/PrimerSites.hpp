// Where primers bind in one record: the seeded search and verification of
// the probe search, run for each primer over both strands, with the 3'-end
// rule of a PCR on top.
#pragma once

#include "engine/SeedSearch.hpp"
#include "hybrid/OligoWindows.hpp"

#include <cstdint>
#include <string>
#include <string_view>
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
};

// What decides whether a primer binds.
struct TPrimerRules {
    std::int32_t Mismatches = 0; // at most this many over the primer
    std::int32_t ThreePrime = 0; // none in the primer's last ThreePrime bases
    double GCutoff = 0.0;        // kcal/mol; a site's free energy lies strictly below
    double Na = 0.115;           // mol/L, for the Tm of a site
    double Conc = 0.001;         // mol/L, likewise
};

// Mismatches of `Primer` in its last `Bases` bases (the whole primer when it
// is shorter) against `Site`, the partner strand 5'->3' as the search writes
// it, by the pairing rule of the mismatch count.
std::int32_t ThreePrimeMismatches(std::string_view Primer, std::string_view Site,
                                  std::int32_t Bases);

// The primers of a run made ready once: seed word sizes and codes. Only read
// while records are searched, so that threads share it.
class TPrimerPlan {
public:
    TPrimerPlan(std::vector<std::string> Primers, const TPrimerRules &Rules);

    std::size_t Count() const { return FPrimers.size(); }
    const std::string &Primer(std::size_t i) const { return FPrimers[i]; }
    // Why primer i cannot be searched; empty when it can.
    const std::string &Unsearchable(std::size_t i) const { return FEntries[i].Why; }
    const TPrimerRules &Rules() const { return FRules; }
    // The distinct seed word sizes, and the one of primer i as an index into them.
    const std::vector<std::int32_t> &WordSizes() const { return FWordSizes; }
    std::size_t WordSizeOf(std::size_t i) const { return FEntries[i].Group; }

    struct TEntry {
        std::string Why;
        std::int32_t HitCutoff = 0;
        std::size_t Group = 0;
        TProbeWords Words;
    };
    const TEntry &Entry(std::size_t i) const { return FEntries[i]; }

private:
    std::vector<std::string> FPrimers;
    TPrimerRules FRules;
    std::vector<TEntry> FEntries;
    std::vector<std::int32_t> FWordSizes;
};

// The search of one thread: its own copy of the record and energy model
// (scoring changes both), vote table and site lists, reused from record to
// record.
class TPrimerSiteFinder {
public:
    TPrimerSiteFinder(const TPrimerPlan &Plan, const std::string &NNFile,
                      const std::string &NNInitFile);

    // Sites of primer `Primer` in `Bases`, whose words of the primer's seed
    // size are indexed in `Index`; `Serial` names the record, so that a
    // finder given the same record again keeps its copy. Sites come ordered
    // by Start, the Plus one first at a tie.
    std::vector<TPrimerSite> Find(std::size_t Primer, std::string_view Bases, std::uint64_t Serial,
                                  const TWordIndex &Index);

private:
    const TPrimerPlan &FPlan;
    TDNAoligoMismatch FDna;
    std::uint64_t FSerial = 0; // of the record held in FDna, 0 none
    TVoteTable FVotes;
    TSitesList FSites;
    THybSitesList FHybSites;
};

} // namespace quintrel
