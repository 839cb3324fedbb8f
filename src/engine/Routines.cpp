/*
 * Reads the target list and the probe lines into the run parameters, builds reverse complements,
 * and formats the results file. PrintHeader writes the opening lines, sentinel probes get a fixed
 * one-site line, and each probe's sites are appended as backslash-separated groups to one long
 * line that SiteLine then prefixes with the site count. IncludeSite applies the mismatch rule to
 * each site, and VoteTableSize sizes the vote table from the target length.
 */
#include "engine/Routines.hpp"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace quintrel {

// Blank lines are skipped, and paths are appended to whatever DNAFileList already holds.
void ReadDNAList(TKEFparameters &KEFparameters) {
    LineReader reader(KEFparameters.DNAListFileName);
    std::string_view line;
    while (reader.Next(line))
        if (!line.empty())
            KEFparameters.DNAFileList.emplace_back(line);
}

void ReadDNASequences(const std::string &FileName, TKEFparameters &KEFparameters) {
    KEFparameters.DNAFileList = ReadAllLines(FileName);
}

// Every line becomes a probe, empty ones too, so each probe's index matches its line order in the
// file.
void ReadProbes(TKEFparameters &KEFparameters, TProbes &Probes) {
    Probes.clear();
    LineReader reader(KEFparameters.ProbeFile);
    std::string_view line;
    while (reader.Next(line))
        Probes.emplace_back(line);
    KEFparameters.ProbesCount = static_cast<std::int32_t>(Probes.size());
}

std::string GetComplement(const std::string &Seq) {
    std::string out;
    out.reserve(Seq.size());
    char last = 'N'; // what a leading non-base becomes
    // Walking from the back yields the reverse complement. A non-base repeats the complement last
    // written, or N if none was written yet; for example, "NAC" becomes "GTT".
    for (std::size_t i = Seq.size(); i-- > 0;) {
        switch (Seq[i]) {
        case 'A':
            last = 'T';
            break;
        case 'C':
            last = 'G';
            break;
        case 'G':
            last = 'C';
            break;
        case 'T':
            last = 'A';
            break;
        default:
            break;
        }
        out.push_back(last);
    }
    return out;
}

namespace {
constexpr std::size_t kBoxWidth = 63;

std::string BoxLine(std::string_view text) {
    std::string line = "# ";
    line += text;
    // Pads to 62 characters so the closing '#' lands at 63: "# " plus 10 characters of text gets
    // 50 spaces. Longer text is not cut, so its line runs past the frame.
    if (line.size() < kBoxWidth - 1)
        line.append(kBoxWidth - 1 - line.size(), ' ');
    line += '#';
    return line;
}

std::string FixedThree(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", value);
    return buf;
}

std::string StrandText(TStrand strand) {
    switch (strand) {
    case TStrand::tsDirect:
        return "direct";
    case TStrand::tsComplementary:
        return "complementary";
    default:
        return "both";
    }
}

// Text after "# Mismatches =" for each rule; none writes no line.
std::string AllowedText(TAllowed allowed, std::int32_t m) {
    const std::string n = std::to_string(m);
    switch (allowed) {
    case TAllowed::onlydefined:
        return " only results with " + n + " mismatches";
    case TAllowed::minorequal:
        return " only results with " + n + " mismatches or less";
    case TAllowed::allsites:
        return " can be results with more than " + n + " if hit and word rules are true";
    case TAllowed::none:
        break;
    }
    return {};
}
} // namespace

void PrintHeader(OutputFile &ArchRes, const TKEFparameters &P) {
    const std::string count = std::to_string(P.DNAFileList.size());
    // Formats other than rfCompressed get only three bare lines: target count, probe count and
    // probe file.
    if (P.ResultsFormat != TResultsFormat::rfCompressed) {
        ArchRes.WriteLine(count);
        ArchRes.WriteLine(std::to_string(P.ProbesCount));
        ArchRes.WriteLine(P.ProbeFile);
        return;
    }
    const std::string frame(kBoxWidth, '#');
    ArchRes.WriteLine(frame);
    ArchRes.WriteLine(BoxLine("Quintrel suite 1.0 2016"));
    ArchRes.WriteLine(BoxLine("KEF version 3.5a  (KEF 3.5a)"));
    ArchRes.WriteLine(BoxLine("Probe hybridization sites and free energies"));
    ArchRes.WriteLine(frame);
    ArchRes.WriteLine("# Number of sequences = " + count);
    ArchRes.WriteLine("# Number of probes = " + std::to_string(P.ProbesCount));
    ArchRes.WriteLine("# Probe file = " + P.ProbeFile);
    ArchRes.WriteLine("# Number of mismatches = " + std::to_string(P.Mismatches));
    ArchRes.WriteLine("# Free energy cutoff (kcal/mol) = " + FixedThree(P.GCutoff));
    ArchRes.WriteLine("# Strand = " + StrandText(P.Strand));
    // With the none rule, no mismatch-rule line is written.
    if (P.Allowed != TAllowed::none)
        ArchRes.WriteLine("# Mismatches =" + AllowedText(P.Allowed, P.Mismatches));
    ArchRes.WriteLine(
        std::string("# Displayed sites per probe = ") +
        (P.ResultStorage == TResultStorage::rsAllSites ? " All" : " Only the most stable"));
}

std::int32_t VoteTableSize(std::int32_t DNALength, std::int32_t Mismatches) {
    // Up to 600 bases there is one slot per base. Beyond that there is one slot per 300 bases (at
    // most one mismatch) or per 220, rounded: 3000 bases with 2 mismatches gives 13.64, so 14
    // slots.
    if (DNALength <= 600)
        return DNALength;
    const double perBucket = Mismatches <= 1 ? 300.0 : 220.0;
    return static_cast<std::int32_t>(std::nearbyint(DNALength / perBucket));
}

// The none rule, and any value outside the switch, admits no site.
bool IncludeSite(TAllowed Allowed, std::int32_t NoMis, std::int32_t Mismatches) {
    switch (Allowed) {
    case TAllowed::onlydefined:
        return NoMis == Mismatches;
    case TAllowed::minorequal:
        return NoMis <= Mismatches;
    case TAllowed::allsites:
        return true;
    case TAllowed::none:
        break;
    }
    return false;
}

std::string SentinelLine(std::int32_t NoProbe, const std::string &Probe) {
    // Only probes starting with X or E are sentinels; any other probe, or an empty one, gets an
    // empty string.
    if (Probe.empty() || (Probe[0] != 'X' && Probe[0] != 'E'))
        return {};
    // A sentinel is reported as one site at position -1 whose sequence is the probe itself, with
    // energy -150 for X and 0 for E.
    const std::string energy = Probe[0] == 'X' ? "-150" : "0";
    return "1\\" + std::to_string(NoProbe) + "\\" + Probe + "\\-1\\" + Probe + "\\" + energy + "\\";
}

namespace {
std::string Energy(double G) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%5.2f", G);
    return buf;
}
} // namespace

void AppendSiteGroup(std::string &LongLine, TResultsFormat Format, std::int32_t NoProbe,
                     const std::string &Probe, const std::string &PositionStr,
                     const std::string &Sequence, double G) {
    // In the detailed format, each group repeats the probe number and probe, because the line does
    // not carry them up front.
    if (Format == TResultsFormat::rfDetailed) {
        LongLine += std::to_string(NoProbe);
        LongLine += '\\';
        LongLine += Probe;
        LongLine += '\\';
    }
    LongLine += PositionStr;
    LongLine += '\\';
    LongLine += Sequence;
    LongLine += '\\';
    // The energy is printed with two decimals in a field at least 5 characters wide, so -3.5
    // becomes "-3.50".
    LongLine += Energy(G);
    LongLine += '\\';
}

std::string SiteLine(TResultsFormat Format, std::int32_t NoSites, std::int32_t NoProbe,
                     const std::string &Probe, const std::string &LongLine) {
    std::string line = std::to_string(NoSites) + "\\";
    // Only the compressed format puts the probe number and probe once after the count. Pass the
    // same format used for AppendSiteGroup, or these fields appear twice or not at all.
    if (Format == TResultsFormat::rfCompressed)
        line += std::to_string(NoProbe) + "\\" + Probe + "\\";
    return line + LongLine;
}

} // namespace quintrel
