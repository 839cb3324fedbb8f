// Run parameters, input readers, results-file header and the two run drivers
// of the hybridization engine.
#pragma once

#include "engine/SearchChoice.hpp"
#include "engine/SiteTables.hpp"
#include "hybrid/RunTypes.hpp"
#include "sequence/SequenceFile.hpp"
#include "text/FileIdentity.hpp"
#include "text/OutputWriter.hpp"
#include "text/TextFile.hpp"
#include "thermo/Conditions.hpp"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace quintrel {

// One hybridization run.
struct TKEFparameters {
    std::string DNAListFileName;          // target list: one sequence file path per line
    std::vector<std::string> DNAFileList; // target paths, in run order
    std::string NNFile;                   // mismatch nearest-neighbour energy file
    std::string NNInitFile;               // mismatch initiation energy file
    std::string ProbeFile;                // one probe per line
    std::int32_t ProbesCount = 0;         // set by ReadProbes
    std::int32_t Mismatches = 0;          // allowed mismatches per site
    double GCutoff = 0.0;                 // kcal/mol; a site needs a free energy strictly below
    TStrand Strand = TStrand::tsboth;
    TAllowed Allowed = TAllowed::minorequal;
    TResultStorage ResultStorage = TResultStorage::rsAllSites;
    TResultsFormat ResultsFormat = TResultsFormat::rfCompressed;
    bool TrackPerfectSites = false;                   // carried along; nothing reads it
    std::string ResultsFile;                          // results file to write
    std::string GlobalFile;                           // not used by the run
    TGlobalInfo SitesGlobal = TGlobalInfo::matchonly; // not used by the run
    std::int32_t Threads = 0;            // threads that search; 0: the cores this process may use
    std::vector<std::string> ProbeNames; // set by ReadProbes: one per probe, empty when unnamed
    std::string SitesFile;               // tab-separated sites table; empty: not written
    std::string BedFile;                 // BED6 of the same sites; empty: not written
    TConditions Conditions;              // solution of the sites table's Tm (and gibbs_t, bound)
    double Conc = 0.001;                 // strand concentration, mol/L, likewise
    TSearchPath Search = TSearchPath::automatic; // how candidates are found; same sites either way
};

// InputError when the draft form cannot search a target of Length bases:
// joined with its reverse complement it would pass 2147483647 bases.
void CheckDraftLength(const std::string &FileName, std::int64_t Length, TStrand Strand);

// Standard error when it is a terminal, for the progress line; else null.
std::ostream *ProgressIfTerminal();

// Appends every non-empty line of DNAListFileName, as read (a CR LF line end
// counts as a line end), to DNAFileList.
void ReadDNAList(TKEFparameters &KEFparameters);
// Replaces DNAFileList with every line of FileName, empty ones included (a
// CR LF line end counts as a line end).
void ReadDNASequences(const std::string &FileName, TKEFparameters &KEFparameters);
// The probes of ProbeFile: every line of a plain list, as read (empty lines
// too; a CR LF line end counts as a line end), or the sequences of a FASTA
// file, whose names go to ProbeNames; sets ProbesCount.
void ReadProbes(TKEFparameters &KEFparameters, TProbes &Probes);

// Reverse complement over A, C, G, T; any other character repeats the
// complement written just before it, and "N" when there is none yet.
std::string GetComplement(const std::string &Seq);

// The results-file header: the 13-line box of the compressed form (12 lines
// when Allowed is none), or the 3 bare values of the detailed form.
void PrintHeader(OutputWriter &ArchRes, const TKEFparameters &KEFparameters);
// The same for a file of `Sequences` target blocks (a database's records).
void PrintHeader(OutputWriter &ArchRes, const TKEFparameters &KEFparameters, std::size_t Sequences);

// Bucket count of the vote tables for a target: about one bucket per 300
// bases (220 when more than one mismatch is allowed) on targets longer than
// 600 bases, rounded half to even; the length itself on shorter ones.
std::int32_t VoteTableSize(std::int32_t DNALength, std::int32_t Mismatches);

// Whether a site with NoMis mismatches reaches the results file.
bool IncludeSite(TAllowed Allowed, std::int32_t NoMis, std::int32_t Mismatches);

// The line written in every target block for a probe that starts with "X"
// (free energy -150) or "E" (0); empty for any other probe.
std::string SentinelLine(std::int32_t NoProbe, const std::string &Probe);

// Appends one site group ("%s\%s\%5.2f\" compressed, "%d\%s\%s\%s\%5.2f\"
// detailed) to LongLine.
void AppendSiteGroup(std::string &LongLine, TResultsFormat Format, std::int32_t NoProbe,
                     const std::string &Probe, const std::string &PositionStr,
                     const std::string &Sequence, double G);

// The site line of a probe from its groups.
std::string SiteLine(TResultsFormat Format, std::int32_t NoSites, std::int32_t NoProbe,
                     const std::string &Probe, const std::string &LongLine);

// Checks the files of a run before anything is written: the energy files
// field by field (InputError naming the file and line), and that no output
// (results file, sites table, BED file, and the `Outputs` a mode adds) names
// an input (target list, probe file, energy files, every target, and the
// `Inputs` a mode adds) or another output (IoError naming both).
void CheckRunFiles(const TKEFparameters &KEFparameters, std::vector<TRunFile> Outputs = {},
                   std::vector<TRunFile> Inputs = {});

// Searches every probe in every target and writes the results file (and the
// sites table and BED file when named). The files are complete or absent
// (OutputWriter). Progress lines and warnings go to Out; failures are thrown
// (IoError, InputError).
//
// A target file may be gzip and may hold several records: it stays one target
// block. Each record is searched on its own, so no site spans two records; the
// title line is the first record's header, the length line the sum of the
// records' lengths, and positions count over the records laid end to end in
// file order (complementary positions on the reverse complement of that whole,
// as for a single record). A record without bases is skipped with a warning.
//
// KEFparameters.Threads threads search; the bytes written do not depend on
// how many. While the run lasts, standard error, when it is a terminal, gets
// one line redrawn in place (targets done, elapsed time, time left).
void RunKef(const TProbes &Probes, const TKEFparameters &KEFparameters, std::ostream &Out);

// What a caller that holds a run in memory (the Python module) puts in place
// of files: the reader of each target named in DNAFileList, and the taker of
// the sites table's rows, in table order.
struct TRunSources {
    std::function<TSequenceFile(const std::string &Name)> ReadTarget; // empty: ReadSequenceFile
    TSiteRowSink Rows; // empty: rows go only to the files named
};
// RunKef with targets and rows through Sources; no progress line is drawn.
void RunKefWithSources(const TProbes &Probes, const TKEFparameters &KEFparameters,
                       std::ostream &Out, const TRunSources &Sources);
// The same search over one sequence made of the strands to search (direct,
// a non-base joint, reverse complement); the target blocks have no length line.
void RunKefDraft(const TProbes &Probes, const TKEFparameters &KEFparameters, std::ostream &Out);

} // namespace quintrel
