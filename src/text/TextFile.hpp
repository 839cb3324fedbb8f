// Checked text-file I/O shared by every reader and writer of the system.
// Reading goes through one large block buffer (a file cut short while it is
// read then ends in a message, where a memory map would end in SIGBUS); a
// failure always names the file and the system's reason (IoError).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quintrel {

// Reads a text file line by line. A line is everything up to "\n" (the "\n"
// itself is dropped, a "\r" before it is kept: callers decide). A last line
// without a line end is returned like the others; an empty file has no lines.
class LineReader {
public:
    explicit LineReader(const std::string &fileName, std::size_t blockSize = 1 << 20);
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // Next line into `line`; false at end of file. The view stays valid until
    // the next call.
    bool Next(std::string_view &line);
    // The bytes read ahead and not yet returned; when AtEnd(), they run to
    // the end of the file. A caller that finds
    // a whole line at their front takes it with Advance(bytes of the line
    // and its "\n"), which counts it like Next.
    std::string_view Unread() const { return std::string_view(data_ + begin_, end_ - begin_); }
    bool AtEnd() const { return eof_; }
    void Advance(std::size_t bytes) {
        begin_ += bytes;
        ++lineNumber_;
    }
    // False when the line last returned by Next ended the file without a
    // "\n": a file that was cut short may end so.
    bool LastEnded() const { return lastEnded_; }
    // 1-based number of the line last returned (0 before the first).
    long LineNumber() const { return lineNumber_; }
    const std::string &FileName() const { return fileName_; }

private:
    bool Refill();
    void Open();
    void AllocateBlock(std::size_t blockSize);

    static constexpr std::size_t kDefaultBlock = 1 << 20;

    std::string fileName_;
    std::FILE *file_ = nullptr;
    std::vector<char> buffer_;
    const char *data_ = nullptr; // buffer_.data()
    std::size_t begin_ = 0;      // first unread byte in buffer_
    std::size_t end_ = 0;        // one past the last valid byte
    bool eof_ = false;
    bool lastEnded_ = true;
    long lineNumber_ = 0;
};

// Every line of a file, each without its "\n".
std::vector<std::string> ReadAllLines(const std::string &fileName);

// Lines of a list file (target list, probe file), one entry per line. A "\r"
// before the line end counts as part of the line end, so that lists saved on
// systems with CR LF line ends give the same entries; with `skipEmpty`, empty
// lines give no entry.
std::vector<std::string> ReadListLines(const std::string &fileName, bool skipEmpty);

// Whole file contents.
std::string ReadWholeFile(const std::string &fileName);

// A file created (or truncated, or appended to) for writing. Write errors are
// reported by Close() at the latest; the destructor closes silently.
class OutputFile {
public:
    enum class Mode { Truncate, Append };
    explicit OutputFile(const std::string &fileName, Mode mode = Mode::Truncate);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    void Write(std::string_view text);
    void WriteLine(std::string_view text) {
        Write(text);
        Write("\n");
    }
    void Close();
    const std::string &FileName() const { return fileName_; }

private:
    std::string fileName_;
    std::FILE *file_ = nullptr;
};

} // namespace quintrel
