// Small helpers of the thermodynamics tests: scratch files and the shipped data.
#pragma once

#include "thermo/EnergyFilePaths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quintrel::testing {

// Writes `content` to a fresh file in the test's scratch folder; returns its path.
inline std::string WriteScratchFile(const std::string &name, const std::string &content) {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string testName = std::string(info->test_suite_name()) + "." + info->name();
    for (char &c : testName)
        if (c == '/' || c == '<' || c == '>' || c == ',' || c == ' ')
            c = '_';
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / "quintrel_thermo" / testName;
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

inline std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace quintrel::testing
