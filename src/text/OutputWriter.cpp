// The complete-or-absent writer: temporary file, exclusive creation, rename.
#include "text/OutputWriter.hpp"

#include "text/Errors.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quintrel {

namespace {

namespace fs = std::filesystem;

// Where a chain of symbolic links ends, and whether it runs through /proc,
// whose links name open descriptors rather than places to write (/dev/stdout
// and /dev/fd/N lead there).
struct LinkEnd {
    std::string path;
    bool throughProc = false;
};

bool IsProcPath(const std::string &path) {
    std::error_code ec;
    const std::string full = fs::absolute(fs::path(path), ec).lexically_normal().string();
    return !ec && full.rfind("/proc/", 0) == 0;
}

// Follows a chain of symbolic links to the path the bytes belong at; a
// dangling link resolves to the file it would create.
LinkEnd ResolveLinks(const std::string &path) {
    LinkEnd end{path, IsProcPath(path)};
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(end.path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return end;
        std::error_code ec;
        const fs::path target = fs::read_symlink(end.path, ec);
        if (ec)
            return end;
        end.path = target.is_absolute() ? target.string()
                                        : (fs::path(end.path).parent_path() / target).string();
        end.throughProc = end.throughProc || IsProcPath(end.path);
    }
    throw IoError(path, "cannot create: too many levels of symbolic links");
}

// The signal cleanup's list of live temporary files. A handler may read it at
// any moment, from any thread: fixed slots, each a path and a lock-free state.
constexpr int kCleanupSlots = 64;
constexpr std::size_t kCleanupPathMax = 4096;
enum SlotState : int { kFree, kBusy, kLive };
std::atomic<int> cleanupState[kCleanupSlots];
char cleanupPath[kCleanupSlots][kCleanupPathMax];

// The slot now holding `path`, or -1 when there is none to spare (the file
// is then only removed by the writer itself).
int RegisterTemporary(const std::string &path) {
    if (path.size() >= kCleanupPathMax)
        return -1;
    for (int i = 0; i < kCleanupSlots; ++i) {
        int expected = kFree;
        if (cleanupState[i].compare_exchange_strong(expected, kBusy)) {
            std::memcpy(cleanupPath[i], path.c_str(), path.size() + 1);
            cleanupState[i].store(kLive);
            return i;
        }
    }
    return -1;
}

void ReleaseTemporary(int &slot) {
    if (slot >= 0)
        cleanupState[slot].store(kFree);
    slot = -1;
}

void RemoveTemporariesAndExit(int signal) {
    for (int i = 0; i < kCleanupSlots; ++i)
        if (cleanupState[i].load() == kLive)
            ::unlink(cleanupPath[i]);
    ::_exit(128 + signal);
}

bool IsSpecialFile(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

mode_t CreationMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

} // namespace

OutputWriter::OutputWriter(const std::string &path) : path_(path) {
    const LinkEnd end = ResolveLinks(path);
    final_ = end.path;
    errno = 0;
    if (IsSpecialFile(path_) || end.throughProc) {
        // Opened by the name as given: the system follows /proc's links to
        // descriptors (a pipe behind /dev/stdout) where a path cannot.
        final_ = path_;
        file_ = std::fopen(path_.c_str(), "wb");
        if (file_ == nullptr)
            throw IoError(path_, "cannot create: " + SystemReason());
        return;
    }
    const fs::path finalPath(final_);
    const fs::path folder = finalPath.has_parent_path() ? finalPath.parent_path() : fs::path(".");
    // A hidden, unique name in the same folder, so that the rename stays on
    // one file system and never meets a user's file.
    std::string hidden(1, '.');
    hidden += finalPath.filename().string();
    std::string pattern = (folder / hidden).string();
    if (pattern.size() > 200)
        pattern = (folder / ".quintrel").string();
    pattern += ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw IoError(path_, "cannot create: " + SystemReason());
    temp_ = name.data();
    slot_ = RegisterTemporary(temp_);
    ::fchmod(fd, CreationMode());
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
        const std::string reason = SystemReason();
        ::close(fd);
        ::unlink(temp_.c_str());
        ReleaseTemporary(slot_);
        temp_.clear();
        throw IoError(path_, "cannot create: " + reason);
    }
}

OutputWriter::~OutputWriter() {
    if (!committed_)
        Discard();
}

void OutputWriter::Write(std::string_view text) {
    if (file_ == nullptr)
        throw IoError(path_, "write after close");
    errno = 0;
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        const std::string reason = SystemReason();
        Discard();
        throw IoError(path_, "write failed: " + reason);
    }
}

void OutputWriter::Commit() {
    Close();
    Rename();
}

void OutputWriter::Close() {
    if (file_ == nullptr)
        throw IoError(path_, "write after close");
    std::FILE *f = file_;
    file_ = nullptr;
    errno = 0;
    const bool failed = std::fflush(f) != 0 || std::ferror(f) != 0;
    const std::string reason = failed ? SystemReason() : std::string();
    if (std::fclose(f) != 0 || failed) {
        const std::string why = failed ? reason : SystemReason();
        Discard();
        throw IoError(path_, "write failed: " + why);
    }
}

void OutputWriter::Rename() {
    if (!temp_.empty() && std::rename(temp_.c_str(), final_.c_str()) != 0) {
        const std::string why = SystemReason();
        Discard();
        throw IoError(path_, "cannot create: " + why);
    }
    ReleaseTemporary(slot_);
    committed_ = true;
}

void OutputWriter::CommitAll(const std::vector<OutputWriter *> &writers) {
    std::vector<OutputWriter *> live;
    for (OutputWriter *w : writers)
        if (w != nullptr)
            live.push_back(w);
    try {
        for (OutputWriter *w : live)
            w->Close();
    } catch (...) {
        for (OutputWriter *w : live)
            w->Discard();
        throw;
    }
    for (std::size_t i = 0; i < live.size(); ++i) {
        try {
            live[i]->Rename();
        } catch (...) {
            for (std::size_t j = 0; j < i; ++j)
                if (!live[j]->temp_.empty())
                    ::unlink(live[j]->final_.c_str());
            for (std::size_t j = i + 1; j < live.size(); ++j)
                live[j]->Discard();
            throw;
        }
    }
}

void OutputWriter::Discard() noexcept {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    ReleaseTemporary(slot_);
    temp_.clear();
}

void PrepareProcessForOutput() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is fd itself; the wrong direction keeps
        // reads of a closed input and writes to a closed output failing.
        const int taken = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (taken >= 0 && taken != fd) {
            ::dup2(taken, fd);
            ::close(taken);
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        // A signal the caller ignores (a background job's SIGINT) stays ignored.
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesAndExit;
        sigfillset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace quintrel
