// kef: searches every probe of a probe file in every target sequence of a
// target list and writes the sites found, with their free energies, to a
// results file. Exit status: 0 done, 1 unreadable or bad input data,
// 2 bad command line.
#include "cli/KefParam.hpp"
#include "cli/SorvelParam.hpp"
#include "engine/DatabaseRun.hpp"
#include "engine/PairRun.hpp"
#include "engine/RunDriver.hpp"
#include "results/ResultsMerge.hpp"
#include "text/Errors.hpp"
#include "text/OutputWriter.hpp"
#include "text/TextUtils.hpp"
#include "thermo/EnergyFilePaths.hpp"

#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace quintrel;

// Exit statuses as the header lists them: each handler below ends in one of these three.
constexpr int kExitDone = 0;
constexpr int kExitDataError = 1;
constexpr int kExitCommandLine = 2;

// A command-line fault goes to standard output with the full help after it, so the user sees the
// valid parameters next to the complaint.
int UsageFailure(const std::string &message) {
    std::cout << "Error: " << message << "\n";
    kefparam::ShowHelp(std::cout);
    return kExitCommandLine;
}

// Standard output is flushed first so the progress lines already buffered come out ahead of the
// error line on standard error.
int DataFailure(const char *what) {
    std::cout.flush();
    std::cerr << "kef: " << what << "\n";
    return kExitDataError;
}

// Joins the results files of runs over parts of one target list.
int Merge(const kefparam::TKefRun &run) {
    // MergeListed joins the parts named in MergeList into the three output files; the summary
    // gives the number of parts read and the total count of targets.
    const TKEFparameters &p = run.Parameters;
    const TMergeSummary done = MergeListed(run.MergeList, {p.ResultsFile, p.SitesFile, p.BedFile});
    std::cout << done.Shards << " results files merged: " << done.Targets
              << " target sequences...\n"
              << "Results written to " << p.ResultsFile << "\n"
              << "Finished! ... \n";
    return kExitDone;
}

// An in-silico PCR of every primer pair; one summary line per pair.
int Pcr(kefparam::TKefRun &run) {
    TKEFparameters &p = run.Parameters;
    // With a database the targets come from its records, so the target list is read, and its count
    // reported, only when no database file is given.
    if (run.Database.DatabaseFile.empty())
        ReadDNAList(p);
    const std::vector<TPrimerPair> pairs = ReadPairFile(run.Pairs.PairsFile);
    if (run.Database.DatabaseFile.empty())
        std::cout << p.DNAFileList.size() << " target sequences read...\n";
    std::cout << pairs.size() << " primer pairs read ...\n";
    const TPairSummary summary = RunPairs(pairs, p, run.Pairs, run.Database, std::cout);
    // Indexes summary.Pairs with the index of pairs, so RunPairs must return one entry per pair,
    // in the order of the pair file.
    for (std::size_t i = 0; i < pairs.size(); ++i)
        std::cout << "Pair " << pairs[i].Name << ": " << summary.Pairs[i].Products
                  << " products in " << summary.Pairs[i].Records << " of " << summary.Records
                  << " records\n";
    // Only outputs that were given a file name are reported; an empty name means that output was
    // not written.
    for (const std::string &file :
         {run.Pairs.AmpliconFile, run.Pairs.AmpliconFasta, run.Database.CoverageFile})
        if (!file.empty())
            std::cout << "Products written to " << file << "\n";
    std::cout << "Finished! ... \n";
    return kExitDone;
}

// Every record of one database a target; coverage by taxonomic group.
int RunDatabase(kefparam::TKefRun &run) {
    const TKEFparameters &p = run.Parameters;
    const TDatabaseOptions &d = run.Database;
    TProbes probes;
    ReadProbes(run.Parameters, probes);
    std::cout << probes.size() << " probes read ...\n";
    RunKefDatabase(probes, p, d, std::cout);
    for (const std::string *file :
         {&p.ResultsFile, &p.SitesFile, &p.BedFile, &d.CoverageFile, &d.MissedFile})
        if (!file->empty())
            std::cout << "Results written to " << *file << "\n";
    std::cout << "Finished! ... \n";
    return kExitDone;
}

// Picks one mode, in this order: merge, then primer pairs, then database, then the plain search.
// Merge returns before the energy files are located, because joining results needs no energies.
int Run(kefparam::TKefRun &run) {
    if (!run.MergeList.empty())
        return Merge(run);
    TKEFparameters &p = run.Parameters;
    // An empty name means no file was given on the command line, so the shipped file found by
    // FindDataFile is used instead.
    if (p.NNFile.empty())
        p.NNFile = FindDataFile(MismatchEnergyFile);
    if (p.NNInitFile.empty())
        p.NNInitFile = FindDataFile(MismatchInitFile);
    if (!run.Pairs.PairsFile.empty())
        return Pcr(run);
    if (!run.Database.DatabaseFile.empty())
        return RunDatabase(run);
    ReadDNAList(p);
    TProbes probes;
    ReadProbes(p, probes);
    std::cout << p.DNAFileList.size() << " target sequences read...\n"
              << probes.size() << " probes read ...\n";
    // Draft selects RunKefDraft; both take the same probes, parameters and progress stream.
    if (run.Draft)
        RunKefDraft(probes, p, std::cout);
    else
        RunKef(probes, p, std::cout);
    std::cout << "Results written to " << p.ResultsFile << "\n"
              << "Finished! ... \n";
    return kExitDone;
}

} // namespace

int main(int argc, char **argv) {
    quintrel::PrepareProcessForOutput();
    // With C stdio unsynchronised, std::cout buffers on its own. That is why every error path
    // flushes it before writing to standard error, and why the end checks its state.
    std::ios::sync_with_stdio(false);
    kefparam::PrintBanner(std::cout);
    // No arguments at all is a command-line failure, status 2, after the banner has been printed.
    if (argc < 2)
        return UsageFailure("No parameters given.");
    kefparam::TKefRun run = kefparam::SetParameterDefaults();
    try {
        // Only a UsageError from reading the parameters counts as a command-line fault; anything
        // later is a data or file fault.
        kefparam::SetParams(GetArguments(argc, argv), run, std::cout);
    } catch (const UsageError &e) {
        return UsageFailure(e.what());
    }
    // Past the command line every failure is one of the data or the files.
    int status = kExitDone;
    // Every failure of the run becomes status 1 with its message: Error, running out of memory, or
    // any other std::exception.
    try {
        status = Run(run);
    } catch (const Error &e) {
        status = DataFailure(e.what());
    } catch (const std::bad_alloc &) {
        status = DataFailure("out of memory");
    } catch (const std::exception &e) {
        status = DataFailure(e.what());
    }
    // A failed write to standard output, for example to a closed pipe or a full disk, turns even a
    // finished run into status 1. The note goes through C stdio because std::cout itself is in a
    // failed state.
    std::cout.flush();
    if (!std::cout) {
        std::fputs("kef: cannot write to standard output\n", stderr);
        return kExitDataError;
    }
    return status;
}
