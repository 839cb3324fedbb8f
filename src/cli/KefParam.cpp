// kef's command line: the table of parameter names, the reading of name/value
// pairs into the run parameters, and the help text.
#include "cli/KefParam.hpp"

#include "cli/ConditionParam.hpp"
#include "text/Errors.hpp"
#include "text/ParseReal.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>

namespace quintrel::kefparam {

namespace {

// The enumerators are in the same order as kNames, and the code relies on it. SetParams indexes
// its `given` array by static_cast<std::size_t>(param) and also reads
// kNames[static_cast<std::size_t>(p)] directly. A new parameter must therefore go in at the same
// place in both lists, with the array size of kNames raised to match.
enum class TParam : std::uint8_t {
    TargetList,
    ProbeFile,
    ResultsFile,
    Mismatches,
    GCutoff,
    Strand,
    Allowed,
    Storage,
    Format,
    NNFile,
    NNInitFile,
    Draft,
    Threads,
    Merge,
    SitesFile,
    BedFile,
    Na,
    Conc,
    Database,
    CoverageFile,
    Taxonomy,
    InGroup,
    MissedFile,
    Mg,
    DNTP,
    SaltCorrection,
    Formamide,
    FormamideCorrection,
    DMSO,
    DMSOFactor,
    Temperature,
    Pairs,
    ThreePrime,
    MinLength,
    MaxLength,
    AmpliconFile,
    AmpliconFasta
};

// Pairs a parameter with its name as typed after the leading '-', in upper case.
struct TParamName {
    TParam Param;
    std::string_view Name;
};

// Holds one entry per TParam in declaration order, so entry i holds enumerator i. Besides the
// lookups in CheckParam and NameOf, Store passes these names to StoreCondition and SetParams
// passes them to IsConditionName, so the spelling here is the one those functions see.
constexpr std::array<TParamName, 37> kNames{{
    {TParam::TargetList, "TARGETLIST"},
    {TParam::ProbeFile, "PROBEFILE"},
    {TParam::ResultsFile, "RESULTSFILE"},
    {TParam::Mismatches, "MISMATCHES"},
    {TParam::GCutoff, "GCUTOFF"},
    {TParam::Strand, "STRAND"},
    {TParam::Allowed, "ALLOWED"},
    {TParam::Storage, "STORAGE"},
    {TParam::Format, "FORMAT"},
    {TParam::NNFile, "NNFILE"},
    {TParam::NNInitFile, "NNINITFILE"},
    {TParam::Draft, "DRAFT"},
    {TParam::Threads, "THREADS"},
    {TParam::Merge, "MERGE"},
    {TParam::SitesFile, "SITESFILE"},
    {TParam::BedFile, "BEDFILE"},
    {TParam::Na, "NA"},
    {TParam::Conc, "CONC"},
    {TParam::Database, "DATABASE"},
    {TParam::CoverageFile, "COVERAGEFILE"},
    {TParam::Taxonomy, "TAXONOMY"},
    {TParam::InGroup, "INGROUP"},
    {TParam::MissedFile, "MISSEDFILE"},
    {TParam::Mg, "MG"},
    {TParam::DNTP, "DNTP"},
    {TParam::SaltCorrection, "SALTCORRECTION"},
    {TParam::Formamide, "FORMAMIDE"},
    {TParam::FormamideCorrection, "FORMAMIDECORRECTION"},
    {TParam::DMSO, "DMSO"},
    {TParam::DMSOFactor, "DMSOFACTOR"},
    {TParam::Temperature, "TEMPERATURE"},
    {TParam::Pairs, "PAIRS"},
    {TParam::ThreePrime, "THREEPRIME"},
    {TParam::MinLength, "MINLENGTH"},
    {TParam::MaxLength, "MAXLENGTH"},
    {TParam::AmpliconFile, "AMPLICONFILE"},
    {TParam::AmpliconFasta, "AMPLICONFASTA"},
}};

// Upper-cases the token and accepts it only as '-' followed by a whole name: "-threads" and
// "-Threads" give Threads, while "THREADS" or "-THREAD" give nullopt. The size test comes first
// and demands at least two characters, so upper[0] is never read on an empty token.
std::optional<TParam> CheckParam(std::string_view token) {
    const std::string upper = UpperCase(token);
    for (const TParamName &p : kNames)
        if (upper.size() == p.Name.size() + 1 && upper[0] == '-' && upper.substr(1) == p.Name)
            return p.Param;
    return std::nullopt;
}

// A fixed table of accepted words in upper case, each with the value it stands for.
template <typename T, std::size_t N> using TWords = std::array<std::pair<std::string_view, T>, N>;

// Values are upper-cased before the lookup, so a word in any letter case matches its entry.
constexpr TWords<TStrand, 3> kStrandWords{{{"DIRECT", TStrand::tsDirect},
                                           {"COMPLEMENTARY", TStrand::tsComplementary},
                                           {"BOTH", TStrand::tsboth}}};
constexpr TWords<TAllowed, 4> kAllowedWords{{{"ONLYDEFINED", TAllowed::onlydefined},
                                             {"MINOREQUAL", TAllowed::minorequal},
                                             {"ALLSITES", TAllowed::allsites},
                                             {"NONE", TAllowed::none}}};
constexpr TWords<TResultStorage, 2> kStorageWords{
    {{"ALL", TResultStorage::rsAllSites}, {"STABLE", TResultStorage::rsMoreStableSite}}};
constexpr TWords<TResultsFormat, 2> kFormatWords{
    {{"COMPRESSED", TResultsFormat::rfCompressed}, {"DETAILED", TResultsFormat::rfDetailed}}};
// Used for -DRAFT; anything other than YES or NO, in any letter case, is refused.
constexpr TWords<bool, 2> kYesNoWords{{{"YES", true}, {"NO", false}}};

// Stores the word's value in `field`; when `value` is none of the words,
// returns them as "A, B or C".
template <typename T, std::size_t N>
std::string StoreWord(std::string_view value, const TWords<T, N> &words, T &field) {
    const std::string upper = UpperCase(value);
    for (const auto &[word, v] : words)
        if (upper == word) {
            field = v;
            return {};
        }
    // When nothing matches, `field` keeps its earlier value and the words are joined in table
    // order. For kStrandWords, i=0 adds nothing, i=1 adds ", " and i=2 adds " or ", giving
    // "DIRECT, COMPLEMENTARY or BOTH"; a two-word table gives "YES or NO".
    std::string expected;
    for (std::size_t i = 0; i < N; ++i)
        expected += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + std::string(words[i].first);
    return expected;
}

// Follows the same contract as StoreWord: an empty string means stored, otherwise `expected` is
// returned and `field` keeps its earlier value. T is deduced from both arguments, so the
// optional's type must match the field's type exactly.
template <typename T>
std::string StoreNumber(std::optional<T> number, T &field, const char *expected) {
    if (!number)
        return expected;
    field = *number;
    return {};
}

// std::from_chars must use up the whole value, so "3x", " 3", "+3" and the empty string fail, as
// does a number beyond the int32 range (errc::result_out_of_range). A negative result is refused
// after parsing.
std::optional<std::int32_t> NonNegativeInt(std::string_view value) {
    std::int32_t n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size() || n < 0)
        return std::nullopt;
    return n;
}

// Like NonNegativeInt, but 0 is refused too, as in -THREADS 0.
std::optional<std::int32_t> PositiveInt(std::string_view value) {
    const std::optional<std::int32_t> n = NonNegativeInt(value);
    return n && *n > 0 ? n : std::nullopt;
}

// Turns ParseReal's success flag into an optional so the result can feed StoreNumber.
std::optional<double> RealNumber(std::string_view value) {
    double v = 0.0;
    if (!ParseReal(value, v))
        return std::nullopt;
    return v;
}

// Concentrations enter logarithms: only positive values make sense.
std::optional<double> PositiveNumber(std::string_view value) {
    std::optional<double> v = RealNumber(value);
    // The test is written as !(v > 0) so that a NaN fails along with 0 and negative values.
    if (v && !(*v > 0.0))
        return std::nullopt;
    return v;
}

// Stores the pair-mode options into `p`, with the same empty-on-success contract as Store. The
// window bounds go through an optional<std::int64_t>, so StoreNumber deduces T as std::int64_t,
// the type Window.Min and Window.Max need for the call to compile. Any other parameter reaches the
// default branch and comes back as stored without changing anything.
std::string StorePairParam(TParam param, std::string_view value, TPairParameters &p) {
    switch (param) {
    case TParam::Pairs:
        p.PairsFile = value;
        break;
    case TParam::ThreePrime:
        return StoreNumber(NonNegativeInt(value), p.ThreePrime, "a whole number of 0 or more");
    case TParam::MinLength:
        return StoreNumber(std::optional<std::int64_t>(PositiveInt(value)), p.Window.Min,
                           "a whole number of 1 or more");
    case TParam::MaxLength:
        return StoreNumber(std::optional<std::int64_t>(PositiveInt(value)), p.Window.Max,
                           "a whole number of 1 or more");
    case TParam::AmpliconFile:
        p.AmpliconFile = value;
        break;
    case TParam::AmpliconFasta:
        p.AmpliconFasta = value;
        break;
    default:
        break;
    }
    return {};
}

// Sodium may be 0 only where Mg2+ is given (CheckConditions then decides
// whether the correction goes without monovalent ions).
std::optional<double> Sodium(std::string_view value, bool MgGiven) {
    // MgGiven comes from SetParams' first pass over the whole command line. So "-NA 0 -MG 0.002"
    // is accepted whichever name comes first, while "-NA 0" without -MG is refused just like a
    // negative value.
    std::optional<double> v = RealNumber(value);
    if (v && !(MgGiven ? *v >= 0.0 : *v > 0.0))
        return std::nullopt;
    return v;
}

// Stores `value` for `param`; returns what a good value looks like when it
// does not fit, empty when stored.
std::string Store(TParam param, std::string_view value, TKefRun &run, bool MgGiven) {
    // Most options land in run.Parameters; -DRAFT, -MERGE, the pair options and the database
    // options go to the other members of TKefRun.
    TKEFparameters &p = run.Parameters;
    switch (param) {
    // Path values are stored as typed; whether the files exist is not looked at here.
    case TParam::TargetList:
        p.DNAListFileName = value;
        break;
    case TParam::ProbeFile:
        p.ProbeFile = value;
        break;
    case TParam::ResultsFile:
        p.ResultsFile = value;
        break;
    case TParam::NNFile:
        p.NNFile = value;
        break;
    case TParam::NNInitFile:
        p.NNInitFile = value;
        break;
    case TParam::Mismatches:
        return StoreNumber(NonNegativeInt(value), p.Mismatches, "a whole number of 0 or more");
    case TParam::GCutoff:
        return StoreNumber(RealNumber(value), p.GCutoff, "a number of kcal/mol such as -10.5");
    case TParam::Strand:
        return StoreWord(value, kStrandWords, p.Strand);
    case TParam::Allowed:
        return StoreWord(value, kAllowedWords, p.Allowed);
    case TParam::Storage:
        return StoreWord(value, kStorageWords, p.ResultStorage);
    case TParam::Format:
        return StoreWord(value, kFormatWords, p.ResultsFormat);
    case TParam::Draft:
        return StoreWord(value, kYesNoWords, run.Draft);
    case TParam::Threads:
        return StoreNumber(PositiveInt(value), p.Threads, "a whole number of 1 or more");
    case TParam::Merge:
        run.MergeList = value;
        break;
    case TParam::SitesFile:
        p.SitesFile = value;
        break;
    case TParam::BedFile:
        p.BedFile = value;
        break;
    case TParam::Na:
        return StoreNumber(Sodium(value, MgGiven), p.Conditions.Na,
                           "a concentration in mol/L above 0");
    case TParam::Conc:
        return StoreNumber(PositiveNumber(value), p.Conc, "a concentration in mol/L above 0");
    // These six cases are handed to StorePairParam, and its empty-or-expected text is returned
    // unchanged.
    case TParam::Pairs:
    case TParam::ThreePrime:
    case TParam::MinLength:
    case TParam::MaxLength:
    case TParam::AmpliconFile:
    case TParam::AmpliconFasta:
        return StorePairParam(param, value, run.Pairs);
    case TParam::Database:
        run.Database.DatabaseFile = value;
        break;
    case TParam::CoverageFile:
        run.Database.CoverageFile = value;
        break;
    case TParam::Taxonomy:
        run.Database.TaxonomyFile = value;
        break;
    case TParam::InGroup:
        run.Database.InGroup = value;
        break;
    case TParam::MissedFile:
        run.Database.MissedFile = value;
        break;
    default: // the solution conditions that oligo takes too
        // Reached by MG, DNTP, SALTCORRECTION, FORMAMIDE, FORMAMIDECORRECTION, DMSO, DMSOFACTOR
        // and TEMPERATURE. The enumerator is mapped back to its kNames spelling because
        // StoreCondition is keyed by name, and its empty-or-expected result is passed straight
        // through.
        for (const TParamName &n : kNames)
            if (n.Param == param)
                return StoreCondition(n.Name, value, p.Conditions);
    }
    return {};
}

// The options of the pair mode, which mean nothing to a probe search.
constexpr std::array<TParam, 5> kPairOnly{TParam::ThreePrime, TParam::MinLength, TParam::MaxLength,
                                          TParam::AmpliconFile, TParam::AmpliconFasta};
// Probe-search options a pair run has no use for: its outputs are its own,
// and a product needs both strands.
constexpr std::array<TParam, 12> kNotWithPairs{
    TParam::ProbeFile, TParam::ResultsFile, TParam::Strand,  TParam::Allowed,
    TParam::Storage,   TParam::Format,      TParam::Draft,   TParam::SitesFile,
    TParam::BedFile,   TParam::Merge,       TParam::InGroup, TParam::MissedFile};

// A linear search of kNames. The empty view at the end is reached only for a value with no entry,
// and every TParam enumerator has one among the 37.
std::string_view NameOf(TParam param) {
    for (const TParamName &p : kNames)
        if (p.Param == param)
            return p.Name;
    return {};
}

// Checks a -PAIRS run after all values are stored; `wasGiven` tells whether a name appeared on the
// command line. The first failing rule is thrown, in this order: probe-search options, the
// TargetList/Database choice, database-only files, the length window, then clashing output names.
// The arguments come in the reverse order of CheckDatabaseRun's.
template <typename Given> void CheckPairRun(const Given &wasGiven, const TKefRun &run) {
    for (TParam param : kNotWithPairs)
        if (wasGiven(param))
            throw UsageError("-" + std::string(NameOf(param)) + " is not taken with -PAIRS");
    // Exactly one of -DATABASE and -TARGETLIST must be given; giving both and giving neither are
    // each refused.
    const bool database = wasGiven(TParam::Database);
    if (database && wasGiven(TParam::TargetList))
        throw UsageError("-DATABASE is given instead of -TARGETLIST, not with it");
    if (!database && !wasGiven(TParam::TargetList))
        throw UsageError("Target list file missing ...");
    for (TParam param : {TParam::CoverageFile, TParam::Taxonomy})
        if (wasGiven(param) && !database)
            throw UsageError("-" + std::string(NameOf(param)) + " is taken only with -DATABASE");
    const TPairParameters &p = run.Pairs;
    // Compares whatever the window holds, whether set by -MINLENGTH/-MAXLENGTH or left at
    // TPairParameters' own values. Equal bounds pass.
    if (p.Window.Min > p.Window.Max)
        throw UsageError("-MINLENGTH " + std::to_string(p.Window.Min) + " is above -MAXLENGTH " +
                         std::to_string(p.Window.Max));
    // Empty names mean that output is not written, so they are left out. After sorting, equal
    // names sit side by side and adjacent_find catches any repeat: AmpliconFile "out.txt" together
    // with CoverageFile "out.txt" throws.
    std::vector<std::string> files;
    for (const std::string *f : {&p.AmpliconFile, &p.AmpliconFasta, &run.Database.CoverageFile})
        if (!f->empty())
            files.push_back(*f);
    std::sort(files.begin(), files.end());
    if (std::adjacent_find(files.begin(), files.end()) != files.end())
        throw UsageError("the output files of a pair run need different names");
}

// A database run takes the place of the target list and needs something to
// write; its own files may not clash with the others.
template <typename TGiven> void CheckDatabaseRun(const TKefRun &run, const TGiven &wasGiven) {
    const TKEFparameters &p = run.Parameters;
    const TDatabaseOptions &d = run.Database;
    // Checked first, so the clash with -TARGETLIST is the message a user sees even when other
    // rules also fail.
    if (wasGiven(TParam::TargetList))
        throw UsageError("-DATABASE is given instead of -TARGETLIST, not with it");
    // Tests the stored value rather than whether the name was given, so "-DRAFT no" passes.
    if (run.Draft)
        throw UsageError("-DRAFT is not taken with -DATABASE");
    // ProbeFile is tested by presence on the command line; ResultsFile, unlike in a plain search,
    // is optional here.
    if (!wasGiven(TParam::ProbeFile))
        throw UsageError("Probe file missing ...");
    // Checked before the output rule, so -MISSEDFILE without -INGROUP gets this message rather
    // than the one about a missing output.
    if (!d.MissedFile.empty() && d.InGroup.empty())
        throw UsageError("-MISSEDFILE needs -INGROUP");
    // At least one of these five must be non-empty; -TAXONOMY on its own does not satisfy it.
    if (p.ResultsFile.empty() && p.SitesFile.empty() && p.BedFile.empty() &&
        d.CoverageFile.empty() && d.InGroup.empty())
        throw UsageError("-DATABASE needs an output: -RESULTSFILE, -COVERAGEFILE, -SITESFILE, "
                         "-BEDFILE or -INGROUP");
    // Runs the same duplicate test as CheckPairRun, over the five files this run can write.
    std::vector<std::string> files;
    for (const std::string *f :
         {&p.ResultsFile, &p.SitesFile, &p.BedFile, &d.CoverageFile, &d.MissedFile})
        if (!f->empty())
            files.push_back(*f);
    std::sort(files.begin(), files.end());
    if (std::adjacent_find(files.begin(), files.end()) != files.end())
        throw UsageError("the output files of a database run need different names");
}

} // namespace

// Only the fields set here change; everything else, including Threads and the file names, keeps
// the value TKefRun and its members start with. Conditions is reset to a value-initialized
// TConditions, whose own values are the solution defaults.
TKefRun SetParameterDefaults() {
    TKefRun run;
    TKEFparameters &p = run.Parameters;
    p.Mismatches = 2;
    p.GCutoff = 0.0;
    p.Strand = TStrand::tsboth;
    p.Allowed = TAllowed::minorequal;
    p.ResultStorage = TResultStorage::rsAllSites;
    p.ResultsFormat = TResultsFormat::rfCompressed;
    p.Conditions = TConditions{};
    p.Conc = 0.001;
    return run;
}

// Prints fixed text only and reads no parameter.
void PrintBanner(std::ostream &Out) {
    Out << "Quintrel: Analysis Suite for DNA Probe Sets\n"
           "KEF: Probe Hybridization Search v 3.5a\n"
           "Written by the Quintrel development team\n"
           "Hybridization sites and free energies of probe sets in target sequences\n"
           "Free to use, copy and change; no warranty of any kind\n"
           "\n";
}

// The text is written by hand, not built from kNames, so a parameter added to the table needs its
// own line here.
void ShowHelp(std::ostream &Out) {
    Out << "Syntax: KEF [-parameter] [value]\n"
        << "Parameters:\n"
        << "-TARGETLIST   : File containing the path to the target sequences [required]\n"
        << "-PROBEFILE    : File containing the sequences of probes [required]\n"
        << "-RESULTSFILE  : File to store the KEF results [required]\n"
        << "-MISMATCHES   : Mismatches allowed per site [default 2]\n"
        << "-GCUTOFF      : Free energy cutoff in kcal/mol; sites must lie below it\n"
        << "                [default 0.0]\n"
        << "-STRAND       : Strands searched: direct, complementary or both [default both]\n"
        << "-ALLOWED      : Sites written to the results file:\n"
        << "                onlydefined : exactly the given mismatches\n"
        << "                minorequal  : the given mismatches or less [default]\n"
        << "                allsites    : every site under the free energy cutoff\n"
        << "                none        : no sites\n"
        << "-STORAGE      : all : every site of a probe [default]\n"
        << "                stable : only its most stable site in each target\n"
        << "-FORMAT       : Results file layout: compressed or detailed [default compressed]\n"
        << "-NNFILE       : Nearest-neighbour mismatch energy file [default: shipped file]\n"
        << "-NNINITFILE   : Initiation energy file [default: shipped file]\n"
        << "-DRAFT        : yes runs the draft search over one joined sequence [default no]\n"
        << "-SITESFILE    : Tab-separated table of every site written [default: none]\n"
        << "-BEDFILE      : BED file of the same sites [default: none]\n"
        << "-NA           : Sodium in mol/L for the melting temperatures of the sites\n"
        << "                table [default 0.115]\n"
        << "-CONC         : Strand concentration in mol/L, likewise [default 0.001]\n"
        << "-MG, -DNTP    : Mg2+ and dNTP in mol/L, likewise; -MG needs\n"
        << "                -SALTCORRECTION owczarzy2008 [default 0]\n"
        << "-SALTCORRECTION : standard, santalucia2004, owczarzy2004 or owczarzy2008\n"
        << "                [default standard]\n"
        << "-FORMAMIDE    : Formamide, % v/v [default 0]; -FORMAMIDECORRECTION linear\n"
        << "                (0.65 C per %) or blake1996 [default linear]\n"
        << "-DMSO         : DMSO, % v/v [default 0]; -DMSOFACTOR C per % [default 0.75]\n"
        << "-TEMPERATURE  : Degrees C: the sites table gains gibbs_t and bound there\n"
        << "-MERGE        : File listing, in order, the results files of runs over consecutive\n"
        << "                parts of one target list; they are joined into -RESULTSFILE\n"
        << "                (a line may add a tab and the part's -SITESFILE, another tab and\n"
        << "                its -BEDFILE); no search is run\n"
        << "-THREADS      : Threads that search; the results do not depend on it\n"
        << "                [default: the cores this process may use]\n"
        << "-DATABASE     : FASTA file (plain or gzip) searched instead of -TARGETLIST: every\n"
        << "                record is a target of its own; -RESULTSFILE is then optional\n"
        << "-COVERAGEFILE : Tab-separated table of the records each probe covers, by\n"
        << "                taxonomic group and mismatches [-DATABASE only]\n"
        << "-TAXONOMY     : Map of record id, tab, lineage (fields split on \";\") [default:\n"
        << "                the lineage in each header after the id, when it holds a \";\"]\n"
        << "-INGROUP      : Lineage of the target group: a summary of the in-group records\n"
        << "                covered and the out-group records hit [-DATABASE only]\n"
        << "-MISSEDFILE   : Tab-separated list of the in-group records each probe misses\n"
        << "                [needs -INGROUP]\n"
        << "-PAIRS        : File of primer pairs, name<TAB>forward<TAB>reverse, both 5'->3':\n"
        << "                an in-silico PCR of every pair in every target, instead of a\n"
        << "                probe search (-PROBEFILE and -RESULTSFILE are not taken)\n"
        << "-THREEPRIME   : Bases at each primer's 3' end that must pair [default 0]\n"
        << "-MINLENGTH    : Shortest product, primers included [default 50]\n"
        << "-MAXLENGTH    : Longest product, primers included [default 2000]\n"
        << "-AMPLICONFILE : Tab-separated table of the products [default: none]\n"
        << "-AMPLICONFASTA: FASTA of the products' bases [default: none]\n";
}

void SetParams(const TArrayData &Data, TKefRun &Run, std::ostream &Out) {
    // Indexed by TParam value. Its size equals the number of enumerators because kNames has one
    // entry per enumerator.
    std::array<bool, kNames.size()> given{};
    bool mgGiven = false;
    // A first pass over the name positions only, so Store knows about -MG before -NA is read,
    // whichever comes first. Running CheckParam on something that is not a name yields nullopt,
    // which compares unequal to Mg.
    for (std::size_t i = 0; i < Data.size(); i += 2)
        mgGiven = mgGiven || CheckParam(Data[i]) == TParam::Mg;
    // Even indexes are names and odd ones their values, so a value starting with '-', as in
    // -GCUTOFF -10.5, is never taken for a name. A repeated name overwrites the earlier value
    // without an error.
    for (std::size_t i = 0; i < Data.size(); i += 2) {
        const std::string &name = Data[i];
        const std::optional<TParam> param = CheckParam(name);
        if (!param) {
            Out << name << "...error\n";
            throw UsageError("unknown parameter " + name);
        }
        // An odd count of tokens leaves the last name without a value.
        if (i + 1 >= Data.size()) {
            Out << name << "...error\n";
            throw UsageError("no value given for " + name);
        }
        const std::string &value = Data[i + 1];
        const std::string expected = Store(*param, value, Run, mgGiven);
        // Store returns an empty string on success. Otherwise its text describes a good value and
        // is appended after "expected".
        if (!expected.empty()) {
            Out << name << " " << value << "...error\n";
            throw UsageError("bad value \"" + value + "\" for " + name + ": expected " + expected);
        }
        Out << name << " " << value << " ... OK\n";
        given[static_cast<std::size_t>(*param)] = true;
    }
    const auto wasGiven = [&given](TParam p) { return given[static_cast<std::size_t>(p)]; };
    const TKEFparameters &run = Run.Parameters;
    // Checked for every mode before the dispatch below. Empty names are excluded, so two absent
    // files never clash; -SITESFILE a.tsv -BEDFILE a.tsv throws here.
    const bool sitesClash = !run.SitesFile.empty() &&
                            (run.SitesFile == run.ResultsFile || run.SitesFile == run.BedFile);
    if (sitesClash || (!run.BedFile.empty() && run.BedFile == run.ResultsFile))
        throw UsageError("the results file, the sites table and the BED file need different names");
    // The modes are tried in a fixed order (MERGE, then PAIRS, then DATABASE, then the plain
    // search), and each earlier mode returns before the later checks run.
    if (wasGiven(TParam::Merge)) {
        // A merge joins finished runs: a search option would have no effect.
        for (const TParamName &p : kNames)
            if (wasGiven(p.Param) && p.Param != TParam::Merge && p.Param != TParam::ResultsFile &&
                p.Param != TParam::SitesFile && p.Param != TParam::BedFile)
                throw UsageError("-" + std::string(p.Name) + " is not taken with -MERGE");
        // With -MERGE, -RESULTSFILE is the one required file, since it receives the joined
        // results.
        if (!wasGiven(TParam::ResultsFile))
            throw UsageError("Results file missing ...");
        return;
    }
    // A pair run gets its own checks plus the solution checks. The rule at the end, that
    // conditions need -SITESFILE, does not apply to it.
    if (wasGiven(TParam::Pairs)) {
        CheckPairRun(wasGiven, Run);
        CheckConditions(run.Conditions);
        CheckStrandConc(run.Conc);
        return;
    }
    // Reached only by probe searches, with or without -DATABASE.
    for (TParam param : kPairOnly)
        if (wasGiven(param))
            throw UsageError("-" + std::string(NameOf(param)) + " is taken only with -PAIRS");
    // Database runs are settled by CheckDatabaseRun and return here.
    if (wasGiven(TParam::Database)) {
        CheckDatabaseRun(Run, wasGiven);
        return;
    }
    // From here on only the plain target-list search remains. kNames is indexed by the
    // enumerator's value, which names the right parameter only while both lists keep the same
    // order.
    for (TParam p : {TParam::CoverageFile, TParam::Taxonomy, TParam::InGroup, TParam::MissedFile})
        if (wasGiven(p))
            throw UsageError("-" + std::string(kNames[static_cast<std::size_t>(p)].Name) +
                             " is taken only with -DATABASE");
    // All three files are required for this mode and are checked in this order.
    if (!given[static_cast<std::size_t>(TParam::TargetList)])
        throw UsageError("Target list file missing ...");
    if (!given[static_cast<std::size_t>(TParam::ProbeFile)])
        throw UsageError("Probe file missing ...");
    if (!given[static_cast<std::size_t>(TParam::ResultsFile)])
        throw UsageError("Results file missing ...");
    // Runs after the required files, so a missing file is reported before a bad solution.
    CheckConditions(run.Conditions);
    CheckStrandConc(run.Conc);
    // The free energies of the results file are those of 1 M Na+ and 37 C
    // whatever the solution: without a sites table a condition would change nothing.
    if (run.SitesFile.empty())
        for (const TParamName &p : kNames)
            if (wasGiven(p.Param) && IsConditionName(p.Name))
                throw UsageError("-" + std::string(p.Name) +
                                 " acts on the melting temperatures of the sites table: give "
                                 "-SITESFILE too (the results file does not change with the "
                                 "conditions)");
}

} // namespace quintrel::kefparam
