// Command-line parameters of kef: name/value pairs that fill the engine's run
// record. Names are matched in any letter case; so are the word values.
#pragma once

#include "engine/DatabaseRun.hpp"
#include "engine/PairRun.hpp"
#include "engine/RunDriver.hpp"
#include "text/TextUtils.hpp"

#include <ostream>
#include <string>

namespace quintrel::kefparam {

// What the command line asks for.
struct TKefRun {
    TKEFparameters Parameters;
    bool Draft = false;        // run the draft variant
    std::string MergeList;     // -MERGE: join these results files instead of searching
    TPairParameters Pairs;     // -PAIRS: an in-silico PCR instead of a probe search
    TDatabaseOptions Database; // -DATABASE and the outputs by record and group
};

// Defaults: 2 mismatches, cutoff 0.0 kcal/mol, both strands, at most
// `Mismatches` mismatches reported, all sites, compressed form. The energy
// files stay empty: the caller fills in the shipped ones.
TKefRun SetParameterDefaults();

void PrintBanner(std::ostream &Out);
void ShowHelp(std::ostream &Out);

// Reads every name/value pair of `Data` into `Run`, echoing one line per name
// as typed ("-NAME value ... OK"). An unknown name, a name without a value or
// a value that does not fit its parameter is echoed with "...error" and
// thrown as UsageError; so is a missing required parameter, after all pairs.
void SetParams(const TArrayData &Data, TKefRun &Run, std::ostream &Out);

} // namespace quintrel::kefparam
