// Decompression speed of gzip targets: libdeflate's whole-buffer inflation
// (what the sequence reader uses) against zlib's streaming inflate on the same
// bytes in the same process, and the whole reader (read, inflate, cut into
// records) on the gzip file and on its plain text. Figures are MB/s of
// decompressed text, best and median of the repetitions.
// Usage: gzip_read_bench FILE.gz [REPETITIONS]
#include "sequence/SequenceFile.hpp"
#include "text/TextFile.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Times are in seconds.
struct Timing {
    double best = 0, median = 0;
};

// Runs the task reps times and sorts the durations. Best is the fastest run; median is the element
// at size/2, so 4 runs give the third fastest. reps must be at least 1, or front() reads an empty
// vector.
Timing Measure(int reps, const std::function<void()> &run) {
    std::vector<double> t;
    for (int i = 0; i < reps; ++i) {
        auto start = Clock::now();
        run();
        t.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    return {t.front(), t[t.size() / 2]};
}

// Window bits 15+32 tell zlib to detect a gzip or zlib header itself. The text is inflated in 1
// MiB chunks into one static buffer reused across calls and then discarded, so only the
// decompressed byte count is returned.
std::size_t ZlibInflate(const std::string &in) {
    static std::vector<unsigned char> out(1 << 20);
    z_stream z{};
    if (inflateInit2(&z, 15 + 32) != Z_OK)
        throw std::runtime_error("inflateInit2");
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    std::size_t total = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            throw std::runtime_error("inflate");
        total += out.size() - z.avail_out;
    }
    inflateEnd(&z);
    return total;
}

// The output buffer must already hold the whole text, since libdeflate inflates in one call; main
// sizes it from zlib's count. A decompressor is allocated on each call, so its setup cost is part
// of the timing.
std::size_t LibdeflateInflate(const std::string &in, std::string &out) {
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    std::size_t made = 0;
    if (libdeflate_gzip_decompress(d, in.data(), in.size(), out.data(), out.size(), &made) !=
        LIBDEFLATE_SUCCESS)
        throw std::runtime_error("libdeflate");
    libdeflate_free_decompressor(d);
    return made;
}

void Report(const char *what, std::size_t bytes, Timing t) {
    std::printf("%-34s best %8.2f ms %7.0f MB/s   median %8.2f ms %7.0f MB/s\n", what, t.best * 1e3,
                bytes / 1e6 / t.best, t.median * 1e3, bytes / 1e6 / t.median);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: gzip_read_bench FILE.gz PLAIN_FILE [REPETITIONS]\n");
        return 2;
    }
    const std::string gz = argv[1], plain = argv[2];
    // Defaults to 15 repetitions; a zero, negative or non-numeric count becomes 1, which keeps
    // Measure from sorting an empty list.
    const int reps = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
    const std::string compressed = quintrel::ReadWholeFile(gz);
    // One untimed zlib pass gives the text size used to size libdeflate's buffer and to compute
    // every MB/s figure below.
    const std::size_t text = ZlibInflate(compressed);
    std::string out(text, '\0');
    const Timing zlib = Measure(reps, [&] { ZlibInflate(compressed); });
    const Timing deflate = Measure(reps, [&] { LibdeflateInflate(compressed, out); });
    // These timings cover the reader's whole path, including reading the file from disk, not only
    // inflation.
    const Timing readGz = Measure(reps, [&] { quintrel::ReadSequenceFile(gz); });
    const Timing readPlain = Measure(reps, [&] { quintrel::ReadSequenceFile(plain); });
    std::printf("compressed %zu bytes, text %zu bytes, %d repetitions\n", compressed.size(), text,
                reps);
    // All four rows divide by the same decompressed size, so the plain-file row assumes the plain
    // file holds that same text.
    Report("zlib inflate (streaming)", text, zlib);
    Report("libdeflate inflate (whole buffer)", text, deflate);
    Report("ReadSequenceFile on the .gz", text, readGz);
    Report("ReadSequenceFile on the plain file", text, readPlain);
    // A ratio of times that equals the ratio of speeds; for example, zlib at 30 ms and libdeflate
    // at 10 ms prints 3.00.
    std::printf("ratio libdeflate / zlib speed (median): %.2f\n", zlib.median / deflate.median);
    // Above 1 means reading the gzip file costs more time than reading its plain text.
    std::printf("ratio reader .gz / plain time (median): %.2f\n", readGz.median / readPlain.median);
    return 0;
}
