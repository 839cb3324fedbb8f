// The primer-pair driver: targets one after the other, each in batches of
// records. A batch is searched on every thread while the one before it is
// written, then its sites are paired and its rows laid out on every thread;
// the rows are written in record order.
#include "engine/PairRun.hpp"

#include "engine/AmpliconTables.hpp"
#include "engine/PrimerSites.hpp"
#include "engine/ProgressLine.hpp"
#include "engine/TargetRecords.hpp"
#include "sequence/SequenceFile.hpp"
#include "text/FileIdentity.hpp"
#include "text/Threads.hpp"
#include "thermo/EnergyFileChecks.hpp"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace quintrel {

namespace {

// Bases of a batch: bounds the sites held at once.
constexpr std::size_t kBatchBases = std::size_t{8} << 20;
// Records a thread pairs and lays out at a time.
constexpr std::size_t kLayoutRecords = 64;

struct TPairPrimers {
    std::size_t Forward = 0, Reverse = 0; // in the plan
    bool Searched = true;
};

// What a pair made in one record of a batch.
struct TMade {
    std::size_t Slot = 0, Pair = 0;
    std::int64_t Products = 0;
    std::int32_t Fewest = 0; // mismatches of its best product, each judged by its worse primer
};

// What a pair made in a record of a database, for its coverage.
struct TMadeIn {
    std::size_t Record = 0, Pair = 0;
    std::int32_t Fewest = 0;
};

// The output of a run of records of a batch, laid out by one thread.
struct TLayout {
    std::string Table, Fasta;
    std::vector<TMade> Made;
};

// A run of a record's bases searched by one thread: its sites lie in
// Found[Thread][Begin, End) of the batch.
struct TPiece {
    std::size_t Slot = 0;
    std::int64_t From = 0, To = 0;
    std::size_t Thread = 0, Begin = 0, End = 0;
};

// Records searched together. A batch is cleared and used again, so that its
// buffers are allocated once in a run.
struct TBatch {
    std::vector<std::size_t> Records;
    std::vector<TPiece> Pieces;                  // by slot, then From
    std::vector<std::size_t> FirstPiece;         // by slot, then one past the last piece
    std::vector<std::vector<TPrimerSite>> Found; // by thread, each piece's in order of Start
    std::vector<TLayout> Layouts;                // by run of kLayoutRecords slots
    void Clear() {
        Records.clear();
        Pieces.clear();
        FirstPiece.clear();
        for (std::vector<TPrimerSite> &found : Found)
            found.clear();
        for (TLayout &layout : Layouts) {
            layout.Table.clear();
            layout.Fasta.clear();
            layout.Made.clear();
        }
    }
};

// One thread's search and the scratch of its pairing.
struct TWorker {
    std::unique_ptr<TPrimerSiteFinder> Finder;
    std::vector<std::vector<TPrimerSite>> ByPrimer;
    std::vector<TProduct> Products;
};

// Calls Work(thread, item) for items [0, Count), each item on whichever of
// `Threads` threads is free; returns when all are done.
void ForEachItem(std::size_t Count, std::size_t Threads,
                 const std::function<void(std::size_t, std::size_t)> &Work) {
    std::atomic<std::size_t> next{0};
    ForEachSlice(Threads, Threads, [&](std::size_t thread, std::size_t, std::size_t) {
        for (std::size_t item; (item = next.fetch_add(1)) < Count;)
            Work(thread, item);
    });
}

class TPairRun {
public:
    TPairRun(const std::vector<TPrimerPair> &Pairs, const TKEFparameters &Run,
             const TPairParameters &P, const TDatabaseOptions &Database, std::ostream &Out);
    TPairSummary Run();

private:
    static std::vector<std::string> DistinctPrimers(const std::vector<TPrimerPair> &pairs,
                                                    std::vector<TPairPrimers> &of);
    void WarnUnsearchable();
    void SearchDatabase();
    void SearchTarget(std::int32_t number, const std::string &path, TTargetRecords &records);
    std::vector<std::size_t> Searched(std::int32_t number, const std::string &path,
                                      const TTargetRecords &records);
    void OpenCoverage();
    void CommitOutputs();
    void SearchBatch(const TTargetRecords &records, TBatch &batch,
                     const std::function<void()> &Also);
    void LayOut(const std::string &path, const TTargetRecords &records, TBatch &batch);
    void LayOutRecord(TWorker &worker, const std::string &path, const TTargetRecords &records,
                      const TBatch &batch, std::size_t slot, TLayout &layout);
    void WriteBatch(const TTargetRecords &records, const TBatch &batch);
    void CountRecords(const TTargetRecords &records, std::size_t end, bool wait);

    const std::vector<TPrimerPair> &FPairs;
    const TKEFparameters &FRun;
    const TPairParameters &FP;
    const TDatabaseOptions &FDatabase;
    std::ostream &FOut;
    std::vector<TPairPrimers> FOf; // by pair
    TPrimerPlan FPlan;
    std::vector<std::string> FNames;
    std::size_t FThreads = 1;
    std::vector<TWorker> FWorkers; // by thread
    TAmpliconOutputs FOutputs;
    std::vector<TPairTally> FTally;
    std::int64_t FRecords = 0;       // searched so far
    std::size_t FTargetRecords = 0;  // written so far of the current target
    std::size_t FTargetSearched = 0; // records with bases of a target read whole
    std::int32_t FTargetsDone = 0;
    std::unique_ptr<TProgressLine> FProgress;
    // A database run's groups, which its records join in file order as
    // they are written once the map is read, and its coverage by pair and
    // group: until the map is read, what the records made waits.
    std::unique_ptr<TRecordLineages> FLineages;
    std::vector<TMadeIn> FUncounted;
    TLineageGroups FGroups;
    std::unique_ptr<TCoverageCounts> FCounts;
    std::unique_ptr<OutputWriter> FCoverage;
};

TPairRun::TPairRun(const std::vector<TPrimerPair> &Pairs, const TKEFparameters &Run,
                   const TPairParameters &P, const TDatabaseOptions &Database, std::ostream &Out)
    : FPairs(Pairs), FRun(Run), FP(P), FDatabase(Database), FOut(Out),
      FPlan(DistinctPrimers(Pairs, FOf),
            TPrimerRules{Run.Mismatches, P.ThreePrime, Run.GCutoff, Run.Conditions, Run.Conc}),
      FThreads(ThreadsFor(Run.Threads)), FWorkers(FThreads),
      FOutputs(P.AmpliconFile, P.AmpliconFasta), FTally(Pairs.size()) {
    for (const TPrimerPair &pair : Pairs)
        FNames.push_back(pair.Name);
    for (TWorker &worker : FWorkers) {
        worker.Finder = std::make_unique<TPrimerSiteFinder>(FPlan, Run.NNFile, Run.NNInitFile);
        worker.ByPrimer.resize(FPlan.Count());
    }
}

std::vector<std::string> TPairRun::DistinctPrimers(const std::vector<TPrimerPair> &pairs,
                                                   std::vector<TPairPrimers> &of) {
    std::vector<std::string> primers;
    std::map<std::string, std::size_t> index;
    const auto add = [&](const std::string &primer) {
        auto [it, fresh] = index.try_emplace(primer, primers.size());
        if (fresh)
            primers.push_back(primer);
        return it->second;
    };
    for (const TPrimerPair &pair : pairs) {
        const std::size_t forward = add(pair.Forward);
        of.push_back(TPairPrimers{forward, add(pair.Reverse), true});
    }
    return primers;
}

void TPairRun::WarnUnsearchable() {
    for (std::size_t i = 0; i < FPairs.size(); ++i) {
        for (const auto &[primer, which] :
             {std::pair{FOf[i].Forward, "forward"}, std::pair{FOf[i].Reverse, "reverse"}})
            if (!FPlan.Unsearchable(primer).empty() && FOf[i].Searched) {
                FOut << "Warning: pair " << FPairs[i].Name << " (line " << FPairs[i].Line
                     << ") is not searched: its " << which << " primer "
                     << FPlan.Unsearchable(primer) << "\n";
                FOf[i].Searched = false;
            }
    }
}

TPairSummary TPairRun::Run() {
    WarnUnsearchable();
    if (!FDatabase.DatabaseFile.empty()) {
        SearchDatabase();
    } else {
        FProgress = std::make_unique<TProgressLine>(ProgressIfTerminal(), "target",
                                                    FRun.DNAFileList.size());
        for (std::size_t n = 0; n < FRun.DNAFileList.size(); ++n, ++FTargetsDone) {
            const TSequenceFile file = ReadSequenceFile(FRun.DNAFileList[n]);
            TTargetRecords records(file);
            SearchTarget(static_cast<std::int32_t>(n + 1), FRun.DNAFileList[n], records);
        }
    }
    FProgress->Erase();
    CommitOutputs();
    return TPairSummary{FTally, FRecords};
}

// The database is searched as it is read, and its map read meanwhile; what
// can only be said of the lineages once every record is in its groups comes
// after the search.
void TPairRun::SearchDatabase() {
    FLineages = std::make_unique<TRecordLineages>(FDatabase, FGroups);
    OpenCoverage();
    TTargetRecords records;
    bool checked = false;
    TRecordStream stream(FDatabase.DatabaseFile, [&](std::size_t complete, bool finished) {
        records.Progress(complete, finished);
        if (!checked && stream.FirstLine() != nullptr) {
            checked = true;
            CheckDatabaseFirstLine(FDatabase.DatabaseFile, *stream.FirstLine());
        }
    });
    records.Attach(stream);
    FProgress = std::make_unique<TProgressLine>(ProgressIfTerminal(), "record", 0);
    stream.Start();
    SearchTarget(1, FDatabase.DatabaseFile, records);
    stream.Finish();
    CheckDatabaseContents(FDatabase.DatabaseFile, stream.Complete(), stream.Record(0).Header,
                          stream.TotalBases());
    CountRecords(records, stream.Complete(), true);
    FLineages->CheckNamed();
    if (FCounts && FGroups.WithoutLineage() > 0)
        FOut << "Warning: " << FGroups.WithoutLineage() << " of " << FGroups.Records()
             << " records have no lineage and count in the group all only\n";
}

void TPairRun::OpenCoverage() {
    if (FDatabase.CoverageFile.empty())
        return;
    FCounts = std::make_unique<TCoverageCounts>(FPairs.size(), FRun.Mismatches, FGroups);
    FCoverage = std::make_unique<OutputWriter>(FDatabase.CoverageFile);
}

// Records [.., end) join their groups, and what they made is counted, once
// the map is read; `wait` waits for it.
void TPairRun::CountRecords(const TTargetRecords &records, std::size_t end, bool wait) {
    if (!FLineages->Add([&records](std::size_t r) -> const TSequenceRecord & {
            return records.Record(r);
        },
                        end, wait))
        return;
    if (FCounts) {
        FCounts->Fit();
        for (const TMadeIn &made : FUncounted)
            FCounts->Add(made.Record, made.Pair, made.Fewest);
    }
    FUncounted.clear();
}

void TPairRun::CommitOutputs() {
    if (FCoverage) {
        std::vector<TCoverageLabel> labels;
        for (const TPrimerPair &pair : FPairs)
            labels.push_back({pair.Name, pair.Forward + "/" + pair.Reverse});
        FCoverage->WriteLine(CoverageHeader(FRun.Mismatches));
        WriteCoverageRows(
            *FCounts, labels, [this](std::string_view text) { FCoverage->Write(text); },
            FThreads);
    }
    FOutputs.Commit(FCoverage.get());
}

// The records with bases of a target read whole; a lone record is a plain
// target, empty or not.
std::vector<std::size_t> TPairRun::Searched(std::int32_t number, const std::string &path,
                                            const TTargetRecords &records) {
    std::vector<std::size_t> searched;
    const std::size_t count = records.WholeCount();
    for (std::size_t r = 0; r < count; ++r)
        if (records.Record(r).Length > 0)
            searched.push_back(r);
        else if (count > 1)
            FOut << "Warning: target " << number << " (" << path << "), record \""
                 << records.Record(r).Name << "\" at line " << records.Record(r).Line
                 << " has no bases and is skipped\n";
    return searched;
}

void TPairRun::SearchTarget(std::int32_t number, const std::string &path,
                            TTargetRecords &records) {
    FProgress->MakeRoom();
    // A file read whole has its empty records named before it is searched; a
    // database's empty record is one not amplified.
    std::vector<std::size_t> searched;
    if (records.Whole())
        searched = Searched(number, path, records);
    FTargetSearched = searched.size();
    FOut << "Processing target " << number << " ... " << std::flush;
    FTargetRecords = 0;
    std::size_t taken = 0, read = 0;
    const auto nextRecord = [&](std::size_t &record) {
        if (records.Whole()) {
            if (taken == searched.size())
                return false;
            record = searched[taken++];
            return true;
        }
        for (; records.Has(read); ++read)
            if (records.Record(read).Length > 0) {
                record = read++;
                return true;
            }
        return false;
    };
    std::array<TBatch, 2> batches;
    TBatch *pending = &batches[0], *next = &batches[1]; // pending: laid out, not yet written
    std::size_t bases = 0, record = 0;
    for (bool more = nextRecord(record); more;) {
        next->Records.push_back(record);
        bases += records.Record(record).Length;
        more = nextRecord(record);
        if (bases < kBatchBases && more)
            continue;
        SearchBatch(records, *next, [&] { WriteBatch(records, *pending); });
        LayOut(path, records, *next);
        std::swap(pending, next);
        next->Clear();
        bases = 0;
    }
    WriteBatch(records, *pending);
    FProgress->MakeRoom();
    FOut << " OK \n";
}

// The batch cut into pieces of records, each searched by one thread. `Also`
// runs as one more piece.
void TPairRun::SearchBatch(const TTargetRecords &records, TBatch &batch,
                           const std::function<void()> &Also) {
    const std::int64_t size = std::max<std::int64_t>(FP.PieceBases, 1);
    for (std::size_t slot = 0; slot < batch.Records.size(); ++slot) {
        batch.FirstPiece.push_back(batch.Pieces.size());
        const auto length = static_cast<std::int64_t>(records.Record(batch.Records[slot]).Length);
        for (std::int64_t from = 0; from < length; from += size)
            batch.Pieces.push_back(TPiece{slot, from, std::min(length, from + size)});
    }
    batch.FirstPiece.push_back(batch.Pieces.size());
    batch.Found.resize(FThreads);
    ForEachItem(batch.Pieces.size() + 1, FThreads, [&](std::size_t thread, std::size_t item) {
        if (item == 0)
            return Also();
        TPiece &piece = batch.Pieces[item - 1];
        std::vector<TPrimerSite> &found = batch.Found[thread];
        piece.Thread = thread;
        piece.Begin = found.size();
        FWorkers[thread].Finder->Find(records.Bases(records.Record(batch.Records[piece.Slot])),
                                      piece.From, piece.To, found);
        piece.End = found.size();
    });
}

// The batch's sites paired into products and laid out as rows, runs of
// records on every thread.
void TPairRun::LayOut(const std::string &path, const TTargetRecords &records, TBatch &batch) {
    const std::size_t slots = batch.Records.size();
    batch.Layouts.resize((slots + kLayoutRecords - 1) / kLayoutRecords);
    ForEachItem(batch.Layouts.size(), FThreads, [&](std::size_t thread, std::size_t item) {
        for (std::size_t slot = item * kLayoutRecords;
             slot < std::min(slots, (item + 1) * kLayoutRecords); ++slot)
            LayOutRecord(FWorkers[thread], path, records, batch, slot, batch.Layouts[item]);
    });
}

void TPairRun::LayOutRecord(TWorker &worker, const std::string &path,
                            const TTargetRecords &records, const TBatch &batch, std::size_t slot,
                            TLayout &layout) {
    for (std::vector<TPrimerSite> &sites : worker.ByPrimer)
        sites.clear();
    // The pieces in order of From, each in order of Start.
    for (std::size_t p = batch.FirstPiece[slot]; p < batch.FirstPiece[slot + 1]; ++p) {
        const TPiece &piece = batch.Pieces[p];
        const std::vector<TPrimerSite> &found = batch.Found[piece.Thread];
        for (std::size_t i = piece.Begin; i < piece.End; ++i)
            worker.ByPrimer[found[i].Primer].push_back(found[i]);
    }
    std::vector<TProduct> &products = worker.Products;
    products.clear();
    for (std::size_t i = 0; i < FPairs.size(); ++i) {
        if (!FOf[i].Searched)
            continue;
        const std::size_t before = products.size();
        PairProducts(worker.ByPrimer[FOf[i].Forward], worker.ByPrimer[FOf[i].Reverse],
                     FOf[i].Forward == FOf[i].Reverse, FP.Window, i, products);
        if (products.size() == before)
            continue;
        std::int32_t fewest = FRun.Mismatches;
        for (std::size_t p = before; p < products.size(); ++p)
            fewest = std::min(fewest,
                              std::max(products[p].Left.Mismatches, products[p].Right.Mismatches));
        layout.Made.push_back(
            TMade{slot, i, static_cast<std::int64_t>(products.size() - before), fewest});
    }
    if (products.empty())
        return;
    SortProducts(products);
    const TSequenceRecord &record = records.Record(batch.Records[slot]);
    FOutputs.Format(layout.Table, layout.Fasta, path, record.Name, records.Bases(record), FNames,
                    products);
}

// The batch's rows in record order; a record amplified by a pair counts at
// the mismatches of its best product.
void TPairRun::WriteBatch(const TTargetRecords &records, const TBatch &batch) {
    for (const TLayout &layout : batch.Layouts) {
        FOutputs.Write(layout.Table, layout.Fasta);
        for (const TMade &made : layout.Made) {
            FTally[made.Pair].Products += made.Products;
            ++FTally[made.Pair].Records;
            if (FCounts)
                FUncounted.push_back({batch.Records[made.Slot], made.Pair, made.Fewest});
        }
    }
    FRecords += static_cast<std::int64_t>(batch.Records.size());
    FTargetRecords += batch.Records.size();
    if (!FDatabase.DatabaseFile.empty()) {
        if (!batch.Records.empty()) {
            CountRecords(records, batch.Records.back() + 1, false);
            FProgress->Show(FTargetRecords, records.Through(batch.Records.back()));
        }
        return;
    }
    const double within =
        FTargetSearched == 0 ? 1.0 : static_cast<double>(FTargetRecords) / FTargetSearched;
    FProgress->Show(static_cast<std::size_t>(FTargetsDone),
                    (FTargetsDone + within) / static_cast<double>(FRun.DNAFileList.size()));
}

} // namespace

TPairSummary RunPairs(const std::vector<TPrimerPair> &PairList, const TKEFparameters &Run,
                      const TPairParameters &Pairs, const TDatabaseOptions &Database,
                      std::ostream &Out) {
    std::vector<TRunFile> inputs{{"target list", Run.DNAListFileName},
                                 {"database", Database.DatabaseFile},
                                 {"taxonomy map", Database.TaxonomyFile},
                                 {"pairs file", Pairs.PairsFile},
                                 {"energy file", Run.NNFile},
                                 {"initiation energy file", Run.NNInitFile}};
    for (const std::string &target : Run.DNAFileList)
        inputs.push_back({"target", target});
    RefuseOutputsOverInputs({{"product table", Pairs.AmpliconFile},
                             {"product FASTA", Pairs.AmpliconFasta},
                             {"coverage table", Database.CoverageFile}},
                            inputs);
    CheckMismatchEnergyFile(Run.NNFile);
    CheckMismatchInitFile(Run.NNInitFile);
    return TPairRun(PairList, Run, Pairs, Database, Out).Run();
}

} // namespace quintrel
