// Tests of sequence/SequenceFile: records, gzip, refused forms.
#include "sequence/SequenceFile.hpp"

#include "sequence/DnaSequence.hpp"
#include "text/Errors.hpp"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace quintrel {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Data directories rooted at the path in the QUINTREL_TEST_DIR macro.
const fs::path kEngineData = fs::path(QUINTREL_TEST_DIR) / "engine" / "data";
const fs::path kFixtures = fs::path(QUINTREL_TEST_DIR) / "sequence" / "fixtures";

// Compresses text into a single gzip member at level 6; the buffer is sized to the bound, then
// shrunk to the size actually written. Concatenating two results gives the multi-member files used
// below.
std::string Gzip(const std::string &text) {
    libdeflate_compressor *c = libdeflate_alloc_compressor(6);
    std::string out(libdeflate_gzip_compress_bound(c, text.size()), '\0');
    out.resize(libdeflate_gzip_compress(c, text.data(), text.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

class SequenceFileTest : public ::testing::Test {
protected:
    SequenceFileTest()
        : dir_(fs::temp_directory_path() /
               ("quintrel_seqfile_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::create_directories(dir_);
    }
    ~SequenceFileTest() override { fs::remove_all(dir_); }
    std::string Write(const std::string &name, const std::string &bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return (dir_ / name).string();
    }
    fs::path dir_;
};

// A record flattened with its bases so that vectors of them can be compared and printed by the
// test macros.
struct Rec {
    std::string header, name;
    long line;
    std::string bases;
};

// The bases of each record are its slice of the file's bases, obtained through RecordBases.
std::vector<Rec> Records(const TSequenceFile &f) {
    std::vector<Rec> out;
    for (const TSequenceRecord &r : f.Records)
        out.push_back({r.Header, r.Name, r.Line, std::string(f.RecordBases(r))});
    return out;
}

bool operator==(const Rec &a, const Rec &b) {
    return a.header == b.header && a.name == b.name && a.line == b.line && a.bases == b.bases;
}
std::ostream &operator<<(std::ostream &o, const Rec &r) {
    return o << "{" << r.header << "|" << r.name << "|" << r.line << "|" << r.bases << "}";
}

TEST_F(SequenceFileTest, RecordsLaidEndToEnd) {
    // CR LF ends, lower case, blanks kept between bases but not after a
    // record's last one, an empty record, a header with a tab.
    const std::string file = Write("m.fa", ">chr1 main chromosome\r\nacgt\r\nAC GT  \r\n"
                                           ">empty\n"
                                           ">p1\tplasmid\nNNNN\n\n"
                                           ">p2\nTT\t\n");
    const TSequenceFile f = ReadSequenceFile(file);
    EXPECT_EQ(Records(f), (std::vector<Rec>{{">chr1 main chromosome", "chr1", 1, "ACGTAC GT"},
                                            {">empty", "empty", 4, ""},
                                            {">p1\tplasmid", "p1", 5, "NNNN"},
                                            {">p2", "p2", 8, "TT"}}));
    // Bases holds all records' bases end to end with no separator: 9 + 0 + 4 + 2 = 15 letters.
    EXPECT_EQ(f.Bases, "ACGTAC GTNNNNTT");
}

TEST_F(SequenceFileTest, OneRecordReadsAsTheSequenceObjectLoadsIt) {
    // Besides two fixtures, a file with no header line, one with only a header and an empty file
    // each still give exactly one record matching Tdnaclass's name and sequence.
    const std::vector<std::string> files = {
        (kFixtures / "lambda_phage.fa").string(), (kFixtures / "pax6_cdna.fa").string(),
        Write("bare.fa", "no header line\nacgt\n"), Write("head.fa", ">only a header\r\n"),
        Write("empty.fa", "")};
    for (const std::string &path : files) {
        const TSequenceFile f = ReadSequenceFile(path);
        Tdnaclass d;
        d.LoadFromFile(path);
        ASSERT_EQ(f.Records.size(), 1u) << path;
        EXPECT_EQ(f.Records[0].Header, d.Name()) << path;
        EXPECT_EQ(f.Bases, d.Sequence()) << path;
    }
}

TEST_F(SequenceFileTest, GzipIsReadWhateverTheName) {
    const TSequenceFile plain = ReadSequenceFile((kEngineData / "multi_record.fa").string());
    const std::string text = [] {
        std::ifstream in(kEngineData / "multi_record.fa", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }();
    const std::string cut = text.substr(0, 700);
    // Gzip is told by content: a file made by gzip, one without .gz in its name, two members split
    // at byte 700, and a member followed by 512 zero bytes must all read as the plain file.
    const std::vector<std::string> forms = {
        (kEngineData / "multi_record.fa.gz").string(),           // made by gzip
        Write("named.fa", Gzip(text)),                           // no .gz in the name
        Write("members.gz", Gzip(cut) + Gzip(text.substr(700))), // two members
        Write("padded.gz", Gzip(text) + std::string(512, '\0')),
    };
    for (const std::string &path : forms) {
        const TSequenceFile f = ReadSequenceFile(path);
        EXPECT_EQ(Records(f), Records(plain)) << path;
        EXPECT_EQ(f.Bases, plain.Bases) << path;
    }
    // Checking the fixture holds four records keeps the comparisons above from passing on empty
    // data.
    ASSERT_EQ(plain.Records.size(), 4u);
}

TEST_F(SequenceFileTest, OtherFormsAreRefusedNamingFileAndForm) {
    const std::string gz = Gzip(">x\nACGT\n");
    struct Case {
        std::string name, bytes;
        long line;
        std::string reason;
    };
    // Each case gives bytes, the line expected (0 when the fault is not on a line) and a piece the
    // reason must hold; the xz bytes are split into two literals so the hex escape ends at \xfd
    // instead of taking the 7, and the s suffix keeps embedded NULs.
    const Case cases[] = {
        {"a.bz2", "BZh91AY&SY\x01\x02", 0, "bzip2 data, which is not read"},
        {"a.xz",
         "\xfd"
         "7zXZ\0\0\x04"s,
         0, "xz data, which is not read"},
        {"a.zst", "\x28\xb5\x2f\xfd\x24\x00"s, 0, "zstd data, which is not read"},
        {"a.zip", "PK\x03\x04\x14\x00"s, 0, "zip data, which is not read"},
        {"nul.fa", ">x\nACGT\nAC\0GT\n"s, 3, "a NUL byte"},
        {"nulgz.fa", Gzip(">x\n\0\n"s), 2, "gzip data holding a NUL byte"},
        {"inner.gz", Gzip("BZh91AY&SY"), 0, "gzip data holding bzip2 data"},
        {"cut.gz", gz.substr(0, gz.size() - 6), 0, "gzip data is damaged or cut short"},
        {"trail.gz", gz + "more text", 0, "followed by bytes that are no gzip data"},
    };
    for (const Case &c : cases) {
        const std::string path = Write(c.name, c.bytes);
        try {
            ReadSequenceFile(path);
            ADD_FAILURE() << c.name << " was read";
        } catch (const InputError &e) {
            EXPECT_EQ(e.File(), path);
            EXPECT_EQ(e.Line(), c.line) << c.name;
            EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.what();
        }
    }
    // A missing file is an IoError, not an InputError.
    EXPECT_THROW(ReadSequenceFile((dir_ / "missing.fa").string()), IoError);
}

// What a stream hands on, record by record as they are told complete, and
// whether the counts it told only grew and ended finished.
struct Streamed {
    // Records read back once the stream has finished.
    std::vector<Rec> records;
    // All records' bases joined, to compare with the whole reader's Bases.
    std::string bases;
    // Stays true only if each told count is at least the previous one, no call follows one with
    // last set, and the final call said last with the count Complete gives.
    bool ordered = true;
};

Streamed Stream(const std::string &path) {
    Streamed out;
    std::size_t told = 0;
    bool finished = false;
    // The callback gets the number of complete records and whether it is the last call.
    TRecordStream stream(path, [&](std::size_t complete, bool last) {
        out.ordered = out.ordered && complete >= told && !finished;
        told = complete;
        finished = last;
    });
    stream.Start();
    stream.Finish();
    out.ordered = out.ordered && finished && told == stream.Complete();
    // Records are read back only after Finish returns.
    for (std::size_t i = 0; i < stream.Complete(); ++i) {
        const TSequenceRecord &r = stream.Record(i);
        out.records.push_back({r.Header, r.Name, r.Line, std::string(stream.Bases(r))});
        out.bases += out.records.back().bases;
    }
    return out;
}

// The stream gives the whole reader's records, on files of every form and
// on one of many pieces whose records and lines straddle their ends.
TEST_F(SequenceFileTest, AStreamGivesTheRecordsOfTheWholeReader) {
    std::string large;
    // About 9 MiB: record r has 1 + r%40 lines of 61 + r%17 letters cycling through "acgtN", every
    // third line ending with a blank, so records and lines cross the ends of many pieces.
    for (int r = 0; large.size() < (std::size_t{9} << 20); ++r) {
        large += ">r" + std::to_string(r) + " record\r\n";
        for (int l = 0; l < 1 + r % 40; ++l)
            large += std::string(61 + r % 17, "acgtN"[(r + l) % 5]) + (l % 3 == 0 ? " \n" : "\n");
    }
    const std::vector<std::string> files = {
        Write("m.fa", ">chr1 main\r\nacgt\r\nAC GT  \r\n>empty\n>p1\tplasmid\nNNNN\n\n>p2\nTT\t"),
        Write("bare.fa", "no header line\nacgt\n"),
        Write("empty.fa", ""),
        (kEngineData / "multi_record.fa.gz").string(),
        Write("large.fa", large),
        Write("large.gz", Gzip(large)),
    };
    for (const std::string &path : files) {
        const TSequenceFile whole = ReadSequenceFile(path);
        const Streamed streamed = Stream(path);
        EXPECT_EQ(streamed.records, Records(whole)) << path;
        EXPECT_EQ(streamed.bases, whole.Bases) << path;
        EXPECT_TRUE(streamed.ordered) << path;
    }
}

// A fault anywhere in the file, past the records already handed on, ends
// the stream with the whole reader's message.
TEST_F(SequenceFileTest, AStreamRefusesWhatTheWholeReaderRefuses) {
    std::string late = ">a\n";
    while (late.size() < (std::size_t{6} << 20))
        late += std::string(70, 'A') + "\n";
    late += "AC"s + '\0' + "GT\n";
    // "late" is 6 MiB of A lines with a NUL after them; the stream must throw the same what() as
    // ReadSequenceFile on each file.
    for (const std::string &path :
         {Write("late.fa", late), Write("a.bz2", "BZh91AY&SY\x01\x02"),
          Write("nulgz.fa", Gzip(">x\n\0\n"s))}) {
        std::string expected;
        try {
            ReadSequenceFile(path);
        } catch (const InputError &e) {
            expected = e.what();
        }
        ASSERT_FALSE(expected.empty()) << path;
        // An empty callback; the error comes out of Finish, not Start.
        TRecordStream stream(path, {});
        stream.Start();
        try {
            stream.Finish();
            ADD_FAILURE() << path << " was read";
        } catch (const InputError &e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
    }
    // A file cut short or written to while it is read is refused, not
    // half-used: the change is made once the first piece is in.
    std::string big = ">a\n";
    // On the first call the callback either cuts the 9 MiB file to 6 MiB or appends a record; the
    // changed flag keeps the change to one.
    while (big.size() < (std::size_t{9} << 20))
        big += std::string(70, 'C') + "\n";
    for (const bool cut : {true, false}) {
        const std::string path = Write(cut ? "cut.fa" : "grown.fa", big);
        bool changed = false;
        TRecordStream stream(path, [&](std::size_t, bool) {
            if (changed)
                return;
            changed = true;
            if (cut)
                fs::resize_file(path, std::size_t{6} << 20);
            else
                std::ofstream(path, std::ios::app) << ">b\nACGT\n";
        });
        stream.Start();
        try {
            stream.Finish();
            ADD_FAILURE() << path << " was read";
        } catch (const InputError &e) {
            EXPECT_NE(e.Reason().find("changed size while it was read"), std::string::npos)
                << e.what();
        }
    }
    // Start on a missing file must not throw; the IoError comes from Finish.
    TRecordStream missing((dir_ / "missing.fa").string(), {});
    missing.Start();
    EXPECT_THROW(missing.Finish(), IoError);
}

} // namespace
} // namespace quintrel
