// The run record of the results parser: file names and the cell format of the
// global table, with the two target lists shared by every copy of the record.
#pragma once

#include "hybrid/RunTypes.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quintrel {

// Plain list of strings in insertion order, shared between copies of a record.
using TStringList = std::vector<std::string>;

struct TTableparameters {
    std::string KEFFileName;
    std::string GlobalFile;
    TGlobalInfo SitesGlobal = TGlobalInfo::matchonly;
    std::string DNAListFileName;
    // Created empty by the entry; nothing in a run fills or reads it.
    std::shared_ptr<TStringList> DNALengths = std::make_shared<TStringList>();
    // Target paths, one per non-empty line of the target list, in file order.
    std::shared_ptr<TStringList> DNAFileList = std::make_shared<TStringList>();
    std::string ProbeFile;
    // Heatmap picture of the table (-PLOTFILE); empty: none is drawn.
    std::string PlotFile;
    // Threads that read site lines; 0: every core the process may use.
    std::int32_t Threads = 0;
};

} // namespace quintrel
