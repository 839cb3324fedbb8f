// Tests of results/ResultsChunks.
#include "results/ResultsChunks.hpp"

#include "cli/CliRun.hpp"
#include "text/Errors.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quintrel {
namespace {

// A body of lines of many lengths, two of them longer than a chunk, so that
// chunks end inside lines, on line ends and inside long lines.
std::string Body() {
    std::string body;
    std::uint32_t state = 99;
    for (int i = 0; body.size() < 5 * ResultsChunks::kChunkSize; ++i) {
        state = state * 1664525u + 1013904223u;
        const std::size_t length = i == 300 || i == 90000 ? ResultsChunks::kChunkSize * 3 / 2
                                                          : (state >> 8) % 200;
        body += std::string(length, static_cast<char>('a' + i % 26)) + "\n";
    }
    return body;
}

// The chunks' texts one after the other, each checked to be whole lines
// (the file's last may lack its "\n"), with the scan run on them.
std::string ReadChunks(const std::string &file, std::uint64_t skip, std::size_t threads) {
    std::mutex scanned;
    std::size_t scans = 0;
    ResultsChunks chunks(file, skip, threads, [&](TChunk &chunk) {
        chunk.Pieces.assign(1, TBodyPiece{});
        std::lock_guard lock(scanned);
        ++scans;
    });
    std::string text;
    std::size_t taken = 0;
    while (const TChunk *chunk = chunks.Next()) {
        EXPECT_EQ(chunk->Pieces.size(), 1u);
        if (!text.empty()) {
            EXPECT_EQ(text.back(), '\n');
        }
        text += chunk->Text;
        ++taken;
    }
    EXPECT_EQ(taken, scans);
    return text;
}

// The body past the header comes back whole and in order, in chunks of whole
// lines, from a regular file on any number of threads and from a pipe, with
// or without a last line end.
TEST(ResultsChunks, WholeLinesInFileOrder) {
    testing::ScratchDir dir("results-chunks");
    const std::string header = "3\n2\nprobes.txt\n", body = Body();
    const std::string path = (dir.Path() / "r.kef").string();
    for (const std::string &end : {std::string(), std::string("last line without an end")}) {
        testing::WriteText(path, header + body + end);
        for (const std::size_t threads : {1, 2, 3})
            EXPECT_EQ(ReadChunks(path, header.size(), threads), body + end) << threads;
        const std::string fifo = (dir.Path() / "r.fifo").string();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::thread writer([&] {
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            const std::string text = header + body + end;
            for (std::size_t at = 0; at < text.size();) {
                const ssize_t wrote = ::write(fd, text.data() + at, text.size() - at);
                if (wrote <= 0)
                    break;
                at += static_cast<std::size_t>(wrote);
            }
            ::close(fd);
        });
        EXPECT_EQ(ReadChunks(fifo, header.size(), 2), body + end);
        writer.join();
        ::unlink(fifo.c_str());
    }
    testing::WriteText(path, header);
    EXPECT_EQ(ReadChunks(path, header.size(), 2), "");
}

TEST(ResultsChunks, FileThatCannotBeOpened) {
    EXPECT_THROW(ResultsChunks("/nonexistent/r.kef", 0, 2, [](TChunk &) {}), IoError);
}

} // namespace
} // namespace quintrel
