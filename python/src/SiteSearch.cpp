// The module's search: in-memory input checked as kef's readers would have
// it, kef's own parameter reader, and kef's run with targets and rows kept
// in memory.
#include "SiteSearch.hpp"

#include "cli/KefParam.hpp"
#include "engine/DatabaseRun.hpp"
#include "engine/PairRun.hpp"
#include "engine/RunDriver.hpp"
#include "sequence/PairingRule.hpp"
#include "text/Errors.hpp"
#include "text/ParseReal.hpp"
#include "text/TextUtils.hpp"
#include "thermo/EnergyFilePaths.hpp"

#include <cctype>
#include <map>
#include <sstream>
#include <unordered_map>

namespace quintrel::python {

namespace {

// Parameters the call itself stands for: its probes, its targets, the
// variant it runs.
constexpr const char *kCallParameters[] = {"TARGETLIST", "PROBEFILE", "MERGE", "DRAFT", "PAIRS"};

// Only the even positions are names; the odd ones are their values. Names are compared
// upper-cased, so "-probefile" is refused as well. ReadOptions appends these parameters itself
// from the call's arguments.
void RefuseCallParameters(const std::vector<std::string> &Options) {
    for (std::size_t i = 0; i < Options.size(); i += 2) {
        std::string name = Options[i];
        for (char &c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const char *taken : kCallParameters)
            if (name == std::string("-") + taken)
                throw UsageError(Options[i] + " is not taken here: the probes and targets are "
                                              "the call's own arguments");
    }
}

std::string Quoted(const std::string &text) {
    return "\"" + text + "\"";
}

// The character that starts at byte At of UTF-8 text, whole, and its place
// counted in characters from 1, as Python counts them.
std::string CharacterAt(const std::string &Text, std::size_t At, std::size_t &Place) {
    // A UTF-8 continuation byte has the form 10xxxxxx, so masking with 0xC0 gives 0x80.
    const auto continues = [&Text](std::size_t i) {
        return (static_cast<unsigned char>(Text[i]) & 0xC0) == 0x80;
    };
    // Place is 1 plus the count of lead bytes before At. For the bytes a, C3, A9, Z with At = 3: a
    // and C3 are lead bytes and A9 is not, so Place = 3, and Z is the third character.
    Place = 1;
    for (std::size_t i = 0; i < At; ++i)
        Place += continues(i) ? 0 : 1;
    // Extends over the following continuation bytes, so a multi-byte character is quoted whole and
    // never cut.
    std::size_t end = At + 1;
    while (end < Text.size() && continues(end))
        ++end;
    return Text.substr(At, end - At);
}

std::string NotABase(const std::string &Text, std::size_t At) {
    std::size_t place = 0;
    const std::string character = CharacterAt(Text, At, place);
    return Quoted(character) + " at position " + std::to_string(place) + " is not a base letter";
}

// A probe as a probe file could hold it: every letter a base or an IUPAC
// code, in either case; a marker (first letter an upper-case X or E) may
// hold X after it.
void CheckProbe(std::size_t Index, const std::string &Name, const std::string &Probe) {
    // Probes are numbered from 0 in messages, with the name in quotes when there is one.
    const std::string which =
        "probe " + std::to_string(Index) + (Name.empty() ? "" : " (" + Quoted(Name) + ")");
    // An empty sequence is refused only when it has a name. An unnamed empty probe passes, because
    // the letter loop has nothing to check.
    if (!Name.empty() && Probe.empty())
        throw UsageError(which + " has no sequence");
    // In a marker probe the leading X or E is skipped, and any later X is allowed as well as the
    // IUPAC letters.
    const bool marker = !Probe.empty() && (Probe[0] == 'X' || Probe[0] == 'E');
    for (std::size_t i = marker ? 1 : 0; i < Probe.size(); ++i)
        if (!IsProbeLetter(Probe[i]) && !(marker && Probe[i] == 'X'))
            throw UsageError(which + ": " + NotABase(Probe, i));
}

void CheckProbeNames(const std::vector<std::string> &Names) {
    std::unordered_map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < Names.size(); ++i) {
        const std::string &name = Names[i];
        // Names may not be empty or contain a blank, tab or line break.
        if (name.empty() || name.find_first_of(" \t\r\n") != std::string::npos)
            throw UsageError("probe " + std::to_string(i) + ": the name " + Quoted(name) +
                             " is empty or holds a blank");
        // try_emplace keeps the first index, so the message for a duplicate names both the first
        // probe and the repeat.
        if (auto [it, fresh] = seen.try_emplace(name, i); !fresh)
            throw UsageError("probe name " + Quoted(name) + " given twice (probes " +
                             std::to_string(it->second) + " and " + std::to_string(i) + ")");
    }
}

// One target of one record; letters folded to upper case as the file reader
// folds them, anything but a letter refused.
TSequenceFile TargetRecord(const std::string &Name, const std::string &Bases) {
    TSequenceFile file;
    TSequenceRecord record;
    // The header is built as a FASTA line would be, and the record name is the text up to the
    // first blank or tab: "chr1 test" gives the record "chr1".
    record.Header = ">" + Name;
    record.Name = Name.substr(0, Name.find_first_of(" \t"));
    record.Line = 1;
    record.Length = Bases.size();
    file.Bases.reserve(Bases.size());
    for (std::size_t i = 0; i < Bases.size(); ++i) {
        const auto c = static_cast<unsigned char>(Bases[i]);
        // Casting to unsigned char keeps isalpha defined for bytes above 127, and those bytes are
        // refused.
        if (!std::isalpha(c))
            throw UsageError("target " + Quoted(Name) + ": " + NotABase(Bases, i));
        file.Bases.push_back(static_cast<char>(std::toupper(c)));
    }
    file.Records.push_back(std::move(record));
    return file;
}

void CheckTargetNames(const TTargetInput &Targets) {
    // Unlike probe names, target names may hold blanks; only empty names and line breaks are
    // refused.
    for (const auto &[name, bases] : Targets.Sequences)
        if (name.empty() || name.find_first_of("\r\n") != std::string::npos)
            throw UsageError("target name " + Quoted(name) + " is empty or holds a line break");
}

// Compares only the name positions, upper-cased, so Name must be given in upper case.
bool Given(const std::vector<std::string> &Options, const char *Name) {
    for (std::size_t i = 0; i < Options.size(); i += 2)
        if (UpperCase(Options[i]) == Name)
            return true;
    return false;
}

kefparam::TKefRun ReadOptions(const std::vector<std::string> &Options, bool Database) {
    RefuseCallParameters(Options);
    kefparam::TKefRun run = kefparam::SetParameterDefaults();
    // The call's own parameters are appended after the user's options, and RefuseCallParameters
    // guarantees the user could not have given them.
    TArrayData data = Options;
    data.insert(data.end(), {"-PROBEFILE", "(memory)"});
    bool sitesFile = true;
    if (!Database) {
        data.insert(data.end(), {"-TARGETLIST", "(memory)"});
        // No results file unless asked for; the sites table is always made
        // (in memory), so the parameters that act on it are taken.
        if (!Given(Options, "-RESULTSFILE"))
            data.insert(data.end(), {"-RESULTSFILE", "/dev/null"});
        sitesFile = Given(Options, "-SITESFILE");
        if (!sitesFile)
            data.insert(data.end(), {"-SITESFILE", "(memory)"});
    }
    std::ostringstream echo;
    kefparam::SetParams(data, run, echo);
    TKEFparameters &p = run.Parameters;
    if (!sitesFile)
        p.SitesFile.clear();
    // Energy files that were not named are looked up in the data files.
    if (p.NNFile.empty())
        p.NNFile = FindDataFile(MismatchEnergyFile);
    if (p.NNInitFile.empty())
        p.NNInitFile = FindDataFile(MismatchInitFile);
    return run;
}

// A probe file takes precedence; when File is set, Names and Sequences are not read at all.
void ReadProbeInput(const TProbeInput &Input, TKEFparameters &p, TProbes &probes) {
    if (!Input.File.empty()) {
        p.ProbeFile = Input.File;
        ReadProbes(p, probes);
        return;
    }
    if (!Input.Names.empty())
        CheckProbeNames(Input.Names);
    // Names must be empty or have one entry per sequence, because Names[i] is indexed for each
    // sequence.
    for (std::size_t i = 0; i < Input.Sequences.size(); ++i)
        CheckProbe(i, Input.Names.empty() ? std::string() : Input.Names[i], Input.Sequences[i]);
    probes = Input.Sequences;
    p.ProbeNames = Input.Names;
    p.ProbesCount = static_cast<std::int32_t>(probes.size());
}

// The number the sites table holds: its two printed decimals read back, so
// that a row equals the file's row when both are read.
double AsPrinted(double Value, const char *Format = "%.2f") {
    // Adding 0.0 turns -0.0 into +0.0 before formatting. The value is printed and parsed back, so
    // 1.234 with "%.2f" becomes 1.23, equal to the number read from the written table.
    double printed = 0.0;
    ParseReal(FormatReal(Format, Value + 0.0), printed);
    return printed;
}

// Takes the rows as the run hands them over, target after target.
class TColumnSink {
public:
    explicit TColumnSink(TSiteColumns &Columns) : FColumns(Columns) {}

    // Target numbers go from 1-based to 0-based. Each record name gets the next index the first
    // time it appears, and later rows reuse that index through FRecords.
    void Take(std::vector<TSiteRow> &&Rows) {
        TSiteColumns &c = FColumns;
        for (TSiteRow &row : Rows) {
            c.Target.push_back(row.TargetNumber - 1);
            auto [it, fresh] = FRecords.try_emplace(row.Record, c.RecordNames.size());
            if (fresh)
                c.RecordNames.push_back(row.Record);
            c.Record.push_back(static_cast<std::int32_t>(it->second));
            c.ProbeIndex.push_back(row.ProbeIndex);
            c.Strand.push_back(row.Strand);
            c.Start.push_back(row.Start);
            c.End.push_back(row.End);
            c.Mismatches.push_back(row.Mismatches);
            c.Site.push_back(std::move(row.Site));
            c.G.push_back(AsPrinted(row.G));
            c.Tm.push_back(AsPrinted(row.Tm));
            // GibbsT and Bound are pushed only for rows that carry GibbsT, and Bound is rounded to
            // four decimals instead of two.
            if (row.GibbsT) {
                c.GibbsT.push_back(AsPrinted(*row.GibbsT));
                c.Bound.push_back(AsPrinted(row.Bound, "%.4f"));
            }
        }
    }

private:
    TSiteColumns &FColumns;
    std::unordered_map<std::string, std::size_t> FRecords;
};

// Keeps only the lines that begin with "Warning: " and drops those 9 characters.
std::vector<std::string> WarningLines(const std::string &Printed) {
    std::vector<std::string> warnings;
    std::istringstream lines(Printed);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("Warning: "))
            warnings.push_back(line.substr(9));
    return warnings;
}

} // namespace

TSiteColumns SearchSites(const TProbeInput &Probes, const TTargetInput &Targets,
                         const std::vector<std::string> &Options) {
    // The order is: options are read first, then the probes, then the targets, then the run; the
    // columns are filled by the sink while kef runs.
    kefparam::TKefRun run = ReadOptions(Options, false);
    TKEFparameters &p = run.Parameters;
    TSiteColumns columns;
    ReadProbeInput(Probes, p, columns.Probes);
    columns.ProbeNames = p.ProbeNames;
    // Without names, this fills the list with empty strings, one per probe.
    columns.ProbeNames.resize(columns.Probes.size());
    TRunSources sources;
    // Holds pointers into Targets.Sequences, which outlives the run. Each target is turned into a
    // record only when ReadTarget asks for it, and a name given twice maps to the last bases
    // given.
    std::map<std::string, const std::string *> held;
    if (Targets.InMemory) {
        CheckTargetNames(Targets);
        for (const auto &[name, bases] : Targets.Sequences) {
            p.DNAFileList.push_back(name);
            held[name] = &bases;
        }
        // Captures held by reference, so it is valid only during RunKefWithSources inside this
        // call.
        sources.ReadTarget = [&held](const std::string &name) {
            return TargetRecord(name, *held.at(name));
        };
    } else {
        p.DNAFileList = Targets.Paths;
    }
    columns.TargetNames = p.DNAFileList;
    columns.WithTemperature = p.Conditions.Temperature.has_value();
    TColumnSink sink(columns);
    sources.Rows = [&sink](std::vector<TSiteRow> &&rows) { sink.Take(std::move(rows)); };
    std::ostringstream printed;
    // kef's printed output is collected only so its warning lines can be kept; the rest is
    // discarded.
    RunKefWithSources(columns.Probes, p, printed, sources);
    columns.Warnings = WarningLines(printed.str());
    return columns;
}

std::vector<std::string> DatabaseRun(const TProbeInput &Probes,
                                     const std::vector<std::string> &Options) {
    kefparam::TKefRun run = ReadOptions(Options, true);
    TProbes probes;
    ReadProbeInput(Probes, run.Parameters, probes);
    std::ostringstream printed;
    RunKefDatabase(probes, run.Parameters, run.Database, printed);
    return WarningLines(printed.str());
}

std::vector<std::string> PairsRun(const std::vector<std::string> &Options) {
    // The options are passed unchanged, with no refusal of call parameters, because the whole
    // command line comes from the caller.
    kefparam::TKefRun run = kefparam::SetParameterDefaults();
    std::ostringstream echo;
    kefparam::SetParams(Options, run, echo);
    TKEFparameters &p = run.Parameters;
    if (run.Pairs.PairsFile.empty())
        throw UsageError("no pairs file given");
    if (p.NNFile.empty())
        p.NNFile = FindDataFile(MismatchEnergyFile);
    if (p.NNInitFile.empty())
        p.NNInitFile = FindDataFile(MismatchInitFile);
    // The target list is read only when no database is given.
    if (run.Database.DatabaseFile.empty())
        ReadDNAList(p);
    const std::vector<TPrimerPair> pairs = ReadPairFile(run.Pairs.PairsFile);
    std::ostringstream printed;
    RunPairs(pairs, p, run.Pairs, run.Database, printed);
    return WarningLines(printed.str());
}

} // namespace quintrel::python
