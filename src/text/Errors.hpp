// The one error family of the library. Library code throws these; the
// entries catch them once, print the message and choose the exit status.
#pragma once

#include <stdexcept>
#include <string>

namespace quintrel {

// Base of every error the library reports on purpose.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bad content in an input file. Line is 1-based; 0 means the error has no line.
class InputError : public Error {
public:
    InputError(std::string file, long line, std::string reason);
    const std::string &File() const { return file_; }
    long Line() const { return line_; }
    const std::string &Reason() const { return reason_; }

private:
    std::string file_;
    long line_;
    std::string reason_;
};

// A file that cannot be opened, read, created or written.
class IoError : public Error {
public:
    IoError(std::string file, std::string reason);
    const std::string &File() const { return file_; }
    const std::string &Reason() const { return reason_; }

private:
    std::string file_;
    std::string reason_;
};

// A bad command line or a bad argument from a caller.
class UsageError : public Error {
public:
    using Error::Error;
};

// The system's reason for the last failed call (errno), as text.
std::string SystemReason();

} // namespace quintrel
