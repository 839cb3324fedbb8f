// Joins the results files of runs over consecutive slices of one target list
// into the results file one run over the whole list would have written, so
// that a search can be spread over many machines and its output still read
// as one run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quintrel {

// One slice of the run: its results file and, when the merge joins them, its
// sites table and its BED file.
struct TMergeShard {
    std::string ResultsFile;
    std::string SitesFile;
    std::string BedFile;
};

// What the merge writes; an empty SitesFile or BedFile is not written.
struct TMergeOutputs {
    std::string ResultsFile;
    std::string SitesFile;
    std::string BedFile;
};

struct TMergeSummary {
    std::size_t Shards = 0;
    std::int64_t Targets = 0;
};

// The shard list: one shard per non-empty line, in target-list order. A line
// is the shard's results file, optionally followed by a tab and its sites
// table, and by another tab and its BED file. Relative paths open from the
// current folder, as they do in a target list.
std::vector<TMergeShard> ReadShardList(const std::string &FileName);

// Every shard is checked before anything is written: same form, same header
// (options, probe file, probe count) as the first shard, and a complete file
// (every target block its header counts, site lines whole, the last line
// ended). A shard that fails is thrown as InputError naming the shard, the
// line where one applies, and the difference; nothing is written then.
// Otherwise the results file gets the first shard's header with the number of
// targets summed, then every shard's target blocks in order. A sites table
// keeps one header line, taken from the first shard (all must agree); BED
// files are joined line by line. Files are read a line at a time, twice (the
// header needs the total before the first block), so memory stays that of
// the longest line whatever the shards' size.
TMergeSummary MergeResults(const std::vector<TMergeShard> &Shards, const TMergeOutputs &Outputs);

// Reads the shard list `ListFile` and merges its shards as MergeResults does,
// after refusing (IoError) an output that names the list, a shard's file or
// another output, before anything is written.
TMergeSummary MergeListed(const std::string &ListFile, const TMergeOutputs &Outputs);

} // namespace quintrel
