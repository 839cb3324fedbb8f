// Reading of primer-pair files.
#include "sequence/PairFile.hpp"

#include "sequence/Iupac.hpp"
#include "text/Errors.hpp"
#include "text/TextFile.hpp"

#include <string_view>
#include <unordered_map>

namespace quintrel {

namespace {

// Only blanks and tabs are trimmed, so a CR left at a field's end reaches the primer check as a
// bad letter.
std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Every tab starts a new field, even an empty one: "p\tACG\t" gives three fields, the last empty,
// and "p\t\tACG" gives an empty middle one. While tab is npos, tab - from is huge and substr takes
// the rest of the line.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t from = 0;;) {
        const std::size_t tab = line.find('\t', from);
        fields.push_back(TrimBlanks(line.substr(from, tab - from)));
        if (tab == std::string_view::npos)
            return fields;
        from = tab + 1;
    }
}

// The primer in upper case; InputError for an empty one or a letter that
// is no base.
std::string Primer(std::string_view text, const char *which, const std::string &file, long line) {
    if (text.empty())
        throw InputError(file, line, std::string("the ") + which + " primer is empty");
    std::string primer;
    // Position i + 1 counts within the trimmed field. The message shows the character as written,
    // before case folding.
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c == 'U')
            c = 'T';
        // After folding, "acgu" becomes "ACGT" and "n" becomes "N". Digits, "-" and the gap "_"
        // are rejected because IupacBases gives them no bases.
        if (IupacBases(c).empty())
            throw InputError(file, line,
                             std::string("the ") + which + " primer has \"" + text[i] +
                                 "\" at position " + std::to_string(i + 1) +
                                 ", which is no base or IUPAC code");
        primer.push_back(c);
    }
    return primer;
}

} // namespace

std::vector<TPrimerPair> ReadPairFile(const std::string &FileName) {
    const std::vector<std::string> lines = ReadListLines(FileName, false);
    std::vector<TPrimerPair> pairs;
    std::unordered_map<std::string, long> lineOfName;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const long lineNo = static_cast<long>(i) + 1;
        // The "#" test looks at the untrimmed line, so " #note" is not skipped and is then read as
        // a pair line.
        if (TrimBlanks(lines[i]).empty() || lines[i].front() == '#')
            continue;
        const std::vector<std::string_view> fields = SplitTabs(lines[i]);
        // Two tabs give exactly three fields. A line with a single tab fails with "has 2 fields".
        if (fields.size() != 3)
            throw InputError(FileName, lineNo,
                             "a pair is name, forward primer and reverse primer separated by "
                             "tabs; this line has " +
                                 std::to_string(fields.size()) + " field" +
                                 (fields.size() == 1 ? "" : "s"));
        TPrimerPair pair;
        pair.Name = fields[0];
        if (pair.Name.empty())
            throw InputError(FileName, lineNo, "the pair has no name");
        // Names are compared after trimming and with case kept. The name check comes before the
        // primer checks, so a repeated name is reported even when its primers are also bad.
        if (auto [it, fresh] = lineOfName.try_emplace(pair.Name, lineNo); !fresh)
            throw InputError(FileName, lineNo,
                             "pair name \"" + pair.Name + "\" given twice (first at line " +
                                 std::to_string(it->second) + ")");
        pair.Forward = Primer(fields[1], "forward", FileName, lineNo);
        pair.Reverse = Primer(fields[2], "reverse", FileName, lineNo);
        pair.Line = lineNo;
        pairs.push_back(std::move(pair));
    }
    if (pairs.empty())
        throw InputError(FileName, 0, "no primer pair in the file");
    return pairs;
}

} // namespace quintrel
