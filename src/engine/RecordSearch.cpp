// Path choice, both search paths over one record, and the one verification
// of their candidates.
#include "engine/RecordSearch.hpp"

#include "hybrid/SiteMismatches.hpp"
#include "sequence/PairingRule.hpp"
#include "thermo/OligoMismatch.hpp"

#include <algorithm>
#include <climits>
#include <map>

namespace quintrel {

namespace {
TSeedRule PiecesOrPairs(const std::vector<TSearchProbe> &Probes, const TSearchRules &Rules) {
    std::vector<std::string> sequences;
    for (const TSearchProbe &probe : Probes)
        sequences.push_back(probe.Sequence);
    return CheaperSeedRule(sequences, Rules.Mismatches, Rules.Strand);
}
} // namespace

TRecordSearchPlan::TRecordSearchPlan(std::vector<TSearchProbe> Probes, const TSearchRules &Rules)
    : FProbes(std::move(Probes)), FRules(Rules),
      // Only the vote search finds the candidates of more mismatches, which
      // allsites scores; the pieces find the others with fewer lookups.
      FIndex(Rules.Strand,
             Rules.Allowed == TAllowed::allsites ? TSeedRule::Votes : PiecesOrPairs(FProbes, Rules),
             Rules.Mismatches) {
    std::map<std::int32_t, std::size_t> groupOf;
    for (std::size_t p = 0; p < FProbes.size(); ++p) {
        const TSearchProbe &probe = FProbes[p];
        auto [it, fresh] = groupOf.try_emplace(probe.WordSize, FGroups.size());
        if (fresh)
            FGroups.push_back({probe.WordSize, {}, {}, 0});
        TGroup &group = FGroups[it->second];
        group.Members.push_back(p);
        group.Words.push_back(ProbeWords(probe.Sequence, probe.WordSize));
        group.WordCount += group.Words.back().Direct.size();
        if (group.Words.back().Scan)
            FScanned.push_back(p);
        FIndex.Add(probe.Sequence, probe.HitCutoff, group.Words.back());
    }
    FIndex.Finish();
}

bool TRecordSearchPlan::ProbePath(std::size_t Length) const {
    if (FRules.Path != TRecordSearchPath::Automatic)
        return FRules.Path == TRecordSearchPath::ProbeIndex;
    // Work in units of one base streamed, weights measured on rRNA records
    // and a bacterial genome: the probe path streams every base and sorts its
    // votes by probe; the record path sorts the record's words into an index,
    // then looks up every probe word and counts its votes probe by probe.
    const double n = static_cast<double>(Length);
    const double votes = n * FIndex.VotesPerBase();
    const double probeSide = n * static_cast<double>(FIndex.SeedSizes()) + 3.0 * votes;
    double recordSide = votes;
    for (const TGroup &group : FGroups)
        recordSide += 6.0 * n + 4.0 * static_cast<double>(group.WordCount);
    return probeSide <= recordSide;
}

TRecordSearcher::TRecordSearcher(const TRecordSearchPlan &Plan, const std::string &NNFile,
                                 const std::string &NNInitFile)
    : FPlan(Plan), FDna(NNFile, NNInitFile) {
    if (!Plan.Rules().FewestOnly || Plan.Rules().Allowed == TAllowed::allsites)
        return;
    FLargestStep = Model().LargestStepGibbs();
    for (const TSearchProbe &probe : Plan.Probes())
        FPerfectSteps.push_back(IsPlainProbe(probe.Sequence)
                                    ? Model().PerfectStepGibbs(probe.Sequence)
                                    : std::vector<double>{});
}

const std::vector<TProbeSites> &TRecordSearcher::Search(std::string_view Record) {
    FFound.clear();
    FLoaded = false;
    const auto &groups = FPlan.Groups();
    const bool probePath = FPlan.ProbePath(Record.size());
    if (probePath)
        SearchProbePath(Record);
    else
        for (const TRecordSearchPlan::TGroup &group : groups)
            SearchRecordPath(group, Record);
    SearchScanned(Record);
    if (groups.size() > 1 || !FPlan.Scanned().empty())
        std::sort(FFound.begin(), FFound.end(),
                  [](const TProbeSites &a, const TProbeSites &b) { return a.Index < b.Index; });
    return FFound;
}

void TRecordSearcher::SearchProbePath(std::string_view Record) {
    // Slots are taken in probe order.
    const TProbeSeedIndex &index = FPlan.Index();
    index.Search(Record, FScratch, FSites, [&](std::size_t slot, TSitesList &candidates) {
        const std::size_t before = FFound.size();
        VerifyFewest(slot, Record, candidates);
        if (FFound.size() == before || FFound.back().Sites.size() < 2)
            return;
        FKeyed.clear();
        for (THybSite &site : FFound.back().Sites)
            FKeyed.emplace_back(index.OrderKey(Record, slot, TSite{site.Position, site.Strand}),
                                std::move(site));
        std::sort(FKeyed.begin(), FKeyed.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        FFound.back().Sites.clear();
        for (auto &keyed : FKeyed)
            FFound.back().Sites.push_back(std::move(keyed.second));
    });
}

void TRecordSearcher::SearchRecordPath(const TRecordSearchPlan::TGroup &Group,
                                       std::string_view Record) {
    if (Record.size() < static_cast<std::size_t>(Group.WordSize))
        return;
    FIndex.Build(Record, Group.WordSize);
    const auto length = static_cast<std::int32_t>(Record.size());
    for (std::size_t m = 0; m < Group.Members.size(); ++m) {
        const TSearchProbe &probe = FPlan.Probes()[Group.Members[m]];
        if (Group.Words[m].Scan)
            continue; // SearchScanned's
        FSites.Clear();
        HashProbe(FVotes, probe.Sequence, Group.Words[m], FIndex, length, probe.HitCutoff,
                  FPlan.Rules().Strand, FSites);
        if (FSites.Count() > 0)
            VerifyFewest(Group.Members[m], Record, FSites);
    }
}

void TRecordSearcher::SearchScanned(std::string_view Record) {
    for (std::size_t p : FPlan.Scanned()) {
        const TSearchProbe &probe = FPlan.Probes()[p];
        FSites.Clear();
        ScanProbe(probe.Sequence, Record, probe.WordSize, probe.HitCutoff, FPlan.Rules().Strand,
                  FSites);
        if (FSites.Count() > 0)
            VerifyFewest(p, Record, FSites);
    }
}

// The one check of a probe's candidates, whichever path found them: the
// mismatch count, then the free energy under the model, as in every run.
void TRecordSearcher::Verify(const TSearchProbe &Probe, std::string_view Record,
                             TSitesList &Candidates) {
    const TSearchRules &rules = FPlan.Rules();
    if (rules.Allowed != TAllowed::allsites) {
        FKept.Clear();
        for (Candidates.First(); Candidates.Status() != linked::TStatus::EOL; Candidates.Next())
            if (PairingMismatches(Record, Probe.Sequence, Candidates.GetSite()) <= rules.Mismatches)
                FKept.Insert(Candidates.GetSite());
        if (FKept.Count() == 0)
            return;
    }
    Score(Probe, Record, rules.Allowed != TAllowed::allsites ? FKept : Candidates);
}

void TRecordSearcher::Score(const TSearchProbe &Probe, std::string_view Record,
                            TSitesList &Sites) {
    const TSearchRules &rules = FPlan.Rules();
    if (!FLoaded) {
        FDna.SetSequence(std::string(Record));
        FLoaded = true;
    }
    FHybSites.Clear();
    KefHybridization(FDna, Sites, Probe.Sequence, Probe.Index, rules.Mismatches, rules.GCutoff,
                     rules.Allowed, TResultStorage::rsAllSites, FHybSites);
    if (FHybSites.Count() == 0)
        return;
    TProbeSites found{Probe.Index, {}, INT32_MAX};
    for (FHybSites.First(); FHybSites.Status() != linked::TStatus::EOL; FHybSites.Next()) {
        found.Sites.push_back(FHybSites.GetSite());
        found.Fewest = std::min(found.Fewest, Compare(Probe.Sequence, found.Sites.back().Sequence));
    }
    if (rules.FewestOnly)
        found.Sites.clear();
    FFound.push_back(std::move(found));
}

// With the fewest-only rules, a plain probe's candidates are taken in order
// of mismatches, and one is scored only when no bound of its free energy
// settles it: with the usual cutoffs nearly no site of a probe of 15 bases
// or more is scored at all.
void TRecordSearcher::VerifyFewest(std::size_t Slot, std::string_view Record,
                                   TSitesList &Candidates) {
    const TSearchProbe &probe = FPlan.Probes()[Slot];
    if (FPerfectSteps.empty() || FPerfectSteps[Slot].empty()) {
        Verify(probe, Record, Candidates);
        return;
    }
    const std::int32_t m = FPlan.Rules().Mismatches;
    std::int32_t fewest = m + 1;
    FUnsure.clear();
    for (Candidates.First(); Candidates.Status() != linked::TStatus::EOL; Candidates.Next()) {
        const TSite site = Candidates.GetSite();
        const std::int32_t k = PairingMismatches(Record, probe.Sequence, site);
        if (k >= fewest)
            continue;
        if (SurelyUnderCutoff(Slot, Record, site))
            fewest = k;
        else
            FUnsure.emplace_back(k, site);
    }
    std::stable_sort(FUnsure.begin(), FUnsure.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[k, site] : FUnsure) {
        if (k >= fewest)
            break;
        FOne.Clear();
        FOne.Insert(site);
        const std::size_t before = FFound.size();
        Score(probe, Record, FOne);
        if (FFound.size() > before) {
            FFound.pop_back();
            fewest = k;
        }
    }
    if (fewest <= m)
        FFound.push_back(TProbeSites{probe.Index, {}, fewest});
}

// The free energy the model gives the site is at most the perfect duplex's
// steps that pair at both ends plus the most each other step can add; a
// small margin keeps the sum's rounding from deciding.
bool TRecordSearcher::SurelyUnderCutoff(std::size_t Slot, std::string_view Record,
                                        const TSite &Site) const {
    const std::string &probe = FPlan.Probes()[Slot].Sequence;
    const std::vector<double> &steps = FPerfectSteps[Slot];
    const std::size_t len = probe.size();
    const bool direct = Site.Strand == TStrand::tsDirect;
    const std::size_t at = direct ? static_cast<std::size_t>(Site.Position) - 1
                                  : Record.size() - static_cast<std::size_t>(Site.Position) - len + 1;
    const char *section = Record.data() + at;
    const auto pairs = [&](std::size_t i) {
        return direct ? PairsWithTarget(probe[i], section[i])
                      : PairsWithSite(probe[i], section[len - 1 - i]);
    };
    double bound = 0.0;
    bool previous = pairs(0);
    for (std::size_t n = 1; n < len; ++n) {
        const bool here = pairs(n);
        bound += previous && here ? steps[n - 1] : FLargestStep;
        previous = here;
    }
    constexpr double kMargin = 1e-6;
    return bound + kMargin < FPlan.Rules().GCutoff;
}

} // namespace quintrel
