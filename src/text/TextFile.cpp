// Checked text-file input and output: every failure names the file.
#include "text/TextFile.hpp"

#include "text/Errors.hpp"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace quintrel {

// The file is opened before the block is sized, because AllocateBlock asks the open stream for the
// file's size.
LineReader::LineReader(const std::string &fileName, std::size_t blockSize) : fileName_(fileName) {
    Open();
    AllocateBlock(blockSize);
}

void LineReader::Open() {
    // errno is cleared so that the reason in the message comes from this fopen and not from an
    // earlier call.
    errno = 0;
    file_ = std::fopen(fileName_.c_str(), "rb");
    if (file_ == nullptr)
        throw IoError(fileName_, "cannot open for reading: " + SystemReason());
}

void LineReader::AllocateBlock(std::size_t blockSize) {
    // A small regular file (a probe list, an energy file) needs no full block;
    // the block still grows if the file does.
    struct stat st {};
    // If stat fails, or the file is a pipe or a device, the asked size is kept. The +1 means a
    // 100-byte file gets a 101-byte block, so the file's last line is found whole even without a
    // "\n", and the read that meets the end does not first double the block.
    if (::fstat(::fileno(file_), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
        static_cast<std::size_t>(st.st_size) < blockSize)
        blockSize = static_cast<std::size_t>(st.st_size) + 1;
    // An empty file gives 1 here, which is raised to 16 so that the buffer is never empty.
    buffer_.resize(blockSize < 16 ? 16 : blockSize);
    data_ = buffer_.data();
}

LineReader::~LineReader() {
    if (file_ != nullptr)
        std::fclose(file_);
}

bool LineReader::Refill() {
    if (eof_)
        return false;
    // Keep the unfinished line at the front; grow when one line fills the block.
    std::size_t kept = end_ - begin_;
    if (begin_ > 0 && kept > 0)
        std::memmove(buffer_.data(), buffer_.data() + begin_, kept);
    begin_ = 0;
    end_ = kept;
    // A full block with no "\n" in it holds one line that is longer than the block; doubling it,
    // for example from 16 to 32 bytes, leaves room for the rest, and data_ follows the new
    // storage.
    if (end_ == buffer_.size()) {
        buffer_.resize(buffer_.size() * 2);
        data_ = buffer_.data();
    }
    errno = 0;
    std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
    // fread returns 0 both at the end of the file and on an error; ferror tells the two apart.
    if (got == 0) {
        if (std::ferror(file_))
            throw IoError(fileName_, "read failed: " + SystemReason());
        eof_ = true;
        return false;
    }
    end_ += got;
    return true;
}

bool LineReader::Next(std::string_view &line) {
    std::size_t scanFrom = begin_;
    for (;;) {
        const void *nl = std::memchr(data_ + scanFrom, '\n', end_ - scanFrom);
        if (nl != nullptr) {
            const std::size_t pos = static_cast<std::size_t>(static_cast<const char *>(nl) - data_);
            line = std::string_view(data_ + begin_, pos - begin_);
            begin_ = pos + 1;
            ++lineNumber_;
            return true;
        }
        // These bytes were already searched without finding a "\n". After Refill moves them to the
        // front, the search resumes past them, so a long line is not scanned again from its start.
        const std::size_t scanned = end_ - begin_;
        if (!Refill()) {
            // Nothing is left after the last "\n", so the file has ended and no line is counted.
            if (begin_ == end_)
                return false;
            // The remaining bytes have no "\n" after them: they are the file's last line, returned
            // as they are.
            line = std::string_view(data_ + begin_, end_ - begin_);
            begin_ = end_;
            ++lineNumber_;
            lastEnded_ = false;
            return true;
        }
        scanFrom = begin_ + scanned;
    }
}

std::vector<std::string> ReadAllLines(const std::string &fileName) {
    LineReader reader(fileName);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.Next(line))
        lines.emplace_back(line);
    return lines;
}

std::vector<std::string> ReadListLines(const std::string &fileName, bool skipEmpty) {
    LineReader reader(fileName);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.Next(line)) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty() || !skipEmpty)
            lines.emplace_back(line);
    }
    return lines;
}

std::string ReadWholeFile(const std::string &fileName) {
    errno = 0;
    std::FILE *f = std::fopen(fileName.c_str(), "rb");
    if (f == nullptr)
        throw IoError(fileName, "cannot open for reading: " + SystemReason());
    std::string text;
    char block[1 << 16];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0)
        text.append(block, got);
    // The error flag is read before fclose, because the stream may not be used after it, and the
    // file is closed before the throw.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        throw IoError(fileName, "read failed: " + SystemReason());
    return text;
}

OutputFile::OutputFile(const std::string &fileName, Mode mode) : fileName_(fileName) {
    errno = 0;
    file_ = std::fopen(fileName.c_str(), mode == Mode::Append ? "ab" : "wb");
    if (file_ == nullptr)
        throw IoError(fileName, "cannot create: " + SystemReason());
}

OutputFile::~OutputFile() {
    if (file_ != nullptr)
        std::fclose(file_);
}

void OutputFile::Write(std::string_view text) {
    if (file_ == nullptr)
        throw IoError(fileName_, "write after close");
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        throw IoError(fileName_, "write failed: " + SystemReason());
}

void OutputFile::Close() {
    if (file_ == nullptr)
        return;
    std::FILE *f = file_;
    // file_ is cleared first, so a throwing Close leaves nothing for the destructor, and a second
    // Close returns at once.
    file_ = nullptr;
    errno = 0;
    // fclose flushes what stdio still buffers, so a failed flush shows in its result, and an
    // earlier failed write shows in the error flag.
    bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || failed)
        throw IoError(fileName_, "write failed: " + SystemReason());
}

} // namespace quintrel
