// The body of a results file read in chunks of whole lines by the caller and
// by helper threads: each chunk is read and then scanned by the thread that
// read it, while the others read and scan the next ones. A regular file is
// read at known places, each thread on its own (a chunk is the lines that
// begin in its share of the bytes); a pipe is read straight through, one
// read at a time. The caller takes the chunks back in file order, as
// minimap2's pipeline hands batches to its writer; at most a few are held at
// once.
#pragma once

#include "results/SiteRecord.hpp"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quintrel {

// A stretch of a chunk's lines as its scan left it for the state machine:
// either one line the state machine takes itself (`Other`), or a run of
// site lines of the common shape whose probe matches the list, with blank
// lines among them, condensed.
struct TBodyPiece {
    std::string_view Text; // the line without its "\n", or the run's lines with theirs
    long Lines = 0;        // lines spanned
    bool Other = false;
    bool Ended = true; // Other: the line has its "\n" (only the file's last may lack it)
    std::int32_t Sites = 0; // site lines of the run
    std::int64_t Freq = 0;  // their sites
    TSiteDesc Desc;         // the first site line's record widened by the others (GetMinMax)
    std::size_t CellsEnd = 0; // the run's site lines end here in TChunk::Cells
};

// A site line of a run: its probe and the value of its cell in the table.
struct TChunkSite {
    std::int32_t Probe = 0;
    std::int32_t Value = 0;
};

struct TChunk {
    std::vector<char> Buffer;
    std::string_view Text; // whole lines, the file's last one perhaps without "\n"
    std::vector<TBodyPiece> Pieces;
    std::vector<TChunkSite> Cells;
    // Each site line's record, in step with Cells, when the caller wants them.
    std::vector<TSiteDesc> Descs;
};

class ResultsChunks {
public:
    using TScan = std::function<void(TChunk &)>;
    // A chunk is this much text and the rest of the line it ends in: small
    // enough that the cache still holds it when its scan reads it.
    static constexpr std::size_t kChunkSize = std::size_t{1} << 20;
    // Reads `FileName` from byte `Skip` on (past its header), on `Threads`
    // threads at most (the caller's among them). Throws IoError when it
    // cannot be opened.
    ResultsChunks(std::string FileName, std::uint64_t Skip, std::size_t Threads, TScan Scan);
    ~ResultsChunks();
    ResultsChunks(const ResultsChunks &) = delete;
    ResultsChunks &operator=(const ResultsChunks &) = delete;

    // The next chunk, scanned; nullptr after the last. It stays valid until
    // the next call. Throws IoError for a read that failed, and what a scan
    // threw, when the chunk concerned is reached.
    const TChunk *Next();

private:
    struct Slot {
        TChunk Chunk;
        std::exception_ptr Failure;
        bool Ready = false;
    };

    void SkipHeader(std::uint64_t bytes);
    bool Work();
    bool Fill(TChunk &chunk);
    bool FillAt(TChunk &chunk, std::uint64_t k);
    void ReadAt(char *to, std::size_t bytes, std::uint64_t at) const;
    void Help();
    void StartHelpers();
    Slot &SlotOf(std::uint64_t k) { return *slots_[k % slots_.size()]; }

    std::string fileName_;
    std::FILE *file_ = nullptr;
    TScan scan_;
    std::size_t helpers_;
    std::vector<std::unique_ptr<Slot>> slots_;
    // A regular file: chunk k is the lines that begin in bytes
    // [skip_ + k * kChunkSize, skip_ + (k + 1) * kChunkSize) of its size_.
    bool placed_ = false;
    std::uint64_t skip_ = 0, size_ = 0, chunks_ = 0;
    std::mutex readMutex_;   // one read at a time, in file order, where not placed_
    std::vector<char> carry_; // under readMutex_: the unfinished line the last read ended in
    std::mutex mutex_;        // guards what follows
    std::condition_variable changed_;
    std::uint64_t claimed_ = 0;  // chunks claimed for reading
    std::uint64_t released_ = 0; // chunks the caller is done with
    bool holding_ = false;       // the caller holds chunk released_
    bool end_ = false;           // no chunk after the last claimed
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

} // namespace quintrel
