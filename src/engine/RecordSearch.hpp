// The search core of a database run: every probe in one record, by either
// of two paths that find the same sites. The record path indexes the record
// by its words and looks each probe's words up (best for long records and
// many probes); the probe path streams the record through an index of the
// probes' words (best for few probes in short records, where indexing every
// record would cost more than the search). The path is chosen per record and
// word size from the expected work of each.
#pragma once

#include "engine/ProbeSeedIndex.hpp"
#include "engine/SeedSearch.hpp"
#include "engine/SiteLists.hpp"
#include "engine/VoteTables.hpp"
#include "engine/WordIndex.hpp"
#include "hybrid/OligoWindows.hpp"
#include "hybrid/RunTypes.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quintrel {

enum class TRecordSearchPath : std::uint8_t { Automatic, ProbeIndex, RecordIndex };

// A probe that is searched, with its seeds worked out once for the run.
struct TSearchProbe {
    std::int32_t Index = 0; // in the run's probe list
    std::string Sequence;
    std::int32_t WordSize = 0;
    std::int32_t HitCutoff = 0;
};

// What the search needs to know of the run.
struct TSearchRules {
    std::int32_t Mismatches = 0;
    double GCutoff = 0.0;
    TStrand Strand = TStrand::tsboth;
    TAllowed Allowed = TAllowed::minorequal; // allsites scores candidates of any count
    TRecordSearchPath Path = TRecordSearchPath::Automatic;
    // Only each probe's fewest mismatches over its kept sites is wanted (the
    // coverage counts): a site whose free energy lies surely under the cutoff
    // is not scored, and no site is listed.
    bool FewestOnly = false;
};

// The probes grouped by word size for the record path, and all of them in
// one probe-side index; built once, then only read by every thread.
class TRecordSearchPlan {
public:
    TRecordSearchPlan(std::vector<TSearchProbe> Probes, const TSearchRules &Rules);

    struct TGroup {
        std::int32_t WordSize = 0;
        std::vector<std::size_t> Members; // into Probes(), by slot of Index
        std::vector<TProbeWords> Words;   // of each member
        std::size_t WordCount = 0;        // seed words of all members
    };
    const std::vector<TSearchProbe> &Probes() const { return FProbes; }
    const std::vector<TGroup> &Groups() const { return FGroups; }
    const TProbeSeedIndex &Index() const { return FIndex; }
    const TSearchRules &Rules() const { return FRules; }
    // Probes too degenerate to look up (TProbeWords::Scan), into Probes():
    // neither path finds them; they are scanned start by start.
    const std::vector<std::size_t> &Scanned() const { return FScanned; }
    // Whether a record of `Length` bases is searched by the probe path.
    bool ProbePath(std::size_t Length) const;

private:
    std::vector<TSearchProbe> FProbes;
    TSearchRules FRules;
    std::vector<TGroup> FGroups;
    TProbeSeedIndex FIndex;
    std::vector<std::size_t> FScanned;
};

// The sites of one probe in one record, as KefHybridization accepts them
// (every one: the caller chooses what to keep), in candidate order.
struct TProbeSites {
    std::int32_t Index = 0;
    std::vector<THybSite> Sites; // empty when the rules ask for the fewest mismatches only
    std::int32_t Fewest = 0;     // fewest mismatches of a site kept
};

// One thread's search: its own mismatch model, vote table and scratch.
class TRecordSearcher {
public:
    TRecordSearcher(const TRecordSearchPlan &Plan, const std::string &NNFile,
                    const std::string &NNInitFile);

    // The sites of every probe that has any in `Record`, by probe index.
    const std::vector<TProbeSites> &Search(std::string_view Record);
    TOligoMismatch &Model() { return FDna.OligoMismatch(); }

private:
    void SearchProbePath(std::string_view Record);
    void SearchRecordPath(const TRecordSearchPlan::TGroup &Group, std::string_view Record);
    void SearchScanned(std::string_view Record);
    void Verify(const TSearchProbe &Probe, std::string_view Record, TSitesList &Candidates);
    void VerifyFewest(std::size_t Slot, std::string_view Record, TSitesList &Candidates);
    bool SurelyUnderCutoff(std::size_t Slot, std::string_view Record, const TSite &Site) const;
    void Score(const TSearchProbe &Probe, std::string_view Record, TSitesList &Sites);

    const TRecordSearchPlan &FPlan;
    TDNAoligoMismatch FDna;
    bool FLoaded = false; // FDna holds the current record
    TVoteTable FVotes;
    TSitesList FSites;
    TSitesList FKept;                                       // candidates within the mismatches
    std::vector<std::pair<std::uint64_t, THybSite>> FKeyed; // sites by order key
    THybSitesList FHybSites;
    TSeedScratch FScratch;
    TWordIndex FIndex;
    std::vector<TProbeSites> FFound;
    // For the fewest-only rules: each plain probe's perfect duplex by step
    // (empty for other probes), and the most any other step adds.
    std::vector<std::vector<double>> FPerfectSteps;
    double FLargestStep = 0.0;
    std::vector<std::pair<std::int32_t, TSite>> FUnsure; // sites to score, by mismatches
    TSitesList FOne;
};

} // namespace quintrel
