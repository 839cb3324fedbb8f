// The database run of kef: every record of one FASTA file (plain or gzip) is
// a target of its own, and what is asked of a probe set is how many records,
// and of which taxonomic groups, each probe covers.
#pragma once

#include "engine/CoverageTable.hpp"
#include "engine/RecordSearch.hpp"
#include "engine/RunDriver.hpp"
#include "sequence/SequenceFile.hpp"

#include <ostream>
#include <string>

namespace quintrel {

// What a database run writes beside the outputs of TKEFparameters.
struct TDatabaseOptions {
    std::string DatabaseFile;
    std::string CoverageFile; // coverage by group; empty: not written
    std::string TaxonomyFile; // record id, tab, lineage; empty: lineages from the headers
    std::string InGroup;      // lineage of the in-group; empty: no specificity summary
    std::string MissedFile;   // in-group records a probe misses; needs InGroup
    TRecordSearchPath Path = TRecordSearchPath::Automatic;
};

// The database with every record's bases: InputError naming the file when it
// is not FASTA (its first line is no ">" header), holds no bases, or is in a
// form that is not read; IoError when it cannot be read.
TSequenceFile ReadDatabase(const std::string &FileName);

// The taxonomic groups of the database's records, in file order: lineages
// from the taxonomy map when Options names one, else from the headers.
// InputError naming the map when it names no record of the database.
TLineageGroups DatabaseGroups(const TSequenceFile &Base, const TDatabaseOptions &Options);

// The database and its records' groups, as DatabaseGroups makes them; the
// taxonomy map is read while the database is. The database's faults are told
// before the map's.
struct TDatabase {
    TSequenceFile Base;
    TLineageGroups Groups;
};
TDatabase LoadDatabase(const TDatabaseOptions &Options);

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
