// Tests of text/TextUtils.
#include "text/TextUtils.hpp"

#include "cli/CliRun.hpp"
#include "text/Errors.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

namespace quintrel {
namespace {

struct SplitCase {
    const char *name;
    std::string_view line;
    const char *delimiter;
    bool removeSpace;
    TArrayData fields;
};

// Prints only the case name, so gtest reports name the case instead of its bytes.
void PrintTo(const SplitCase &c, std::ostream *os) {
    *os << c.name;
}

class GetDataFromLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(GetDataFromLineTest, SplitsTrimsAndDropsEmptyFields) {
    const SplitCase &c = GetParam();
    EXPECT_EQ(GetDataFromLine(c.line, c.delimiter, c.removeSpace), c.fields);
}

// The allocation-free splitter must agree with the reference one wherever
// the latter is used with a one-character delimiter and no blank removal.
TEST_P(GetDataFromLineTest, SplitFieldsAgrees) {
    const SplitCase &c = GetParam();
    // Only a one-character delimiter without blank removal is compared.
    if (std::string_view(c.delimiter).size() != 1 || c.removeSpace)
        return; // not a form SplitFields replaces
    // Seeded with a stale view to show SplitFields replaces the output rather than appending.
    std::vector<std::string_view> views{"stale"};
    SplitFields(c.line, c.delimiter[0], views);
    EXPECT_EQ(TArrayData(views.begin(), views.end()), c.fields);
}

// A field that is only blanks is kept as an empty field, while adjacent delimiters give no field.
// A delimiter longer than one character never splits; the whole line is only trimmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetDataFromLineTest,
    ::testing::Values(
        SplitCase{"empty_line", "", "\\", false, {}},
        SplitCase{"no_delimiter", "  ACGT  ", "\\", false, {"ACGT"}},
        SplitCase{"site_line",
                  "2\\0\\ACGT\\12d\\ACGT\\ 1.50\\730c\\ACGA\\-12.25\\",
                  "\\",
                  false,
                  {"2", "0", "ACGT", "12d", "ACGT", "1.50", "730c", "ACGA", "-12.25"}},
        SplitCase{"adjacent_delimiters_drop", "\\\\a\\\\b\\\\", "\\", false, {"a", "b"}},
        SplitCase{"blank_field_kept_empty", "a\\   \\b", "\\", false, {"a", "", "b"}},
        SplitCase{
            "blank_runs_on_blank", "  -KEF  kef.txt   -X  ", " ", false, {"-KEF", "kef.txt", "-X"}},
        SplitCase{
            "tab_delimiter_keeps_blanks_inside", "A A\t B \t\tC", "\t", false, {"A A", "B", "C"}},
        SplitCase{"remove_space", "A C G\tT T", "\t", true, {"ACG", "TT"}},
        SplitCase{"blank_field_remove_space", "x\t  \ty", "\t", true, {"x", "", "y"}},
        SplitCase{"longer_delimiter_never_splits", " a\\\\b ", "\\\\", false, {"a\\\\b"}},
        SplitCase{"empty_delimiter_never_splits", " a b ", "", true, {"ab"}},
        SplitCase{"only_blanks_no_delimiter", "   ", "\\", false, {""}}),
    [](const auto &info) { return std::string(info.param.name); });

// The splitting rule written out with ExtractDataFromLine, field by field.
TArrayData ReferenceSplit(std::string line, const char *delimiter) {
    // Fields that are empty before trimming are dropped, while blank ones are trimmed to empty and
    // kept, as in the cases above.
    TArrayData fields;
    std::string data;
    while (!line.empty()) {
        ExtractDataFromLine(delimiter, line, data);
        if (!data.empty())
            fields.push_back(EliminateExtremeBlanks(data));
    }
    return fields;
}

// Long lines go through the 16-byte blocks of SplitFields: delimiters, blank
// fields and runs of delimiters at every offset must split like the rule.
TEST(SplitFields, LongLinesSplitLikeTheRule) {
    // A fixed seed with a linear congruential step makes all 3000 lines the same on every run.
    std::uint32_t state = 777;
    const char pieces[] = "\\\\\\  ACGT-1.5"; // three delimiters, two blanks, text
    std::vector<std::string_view> views;
    for (int round = 0; round < 3000; ++round) {
        std::string line;
        // Lines of up to 63 bytes span up to four 16-byte blocks.
        const std::size_t size = (state = state * 1664525u + 1013904223u) >> 26; // 0..63
        for (std::size_t i = 0; i < size; ++i) {
            state = state * 1664525u + 1013904223u;
            // sizeof pieces − 1 leaves out the terminating NUL, so one of 13 characters is picked,
            // three of them delimiters.
            line += pieces[(state >> 10) % (sizeof pieces - 1)];
        }
        SplitFields(line, '\\', views);
        ASSERT_EQ(TArrayData(views.begin(), views.end()), ReferenceSplit(line, "\\")) << line;
    }
}

// The delimiter is consumed with the field. With no delimiter, the whole line becomes the field
// and the line is emptied. A leading delimiter gives an empty field.
TEST(ExtractDataFromLine, CutsAtFirstDelimiterAndConsumesIt) {
    std::string line = "a,b,,c";
    std::string data;
    ExtractDataFromLine(",", line, data);
    EXPECT_EQ(data, "a");
    EXPECT_EQ(line, "b,,c");
    ExtractDataFromLine(";", line, data);
    EXPECT_EQ(data, "b,,c");
    EXPECT_EQ(line, "");
    line = ",x";
    ExtractDataFromLine(",", line, data);
    EXPECT_EQ(data, "");
    EXPECT_EQ(line, "x");
}

TEST(BlankRemoval, OnlyTheSpaceCharacterIsABlank) {
    // Tabs are not blanks for either function.
    EXPECT_EQ(EliminateBlank(" a b\tc "), "ab\tc");
    EXPECT_EQ(EliminateExtremeBlanks("  a b  "), "a b");
    EXPECT_EQ(EliminateExtremeBlanks(" "), "");
    EXPECT_EQ(EliminateExtremeBlanks("    "), "");
    EXPECT_EQ(EliminateExtremeBlanks("\ta\t"), "\ta\t");
    EXPECT_EQ(TrimBlanks(""), "");
}

TEST(WordsAndPaths, LastDataFirstWordAndExtension) {
    // A trailing delimiter leaves an empty last part.
    EXPECT_EQ(GetLastData("dir/sub/file.fa", "/"), "file.fa");
    EXPECT_EQ(GetLastData("dir/sub/", "/"), "");
    EXPECT_EQ(GetLastData("file.fa", "/"), "file.fa");
    EXPECT_EQ(GetFirstWord("   first second  "), "first");
    EXPECT_EQ(GetFirstWord("  single  "), "single");
    EXPECT_EQ(GetFirstWord(""), "");
    // Only the last path part is searched for a dot. With no dot, the extension is appended, and
    // an empty extension drops only the last one.
    EXPECT_EQ(ChangeExtension("run.fa/target.fa", ".txt"), "run.fa/target.txt");
    EXPECT_EQ(ChangeExtension("run.fa/target", ".txt"), "run.fa/target.txt");
    EXPECT_EQ(ChangeExtension("a.b.c", ""), "a.b");
}

TEST(WordsAndPaths, FindWorkPathEndsWithSeparator) {
    // A bare name is resolved against the current directory; the result always ends in the
    // separator.
    EXPECT_EQ(FindWorkPath("/usr/bin/prog"), "/usr/bin/");
    EXPECT_EQ(FindWorkPath("/prog"), "/");
    const std::string relative = FindWorkPath("prog");
    EXPECT_EQ(relative, std::filesystem::current_path().string() + "/");
}

TEST(Numbers, PowerWrapsAndZeroExponentIsOne) {
    // The results wrap in 32 bits: 2^31 gives INT32_MIN and 2^32 gives 0, while 4^12 = 2^24 still
    // fits.
    EXPECT_EQ(XExponenteY(0, 0), 1);
    EXPECT_EQ(XExponenteY(-7, 0), 1);
    EXPECT_EQ(XExponenteY(4, 12), 16777216);
    EXPECT_EQ(XExponenteY(-3, 3), -27);
    EXPECT_EQ(XExponenteY(2, 31), INT32_MIN);
    EXPECT_EQ(XExponenteY(2, 32), 0);
    std::int32_t i = 3, j = -8;
    SwapValues(i, j);
    EXPECT_EQ(i, -8);
    EXPECT_EQ(j, 3);
}

TEST(Numbers, FormatRealKeepsEveryDigitOfTheWidestDouble) {
    EXPECT_EQ(FormatReal("%5.2f", -1.5), "-1.50");
    // The widest double has 309 integer digits. With the sign and ".0000" that makes 315
    // characters, so a short buffer would lose digits.
    const std::string widest = FormatReal("%.4f", -1.7976931348623157e308);
    EXPECT_EQ(widest.size(), 1 + 309 + 5u);
    EXPECT_EQ(widest.substr(0, 6), "-17976");
    EXPECT_EQ(widest.substr(widest.size() - 5), ".0000");
}

TEST(UpperCase, FoldsAsciiLettersOnly) {
    // Only a–z change; digits, punctuation and the byte 0xE9 stay as they are.
    EXPECT_EQ(UpperCase("-sitesGlobal a_z 9{~\xe9"), "-SITESGLOBAL A_Z 9{~\xe9");
}

TEST(Numbers, ColourChannelsAreClamped) {
    // Each channel is clamped to 0..255. Red sits in bits 0–7, green is shifted by 8, and blue by
    // 16.
    EXPECT_EQ(SetRed(-1), 0);
    EXPECT_EQ(SetGreen(256), 255 << 8);
    EXPECT_EQ(SetBlue(17), 17 << 16);
    EXPECT_EQ(GetRGBColor(300, -5, 128), 255 + 0 * 256 + 128 * 65536);
}

TEST(Clock, SecondsOfTheDay) {
    // Seconds since midnight are always under 86400.
    EXPECT_LT(CalculateTime(), 24u * 3600u);
}

TEST(CreateFile, TruncatesAndReportsFailure) {
    testing::ScratchDir dir("create-file");
    const auto file = dir.Path() / "made.txt";
    testing::WriteText(file, "old contents");
    // An existing file is truncated to 0 bytes, and a path in a missing folder throws IoError.
    CreateFile(file.string());
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    EXPECT_THROW(CreateFile((dir.Path() / "missing" / "x.txt").string()), IoError);
}

} // namespace
} // namespace quintrel
