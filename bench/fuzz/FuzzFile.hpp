// Shared by the harnesses: the readers take file names, so each input is
// written to one scratch file per process (in memory where /dev/shm exists)
// and read back through the reader's own entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace quintrel::fuzz {

// A scratch file that lives as long as the process; Put() replaces its bytes.
class ScratchFile {
public:
    explicit ScratchFile(const char *tag) {
        const char *dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
        path_ = std::string(dir != nullptr ? dir : "/tmp") + "/quintrel-fuzz-" + tag + "-" +
                std::to_string(::getpid());
    }
    ~ScratchFile() { ::unlink(path_.c_str()); }
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    const std::string &Put(const std::uint8_t *data, std::size_t size) {
        std::FILE *f = std::fopen(path_.c_str(), "wb");
        if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size) ||
            std::fclose(f) != 0)
            std::abort(); // the harness itself is broken, not the reader
        return path_;
    }
    const std::string &Put(const std::string &text) {
        return Put(reinterpret_cast<const std::uint8_t *>(text.data()), text.size());
    }
    const std::string &Path() const { return path_; }

private:
    std::string path_;
};

} // namespace quintrel::fuzz
