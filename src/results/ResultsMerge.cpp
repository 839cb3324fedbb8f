// Merge of slice results files into the results file of one run over the
// whole target list: checks every shard first, then streams the blocks.
#include "results/ResultsMerge.hpp"

#include "results/FieldNumbers.hpp"
#include "results/SiteRecord.hpp"
#include "text/Errors.hpp"
#include "text/FileIdentity.hpp"
#include "text/OutputWriter.hpp"
#include "text/TextFile.hpp"
#include "text/TextUtils.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>

namespace quintrel {

namespace {

// Width of the box header's frame lines; a results file whose first line is this many "#" is read
// in the compressed form.
constexpr std::size_t kBoxWidth = 63;
// Start of a sites table's first line; a table whose first line lacks it is refused before any
// comparison.
constexpr std::string_view kSitesHeaderStart = "target_file\t";

// Reads a whole line as a non-negative count: the first character must be a digit, so "-3", "+3"
// and "" give nullopt, and from_chars must use every character, so "12x" fails too; a value beyond
// int64 fails through ec.
std::optional<std::int64_t> Count(std::string_view text) {
    std::int64_t n = 0;
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// A shard written completely ends with a line end; a cut one does not.
bool EndsWithLineEnd(const std::string &file) {
    // Cleared so that SystemReason reports the failure of this fopen, not an earlier one.
    errno = 0;
    std::FILE *f = std::fopen(file.c_str(), "rb");
    if (!f)
        throw IoError(file, SystemReason());
    // An empty file fails the seek back one byte and keeps EOF, so it counts as not ending with a
    // line end.
    int last = EOF;
    if (std::fseek(f, -1, SEEK_END) == 0)
        last = std::fgetc(f);
    std::fclose(f);
    return last == '\n';
}

// One header value that every shard must share.
struct THeaderField {
    // Label names the field in messages, Value is compared verbatim, and Line points the message
    // at the line it came from.
    std::string Label;
    std::string Value;
    long Line = 0;
};

struct THeader {
    bool Compressed = false;
    std::vector<std::string> Lines; // as read
    std::size_t CountLine = 0;      // index in Lines of the number of targets
    std::int64_t Targets = 0;
    std::int64_t Probes = 0;
    // Only the values every shard must share, in the order they are read; the summed target count
    // is left out, since it differs between shards.
    std::vector<THeaderField> Fields;
};

[[noreturn]] void Incomplete(const std::string &file, long line, const std::string &what) {
    throw InputError(file, line, "not a complete results file: " + what);
}

// Keeps every header line in h.Lines, so the merged header can be rewritten from the first shard's
// lines and later passes know how many lines to skip.
std::string NextHeaderLine(LineReader &in, THeader &h) {
    std::string_view line;
    if (!in.Next(line))
        Incomplete(in.FileName(), 0, "it ends inside its header");
    h.Lines.emplace_back(line);
    return h.Lines.back();
}

// Reads "<prefix><value>" as the next header line; `label` names it in messages.
std::string LabelledLine(LineReader &in, THeader &h, std::string_view prefix,
                         const std::string &label) {
    const std::string line = NextHeaderLine(in, h);
    if (!StartsWith(line, prefix))
        Incomplete(in.FileName(), in.LineNumber(), "expected the " + label + " line");
    return line.substr(prefix.size());
}

std::int64_t CountValue(LineReader &in, const std::string &value, const std::string &label) {
    const std::optional<std::int64_t> n = Count(value);
    if (!n)
        throw InputError(in.FileName(), in.LineNumber(),
                         "the " + label + " is not a whole number: " + Quoted(value));
    return *n;
}

void ReadBoxHeader(LineReader &in, THeader &h) {
    h.Compressed = true;
    // The three lines after the opening frame are compared verbatim, named by their 1-based
    // number.
    for (int i = 2; i <= 4; ++i) {
        const std::string line = NextHeaderLine(in, h);
        h.Fields.push_back({"header line " + std::to_string(i), line, in.LineNumber()});
    }
    if (NextHeaderLine(in, h) != std::string(kBoxWidth, '#'))
        Incomplete(in.FileName(), in.LineNumber(), "its header box is not closed");
    // Index of the count line about to be read: the frame, three lines and the closing frame take
    // indexes 0 to 4, so it is 5.
    h.CountLine = h.Lines.size();
    // The target count is kept out of Fields, since shards of different sizes differ there.
    h.Targets =
        CountValue(in, LabelledLine(in, h, "# Number of sequences = ", "number of sequences"),
                   "number of sequences");
    const std::string probes = LabelledLine(in, h, "# Number of probes = ", "number of probes");
    h.Probes = CountValue(in, probes, "number of probes");
    h.Fields.push_back({"number of probes", probes, in.LineNumber()});
    const std::pair<std::string_view, const char *> options[] = {
        {"# Probe file = ", "probe file"},
        {"# Number of mismatches = ", "number of mismatches"},
        {"# Free energy cutoff (kcal/mol) = ", "free energy cutoff"},
        {"# Strand = ", "strand"}};
    for (const auto &[prefix, label] : options)
        h.Fields.push_back({label, LabelledLine(in, h, prefix, label), in.LineNumber()});
    // The mismatch rule has no line when no site is written at all.
    constexpr std::string_view rule = "# Mismatches =";
    constexpr std::string_view shown = "# Displayed sites per probe = ";
    // The rule line may be absent, so the next line is read once and tested for either shape.
    std::string line = NextHeaderLine(in, h);
    if (StartsWith(line, rule)) {
        h.Fields.push_back({"mismatch rule", line.substr(rule.size()), in.LineNumber()});
        line = NextHeaderLine(in, h);
    } else {
        // A placeholder keeps the Fields of both forms of box header the same length, and makes a
        // shard with the rule line and one without it differ in CompareHeaders.
        h.Fields.push_back({"mismatch rule", "(no line: no sites written)", in.LineNumber()});
    }
    if (!StartsWith(line, shown))
        Incomplete(in.FileName(), in.LineNumber(), "expected the displayed sites per probe line");
    h.Fields.push_back({"displayed sites per probe", line.substr(shown.size()), in.LineNumber()});
}

void ReadShortHeader(LineReader &in, THeader &h) {
    // In this form the count is the first line itself, so its index is 0 and it is checked as
    // read.
    h.CountLine = 0;
    h.Targets = CountValue(in, h.Lines[0], "number of sequences");
    const std::string probes = NextHeaderLine(in, h);
    h.Probes = CountValue(in, probes, "number of probes");
    h.Fields.push_back({"number of probes", probes, in.LineNumber()});
    h.Fields.push_back({"probe file", NextHeaderLine(in, h), in.LineNumber()});
}

// The first line decides the form: the frame gives the box header, a bare count gives the short
// one, anything else is refused.
THeader ReadHeader(LineReader &in) {
    THeader h;
    const std::string first = NextHeaderLine(in, h);
    if (first == std::string(kBoxWidth, '#'))
        ReadBoxHeader(in, h);
    else if (Count(first))
        ReadShortHeader(in, h);
    else
        Incomplete(in.FileName(), 1, "its first line is neither the header box nor a target count");
    return h;
}

std::string FormName(const THeader &h) {
    return h.Compressed ? "compressed" : "detailed";
}

void CompareHeaders(const THeader &first, const std::string &firstFile, const THeader &h,
                    const std::string &file) {
    // Checked first because the two forms hold different numbers of Fields (10 for the box header,
    // 2 for the short one); once the forms agree, the index loop below stays within both vectors.
    if (h.Compressed != first.Compressed)
        throw InputError(file, 1,
                         "the results file is in the " + FormName(h) + " form, " + firstFile +
                             " in the " + FormName(first) + " form");
    for (std::size_t i = 0; i < h.Fields.size(); ++i) {
        const THeaderField &a = h.Fields[i];
        const THeaderField &b = first.Fields[i];
        if (a.Value != b.Value)
            throw InputError(file, a.Line,
                             "the " + a.Label + " differs from " + firstFile + ": " +
                                 Quoted(a.Value) + " against " + Quoted(b.Value));
    }
}

// A site line is checked as the results parser checks it (ParseSite: count,
// fields, positions, site lengths, energies), so that the merge refuses
// what sorvel would refuse; its probe index is returned.
std::int64_t CheckSiteLine(const std::string &file, long lineNo, std::string_view line,
                           bool compressed, std::vector<std::string_view> &fields) {
    // Fields are split on "\" into the reused vector, so no new vector is allocated for each site
    // line.
    SplitFields(line, '\\', fields);
    try {
        ParseSite(std::span<const std::string_view>(fields), compressed);
    } catch (const InputError &e) {
        // The parser's reason is kept but given this shard's name and line, which ParseSite does
        // not know.
        throw InputError(file, lineNo, e.Reason());
    }
    // ParseSite has checked the field count, so fields[1] exists here.
    std::int32_t probe = 0;
    if (!ParseDecimalInt(fields[1], probe))
        throw InputError(file, lineNo,
                         "probe index " + Quoted(fields[1]) + " is not a decimal integer");
    return probe;
}

struct TShardBody {
    THeader Header;
    long BodyLines = 0;
};

// Walks the target blocks (title, length, path, site lines) of a shard whose
// header has been read, counting them against the header.
void CheckBody(LineReader &in, TShardBody &shard) {
    // The states mirror a block's layout: a title, then one length line, then one path line, then
    // any number of site lines until the next title.
    enum class TExpect { Title, Length, Path, Site } expect = TExpect::Title;
    std::int64_t blocks = 0;
    std::int64_t lastProbe = -1;
    std::string_view line;
    const std::string &file = in.FileName();
    // A cut shard would otherwise show as a wrong block; say what it is.
    if (!EndsWithLineEnd(file))
        Incomplete(file, 0, "its last line is cut short");
    std::vector<std::string_view> fields;
    while (in.Next(line)) {
        // Empty lines are counted too, since the copy pass counts every line after the header and
        // the two totals are compared.
        ++shard.BodyLines;
        if (line.empty())
            continue; // the results parser passes over empty lines too
        switch (expect) {
        case TExpect::Site:
            if (line.front() != '>') {
                const std::int64_t probe =
                    CheckSiteLine(file, in.LineNumber(), line, shard.Header.Compressed, fields);
                // Within one block probe indexes must rise strictly, so a repeated or backward
                // index fails as well as one outside [0, Probes); for example with 4 probes,
                // indexes 0, 2, 3 pass and 0, 2, 2 fail.
                if (probe <= lastProbe || probe < 0 || probe >= shard.Header.Probes)
                    throw InputError(file, in.LineNumber(),
                                     "not a complete results file: probe index " +
                                         std::to_string(probe) + " out of order or past the " +
                                         std::to_string(shard.Header.Probes) + " probes");
                lastProbe = probe;
                break;
            }
            // A title line met among site lines starts the next block, handled by the Title case.
            [[fallthrough]];
        case TExpect::Title:
            if (line.front() != '>')
                Incomplete(file, in.LineNumber(), "expected a target title (\">\")");
            ++blocks;
            // The order check starts afresh for each block.
            lastProbe = -1;
            expect = TExpect::Length;
            break;
        case TExpect::Length:
            if (!Count(line))
                Incomplete(file, in.LineNumber(), "expected the length of a target");
            expect = TExpect::Path;
            break;
        case TExpect::Path:
            // The path line is taken as it stands; only its presence is required.
            expect = TExpect::Site;
            break;
        }
    }
    // Ending in Title (no blocks) or Site is a whole file; ending after a title or a length is
    // not.
    if (expect == TExpect::Length || expect == TExpect::Path)
        Incomplete(file, in.LineNumber(), "it ends inside a target block");
    // A shard whose blocks all parse but whose header counts, say, 5 targets against 4 blocks is
    // refused here.
    if (blocks != shard.Header.Targets)
        Incomplete(file, 0,
                   "it holds " + std::to_string(blocks) + " target blocks, its header counts " +
                       std::to_string(shard.Header.Targets));
}

// A sites table starts with its header line; the rest are rows.
void CheckSitesTable(const std::string &file, const std::string &firstFile,
                     std::string &firstHeader) {
    LineReader in(file);
    std::string_view line;
    if (!in.Next(line) || !StartsWith(line, kSitesHeaderStart))
        throw InputError(file, 1,
                         "not a sites table: its first line does not start with \"" +
                             std::string("target_file") + "\" and a tab");
    // The first table read sets the header line that every later table must match exactly.
    if (firstHeader.empty())
        firstHeader = line;
    else if (line != firstHeader)
        throw InputError(file, 1, "the header line differs from " + firstFile);
    // The lines are only read through, so that LineNumber gives the last line for the message
    // below.
    while (in.Next(line)) {
    }
    if (!EndsWithLineEnd(file))
        throw InputError(file, in.LineNumber(),
                         "not a complete sites table: its last line is cut short");
}

void CheckBedFile(const std::string &file) {
    LineReader in(file);
    std::string_view line;
    while (in.Next(line)) {
    }
    // An empty BED file is accepted; otherwise its last byte must be a line end.
    if (in.LineNumber() > 0 && !EndsWithLineEnd(file))
        throw InputError(file, in.LineNumber(),
                         "not a complete BED file: its last line is cut short");
}

// Copies the lines of `file` after its first `skip` ones.
long CopyLines(const std::string &file, long skip, OutputWriter &out) {
    LineReader in(file);
    std::string_view line;
    long copied = 0;
    while (in.Next(line)) {
        if (in.LineNumber() <= skip)
            continue;
        out.WriteLine(line);
        ++copied;
    }
    return copied;
}

} // namespace

std::vector<TMergeShard> ReadShardList(const std::string &FileName) {
    std::vector<TMergeShard> shards;
    for (const std::string &line : ReadListLines(FileName, true)) {
        TMergeShard shard;
        std::string *columns[] = {&shard.ResultsFile, &shard.SitesFile, &shard.BedFile};
        std::size_t start = 0;
        for (std::string *column : columns) {
            const std::size_t tab = line.find('\t', start);
            *column = line.substr(start, tab == std::string::npos ? tab : tab - start);
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        shards.push_back(std::move(shard));
    }
    return shards;
}

TMergeSummary MergeResults(const std::vector<TMergeShard> &Shards, const TMergeOutputs &Outputs) {
    if (Shards.empty())
        throw UsageError("the shard list names no results file");
    // One body per shard keeps its header and line count for the copy pass.
    std::vector<TShardBody> bodies(Shards.size());
    std::string sitesHeader;
    TMergeSummary summary;
    summary.Shards = Shards.size();
    const std::string &firstFile = Shards.front().ResultsFile;
    // First pass: every shard is checked in full before any output is opened.
    for (std::size_t i = 0; i < Shards.size(); ++i) {
        const TMergeShard &shard = Shards[i];
        LineReader in(shard.ResultsFile);
        bodies[i].Header = ReadHeader(in);
        // Shard 0 is the reference, so it is not compared with itself.
        if (i > 0)
            CompareHeaders(bodies.front().Header, firstFile, bodies[i].Header, shard.ResultsFile);
        CheckBody(in, bodies[i]);
        summary.Targets += bodies[i].Header.Targets;
        if (!Outputs.SitesFile.empty()) {
            if (shard.SitesFile.empty())
                throw InputError(shard.ResultsFile, 0,
                                 "the shard list names no sites table for it");
            // The first shard's sites table path is passed only for naming in the message when a
            // header line differs.
            CheckSitesTable(shard.SitesFile, Shards.front().SitesFile, sitesHeader);
        }
        if (!Outputs.BedFile.empty()) {
            if (shard.BedFile.empty())
                throw InputError(shard.ResultsFile, 0, "the shard list names no BED file for it");
            CheckBedFile(shard.BedFile);
        }
    }

    OutputWriter results(Outputs.ResultsFile);
    // A copy, so the first shard's own header stays as read while the count line is rewritten.
    THeader header = bodies.front().Header;
    const std::string total = std::to_string(summary.Targets);
    std::string &countLine = header.Lines[header.CountLine];
    // The total is written in the count line's own shape: shards of 3 and 5 targets give "# Number
    // of sequences = 8" in the box form and "8" in the short one.
    countLine = header.Compressed ? "# Number of sequences = " + total : total;
    for (const std::string &line : header.Lines)
        results.WriteLine(line);
    for (std::size_t i = 0; i < Shards.size(); ++i) {
        // Each shard's own header length, which may differ between box headers with and without
        // the rule line.
        const long skip = static_cast<long>(bodies[i].Header.Lines.size());
        // A line count differing from the check pass means the file changed between the two reads,
        // so what was checked is not what was copied.
        if (CopyLines(Shards[i].ResultsFile, skip, results) != bodies[i].BodyLines)
            throw IoError(Shards[i].ResultsFile, "changed while it was being merged");
    }
    std::optional<OutputWriter> sites;
    if (!Outputs.SitesFile.empty()) {
        sites.emplace(Outputs.SitesFile);
        // The one header line is written once, then each table is copied without its own first
        // line.
        sites->WriteLine(sitesHeader);
        for (const TMergeShard &shard : Shards)
            CopyLines(shard.SitesFile, 1, *sites);
    }
    std::optional<OutputWriter> bed;
    if (!Outputs.BedFile.empty()) {
        bed.emplace(Outputs.BedFile);
        for (const TMergeShard &shard : Shards)
            CopyLines(shard.BedFile, 0, *bed);
    }
    // Null stands for an output that was not asked for.
    OutputWriter::CommitAll({&results, sites ? &*sites : nullptr, bed ? &*bed : nullptr});
    return summary;
}

TMergeSummary MergeListed(const std::string &ListFile, const TMergeOutputs &Outputs) {
    const std::vector<TMergeShard> shards = ReadShardList(ListFile);
    // Every path is listed, empty columns included, so none can be overwritten by an output.
    std::vector<TRunFile> inputs{{"shard list", ListFile}};
    for (const TMergeShard &shard : shards) {
        inputs.push_back({"shard results file", shard.ResultsFile});
        inputs.push_back({"shard sites table", shard.SitesFile});
        inputs.push_back({"shard BED file", shard.BedFile});
    }
    // An output with an empty name is one that is not written.
    RefuseOutputsOverInputs({{"results file", Outputs.ResultsFile},
                             {"sites table", Outputs.SitesFile},
                             {"BED file", Outputs.BedFile}},
                            inputs);
    return MergeResults(shards, Outputs);
}

} // namespace quintrel
