// Inputs the programs must refuse: an output that would overwrite an input
// (also through links), damaged energy files, and an output that fails while
// others are complete. Each case is a command line in a scratch folder with
// its status, its whole standard error, and every file of the folder as it
// was before the run: nothing written, nothing replaced.
#include "cli/CliRun.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quintrel {
namespace {

namespace fs = std::filesystem;
using testing::CliResult;
using testing::ReadText;
using testing::WriteText;

// kTests comes from the QUINTREL_TEST_DIR macro set at build time. kShipped is the "data" folder
// beside the tests folder. Its energy files are copied into each scratch folder, and the damaged
// variants are built from them.
const fs::path kTests(QUINTREL_TEST_DIR);
const fs::path kShipped = kTests.parent_path() / "data";

// The shipped mismatch file without its row for one Watson-Crick step.
std::string ShippedNnWithout(const std::string &row) {
    std::string text = ReadText(kShipped / "mismatch_nn.txt");
    // Only the first occurrence is removed, so a row that appears twice keeps its second copy. The
    // row must be present: otherwise find returns npos and erase throws std::out_of_range while
    // the case list is being built.
    text.erase(text.find(row), row.size());
    return text;
}

// Works like ShippedNnWithout on the doublet file. Given a fragment rather than a whole line, as
// in " -1.014670", it removes just those characters. That leaves a row with one field fewer.
std::string ShippedDoubletWithout(const std::string &line) {
    std::string text = ReadText(kShipped / "doublet_nn.txt");
    text.erase(text.find(line), line.size());
    return text;
}

// One refused run: a program and its arguments run in the scratch folder, with the exact status
// and standard error expected. files and prepare default to empty, so a case written as a braced
// list can stop after err.
struct RefusedCase {
    const char *name;
    const char *program;
    std::string args;
    int status;
    std::string err;                                    // the whole standard error
    // Written after the standard inputs are copied in, so an entry with a standard name, such as
    // probes.txt, replaces that file for this case.
    std::map<std::string, std::string> files = {};      // written before the run
    // Runs after files are written and before the first snapshot. Links and folders it makes are
    // therefore part of the state that must survive the run.
    std::function<void(const fs::path &)> prepare = {}; // links and the like
};

// Lets gtest print a failing parameter by its case name instead of dumping the struct's bytes.
void PrintTo(const RefusedCase &c, std::ostream *os) {
    *os << c.name;
}

// Every file of the folder (links as the text they point to) but the
// captured output streams.
std::map<std::string, std::string> Snapshot(const fs::path &dir) {
    // Keys are paths relative to the folder. Because of this, a file the program creates anywhere
    // below it, even in a subfolder, shows up as an added key.
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(entry.path(), dir).string();
        // These two names are left out of both snapshots, so the comparison covers only the files
        // the cases set up and anything the program might create or change.
        if (name == "stdout.txt" || name == "stderr.txt")
            continue;
        // is_symlink is tested first because is_regular_file follows the link. Without this order
        // a link would be recorded as its target's text. The link's own text and the target's
        // content are kept as separate entries, so a write through a link changes the target's
        // entry.
        if (entry.is_symlink())
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            files[name] = ReadText(entry.path());
        else
            files[name] = "(folder)";
    }
    return files;
}

// Parameterised fixture. The OutputOverInput, ProbeLetters, EnergyFiles and CompleteOrNone suites
// below all instantiate it with RefusedCase values.
class RefusedInputs : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedInputs, StopsWithItsMessageAndLeavesEveryFileAsItWas) {
    const RefusedCase &c = GetParam();
    // Each case gets its own folder named after it, so cases cannot see each other's files.
    testing::ScratchDir dir(std::string("refused-") + c.name);
    // Two 20-letter probes form the default probe file that kKef names.
    WriteText(dir.Path() / "probes.txt", "GTTTCTGCGGGAAAGTGTTC\nCTTCTGATACTGTCATCAGC\n");
    // The genome copy is renamed lambda.fa, and targets.txt lists it by that relative name. A link
    // made with Link to "lambda.fa" therefore reaches the same file the program reads as a target.
    fs::copy_file(kTests / "engine" / "data" / "lambda_2k.fa", dir.Path() / "lambda.fa");
    WriteText(dir.Path() / "targets.txt", "lambda.fa\n");
    // The shipped energy files are copied in so cases can name them with -NNFILE and similar
    // options, or point an output at them, without touching the shipped originals.
    for (const char *name : {"mismatch_nn.txt", "mismatch_init.txt", "doublet_nn.txt"})
        fs::copy_file(kShipped / name, dir.Path() / name);
    fs::copy_file(kTests / "thermo" / "data" / "singlet.txt", dir.Path() / "singlet.txt");
    // The sorvel fixtures get a "sorvel-" prefix so they sit beside kef's own probes.txt and
    // targets.txt without clashing.
    for (const char *name : {"kef-compressed.txt", "probes.txt", "targets.txt"})
        fs::copy_file(kTests / "cli" / "fixtures" / name,
                      dir.Path() / ("sorvel-" + std::string(name)));
    for (const auto &[name, text] : c.files)
        WriteText(dir.Path() / name, text);
    if (c.prepare)
        c.prepare(dir.Path());
    // Taken after every file, link and folder of the case exists. A case passes only if the
    // program leaves exactly this set of names with exactly these contents.
    const std::map<std::string, std::string> before = Snapshot(dir.Path());

    const CliResult run = testing::RunProgram(c.program, c.args, dir.Path());
    // On a wrong status, the program's standard output is printed to help tell where it stopped.
    EXPECT_EQ(run.status, c.status) << run.out;
    // Compared whole, not by substring, so any extra line on standard error fails the case.
    EXPECT_EQ(run.err, c.err);
    // An equal snapshot means no file was added, none removed, none rewritten, and no link
    // replaced or retargeted.
    EXPECT_EQ(Snapshot(dir.Path()), before);
}

// Ends with a space so each case can append its output options directly.
const std::string kKef = "-TARGETLIST targets.txt -PROBEFILE probes.txt ";
const std::string kSorvel = "-KEFDATAFILE sorvel-kef-compressed.txt -PROBEFILE sorvel-probes.txt "
                            "-TARGETLIST sorvel-targets.txt ";
// Tail of every overwrite refusal. The energy-file and probe-letter messages below end without it.
const std::string kNoWrite = "; nothing was written\n";

// The target is stored as given, for example "lambda.fa", so the link resolves inside the scratch
// folder. Snapshot records it as "-> lambda.fa".
void Link(const fs::path &dir, const char *target, const char *link) {
    fs::create_symlink(target, dir / link);
}

// Every case points an output at a file already in play: an input under its own name or with a
// "./" prefix, one reached through a hard link or a symbolic link, or another output reached
// through "sub/../". The message names the output path as typed, then the clashing file as given
// on the command line. In the hard-link case, r.kef and targets.txt share content, so writing
// either would alter both snapshot entries. DatabaseEmptyEnergyFile sits here although its message
// has no kNoWrite tail.
INSTANTIATE_TEST_SUITE_P(
    OutputOverInput, RefusedInputs,
    ::testing::Values(
        RefusedCase{"KefResultsOverProbeFile", "kef", kKef + "-RESULTSFILE probes.txt", 1,
                    "kef: probes.txt: the results file would overwrite the probe file probes.txt, "
                    "an input of this run" +
                        kNoWrite},
        RefusedCase{
            "KefResultsHardLinkedToTargetList",
            "kef",
            kKef + "-RESULTSFILE r.kef",
            1,
            "kef: r.kef: the results file would overwrite the target list targets.txt, an "
            "input of this run" +
                kNoWrite,
            {},
            [](const fs::path &d) { fs::create_hard_link(d / "targets.txt", d / "r.kef"); }},
        RefusedCase{"KefSitesLinkedToTarget",
                    "kef",
                    kKef + "-RESULTSFILE r.kef -SITESFILE sites.tsv",
                    1,
                    "kef: sites.tsv: the sites table would overwrite the target lambda.fa, an "
                    "input of this run" +
                        kNoWrite,
                    {},
                    [](const fs::path &d) { Link(d, "lambda.fa", "sites.tsv"); }},
        RefusedCase{"KefBedOverEnergyFile", "kef",
                    kKef + "-NNFILE mismatch_nn.txt -RESULTSFILE r.kef -BEDFILE ./mismatch_nn.txt",
                    1,
                    "kef: ./mismatch_nn.txt: the BED file would overwrite the energy file "
                    "mismatch_nn.txt, an input of this run" +
                        kNoWrite},
        RefusedCase{"KefTwoOutputsOneFile",
                    "kef",
                    kKef + "-RESULTSFILE r.kef -SITESFILE sub/../r.kef",
                    1,
                    "kef: sub/../r.kef: the sites table would overwrite the results file r.kef" +
                        kNoWrite,
                    {},
                    [](const fs::path &d) { fs::create_directory(d / "sub"); }},
        RefusedCase{"KefMergeOverShard",
                    "kef",
                    "-MERGE shards.txt -RESULTSFILE sorvel-kef-compressed.txt",
                    1,
                    "kef: sorvel-kef-compressed.txt: the results file would overwrite the shard "
                    "results file sorvel-kef-compressed.txt, an input of this run" +
                        kNoWrite,
                    {{"shards.txt", "sorvel-kef-compressed.txt\n"}}},
        RefusedCase{"KefMergeOverShardList",
                    "kef",
                    "-MERGE shards.txt -RESULTSFILE shards.txt",
                    1,
                    "kef: shards.txt: the results file would overwrite the shard list shards.txt, "
                    "an input of this run" +
                        kNoWrite,
                    {{"shards.txt", "sorvel-kef-compressed.txt\n"}}},
        RefusedCase{"DatabaseCoverageOverDatabase", "kef",
                    "-DATABASE lambda.fa -PROBEFILE probes.txt -COVERAGEFILE ./lambda.fa", 1,
                    "kef: ./lambda.fa: the coverage table would overwrite the database lambda.fa, "
                    "an input of this run" + kNoWrite},
        RefusedCase{"DatabaseMissedListOverResults", "kef",
                    "-DATABASE lambda.fa -PROBEFILE probes.txt -RESULTSFILE r.kef "
                    "-MISSEDFILE ./r.kef -INGROUP x",
                    1,
                    "kef: ./r.kef: the missed records list would overwrite the results file r.kef" +
                        kNoWrite},
        RefusedCase{"DatabaseEmptyEnergyFile", "kef",
                    "-DATABASE lambda.fa -PROBEFILE probes.txt -COVERAGEFILE c.tsv -NNFILE e.txt",
                    1, "kef: e.txt: the file is empty; no nearest-neighbour rows\n",
                    {{"e.txt", ""}}},
        RefusedCase{"SorvelTableOverResultsFile", "sorvel",
                    kSorvel + "-GLOBALFILE sorvel-kef-compressed.txt", 1,
                    "sorvel: sorvel-kef-compressed.txt: the global table would overwrite the "
                    "results file sorvel-kef-compressed.txt, an input of this run" +
                        kNoWrite},
        RefusedCase{"SorvelPictureLinkedToProbeFile",
                    "sorvel",
                    kSorvel + "-GLOBALFILE t.csv -PLOTFILE p.svg",
                    1,
                    "sorvel: p.svg: the picture would overwrite the probe file sorvel-probes.txt, "
                    "an input of this run" +
                        kNoWrite,
                    {},
                    [](const fs::path &d) { Link(d, "sorvel-probes.txt", "p.svg"); }},
        RefusedCase{"SorvelTableAndPictureOneFile", "sorvel",
                    kSorvel + "-GLOBALFILE t.csv -PLOTFILE ./t.csv", 1,
                    "sorvel: ./t.csv: the picture would overwrite the global table t.csv" +
                        kNoWrite}),
    [](const auto &info) { return std::string(info.param.name); });

const std::string kNoCode =
    " is neither a base (A C G T) nor an IUPAC code (R Y S W K M B D H V N)\n";

// Probe letters: bases and IUPAC codes in either case, nothing else, in kef
// and sorvel alike.
INSTANTIATE_TEST_SUITE_P(
    ProbeLetters, RefusedInputs,
    ::testing::Values(RefusedCase{"KefDigitInPlainList",
                                  "kef",
                                  "-TARGETLIST targets.txt -PROBEFILE bad.txt -RESULTSFILE r.kef",
                                  1,
                                  "kef: bad.txt:2: probe letter \"1\" at column 20" + kNoCode,
                                  {{"bad.txt", "GTTTCTGCGGGAAAGTGTTC\nAAGTTGATGCAGATCAATT1\n"}}},
                      RefusedCase{"KefBlankInFastaLine",
                                  "kef",
                                  "-TARGETLIST targets.txt -PROBEFILE bad.fa -RESULTSFILE r.kef",
                                  1,
                                  "kef: bad.fa:3: probe blank at column 6" + kNoCode,
                                  {{"bad.fa", ">p\nGTTTCTGCGG\n  GAA AGTGTTC\n"}}},
                      RefusedCase{"KefLowerCaseXIsNoMarker",
                                  "kef",
                                  "-TARGETLIST targets.txt -PROBEFILE bad.txt -RESULTSFILE r.kef",
                                  1,
                                  "kef: bad.txt:1: probe letter \"x\" at column 1" + kNoCode,
                                  {{"bad.txt", "xGATTACA\n"}}},
                      RefusedCase{"SorvelUracil",
                                  "sorvel",
                                  "-KEFDATAFILE sorvel-kef-compressed.txt -PROBEFILE bad.txt "
                                  "-TARGETLIST sorvel-targets.txt -GLOBALFILE t.csv",
                                  1,
                                  "sorvel: bad.txt:3: probe letter \"U\" at column 4" + kNoCode,
                                  {{"bad.txt", "ACGT\n\nACGU\n"}}}),
    [](const auto &info) { return std::string(info.param.name); });

const char *const kSingletThree = "-120\n-80\n40\n";

INSTANTIATE_TEST_SUITE_P(
    EnergyFiles, RefusedInputs,
    ::testing::Values(
        RefusedCase{"MismatchValueNotANumber",
                    "oligo",
                    "-SEQUENCE AAAAAAAAAA -MODEL MISMATCH -ENERGYFILE bad.txt",
                    1,
                    "oligo: bad.txt:3: 'abc' is not a number\n",
                    {{"bad.txt", ">AC\tTG\t-8.4\t-22.4\t-1.45\nnote\n>AA\tTT\tabc\t-22.2\t-1\n"}}},
        RefusedCase{"MismatchRowOfFourFields",
                    "oligo",
                    "-SEQUENCE ACGTTGCA -MODEL MISMATCH -ENERGYFILE bad.txt",
                    1,
                    "oligo: bad.txt:1: a row has 4 fields, not 5 (top pair, bottom pair, "
                    "enthalpy, entropy, Gibbs)\n",
                    {{"bad.txt", ">AA\tTT\t-7.9\t-22.2\n"}}},
        RefusedCase{"MismatchKeyNotBases",
                    "kef",
                    kKef + "-NNFILE bad.txt -RESULTSFILE r.kef",
                    1,
                    "kef: bad.txt:2: 'AN' is not a pair of bases A, C, G, T\n",
                    {{"bad.txt", ">AA\tTT\t-7.9\t-22.2\t-1.0\n>AN\tTG\t1\t1\t1\n"}}},
        RefusedCase{"MismatchMissingWatsonCrickStep",
                    "oligo",
                    "-SEQUENCE ACGTTGCA -MODEL MISMATCH -ENERGYFILE nn.txt",
                    1,
                    "oligo: nn.txt:77: no row for the Watson-Crick step CG/GC\n",
                    {{"nn.txt", ShippedNnWithout(">CG\tGC\t-10.60\t-27.20\t-2.163920\n")}}},
        RefusedCase{"MismatchEmptyEnergyFileInKef",
                    "kef",
                    kKef + "-NNFILE empty.txt -RESULTSFILE r.kef",
                    1,
                    "kef: empty.txt: the file is empty; no nearest-neighbour rows\n",
                    {{"empty.txt", ""}}},
        RefusedCase{"InitiationEmpty",
                    "oligo",
                    "-SEQUENCE AAAAAAAAAA -MODEL MISMATCH -INITFILE empty.txt",
                    1,
                    "oligo: empty.txt: the file is empty; no initiation rows\n",
                    {{"empty.txt", ""}}},
        RefusedCase{"InitiationWithoutSymmetryRowInKef",
                    "kef",
                    kKef + "-NNINITFILE init.txt -RESULTSFILE r.kef",
                    1,
                    "kef: init.txt:3: no row for SM\n",
                    {{"init.txt", "comment\n>GC\t0.10\t-2.80\t0.97\n>AT\t2.30\t4.10\t1.03\n"}}},
        RefusedCase{"InitiationUnknownName",
                    "oligo",
                    "-SEQUENCE AAAAAAAAAA -MODEL MISMATCH -INITFILE init.txt",
                    1,
                    "oligo: init.txt:1: 'Gc' is not GC, AT or SM\n",
                    {{"init.txt", ">Gc\t0.10\t-2.80\t0.97\n"}}},
        RefusedCase{"SingletThreeValues",
                    "oligo",
                    "-SEQUENCE ACGTTGCA -MODEL SINGLET -ENERGYFILE s.txt",
                    1,
                    "oligo: s.txt:3: 3 values; the singlet model needs eight\n",
                    {{"s.txt", kSingletThree}}},
        RefusedCase{"SingletEmpty",
                    "oligo",
                    "-SEQUENCE ACGTTGCA -MODEL SINGLET -ENERGYFILE s.txt",
                    1,
                    "oligo: s.txt: the file is empty; 0 values; the singlet model needs eight\n",
                    {{"s.txt", ""}}},
        RefusedCase{"SingletNineValues",
                    "oligo",
                    "-SEQUENCE ACGTTGCA -MODEL SINGLET -ENERGYFILE s.txt",
                    1,
                    "oligo: s.txt:10: a ninth value; the singlet model takes eight\n",
                    {{"s.txt", "1\n2\n3\n4\n\n5\n6\n7\n8\n9\n"}}},
        RefusedCase{"DoubletRowTooShort",
                    "oligo",
                    "-SEQUENCE ACGTTGCA -MODEL DOUBLET -ENERGYFILE d.txt",
                    1,
                    "oligo: d.txt:12: a row has 4 fields, not 5 (marker, name, enthalpy, "
                    "entropy, Gibbs)\n",
                    {{"d.txt", ShippedDoubletWithout(" -1.014670")}}},
        RefusedCase{"DoubletWithoutInitiation",
                    "oligo",
                    "-SEQUENCE ACGTTGCA -MODEL DOUBLET -ENERGYFILE d.txt",
                    1,
                    "oligo: d.txt:26: INIvalues needs a GC and an AT row\n",
                    {{"d.txt", ShippedDoubletWithout("> AT 2.30 4.10 1.028385\n")}}},
        RefusedCase{"DoubletRowPastItsSection",
                    "oligo",
                    "-SEQUENCE ACGTTGCA -MODEL DOUBLET -ENERGYFILE d.txt",
                    1,
                    "oligo: d.txt:3: a row outside a section, or past the end of its section\n",
                    {{"d.txt", "data SYMvalues\n> symmet 0 -1.4 0.43\n> x 1 1 1\n"}}}),
    [](const auto &info) { return std::string(info.param.name); });

// /dev/full is the Linux device that accepts an open but fails each write with ENOSPC. The failure
// therefore comes after the results file and sites table could already hold their full text, and
// the case requires that neither one remains.
INSTANTIATE_TEST_SUITE_P(CompleteOrNone, RefusedInputs,
                         ::testing::Values(
                             // The BED file fails as it is closed: the results file and the sites
                             // table, complete by then, must not be left either.
                             RefusedCase{
                                 "KefBedOnFullDevice", "kef",
                                 kKef + "-RESULTSFILE r.kef -SITESFILE s.tsv -BEDFILE /dev/full", 1,
                                 "kef: /dev/full: write failed: No space left on device\n"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace quintrel
