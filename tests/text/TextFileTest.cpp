// Tests of text/TextFile.
#include "text/TextFile.hpp"
#include "text/Errors.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quintrel {
namespace {

// Adding gtest's random seed lets runs with different seeds use different files.
std::string TempPath(const std::string &name) {
    return (std::filesystem::temp_directory_path() /
            (name + "." + std::to_string(::testing::UnitTest::GetInstance()->random_seed())))
        .string();
}

// Binary mode writes CR LF and other bytes exactly as given.
std::string WriteTemp(const std::string &name, const std::string &content) {
    std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// After each line, LineNumber must equal the count of lines returned so far.
std::vector<std::string> ReadWithBlock(const std::string &path, std::size_t block) {
    LineReader reader(path, block);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.Next(line)) {
        lines.emplace_back(line);
        EXPECT_EQ(reader.LineNumber(), static_cast<long>(lines.size()));
    }
    return lines;
}

// A large block gives the lines small blocks give, the last one without a
// line end included; Unread and Advance take whole lines from the front.
TEST(LineReaderTest, LargeBlockReadsLikeSmallOnes) {
    // Builds about 3 MiB so that a 4 MiB block holds the file whole, while 1000-byte blocks must
    // refill many times. Every seventh line ends in CR LF, other multiples of five add an empty
    // line, and the rest contain backslashes.
    std::string text;
    for (int i = 0; text.size() < (3u << 20); ++i)
        text += std::to_string(i) + (i % 7 == 0 ? "\r\n" : i % 5 == 0 ? "\n\n" : "\\x\\y\n");
    text += "tail";
    const std::string path = WriteTemp("large-block", text);
    const std::vector<std::string> whole = ReadWithBlock(path, 4u << 20);
    EXPECT_EQ(whole, ReadWithBlock(path, 1000));
    EXPECT_EQ(whole.back(), "tail");
    {
        LineReader reader(path, 4u << 20);
        std::string_view line;
        ASSERT_TRUE(reader.Next(line));
        // After the first line, Unread starts at the second line and still holds its LF.
        EXPECT_EQ(reader.Unread().substr(0, whole[1].size() + 1), whole[1] + "\n");
        reader.Advance(reader.Unread().find('\n') + 1);
        EXPECT_EQ(reader.LineNumber(), 2);
        ASSERT_TRUE(reader.Next(line));
        EXPECT_EQ(line, whole[2]);
        EXPECT_EQ(reader.LineNumber(), 3);
    }
    // A small file gets a block of its own size.
    const std::string small = WriteTemp("small-block", "a\nb");
    // The last line, "b", has no line end and stays in Unread after "a" is taken.
    LineReader reader(small, 4u << 20);
    std::string_view line;
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line, "a");
    EXPECT_EQ(reader.Unread(), "b");
    std::filesystem::remove(path);
    std::filesystem::remove(small);
}

TEST(LineReaderTest, SplitsLinesWhateverTheBlockSize) {
    // Lines longer than the block, a CR kept before LF, empty lines, and a
    // last line without a line end.
    std::string longLine(100, 'A');
    // The 100-byte line is longer than the small blocks, and "cd\r" shows that only LF ends a
    // line.
    std::string path = WriteTemp("lines", "ab\n\n" + longLine + "\ncd\r\nlast");
    std::vector<std::string> expected{"ab", "", longLine, "cd\r", "last"};
    for (std::size_t block : {16u, 17u, 64u, 1u << 20})
        EXPECT_EQ(ReadWithBlock(path, block), expected) << "block " << block;
    std::filesystem::remove(path);
}

TEST(LineReaderTest, EmptyFileAndFinalLineEnd) {
    std::string empty = WriteTemp("empty", "");
    // A single final LF adds no empty line, but two LFs add one.
    EXPECT_TRUE(ReadAllLines(empty).empty());
    std::string one = WriteTemp("one", "x\n");
    EXPECT_EQ(ReadAllLines(one), std::vector<std::string>{"x"});
    std::string twoEnds = WriteTemp("two", "x\n\n");
    EXPECT_EQ(ReadAllLines(twoEnds), (std::vector<std::string>{"x", ""}));
    for (const auto &p : {empty, one, twoEnds})
        std::filesystem::remove(p);
}

TEST(ReadListLinesTest, CrLfListsGiveTheSameEntries) {
    // With true, empty lines are dropped; both forms strip the CR of a CR LF and keep leading
    // blanks.
    std::string lf = WriteTemp("list-lf", "a.fa\n\n b.fa\nc.fa");
    std::string crlf = WriteTemp("list-crlf", "a.fa\r\n\r\n b.fa\r\nc.fa\r\n");
    for (const auto &path : {lf, crlf}) {
        EXPECT_EQ(ReadListLines(path, true), (std::vector<std::string>{"a.fa", " b.fa", "c.fa"}));
        EXPECT_EQ(ReadListLines(path, false),
                  (std::vector<std::string>{"a.fa", "", " b.fa", "c.fa"}));
    }
    // Only the CR of a line end goes; one inside a line stays.
    std::string inner = WriteTemp("list-inner", "a\rb\r\r\n");
    // Only the one CR right before the LF is removed.
    EXPECT_EQ(ReadListLines(inner, true), std::vector<std::string>{"a\rb\r"});
    for (const auto &p : {lf, crlf, inner})
        std::filesystem::remove(p);
}

TEST(LineReaderTest, MissingFileNamesTheFileAndTheReason) {
    try {
        LineReader reader("/nonexistent/dir/file.txt");
        FAIL() << "no error";
    } catch (const IoError &e) {
        EXPECT_EQ(e.File(), "/nonexistent/dir/file.txt");
        // The message carries the system's reason for the failed open.
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos)
            << e.what();
    }
}

// The default mode truncates, Append adds at the end, and Write adds no line end.
TEST(OutputFileTest, WritesTruncatesAndAppends) {
    std::string path = TempPath("out");
    {
        OutputFile f(path);
        f.WriteLine("first");
        f.Close();
    }
    {
        OutputFile f(path, OutputFile::Mode::Append);
        f.WriteLine("second");
        f.Close();
    }
    EXPECT_EQ(ReadWholeFile(path), "first\nsecond\n");
    {
        OutputFile f(path);
        f.Write("new");
        f.Close();
    }
    EXPECT_EQ(ReadWholeFile(path), "new");
    std::filesystem::remove(path);
}

TEST(OutputFileTest, UncreatableFileAndFullDeviceAreErrors) {
    // /dev/full opens but fails on writing. The 1 MiB text forces a flush, and the error may
    // surface in Write or in Close, so both sit inside one check.
    EXPECT_THROW(OutputFile("/nonexistent/dir/out.txt"), IoError);
    if (std::filesystem::exists("/dev/full")) {
        OutputFile full("/dev/full");
        std::string big(1 << 20, 'x');
        EXPECT_THROW(
            {
                full.Write(big);
                full.Close();
            },
            IoError);
    }
}

TEST(ErrorsTest, InputErrorNamesFileAndLine) {
    // A line of 0 means the message carries no line number.
    InputError withLine("probes.txt", 12, "bad base");
    EXPECT_STREQ(withLine.what(), "probes.txt:12: bad base");
    InputError noLine("probes.txt", 0, "empty");
    EXPECT_STREQ(noLine.what(), "probes.txt: empty");
}

} // namespace
} // namespace quintrel
