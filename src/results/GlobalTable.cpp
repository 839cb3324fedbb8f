// The probe x target global table that sorvel writes (CSV).
#include "results/GlobalTable.hpp"

#include "text/OutputWriter.hpp"

namespace quintrel {

void SaveGlobalTable(TGlobalTable &GlobalTable, const TTableparameters &TableParameters,
                     const TProbes &Probes) {
    OutputWriter file(TableParameters.GlobalFile);
    // Columns come from row 1, which every table sized by the parser has.
    const std::size_t targets =
        GlobalTable.size() > 1 && GlobalTable[1].size() >= 2 ? GlobalTable[1].size() - 2 : 0;
    std::string line = "sequences";
    for (std::size_t c = 0; c <= targets && !GlobalTable.empty(); ++c) {
        line += GlobalTable[0][c];
        line += ',';
    }
    line += '\n';
    file.Write(line);
    for (std::size_t j = 0; j <= Probes.size() && j < GlobalTable.size(); ++j) {
        const std::vector<std::string> &row = GlobalTable[j];
        if (row[0].empty())
            continue;
        line = row[0];
        line += ',';
        for (std::size_t c = 1; c <= targets; ++c) {
            line += row[c].empty() ? std::string_view("0") : std::string_view(row[c]);
            line += ',';
        }
        line += '\n';
        file.Write(line);
    }
    file.Commit();
    GlobalTable.clear();
}

} // namespace quintrel
