// Lineages of database records: the taxonomic path of a record, read from a
// taxonomy map (record id, a tab, the lineage: the form of the common rRNA
// databases' maps) or from the record's own header (the text after the id,
// when it holds a ";").
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quintrel {

// The fields of a lineage such as "Bacteria; Proteobacteria;;": split on
// ";", blanks and tabs around each field trimmed, empty fields at the end
// dropped ("Bacteria", "Proteobacteria").
std::vector<std::string> SplitLineage(std::string_view Text);

// The lineage a FASTA header carries: the text after the record id (after
// the first blank or tab) when it holds a ";", else empty. The header may
// keep its ">".
std::string_view HeaderLineage(std::string_view Header);

// A string hash that finds keys by a string_view, without a copy: lookups by
// a record id taken from a header, or by a lineage text.
struct TTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view Text) const noexcept {
        return std::hash<std::string_view>{}(Text);
    }
};

// A taxonomy map: lineage text by record id. A database of 10^5-10^6
// records has far fewer distinct lineages, so each text is held once.
struct TTaxonomyMap {
    struct TEntry {
        std::uint32_t Lineage = 0; // in Lineages
        long Line = 0;             // of the map
    };
    std::string FileName;
    std::vector<std::string> Lineages; // distinct texts
    std::unordered_map<std::string, TEntry, TTextHash, std::equal_to<>> ByRecord;

    // The lineage text of a record id; nullptr when the map does not name it.
    const std::string *Find(std::string_view Id) const {
        const auto it = ByRecord.find(Id);
        return it == ByRecord.end() ? nullptr : &Lineages[it->second.Lineage];
    }
};

// Reads a map of one "id<TAB>lineage" line per record; a CR before the line
// end and empty lines are ignored. InputError naming the file and the line
// for a line without a tab, an empty id, an empty lineage, or an id given a
// second time; IoError when the file cannot be read.
TTaxonomyMap ReadTaxonomyMap(const std::string &FileName);

} // namespace quintrel
