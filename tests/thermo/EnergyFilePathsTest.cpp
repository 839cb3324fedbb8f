// Tests of thermo/EnergyFilePaths.
#include "thermo/EnergyFilePaths.hpp"

#include "text/Errors.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace quintrel {
namespace {

// With the working folder set to the root, a lookup relative to it cannot find the tables. Every
// result must be an absolute path to a regular file with the requested name. The previous folder
// is restored afterwards for the tests that follow.
TEST(ShippedDataFilesTest, FindsEveryShippedFileFromAnyWorkingFolder) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path("/");
    for (const char *name : {DoubletEnergyFile, MismatchEnergyFile, MismatchInitFile}) {
        const std::filesystem::path found = FindDataFile(name);
        EXPECT_TRUE(found.is_absolute()) << found;
        EXPECT_TRUE(std::filesystem::is_regular_file(found)) << found;
        EXPECT_EQ(found.filename(), name);
    }
    std::filesystem::current_path(previous);
}

// The error must be an IoError whose File() is the name as asked and whose reason mentions the
// source folder that was searched.
TEST(ShippedDataFilesTest, MissingFileIsAnIoErrorNamingIt) {
    try {
        FindDataFile("no_such_table.txt");
        FAIL() << "no error";
    } catch (const IoError &e) {
        EXPECT_EQ(e.File(), "no_such_table.txt");
        EXPECT_NE(e.Reason().find(QUINTREL_SOURCE_DIR), std::string::npos) << e.Reason();
    }
}

} // namespace
} // namespace quintrel
