// One sorvel run from parsed parameters: read both lists, parse the results
// file, print the report and write the global table.
#include "cli/SorvelRun.hpp"

#include "cli/SorvelParam.hpp"
#include "results/GlobalTable.hpp"
#include "results/HeatmapPlot.hpp"
#include "results/ListReaders.hpp"
#include "results/ResultsParser.hpp"
#include "text/FileIdentity.hpp"

#include "text/OutputWriter.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace quintrel {

namespace {

using globalparam::TParameterList;
using globalparam::TStatus;

// The first required parameter (slots 1 to 4, in order) not given, with its message.
const char *MissingParameterMessage(const TParameterList &ParameterList) {
    static const char *const kMessages[] = {
        "Error: KEF results file missing...", "Error: Probe file missing ...",
        "Error: Target list file missing ...", "Error: Results file missing ..."};
    for (int slot = 1; slot <= 4; ++slot)
        if (ParameterList[slot].Status != TStatus::tsGiven)
            return kMessages[slot - 1];
    return nullptr;
}

// The table and the picture are both written, or neither: a picture that
// cannot be created or written leaves no table.
void SaveOutputs(TGlobalTable &GlobalTable, const TTableparameters &TableParameters,
                 const TProbes &Probes, const THeatmap *Heatmap) {
    OutputWriter table(TableParameters.GlobalFile);
    std::optional<OutputWriter> picture;
    if (Heatmap != nullptr)
        picture.emplace(TableParameters.PlotFile);
    WriteGlobalTable(GlobalTable, TableParameters, Probes, table);
    if (picture)
        picture->Write(HeatmapSvg(*Heatmap));
    OutputWriter::CommitAll({&table, picture ? &*picture : nullptr});
}

void ProcessFiles(TTableparameters &TableParameters, std::ostream &Out) {
    RefuseOutputsOverInputs({{"global table", TableParameters.GlobalFile},
                             {"picture", TableParameters.PlotFile}},
                            {{"results file", TableParameters.KEFFileName},
                             {"probe file", TableParameters.ProbeFile},
                             {"target list", TableParameters.DNAListFileName}});
    TProbes probes;
    std::vector<std::string> probeNames;
    TGlobalTable globalTable;
    ReadDNAList(TableParameters);
    ReadProbes(TableParameters, probes, &probeNames);
    Out << TableParameters.DNAFileList->size() << " target sequences read...\n";
    Out << probes.size() << " probes read ...\n";
    // The heatmap takes its cells from the parser as it reads: one pass.
    const bool plot = !TableParameters.PlotFile.empty();
    THeatmap heatmap;
    TSiteObserver observer;
    if (plot) {
        // Rows carry the probe names when the probe file gives them.
        heatmap =
            StartHeatmap(TableParameters.KEFFileName, probes, HeatmapRowLabels(probes, probeNames),
                         TableParameters.DNAFileList->size());
        observer = [&heatmap](std::size_t target, std::int32_t probe, const TSiteDesc &desc) {
            heatmap.Take(target, probe, desc);
        };
    }
    ParseResults(TableParameters, globalTable, probes, Out, observer);
    if (plot) {
        // Columns are labelled as the table labels them; the writer empties the table.
        if (!globalTable.empty())
            std::copy_n(globalTable[0].begin() + 1, heatmap.ColumnLabels.size(),
                        heatmap.ColumnLabels.begin());
        heatmap.MismatchRule = HeatmapMismatchRule(TableParameters.KEFFileName);
    }
    SaveOutputs(globalTable, TableParameters, probes, plot ? &heatmap : nullptr);
}

} // namespace

void PrintBanner(std::ostream &Out) {
    Out << "Quintrel: Analysis Suite for DNA Probe Sets\n"
           "SORVEL: KEF Results Parser v 1.1c\n"
           "Written by the Quintrel development team\n"
           "Summary reports and global tables of hybridization runs\n"
           "Free to use, copy and change; no warranty of any kind\n"
           "\n";
}

TRunEnd RunSorvel(int argc, const char *const argv[], std::ostream &Out) {
    PrintBanner(Out);
    TTableparameters tableParameters;
    TParameterList parameterList;
    SetParameterDefaults(parameterList, tableParameters);
    if (argc < 2) {
        Out << "Error: No parameters given.\n";
        ShowHelp(Out);
        Out << "Finished! ... \n";
        return TRunEnd::CommandLineStop;
    }
    const TArrayData paramData = GetArguments(argc, argv);
    bool paramCorrect = true;
    SetParams(paramData, parameterList, paramCorrect, tableParameters, Out);
    if (!paramCorrect) {
        ShowHelp(Out);
        return TRunEnd::CommandLineStop;
    }
    if (const char *message = MissingParameterMessage(parameterList)) {
        Out << message << '\n';
        ShowHelp(Out);
        return TRunEnd::CommandLineStop;
    }
    ProcessFiles(tableParameters, Out);
    Out << "Finished! ... \n";
    return TRunEnd::Finished;
}

} // namespace quintrel
