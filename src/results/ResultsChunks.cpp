// Chunks of a results file's body, read in order and scanned on several threads.
#include "results/ResultsChunks.hpp"

#include "text/Errors.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace quintrel {

namespace {
// Chunks held at once per thread: read ahead of the caller, or held by it.
constexpr std::size_t kSlotsPerThread = 4;
} // namespace

ResultsChunks::ResultsChunks(std::string FileName, std::uint64_t Skip, std::size_t Threads,
                             TScan Scan)
    : fileName_(std::move(FileName)), scan_(std::move(Scan)),
      helpers_(Threads > 1 ? Threads - 1 : 0) {
    errno = 0;
    file_ = std::fopen(fileName_.c_str(), "rb");
    if (file_ == nullptr)
        throw IoError(fileName_, "cannot open for reading: " + SystemReason());
    // Reads are whole chunks: the stream's own buffer would only copy them twice.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    // A regular file is read at known places, every thread on its own; any
    // other (a pipe, or a file of the kernel's that tells no size) straight
    // through, one read at a time.
    struct stat st {};
    if (::fstat(::fileno(file_), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        placed_ = true;
        skip_ = Skip;
        size_ = std::max<std::uint64_t>(Skip, static_cast<std::uint64_t>(st.st_size));
        chunks_ = std::max<std::uint64_t>(1, (size_ - skip_ + kChunkSize - 1) / kChunkSize);
    } else {
        try {
            SkipHeader(Skip);
        } catch (...) {
            std::fclose(file_);
            throw;
        }
    }
    for (std::size_t i = 0; i < kSlotsPerThread * (helpers_ + 1) + 1; ++i)
        slots_.push_back(std::make_unique<Slot>());
}

ResultsChunks::~ResultsChunks() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (std::thread &thread : threads_)
        thread.join();
    std::fclose(file_);
}

// The header was read through another handle; a pipe cannot seek, so its
// bytes are read again and dropped.
void ResultsChunks::SkipHeader(std::uint64_t bytes) {
    if (bytes == 0 || ::fseeko(file_, static_cast<off_t>(bytes), SEEK_SET) == 0)
        return;
    char dropped[4096];
    while (bytes > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, 4096));
        errno = 0;
        const std::size_t got = std::fread(dropped, 1, want, file_);
        if (got == 0) {
            if (std::ferror(file_))
                throw IoError(fileName_, "read failed: " + SystemReason());
            return;
        }
        bytes -= got;
    }
}

const TChunk *ResultsChunks::Next() {
    std::unique_lock lock(mutex_);
    if (holding_) {
        Slot &held = SlotOf(released_);
        held.Ready = false;
        held.Failure = nullptr;
        ++released_;
        holding_ = false;
        changed_.notify_all();
    }
    for (;;) {
        if (released_ < claimed_ && SlotOf(released_).Ready)
            break;
        if (end_ && released_ == claimed_)
            return nullptr;
        // While the chunk due is still being read or scanned elsewhere, the
        // caller reads and scans one further on.
        if (!end_ && claimed_ - released_ < slots_.size()) {
            // Whatever came of it, the state is looked at again under the
            // lock: a chunk may have become ready meanwhile.
            lock.unlock();
            Work();
            lock.lock();
            continue;
        }
        changed_.wait(lock);
    }
    holding_ = true;
    if (threads_.empty() && helpers_ != 0 && !end_)
        StartHelpers();
    Slot &slot = SlotOf(released_);
    if (slot.Failure)
        std::rethrow_exception(slot.Failure);
    return &slot.Chunk;
}

// Helpers are started only once a body proves longer than one chunk.
void ResultsChunks::StartHelpers() {
    try {
        for (std::size_t i = 0; i < helpers_; ++i)
            threads_.emplace_back(&ResultsChunks::Help, this);
    } catch (const std::system_error &) {
        // As many helpers as the system gives; none: the caller reads alone.
    }
    helpers_ = threads_.size();
}

void ResultsChunks::Help() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] {
                return stop_ || end_ || claimed_ - released_ < slots_.size();
            });
            if (stop_ || end_)
                return;
        }
        Work();
    }
}

// Reads the next chunk and scans it; false when there is none to read now
// (the end was reached, or every slot is taken).
bool ResultsChunks::Work() {
    std::unique_lock read(readMutex_, std::defer_lock);
    if (!placed_)
        read.lock();
    std::uint64_t k = 0;
    {
        std::lock_guard lock(mutex_);
        if (end_ || stop_ || claimed_ - released_ >= slots_.size())
            return false;
        k = claimed_++;
        if (placed_ && k + 1 == chunks_)
            end_ = true;
    }
    Slot &slot = SlotOf(k);
    bool last = true;
    try {
        last = placed_ ? FillAt(slot.Chunk, k) : Fill(slot.Chunk);
    } catch (...) {
        slot.Failure = std::current_exception();
    }
    if (last) {
        std::lock_guard lock(mutex_);
        end_ = true;
    }
    if (read.owns_lock())
        read.unlock();
    if (!slot.Failure) {
        try {
            scan_(slot.Chunk);
        } catch (...) {
            slot.Failure = std::current_exception();
        }
    }
    {
        std::lock_guard lock(mutex_);
        slot.Ready = true;
    }
    changed_.notify_all();
    return true;
}

// Chunk `k` of a regular file: the lines that begin in its share of the
// body, the last one read to its end. The line running into the share is
// the chunk before's. True for the last chunk.
bool ResultsChunks::FillAt(TChunk &chunk, std::uint64_t k) {
    const std::uint64_t begin = skip_ + k * kChunkSize;
    const std::uint64_t end = std::min(size_, begin + kChunkSize);
    // From the byte before, which says whether a line begins at `begin`.
    const std::uint64_t from = k == 0 ? begin : begin - 1;
    std::vector<char> &buffer = chunk.Buffer;
    std::size_t have = static_cast<std::size_t>(end - from);
    if (buffer.size() < have)
        buffer.resize(have);
    ReadAt(buffer.data(), have, from);
    std::size_t first = 0;
    if (k != 0) {
        const void *nl = std::memchr(buffer.data(), '\n', have);
        first = nl == nullptr ? have
                              : static_cast<std::size_t>(static_cast<const char *>(nl) - buffer.data()) + 1;
    }
    for (std::uint64_t at = end; first < have && buffer[have - 1] != '\n' && at < size_;) {
        const std::size_t more = static_cast<std::size_t>(std::min<std::uint64_t>(
            size_ - at, std::max<std::size_t>(have / 4, 4096)));
        if (buffer.size() < have + more)
            buffer.resize(std::max(have + more, buffer.size() * 2));
        ReadAt(buffer.data() + have, more, at);
        at += more;
        const void *nl = std::memchr(buffer.data() + have, '\n', more);
        have = nl == nullptr ? have + more
                             : static_cast<std::size_t>(static_cast<const char *>(nl) - buffer.data()) + 1;
    }
    chunk.Text = std::string_view(buffer.data() + first, have - first);
    return end == size_;
}

// `bytes` bytes of the file from `at`, which the file had when opened: fewer
// means it was cut short meanwhile, and what was read cannot be whole.
void ResultsChunks::ReadAt(char *to, std::size_t bytes, std::uint64_t at) const {
    while (bytes > 0) {
        errno = 0;
        const ssize_t got = ::pread(::fileno(file_), to, bytes, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw IoError(fileName_, "read failed: " + SystemReason());
        if (got == 0)
            throw IoError(fileName_, "the file was cut short while it was read");
        to += got;
        bytes -= static_cast<std::size_t>(got);
        at += static_cast<std::uint64_t>(got);
    }
}

// The unfinished line of the last read, then whole lines up to a chunk's
// size (a longer line is read whole). True at the end of the file, whose
// last line may lack its "\n".
bool ResultsChunks::Fill(TChunk &chunk) {
    std::vector<char> &buffer = chunk.Buffer;
    if (buffer.size() < carry_.size() + ResultsChunks::kChunkSize)
        buffer.resize(carry_.size() + ResultsChunks::kChunkSize);
    std::copy(carry_.begin(), carry_.end(), buffer.begin());
    std::size_t have = carry_.size(), searched = have;
    carry_.clear();
    for (;;) {
        errno = 0;
        const std::size_t got = std::fread(buffer.data() + have, 1, buffer.size() - have, file_);
        if (got == 0 && std::ferror(file_))
            throw IoError(fileName_, "read failed: " + SystemReason());
        have += got;
        const bool atEnd = got == 0 || std::feof(file_);
        const void *nl = ::memrchr(buffer.data() + searched, '\n', have - searched);
        if (atEnd || nl != nullptr) {
            const std::size_t whole =
                atEnd ? have : static_cast<std::size_t>(static_cast<const char *>(nl) - buffer.data()) + 1;
            carry_.assign(buffer.begin() + static_cast<std::ptrdiff_t>(whole),
                          buffer.begin() + static_cast<std::ptrdiff_t>(have));
            chunk.Text = std::string_view(buffer.data(), whole);
            return atEnd;
        }
        searched = have;
        if (have == buffer.size())
            buffer.resize(buffer.size() * 2);
    }
}

} // namespace quintrel
