// Where the shipped energy files are found, from the build tree or an install.
#include "thermo/EnergyFilePaths.hpp"

#include "text/Errors.hpp"

#include <filesystem>
#include <system_error>
#include <vector>

#ifndef QUINTREL_SOURCE_DATA_DIR
// An empty default makes DataFolders skip this folder when the build does not define it.
#define QUINTREL_SOURCE_DATA_DIR ""
#endif
#ifndef QUINTREL_INSTALL_DATA_DIR
#define QUINTREL_INSTALL_DATA_DIR ""
#endif

namespace quintrel {

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> DataFolders() {
    std::vector<fs::path> folders;
    std::error_code ec;
    // The error_code overload means that where /proc/self/exe cannot be read, the folder next to
    // the executable is left out and nothing is thrown.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        folders.push_back(exe.parent_path() / ".." / "share" / "quintrel");
    for (const char *dir : {QUINTREL_SOURCE_DATA_DIR, QUINTREL_INSTALL_DATA_DIR})
        if (*dir != '\0')
            folders.emplace_back(dir);
    return folders;
}

} // namespace

std::string FindDataFile(const std::string &name) {
    std::string searched;
    for (const fs::path &folder : DataFolders()) {
        // lexically_normal folds "bin/../share" in the path text without touching the filesystem.
        const fs::path candidate = (folder / name).lexically_normal();
        std::error_code ec;
        // With the error_code overload, a folder that cannot be examined counts as not holding the
        // file instead of throwing.
        if (fs::is_regular_file(candidate, ec))
            return candidate.string();
        // Builds the comma-separated list of the folders tried, which the IoError reports.
        searched += searched.empty() ? "" : ", ";
        searched += folder.lexically_normal().string();
    }
    throw IoError(name, "shipped data file not found (searched " + searched + ")");
}

} // namespace quintrel
