// Differential fuzzing of the results-file reader against a plain reading of
// the same bytes: whatever the reader accepts must be a whole, well-formed
// file for the lists it was given. A naive line-by-line reading (no read
// block, no fast path, no helper threads) counts what the file holds; where
// the reader accepted a file whose header, blocks or site fields disagree
// with the lists or the format, or reported other counts than the file
// holds, the harness aborts.
#include "FuzzFile.hpp"

#include "results/ResultsParser.hpp"
#include "text/Errors.hpp"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using namespace quintrel;

namespace {

// The seed runs' lists (corpus/results_consistency).
const TProbes kProbes = {"ACGTACGTAC", "GGGGCCCCAA", "", "XTTTTTTTTT", "EACGT"};
const std::vector<std::string> kTargets = {"seqs/one.fa", "seqs/two.fa", "seqs/three.fa"};

void Require(bool condition) {
    if (!condition)
        std::abort();
}

std::vector<std::string_view> Split(std::string_view text, char at) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(at, start)) != std::string_view::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

bool Digits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// A count (a "+" allowed, as the format's integers allow it), or -1.
long Count(std::string_view text) {
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    return Digits(text) && text.size() < 10 ? std::stol(std::string(text)) : -1;
}

// What a plain reading finds in an accepted file.
struct Plain {
    long headerTargets = -1, headerProbes = -1;
    long blocks = 0, siteLines = 0, sites = 0;
};

// One site line of an accepted file: its fields (blank-trimmed, empty ones
// dropped, as the format allows) must hold a count, an index into the probe
// list, the listed probe, and per site a position with its strand, a site
// of the probe's length and an energy.
void CheckSiteLine(std::string_view line, bool compressed, Plain &plain) {
    std::vector<std::string_view> fields;
    for (std::string_view field : Split(line, '\\'))
        if (!field.empty())
            fields.push_back(Trim(field));
    Require(fields.size() >= 3);
    const long n = Count(fields[0]);
    Require(n >= 0);
    const std::size_t needed = compressed ? 3 + 3 * n : 1 + 5 * n;
    Require(fields.size() >= needed);
    const long index = Count(fields[1]);
    Require(index >= 0 && static_cast<std::size_t>(index) < kProbes.size());
    const std::string_view probe = fields[2];
    Require(probe == kProbes[static_cast<std::size_t>(index)]);
    for (long i = 1; i <= n; ++i) {
        const std::size_t at = compressed ? 3 * i : 5 * i - 2;
        const std::string_view position = fields[at];
        Require(position == "-1" ||
                (position.size() >= 2 && Digits(position.substr(0, position.size() - 1)) &&
                 (position.back() == 'd' || position.back() == 'c')));
        Require(fields[at + 1].size() == probe.size());
    }
    plain.siteLines += 1;
    plain.sites += n;
}

Plain ReadPlainly(std::string_view text, bool compressed) {
    std::vector<std::string_view> lines = Split(text, '\n');
    if (!lines.empty() && lines.back().empty())
        lines.pop_back(); // the last line end
    Plain plain;
    std::size_t at = 0;
    if (compressed) {
        for (; at < lines.size() && at < 13 && !lines[at].empty() && lines[at][0] == '#'; ++at) {
            const std::string_view line = lines[at];
            if (line.starts_with("# Number of sequences = ") && plain.headerTargets < 0)
                plain.headerTargets = Count(line.substr(24));
            else if (line.starts_with("# Number of probes = ") && plain.headerProbes < 0)
                plain.headerProbes = Count(line.substr(21));
        }
    } else {
        Require(lines.size() >= 3);
        plain.headerTargets = Count(lines[0]);
        plain.headerProbes = Count(lines[1]);
        at = 3;
    }
    enum { Title, Length, Path, Sites } expect = Title;
    for (; at < lines.size(); ++at) {
        const std::string_view line = lines[at];
        if (line.empty())
            continue;
        const bool title = line[0] == '>';
        if (title && (expect == Length || expect == Path))
            continue; // a title right after a title or a length line
        if (title) {
            ++plain.blocks;
            expect = Length;
        } else if (expect == Title) {
            std::abort(); // no title before the first block
        } else if (expect == Length) {
            expect = Path;
        } else if (expect == Path) {
            Require(line == kTargets[static_cast<std::size_t>(plain.blocks - 1)]);
            expect = Sites;
        } else {
            CheckSiteLine(line, compressed, plain);
            // A site line is written with "\" after its last field: one that
            // ends the file without it, or a line end, was cut.
            Require(at + 1 < lines.size() || text.back() == '\n' || line.back() == '\\');
        }
    }
    Require(expect == Title || expect == Sites); // no block cut before its path
    return plain;
}

std::size_t Occurrences(const std::string &text, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static fuzz::ScratchFile input("results-consistency");
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    TTableparameters params;
    params.KEFFileName = input.Put(data, size);
    params.ProbeFile = "probes.txt";
    params.DNAListFileName = "targets.txt";
    params.Threads = size > 0 ? 1 + data[0] % 3 : 1;
    *params.DNAFileList = kTargets;
    TGlobalTable table;
    std::ostringstream printed;
    long observed = 0, observedSites = 0;
    try {
        ParseResults(params, table, kProbes, printed,
                     [&](std::size_t target, std::int32_t probe, const TSiteDesc &desc) {
                         Require(target < kTargets.size());
                         Require(probe >= 0 && static_cast<std::size_t>(probe) < kProbes.size());
                         ++observed;
                         observedSites += desc.Ocurr;
                     });
    } catch (const Error &) {
        return 0; // refused: what this harness checks is what is accepted
    }
    const Plain plain = ReadPlainly(text, VerifyNewFormat(params.KEFFileName));
    const long targets = static_cast<long>(kTargets.size());
    Require(plain.headerTargets == targets && plain.blocks == targets);
    Require(plain.headerProbes == static_cast<long>(kProbes.size()));
    Require(observed == plain.siteLines && observedSites == plain.sites);
    Require(Occurrences(printed.str(), " ... OK\n") == kTargets.size());
    return 0;
}
