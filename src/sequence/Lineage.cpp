// Lineage fields and the taxonomy map reader.
#include "sequence/Lineage.hpp"

#include "text/Errors.hpp"
#include "text/TextFile.hpp"

#include <filesystem>
#include <system_error>

namespace quintrel {

namespace {
// A blank-only or empty view gives an empty result; otherwise find_last_not_of must succeed too,
// so the length is never computed from npos.
std::string_view TrimBlanks(std::string_view s) {
    const std::size_t from = s.find_first_not_of(" \t");
    if (from == std::string_view::npos)
        return {};
    return s.substr(from, s.find_last_not_of(" \t") - from + 1);
}
} // namespace

// Each ";" closes one field, so "a;;b;" first gives "a", "", "b", "" and only the final empty one
// is dropped. Inner empty fields stay. An empty or all-";" text ends as an empty vector.
std::vector<std::string> SplitLineage(std::string_view Text) {
    std::vector<std::string> fields;
    for (;;) {
        const std::size_t semi = Text.find(';');
        fields.emplace_back(TrimBlanks(Text.substr(0, semi)));
        if (semi == std::string_view::npos)
            break;
        Text.remove_prefix(semi + 1);
    }
    while (!fields.empty() && fields.back().empty())
        fields.pop_back();
    return fields;
}

// The result views into Header, so it lives only as long as the caller's text. For ">id1 Bacteria;
// Firmicutes" it is "Bacteria; Firmicutes"; for ">id1 some description" it is empty.
std::string_view HeaderLineage(std::string_view Header) {
    if (Header.starts_with('>'))
        Header.remove_prefix(1);
    const std::size_t blank = Header.find_first_of(" \t");
    if (blank == std::string_view::npos)
        return {};
    const std::string_view rest = TrimBlanks(Header.substr(blank + 1));
    return rest.find(';') == std::string_view::npos ? std::string_view() : rest;
}

TTaxonomyMap ReadTaxonomyMap(const std::string &FileName) {
    TTaxonomyMap map;
    map.FileName = FileName;
    std::unordered_map<std::string, std::uint32_t, TTextHash, std::equal_to<>> lineageIndex;
    // Room for a map of short lines at once: growing a table of 10^5-10^6
    // ids step by step cost more than reading them.
    std::error_code ec;
    // A size error only skips the reservation. For example, a 32 MB file reserves room for about
    // one million ids.
    const auto bytes = std::filesystem::file_size(FileName, ec);
    if (!ec)
        map.ByRecord.reserve(static_cast<std::size_t>(bytes / 32));
    LineReader reader(FileName);
    std::string_view line;
    while (reader.Next(line)) {
        const long n = reader.LineNumber();
        // Only one CR is removed, and it is removed before trimming, so "id\tA;B\r" stores "A;B".
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (TrimBlanks(line).empty())
            continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            throw InputError(FileName, n,
                             "a taxonomy map line needs a record id, a tab and a lineage");
        const std::string_view id = TrimBlanks(line.substr(0, tab));
        const std::string_view lineage = TrimBlanks(line.substr(tab + 1));
        if (id.empty())
            throw InputError(FileName, n, "the record id before the tab is empty");
        // A lineage made only of ";", blanks and tabs, such as " ; ;", counts as empty.
        if (lineage.find_first_not_of("; \t") == std::string_view::npos)
            throw InputError(FileName, n, "the lineage of \"" + std::string(id) + "\" is empty");
        // Identical texts share one index into Lineages. The match is on the exact trimmed text,
        // so "A;B" and "A; B" are stored apart.
        auto text = lineageIndex.find(lineage);
        if (text == lineageIndex.end()) {
            text = lineageIndex.emplace(lineage, static_cast<std::uint32_t>(map.Lineages.size()))
                       .first;
            map.Lineages.emplace_back(lineage);
        }
        // try_emplace keeps the first entry, so the message can cite the line where the id was
        // first given.
        const auto [at, fresh] = map.ByRecord.try_emplace(std::string(id), TTaxonomyMap::TEntry{text->second, n});
        if (!fresh)
            throw InputError(FileName, n,
                             "record id \"" + std::string(id) +
                                 "\" was given a lineage already at line " +
                                 std::to_string(at->second.Line));
    }
    return map;
}

} // namespace quintrel
