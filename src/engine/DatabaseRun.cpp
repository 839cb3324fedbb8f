// The database run: the records searched in batches by every thread as they
// are read, their outputs written in file order by the main thread, groups
// and coverage counted as the batches are written.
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
#include <memory>
#include <mutex>
#include <thread>

namespace quintrel {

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
    std::string Results;
    std::vector<TSiteRow> Rows;
    std::vector<THit> Hits; // by record, then index
    std::exception_ptr Failure;
    bool Done = false;
};

class TDatabaseRun {
public:
    TDatabaseRun(const TProbes &Probes, const TKEFparameters &P, const TDatabaseOptions &O,
                 std::ostream &Out)
        : FProbes(Probes), FP(P), FO(O), FOut(Out) {}
    // The reader calls back into the run: it ends before the run does.
    ~TDatabaseRun() { FStream.reset(); }
    TDatabaseRun(const TDatabaseRun &) = delete;
    TDatabaseRun &operator=(const TDatabaseRun &) = delete;
    void Run();

private:
    void PlanProbes();
    void OpenOutputs();
    void OnRecords(std::size_t Complete, bool Finished);
    void Work(TRecordSearcher &searcher);
    void Search(TBatch &batch, TRecordSearcher &searcher) const;
    void RecordOutputs(std::size_t record, const std::vector<TProbeSites> &found,
                       TRecordSearcher &searcher, TBatch &batch) const;
    void ResultsBlock(std::size_t record, const std::vector<TProbeSites> &found,
                      std::string &text) const;
    void SiteRows(std::size_t record, const TProbeSites &probe, TRecordSearcher &searcher,
                  std::vector<TSiteRow> &rows) const;
    void WriteAll(TProgressLine &progress);
    void WaitForRead();
    void FinishRead();
    void WriteBatch(TBatch &batch);
    void CountBatches(bool wait);
    void MissedRecords(const TBatch &batch);
    std::string LineageText(std::size_t record) const;
    void CheckLineages();
    void WriteSummaries();
    std::vector<TCoverageLabel> Labels() const;

    const TProbes &FProbes;
    const TKEFparameters &FP;
    const TDatabaseOptions &FO;
    std::ostream &FOut;
    std::unique_ptr<TRecordStream> FStream;
    std::unique_ptr<TRecordLineages> FLineages;
    std::vector<TBatch> FCounting; // written, and waiting for the map to be counted
    // Made by the main thread as the batches are written, record by record.
    TLineageGroups FGroups;
    std::int64_t FInGroup = -1;
    std::vector<bool> FSentinel;             // by probe index
    std::unique_ptr<TRecordSearchPlan> FPlan;
    std::unique_ptr<TCoverageCounts> FCounts;
    std::unique_ptr<OutputWriter> FResults, FCoverage, FMissed;
    std::unique_ptr<TSiteTables> FTables;
    // Under FMutex: the batches cut from the records read so far (records
    // [FBatched, ...) are not in one yet), and whether the reading is over.
    std::vector<std::pair<std::size_t, std::size_t>> FRanges;
    std::size_t FBatched = 0;
    bool FReadDone = false;
    bool FFirstChecked = false;
    // Batches in flight: slot b % window holds batch b.
    std::vector<TBatch> FSlots;
    std::size_t FNext = 0, FWritten = 0;
    bool FStopping = false;
    std::mutex FMutex;
    std::condition_variable FChanged;
};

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

void TDatabaseRun::OpenOutputs() {
    FTables = std::make_unique<TSiteTables>(FP.SitesFile, FP.BedFile,
                                            FP.Conditions.Temperature.has_value());
    if (!FO.CoverageFile.empty())
        FCoverage = std::make_unique<OutputWriter>(FO.CoverageFile);
    if (!FO.MissedFile.empty()) {
        FMissed = std::make_unique<OutputWriter>(FO.MissedFile);
        FMissed->WriteLine("probe_index\tprobe_name\trecord\tlineage");
    }
    if (FCoverage || !FO.InGroup.empty())
        FCounts = std::make_unique<TCoverageCounts>(FProbes.size(), FP.Mismatches, FGroups);
}

// On the reader's thread: the records complete so far are cut into batches
// of some hundred kilobases, enough to share out among threads and few
// enough in flight to keep the outputs waiting for their turn small.
void TDatabaseRun::OnRecords(std::size_t Complete, bool Finished) {
    constexpr std::size_t kBatchBases = 1 << 18;
    std::exception_ptr fault;
    {
        std::lock_guard lock(FMutex);
        if (!FFirstChecked && FStream->FirstLine() != nullptr) {
            FFirstChecked = true;
            try {
                CheckDatabaseFirstLine(FO.DatabaseFile, *FStream->FirstLine());
            } catch (...) {
                fault = std::current_exception();
            }
        }
        std::size_t bases = 0;
        for (std::size_t r = FBatched; r < Complete && !fault; ++r) {
            bases += FStream->Record(r).Length + 64;
            if (bases >= kBatchBases) {
                FRanges.emplace_back(FBatched, r + 1);
                FBatched = r + 1;
                bases = 0;
            }
        }
        if (Finished && FBatched < Complete && !fault) {
            FRanges.emplace_back(FBatched, Complete);
            FBatched = Complete;
        }
        // The last call says so even when it brings a fault: the run then
        // takes the fault from the stream.
        FReadDone = Finished;
    }
    FChanged.notify_all();
    if (fault)
        std::rethrow_exception(fault);
}

void TDatabaseRun::Run() {
    CheckRunFiles(FP, {{"coverage table", FO.CoverageFile}, {"missed records list", FO.MissedFile}},
                  {{"database", FO.DatabaseFile}, {"taxonomy file", FO.TaxonomyFile}});
    // The map is read while the database is: both are large, and neither
    // needs the other until the first batch is counted.
    FLineages = std::make_unique<TRecordLineages>(FO, FGroups);
    PlanProbes();
    OpenOutputs();
    FStream = std::make_unique<TRecordStream>(
        FO.DatabaseFile, [this](std::size_t complete, bool finished) { OnRecords(complete, finished); });
    FOut << "Searching the database records ... " << std::flush;
    const std::size_t threads = ThreadsFor(FP.Threads);
    FSlots.resize(4 * threads);
    std::vector<std::unique_ptr<TRecordSearcher>> searchers;
    for (std::size_t i = 0; i < threads; ++i)
        searchers.push_back(std::make_unique<TRecordSearcher>(*FPlan, FP.NNFile, FP.NNInitFile));
    std::vector<std::thread> workers;
    TProgressLine progress(ProgressIfTerminal(), "record", 0);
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
        FStream->Start();
        if (!FP.ResultsFile.empty()) {
            // Its header counts the records: the search goes on meanwhile.
            WaitForRead();
            FResults = std::make_unique<OutputWriter>(FP.ResultsFile);
            PrintHeader(*FResults, FP, FStream->Complete());
        }
        WriteAll(progress);
        FinishRead();
        CountBatches(true);
    } catch (...) {
        stop();
        throw;
    }
    stop();
    CheckLineages();
    FOut << "OK: " << FStream->Complete() << " records\n";
    WriteSummaries();
    FTables->Commit({FResults.get(), FCoverage.get(), FMissed.get()});
}

void TDatabaseRun::WaitForRead() {
    {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [&] { return FReadDone; });
    }
    FinishRead();
}

// The database's own faults, told before any other.
void TDatabaseRun::FinishRead() {
    FStream->Finish();
    CheckDatabaseContents(FO.DatabaseFile, FStream->Complete(), FStream->Record(0).Header,
                          FStream->TotalBases());
}

void TDatabaseRun::WriteAll(TProgressLine &progress) {
    // The part of the text behind the records written tells the time left.
    const auto show = [&](std::size_t records) {
        const double size = static_cast<double>(std::max<std::size_t>(1, FStream->TextSize()));
        const double done =
            records == 0 ? 0.0
                         : static_cast<double>(FStream->Record(records - 1).Start +
                                               FStream->Record(records - 1).Length);
        progress.Show(records, std::min(1.0, done / size));
    };
    for (;;) {
        TBatch batch;
        {
            std::unique_lock lock(FMutex);
            TBatch &slot = FSlots[FWritten % FSlots.size()];
            const auto ready = [&] {
                return slot.Done || (FReadDone && FWritten >= FRanges.size());
            };
            if (!FChanged.wait_for(lock, std::chrono::milliseconds(250), ready)) {
                const std::size_t done = FWritten == 0 ? 0 : FRanges[FWritten - 1].second;
                lock.unlock();
                show(done);
                continue;
            }
            if (!slot.Done)
                return; // every batch is written
            batch = std::move(slot);
            slot = TBatch();
            ++FWritten;
        }
        FChanged.notify_all();
        WriteBatch(batch);
        show(batch.To);
    }
}

void TDatabaseRun::Work(TRecordSearcher &searcher) {
    for (;;) {
        std::size_t b = 0;
        TBatch batch;
        {
            std::unique_lock lock(FMutex);
            FChanged.wait(lock, [&] {
                return FStopping || (FReadDone && FNext >= FRanges.size()) ||
                       (FNext < FRanges.size() && FNext < FWritten + FSlots.size());
            });
            if (FStopping || FNext >= FRanges.size())
                return;
            b = FNext++;
            batch.From = FRanges[b].first;
            batch.To = FRanges[b].second;
        }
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
        const std::string_view bases = FStream->Bases(FStream->Record(r));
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
    if (FCounts || FMissed)
        for (const TProbeSites &probe : found)
            if (probe.Fewest <= FP.Mismatches)
                batch.Hits.push_back({static_cast<std::uint32_t>(record),
                                      static_cast<std::uint32_t>(probe.Index), probe.Fewest});
    if (FP.ResultsFile.size() > 0)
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
    const TSequenceRecord &rec = FStream->Record(record);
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
    const TSequenceRecord &rec = FStream->Record(record);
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
    // The groups wait for the map, and the counts for the groups; the search
    // and the other outputs do not.
    batch.Results.clear();
    batch.Rows.clear();
    FCounting.push_back(std::move(batch));
    CountBatches(false);
}

// The batches written and not yet counted, in file order, once the map is in
// (`wait`: once it is, and every record): their records join their groups,
// their hits are counted, their missed records listed.
void TDatabaseRun::CountBatches(bool wait) {
    if (FCounting.empty() && !wait)
        return;
    const std::size_t end = FCounting.empty() ? FStream->Complete() : FCounting.back().To;
    if (!FLineages->Add([this](std::size_t r) -> const TSequenceRecord & { return FStream->Record(r); },
                        end, wait))
        return;
    if (FCounts)
        FCounts->Fit();
    if (FInGroup < 0 && !FO.InGroup.empty())
        FInGroup = FGroups.Find(SplitLineage(FO.InGroup));
    for (const TBatch &batch : FCounting) {
        if (FCounts)
            for (const THit &hit : batch.Hits)
                FCounts->Add(hit.Record, hit.Index, hit.Fewest);
        if (FMissed)
            MissedRecords(batch);
    }
    FCounting.clear();
}

// The in-group records of the batch that each probe misses.
void TDatabaseRun::MissedRecords(const TBatch &batch) {
    if (FInGroup < 0)
        return;
    std::string text;
    auto hit = batch.Hits.begin();
    for (std::size_t r = batch.From; r < batch.To; ++r) {
        const auto groups = FGroups.GroupsOf(r);
        const bool inside = std::find(groups.begin(), groups.end(),
                                      static_cast<std::uint32_t>(FInGroup)) != groups.end();
        for (std::size_t i = 0; i < FProbes.size(); ++i) {
            if (hit != batch.Hits.end() && hit->Record == r && hit->Index == i) {
                ++hit;
                continue;
            }
            if (inside)
                text += std::to_string(i) + '\t' + (i < FP.ProbeNames.size() ? FP.ProbeNames[i] : "") +
                        '\t' + FStream->Record(r).Name + '\t' + LineageText(r) + '\n';
        }
        while (hit != batch.Hits.end() && hit->Record == r)
            ++hit;
    }
    FMissed->Write(text);
}

// What can only be said of the lineages once every record is in its groups.
void TDatabaseRun::CheckLineages() {
    FLineages->CheckNamed();
    if (!FO.InGroup.empty() && FInGroup < 0)
        throw InputError(FO.TaxonomyFile.empty() ? FO.DatabaseFile : FO.TaxonomyFile, 0,
                         "no record's lineage lies in the in-group \"" + FO.InGroup + "\"");
    if (FGroups.WithoutLineage() > 0 && (!FO.CoverageFile.empty() || !FO.InGroup.empty()))
        FOut << "Warning: " << FGroups.WithoutLineage() << " of " << FGroups.Records()
             << " records have no lineage and count in the group all only\n";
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
