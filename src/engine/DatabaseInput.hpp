// What a database run reads besides its probes: the database of records and
// the lineage of each record, from a taxonomy map or from its header.
#pragma once

#include "engine/CoverageTable.hpp"
#include "engine/RecordSearch.hpp"
#include "sequence/Lineage.hpp"
#include "sequence/SequenceFile.hpp"

#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>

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

// The checks of ReadDatabase on a database read otherwise: on its first line
// as soon as it is known, and on the whole once it is read.
void CheckDatabaseFirstLine(const std::string &FileName, const std::string &FirstLine);
void CheckDatabaseContents(const std::string &FileName, std::size_t Records,
                           const std::string &FirstHeader, std::size_t Bases);

// The taxonomy map Options names; none without one.
std::optional<TTaxonomyMap> ReadDatabaseMap(const TDatabaseOptions &Options);

// A record's lineage text: the map's when there is a map (empty when it does
// not name the record), else the header's.
std::string_view RecordLineage(const TSequenceRecord &Record,
                               const std::optional<TTaxonomyMap> &Map);

// InputError naming the map: it names no record of the database.
[[noreturn]] void MapNamesNoRecord(const TDatabaseOptions &Options);

// The groups of a database's records as they are read: the map is read on
// a thread of its own meanwhile, and the records join their groups in file
// order once it is in. The one place that does this for every database run.
class TRecordLineages {
public:
    // Starts reading the map Options names (none without one).
    TRecordLineages(const TDatabaseOptions &Options, TLineageGroups &Groups);
    // Records [.., End) of Record() join their groups once the map is in, and
    // true is returned; false, with nothing done, while it is not. With
    // `Wait` it waits for the map and throws what made its reading fail;
    // without, a failed map leaves the records where they are, so that a
    // fault of the database, told first, is not hidden behind it.
    using TRecordOf = std::function<const TSequenceRecord &(std::size_t)>;
    bool Add(const TRecordOf &Record, std::size_t End, bool Wait);
    // Once every record has joined: InputError naming the map when it names
    // none of them.
    void CheckNamed() const;

private:
    const TDatabaseOptions &FOptions;
    TLineageGroups &FGroups;
    std::future<std::optional<TTaxonomyMap>> FMapRead;
    std::optional<TTaxonomyMap> FMap;
    bool FMapTaken = false;
    std::exception_ptr FMapFault;
    std::size_t FAdded = 0, FNamed = 0;
};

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

} // namespace quintrel
