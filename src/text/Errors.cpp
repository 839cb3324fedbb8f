// The error types every library layer throws and the entries catch.
#include "text/Errors.hpp"

#include <cerrno>
#include <cstring>

namespace quintrel {

namespace {
// Builds "file:line: reason", leaving out a line of 0 or less; ("probes.txt", 12, "bad code")
// gives "probes.txt:12: bad code".
std::string Locate(const std::string &file, long line, const std::string &reason) {
    std::string where = file;
    if (line > 0) {
        where += ':';
        where += std::to_string(line);
    }
    where += ": ";
    where += reason;
    return where;
}
} // namespace

// The base is built first, so Locate reads file and reason before they are moved into the members.
InputError::InputError(std::string file, long line, std::string reason)
    : Error(Locate(file, line, reason)), file_(std::move(file)), line_(line),
      reason_(std::move(reason)) {}

IoError::IoError(std::string file, std::string reason)
    : Error(file + ": " + reason), file_(std::move(file)), reason_(std::move(reason)) {}

std::string SystemReason() {
    // An errno of 0 means no failure was recorded, which is why callers clear errno before the
    // call they report on.
    return errno != 0 ? std::strerror(errno) : "unknown error";
}

} // namespace quintrel
