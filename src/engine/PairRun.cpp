// The primer-pair driver: targets one after the other, each in batches of
// records; a batch is searched on every thread, then its products are paired
// and written in record order on the calling one.
#include "engine/PairRun.hpp"

#include "engine/AmpliconTables.hpp"
#include "engine/PrimerSites.hpp"
#include "sequence/SequenceFile.hpp"
#include "text/FileIdentity.hpp"
#include "text/Threads.hpp"
#include "thermo/EnergyFileChecks.hpp"

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace quintrel {

namespace {

// Bases of a batch: bounds the sites held at once.
constexpr std::size_t kBatchBases = std::size_t{16} << 20;

struct TPairPrimers {
    std::size_t Forward = 0, Reverse = 0; // in the plan
    bool Searched = true;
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
    void OpenDatabase(const TSequenceFile &file);
    void Count(std::size_t record, std::size_t pair, std::size_t from);
    void CommitOutputs();
    void SearchBatch(const TSequenceFile &file, const std::vector<std::size_t> &records);
    void WriteBatch(const std::string &path, const TSequenceFile &file,
                    const std::vector<std::size_t> &records);

    const std::vector<TPrimerPair> &FPairs;
    const TKEFparameters &FRun;
    const TPairParameters &FP;
    const TDatabaseOptions &FDatabase;
    std::ostream &FOut;
    std::vector<TPairPrimers> FOf; // by pair
    TPrimerPlan FPlan;
    std::vector<std::string> FNames;
    std::size_t FThreads = 1;
    std::vector<std::unique_ptr<TPrimerSiteFinder>> FFinders; // by thread
    TAmpliconOutputs FOutputs;
    std::vector<TPairTally> FTally;
    std::int64_t FRecords = 0;                       // searched so far
    std::vector<std::vector<TPrimerSite>> FSites;    // by batch slot, in order of Start
    std::vector<std::vector<TPrimerSite>> FByPrimer; // one record's, reused
    std::vector<TProduct> FProducts;                 // one record's, reused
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
      FThreads(ThreadsFor(Run.Threads)), FOutputs(P.AmpliconFile, P.AmpliconFasta),
      FTally(Pairs.size()) {
    for (const TPrimerPair &pair : Pairs)
        FNames.push_back(pair.Name);
    for (std::size_t t = 0; t < FThreads; ++t)
        FFinders.push_back(std::make_unique<TPrimerSiteFinder>(FPlan, Run.NNFile, Run.NNInitFile));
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
        const TSequenceFile file = ReadDatabase(FDatabase.DatabaseFile);
        OpenDatabase(file);
        SearchTarget(1, FDatabase.DatabaseFile, file);
    } else {
        for (std::size_t n = 0; n < FRun.DNAFileList.size(); ++n)
            SearchTarget(static_cast<std::int32_t>(n + 1), FRun.DNAFileList[n],
                         ReadSequenceFile(FRun.DNAFileList[n]));
    }
    CommitOutputs();
    return TPairSummary{FTally, FRecords};
}

void TPairRun::OpenDatabase(const TSequenceFile &file) {
    FGroups = DatabaseGroups(file, FDatabase);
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

// A record amplified by a pair counts at the mismatches of its best product,
// each product judged by its worse primer.
void TPairRun::Count(std::size_t record, std::size_t pair, std::size_t from) {
    if (!FCounts)
        return;
    std::int32_t fewest = FRun.Mismatches;
    for (std::size_t i = from; i < FProducts.size(); ++i)
        fewest =
            std::min(fewest, std::max(FProducts[i].Left.Mismatches, FProducts[i].Right.Mismatches));
    FCounts->Add(record, pair, fewest);
}

void TPairRun::SearchTarget(std::int32_t number, const std::string &path,
                            const TSequenceFile &file) {
    std::vector<std::size_t> searched;
    for (std::size_t r = 0; r < file.Records.size(); ++r)
        if (file.Records[r].Length > 0)
            searched.push_back(r);
        // A lone record is a plain target, empty or not; a database's empty
        // record is one not amplified.
        else if (file.Records.size() > 1 && FDatabase.DatabaseFile.empty())
            FOut << "Warning: target " << number << " (" << path << "), record \""
                 << file.Records[r].Name << "\" at line " << file.Records[r].Line
                 << " has no bases and is skipped\n";
    FOut << "Processing target " << number << " ... " << std::flush;
    std::vector<std::size_t> batch;
    std::size_t bases = 0;
    for (std::size_t i = 0; i < searched.size(); ++i) {
        batch.push_back(searched[i]);
        bases += file.Records[searched[i]].Length;
        if (bases >= kBatchBases || i + 1 == searched.size()) {
            SearchBatch(file, batch);
            WriteBatch(path, file, batch);
            batch.clear();
            bases = 0;
        }
    }
    FOut << " OK \n";
}

// The batch cut into pieces of records, each searched by one thread, then
// put back together record by record in piece order.
void TPairRun::SearchBatch(const TSequenceFile &file, const std::vector<std::size_t> &records) {
    struct TPiece {
        std::size_t Slot = 0;
        std::int64_t From = 0, To = 0;
        std::vector<TPrimerSite> Sites;
    };
    std::vector<TPiece> pieces;
    for (std::size_t slot = 0; slot < records.size(); ++slot) {
        const auto length = static_cast<std::int64_t>(file.Records[records[slot]].Length);
        const std::int64_t piece = std::max<std::int64_t>(FP.PieceBases, 1);
        for (std::int64_t from = 0; from < length; from += piece)
            pieces.push_back(TPiece{slot, from, std::min(length, from + piece), {}});
    }
    ForEachItem(pieces.size(), FThreads, [&](std::size_t thread, std::size_t item) {
        TPiece &piece = pieces[item];
        FFinders[thread]->Find(file.RecordBases(file.Records[records[piece.Slot]]), piece.From,
                               piece.To, piece.Sites);
    });
    FSites.resize(records.size());
    for (std::vector<TPrimerSite> &sites : FSites)
        sites.clear();
    for (TPiece &piece : pieces) {
        std::vector<TPrimerSite> &to = FSites[piece.Slot];
        if (to.empty())
            to.swap(piece.Sites);
        else
            to.insert(to.end(), piece.Sites.begin(), piece.Sites.end());
    }
    FRecords += static_cast<std::int64_t>(records.size());
}

void TPairRun::WriteBatch(const std::string &path, const TSequenceFile &file,
                          const std::vector<std::size_t> &records) {
    FByPrimer.resize(FPlan.Count());
    for (std::size_t slot = 0; slot < records.size(); ++slot) {
        for (std::vector<TPrimerSite> &sites : FByPrimer)
            sites.clear();
        for (const TPrimerSite &site : FSites[slot])
            FByPrimer[site.Primer].push_back(site);
        FProducts.clear();
        for (std::size_t i = 0; i < FPairs.size(); ++i) {
            if (!FOf[i].Searched)
                continue;
            const std::size_t before = FProducts.size();
            PairProducts(FByPrimer[FOf[i].Forward], FByPrimer[FOf[i].Reverse],
                         FOf[i].Forward == FOf[i].Reverse, FP.Window, i, FProducts);
            if (FProducts.size() == before)
                continue;
            FTally[i].Products += static_cast<std::int64_t>(FProducts.size() - before);
            ++FTally[i].Records;
            Count(records[slot], i, before);
        }
        if (FProducts.empty())
            continue;
        SortProducts(FProducts);
        const TSequenceRecord &record = file.Records[records[slot]];
        FOutputs.Write(path, record.Name, file.RecordBases(record), FNames, FProducts);
    }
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
