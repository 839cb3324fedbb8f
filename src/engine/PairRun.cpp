// The primer-pair driver: targets one after the other, each in batches of
// records; a batch is searched on every thread, then its products are paired
// and written in record order on the calling one.
#include "engine/PairRun.hpp"

#include "engine/AmpliconTables.hpp"
#include "engine/PrimerSites.hpp"
#include "sequence/SequenceFile.hpp"
#include "text/Threads.hpp"

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace quintrel {

namespace {

// A record this long is indexed once per seed word size and its primers are
// searched by every thread; a shorter one is one thread's work.
constexpr std::size_t kLargeRecord = std::size_t{1} << 20;
// Bases of a batch: bounds the word indexes and sites held at once.
constexpr std::size_t kBatchBases = std::size_t{4} << 20;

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
             const TPairParameters &P, std::ostream &Out);
    TPairSummary Run();

private:
    static std::vector<std::string> DistinctPrimers(const std::vector<TPrimerPair> &pairs,
                                                    std::vector<TPairPrimers> &of);
    void WarnUnsearchable();
    void SearchTarget(std::int32_t number, const std::string &path);
    void SearchBatch(const TSequenceFile &file, const std::vector<std::size_t> &records);
    void SearchLarge(const TSequenceFile &file, const std::vector<std::size_t> &records);
    void SearchSmall(std::size_t thread, std::size_t slot, std::string_view bases);
    void WriteBatch(const std::string &path, const TSequenceFile &file,
                    const std::vector<std::size_t> &records);

    const std::vector<TPrimerPair> &FPairs;
    const TKEFparameters &FRun;
    const TPairParameters &FP;
    std::ostream &FOut;
    std::vector<TPairPrimers> FOf; // by pair
    TPrimerPlan FPlan;
    std::vector<std::size_t> FUsed; // primers of the searched pairs, in plan order
    std::vector<std::string> FNames;
    std::size_t FThreads = 1;
    std::vector<std::unique_ptr<TPrimerSiteFinder>> FFinders; // by thread
    std::vector<std::vector<TWordIndex>> FScratch;            // by thread, then word size
    TAmpliconOutputs FOutputs;
    std::vector<TPairTally> FTally;
    std::uint64_t FSerial = 0;                    // of the batch's first record, less one
    std::vector<std::vector<TPrimerSite>> FSites; // batch slot * primers + primer
};

TPairRun::TPairRun(const std::vector<TPrimerPair> &Pairs, const TKEFparameters &Run,
                   const TPairParameters &P, std::ostream &Out)
    : FPairs(Pairs), FRun(Run), FP(P), FOut(Out),
      FPlan(DistinctPrimers(Pairs, FOf),
            TPrimerRules{Run.Mismatches, P.ThreePrime, Run.GCutoff, Run.Na, Run.Conc}),
      FThreads(ThreadsFor(Run.Threads)), FOutputs(P.AmpliconFile, P.AmpliconFasta),
      FTally(Pairs.size()) {
    for (const TPrimerPair &pair : Pairs)
        FNames.push_back(pair.Name);
    for (std::size_t t = 0; t < FThreads; ++t) {
        FFinders.push_back(std::make_unique<TPrimerSiteFinder>(FPlan, Run.NNFile, Run.NNInitFile));
        FScratch.emplace_back(FPlan.WordSizes().size());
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
    std::vector<bool> used(FPlan.Count(), false);
    for (std::size_t i = 0; i < FPairs.size(); ++i) {
        for (const auto &[primer, which] :
             {std::pair{FOf[i].Forward, "forward"}, std::pair{FOf[i].Reverse, "reverse"}})
            if (!FPlan.Unsearchable(primer).empty() && FOf[i].Searched) {
                FOut << "Warning: pair " << FPairs[i].Name << " (line " << FPairs[i].Line
                     << ") is not searched: its " << which << " primer "
                     << FPlan.Unsearchable(primer) << "\n";
                FOf[i].Searched = false;
            }
        if (FOf[i].Searched)
            used[FOf[i].Forward] = used[FOf[i].Reverse] = true;
    }
    for (std::size_t p = 0; p < used.size(); ++p)
        if (used[p])
            FUsed.push_back(p);
}

TPairSummary TPairRun::Run() {
    WarnUnsearchable();
    for (std::size_t n = 0; n < FRun.DNAFileList.size(); ++n)
        SearchTarget(static_cast<std::int32_t>(n + 1), FRun.DNAFileList[n]);
    FOutputs.Commit();
    return TPairSummary{FTally, static_cast<std::int64_t>(FSerial)};
}

void TPairRun::SearchTarget(std::int32_t number, const std::string &path) {
    const TSequenceFile file = ReadSequenceFile(path);
    std::vector<std::size_t> searched;
    for (std::size_t r = 0; r < file.Records.size(); ++r)
        if (file.Records[r].Length > 0)
            searched.push_back(r);
        else if (file.Records.size() > 1) // a lone record is a plain target, empty or not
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

void TPairRun::SearchBatch(const TSequenceFile &file, const std::vector<std::size_t> &records) {
    const std::size_t primers = FPlan.Count();
    FSites.assign(records.size() * primers, {});
    SearchLarge(file, records);
    std::vector<std::size_t> small;
    for (std::size_t slot = 0; slot < records.size(); ++slot)
        if (file.Records[records[slot]].Length < kLargeRecord)
            small.push_back(slot);
    ForEachItem(small.size(), FThreads, [&](std::size_t thread, std::size_t item) {
        const std::size_t slot = small[item];
        SearchSmall(thread, slot, file.RecordBases(file.Records[records[slot]]));
    });
    FSerial += records.size();
}

// A large record: its word indexes are built one per thread, then its
// primers are searched one per thread.
void TPairRun::SearchLarge(const TSequenceFile &file, const std::vector<std::size_t> &records) {
    const std::size_t sizes = FPlan.WordSizes().size();
    for (std::size_t slot = 0; slot < records.size(); ++slot) {
        const std::string_view bases = file.RecordBases(file.Records[records[slot]]);
        if (bases.size() < kLargeRecord)
            continue;
        std::vector<TWordIndex> indexes(sizes);
        ForEachItem(sizes, FThreads, [&](std::size_t, std::size_t g) {
            indexes[g].Build(bases, FPlan.WordSizes()[g]);
        });
        ForEachItem(FUsed.size(), FThreads, [&](std::size_t thread, std::size_t item) {
            const std::size_t p = FUsed[item];
            FSites[slot * FPlan.Count() + p] =
                FFinders[thread]->Find(p, bases, FSerial + slot + 1, indexes[FPlan.WordSizeOf(p)]);
        });
    }
}

void TPairRun::SearchSmall(std::size_t thread, std::size_t slot, std::string_view bases) {
    std::vector<TWordIndex> &indexes = FScratch[thread];
    std::vector<bool> built(indexes.size(), false);
    for (const std::size_t p : FUsed) {
        const std::size_t g = FPlan.WordSizeOf(p);
        if (!built[g])
            indexes[g].Build(bases, FPlan.WordSizes()[g]), built[g] = true;
        FSites[slot * FPlan.Count() + p] =
            FFinders[thread]->Find(p, bases, FSerial + slot + 1, indexes[g]);
    }
}

void TPairRun::WriteBatch(const std::string &path, const TSequenceFile &file,
                          const std::vector<std::size_t> &records) {
    for (std::size_t slot = 0; slot < records.size(); ++slot) {
        const TSequenceRecord &record = file.Records[records[slot]];
        const auto sites = [&](std::size_t primer) -> const std::vector<TPrimerSite> & {
            return FSites[slot * FPlan.Count() + primer];
        };
        std::vector<TProduct> products;
        for (std::size_t i = 0; i < FPairs.size(); ++i) {
            if (!FOf[i].Searched)
                continue;
            std::vector<TProduct> made = PairProducts(sites(FOf[i].Forward), sites(FOf[i].Reverse),
                                                      FOf[i].Forward == FOf[i].Reverse, FP.Window);
            if (made.empty())
                continue;
            FTally[i].Products += static_cast<std::int64_t>(made.size());
            ++FTally[i].Records;
            for (TProduct &product : made)
                product.Pair = i;
            products.insert(products.end(), made.begin(), made.end());
        }
        SortProducts(products);
        FOutputs.Write(path, record.Name, file.RecordBases(record), FNames, products);
    }
    FSites.clear();
}

} // namespace

TPairSummary RunPairs(const std::vector<TPrimerPair> &PairList, const TKEFparameters &Run,
                      const TPairParameters &Pairs, std::ostream &Out) {
    return TPairRun(PairList, Run, Pairs, Out).Run();
}

} // namespace quintrel
