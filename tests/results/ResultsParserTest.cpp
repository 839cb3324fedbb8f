// Tests of results/ResultsParser.
#include "results/ResultsParser.hpp"

#include "cli/CliRun.hpp"
#include "results/ResultsChunks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <tuple>
#include <vector>

namespace quintrel {
namespace {

const std::string kFrame(63, '#');

// The 13-line box header of a compressed file that counts `targets` and
// `probes` (the fixture's lists by default).
std::string BoxHeader(std::size_t targets = 2, std::size_t probes = 3) {
    std::string header = kFrame + "\n";
    for (int i = 0; i < 3; ++i)
        header += "# header line\n";
    header += kFrame + "\n# Number of sequences = " + std::to_string(targets) +
              "\n# Number of probes = " + std::to_string(probes) + "\n";
    for (int i = 0; i < 5; ++i)
        header += "# header line\n";
    return header + kFrame + "\n";
}

// The 3-line short header of a detailed file.
std::string ShortHeader(std::size_t targets = 2, std::size_t probes = 3) {
    return std::to_string(targets) + "\n" + std::to_string(probes) + "\nprobes.txt\n";
}

class ParseResultsTest : public ::testing::Test {
protected:
    ParseResultsTest() {
        params_.KEFFileName = (dir_.Path() / "kef.txt").string();
        *params_.DNAFileList = {"t1.fa", "t2.fa"};
    }
    // Parses `text` against the fixture lists; returns what was printed.
    std::string Parse(const std::string &text) {
        testing::WriteText(params_.KEFFileName, text);
        std::ostringstream out;
        ParseResults(params_, table_, probes_, out);
        return out.str();
    }
    // The per-target lines and the average line of the printed report.
    static std::string Rows(const std::string &printed) {
        const std::string heads = "Sites\n" + std::string(79, '-') + "\n";
        const std::size_t from = printed.find(heads);
        const std::size_t to = printed.find(" \nTotal");
        return printed.substr(from + heads.size(), to - from - heads.size());
    }

    testing::ScratchDir dir_{"parse-results"};
    TTableparameters params_;
    TProbes probes_{"AAAA", "CCCC", "GGGG"};
    TGlobalTable table_;
};

TEST_F(ParseResultsTest, BodyWithoutTargets) {
    // Only a run over an empty target list has no target block.
    params_.DNAFileList->clear();
    for (const std::string &file : {BoxHeader(0), ShortHeader(0)}) {
        const std::string printed = Parse(file);
        EXPECT_EQ(printed.find(" ... OK"), std::string::npos);
        EXPECT_EQ(
            Rows(printed),
            std::string(79, '-') +
                "\n    Average:          0        0      0     0       0.00    0.00         0\n");
        EXPECT_NE(printed.find("Total number of sequences analyzed = 0\n"), std::string::npos);
        ASSERT_EQ(table_.size(), 5u);
        EXPECT_EQ(table_[0], std::vector<std::string>(2));
        EXPECT_EQ(table_[3][0], "GGGG");
    }
}

TEST_F(ParseResultsTest, AveragesRoundTiesToEven) {
    // Lengths 2 and 3 (average 2.5), sites 3 and 4 (3.5), site lines 1 and 2 (1.5).
    const std::string printed =
        Parse(BoxHeader() + ">t1\n2\nt1.fa\n3\\0\\AAAA\\1d\\TTTT\\-4\\2d\\TTTT\\"
                            "-4\\3d\\TTTT\\-4\\\n>t2\n3\nt2.fa\n1\\1\\CCCC\\1d\\GGGG\\-6\\\n"
                            "3\\2\\GGGG\\1d\\CCCC\\-7\\2d\\CCCC\\-7\\3d\\CCCC\\-7\\\n");
    EXPECT_EQ(printed.substr(0, 26), "t1.fa ... OK\nt2.fa ... OK\n");
    EXPECT_EQ(Rows(printed),
              "         >t1          2        1      0     0      -4.00   -4.00         3\n"
              "         >t2          3        2      0     0      -7.00   -6.00         4\n" +
                  std::string(79, '-') +
                  "\n    Average:          2        2      0     0      -7.00   -4.00         4\n");
}

TEST_F(ParseResultsTest, IgnoredTitlesAndLongTitles) {
    // A title right after a title or a length line is ignored.
    Parse(ShortHeader() + ">t1\n>ignored\n7\n>ignored too\nt1.fa\n>t2\n3\nt2.fa\n");
    ASSERT_EQ(table_[0].size(), 4u);
    EXPECT_EQ(table_[0][1], ">t1");
    EXPECT_EQ(table_[0][2], ">t2");
    const std::string printed =
        Parse(ShortHeader() + ">t1 a very long title\n7\nt1.fa\n>t2\n3\nt2.fa\n");
    EXPECT_NE(printed.find(">t1 a very long          7        0      0"), std::string::npos)
        << printed;
    EXPECT_EQ(table_[0][1], ">t1 a very long");
}

TEST_F(ParseResultsTest, ProbeIndexMinusOneIsAProbeMismatch) {
    try {
        Parse(ShortHeader() + ">t1\n2\nt1.fa\n1\\-1\\AAAA\\1d\\TTTT\\-4\\\n");
        FAIL() << "accepted";
    } catch (const ParseStop &stop) {
        EXPECT_EQ(stop.Lines(),
                  (std::vector<std::string>{"Error: Probes do not coincide with KEF results",
                                            "Please, verify data"}));
        EXPECT_EQ(stop.Line(), 7);
        EXPECT_EQ(stop.File(), params_.KEFFileName);
    }
}

// A file past one read block is read in place. Lines of other shapes (a
// blank around a field, a "+" sign, an empty field, a CR at the end) mixed in
// must give what the plain lines give, the last line may lack its line end,
// and a stop still names its line.
TEST_F(ParseResultsTest, LargeFileReadInPlace) {
    const std::string plain = "2\\1\\CCCC\\5d\\GGGG\\-5.00\\9c\\GGGA\\-7.25\\\n";
    const std::string odd[] = {"2\\1\\ CCCC\\5d\\GGGG\\-5.00\\9c\\GGGA\\-7.25\\\n",
                               "2\\+1\\CCCC\\5d\\GGGG\\-5.00\\9c\\GGGA\\-7.25\\\n",
                               "2\\\\1\\CCCC\\5d\\GGGG\\-5.00\\9c\\GGGA\\-7.25\\\n",
                               "2\\1\\CCCC\\5d\\GGGG\\-5.0\\9c\\GGGA\\-7.25\\\r\n"};
    std::string canonical = BoxHeader() + ">t1\n40\nt1.fa\n", mixed = canonical;
    for (int i = 0; mixed.size() < (3u << 19); ++i) {
        canonical += plain;
        mixed += i % 97 == 0 ? odd[(i / 97) % 4] : plain;
    }
    const std::string second = ">t2\n8\nt2.fa\n0\\2\\GGGG\\\n1\\0\\AAAA\\1c\\TTTC\\-2.00\\";
    const std::string expected = Parse(canonical + second);
    EXPECT_EQ(Parse(mixed + second), expected);
    EXPECT_EQ(table_[2][1], "1");
    EXPECT_EQ(table_[3][2], "1");
    EXPECT_EQ(table_[1][2], "1");
    const long lines = static_cast<long>(std::count(mixed.begin(), mixed.end(), '\n'));
    try {
        Parse(mixed + "1\\2\\GGGA\\1c\\CCCC\\-1.00\\\n" + second);
        FAIL() << "accepted";
    } catch (const ParseStop &stop) {
        EXPECT_EQ(stop.Line(), lines + 1);
    }
}

// Past one chunk, site lines are also read on other threads
// and replayed in order: the report, the table, what an observer is told and
// where a fault is named must not depend on how many threads read.
TEST_F(ParseResultsTest, ThreadsChangeNothing) {
    // Lines of both forms: plain ones, one of the general way, an empty
    // line, a line without sites.
    const std::vector<std::string> compressed = {
        "2\\1\\CCCC\\5d\\GGGG\\-5.00\\9c\\GGGA\\-7.25\\\n",
        "1\\0\\AAAA\\12c\\TTAT\\-3.10\\\n",
        "3\\2\\GGGG\\1d\\CCCC\\-1.5\\2d\\CCGC\\-2.5\\3d\\CCCC\\-0.5\\\n",
        "1\\2\\ GGGG\\4c\\CCCC\\-8.00\\\n",
        "\n",
        "0\\1\\CCCC\\\n"};
    const std::vector<std::string> detailed = {
        "2\\1\\CCCC\\5d\\GGGG\\-5.00\\1\\CCCC\\9c\\GGGA\\-7.25\\\n",
        "1\\0\\AAAA\\12c\\TTAT\\-3.10\\\n",
        "2\\2\\GGGG\\1d\\CCCC\\-1.5\\2\\GGGG\\2d\\CCGC\\-2.5\\\n",
        "1\\2\\ GGGG\\4c\\CCCC\\-8.00\\\n",
        "\n",
        "0\\1\\CCCC\\\n"};
    const std::size_t targets = 400;
    // Probes without sites make the table large enough to be built and
    // filled on several threads too.
    for (int extra = 0; extra < 200; ++extra)
        probes_.push_back("ACGT" + std::to_string(extra));
    params_.DNAFileList->clear();
    for (std::size_t t = 0; t < targets; ++t) {
        std::string path = "t"; // built by parts: g++ 12 warns wrongly on "t" + std::string
        path += std::to_string(t);
        params_.DNAFileList->push_back(path + ".fa");
    }
    const auto body = [&](const std::vector<std::string> &lines) {
        std::string text;
        for (std::size_t t = 0; t < targets; ++t) {
            text += ">target " + std::to_string(t) + "\n" + std::to_string(1000 + t) + "\n" +
                    (*params_.DNAFileList)[t] + "\n";
            // Blocks of every size, some without a site line.
            for (std::size_t i = 0; i < (t * 37) % 1000; ++i)
                text += lines[(t + i * i) % lines.size()];
        }
        return text;
    };
    struct Run {
        std::string printed;
        TGlobalTable table;
        std::vector<std::tuple<std::size_t, std::int32_t, std::int32_t>> seen;
    };
    const auto run = [&](const std::string &text, std::int32_t threads) {
        testing::WriteText(params_.KEFFileName, text);
        params_.Threads = threads;
        Run r;
        std::ostringstream out;
        ParseResults(params_, r.table, probes_, out,
                     [&r](std::size_t target, std::int32_t probe, const TSiteDesc &desc) {
                         r.seen.emplace_back(target, probe, desc.AcumMatches);
                     });
        r.printed = out.str();
        return r;
    };
    const std::string compressedBody = body(compressed);
    const std::size_t probes = probes_.size();
    const std::pair<std::string, std::string> files[] = {
        {BoxHeader(targets, probes), compressedBody},
        {ShortHeader(targets, probes), body(detailed)}};
    for (const auto &[header, text] : files) {
        const std::string file = header + text;
        ASSERT_GT(file.size(), 9u << 19); // more than one read block
        const Run one = run(file, 1);
        EXPECT_GT(one.seen.size(), 100000u);
        for (const std::int32_t threads : {2, 3, 7}) {
            const Run many = run(file, threads);
            EXPECT_EQ(many.printed, one.printed) << threads;
            EXPECT_EQ(many.table, one.table) << threads;
            EXPECT_EQ(many.seen, one.seen) << threads;
        }
    }
    // Faults late in the file: a probe that differs, a length line that
    // looks like a site line, a site line with too few fields.
    const std::size_t cut = compressedBody.find(">", compressedBody.size() * 3 / 4);
    const std::string before = BoxHeader(targets, probes) + compressedBody.substr(0, cut);
    const std::string after = compressedBody.substr(cut);
    const std::string faults[] = {before + "1\\0\\AAAC\\1c\\TTTT\\-1.00\\\n" + after,
                                  before + ">t\n1\\0\\AAAA\\1c\\TTTT\\-1.00\\\n" + after,
                                  before + "2\\0\\AAAA\\1c\\TTTT\\-1.00\\\n" + after};
    for (const std::string &fault : faults) {
        std::vector<std::string> caught;
        for (const std::int32_t threads : {1, 2, 5}) {
            try {
                run(fault, threads);
                caught.push_back("accepted");
            } catch (const InputError &e) {
                caught.push_back(std::to_string(e.Line()) + " " + e.Reason());
            }
        }
        EXPECT_NE(caught[0], "accepted");
        EXPECT_EQ(caught[1], caught[0]);
        EXPECT_EQ(caught[2], caught[0]);
    }
}

// The body is read in chunks, each first read on its own: a chunk that
// begins inside a title's lines must leave them to the state machine, even
// a path that reads as a site line; a line longer than a chunk is read
// whole. Wherever the chunks end, on any number of threads, the report and
// the table are those of one reading.
TEST_F(ParseResultsTest, ChunkEdgesChangeNothing) {
    const std::string site = "2\\1\\CCCC\\5d\\GGGG\\-5.00\\9c\\GGGA\\-7.25\\\n";
    const std::string sitePath = "1\\2\\GGGG\\1c\\CCCC\\-1.00\\";
    (*params_.DNAFileList)[1] = sitePath;
    const std::string header = BoxHeader();
    const std::string second = ">t2\n8\n" + sitePath + "\n" + "1\\0\\AAAA\\1c\\TTTC\\-2.00\\\n";
    // A file whose first chunk ends `back` bytes before the end of the
    // second block's path line (blank lines fill up to there), unless its
    // title is too long for that.
    const std::size_t sites = ResultsChunks::kChunkSize / site.size() - 2;
    const auto file = [&](const std::string &title, std::size_t back) {
        std::string body = ">t1 " + title + "\n40\nt1.fa\n";
        for (std::size_t i = 0; i < sites; ++i)
            body += site;
        const std::size_t upToPath = second.find(sitePath) + sitePath.size() + 1;
        if (body.size() + upToPath < ResultsChunks::kChunkSize + back)
            body.append(ResultsChunks::kChunkSize + back - body.size() - upToPath, '\n');
        return header + body + second;
    };
    params_.Threads = 1;
    const std::string expected = Parse(file("", 0));
    ASSERT_NE(expected.find(sitePath + " ... OK\n"), std::string::npos) << expected;
    const TGlobalTable table = table_;
    EXPECT_EQ(table[1][2], "1");
    EXPECT_EQ(table[3][2], "");
    // After the path line, after the length line, after the title, inside
    // the title; then a title longer than a chunk, cut in the report.
    const std::size_t backs[] = {0, sitePath.size() + 1, sitePath.size() + 3,
                                 sitePath.size() + 5};
    const std::string longTitle(ResultsChunks::kChunkSize * 3 / 2, 'x');
    for (const std::int32_t threads : {1, 2, 3}) {
        params_.Threads = threads;
        for (const std::size_t back : backs) {
            EXPECT_EQ(Parse(file("", back)), expected) << threads << " " << back;
            EXPECT_EQ(table_, table) << threads << " " << back;
        }
        const std::string printed = Parse(file(longTitle, 0));
        const std::size_t row = expected.find(">t1 ");
        const std::string counts = expected.substr(row + 4, expected.find('\n', row) - row - 4);
        EXPECT_NE(printed.find(">t1 xxxxxxxxxxx" + counts), std::string::npos) << printed;
        EXPECT_EQ(table_[0][1], ">t1 xxxxxxxxxxx");
        for (std::size_t r = 1; r < table.size(); ++r)
            EXPECT_EQ(table_[r], table[r]) << threads;
    }
}

// A probe of a site line that differs from the list's in any one letter is
// named, whatever its length, wherever the letter.
TEST_F(ParseResultsTest, ProbeThatDiffersInOneLetter) {
    for (const std::size_t length : {15, 16, 20, 31, 32, 33}) {
        std::string probe;
        for (std::size_t i = 0; i < length; ++i)
            probe += "ACGT"[i * 7 % 4];
        std::string site(probe.rbegin(), probe.rend());
        for (char &c : site)
            c = c == 'A' ? 'T' : c == 'T' ? 'A' : c == 'G' ? 'C' : 'G';
        probes_ = {"AAAA", probe, "GGGG"};
        const auto file = [&](const std::string &lineProbe) {
            return ShortHeader() + ">t1\n2\nt1.fa\n1\\1\\" + lineProbe + "\\4c\\" + site +
                   "\\-8.00\\\n>t2\n3\nt2.fa\n";
        };
        EXPECT_NO_THROW(Parse(file(probe))) << length;
        for (const std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
            std::string other = probe;
            other[at] = other[at] == 'A' ? 'C' : 'A';
            try {
                Parse(file(other));
                ADD_FAILURE() << "accepted " << other;
            } catch (const ParseStop &stop) {
                EXPECT_EQ(stop.Line(), 7) << other;
            }
        }
    }
}

TEST_F(ParseResultsTest, CellsOfEachFormat) {
    const std::string file =
        BoxHeader() + ">t1\n2\nt1.fa\n2\\0\\AAAA\\1d\\TTTA\\-4\\2d\\TTTT\\-5\\\n>t2\n2\nt2.fa\n";
    const std::pair<TGlobalInfo, const char *> cases[] = {{TGlobalInfo::matchonly, "1"},
                                                          {TGlobalInfo::totalsites, "2"},
                                                          {TGlobalInfo::totalbases, "7"}};
    for (const auto &[format, cell] : cases) {
        params_.SitesGlobal = format;
        Parse(file);
        EXPECT_EQ(table_[1][1], cell);
        EXPECT_EQ(table_[2][1], "");
    }
}

struct FormCase {
    const char *name;
    std::string firstLine;
    bool compressed;
};

void PrintTo(const FormCase &c, std::ostream *os) {
    *os << c.name;
}

class VerifyNewFormatTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(VerifyNewFormatTest, OnlyTheExactFrameIsTheBoxHeader) {
    testing::ScratchDir dir("verify-format");
    const auto file = dir.Path() / "kef.txt";
    testing::WriteText(file, GetParam().firstLine);
    EXPECT_EQ(VerifyNewFormat(file.string()), GetParam().compressed);
}

INSTANTIATE_TEST_SUITE_P(Cases, VerifyNewFormatTest,
                         ::testing::Values(FormCase{"frame", kFrame + "\n>t\n", true},
                                           FormCase{"frame_without_line_end", kFrame, true},
                                           FormCase{"62", std::string(62, '#') + "\n", false},
                                           FormCase{"64", std::string(64, '#') + "\n", false},
                                           FormCase{"trailing_blank", kFrame + " \n", false},
                                           FormCase{"empty_first_line", "\n" + kFrame, false},
                                           FormCase{"empty_file", "", false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace quintrel
