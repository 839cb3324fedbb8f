// The database run: records in batches searched by every thread, their
// outputs written in file order by the main thread, coverage counted as the
// batches are written.
#include "engine/DatabaseRun.hpp"

#include "engine/CoverageTable.hpp"
#include "engine/ProgressLine.hpp"
#include "engine/SiteTables.hpp"
#include "hybrid/DegenerateSites.hpp"
#include "hybrid/SiteMismatches.hpp"
#include "sequence/Lineage.hpp"
#include "text/Errors.hpp"
#include "text/OutputWriter.hpp"
#include "text/Threads.hpp"
#include "thermo/OligoModel.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace quintrel {

namespace {
std::optional<TTaxonomyMap> ReadMapOf(const TDatabaseOptions &Options) {
    if (Options.TaxonomyFile.empty())
        return std::nullopt;
    return ReadTaxonomyMap(Options.TaxonomyFile);
}

TLineageGroups GroupsFrom(const TSequenceFile &Base, const TDatabaseOptions &Options,
                          const std::optional<TTaxonomyMap> &Map) {
    TLineageGroups groups;
    std::size_t named = 0;
    for (const TSequenceRecord &record : Base.Records) {
        if (Map) {
            const std::string *lineage = Map->Find(record.Name);
            named += lineage != nullptr ? 1 : 0;
            groups.AddRecord(lineage != nullptr ? std::string_view(*lineage) : std::string_view());
        } else {
            groups.AddRecord(HeaderLineage(record.Header));
        }
    }
    if (Map && named == 0)
        throw InputError(Options.TaxonomyFile, 0,
                         "the taxonomy map names no record of the database " +
                             Options.DatabaseFile);
    return groups;
}
} // namespace

TLineageGroups DatabaseGroups(const TSequenceFile &Base, const TDatabaseOptions &Options) {
    return GroupsFrom(Base, Options, ReadMapOf(Options));
}

TDatabase LoadDatabase(const TDatabaseOptions &Options) {
    // The map is read while the database is: both are large, and neither
    // needs the other until the groups are made.
    std::future<std::optional<TTaxonomyMap>> map;
    try {
        map = std::async(std::launch::async, ReadMapOf, std::cref(Options));
    } catch (const std::system_error &) {
        map = std::async(std::launch::deferred, ReadMapOf, std::cref(Options));
    }
    TDatabase database;
    // A fault of the database is told before one of the map.
    database.Base = ReadDatabase(Options.DatabaseFile);
    database.Groups = GroupsFrom(database.Base, Options, map.get());
    return database;
}

TSequenceFile ReadDatabase(const std::string &FileName) {
    TSequenceFile file = ReadSequenceFile(FileName);
    const TSequenceRecord &first = file.Records.front();
    if (file.Bases.empty() && file.Records.size() == 1 && first.Header.empty())
        throw InputError(FileName, 0, "the database is empty");
    if (!first.Header.starts_with('>'))
        throw InputError(FileName, 1,
                         "not a FASTA database: its first line is no header starting with \">\"");
    if (file.Bases.empty())
        throw InputError(FileName, 0, "the database's records hold no bases");
    return file;
}

namespace {

// What one record gives the coverage: an index hits it with at best Fewest mismatches.
struct THit {
    std::uint32_t Record = 0;
    std::uint32_t Index = 0;
    std::int32_t Fewest = 0;
};

// A run of records searched by one thread, and what it writes.
struct TBatch {
    std::size_t From = 0, To = 0; // records
    std::string Results, Missed;
    std::vector<TSiteRow> Rows;
    std::vector<THit> Hits;
    std::exception_ptr Failure;
    bool Done = false;
};

class TDatabaseRun {
public:
    TDatabaseRun(const TProbes &Probes, const TKEFparameters &P, const TDatabaseOptions &O,
                 std::ostream &Out)
        : FProbes(Probes), FP(P), FO(O), FOut(Out) {}
    void Run();

private:
    void AssignLineages();
    void PlanProbes();
    void MakeBatches();
    void Work(TRecordSearcher &searcher);
    void Search(TBatch &batch, TRecordSearcher &searcher) const;
    void RecordOutputs(std::size_t record, const std::vector<TProbeSites> &found,
                       TRecordSearcher &searcher, TBatch &batch) const;
    void ResultsBlock(std::size_t record, const std::vector<TProbeSites> &found,
                      std::string &text) const;
    void SiteRows(std::size_t record, const TProbeSites &probe, TRecordSearcher &searcher,
                  std::vector<TSiteRow> &rows) const;
    std::string LineageText(std::size_t record) const;
    void WriteBatch(TBatch &batch);
    void WriteSummaries();
    std::vector<TCoverageLabel> Labels() const;

    const TProbes &FProbes;
    const TKEFparameters &FP;
    const TDatabaseOptions &FO;
    std::ostream &FOut;
    TSequenceFile FBase;
    TLineageGroups FGroups;
    std::int64_t FInGroup = -1;
    std::vector<bool> FSentinel; // by probe index
    std::unique_ptr<TRecordSearchPlan> FPlan;
    std::unique_ptr<TCoverageCounts> FCounts;
    std::unique_ptr<OutputWriter> FResults, FCoverage, FMissed;
    std::unique_ptr<TSiteTables> FTables;
    std::vector<std::pair<std::size_t, std::size_t>> FRanges; // records of each batch
    // Batches in flight: slot b % window holds batch b.
    std::vector<TBatch> FSlots;
    std::size_t FNext = 0, FWritten = 0;
    bool FStopping = false;
    std::mutex FMutex;
    std::condition_variable FChanged;
};

void TDatabaseRun::AssignLineages() {
    if (FGroups.WithoutLineage() > 0 && (!FO.CoverageFile.empty() || !FO.InGroup.empty()))
        FOut << "Warning: " << FGroups.WithoutLineage() << " of " << FGroups.Records()
             << " records have no lineage and count in the group all only\n";
    if (!FO.InGroup.empty()) {
        FInGroup = FGroups.Find(SplitLineage(FO.InGroup));
        if (FInGroup < 0)
            throw InputError(FO.TaxonomyFile.empty() ? FO.DatabaseFile : FO.TaxonomyFile, 0,
                             "no record's lineage lies in the in-group \"" + FO.InGroup + "\"");
    }
}

void TDatabaseRun::PlanProbes() {
    std::vector<TSearchProbe> searched;
    for (std::size_t i = 0; i < FProbes.size(); ++i) {
        const std::string &probe = FProbes[i];
        const auto len = static_cast<std::int32_t>(probe.size());
        const bool sentinel = !probe.empty() && (probe[0] == 'X' || probe[0] == 'E');
        FSentinel.push_back(sentinel);
        const std::int32_t w = CalculateWordSize(len, FP.Mismatches);
        if (sentinel)
            continue;
        if (probe.empty())
            FOut << "Warning: probe " << i << " is empty and is not searched\n";
        else if (w == 0)
            FOut << "Warning: probe " << i << " is not searched: " << FP.Mismatches
                 << " mismatches leave no seed word in its " << len << " bases\n";
        else if (probe.size() > MaxOligoLength)
            FOut << "Warning: probe " << i << " is not searched: it has " << len
                 << " bases, more than the " << MaxOligoLength << " the energy model takes\n";
        else
            searched.push_back({static_cast<std::int32_t>(i), probe, w,
                                CalculateHitCutoff(len, w, FP.Mismatches)});
    }
    TSearchRules rules{FP.Mismatches, FP.GCutoff, FP.Strand, FP.Allowed, FO.Path};
    // Counts alone need no site: neither its bases nor its exact energy.
    rules.FewestOnly = FP.ResultsFile.empty() && FP.SitesFile.empty() && FP.BedFile.empty();
    FPlan = std::make_unique<TRecordSearchPlan>(std::move(searched), rules);
    for (std::size_t p : FPlan->Scanned()) {
        const TSearchProbe &probe = FPlan->Probes()[p];
        FOut << ScannedProbeWarning(static_cast<std::size_t>(probe.Index),
                                    ProbeWords(probe.Sequence, probe.WordSize));
    }
}

void TDatabaseRun::MakeBatches() {
    // Batches of some hundred kilobases: enough to share out among threads,
    // few enough in flight to keep the outputs waiting for their turn small.
    constexpr std::size_t kBatchBases = 1 << 18;
    std::size_t from = 0, bases = 0;
    for (std::size_t r = 0; r < FBase.Records.size(); ++r) {
        bases += FBase.Records[r].Length + 64;
        if (bases >= kBatchBases) {
            FRanges.emplace_back(from, r + 1);
            from = r + 1;
            bases = 0;
        }
    }
    if (from < FBase.Records.size())
        FRanges.emplace_back(from, FBase.Records.size());
}

} // namespace

namespace {

void TDatabaseRun::Run() {
    CheckRunFiles(FP, {{"coverage table", FO.CoverageFile}, {"missed records list", FO.MissedFile}},
                  {{"database", FO.DatabaseFile}, {"taxonomy file", FO.TaxonomyFile}});
    TDatabase database = LoadDatabase(FO);
    FBase = std::move(database.Base);
    FGroups = std::move(database.Groups);
    AssignLineages();
    PlanProbes();
    const std::size_t records = FBase.Records.size();
    if (!FP.ResultsFile.empty()) {
        FResults = std::make_unique<OutputWriter>(FP.ResultsFile);
        PrintHeader(*FResults, FP, records);
    }
    FTables = std::make_unique<TSiteTables>(FP.SitesFile, FP.BedFile,
                                            FP.Conditions.Temperature.has_value());
    if (!FO.CoverageFile.empty())
        FCoverage = std::make_unique<OutputWriter>(FO.CoverageFile);
    if (!FO.MissedFile.empty()) {
        FMissed = std::make_unique<OutputWriter>(FO.MissedFile);
        FMissed->WriteLine("probe_index\tprobe_name\trecord\tlineage");
    }
    if (FCoverage || FInGroup >= 0)
        FCounts = std::make_unique<TCoverageCounts>(FProbes.size(), FP.Mismatches, FGroups);
    FOut << "Searching " << records << " database records ... " << std::flush;
    MakeBatches();
    const std::size_t threads = ThreadsFor(FP.Threads);
    FSlots.resize(4 * threads);
    std::vector<std::unique_ptr<TRecordSearcher>> searchers;
    for (std::size_t i = 0; i < threads; ++i)
        searchers.push_back(std::make_unique<TRecordSearcher>(*FPlan, FP.NNFile, FP.NNInitFile));
    std::vector<std::thread> workers;
    TProgressLine progress(ProgressIfTerminal(), "record", records);
    auto stop = [&] {
        {
            std::lock_guard lock(FMutex);
            FStopping = true;
        }
        FChanged.notify_all();
        for (std::thread &t : workers)
            t.join();
        progress.Erase();
    };
    try {
        for (std::size_t i = 0; i < threads; ++i)
            workers.emplace_back([this, &searchers, i] { Work(*searchers[i]); });
        while (FWritten < FRanges.size()) {
            TBatch batch;
            {
                std::unique_lock lock(FMutex);
                TBatch &slot = FSlots[FWritten % FSlots.size()];
                if (!FChanged.wait_for(lock, std::chrono::milliseconds(250),
                                       [&] { return slot.Done; })) {
                    lock.unlock();
                    progress.Show(FWritten == 0 ? 0 : FRanges[FWritten - 1].second,
                                  static_cast<double>(FWritten) / FRanges.size());
                    continue;
                }
                batch = std::move(slot);
                slot = TBatch();
                ++FWritten;
            }
            FChanged.notify_all();
            WriteBatch(batch);
            progress.Show(batch.To, static_cast<double>(batch.To) / records);
        }
    } catch (...) {
        stop();
        throw;
    }
    stop();
    FOut << "OK \n";
    WriteSummaries();
    FTables->Commit({FResults.get(), FCoverage.get(), FMissed.get()});
}

void TDatabaseRun::Work(TRecordSearcher &searcher) {
    for (;;) {
        std::size_t b = 0;
        {
            std::unique_lock lock(FMutex);
            FChanged.wait(lock, [&] {
                return FStopping || FNext >= FRanges.size() || FNext < FWritten + FSlots.size();
            });
            if (FStopping || FNext >= FRanges.size())
                return;
            b = FNext++;
        }
        TBatch batch;
        batch.From = FRanges[b].first;
        batch.To = FRanges[b].second;
        try {
            Search(batch, searcher);
        } catch (...) {
            batch.Failure = std::current_exception();
        }
        batch.Done = true;
        {
            std::lock_guard lock(FMutex);
            FSlots[b % FSlots.size()] = std::move(batch);
        }
        FChanged.notify_all();
    }
}

void TDatabaseRun::Search(TBatch &batch, TRecordSearcher &searcher) const {
    for (std::size_t r = batch.From; r < batch.To; ++r) {
        const std::string_view bases = FBase.RecordBases(FBase.Records[r]);
        RecordOutputs(r, searcher.Search(bases), searcher, batch);
    }
}

// The sites of a probe that its outputs show: with -STORAGE stable only the
// first of the lowest energy, then those -ALLOWED lets through.
std::vector<const THybSite *> ShownSites(const TKEFparameters &P, const std::string &probe,
                                         const std::vector<THybSite> &sites) {
    std::vector<const THybSite *> shown;
    for (const THybSite &site : sites)
        if (P.ResultStorage == TResultStorage::rsAllSites || shown.empty())
            shown.push_back(&site);
        else if (site.G < shown.front()->G)
            shown.front() = &site;
    std::erase_if(shown, [&](const THybSite *site) {
        return !IncludeSite(P.Allowed, Compare(probe, site->Sequence), P.Mismatches);
    });
    return shown;
}

void TDatabaseRun::RecordOutputs(std::size_t record, const std::vector<TProbeSites> &found,
                                 TRecordSearcher &searcher, TBatch &batch) const {
    const std::size_t hitsBefore = batch.Hits.size();
    if (FCounts)
        for (const TProbeSites &probe : found) {
            const std::int32_t fewest = probe.Fewest;
            if (fewest <= FP.Mismatches)
                batch.Hits.push_back({static_cast<std::uint32_t>(record),
                                      static_cast<std::uint32_t>(probe.Index), fewest});
        }
    if (FMissed && FInGroup >= 0) {
        const auto groups = FGroups.GroupsOf(record);
        if (std::find(groups.begin(), groups.end(), static_cast<std::uint32_t>(FInGroup)) !=
            groups.end()) {
            const TSequenceRecord &rec = FBase.Records[record];
            std::size_t next = hitsBefore;
            for (std::size_t i = 0; i < FProbes.size(); ++i) {
                if (next < batch.Hits.size() && batch.Hits[next].Index == i) {
                    ++next;
                    continue;
                }
                const std::string name = i < FP.ProbeNames.size() ? FP.ProbeNames[i] : "";
                batch.Missed += std::to_string(i) + '\t' + name + '\t' + rec.Name + '\t' +
                                LineageText(record) + '\n';
            }
        }
    }
    if (FResults)
        ResultsBlock(record, found, batch.Results);
    if (FTables->Wanted())
        for (const TProbeSites &probe : found)
            SiteRows(record, probe, searcher, batch.Rows);
}

} // namespace

namespace {

std::string TDatabaseRun::LineageText(std::size_t record) const {
    const auto groups = FGroups.GroupsOf(record);
    return groups.size() > 1 ? FGroups.Name(groups.back()) : std::string();
}

void TDatabaseRun::ResultsBlock(std::size_t record, const std::vector<TProbeSites> &found,
                                std::string &text) const {
    const TSequenceRecord &rec = FBase.Records[record];
    text += rec.Header + '\n' + std::to_string(rec.Length) + '\n' + FO.DatabaseFile + '\n';
    auto next = found.begin();
    for (std::size_t i = 0; i < FProbes.size(); ++i) {
        const auto noProbe = static_cast<std::int32_t>(i);
        const std::string &probe = FProbes[i];
        if (FSentinel[i]) {
            text += SentinelLine(noProbe, probe) + '\n';
            continue;
        }
        if (next == found.end() || next->Index != noProbe)
            continue;
        std::string longLine;
        std::int32_t sites = 0;
        for (const THybSite *site : ShownSites(FP, probe, (next++)->Sites)) {
            const char strand = site->Strand == TStrand::tsDirect ? 'd' : 'c';
            AppendSiteGroup(longLine, FP.ResultsFormat, noProbe, probe,
                            std::to_string(site->Position) + strand, site->Sequence, site->G);
            ++sites;
        }
        if (sites > 0)
            text += SiteLine(FP.ResultsFormat, sites, noProbe, probe, longLine) + '\n';
    }
}

void TDatabaseRun::SiteRows(std::size_t record, const TProbeSites &probe, TRecordSearcher &searcher,
                            std::vector<TSiteRow> &rows) const {
    const TSequenceRecord &rec = FBase.Records[record];
    const std::string &sequence = FProbes[static_cast<std::size_t>(probe.Index)];
    const auto index = static_cast<std::size_t>(probe.Index);
    for (const THybSite *site : ShownSites(FP, sequence, probe.Sites)) {
        TSiteRow row;
        row.TargetFile = FO.DatabaseFile;
        row.Record = rec.Name;
        row.ProbeIndex = probe.Index;
        row.ProbeName = index < FP.ProbeNames.size() ? FP.ProbeNames[index] : std::string();
        row.Probe = sequence;
        row.Strand = site->Strand == TStrand::tsDirect ? '+' : '-';
        ForwardSpan(site->Strand, site->Position, static_cast<std::int64_t>(sequence.size()),
                    static_cast<std::int64_t>(rec.Length), row.Start, row.End);
        row.Mismatches = Compare(sequence, site->Sequence);
        row.Site = site->Sequence;
        row.G = site->G;
        SiteThermodynamics(searcher.Model(), ScoredProbe(searcher.Model(), sequence, site->Sequence),
                           FP.Conditions, FP.Conc, row);
        rows.push_back(std::move(row));
    }
}

void TDatabaseRun::WriteBatch(TBatch &batch) {
    if (batch.Failure)
        std::rethrow_exception(batch.Failure);
    if (FResults)
        FResults->Write(batch.Results);
    FTables->Write(batch.Rows);
    if (FMissed)
        FMissed->Write(batch.Missed);
    if (FCounts)
        for (const THit &hit : batch.Hits)
            FCounts->Add(hit.Record, hit.Index, hit.Fewest);
}

std::vector<TCoverageLabel> TDatabaseRun::Labels() const {
    std::vector<TCoverageLabel> labels;
    for (std::size_t i = 0; i < FProbes.size(); ++i)
        labels.push_back({i < FP.ProbeNames.size() ? FP.ProbeNames[i] : std::string(), FProbes[i]});
    return labels;
}

void TDatabaseRun::WriteSummaries() {
    if (FCoverage) {
        FCoverage->WriteLine(CoverageHeader(FP.Mismatches));
        WriteCoverageRows(
            *FCounts, Labels(), [this](std::string_view text) { FCoverage->Write(text); },
            ThreadsFor(FP.Threads));
    }
    if (FInGroup >= 0)
        WriteInGroupSummary(*FCounts, Labels(), static_cast<std::size_t>(FInGroup), FOut);
}

} // namespace

void RunKefDatabase(const TProbes &Probes, const TKEFparameters &KEFparameters,
                    const TDatabaseOptions &Options, std::ostream &Out) {
    TDatabaseRun(Probes, KEFparameters, Options, Out).Run();
}

} // namespace quintrel
