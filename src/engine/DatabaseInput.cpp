// Reading a database and its lineages.
#include "engine/DatabaseInput.hpp"

#include "text/Errors.hpp"

#include <chrono>
#include <functional>
#include <future>
#include <system_error>

namespace quintrel {

void CheckDatabaseFirstLine(const std::string &FileName, const std::string &FirstLine) {
    // An empty first line passes here. Whether the database is empty is left to
    // CheckDatabaseContents once it is read.
    if (!FirstLine.empty() && !FirstLine.starts_with('>'))
        throw InputError(FileName, 1,
                         "not a FASTA database: its first line is no header starting with \">\"");
}

void CheckDatabaseContents(const std::string &FileName, std::size_t Records,
                           const std::string &FirstHeader, std::size_t Bases) {
    // A single record with an empty header and no bases is reported as empty before the header
    // check would call it not FASTA. A file of headers with no bases fails at the last check.
    if (Bases == 0 && Records == 1 && FirstHeader.empty())
        throw InputError(FileName, 0, "the database is empty");
    if (!FirstHeader.starts_with('>'))
        throw InputError(FileName, 1,
                         "not a FASTA database: its first line is no header starting with \">\"");
    if (Bases == 0)
        throw InputError(FileName, 0, "the database's records hold no bases");
}

TSequenceFile ReadDatabase(const std::string &FileName) {
    TSequenceFile file = ReadSequenceFile(FileName);
    CheckDatabaseContents(FileName, file.Records.size(), file.Records.front().Header,
                          file.Bases.size());
    return file;
}

std::optional<TTaxonomyMap> ReadDatabaseMap(const TDatabaseOptions &Options) {
    if (Options.TaxonomyFile.empty())
        return std::nullopt;
    return ReadTaxonomyMap(Options.TaxonomyFile);
}

std::string_view RecordLineage(const TSequenceRecord &Record,
                               const std::optional<TTaxonomyMap> &Map) {
    if (!Map)
        return HeaderLineage(Record.Header);
    // With a map, a record it does not name gets an empty view: no lineage, and group "all" only.
    // The view points into the map or the header, so it lives only as long as they do.
    const std::string *lineage = Map->Find(Record.Name);
    return lineage != nullptr ? std::string_view(*lineage) : std::string_view();
}

void MapNamesNoRecord(const TDatabaseOptions &Options) {
    throw InputError(Options.TaxonomyFile, 0,
                     "the taxonomy map names no record of the database " + Options.DatabaseFile);
}

namespace {
std::future<std::optional<TTaxonomyMap>> StartMap(const TDatabaseOptions &Options) {
    try {
        // When no thread can be started, a deferred future reads the map at its first get.
        // wait_for then reports deferred, not timeout, so Add goes on to get it. Options is held
        // by reference and must outlive the future.
        return std::async(std::launch::async, ReadDatabaseMap, std::cref(Options));
    } catch (const std::system_error &) {
        return std::async(std::launch::deferred, ReadDatabaseMap, std::cref(Options));
    }
}
} // namespace

TRecordLineages::TRecordLineages(const TDatabaseOptions &Options, TLineageGroups &Groups)
    : FOptions(Options), FGroups(Groups), FMapRead(StartMap(Options)) {}

bool TRecordLineages::Add(const TRecordOf &Record, std::size_t End, bool Wait) {
    // A future may be read once. FMapTaken makes the first call that finds the map ready, or that
    // waits, the only one to take it, and a read failure is kept in FMapFault.
    if (!FMapTaken) {
        if (!Wait && FMapRead.wait_for(std::chrono::seconds(0)) == std::future_status::timeout)
            return false;
        FMapTaken = true;
        try {
            FMap = FMapRead.get();
        } catch (...) {
            FMapFault = std::current_exception();
        }
    }
    if (FMapFault) {
        if (Wait)
            std::rethrow_exception(FMapFault);
        return false;
    }
    // FAdded carries over between calls, so repeated calls with a growing End add each record once
    // and in order.
    for (; FAdded < End; ++FAdded) {
        const TSequenceRecord &record = Record(FAdded);
        // These counts feed CheckNamed: a map that names no record at all is an error.
        FNamed += FMap && FMap->Find(record.Name) != nullptr ? 1 : 0;
        FGroups.AddRecord(RecordLineage(record, FMap));
    }
    return true;
}

void TRecordLineages::CheckNamed() const {
    if (FMap && FNamed == 0)
        MapNamesNoRecord(FOptions);
}

namespace {
TLineageGroups GroupsFrom(const TSequenceFile &Base, const TDatabaseOptions &Options,
                          const std::optional<TTaxonomyMap> &Map) {
    TLineageGroups groups;
    std::size_t named = 0;
    // Every record joins its groups at once, in file order, as TRecordLineages::Add does in steps.
    for (const TSequenceRecord &record : Base.Records) {
        named += Map && Map->Find(record.Name) != nullptr ? 1 : 0;
        groups.AddRecord(RecordLineage(record, Map));
    }
    if (Map && named == 0)
        MapNamesNoRecord(Options);
    return groups;
}
} // namespace

TLineageGroups DatabaseGroups(const TSequenceFile &Base, const TDatabaseOptions &Options) {
    return GroupsFrom(Base, Options, ReadDatabaseMap(Options));
}

TDatabase LoadDatabase(const TDatabaseOptions &Options) {
    // The map is read while the database is: both are large, and neither
    // needs the other until the groups are made.
    std::future<std::optional<TTaxonomyMap>> map = StartMap(Options);
    TDatabase database;
    // A fault of the database is told before one of the map.
    database.Base = ReadDatabase(Options.DatabaseFile);
    // The map is taken only after the database has been read and checked, so a database fault is
    // thrown first. get() rethrows a failure of the map's reading.
    database.Groups = GroupsFrom(database.Base, Options, map.get());
    return database;
}

} // namespace quintrel
