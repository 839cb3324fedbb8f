// The complete-or-absent writer: temporary file, exclusive creation, rename.
#include "text/OutputWriter.hpp"

#include "text/Errors.hpp"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quintrel {

namespace {

namespace fs = std::filesystem;

// Follows a chain of symbolic links to the path the bytes belong at; a
// dangling link resolves to the file it would create.
std::string ResolveLinks(const std::string &path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::error_code ec;
        const fs::path target = fs::read_symlink(current, ec);
        if (ec)
            return current;
        current = target.is_absolute() ? target.string()
                                       : (fs::path(current).parent_path() / target).string();
    }
    throw IoError(path, "cannot create: too many levels of symbolic links");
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

OutputWriter::OutputWriter(const std::string &path) : path_(path), final_(ResolveLinks(path)) {
    errno = 0;
    if (IsSpecialFile(final_)) {
        file_ = std::fopen(final_.c_str(), "wb");
        if (file_ == nullptr)
            throw IoError(path_, "cannot create: " + SystemReason());
        return;
    }
    const fs::path finalPath(final_);
    const fs::path folder = finalPath.has_parent_path() ? finalPath.parent_path() : fs::path(".");
    // A hidden, unique name in the same folder, so that the rename stays on
    // one file system and never meets a user's file.
    std::string pattern = (folder / ("." + finalPath.filename().string())).string();
    if (pattern.size() > 200)
        pattern = (folder / ".quintrel").string();
    pattern += ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw IoError(path_, "cannot create: " + SystemReason());
    temp_ = name.data();
    ::fchmod(fd, CreationMode());
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
        const std::string reason = SystemReason();
        ::close(fd);
        ::unlink(temp_.c_str());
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
    if (!temp_.empty() && std::rename(temp_.c_str(), final_.c_str()) != 0) {
        const std::string why = SystemReason();
        Discard();
        throw IoError(path_, "cannot create: " + why);
    }
    committed_ = true;
}

void OutputWriter::Discard() noexcept {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
}

} // namespace quintrel
