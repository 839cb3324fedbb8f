// kef: searches every probe of a probe file in every target sequence of a
// target list and writes the sites found, with their free energies, to a
// results file. Exit status: 0 done, 1 unreadable or bad input data,
// 2 bad command line.
#include "cli/KefParam.hpp"
#include "engine/Routines.hpp"
#include "text/Errors.hpp"
#include "text/Tools3.hpp"
#include "thermo/DataFiles.hpp"

#include <iostream>
#include <string>

namespace {

using namespace quintrel;

int UsageFailure(const std::string &message) {
    std::cout.flush();
    std::cerr << "Error: " << message << "\n";
    kefparam::ShowHelp(std::cout);
    return 2;
}

int Run(kefparam::TKefRun &run) {
    TKEFparameters &p = run.Parameters;
    if (p.NNFile.empty())
        p.NNFile = FindDataFile(MismatchEnergyFile);
    if (p.NNInitFile.empty())
        p.NNInitFile = FindDataFile(MismatchInitFile);
    ReadDNAList(p);
    TProbes probes;
    ReadProbes(p, probes);
    std::cout << p.DNAFileList.size() << " target sequences read...\n"
              << probes.size() << " probes read ...\n";
    if (run.Draft)
        RunKefDraft(probes, p, std::cout);
    else
        RunKef(probes, p, std::cout);
    std::cout << "Results written to " << p.ResultsFile << "\n"
              << "Finished! ... \n";
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    kefparam::PrintBanner(std::cout);
    if (argc < 2)
        return UsageFailure("No parameters given.");
    std::string line;
    for (int i = 1; i < argc; ++i) {
        line += argv[i];
        line += ' ';
    }
    kefparam::TKefRun run = kefparam::SetParameterDefaults();
    try {
        kefparam::SetParams(GetDataFromLine(line, " ", false), run, std::cout);
        return Run(run);
    } catch (const UsageError &e) {
        return UsageFailure(e.what());
    } catch (const Error &e) {
        std::cout.flush();
        std::cerr << "Error: " << e.what() << "\n";
        return 1;
    }
}
