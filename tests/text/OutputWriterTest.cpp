// Tests of text/OutputWriter: outputs reached through /proc's descriptor
// links, and the signal cleanup of temporary files.
#include "text/OutputWriter.hpp"

#include "text/Errors.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quintrel {
namespace {

namespace fs = std::filesystem;

class OutputWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("quintrel-writer-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::size_t Entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
    fs::path dir_;
};

TEST_F(OutputWriterTest, DescriptorLinkIsWrittenDirectly) {
    // A pipe behind /proc/self/fd: no folder to make a temporary file in.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        OutputWriter pipe("/proc/self/fd/" + std::to_string(fds[1]));
        EXPECT_TRUE(pipe.Direct());
        pipe.WriteLine("through the pipe");
        pipe.Commit();
    }
    ::close(fds[1]);
    char text[64] = {};
    EXPECT_EQ(::read(fds[0], text, sizeof text), 17);
    EXPECT_STREQ(text, "through the pipe\n");
    ::close(fds[0]);

    // A regular file behind a descriptor link keeps its inode: the open
    // descriptor still sees what was written.
    const fs::path file = dir_ / "out.txt";
    std::ofstream(file) << "old";
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    {
        OutputWriter link("/proc/self/fd/" + std::to_string(fd));
        EXPECT_TRUE(link.Direct());
        link.Write("new text");
        link.Commit();
    }
    char seen[16] = {};
    EXPECT_EQ(::pread(fd, seen, sizeof seen, 0), 8);
    EXPECT_STREQ(seen, "new text");
    ::close(fd);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(OutputWriterTest, SignalRemovesLiveTemporaryFilesAndExits) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const pid_t child = ::fork();
        if (child == 0) {
            PrepareProcessForOutput();
            OutputWriter first((dir_ / "a.txt").string());
            OutputWriter second((dir_ / "b.txt").string());
            first.Write("partial");
            ::raise(signal);
            ::_exit(99); // not reached
        }
        int raw = 0;
        ASSERT_EQ(::waitpid(child, &raw, 0), child);
        ASSERT_TRUE(WIFEXITED(raw)) << "signal " << signal;
        EXPECT_EQ(WEXITSTATUS(raw), 128 + signal);
        EXPECT_EQ(Entries(), 0u) << "signal " << signal;
    }
}

TEST_F(OutputWriterTest, CommittedAndDiscardedWritersLeaveTheCleanupList) {
    // More writers than the list has places, each gone before the signal:
    // the cleanup must neither run out of places nor remove a committed file.
    const pid_t child = ::fork();
    if (child == 0) {
        PrepareProcessForOutput();
        for (int i = 0; i < 200; ++i) {
            OutputWriter w((dir_ / (i % 2 == 0 ? "f0" : "f1")).string());
            w.Write("x");
            if (i % 2 == 0)
                w.Commit();
        }
        OutputWriter live((dir_ / "live").string());
        ::raise(SIGTERM);
        ::_exit(99);
    }
    int raw = 0;
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 128 + SIGTERM);
    EXPECT_TRUE(fs::exists(dir_ / "f0"));
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(OutputWriterTest, CommitAllLeavesEveryFileOrNone) {
    const auto text = [](const fs::path &file) {
        std::ifstream in(file);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    };
    // A device that fails its flush: the file before it keeps its old bytes.
    std::ofstream(dir_ / "a.txt") << "old";
    {
        OutputWriter first((dir_ / "a.txt").string());
        OutputWriter full("/dev/full");
        first.Write("new");
        full.Write("lost");
        EXPECT_THROW(OutputWriter::CommitAll({&first, nullptr, &full}), IoError);
    }
    EXPECT_EQ(text(dir_ / "a.txt"), "old");
    EXPECT_EQ(Entries(), 1u);

    // A rename that fails after another succeeded: the renamed file goes too.
    fs::create_directories(dir_ / "sub");
    {
        OutputWriter first((dir_ / "b.txt").string());
        OutputWriter second((dir_ / "sub" / "c.txt").string());
        first.Write("b");
        second.Write("c");
        fs::rename(dir_ / "sub", dir_ / "moved");
        EXPECT_THROW(OutputWriter::CommitAll({&first, &second}), IoError);
    }
    EXPECT_FALSE(fs::exists(dir_ / "b.txt"));

    {
        OutputWriter first((dir_ / "b.txt").string());
        OutputWriter second((dir_ / "moved" / "c.txt").string());
        first.Write("b");
        second.Write("c");
        OutputWriter::CommitAll({&first, &second});
    }
    EXPECT_EQ(text(dir_ / "b.txt"), "b");
    EXPECT_EQ(text(dir_ / "moved" / "c.txt"), "c");
}

} // namespace
} // namespace quintrel
