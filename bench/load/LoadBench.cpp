// Times Tdnaclass::LoadFromFile on one FASTA file against a plain block read
// of the same file in the same process (the I/O floor), and prints MB/s for
// both. Usage: load_bench FILE [REPETITIONS]
#include "sequence/DnaSequence.hpp"
#include "text/Errors.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Best is the fastest single repetition and median is the middle one of the sorted times, both in
// seconds.
struct Timing {
    double best = 0, median = 0; // seconds
};

// Times each call of `run` with the steady clock, sorts the times and takes the first and the
// element at size/2. With 20 repetitions that is index 10, the upper of the two middle values. It
// needs reps of at least 1, because front() on an empty vector is undefined; main clamps the count
// to 1 or more.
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

// What `cat` does: read the file in large blocks and throw the bytes away.
std::size_t RawRead(const std::string &file) {
    // One 1 MiB buffer is allocated once and reused by every repetition, so allocation stays out
    // of the timed reads.
    static std::vector<char> block(1 << 20);
    std::FILE *f = std::fopen(file.c_str(), "rb");
    if (f == nullptr)
        throw quintrel::IoError(file, "cannot open for reading: " + quintrel::SystemReason());
    std::size_t total = 0, got;
    // Reads until fread returns 0, which happens at end of file and also when a read stops short,
    // so the total is whatever was delivered.
    while ((got = std::fread(block.data(), 1, block.size(), f)) > 0)
        total += got;
    std::fclose(f);
    return total;
}

// Rates are in decimal megabytes: bytes / 1e6 divided by seconds.
void Report(const char *what, double bytes, const Timing &t) {
    std::printf("%-22s best %8.3f ms  median %8.3f ms  %8.0f MB/s (best)  %8.0f MB/s (median)\n",
                what, t.best * 1e3, t.median * 1e3, bytes / 1e6 / t.best, bytes / 1e6 / t.median);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::cerr << "usage: load_bench FILE [REPETITIONS]\n";
        return 2;
    }
    const std::string file = argv[1];
    // atoi gives 0 for a non-number and the result is raised to 1, so "abc" runs once. With no
    // second argument the count is 20.
    const int reps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    try {
        const double bytes = static_cast<double>(std::filesystem::file_size(file));
        quintrel::Tdnaclass dna;
        std::int32_t length = 0;
        Timing load = Measure(reps, [&] {
            // Clearing first means each repetition loads into an empty object instead of adding to
            // the previous load.
            dna.Clear();
            dna.LoadFromFile(file);
            length = dna.GetDNALength();
        });
        std::size_t readBytes = 0;
        // The raw rate uses the bytes fread actually returned, while the load rate uses the size
        // the filesystem reports.
        Timing raw = Measure(reps, [&] { readBytes = RawRead(file); });
        std::printf("file %s: %.0f bytes, %d bases loaded, %d repetitions\n", file.c_str(), bytes,
                    length, reps);
        Report("LoadFromFile", bytes, load);
        Report("block read (fread)", static_cast<double>(readBytes), raw);
        // A ratio above 1 means loading took longer than the bare block read.
        std::printf("ratio LoadFromFile / block read (median): %.2f\n", load.median / raw.median);
        std::printf("load_median_seconds %.6f\n", load.median);
    } catch (const std::exception &e) {
        std::cerr << "load_bench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
