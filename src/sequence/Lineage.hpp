// Lineages of database records: the taxonomic path of a record, read from a
// taxonomy map (record id, a tab, the lineage: the form of the common rRNA
// databases' maps) or from the record's own header (the text after the id,
// when it holds a ";").
#pragma once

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

// A taxonomy map: lineage text by record id.
struct TTaxonomyMap {
    std::string FileName;
    std::unordered_map<std::string, std::string> Lineages;
};

// Reads a map of one "id<TAB>lineage" line per record; a CR before the line
// end and empty lines are ignored. InputError naming the file and the line
// for a line without a tab, an empty id, an empty lineage, or an id given a
// second time; IoError when the file cannot be read.
TTaxonomyMap ReadTaxonomyMap(const std::string &FileName);

} // namespace quintrel
