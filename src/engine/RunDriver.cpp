// The run drivers of kef: read the probe file and target list, write the
// results header, search every target and write its block.
#include "engine/RunDriver.hpp"

#include "text/OutputWriter.hpp"

#include "engine/SeedSearch.hpp"
#include "engine/SiteTables.hpp"
#include "hybrid/OligoWindows.hpp"
#include "sequence/ProbeFile.hpp"
#include "sequence/SequenceFile.hpp"
#include "text/Errors.hpp"
#include "text/TextUtils.hpp"
#include "thermo/OligoModel.hpp"

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>

namespace quintrel {

void ReadDNAList(TKEFparameters &KEFparameters) {
    for (std::string &path : ReadListLines(KEFparameters.DNAListFileName, true))
        KEFparameters.DNAFileList.push_back(std::move(path));
}

void ReadDNASequences(const std::string &FileName, TKEFparameters &KEFparameters) {
    KEFparameters.DNAFileList = ReadListLines(FileName, false);
}

void ReadProbes(TKEFparameters &KEFparameters, TProbes &Probes) {
    TProbeFile file = ReadProbeFile(KEFparameters.ProbeFile);
    Probes = std::move(file.Sequences);
    KEFparameters.ProbeNames = std::move(file.Names);
    KEFparameters.ProbesCount = static_cast<std::int32_t>(Probes.size());
}

std::string GetComplement(const std::string &Seq) {
    std::string out;
    out.reserve(Seq.size());
    char last = 'N'; // what a leading non-base becomes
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
std::string BoxLine(std::string_view text) {
    std::string line = "# ";
    line += text;
    if (line.size() < kResultsBoxWidth - 1)
        line.append(kResultsBoxWidth - 1 - line.size(), ' ');
    line += '#';
    return line;
}

std::string FixedThree(double value) {
    return FormatReal("%.3f", value + 0.0); // + 0.0 turns -0.0 into 0.0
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

void PrintHeader(OutputWriter &ArchRes, const TKEFparameters &P) {
    const std::string count = std::to_string(P.DNAFileList.size());
    if (P.ResultsFormat != TResultsFormat::rfCompressed) {
        ArchRes.WriteLine(count);
        ArchRes.WriteLine(std::to_string(P.ProbesCount));
        ArchRes.WriteLine(P.ProbeFile);
        return;
    }
    const std::string frame(kResultsBoxWidth, '#');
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
    if (P.Allowed != TAllowed::none)
        ArchRes.WriteLine("# Mismatches =" + AllowedText(P.Allowed, P.Mismatches));
    ArchRes.WriteLine(
        std::string("# Displayed sites per probe = ") +
        (P.ResultStorage == TResultStorage::rsAllSites ? " All" : " Only the most stable"));
}

std::int32_t VoteTableSize(std::int32_t DNALength, std::int32_t Mismatches) {
    if (DNALength <= 600)
        return DNALength;
    const double perBucket = Mismatches <= 1 ? 300.0 : 220.0;
    return static_cast<std::int32_t>(std::nearbyint(DNALength / perBucket));
}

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
    if (Probe.empty() || (Probe[0] != 'X' && Probe[0] != 'E'))
        return {};
    const std::string energy = Probe[0] == 'X' ? "-150" : "0";
    return "1\\" + std::to_string(NoProbe) + "\\" + Probe + "\\-1\\" + Probe + "\\" + energy + "\\";
}

void AppendSiteGroup(std::string &LongLine, TResultsFormat Format, std::int32_t NoProbe,
                     const std::string &Probe, const std::string &PositionStr,
                     const std::string &Sequence, double G) {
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
    LongLine += FormatReal("%5.2f", G);
    LongLine += '\\';
}

std::string SiteLine(TResultsFormat Format, std::int32_t NoSites, std::int32_t NoProbe,
                     const std::string &Probe, const std::string &LongLine) {
    std::string line = std::to_string(NoSites) + "\\";
    if (Format == TResultsFormat::rfCompressed)
        line += std::to_string(NoProbe) + "\\" + Probe + "\\";
    return line + LongLine;
}

namespace {

// What the probe loop needs to know about one probe, worked out once per run.
struct TProbePlan {
    bool Sentinel = false;
    bool Searched = false;
    std::int32_t WordSize = 0;
    std::int32_t HitCutoff = 0;
};

// A site found in one record of a target.
struct TFoundSite {
    THybSite Site;                      // as the search reports it within the record
    std::size_t Record = 0;             // index in the target file's records
    TStrand Strand = TStrand::tsDirect; // strand the probe's own sequence lies on
    std::int32_t RecordPosition = 0;    // on the record, or on its reverse complement
};

// What one probe leaves in one target: its results-file line (empty when it
// has none) and, when asked for, the rows of the sites table.
struct TProbeOutput {
    std::string Line;
    std::vector<TSiteRow> Rows;
};

// One hybridization run, either form. The target loop searches the probes
// grouped by seed word size, so that each record is indexed once per word
// size whatever the probe order, and writes the lines in probe order.
class TKefRun {
public:
    TKefRun(const TProbes &Probes, const TKEFparameters &P, std::ostream &Out, bool Draft)
        : FProbes(Probes), FP(P), FOut(Out), FDraft(Draft) {}

    void Run() {
        PlanProbes();
        TDNAoligoMismatch dna(FP.NNFile, FP.NNInitFile);
        OutputWriter arch(FP.ResultsFile);
        TSiteTables tables(FP.SitesFile, FP.BedFile);
        PrintHeader(arch, FP);
        std::int32_t n = 0;
        for (const std::string &path : FP.DNAFileList)
            SearchTarget(++n, path, dna, arch, tables);
        tables.Commit();
        arch.Commit();
    }

private:
    void PlanProbes();
    void SearchTarget(std::int32_t n, const std::string &path, TDNAoligoMismatch &dna,
                      OutputWriter &arch, TSiteTables &tables);
    void SearchRecord(const TSequenceFile &file, std::size_t record, TDNAoligoMismatch &dna,
                      std::vector<std::vector<TFoundSite>> &found);
    void PrepareDraftSequence(TDNAoligoMismatch &dna, std::int32_t lenInitial) const;
    void CollectSites(std::int32_t noProbe, TDNAoligoMismatch &dna, std::size_t record,
                      std::int32_t lenInitial, std::vector<TFoundSite> &found);
    TProbeOutput ProbeOutput(std::int32_t noProbe, const TSequenceFile &file,
                             const std::string &path, const std::vector<TFoundSite> &found,
                             TDNAoligoMismatch &dna, bool rows) const;
    std::string PositionField(const TSequenceFile &file, const TFoundSite &found) const;

    const TProbes &FProbes;
    const TKEFparameters &FP;
    std::ostream &FOut;
    const bool FDraft;
    std::vector<TProbePlan> FPlans;
    // Probe indexes by word size, sizes in order of first use.
    std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>> FGroups;
    std::unique_ptr<TLookupTable> FLookupTable;
    TVoteTable FVotes;
    TSitesList FSites;
    THybSitesList FHybSites;
};

void TKefRun::PlanProbes() {
    std::map<std::int32_t, std::size_t> groupOf;
    for (std::size_t i = 0; i < FProbes.size(); ++i) {
        const std::string &probe = FProbes[i];
        const auto len = static_cast<std::int32_t>(probe.size());
        TProbePlan plan;
        plan.Sentinel = !probe.empty() && (probe[0] == 'X' || probe[0] == 'E');
        plan.WordSize = CalculateWordSize(len, FP.Mismatches);
        plan.HitCutoff = CalculateHitCutoff(len, plan.WordSize, FP.Mismatches);
        if (!plan.Sentinel) {
            if (probe.empty())
                FOut << "Warning: probe " << i << " is empty and is not searched\n";
            else if (plan.WordSize == 0)
                FOut << "Warning: probe " << i << " is not searched: " << FP.Mismatches
                     << " mismatches leave no seed word in its " << len << " bases\n";
            else if (probe.size() > MaxOligoLength)
                FOut << "Warning: probe " << i << " is not searched: it has " << len
                     << " bases, more than the " << MaxOligoLength << " the energy model takes\n";
            else
                plan.Searched = true;
        }
        if (plan.Searched) {
            auto [it, fresh] = groupOf.try_emplace(plan.WordSize, FGroups.size());
            if (fresh)
                FGroups.push_back({plan.WordSize, {}});
            FGroups[it->second].second.push_back(static_cast<std::int32_t>(i));
        }
        FPlans.push_back(plan);
    }
}

void TKefRun::PrepareDraftSequence(TDNAoligoMismatch &dna, std::int32_t lenInitial) const {
    // Both strands become one sequence joined by a character that is not a
    // base, so that no indexed word spans the joint.
    if (FP.Strand == TStrand::tsboth)
        dna.SetSequence(dna.Sequence() + "X" + dna.GetComplementarySection(1, lenInitial));
    else if (FP.Strand == TStrand::tsComplementary)
        dna.SetSequence(dna.GetComplementarySection(1, lenInitial));
}

void TKefRun::SearchTarget(std::int32_t n, const std::string &path, TDNAoligoMismatch &dna,
                           OutputWriter &arch, TSiteTables &tables) {
    const TSequenceFile file = ReadSequenceFile(path);
    // A lone record is today's single-sequence target, empty or not: no warning.
    if (file.Records.size() > 1)
        for (const TSequenceRecord &record : file.Records)
            if (record.Length == 0)
                FOut << "Warning: target " << n << " (" << path << "), record \"" << record.Name
                     << "\" at line " << record.Line << " has no bases and is skipped\n";
    arch.WriteLine(file.Records.front().Header);
    if (!FDraft)
        arch.WriteLine(std::to_string(file.Bases.size()));
    arch.WriteLine(path);
    FOut << "Processing target " << n << " ... " << std::flush;

    std::vector<std::vector<TFoundSite>> found(FProbes.size());
    for (std::size_t r = 0; r < file.Records.size(); ++r)
        if (file.Records[r].Length > 0)
            SearchRecord(file, r, dna, found);
    for (std::size_t i = 0; i < FProbes.size(); ++i) {
        const auto noProbe = static_cast<std::int32_t>(i);
        if (FPlans[i].Sentinel) {
            arch.WriteLine(SentinelLine(noProbe, FProbes[i]));
            continue;
        }
        const TProbeOutput out = ProbeOutput(noProbe, file, path, found[i], dna, tables.Wanted());
        if (!out.Line.empty())
            arch.WriteLine(out.Line);
        tables.Write(out.Rows);
    }
    FOut << " OK \n";
}

void TKefRun::SearchRecord(const TSequenceFile &file, std::size_t record, TDNAoligoMismatch &dna,
                           std::vector<std::vector<TFoundSite>> &found) {
    dna.Clear();
    dna.SetSequence(std::string(file.RecordBases(file.Records[record])));
    const std::int32_t lenInitial = dna.GetDNALength();
    if (FDraft)
        PrepareDraftSequence(dna, lenInitial);
    for (const auto &[wordSize, members] : FGroups) {
        FLookupTable.reset(); // release the previous index before building the next
        FLookupTable = std::make_unique<TLookupTable>(GetNumChains(wordSize));
        MakeLookupTable(dna.Sequence(), wordSize, *FLookupTable);
        for (std::int32_t noProbe : members)
            CollectSites(noProbe, dna, record, lenInitial,
                         found[static_cast<std::size_t>(noProbe)]);
    }
    FLookupTable.reset();
}

void TKefRun::CollectSites(std::int32_t noProbe, TDNAoligoMismatch &dna, std::size_t record,
                           std::int32_t lenInitial, std::vector<TFoundSite> &found) {
    const std::string &probe = FProbes[static_cast<std::size_t>(noProbe)];
    const TProbePlan &plan = FPlans[static_cast<std::size_t>(noProbe)];
    FSites.Clear();
    FHybSites.Clear();
    // The draft form searches its joined sequence on the direct strand only.
    HashProbe(FVotes, probe, plan.WordSize, *FLookupTable, dna.GetDNALength(), plan.HitCutoff,
              FDraft ? TStrand::tsDirect : FP.Strand, FSites);
    KefHybridization(dna, FSites, probe, noProbe, FP.Mismatches, FP.GCutoff, FP.Allowed,
                     FP.ResultStorage, FHybSites);
    for (FHybSites.First(); FHybSites.Status() != linked::TStatus::EOL; FHybSites.Next()) {
        TFoundSite site{FHybSites.GetSite(), record, TStrand::tsDirect, 0};
        site.RecordPosition = site.Site.Position;
        if (!FDraft)
            site.Strand = site.Site.Strand;
        else if (site.Site.Position > lenInitial) // in the reverse-complement half
            site.Strand = TStrand::tsComplementary, site.RecordPosition -= lenInitial + 1;
        else if (FP.Strand == TStrand::tsComplementary)
            site.Strand = TStrand::tsComplementary;
        // The most stable site of the whole target: the first of the lowest energy.
        if (FP.ResultStorage == TResultStorage::rsMoreStableSite && !found.empty()) {
            if (site.Site.G < found.front().Site.G)
                found.front() = std::move(site);
        } else {
            found.push_back(std::move(site));
        }
    }
}

std::string TKefRun::PositionField(const TSequenceFile &file, const TFoundSite &found) const {
    // Over the records laid end to end; a complementary position counts on
    // the reverse complement of that whole, on which the record's own reverse
    // complement starts after the records that follow it.
    const TSequenceRecord &record = file.Records[found.Record];
    const std::size_t before = found.Strand == TStrand::tsDirect
                                   ? record.Start
                                   : file.Bases.size() - record.Start - record.Length;
    const std::string position = std::to_string(before + found.RecordPosition);
    if (FDraft) // the draft form tells the strands apart by the half of its joined sequence
        return position +
               (found.Site.Position > static_cast<std::int64_t>(record.Length) ? "c" : "d");
    return position + (found.Strand == TStrand::tsDirect ? "d" : "c");
}

TProbeOutput TKefRun::ProbeOutput(std::int32_t noProbe, const TSequenceFile &file,
                                  const std::string &path, const std::vector<TFoundSite> &found,
                                  TDNAoligoMismatch &dna, bool rows) const {
    const std::string &probe = FProbes[static_cast<std::size_t>(noProbe)];
    const auto index = static_cast<std::size_t>(noProbe);
    TProbeOutput out;
    std::string longLine;
    std::int32_t noSites = 0;
    for (const TFoundSite &f : found) {
        const std::int32_t noMis = Compare(probe, f.Site.Sequence);
        if (!IncludeSite(FP.Allowed, noMis, FP.Mismatches))
            continue;
        ++noSites;
        AppendSiteGroup(longLine, FP.ResultsFormat, noProbe, probe, PositionField(file, f),
                        f.Site.Sequence, f.Site.G);
        if (!rows)
            continue;
        const TSequenceRecord &record = file.Records[f.Record];
        TSiteRow row;
        row.TargetFile = path;
        row.Record = record.Name;
        row.ProbeIndex = noProbe;
        row.ProbeName = index < FP.ProbeNames.size() ? FP.ProbeNames[index] : std::string();
        row.Probe = probe;
        row.Strand = f.Strand == TStrand::tsDirect ? '+' : '-';
        ForwardSpan(f.Strand, f.RecordPosition, static_cast<std::int64_t>(probe.size()),
                    static_cast<std::int64_t>(record.Length), row.Start, row.End);
        row.Mismatches = noMis;
        row.Site = f.Site.Sequence;
        row.G = f.Site.G;
        row.Tm = SiteTm(dna.OligoMismatch(), probe, f.Site.Sequence, FP.Na, FP.Conc);
        out.Rows.push_back(std::move(row));
    }
    if (noSites > 0)
        out.Line = SiteLine(FP.ResultsFormat, noSites, noProbe, probe, longLine);
    return out;
}

} // namespace

void RunKef(const TProbes &Probes, const TKEFparameters &KEFparameters, std::ostream &Out) {
    TKefRun(Probes, KEFparameters, Out, false).Run();
}

void RunKefDraft(const TProbes &Probes, const TKEFparameters &KEFparameters, std::ostream &Out) {
    TKefRun(Probes, KEFparameters, Out, true).Run();
}

} // namespace quintrel
