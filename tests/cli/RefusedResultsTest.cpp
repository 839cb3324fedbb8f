// Results files that cannot be what they claim to be: cut short, empty,
// written for other lists, or with malformed site fields. sorvel and
// kef -MERGE refuse each with status 1 and a message naming the file, the
// line and the fault, write nothing, and leave every input as it was.
#include "cli/CliRun.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace quintrel {
namespace {

namespace fs = std::filesystem;
using testing::CliResult;
using testing::ReadText;
using testing::WriteText;

const fs::path kFixtures = fs::path(QUINTREL_TEST_DIR) / "cli" / "fixtures";

using Prepare = std::function<void(const fs::path &dir)>;

// The first `from` in `file` replaced by `to`.
Prepare Replace(const char *file, std::string from, std::string to) {
    return [=](const fs::path &dir) {
        std::string text = ReadText(dir / file);
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from << " not in " << file;
        text.replace(at, from.size(), to);
        WriteText(dir / file, text);
    };
}

// `file` cut after its first `bytes` bytes, as a copy interrupted there.
Prepare Cut(const char *file, std::size_t bytes) {
    return [=](const fs::path &dir) { fs::resize_file(dir / file, bytes); };
}

// The first `lines` lines of `file`, as head -n makes them.
Prepare Head(const char *file, int lines) {
    return [=](const fs::path &dir) {
        const std::string text = ReadText(dir / file);
        std::size_t end = 0;
        for (int i = 0; i < lines; ++i)
            end = text.find('\n', end) + 1;
        WriteText(dir / file, text.substr(0, end));
    };
}

Prepare Append(const char *file, const char *text) {
    return [=](const fs::path &dir) { WriteText(dir / file, ReadText(dir / file) + text); };
}

struct RefusedCase {
    const char *name;
    Prepare prepare;
    const char *command; // program and arguments, run in the folder of the fixtures
    const char *err;     // exact standard error
};

void PrintTo(const RefusedCase &c, std::ostream *os) {
    *os << c.name;
}

// Every file of the folder with its bytes, but the captured console.
std::map<std::string, std::string> Snapshot(const fs::path &dir) {
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(entry.path(), dir).string();
        if (entry.is_regular_file() && name != "stdout.txt" && name != "stderr.txt")
            files[name] = ReadText(entry.path());
    }
    return files;
}

class RefusedResults : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedResults, StatusOneAMessageAndNothingWritten) {
    const RefusedCase &c = GetParam();
    testing::ScratchDir dir(std::string("refused-") + c.name);
    for (const auto &entry : fs::directory_iterator(kFixtures))
        fs::copy_file(entry.path(), dir.Path() / entry.path().filename());
    // A shard list for kef -MERGE: the fixture file as the one part.
    WriteText(dir.Path() / "shards.txt", "kef-compressed.txt\n");
    c.prepare(dir.Path());
    const std::map<std::string, std::string> before = Snapshot(dir.Path());
    const std::string command = c.command;
    const std::size_t blank = command.find(' ');
    const CliResult result =
        testing::RunProgram(command.substr(0, blank), command.substr(blank + 1), dir.Path());
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out.find("Finished!"), std::string::npos);
    EXPECT_EQ(Snapshot(dir.Path()), before); // no output, no input changed
}

constexpr const char *kSorvel = "sorvel -KEFDATAFILE kef-compressed.txt -PROBEFILE probes.txt "
                                "-TARGETLIST targets.txt -GLOBALFILE table.csv";
constexpr const char *kSorvelDetailed = "sorvel -KEFDATAFILE kef-detailed.txt -PROBEFILE "
                                        "probes.txt -TARGETLIST targets.txt -GLOBALFILE table.csv";
constexpr const char *kMerge = "kef -MERGE shards.txt -RESULTSFILE merged.kef";

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedResults,
    ::testing::Values(
        // Cut short: whole blocks missing, a block without its path, a line cut.
        RefusedCase{"first_block_only", Head("kef-compressed.txt", 20), kSorvel,
                    "sorvel: kef-compressed.txt:6: the header counts 3 targets, the file holds 1 "
                    "target block\n"},
        RefusedCase{"first_block_only_detailed", Head("kef-detailed.txt", 10), kSorvelDetailed,
                    "sorvel: kef-detailed.txt:1: the header counts 3 targets, the file holds 1 "
                    "target block\n"},
        RefusedCase{"ends_after_a_title", Head("kef-compressed.txt", 21), kSorvel,
                    "sorvel: kef-compressed.txt:21: the file ends inside target block 2, before "
                    "its length line\n"},
        RefusedCase{"site_line_cut_in_its_energy", Cut("kef-compressed.txt", 718), kSorvel,
                    "sorvel: kef-compressed.txt:18: the site line is cut short: it ends without "
                    "\"\\\" or a line end\n"},
        RefusedCase{"empty", Cut("kef-compressed.txt", 0), kSorvel,
                    "sorvel: kef-compressed.txt: the file is empty: it has no results header\n"},
        // Written for other lists.
        RefusedCase{"target_list_given_twice",
                    Append("targets.txt", "seqs/one.fa\nseqs/two.fa\nseqs/three.fa\n"), kSorvel,
                    "sorvel: kef-compressed.txt:6: the file holds 3 target blocks, the target "
                    "list targets.txt has 6 entries\n"},
        RefusedCase{"one_probe_more", Append("probes.txt", "ACGTTT\n"), kSorvel,
                    "sorvel: kef-compressed.txt:7: the header counts 5 probes, the probe file "
                    "probes.txt has 6\n"},
        RefusedCase{"one_block_more", Append("kef-compressed.txt", ">four\n10\nseqs/four.fa\n"),
                    kSorvel,
                    "sorvel: kef-compressed.txt:29: target block 4 found, but the target list "
                    "has 3 entries\n"},
        // Headers that do not count what the run was made with.
        RefusedCase{"detailed_count_in_words", Replace("kef-detailed.txt", "3\n5\n", "three\n5\n"),
                    kSorvelDetailed,
                    "sorvel: kef-detailed.txt:1: header line 1 \"three\" is not a number of "
                    "sequences\n"},
        RefusedCase{"box_without_probe_count",
                    Replace("kef-compressed.txt", "# Number of probes = 5\n", "# Probes = 5\n"),
                    kSorvel,
                    "sorvel: kef-compressed.txt:13: the header has no line of the number of "
                    "probes\n"},
        // Malformed site fields.
        RefusedCase{"position_with_a_letter", Replace("kef-compressed.txt", "\\12d\\", "\\12x\\"),
                    kSorvel,
                    "sorvel: kef-compressed.txt:17: position \"12x\" of site 1 is not a number "
                    "followed by \"d\" or \"c\"\n"},
        RefusedCase{"position_of_letters", Replace("kef-detailed.txt", "\\401d\\", "\\abcx\\"),
                    kSorvelDetailed,
                    "sorvel: kef-detailed.txt:8: position \"abcx\" of site 1 is not a number "
                    "followed by \"d\" or \"c\"\n"},
        RefusedCase{"site_shorter_than_its_probe",
                    Replace("kef-compressed.txt", "\\TTGGAGCCCT\\", "\\TTGGAGCC\\"), kSorvel,
                    "sorvel: kef-compressed.txt:18: the length of site 1 (8) differs from its "
                    "probe's (10)\n"},
        // All outputs or none: the table is not left when the picture fails.
        RefusedCase{"picture_cannot_be_created", [](const fs::path &) {},
                    "sorvel -KEFDATAFILE kef-compressed.txt -PROBEFILE probes.txt -TARGETLIST "
                    "targets.txt -GLOBALFILE table.csv -PLOTFILE no-dir/map.svg",
                    "sorvel: no-dir/map.svg: cannot create: No such file or directory\n"},
        // kef -MERGE refuses the same files.
        RefusedCase{"merge_first_block_only", Head("kef-compressed.txt", 20), kMerge,
                    "kef: kef-compressed.txt: not a complete results file: it holds 1 target "
                    "blocks, its header counts 3\n"},
        RefusedCase{"merge_empty", Cut("kef-compressed.txt", 0), kMerge,
                    "kef: kef-compressed.txt: not a complete results file: it ends inside its "
                    "header\n"},
        RefusedCase{"merge_position_with_a_letter",
                    Replace("kef-compressed.txt", "\\12d\\", "\\12x\\"), kMerge,
                    "kef: kef-compressed.txt:17: position \"12x\" of site 1 is not a number "
                    "followed by \"d\" or \"c\"\n"},
        RefusedCase{"merge_site_shorter_than_its_probe",
                    Replace("kef-compressed.txt", "\\TTGGAGCCCT\\", "\\TTGGAGCC\\"), kMerge,
                    "kef: kef-compressed.txt:18: the length of site 1 (8) differs from its "
                    "probe's (10)\n"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace quintrel
