// The primer-pair driver: targets one after the other, each in batches of
// records. A batch is searched on every thread while the one before it is
// written, then its sites are paired and its rows laid out on every thread;
// the rows are written in record order.
#include "engine/PairRun.hpp"

#include "engine/AmpliconTables.hpp"
#include "engine/PrimerSites.hpp"
#include "engine/ProgressLine.hpp"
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
    void SearchTarget(std::int32_t number, const std::string &path, const TSequenceFile &file);
    std::vector<std::size_t> Searched(std::int32_t number, const std::string &path,
                                      const TSequenceFile &file);
    void OpenDatabase(TLineageGroups Groups);
    void CommitOutputs();
    void SearchBatch(const TSequenceFile &file, TBatch &batch, const std::function<void()> &Also);
    void LayOut(const std::string &path, const TSequenceFile &file, TBatch &batch);
    void LayOutRecord(TWorker &worker, const std::string &path, const TSequenceFile &file,
                      const TBatch &batch, std::size_t slot, TLayout &layout);
    void WriteBatch(const TBatch &batch, std::size_t searched);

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
    std::int32_t FTargetsDone = 0;
    std::unique_ptr<TProgressLine> FProgress;
    // A database run's coverage by pair and group.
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
        TDatabase database = LoadDatabase(FDatabase);
        const TSequenceFile file = std::move(database.Base);
        OpenDatabase(std::move(database.Groups));
        FProgress = std::make_unique<TProgressLine>(ProgressIfTerminal(), "record",
                                                    file.Records.size());
        SearchTarget(1, FDatabase.DatabaseFile, file);
    } else {
        FProgress = std::make_unique<TProgressLine>(ProgressIfTerminal(), "target",
                                                    FRun.DNAFileList.size());
        for (std::size_t n = 0; n < FRun.DNAFileList.size(); ++n, ++FTargetsDone)
            SearchTarget(static_cast<std::int32_t>(n + 1), FRun.DNAFileList[n],
                         ReadSequenceFile(FRun.DNAFileList[n]));
    }
    FProgress->Erase();
    CommitOutputs();
    return TPairSummary{FTally, FRecords};
}

// The taxonomy map was read while the database was.
void TPairRun::OpenDatabase(TLineageGroups Groups) {
    FGroups = std::move(Groups);
    if (FDatabase.CoverageFile.empty())
        return;
    if (FGroups.WithoutLineage() > 0)
        FOut << "Warning: " << FGroups.WithoutLineage() << " of " << FGroups.Records()
             << " records have no lineage and count in the group all only\n";
    FCounts = std::make_unique<TCoverageCounts>(FPairs.size(), FRun.Mismatches, FGroups);
    FCoverage = std::make_unique<OutputWriter>(FDatabase.CoverageFile);
}

void TPairRun::CommitOutputs() {
    if (FCoverage) {
        std::vector<TCoverageLabel> labels;
        for (const TPrimerPair &pair : FPairs)
            labels.push_back({pair.Name, pair.Forward + "/" + pair.Reverse});
        FCoverage->WriteLine(CoverageHeader(FRun.Mismatches));
        WriteCoverageRows(*FCounts, labels,
                          [this](std::string_view text) { FCoverage->Write(text); });
    }
    FOutputs.Commit(FCoverage.get());
}

// The records with bases; a lone record is a plain target, empty or not, and
// a database's empty record is one not amplified.
std::vector<std::size_t> TPairRun::Searched(std::int32_t number, const std::string &path,
                                            const TSequenceFile &file) {
    std::vector<std::size_t> searched;
    for (std::size_t r = 0; r < file.Records.size(); ++r)
        if (file.Records[r].Length > 0)
            searched.push_back(r);
        else if (file.Records.size() > 1 && FDatabase.DatabaseFile.empty())
            FOut << "Warning: target " << number << " (" << path << "), record \""
                 << file.Records[r].Name << "\" at line " << file.Records[r].Line
                 << " has no bases and is skipped\n";
    return searched;
}

void TPairRun::SearchTarget(std::int32_t number, const std::string &path,
                            const TSequenceFile &file) {
    FProgress->MakeRoom();
    const std::vector<std::size_t> searched = Searched(number, path, file);
    FOut << "Processing target " << number << " ... " << std::flush;
    FTargetRecords = 0;
    std::array<TBatch, 2> batches;
    TBatch *pending = &batches[0], *next = &batches[1]; // pending: laid out, not yet written
    std::size_t bases = 0;
    for (std::size_t i = 0; i < searched.size(); ++i) {
        next->Records.push_back(searched[i]);
        bases += file.Records[searched[i]].Length;
        if (bases < kBatchBases && i + 1 < searched.size())
            continue;
        SearchBatch(file, *next, [&] { WriteBatch(*pending, searched.size()); });
        LayOut(path, file, *next);
        std::swap(pending, next);
        next->Clear();
        bases = 0;
    }
    WriteBatch(*pending, searched.size());
    FProgress->MakeRoom();
    FOut << " OK \n";
}

// The batch cut into pieces of records, each searched by one thread. `Also`
// runs as one more piece.
void TPairRun::SearchBatch(const TSequenceFile &file, TBatch &batch,
                           const std::function<void()> &Also) {
    const std::int64_t size = std::max<std::int64_t>(FP.PieceBases, 1);
    for (std::size_t slot = 0; slot < batch.Records.size(); ++slot) {
        batch.FirstPiece.push_back(batch.Pieces.size());
        const auto length = static_cast<std::int64_t>(file.Records[batch.Records[slot]].Length);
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
        FWorkers[thread].Finder->Find(file.RecordBases(file.Records[batch.Records[piece.Slot]]),
                                      piece.From, piece.To, found);
        piece.End = found.size();
    });
}

// The batch's sites paired into products and laid out as rows, runs of
// records on every thread.
void TPairRun::LayOut(const std::string &path, const TSequenceFile &file, TBatch &batch) {
    const std::size_t slots = batch.Records.size();
    batch.Layouts.resize((slots + kLayoutRecords - 1) / kLayoutRecords);
    ForEachItem(batch.Layouts.size(), FThreads, [&](std::size_t thread, std::size_t item) {
        for (std::size_t slot = item * kLayoutRecords;
             slot < std::min(slots, (item + 1) * kLayoutRecords); ++slot)
            LayOutRecord(FWorkers[thread], path, file, batch, slot, batch.Layouts[item]);
    });
}

void TPairRun::LayOutRecord(TWorker &worker, const std::string &path, const TSequenceFile &file,
                            const TBatch &batch, std::size_t slot, TLayout &layout) {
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
    const TSequenceRecord &record = file.Records[batch.Records[slot]];
    FOutputs.Format(layout.Table, layout.Fasta, path, record.Name, file.RecordBases(record),
                    FNames, products);
}

// The batch's rows in record order; a record amplified by a pair counts at
// the mismatches of its best product.
void TPairRun::WriteBatch(const TBatch &batch, std::size_t searched) {
    for (const TLayout &layout : batch.Layouts) {
        FOutputs.Write(layout.Table, layout.Fasta);
        for (const TMade &made : layout.Made) {
            FTally[made.Pair].Products += made.Products;
            ++FTally[made.Pair].Records;
            if (FCounts)
                FCounts->Add(batch.Records[made.Slot], made.Pair, made.Fewest);
        }
    }
    FRecords += static_cast<std::int64_t>(batch.Records.size());
    FTargetRecords += batch.Records.size();
    const double within = searched == 0 ? 1.0 : static_cast<double>(FTargetRecords) / searched;
    if (FDatabase.DatabaseFile.empty())
        FProgress->Show(static_cast<std::size_t>(FTargetsDone),
                        (FTargetsDone + within) / static_cast<double>(FRun.DNAFileList.size()));
    else
        FProgress->Show(FTargetRecords, within);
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
