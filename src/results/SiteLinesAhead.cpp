// Helper threads that read site lines ahead of the results parser.
#include "results/SiteLinesAhead.hpp"

#include <algorithm>
#include <system_error>

namespace quintrel {

namespace {
// A part is at least this much text (smaller ones would not pay for the
// hand-over), and a cut has at most so many parts.
constexpr std::size_t kPartSize = SiteLinesAhead::kMinText / 2;
constexpr std::size_t kMaxParts = 64;
} // namespace

SiteLinesAhead::SiteLinesAhead(std::size_t Helpers, bool NewFormat)
    : helpers_(Helpers), newFormat_(NewFormat) {
    for (std::size_t i = 0; i < kMaxParts; ++i)
        parts_.push_back(std::make_unique<Part>());
}

SiteLinesAhead::~SiteLinesAhead() {
    stop_.store(true);
    generation_.fetch_add(1);
    generation_.notify_all();
    for (std::thread &thread : threads_)
        thread.join();
}

bool SiteLinesAhead::Start(std::string_view Text) {
    const std::size_t count = std::min(kMaxParts, Text.size() / kPartSize);
    if (helpers_ == 0 || count < 2)
        return false;
    if (threads_.empty()) {
        try {
            for (std::size_t i = 0; i < helpers_; ++i)
                threads_.emplace_back(&SiteLinesAhead::Help, this);
        } catch (const std::system_error &) {
            // As many helpers as the system gives; none: the main thread reads alone.
        }
        helpers_ = threads_.size();
        if (helpers_ == 0)
            return false;
    }
    // Every part is done here. A helper still holding a number from the
    // last cut can only take a part once it is set free below, and then
    // reads it as any helper would.
    std::size_t begin = 0;
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t end = Text.size();
        if (k + 1 < count) {
            end = Text.find('\n', std::max(begin, Text.size() / count * (k + 1)));
            end = end == std::string_view::npos ? Text.size() : end + 1;
        }
        Part &part = *parts_[k];
        part.Text = Text.substr(begin, end - begin);
        part.Failure = nullptr;
        part.State.store(kFree, std::memory_order_release);
        begin = end;
    }
    count_ = count;
    next_ = 0;
    back_.store(static_cast<std::ptrdiff_t>(count) - 1);
    generation_.fetch_add(1);
    generation_.notify_all();
    return true;
}

const std::vector<TAheadLine> *SiteLinesAhead::TakeNext() {
    Part &part = *parts_[next_];
    if (++next_ == count_)
        count_ = next_ = 0;
    int state = kFree;
    if (part.State.compare_exchange_strong(state, kDone))
        return nullptr;
    while ((state = part.State.load(std::memory_order_acquire)) == kHelper)
        part.State.wait(kHelper, std::memory_order_acquire);
    if (part.Failure)
        std::rethrow_exception(part.Failure);
    return &part.Lines;
}

void SiteLinesAhead::Help() {
    unsigned seen = 0;
    for (;;) {
        generation_.wait(seen);
        seen = generation_.load();
        // Parts from the back, until one the main thread has reached.
        while (!stop_.load()) {
            const std::ptrdiff_t k = back_.fetch_sub(1);
            if (k < 0)
                break;
            Part &part = *parts_[static_cast<std::size_t>(k)];
            int state = kFree;
            if (!part.State.compare_exchange_strong(state, kHelper))
                break;
            try {
                Read(part);
            } catch (...) {
                part.Failure = std::current_exception();
            }
            part.State.store(kDone, std::memory_order_release);
            part.State.notify_all();
        }
        if (stop_.load())
            return;
    }
}

// Every line of the part, tried the way the main loop tries a line while in
// a target's site lines; only the state machine's part is left to replay.
void SiteLinesAhead::Read(Part &part) const {
    part.Lines.clear();
    std::string_view rest = part.Text;
    while (!rest.empty()) {
        TAheadLine line;
        if (rest[0] != '>' && rest[0] != '\n')
            line.Bytes =
                ParseSiteLineAt(rest, false, newFormat_, line.Desc, line.ProbeIndex, line.Probe);
        const std::size_t bytes = line.Bytes != 0 ? line.Bytes : rest.find('\n') + 1;
        part.Lines.push_back(line);
        rest.remove_prefix(bytes);
    }
}

} // namespace quintrel
