// Site lines of a chunk condensed into runs, other lines set aside.
#include "results/ChunkScan.hpp"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quintrel {

namespace {

// A line's probe against the list's. Most probes are 16 to 32 letters: two
// blocks of 16, overlapping where shorter, cost less than a call to memcmp.
inline bool SameProbe(const std::string &listed, std::string_view probe) {
    // Lengths are compared first, so every byte the checks below read lies within both strings.
    const std::size_t n = probe.size();
    if (listed.size() != n)
        return false;
#if defined(__SSE2__)
    // Both strings hold n bytes, so each 16-byte load stays in bounds: head covers bytes 0 to 15
    // and tail covers n-16 to n-1. For n = 20 they overlap on bytes 4 to 15 and together cover all
    // 20.
    if (n >= 16 && n <= 32) {
        const auto block = [](const char *at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        };
        const __m128i head = _mm_cmpeq_epi8(block(listed.data()), block(probe.data()));
        const __m128i tail =
            _mm_cmpeq_epi8(block(listed.data() + n - 16), block(probe.data() + n - 16));
        // A lane is all ones only where both blocks matched that byte, and movemask gathers the 16
        // lane signs, so 0xFFFF means every byte agreed.
        return _mm_movemask_epi8(_mm_and_si128(head, tail)) == 0xFFFF;
    }
#endif
    return std::memcmp(listed.data(), probe.data(), n) == 0;
}

class Scan {
public:
    // The chunk's outputs are emptied first, so pieces, cells and records come only from this
    // chunk's text.
    Scan(TChunk &chunk, const TScanRules &rules) : chunk_(chunk), rules_(rules) {
        chunk_.Pieces.clear();
        chunk_.Cells.clear();
        chunk_.Descs.clear();
    }
    void Run();

private:
    bool TakeSiteLine(std::string_view rest, std::size_t &bytes);
    void AddSite(std::int32_t probe, const TSiteDesc &desc);
    void AddOther(std::string_view rest, std::size_t &bytes);
    TBodyPiece &OpenRun(const char *at);
    void CloseRun(const char *end);

    TChunk &chunk_;
    const TScanRules &rules_;
    // This points at the back of chunk_.Pieces. Every push_back to Pieces happens while it is null
    // (OpenRun pushes only then, and AddOther closes the run before pushing), so a vector regrowth
    // never leaves it dangling.
    TBodyPiece *run_ = nullptr; // the run being added to
};

// Each pass consumes exactly one line, whose byte count the chosen branch sets. A line starting
// with '>' is always set aside.
void Scan::Run() {
    std::string_view rest = chunk_.Text;
    while (!rest.empty()) {
        std::size_t bytes = 0;
        if (rest[0] == '\n') {
            // A blank line changes no state: it may sit inside a run.
            ++OpenRun(rest.data()).Lines;
            bytes = 1;
        } else if (rest[0] == '>' || !TakeSiteLine(rest, bytes)) {
            AddOther(rest, bytes);
        }
        rest.remove_prefix(bytes);
    }
    // At the end of the text, rest.data() is one past the last byte, so an open run stretches to
    // the end of the chunk.
    CloseRun(rest.data());
}

bool Scan::TakeSiteLine(std::string_view rest, std::size_t &bytes) {
    TSiteDesc desc;
    std::int32_t index = 0;
    std::string_view probe;
    // A return of 0 means the line does not have the shape of a site line. Otherwise it is the
    // line's length.
    bytes = ParseSiteLineAt(rest, false, rules_.NewFormat, desc, index, probe);
    if (bytes == 0)
        return false;
    // A probe unlike the list's is named by the state machine, at its line.
    const TProbes &probes = *rules_.Probes;
    // On false, AddOther runs next and sets bytes again, so the count parsed here is dropped.
    if (index < 0 || static_cast<std::size_t>(index) >= probes.size() ||
        !SameProbe(probes[static_cast<std::size_t>(index)], probe))
        return false;
    // The run is opened before AddSite, which dereferences run_ without checking it.
    ++OpenRun(rest.data()).Lines;
    AddSite(index, desc);
    return true;
}

void Scan::AddSite(std::int32_t probe, const TSiteDesc &desc) {
    TBodyPiece &run = *run_;
    // The first site of a run seeds its description; each later one is folded in by GetMinMax.
    if (run.Sites == 0)
        run.Desc = desc;
    else
        GetMinMax(desc, run.Desc);
    ++run.Sites;
    run.Freq += desc.Ocurr;
    // A cell counts 1 by default, the site's occurrences for totalsites, or its accumulated
    // matches for totalbases.
    std::int32_t value = 1;
    if (rules_.Cells == TGlobalInfo::totalsites)
        value = desc.Ocurr;
    else if (rules_.Cells == TGlobalInfo::totalbases)
        value = desc.AcumMatches;
    chunk_.Cells.push_back({probe, value});
    if (rules_.KeepDescs)
        chunk_.Descs.push_back(desc);
}

void Scan::AddOther(std::string_view rest, std::size_t &bytes) {
    // Closing at this line's start ends the run's text just before the line that is set aside.
    CloseRun(rest.data());
    const void *nl = std::memchr(rest.data(), '\n', rest.size());
    TBodyPiece other;
    other.Other = true;
    other.Lines = 1;
    // A set-aside line adds no cells, so its cell end is the count so far.
    other.CellsEnd = chunk_.Cells.size();
    // A last line without a newline takes the rest of the chunk and is marked as not ended.
    if (nl == nullptr) {
        other.Text = rest;
        other.Ended = false;
        bytes = rest.size();
    } else {
        other.Text = rest.substr(0, static_cast<std::size_t>(static_cast<const char *>(nl) - rest.data()));
        // The +1 consumes the newline itself.
        bytes = other.Text.size() + 1;
    }
    chunk_.Pieces.push_back(other);
}

TBodyPiece &Scan::OpenRun(const char *at) {
    if (run_ == nullptr) {
        TBodyPiece run;
        // The run starts empty at this line; CloseRun later sets its length.
        run.Text = std::string_view(at, 0);
        chunk_.Pieces.push_back(run);
        run_ = &chunk_.Pieces.back();
    }
    return *run_;
}

void Scan::CloseRun(const char *end) {
    if (run_ == nullptr)
        return;
    // The length is taken from the run's first byte up to `end`.
    run_->Text = std::string_view(run_->Text.data(), static_cast<std::size_t>(end - run_->Text.data()));
    run_->CellsEnd = chunk_.Cells.size();
    run_ = nullptr;
}

} // namespace

void ScanChunk(TChunk &Chunk, const TScanRules &Rules) {
    Scan(Chunk, Rules).Run();
}

} // namespace quintrel
