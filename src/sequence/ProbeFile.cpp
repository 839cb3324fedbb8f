// Reading of plain and FASTA probe files.
#include "sequence/ProbeFile.hpp"

#include "text/Errors.hpp"
#include "text/TextFile.hpp"

#include <unordered_map>

namespace quintrel {

namespace {

std::string_view TrimBlanksTabs(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

TProbeFile ReadFastaProbes(const std::string &fileName, const std::vector<std::string> &lines) {
    TProbeFile probes;
    probes.Named = true;
    std::unordered_map<std::string, long> lineOfName;
    long headerLine = 0;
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
            probes.Sequences.back() += line; // the first non-empty line is a header
            continue;
        }
        closeRecord();
        const std::string_view rest = TrimBlanksTabs(line.substr(1));
        std::string name(rest.substr(0, rest.find_first_of(" \t")));
        if (name.empty())
            throw InputError(fileName, lineNo, "probe header without a name");
        if (auto [it, fresh] = lineOfName.try_emplace(name, lineNo); !fresh)
            throw InputError(fileName, lineNo,
                             "probe name \"" + name + "\" given twice (first at line " +
                                 std::to_string(it->second) + ")");
        probes.Names.push_back(std::move(name));
        probes.Sequences.emplace_back();
        headerLine = lineNo;
    }
    closeRecord();
    return probes;
}

} // namespace

TProbeFile ReadProbeFile(const std::string &FileName) {
    std::vector<std::string> lines = ReadListLines(FileName, false);
    for (const std::string &line : lines) {
        if (line.empty())
            continue;
        if (line.front() == '>')
            return ReadFastaProbes(FileName, lines);
        break;
    }
    TProbeFile probes;
    probes.Sequences = std::move(lines);
    probes.Names.assign(probes.Sequences.size(), std::string());
    return probes;
}

} // namespace quintrel
