// Reading of plain and FASTA probe files.
#include "sequence/ProbeFile.hpp"

#include "sequence/PairingRule.hpp"
#include "text/Errors.hpp"
#include "text/TextFile.hpp"

#include <cstdio>
#include <unordered_map>

namespace quintrel {

namespace {

// Only blanks and tabs are trimmed. The result is a subview of its argument, which the column
// arithmetic in ReadFastaProbes relies on.
std::string_view TrimBlanksTabs(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A probe letter is a base or an IUPAC code, either case; a marker probe
// (first letter an upper-case "X" or "E") may hold "X" after it. `Marker`
// says whether the probe this text belongs to is one; `Column` is the
// 1-based column of the text's first character in its line.
void CheckProbeLetters(const std::string &fileName, long lineNo, std::string_view text,
                       std::size_t column, bool marker) {
    // Only the first bad character is reported. For the line "  XACG?", the marker check starts at
    // column 4 and "?" (k = 3) is shown at column 7.
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (IsProbeLetter(c) || (marker && c == 'X'))
            continue;
        const auto byte = static_cast<unsigned char>(c);
        // The longest text written, "carriage return", fits the 24 bytes.
        char shown[24];
        if (byte > ' ' && byte < 127)
            std::snprintf(shown, sizeof shown, "letter \"%c\"", c);
        else if (c == ' ' || c == '\t' || c == '\r')
            std::snprintf(shown, sizeof shown, "%s",
                          c == ' '    ? "blank"
                          : c == '\t' ? "tab"
                                      : "carriage return");
        else
            std::snprintf(shown, sizeof shown, "byte 0x%02X", byte);
        throw InputError(fileName, lineNo,
                         std::string("probe ") + shown + " at column " +
                             std::to_string(column + k) +
                             " is neither a base (A C G T) nor an IUPAC code "
                             "(R Y S W K M B D H V N)");
    }
}

// Only upper-case "X" or "E" makes a marker. After the first letter, "E" is still rejected, since
// only "X" is added to the probe letters.
bool IsMarkerStart(std::string_view probe) {
    return !probe.empty() && (probe.front() == 'X' || probe.front() == 'E');
}

// The first (or only) line of a probe, starting at `column`.
void CheckProbeStart(const std::string &fileName, long lineNo, std::string_view probe,
                     std::size_t column) {
    // The marker letter itself is skipped, and the column moves by one so that reported columns
    // still match the line.
    const bool marker = IsMarkerStart(probe);
    CheckProbeLetters(fileName, lineNo, probe.substr(marker ? 1 : 0), column + (marker ? 1 : 0),
                      marker);
}

TProbeFile ReadFastaProbes(const std::string &fileName, const std::vector<std::string> &lines) {
    TProbeFile probes;
    probes.Named = true;
    std::unordered_map<std::string, long> lineOfName;
    long headerLine = 0;
    // headerLine stays 0 until the first header. The check runs at each new header and once after
    // the loop, so every record, the last one included, is checked, and the error names its header
    // line.
    auto closeRecord = [&] {
        if (headerLine != 0 && probes.Sequences.back().empty())
            throw InputError(fileName, headerLine,
                             "probe \"" + probes.Names.back() + "\" has no sequence");
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const long lineNo = static_cast<long>(i) + 1;
        const std::string_view line = TrimBlanksTabs(lines[i]);
        if (line.empty())
            continue;
        if (line.front() != '>') {
            // The first non-empty line is a header, so a record is open here.
            std::string &sequence = probes.Sequences.back();
            // This is valid only because `line` is a subview of lines[i], so the pointer
            // difference is the number of leading blanks and tabs.
            const std::size_t column = static_cast<std::size_t>(line.data() - lines[i].data()) + 1;
            if (sequence.empty())
                CheckProbeStart(fileName, lineNo, line, column);
            else
                CheckProbeLetters(fileName, lineNo, line, column, IsMarkerStart(sequence));
            sequence += line;
            continue;
        }
        closeRecord();
        const std::string_view rest = TrimBlanksTabs(line.substr(1));
        // The name stops at the first blank or tab: ">  p1 16S probe" gives "p1". A header of ">"
        // alone gives an empty name.
        std::string name(rest.substr(0, rest.find_first_of(" \t")));
        if (name.empty())
            throw InputError(fileName, lineNo, "probe header without a name");
        if (auto [it, fresh] = lineOfName.try_emplace(name, lineNo); !fresh)
            throw InputError(fileName, lineNo,
                             "probe name \"" + name + "\" given twice (first at line " +
                                 std::to_string(it->second) + ")");
        probes.Names.push_back(std::move(name));
        // This adds the empty sequence that the following sequence lines fill through back().
        probes.Sequences.emplace_back();
        headerLine = lineNo;
    }
    closeRecord();
    return probes;
}

} // namespace

TProbeFile ReadProbeFile(const std::string &FileName) {
    std::vector<std::string> lines = ReadListLines(FileName, false);
    // Only a truly empty line is skipped here. A line of blanks is the first line and makes the
    // file a plain list, while ReadFastaProbes would skip it.
    for (const std::string &line : lines) {
        if (line.empty())
            continue;
        if (line.front() == '>')
            return ReadFastaProbes(FileName, lines);
        break;
    }
    // Empty lines pass the check because they have no letters, and they stay in the list as
    // probes.
    for (std::size_t i = 0; i < lines.size(); ++i)
        CheckProbeStart(FileName, static_cast<long>(i) + 1, lines[i], 1);
    TProbeFile probes;
    // The lines become the probes themselves. Names gets one empty string per probe, and Named
    // keeps its default of false.
    probes.Sequences = std::move(lines);
    probes.Names.assign(probes.Sequences.size(), std::string());
    return probes;
}

} // namespace quintrel
