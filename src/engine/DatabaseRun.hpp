// The database run of kef: every record of one FASTA file (plain or gzip) is
// a target of its own, and what is asked of a probe set is how many records,
// and of which taxonomic groups, each probe covers.
#pragma once

#include "engine/DatabaseInput.hpp"
#include "engine/RunDriver.hpp"

#include <ostream>
#include <string>

namespace quintrel {

// Searches every probe in every record of the database and writes the
// outputs that are named: the results file with one target block per record
// (in file order, each as a one-record target: its header, its length, the
// database's file name), the sites table and BED file (their record column is
// the record's id), the coverage table and the list of missed in-group
// records; with an in-group, a specificity summary goes to Out, as do
// warnings. Every file is complete or absent. Threads as in RunKef; the bytes
// do not depend on their number. Memory holds the database and does not grow
// with the sites found.
void RunKefDatabase(const TProbes &Probes, const TKEFparameters &KEFparameters,
                    const TDatabaseOptions &Options, std::ostream &Out);

} // namespace quintrel
