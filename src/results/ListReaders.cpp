// The probe file and target list as the results reader checks them against the
// results file.
#include "results/ListReaders.hpp"

#include "sequence/ProbeFile.hpp"
#include "text/TextFile.hpp"

namespace quintrel {

void ReadDNAList(TTableparameters &TableParameters) {
    TStringList &list = *TableParameters.DNAFileList;
    for (std::string &path : ReadListLines(TableParameters.DNAListFileName, true))
        list.push_back(std::move(path));
}

void ReadProbes(const TTableparameters &TableParameters, TProbes &Probes,
                std::vector<std::string> *Names) {
    TProbeFile file = ReadProbeFile(TableParameters.ProbeFile);
    Probes = std::move(file.Sequences);
    if (Names != nullptr)
        *Names = std::move(file.Names);
}

} // namespace quintrel
