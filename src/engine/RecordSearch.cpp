// Path choice, both search paths over one record, and the one verification
// of their candidates.
#include "engine/RecordSearch.hpp"

#include <algorithm>
#include <map>

namespace quintrel {

TRecordSearchPlan::TRecordSearchPlan(std::vector<TSearchProbe> Probes, const TSearchRules &Rules)
    : FProbes(std::move(Probes)), FRules(Rules),
      // Only the vote search finds the candidates of more mismatches, which
      // allsites scores; the pieces find the others with fewer lookups.
      FIndex(Rules.Strand,
             Rules.Allowed == TAllowed::allsites ? TSeedRule::Votes : TSeedRule::Pieces,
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
    : FPlan(Plan), FDna(NNFile, NNInitFile) {}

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
        Verify(FPlan.Probes()[slot], Record, candidates);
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
            Verify(probe, Record, FSites);
    }
}

void TRecordSearcher::SearchScanned(std::string_view Record) {
    for (std::size_t p : FPlan.Scanned()) {
        const TSearchProbe &probe = FPlan.Probes()[p];
        FSites.Clear();
        ScanProbe(probe.Sequence, Record, probe.WordSize, probe.HitCutoff, FPlan.Rules().Strand,
                  FSites);
        if (FSites.Count() > 0)
            Verify(probe, Record, FSites);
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
    TSitesList &kept = rules.Allowed != TAllowed::allsites ? FKept : Candidates;
    if (!FLoaded) {
        FDna.SetSequence(std::string(Record));
        FLoaded = true;
    }
    FHybSites.Clear();
    KefHybridization(FDna, kept, Probe.Sequence, Probe.Index, rules.Mismatches, rules.GCutoff,
                     rules.Allowed, TResultStorage::rsAllSites, FHybSites);
    if (FHybSites.Count() == 0)
        return;
    TProbeSites found{Probe.Index, {}};
    for (FHybSites.First(); FHybSites.Status() != linked::TStatus::EOL; FHybSites.Next())
        found.Sites.push_back(FHybSites.GetSite());
    FFound.push_back(std::move(found));
}

} // namespace quintrel
