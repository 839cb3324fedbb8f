// Site lines of a results file read ahead on helper threads: the unread text
// of a block is cut into parts of whole lines; the main thread goes through
// the parts in order and reads the ones still free itself, while the helpers
// take parts from the back and read their lines the way the main thread
// would. The two meet wherever the work and the machine put them, so no
// thread waits for a share cut too large.
#pragma once

#include "results/SiteRecord.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

namespace quintrel {

// One line of a part read ahead: a site line of the common shape as
// ParseSiteLineAt read it, or (Bytes 0) a line the main thread reads itself.
struct TAheadLine {
    TSiteDesc Desc;
    std::int32_t ProbeIndex = 0;
    std::string_view Probe;
    std::size_t Bytes = 0;
};

class SiteLinesAhead {
public:
    // `Helpers` threads at most, started with the first Start.
    SiteLinesAhead(std::size_t Helpers, bool NewFormat);
    ~SiteLinesAhead();
    SiteLinesAhead(const SiteLinesAhead &) = delete;
    SiteLinesAhead &operator=(const SiteLinesAhead &) = delete;

    // Less text than this is not shared out.
    static constexpr std::size_t kMinText = std::size_t{512} << 10;

    // Cuts `Text` (whole lines, which must stay in place until every part
    // is taken) into parts and sets the helpers to them. False, with nothing
    // started, when there is no helper or too little text to share.
    bool Start(std::string_view Text);
    // False when there is no helper to share with (none asked for, or the
    // system gave no thread).
    bool Helps() const { return helpers_ != 0; }
    // True while parts are left to take.
    bool Active() const { return next_ < count_; }
    // Where the next part begins.
    const char *NextStart() const { return parts_[next_]->Text.data(); }
    // Takes the next part: nullptr when it was still free, so that the main
    // thread reads it itself; otherwise its lines as a helper read them,
    // once the helper is done (a helper's failure is thrown here).
    const std::vector<TAheadLine> *TakeNext();

private:
    enum : int { kFree, kHelper, kDone };
    struct Part {
        std::string_view Text;
        std::vector<TAheadLine> Lines;
        std::exception_ptr Failure;
        std::atomic<int> State{kDone};
    };

    void Help();
    void Read(Part &part) const;

    std::size_t helpers_;
    const bool newFormat_;
    std::vector<std::unique_ptr<Part>> parts_;
    std::size_t count_ = 0, next_ = 0;
    std::atomic<std::ptrdiff_t> back_{-1}; // the part helpers try next, from the back
    std::atomic<unsigned> generation_{0};  // a new cut (or the stop) for the helpers
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

} // namespace quintrel
