// Tests of text/FileIdentity: one file seen through hard and symbolic links,
// paths of files not there yet, and outputs that are devices.
#include "text/FileIdentity.hpp"

#include "text/Errors.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quintrel {
namespace {

namespace fs = std::filesystem;

class FileIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("quintrel-identity-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "sub");
        std::ofstream(dir_ / "a.txt") << "a";
        std::ofstream(dir_ / "b.txt") << "a"; // same bytes, another file
        fs::create_hard_link(dir_ / "a.txt", dir_ / "hard.txt");
        fs::create_symlink("a.txt", dir_ / "soft.txt");
        fs::create_symlink(dir_, dir_ / "sub" / "up");
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string P(const std::string &name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(FileIdentityTest, SameFileSeesThroughLinksAndPaths) {
    EXPECT_TRUE(SameFile(P("a.txt"), P("hard.txt")));
    EXPECT_TRUE(SameFile(P("soft.txt"), P("a.txt")));
    EXPECT_TRUE(SameFile(P("sub/up/a.txt"), P("a.txt")));
    EXPECT_FALSE(SameFile(P("a.txt"), P("b.txt")));
    // Not there yet: the same place, reached by two spellings, or not.
    EXPECT_TRUE(SameFile(P("new.txt"), P("sub/../new.txt")));
    EXPECT_TRUE(SameFile(P("sub/up/new.txt"), P("new.txt")));
    EXPECT_FALSE(SameFile(P("new.txt"), P("sub/new.txt")));
    EXPECT_FALSE(SameFile(P("new.txt"), P("a.txt")));
    // A dangling link creates the file it names.
    fs::create_symlink("sub/../new.txt", dir_ / "dangling.txt");
    EXPECT_TRUE(SameFile(P("dangling.txt"), P("new.txt")));
}

TEST_F(FileIdentityTest, RefusesAnOutputOverAnInputOrAnotherOutput) {
    const std::vector<TRunFile> inputs{{"probe file", P("a.txt")}, {"target", ""}};
    try {
        RefuseOutputsOverInputs({{"results file", P("out.kef")}, {"sites table", P("hard.txt")}},
                                inputs);
        FAIL() << "accepted";
    } catch (const IoError &e) {
        EXPECT_EQ(e.File(), P("hard.txt"));
        EXPECT_EQ(e.Reason(), "the sites table would overwrite the probe file " + P("a.txt") +
                                  ", an input of this run; nothing was written");
    }
    EXPECT_THROW(RefuseOutputsOverInputs({{"table", P("t.csv")}, {"picture", P("sub/../t.csv")}},
                                         inputs),
                 IoError);
    // Devices are written directly and replace nothing; empty paths are no output.
    EXPECT_NO_THROW(RefuseOutputsOverInputs(
        {{"results file", "/dev/null"}, {"sites table", "/dev/null"}, {"BED file", ""}},
        {{"probe file", "/dev/null"}, {"target", P("b.txt")}}));
}

} // namespace
} // namespace quintrel
