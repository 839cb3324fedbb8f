// Runs a built program in a child process and captures its output and status,
// for the command-line tests.
#include "cli/CliRun.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace quintrel::testing {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(const std::string &tag) {
    // The counter and the process id together keep two scratch folders with the same tag apart,
    // both within one test process and across test processes running at once.
    static int counter = 0;
    path_ = fs::temp_directory_path() / ("quintrel-" + tag + "-" + std::to_string(::getpid()) +
                                         "-" + std::to_string(++counter));
    // Anything already at that path is cleared, so each object starts from an empty folder.
    fs::remove_all(path_);
    fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string ReadText(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path &file, const std::string &text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

CliResult RunProgram(const std::string &program, const std::string &args, const fs::path &dir) {
    const fs::path bin = fs::path(QUINTREL_BIN_DIR) / program;
    const std::string command = "cd '" + dir.string() + "' && '" + bin.string() + "' " + args +
                                " >stdout.txt 2>stderr.txt </dev/null";
    // The shell changes into dir first, so the program's relative paths and both capture files
    // resolve inside that folder. Standard input comes from /dev/null.
    const int raw = std::system(command.c_str());
    CliResult result;
    // When the shell did not exit normally, status stays -1.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = ReadText(dir / "stdout.txt");
    result.err = ReadText(dir / "stderr.txt");
    return result;
}

std::string Golden(const fs::path &file, const std::string &actual) {
    const char *update = std::getenv("QUINTREL_UPDATE_GOLDEN");
    // Only the exact value 1 rewrites the file. The file is read back in every case, so a missing
    // golden file makes ReadText throw.
    if (update != nullptr && std::string(update) == "1") {
        fs::create_directories(file.parent_path());
        WriteText(file, actual);
    }
    return ReadText(file);
}

} // namespace quintrel::testing
