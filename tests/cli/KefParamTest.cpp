// Tests of cli/KefParam.
#include "cli/KefParam.hpp"

#include "text/Errors.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace quintrel::kefparam {
namespace {

// The three required parameters in mixed case, showing that parameter names ignore case. Every
// test appends its own pairs to a copy of this list.
const TArrayData kRequired{"-TARGETLIST", "t.txt", "-probefile", "p.txt", "-ResultsFile", "r.kef"};

TEST(KefParamTest, DefaultsAndEchoLines) {
    TKefRun run = SetParameterDefaults();
    std::ostringstream out;
    // Each accepted pair is echoed as "name value ... OK", with the name kept as typed.
    SetParams(kRequired, run, out);
    EXPECT_EQ(out.str(), "-TARGETLIST t.txt ... OK\n-probefile p.txt ... OK\n"
                         "-ResultsFile r.kef ... OK\n");
    // Nothing else is on the line, so every value checked below is a default from
    // SetParameterDefaults.
    const TKEFparameters &p = run.Parameters;
    EXPECT_EQ(p.DNAListFileName, "t.txt");
    EXPECT_EQ(p.ProbeFile, "p.txt");
    EXPECT_EQ(p.ResultsFile, "r.kef");
    EXPECT_EQ(p.Mismatches, 2);
    EXPECT_EQ(p.GCutoff, 0.0);
    EXPECT_EQ(p.Strand, TStrand::tsboth);
    EXPECT_EQ(p.Allowed, TAllowed::minorequal);
    EXPECT_EQ(p.ResultStorage, TResultStorage::rsAllSites);
    EXPECT_EQ(p.ResultsFormat, TResultsFormat::rfCompressed);
    EXPECT_FALSE(run.Draft);
    EXPECT_EQ(p.SitesFile, "");
    EXPECT_EQ(p.BedFile, "");
    EXPECT_EQ(p.Conditions.Na, 0.115);
    EXPECT_EQ(p.Conc, 0.001);
}

TEST(KefParamTest, EveryPairIsReadAndWordsIgnoreCase) {
    TArrayData data = kRequired;
    // Each optional pair is appended once, except -MISMATCHES, which comes twice: 0 and then 3.
    // Values such as Direct, onlyDefined and stable show that word values also ignore case.
    for (const char *token :
         {"-mismatches", "0",        "-GCUTOFF", "-10.5",   "-strand",     "Direct",  "-ALLOWED",
          "onlyDefined", "-STORAGE", "stable",   "-FORMAT", "detailed",    "-NNFILE", "nn.txt",
          "-NNINITFILE", "ini.txt",  "-DRAFT",   "yes",     "-MISMATCHES", "3",       "-SitesFile",
          "s.tsv",       "-BEDFILE", "s.bed",    "-na",     "0.05",        "-CONC",   "2.5e-7"})
        data.emplace_back(token);
    TKefRun run = SetParameterDefaults();
    std::ostringstream out;
    SetParams(data, run, out);
    const TKEFparameters &p = run.Parameters;
    EXPECT_EQ(p.Mismatches, 3); // the later value wins
    EXPECT_EQ(p.GCutoff, -10.5);
    EXPECT_EQ(p.Strand, TStrand::tsDirect);
    EXPECT_EQ(p.Allowed, TAllowed::onlydefined);
    EXPECT_EQ(p.ResultStorage, TResultStorage::rsMoreStableSite);
    EXPECT_EQ(p.ResultsFormat, TResultsFormat::rfDetailed);
    EXPECT_EQ(p.NNFile, "nn.txt");
    EXPECT_EQ(p.NNInitFile, "ini.txt");
    EXPECT_TRUE(run.Draft);
    EXPECT_EQ(p.SitesFile, "s.tsv");
    EXPECT_EQ(p.BedFile, "s.bed");
    EXPECT_EQ(p.Conditions.Na, 0.05);
    EXPECT_EQ(p.Conc, 2.5e-7);
    // The second -MISMATCHES gets its own echo, so every occurrence is echoed, not just the first.
    EXPECT_NE(out.str().find("-MISMATCHES 3 ... OK\n"), std::string::npos);
}

TEST(KefParamTest, SolutionConditionsAsOligoTakesThem) {
    TArrayData data = kRequired;
    for (const char *token : {"-SITESFILE",
                              "s.tsv",
                              "-NA",
                              "0",
                              "-mg",
                              "0.0015",
                              "-DNTP",
                              "8e-4",
                              "-SaltCorrection",
                              "Owczarzy2008",
                              "-FORMAMIDE",
                              "35",
                              "-FORMAMIDECORRECTION",
                              "BLAKE1996",
                              "-DMSO",
                              "5",
                              "-DMSOFACTOR",
                              "0.6",
                              "-TEMPERATURE",
                              "46"})
        data.emplace_back(token);
    TKefRun run = SetParameterDefaults();
    std::ostringstream out;
    SetParams(data, run, out);
    // expected starts from a default TConditions, so comparing it whole also checks that no field
    // outside the ones given was changed.
    TConditions expected;
    expected.Na = 0.0; // Mg2+ alone: no monovalent ions
    expected.Mg = 0.0015;
    expected.DNTP = 8e-4;
    expected.SaltCorrection = TSaltCorrection::scOwczarzy2008;
    expected.Formamide = 35;
    expected.FormamideCorrection = TFormamideCorrection::fcBlake1996;
    expected.DMSO = 5;
    expected.DMSOFactor = 0.6;
    expected.Temperature = 46;
    EXPECT_EQ(run.Parameters.Conditions, expected);
    EXPECT_NE(out.str().find("-TEMPERATURE 46 ... OK\n"), std::string::npos);
    // The default conditions must equal a value-initialised TConditions, so the two sets of
    // defaults have to stay in step.
    EXPECT_EQ(SetParameterDefaults().Parameters.Conditions, TConditions{});
}

// One refused command line: the extra tokens, the text the echo stream must end with, and a
// fragment of the UsageError message.
struct BadLine {
    TArrayData extra;
    const char *lastEcho;
    const char *message;
};

TEST(KefParamTest, BadCommandLinesAreUsageErrors) {
    // A value refused while it is read is echoed with "...error" and no space before it. An
    // unknown name or a missing value is echoed as the name alone. A clash found later, such as
    // duplicate output names or -MG without owczarzy2008, ends the echo with the last pair's
    // normal OK line.
    const BadLine cases[] = {
        {{"-MISMATCHES", "two"}, "-MISMATCHES two...error\n", "-MISMATCHES"},
        {{"-MISMATCHES", "-1"}, "-MISMATCHES -1...error\n", "0 or more"},
        {{"-GCUTOFF", "1.5x"}, "-GCUTOFF 1.5x...error\n", "kcal/mol"},
        {{"-STRAND", "sideways"}, "-STRAND sideways...error\n", "DIRECT, COMPLEMENTARY or BOTH"},
        {{"-ALLOWED", "some"}, "-ALLOWED some...error\n", "ONLYDEFINED"},
        {{"-FORMAT", "xml"}, "-FORMAT xml...error\n", "COMPRESSED or DETAILED"},
        {{"-DRAFT", "maybe"}, "-DRAFT maybe...error\n", "YES or NO"},
        {{"-COLOUR", "red"}, "-COLOUR...error\n", "unknown parameter -COLOUR"},
        {{"-STORAGE"}, "-STORAGE...error\n", "no value given for -STORAGE"},
        {{"-THREADS", "0"}, "-THREADS 0...error\n", "1 or more"},
        {{"-NA", "0"}, "-NA 0...error\n", "mol/L above 0"},
        {{"-CONC", "-1e-3"}, "-CONC -1e-3...error\n", "mol/L above 0"},
        {{"-SITESFILE", "r.kef"}, "-SITESFILE r.kef ... OK\n", "need different names"},
        {{"-SITESFILE", "s", "-BEDFILE", "s"}, "-BEDFILE s ... OK\n", "need different names"},
        {{"-MG", "lots"}, "-MG lots...error\n", "of 0 or more"},
        {{"-SALTCORRECTION", "none"}, "-SALTCORRECTION none...error\n", "owczarzy2008"},
        {{"-DMSO", "101"}, "-DMSO 101...error\n", "from 0 to 100"},
        {{"-MG", "0.0015"}, "-MG 0.0015 ... OK\n", "-MG: only -SALTCORRECTION owczarzy2008"},
        {{"-NA", "1e-300"}, "-NA 1e-300 ... OK\n", "-NA: 1e-300 mol/L is below"},
        {{"-NA", "0", "-MG", "0"}, "-MG 0 ... OK\n", "-NA: '0' is not a positive"},
        {{"-TEMPERATURE", "46"}, "-TEMPERATURE 46 ... OK\n", "-TEMPERATURE acts on the"},
    };
    for (const BadLine &c : cases) {
        TArrayData data = kRequired;
        data.insert(data.end(), c.extra.begin(), c.extra.end());
        // Each case starts from fresh defaults and an empty echo, so nothing carries over from the
        // case before.
        TKefRun run = SetParameterDefaults();
        std::ostringstream out;
        try {
            SetParams(data, run, out);
            // Reached only if SetParams returned normally. An exception of any other type escapes
            // the loop, and googletest then fails the test.
            ADD_FAILURE() << "accepted " << c.extra[0];
        } catch (const UsageError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            const std::string echo = out.str();
            // The echo's tail shows where parsing stopped: the offending pair or the last pair
            // read is the final text, with nothing echoed after it.
            EXPECT_EQ(echo.substr(echo.size() - std::string(c.lastEcho).size()), c.lastEcho);
        }
    }
}

TEST(KefParamTest, FirstMissingRequiredParameterIsNamed) {
    // The required parameters are checked in a fixed order: target list, then probe file, then
    // results file. Only the first missing one is reported, which is why the empty line names the
    // target list.
    const std::pair<TArrayData, const char *> cases[] = {
        {{"-PROBEFILE", "p", "-RESULTSFILE", "r"}, "Target list file missing"},
        {{"-TARGETLIST", "t", "-RESULTSFILE", "r"}, "Probe file missing"},
        {{"-TARGETLIST", "t", "-PROBEFILE", "p"}, "Results file missing"},
        {{}, "Target list file missing"},
    };
    for (const auto &[data, message] : cases) {
        TKefRun run = SetParameterDefaults();
        std::ostringstream out;
        try {
            SetParams(data, run, out);
            ADD_FAILURE() << "accepted without " << message;
        } catch (const UsageError &e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

// A merge needs only the shard list and the merged file; search parameters
// are refused rather than silently dropped, and the tables belong to merges.
TEST(KefParamTest, MergeTakesItsOwnParameters) {
    {
        TKefRun run = SetParameterDefaults();
        std::ostringstream out;
        // A merge takes the shard list, the results file and both tables. No target list or probe
        // file is required.
        SetParams(
            {"-merge", "s.txt", "-RESULTSFILE", "r", "-SITESFILE", "r.tsv", "-BEDFILE", "r.bed"},
            run, out);
        EXPECT_EQ(run.MergeList, "s.txt");
        EXPECT_EQ(run.Parameters.ResultsFile, "r");
        EXPECT_EQ(run.Parameters.SitesFile, "r.tsv");
        EXPECT_EQ(run.Parameters.BedFile, "r.bed");
    }
    {
        TKefRun run = SetParameterDefaults();
        std::ostringstream out;
        // -THREADS is taken in a search run, and the merge list stays empty when -MERGE is absent.
        SetParams({"-TARGETLIST", "t", "-PROBEFILE", "p", "-RESULTSFILE", "r", "-THREADS", "4"},
                  run, out);
        EXPECT_EQ(run.Parameters.Threads, 4);
        EXPECT_TRUE(run.MergeList.empty());
    }
    // -MERGE alone still needs a results file. Search parameters are refused by name, with "not
    // taken with -MERGE", and the output names are still checked for clashes.
    const std::pair<TArrayData, const char *> cases[] = {
        {{"-MERGE", "s.txt"}, "Results file missing"},
        {{"-MERGE", "s.txt", "-RESULTSFILE", "r", "-MISMATCHES", "1"},
         "-MISMATCHES is not taken with -MERGE"},
        {{"-MERGE", "s.txt", "-RESULTSFILE", "r", "-PROBEFILE", "p"},
         "-PROBEFILE is not taken with -MERGE"},
        {{"-MERGE", "s.txt", "-RESULTSFILE", "r", "-SITESFILE", "r"}, "need different names"},
    };
    for (const auto &[data, message] : cases) {
        TKefRun run = SetParameterDefaults();
        std::ostringstream out;
        try {
            SetParams(data, run, out);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const UsageError &e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace quintrel::kefparam

namespace quintrel::kefparam {
namespace {

TEST(KefParamTest, DatabaseRunsTakeTheirOwnOutputs) {
    // base has a database and probes but no output, so it also serves as the first refused case.
    const TArrayData base{"-DATABASE", "db.fa", "-PROBEFILE", "p.fa"};
    TKefRun run = SetParameterDefaults();
    std::ostringstream out;
    TArrayData full = base;
    // -coveragefile is written in lower case to show that the database parameters ignore case too.
    for (const char *token : {"-coveragefile", "c.tsv", "-TAXONOMY", "map.tsv", "-INGROUP",
                              "Bacteria;Proteobacteria", "-MISSEDFILE", "m.tsv"})
        full.emplace_back(token);
    SetParams(full, run, out);
    EXPECT_EQ(run.Database.DatabaseFile, "db.fa");
    EXPECT_EQ(run.Database.CoverageFile, "c.tsv");
    EXPECT_EQ(run.Database.TaxonomyFile, "map.tsv");
    EXPECT_EQ(run.Database.InGroup, "Bacteria;Proteobacteria");
    EXPECT_EQ(run.Database.MissedFile, "m.tsv");
    EXPECT_EQ(run.Parameters.ResultsFile, ""); // not required with -DATABASE

    // The second case lacks both a probe file and a results file yet names the probe file, so the
    // required-parameter check runs before the output check. The last three cases show the
    // database-only parameters refused in a search run and -DATABASE refused in a merge.
    const std::pair<TArrayData, std::string> refused[] = {
        {base, "-DATABASE needs an output"},
        {{"-DATABASE", "db.fa", "-COVERAGEFILE", "c.tsv"}, "Probe file missing ..."},
        {{"-DATABASE", "db.fa", "-PROBEFILE", "p.fa", "-TARGETLIST", "t.txt", "-RESULTSFILE", "r"},
         "-DATABASE is given instead of -TARGETLIST"},
        {{"-DATABASE", "db.fa", "-PROBEFILE", "p.fa", "-RESULTSFILE", "r", "-DRAFT", "yes"},
         "-DRAFT is not taken with -DATABASE"},
        {{"-DATABASE", "db.fa", "-PROBEFILE", "p.fa", "-COVERAGEFILE", "c", "-MISSEDFILE", "m"},
         "-MISSEDFILE needs -INGROUP"},
        {{"-DATABASE", "db.fa", "-PROBEFILE", "p.fa", "-COVERAGEFILE", "c", "-SITESFILE", "c"},
         "need different names"},
        {{"-TARGETLIST", "t", "-PROBEFILE", "p", "-RESULTSFILE", "r", "-COVERAGEFILE", "c"},
         "-COVERAGEFILE is taken only with -DATABASE"},
        {{"-TARGETLIST", "t", "-PROBEFILE", "p", "-RESULTSFILE", "r", "-INGROUP", "Bacteria"},
         "-INGROUP is taken only with -DATABASE"},
        {{"-MERGE", "m.txt", "-RESULTSFILE", "r", "-DATABASE", "db.fa"},
         "-DATABASE is not taken with -MERGE"},
    };
    // A fresh run and echo stream for each case keep one refusal from depending on the settings of
    // another.
    for (const auto &[data, message] : refused) {
        TKefRun r = SetParameterDefaults();
        std::ostringstream echo;
        try {
            SetParams(data, r, echo);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const UsageError &e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace quintrel::kefparam
