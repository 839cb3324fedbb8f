// The one writer of every file the programs produce (results files, tables,
// pictures): what reaches the user's path is complete or absent, never half
// written, and the path itself is never replaced by something else.
//
// A path that names a regular file, or nothing yet, is written under a
// temporary name made exclusively beside the final file and renamed over it
// when complete. A symbolic link is followed: the file it points to gets the
// results, the link stays. A FIFO, a character device or any other file that
// is not a regular file (/dev/stdout, /dev/null) is written directly and
// never renamed or removed; so is a path whose links run through /proc
// (/dev/stdout redirected to a file), since the file behind such a link
// belongs to an open descriptor that must keep it.
//
// A process that writes files installs the signal cleanup once at start, so
// that an interrupted run leaves no temporary file behind.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quintrel {

class OutputWriter {
public:
    // Opens the output; IoError naming `path` when it cannot be created.
    explicit OutputWriter(const std::string &path);
    // Discards the temporary file when Commit() was not reached.
    ~OutputWriter();
    OutputWriter(const OutputWriter &) = delete;
    OutputWriter &operator=(const OutputWriter &) = delete;

    void Write(std::string_view text);
    void WriteLine(std::string_view text) {
        Write(text);
        Write("\n");
    }
    // Flushes, closes and gives the file its final name; IoError naming the
    // user's path on any failure, after which nothing is left under either name.
    void Commit();
    // Drops what was written (the temporary file is removed).
    void Discard() noexcept;
    // Commits every writer given, or none: all are flushed and closed before
    // any takes its final name, so that a full disk stops the run with no
    // file renamed; when a rename fails, the files renamed before it are
    // removed again. IoError names the writer that failed; null entries are
    // skipped. What went straight to a FIFO or device cannot be taken back.
    static void CommitAll(const std::vector<OutputWriter *> &writers);

    // The path as the user gave it, for messages.
    const std::string &FileName() const { return path_; }
    // Whether the output goes straight to a FIFO or device.
    bool Direct() const { return temp_.empty(); }

private:
    void Close();  // flush and close; on failure discard and throw
    void Rename(); // give the closed temporary file its final name

    std::string path_;  // as given
    std::string final_; // where the bytes end up: the path, or what its link points to
    std::string temp_;  // temporary file beside final_; empty when writing directly
    std::FILE *file_ = nullptr;
    bool committed_ = false;
    int slot_ = -1; // entry in the signal cleanup's list of live temporary files
};

// Prepares a program that writes files through OutputWriter, once, first
// thing in main: SIGINT, SIGTERM and SIGHUP remove the temporary file of every
// writer still open and end the process with status 128 + the signal number;
// SIGPIPE is ignored, so that a closed pipe fails the write that met it (an
// error like any other) instead of killing the process with its temporary
// file; and a standard descriptor that is closed (0, 1, 2) is taken by
// /dev/null opened the wrong way round, so that no output file is ever given
// one of those numbers and writes to the closed stream still fail.
void PrepareProcessForOutput();

} // namespace quintrel
