// Helpers for tests that run a built program in a scratch folder and compare
// its output with golden files.
#pragma once

#include <filesystem>
#include <string>

namespace quintrel::testing {

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// A fresh folder under the system's temporary directory, removed with the object.
class ScratchDir {
public:
    explicit ScratchDir(const std::string &tag);
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::filesystem::path &Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Runs `program` (a file in QUINTREL_BIN_DIR) with `args` (passed to the shell
// as written) in `dir`, capturing standard output, standard error and status.
CliResult RunProgram(const std::string &program, const std::string &args,
                     const std::filesystem::path &dir);

std::string ReadText(const std::filesystem::path &file);
void WriteText(const std::filesystem::path &file, const std::string &text);

// Contents of a golden file; with QUINTREL_UPDATE_GOLDEN=1 in the environment
// the file is first (re)written from `actual`.
std::string Golden(const std::filesystem::path &file, const std::string &actual);

} // namespace quintrel::testing
