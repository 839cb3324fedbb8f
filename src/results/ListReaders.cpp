// The probe file and target list as the results reader checks them against the
// results file.
#include "results/ListReaders.hpp"

#include "text/TextFile.hpp"

namespace quintrel {

void ReadDNAList(TTableparameters &TableParameters) {
    TStringList &list = *TableParameters.DNAFileList;
    for (std::string &path : ReadListLines(TableParameters.DNAListFileName, true))
        list.push_back(std::move(path));
}

void ReadProbes(const TTableparameters &TableParameters, TProbes &Probes) {
    Probes = ReadListLines(TableParameters.ProbeFile, false);
}

} // namespace quintrel
