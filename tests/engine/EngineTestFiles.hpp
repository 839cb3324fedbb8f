// Scratch files for the engine tests: a fresh folder per test, removed after.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quintrel::enginetest {

class ScratchDir {
public:
    // The folder name joins the suite name, the test name and the process id. Any '/' from
    // parameterized names is replaced so the name stays a single path segment.
    ScratchDir() {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("quintrel_engine_") + info->test_suite_name() + "_" +
                           info->name() + "_" + std::to_string(::getpid());
        for (char &c : name)
            if (c == '/')
                c = '_';
        path_ = std::filesystem::temp_directory_path() / name;
        // Leftovers from an earlier run with the same name are removed before the folder is made.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    std::string File(const std::string &name) const { return (path_ / name).string(); }
    // The content is written in binary so its bytes reach disk unchanged. The full path is
    // returned for passing to the code under test.
    std::string Write(const std::string &name, const std::string &content) const {
        std::ofstream(File(name), std::ios::binary) << content;
        return File(name);
    }

private:
    std::filesystem::path path_;
};

// Reads the whole file as raw bytes, so CR LF line ends and NUL bytes compare exactly.
inline std::string Slurp(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::string Golden(const std::string &name) {
    return Slurp(std::string(QUINTREL_TEST_DIR) + "/engine/golden/" + name);
}

} // namespace quintrel::enginetest
