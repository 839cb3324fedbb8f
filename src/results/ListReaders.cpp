#include "results/ListReaders.hpp"

#include "text/TextFile.hpp"

namespace quintrel {

void ReadDNAList(TTableparameters &TableParameters) {
    LineReader reader(TableParameters.DNAListFileName);
    TStringList &list = *TableParameters.DNAFileList;
    std::string_view line;
    while (reader.Next(line))
        if (!line.empty())
            list.emplace_back(line);
}

void ReadProbes(const TTableparameters &TableParameters, TProbes &Probes) {
    LineReader reader(TableParameters.ProbeFile);
    TProbes read;
    std::string_view line;
    while (reader.Next(line))
        read.emplace_back(line);
    Probes = std::move(read);
}

} // namespace quintrel
