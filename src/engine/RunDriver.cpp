// The run drivers of kef: read the probe file and target list, write the
// results header, search every target and write its block.
#include "engine/RunDriver.hpp"

#include "text/OutputWriter.hpp"

#include "engine/PartSearch.hpp"
#include "engine/ProgressLine.hpp"
#include "engine/SeedIndex.hpp"
#include "engine/SeedSearch.hpp"
#include "engine/SiteTables.hpp"
#include "hybrid/DegenerateSites.hpp"
#include "hybrid/OligoWindows.hpp"
#include "sequence/ProbeFile.hpp"
#include "sequence/SequenceFile.hpp"
#include "text/Errors.hpp"
#include "text/FileIdentity.hpp"
#include "text/TextUtils.hpp"
#include "text/Threads.hpp"
#include "thermo/EnergyFileChecks.hpp"
#include "thermo/OligoModel.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace quintrel {

void ReadDNAList(TKEFparameters &KEFparameters) {
    for (std::string &path : ReadListLines(KEFparameters.DNAListFileName, true))
        KEFparameters.DNAFileList.push_back(std::move(path));
}

void ReadDNASequences(const std::string &FileName, TKEFparameters &KEFparameters) {
    KEFparameters.DNAFileList = ReadListLines(FileName, false);
}

void ReadProbes(TKEFparameters &KEFparameters, TProbes &Probes) {
    TProbeFile file = ReadProbeFile(KEFparameters.ProbeFile);
    Probes = std::move(file.Sequences);
    KEFparameters.ProbeNames = std::move(file.Names);
    KEFparameters.ProbesCount = static_cast<std::int32_t>(Probes.size());
}

std::string GetComplement(const std::string &Seq) {
    std::string out;
    out.reserve(Seq.size());
    char last = 'N'; // what a leading non-base becomes
    for (std::size_t i = Seq.size(); i-- > 0;) {
        switch (Seq[i]) {
        case 'A':
            last = 'T';
            break;
        case 'C':
            last = 'G';
            break;
        case 'G':
            last = 'C';
            break;
        case 'T':
            last = 'A';
            break;
        default:
            break;
        }
        out.push_back(last);
    }
    return out;
}

namespace {
std::string BoxLine(std::string_view text) {
    std::string line = "# ";
    line += text;
    if (line.size() < kResultsBoxWidth - 1)
        line.append(kResultsBoxWidth - 1 - line.size(), ' ');
    line += '#';
    return line;
}

std::string FixedThree(double value) {
    return FormatReal("%.3f", value + 0.0); // + 0.0 turns -0.0 into 0.0
}

std::string StrandText(TStrand strand) {
    switch (strand) {
    case TStrand::tsDirect:
        return "direct";
    case TStrand::tsComplementary:
        return "complementary";
    default:
        return "both";
    }
}

// Text after "# Mismatches =" for each rule; none writes no line.
std::string AllowedText(TAllowed allowed, std::int32_t m) {
    const std::string n = std::to_string(m);
    switch (allowed) {
    case TAllowed::onlydefined:
        return " only results with " + n + " mismatches";
    case TAllowed::minorequal:
        return " only results with " + n + " mismatches or less";
    case TAllowed::allsites:
        return " can be results with more than " + n + " if hit and word rules are true";
    case TAllowed::none:
        break;
    }
    return {};
}
} // namespace

void PrintHeader(OutputWriter &ArchRes, const TKEFparameters &P) {
    PrintHeader(ArchRes, P, P.DNAFileList.size());
}

void PrintHeader(OutputWriter &ArchRes, const TKEFparameters &P, std::size_t Sequences) {
    const std::string count = std::to_string(Sequences);
    if (P.ResultsFormat != TResultsFormat::rfCompressed) {
        ArchRes.WriteLine(count);
        ArchRes.WriteLine(std::to_string(P.ProbesCount));
        ArchRes.WriteLine(P.ProbeFile);
        return;
    }
    const std::string frame(kResultsBoxWidth, '#');
    ArchRes.WriteLine(frame);
    ArchRes.WriteLine(BoxLine("Quintrel suite 1.0 2016"));
    ArchRes.WriteLine(BoxLine("KEF version 3.5a  (KEF 3.5a)"));
    ArchRes.WriteLine(BoxLine("Probe hybridization sites and free energies"));
    ArchRes.WriteLine(frame);
    ArchRes.WriteLine("# Number of sequences = " + count);
    ArchRes.WriteLine("# Number of probes = " + std::to_string(P.ProbesCount));
    ArchRes.WriteLine("# Probe file = " + P.ProbeFile);
    ArchRes.WriteLine("# Number of mismatches = " + std::to_string(P.Mismatches));
    ArchRes.WriteLine("# Free energy cutoff (kcal/mol) = " + FixedThree(P.GCutoff));
    ArchRes.WriteLine("# Strand = " + StrandText(P.Strand));
    if (P.Allowed != TAllowed::none)
        ArchRes.WriteLine("# Mismatches =" + AllowedText(P.Allowed, P.Mismatches));
    ArchRes.WriteLine(
        std::string("# Displayed sites per probe = ") +
        (P.ResultStorage == TResultStorage::rsAllSites ? " All" : " Only the most stable"));
}

std::int32_t VoteTableSize(std::int32_t DNALength, std::int32_t Mismatches) {
    if (DNALength <= 600)
        return DNALength;
    const double perBucket = Mismatches <= 1 ? 300.0 : 220.0;
    return static_cast<std::int32_t>(std::nearbyint(DNALength / perBucket));
}

bool IncludeSite(TAllowed Allowed, std::int32_t NoMis, std::int32_t Mismatches) {
    switch (Allowed) {
    case TAllowed::onlydefined:
        return NoMis == Mismatches;
    case TAllowed::minorequal:
        return NoMis <= Mismatches;
    case TAllowed::allsites:
        return true;
    case TAllowed::none:
        break;
    }
    return false;
}

std::string SentinelLine(std::int32_t NoProbe, const std::string &Probe) {
    if (Probe.empty() || (Probe[0] != 'X' && Probe[0] != 'E'))
        return {};
    const std::string energy = Probe[0] == 'X' ? "-150" : "0";
    return "1\\" + std::to_string(NoProbe) + "\\" + Probe + "\\-1\\" + Probe + "\\" + energy + "\\";
}

void AppendSiteGroup(std::string &LongLine, TResultsFormat Format, std::int32_t NoProbe,
                     const std::string &Probe, const std::string &PositionStr,
                     const std::string &Sequence, double G) {
    if (Format == TResultsFormat::rfDetailed) {
        LongLine += std::to_string(NoProbe);
        LongLine += '\\';
        LongLine += Probe;
        LongLine += '\\';
    }
    LongLine += PositionStr;
    LongLine += '\\';
    LongLine += Sequence;
    LongLine += '\\';
    LongLine += FormatReal("%5.2f", G);
    LongLine += '\\';
}

std::string SiteLine(TResultsFormat Format, std::int32_t NoSites, std::int32_t NoProbe,
                     const std::string &Probe, const std::string &LongLine) {
    std::string line = std::to_string(NoSites) + "\\";
    if (Format == TResultsFormat::rfCompressed)
        line += std::to_string(NoProbe) + "\\" + Probe + "\\";
    return line + LongLine;
}

void CheckDraftLength(const std::string &FileName, std::int64_t Length, TStrand Strand) {
    const std::int64_t joined = Strand == TStrand::tsboth ? 2 * Length + 1 : Length;
    if (joined > INT32_MAX)
        throw InputError(FileName, 0,
                         "the draft search joins both strands into one sequence of " +
                             std::to_string(joined) +
                             " bases, more than the 2147483647 it can search; search this "
                             "target without -DRAFT");
}

void CheckRunFiles(const TKEFparameters &P, std::vector<TRunFile> Outputs,
                   std::vector<TRunFile> Inputs) {
    Outputs.insert(Outputs.begin(), {{"results file", P.ResultsFile},
                                     {"sites table", P.SitesFile},
                                     {"BED file", P.BedFile}});
    Inputs.insert(Inputs.end(), {{"target list", P.DNAListFileName},
                                 {"probe file", P.ProbeFile},
                                 {"energy file", P.NNFile},
                                 {"initiation energy file", P.NNInitFile}});
    for (const std::string &target : P.DNAFileList)
        Inputs.push_back({"target", target});
    RefuseOutputsOverInputs(Outputs, Inputs);
    CheckMismatchEnergyFile(P.NNFile);
    CheckMismatchInitFile(P.NNInitFile);
}

std::ostream *ProgressIfTerminal() {
    return isatty(STDERR_FILENO) ? &std::cerr : nullptr;
}

namespace {

// What the probe loop needs to know about one probe, worked out once per run.
struct TProbePlan {
    bool Sentinel = false;
    bool Searched = false;
    std::int32_t WordSize = 0;
    std::int32_t HitCutoff = 0;
    TProbeWords Words; // looked up in every target
};

// A site found in one record of a target.
struct TFoundSite {
    THybSite Site;                      // as the search reports it within the record
    std::size_t Record = 0;             // index in the target file's records
    TStrand Strand = TStrand::tsDirect; // strand the probe's own sequence lies on
    std::int32_t RecordPosition = 0;    // on the record, or on its reverse complement
};

// The sites of the probes of one task that found any, in probe order.
using TTaskSites = std::vector<std::pair<std::int32_t, std::vector<TFoundSite>>>;

// What one probe leaves in one target: its results-file line (empty when it
// has none) and, when asked for, the rows of the sites table.
struct TProbeOutput {
    std::string Line;
    std::vector<TSiteRow> Rows;
};

// One target on its way through the run: loaded in list order, searched by
// any thread, written in list order. The sequence and the word indexes are
// only read once the searches start.
struct TTargetJob {
    std::int32_t Number = 0;
    std::uint64_t Serial = 0;
    std::string FileName;            // as listed
    TSequenceFile File;              // every record, bases laid end to end
    std::vector<std::string> Notes;  // warnings, printed when the target is written
    std::vector<std::size_t> Slots;  // the records searched (those with bases), in file order
    std::vector<std::string> Drafts; // draft form: each searched record joined with its complement
    bool Loaded = false;
    std::exception_ptr Failure;    // from loading or from a search; thrown when written
    std::vector<TTaskSites> Found; // by task, tasks record after record
    std::size_t Held = 0;          // bases held for the search

    // What is searched for the record in `Slot`.
    std::string_view Searched(std::size_t Slot) const {
        if (!Drafts.empty())
            return Drafts[Slot];
        return File.RecordBases(File.Records[Slots[Slot]]);
    }
    // One index per searched record and word-size group (record-major),
    // built by the first search that needs it and dropped when the last
    // search of the group in that record is done.
    struct TGroupIndex {
        std::once_flag Built;
        bool Parts = false; // searched by part seeds, in Seeds; else by votes, in Index
        TWordIndex Index;
        TSeedIndex Seeds;
        std::atomic<std::int32_t> TasksLeft{0};
    };
    std::vector<std::unique_ptr<TGroupIndex>> Groups;
    std::atomic<std::int32_t> TasksLeft{0};
    std::int32_t Tasks = 0;
};

// A run of probes of one group in one record of a target.
struct TTask {
    TTargetJob *Job = nullptr;
    std::size_t Slot = 0; // of the searched records
    std::size_t Group = 0;
    std::size_t From = 0, To = 0; // members of the group
    std::size_t Id = 0;           // where its sites go in the job
};

// What one thread keeps from search to search: its own copy of the target
// and mismatch model (the scoring changes both), vote table and site lists.
struct TWorker {
    TWorker(const std::string &NNFile, const std::string &NNInitFile) : Dna(NNFile, NNInitFile) {}
    TDNAoligoMismatch Dna;
    std::uint64_t Loaded = 0; // serial of the target held in Dna, 0 none
    std::size_t LoadedSlot = 0;
    TVoteTable Votes;
    TSitesList Sites;
    THybSitesList HybSites;
};

// One hybridization run, either form. Targets are read in list order, a few
// ahead of the one being written; each is indexed once per seed word size
// and its probes are searched in runs by every thread, the main one too.
// Lines go to the results file in probe order, target after target, so that
// the bytes do not depend on the number of threads.
class TKefRun {
public:
    TKefRun(const TProbes &Probes, const TKEFparameters &P, std::ostream &Out, bool Draft,
            std::ostream *Progress, const TRunSources &Sources = {})
        : FProbes(Probes), FP(P), FOut(Out), FDraft(Draft),
          FProgress(Progress, "target", P.DNAFileList.size()), FSources(Sources) {}

    void Run();

private:
    void PlanProbes();
    std::unique_ptr<TTargetJob> Load(std::int32_t n, const std::string &path);
    void Write(TTargetJob &job, OutputWriter &arch, TSiteTables &tables);
    void Execute(TWorker &worker, const TTask &task);
    void Finished(TTargetJob &job);
    bool TakeTask(TTask &task);
    void WorkerLoop(TWorker &worker);
    void Stop();
    double DoneFraction(std::size_t written) const;
    std::vector<TFoundSite> CollectSites(std::int32_t noProbe, TWorker &worker,
                                         const TTargetJob &job, std::size_t slot,
                                         const TTargetJob::TGroupIndex &group) const;
    void Gather(std::vector<TFoundSite> &to, std::vector<TFoundSite> &&from) const;
    TProbeOutput ProbeOutput(std::int32_t noProbe, const TTargetJob &job,
                             const std::vector<TFoundSite> &found, bool rows) const;
    std::string PositionField(const TSequenceFile &file, const TFoundSite &found) const;

    const TProbes &FProbes;
    const TKEFparameters &FP;
    std::ostream &FOut;
    const bool FDraft;
    TProgressLine FProgress;
    const TRunSources FSources;
    std::vector<TProbePlan> FPlans;
    // Probe indexes by word size, sizes in order of first use.
    std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>> FGroups;
    std::vector<TGroupProfile> FProfiles; // by group
    std::size_t FThreadCount = 1;
    std::size_t FSearched = 0; // probes searched in every target
    // Bases times probes worth a task of its own: some milliseconds of search.
    static constexpr double kWorkPerTask = 64.0 * 1024 * 1024;
    std::vector<std::unique_ptr<TWorker>> FWorkers; // [0] is the main thread's
    std::vector<std::thread> FThreads;
    std::deque<std::unique_ptr<TTargetJob>> FWindow; // loaded, not yet written
    std::mutex FMutex;
    std::condition_variable FWork; // a task was queued, or the run stops
    std::condition_variable FDone; // a target's searches are all done
    std::deque<TTask> FQueue;
    bool FStopping = false;
    std::uint64_t FSerial = 0;
};

void TKefRun::Run() {
    CheckRunFiles(FP);
    PlanProbes();
    const std::size_t threads = ThreadsFor(FP.Threads);
    FThreadCount = threads;
    for (const auto &group : FGroups)
        FSearched += group.second.size();
    for (std::size_t i = 0; i < threads; ++i)
        FWorkers.push_back(std::make_unique<TWorker>(FP.NNFile, FP.NNInitFile));
    OutputWriter arch(FP.ResultsFile);
    TSiteTables tables(FP.SitesFile, FP.BedFile, FP.Conditions.Temperature.has_value(),
                       FSources.Rows);
    PrintHeader(arch, FP);
    try {
        for (std::size_t i = 1; i < threads; ++i)
            FThreads.emplace_back([this, i] { WorkerLoop(*FWorkers[i]); });
        const std::size_t targets = FP.DNAFileList.size();
        // Targets held at once: enough to keep every thread busy on small
        // ones, no second one beyond kAheadBases of held sequence.
        const std::size_t ahead = 4 * threads;
        constexpr std::size_t kAheadBases = std::size_t{1} << 26;
        std::size_t held = 0;
        std::size_t loaded = 0;
        std::size_t written = 0;
        while (written < targets) {
            while (loaded < targets && FWindow.size() < ahead &&
                   (FWindow.empty() || held < kAheadBases)) {
                auto job = Load(static_cast<std::int32_t>(loaded + 1), FP.DNAFileList[loaded]);
                ++loaded;
                held += job->Held;
                std::lock_guard lock(FMutex);
                FWindow.push_back(std::move(job));
            }
            TTargetJob &front = *FWindow.front();
            if (front.TasksLeft.load(std::memory_order_acquire) == 0) {
                FProgress.MakeRoom();
                Write(front, arch, tables);
                held -= front.Held;
                std::lock_guard lock(FMutex);
                FWindow.pop_front();
                ++written;
                continue;
            }
            TTask task;
            if (TakeTask(task)) {
                Execute(*FWorkers[0], task);
            } else {
                std::unique_lock lock(FMutex);
                FDone.wait_for(lock, std::chrono::milliseconds(100), [&] {
                    return front.TasksLeft.load(std::memory_order_acquire) == 0 || !FQueue.empty();
                });
            }
            FProgress.Show(written, DoneFraction(written));
        }
    } catch (...) {
        Stop();
        FProgress.Erase();
        throw;
    }
    Stop();
    FProgress.Erase();
    tables.Commit({&arch});
}

void TKefRun::Stop() {
    {
        std::lock_guard lock(FMutex);
        FStopping = true;
        FQueue.clear();
    }
    FWork.notify_all();
    for (std::thread &t : FThreads)
        t.join();
    FThreads.clear();
}

double TKefRun::DoneFraction(std::size_t written) const {
    const std::size_t targets = FP.DNAFileList.size();
    if (targets == 0)
        return 1.0;
    double done = static_cast<double>(written);
    for (const auto &job : FWindow)
        if (job->Tasks > 0)
            done += 1.0 - static_cast<double>(job->TasksLeft.load()) / job->Tasks;
    return done / static_cast<double>(targets);
}

bool TKefRun::TakeTask(TTask &task) {
    std::lock_guard lock(FMutex);
    if (FQueue.empty())
        return false;
    task = FQueue.front();
    FQueue.pop_front();
    return true;
}

void TKefRun::WorkerLoop(TWorker &worker) {
    for (;;) {
        TTask task;
        {
            std::unique_lock lock(FMutex);
            FWork.wait(lock, [&] { return FStopping || !FQueue.empty(); });
            if (FStopping)
                return;
            task = FQueue.front();
            FQueue.pop_front();
        }
        Execute(worker, task);
    }
}

void TKefRun::Execute(TWorker &worker, const TTask &task) {
    TTargetJob &job = *task.Job;
    TTargetJob::TGroupIndex &group = *job.Groups[task.Slot * FGroups.size() + task.Group];
    // Named apart, not bound: a lambda may not capture a structured binding in C++20.
    const std::int32_t wordSize = FGroups[task.Group].first;
    const std::vector<std::int32_t> &members = FGroups[task.Group].second;
    try {
        const std::string_view sequence = job.Searched(task.Slot);
        std::call_once(group.Built, [&] {
            if (group.Parts)
                group.Seeds.Build(sequence, FProfiles[task.Group].Shapes(sequence.size()),
                                  FThreadCount);
            else
                group.Index.Build(sequence, wordSize);
        });
        if (worker.Loaded != job.Serial || worker.LoadedSlot != task.Slot) {
            worker.Dna.SetSequence(std::string(sequence));
            worker.Loaded = job.Serial;
            worker.LoadedSlot = task.Slot;
        }
        TTaskSites &found = job.Found[task.Id];
        for (std::size_t i = task.From; i < task.To; ++i) {
            std::vector<TFoundSite> sites =
                CollectSites(members[i], worker, job, task.Slot, group);
            if (!sites.empty())
                found.emplace_back(members[i], std::move(sites));
        }
    } catch (...) {
        std::lock_guard lock(FMutex);
        if (!job.Failure)
            job.Failure = std::current_exception();
    }
    if (group.TasksLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        group.Index = TWordIndex(); // the group's last search: free the index
        group.Seeds = TSeedIndex();
    }
    Finished(job);
}

void TKefRun::Finished(TTargetJob &job) {
    if (job.TasksLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        std::lock_guard lock(FMutex); // the main thread checks, then waits, under the lock
        FDone.notify_all();
    }
}

void TKefRun::PlanProbes() {
    std::map<std::int32_t, std::size_t> groupOf; // by 2 * word size + part seeds possible
    for (std::size_t i = 0; i < FProbes.size(); ++i) {
        const std::string &probe = FProbes[i];
        const auto len = static_cast<std::int32_t>(probe.size());
        TProbePlan plan;
        plan.Sentinel = !probe.empty() && (probe[0] == 'X' || probe[0] == 'E');
        plan.WordSize = CalculateWordSize(len, FP.Mismatches);
        plan.HitCutoff = CalculateHitCutoff(len, plan.WordSize, FP.Mismatches);
        if (!plan.Sentinel) {
            if (probe.empty())
                FOut << "Warning: probe " << i << " is empty and is not searched\n";
            else if (plan.WordSize == 0)
                FOut << "Warning: probe " << i << " is not searched: " << FP.Mismatches
                     << " mismatches leave no seed word in its " << len << " bases\n";
            else if (probe.size() > MaxOligoLength)
                FOut << "Warning: probe " << i << " is not searched: it has " << len
                     << " bases, more than the " << MaxOligoLength << " the energy model takes\n";
            else
                plan.Searched = true;
        }
        if (plan.Searched) {
            plan.Words = ProbeWords(probe, plan.WordSize);
            if (plan.Words.Scan)
                FOut << ScannedProbeWarning(i, plan.Words);
            // Probes the part seeds cannot take (non-bases, IUPAC codes, too
            // degenerate to seed) are kept apart, for the votes or the scan.
            const bool parts = FP.Allowed != TAllowed::allsites && len >= FP.Mismatches + 2 &&
                               !plan.Words.Scan && !SearchBadBases(probe);
            auto [it, fresh] = groupOf.try_emplace(2 * plan.WordSize + parts, FGroups.size());
            if (fresh) {
                FGroups.push_back({plan.WordSize, {}});
                FProfiles.push_back({plan.WordSize, FP.Mismatches,
                                     !FDraft && FP.Strand == TStrand::tsboth, parts, {}});
            }
            FGroups[it->second].second.push_back(static_cast<std::int32_t>(i));
            FProfiles[it->second].Add(len);
        }
        FPlans.push_back(plan);
    }
}

std::unique_ptr<TTargetJob> TKefRun::Load(std::int32_t n, const std::string &path) {
    auto job = std::make_unique<TTargetJob>();
    job->Number = n;
    job->Serial = ++FSerial;
    job->FileName = path;
    try {
        job->File = FSources.ReadTarget ? FSources.ReadTarget(path) : ReadSequenceFile(path);
        const std::vector<TSequenceRecord> &records = job->File.Records;
        for (std::size_t r = 0; r < records.size(); ++r) {
            if (records[r].Length > 0)
                job->Slots.push_back(r);
            else if (records.size() > 1) // a lone record is a plain target, empty or not
                job->Notes.push_back("Warning: target " + std::to_string(n) + " (" + path +
                                     "), record \"" + records[r].Name + "\" at line " +
                                     std::to_string(records[r].Line) +
                                     " has no bases and is skipped\n");
        }
        job->Held = job->File.Bases.size();
        if (FDraft)
            for (std::size_t slot : job->Slots) {
                // Both strands become one sequence joined by a character that
                // is not a base, so that no indexed word spans the joint.
                const std::string_view bases = job->File.RecordBases(records[slot]);
                const auto length = static_cast<std::int32_t>(bases.size());
                CheckDraftLength(path, length, FP.Strand);
                Tdnaclass dna;
                dna.SetSequence(std::string(bases));
                if (FP.Strand == TStrand::tsboth)
                    dna.SetSequence(dna.Sequence() + "X" + dna.GetComplementarySection(1, length));
                else if (FP.Strand == TStrand::tsComplementary)
                    dna.SetSequence(dna.GetComplementarySection(1, length));
                job->Held += dna.Sequence().size();
                job->Drafts.push_back(dna.Sequence());
            }
    } catch (...) {
        job->Failure = std::current_exception();
        return job;
    }
    job->Loaded = true;
    // A small record is one task, so that threads take whole targets; a
    // large one is cut into runs of probes, many per thread, so that every
    // thread helps with it, none idles long at its end waiting for the last
    // run, and the progress line moves on within it.
    std::vector<TTask> tasks;
    for (std::size_t slot = 0; slot < job->Slots.size(); ++slot) {
        const double work = static_cast<double>(job->Searched(slot).size() + 1) * FSearched;
        const double parts = std::clamp(work / kWorkPerTask, 1.0, 64.0 * FThreadCount);
        for (std::size_t g = 0; g < FGroups.size(); ++g) {
            job->Groups.push_back(std::make_unique<TTargetJob::TGroupIndex>());
            job->Groups.back()->Parts =
                SearchByParts(FProfiles[g], job->Searched(slot).size(), FP.Search, FThreadCount);
            const std::size_t members = FGroups[g].second.size();
            const auto runs = static_cast<std::size_t>(
                std::max(1.0, std::round(parts * members / std::max<std::size_t>(FSearched, 1))));
            const std::size_t chunk = (members + runs - 1) / runs;
            std::int32_t count = 0;
            for (std::size_t from = 0; from < members; from += chunk, ++count)
                tasks.push_back(
                    TTask{job.get(), slot, g, from, std::min(members, from + chunk), tasks.size()});
            job->Groups.back()->TasksLeft = count;
        }
    }
    job->Found.resize(tasks.size());
    job->Tasks = static_cast<std::int32_t>(tasks.size());
    job->TasksLeft = job->Tasks;
    if (!tasks.empty()) {
        {
            std::lock_guard lock(FMutex);
            FQueue.insert(FQueue.end(), tasks.begin(), tasks.end());
        }
        FWork.notify_all();
    }
    return job;
}

void TKefRun::Write(TTargetJob &job, OutputWriter &arch, TSiteTables &tables) {
    if (!job.Loaded)
        std::rethrow_exception(job.Failure);
    for (const std::string &note : job.Notes)
        FOut << note;
    arch.WriteLine(job.File.Records.front().Header);
    if (!FDraft)
        arch.WriteLine(std::to_string(job.File.Bases.size()));
    arch.WriteLine(job.FileName);
    FOut << "Processing target " << job.Number << " ... " << std::flush;
    if (job.Failure)
        std::rethrow_exception(job.Failure);
    // Tasks run record after record, so each probe's sites come in file order.
    std::vector<std::vector<TFoundSite>> sites(FProbes.size());
    for (TTaskSites &task : job.Found)
        for (auto &[noProbe, found] : task)
            Gather(sites[static_cast<std::size_t>(noProbe)], std::move(found));
    job.Found.clear();
    for (std::size_t i = 0; i < FProbes.size(); ++i) {
        const auto noProbe = static_cast<std::int32_t>(i);
        if (FPlans[i].Sentinel) {
            arch.WriteLine(SentinelLine(noProbe, FProbes[i]));
            continue;
        }
        if (sites[i].empty())
            continue;
        TProbeOutput out = ProbeOutput(noProbe, job, sites[i], tables.Wanted());
        if (!out.Line.empty())
            arch.WriteLine(out.Line);
        tables.Write(std::move(out.Rows));
    }
    FOut << " OK \n";
}

void TKefRun::Gather(std::vector<TFoundSite> &to, std::vector<TFoundSite> &&from) const {
    if (FP.ResultStorage != TResultStorage::rsMoreStableSite) {
        to.insert(to.end(), std::make_move_iterator(from.begin()),
                  std::make_move_iterator(from.end()));
        return;
    }
    // The most stable site of the whole target: the first of the lowest energy.
    for (TFoundSite &site : from)
        if (to.empty())
            to.push_back(std::move(site));
        else if (site.Site.G < to.front().Site.G)
            to.front() = std::move(site);
}

std::string TKefRun::PositionField(const TSequenceFile &file, const TFoundSite &found) const {
    // Over the records laid end to end; a complementary position counts on
    // the reverse complement of that whole, on which the record's own reverse
    // complement starts after the records that follow it.
    const TSequenceRecord &record = file.Records[found.Record];
    const std::size_t before = found.Strand == TStrand::tsDirect
                                   ? record.Start
                                   : file.Bases.size() - record.Start - record.Length;
    const std::string position = std::to_string(before + found.RecordPosition);
    if (FDraft) // the draft form tells the strands apart by the half of its joined sequence
        return position +
               (found.Site.Position > static_cast<std::int64_t>(record.Length) ? "c" : "d");
    return position + (found.Strand == TStrand::tsDirect ? "d" : "c");
}

// The search of one probe in one record: depends on nothing but the record,
// its index and the probe, so any thread may run it.
std::vector<TFoundSite> TKefRun::CollectSites(std::int32_t noProbe, TWorker &worker,
                                              const TTargetJob &job, std::size_t slot,
                                              const TTargetJob::TGroupIndex &group) const {
    const std::string &probe = FProbes[static_cast<std::size_t>(noProbe)];
    const TProbePlan &plan = FPlans[static_cast<std::size_t>(noProbe)];
    worker.Sites.Clear();
    worker.HybSites.Clear();
    const std::size_t record = job.Slots[slot];
    const auto dnaLength = static_cast<std::int32_t>(job.Searched(slot).size());
    const auto lenInitial = static_cast<std::int32_t>(job.File.Records[record].Length);
    // The draft form searches its joined sequence on the direct strand only.
    const TStrand strand = FDraft ? TStrand::tsDirect : FP.Strand;
    if (plan.Words.Scan)
        ScanProbe(probe, job.Searched(slot), plan.WordSize, plan.HitCutoff, strand, worker.Sites);
    else if (group.Parts)
        PartSeedProbe(group.Seeds, job.Searched(slot), probe,
                      {FP.Mismatches, plan.WordSize, plan.HitCutoff, strand}, worker.Sites);
    else
        HashProbe(worker.Votes, probe, plan.Words, group.Index, dnaLength, plan.HitCutoff, strand,
                  worker.Sites);
    KefHybridization(worker.Dna, worker.Sites, probe, noProbe, FP.Mismatches, FP.GCutoff,
                     FP.Allowed, FP.ResultStorage, worker.HybSites);
    std::vector<TFoundSite> found;
    for (worker.HybSites.First(); worker.HybSites.Status() != linked::TStatus::EOL;
         worker.HybSites.Next()) {
        TFoundSite site{worker.HybSites.GetSite(), record, TStrand::tsDirect, 0};
        site.RecordPosition = site.Site.Position;
        if (!FDraft)
            site.Strand = site.Site.Strand;
        else if (site.Site.Position > lenInitial) // in the reverse-complement half
            site.Strand = TStrand::tsComplementary, site.RecordPosition -= lenInitial + 1;
        else if (FP.Strand == TStrand::tsComplementary)
            site.Strand = TStrand::tsComplementary;
        found.push_back(std::move(site));
    }
    return found;
}

TProbeOutput TKefRun::ProbeOutput(std::int32_t noProbe, const TTargetJob &job,
                                  const std::vector<TFoundSite> &found, bool rows) const {
    const std::string &probe = FProbes[static_cast<std::size_t>(noProbe)];
    const auto index = static_cast<std::size_t>(noProbe);
    const TSequenceFile &file = job.File;
    TProbeOutput out;
    std::string longLine;
    std::int32_t noSites = 0;
    for (const TFoundSite &f : found) {
        const std::int32_t noMis = Compare(probe, f.Site.Sequence);
        if (!IncludeSite(FP.Allowed, noMis, FP.Mismatches))
            continue;
        ++noSites;
        AppendSiteGroup(longLine, FP.ResultsFormat, noProbe, probe, PositionField(file, f),
                        f.Site.Sequence, f.Site.G);
        if (!rows)
            continue;
        const TSequenceRecord &record = file.Records[f.Record];
        TSiteRow row;
        row.TargetNumber = job.Number;
        row.TargetFile = job.FileName;
        row.Record = record.Name;
        row.ProbeIndex = noProbe;
        row.ProbeName = index < FP.ProbeNames.size() ? FP.ProbeNames[index] : std::string();
        row.Probe = probe;
        row.Strand = f.Strand == TStrand::tsDirect ? '+' : '-';
        ForwardSpan(f.Strand, f.RecordPosition, static_cast<std::int64_t>(probe.size()),
                    static_cast<std::int64_t>(record.Length), row.Start, row.End);
        row.Mismatches = noMis;
        row.Site = f.Site.Sequence;
        row.G = f.Site.G;
        // The main thread writes, and no search runs on its model meanwhile.
        TOligoMismatch &model = FWorkers[0]->Dna.OligoMismatch();
        SiteThermodynamics(model, ScoredProbe(model, probe, f.Site.Sequence), FP.Conditions,
                           FP.Conc, row);
        out.Rows.push_back(std::move(row));
    }
    if (noSites > 0)
        out.Line = SiteLine(FP.ResultsFormat, noSites, noProbe, probe, longLine);
    return out;
}

} // namespace

void RunKef(const TProbes &Probes, const TKEFparameters &KEFparameters, std::ostream &Out) {
    TKefRun(Probes, KEFparameters, Out, false, ProgressIfTerminal()).Run();
}

void RunKefWithSources(const TProbes &Probes, const TKEFparameters &KEFparameters,
                       std::ostream &Out, const TRunSources &Sources) {
    TKefRun(Probes, KEFparameters, Out, false, nullptr, Sources).Run();
}

void RunKefDraft(const TProbes &Probes, const TKEFparameters &KEFparameters, std::ostream &Out) {
    TKefRun(Probes, KEFparameters, Out, true, ProgressIfTerminal()).Run();
}

} // namespace quintrel
