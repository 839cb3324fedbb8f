// The progress line a run draws on a terminal.
#pragma once

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <unistd.h>
#include <utility>

namespace quintrel {

// The progress line on a terminal: items (targets, records) done of all (or
// done, while all are not known yet),
// elapsed time and the time left, redrawn in place a few times a second once
// the run is past its first second.
class TProgressLine {
public:
    TProgressLine(std::ostream *Out, std::string Noun, std::size_t Items)
        : FOut(Out), FNoun(std::move(Noun)), FItems(Items),
          FStart(std::chrono::steady_clock::now()), FSharesTerminal(isatty(STDOUT_FILENO) != 0) {}

    void Show(std::size_t Done, double Fraction) {
        if (!FOut)
            return;
        const auto now = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(now - FStart).count();
        if (elapsed < 1.0 || now - FLast < std::chrono::milliseconds(250))
            return;
        FLast = now;
        std::string line = "kef: " + FNoun + " " + std::to_string(Done) +
                           (FItems != 0 ? " of " + std::to_string(FItems) : std::string()) +
                           " done, " + Clock(elapsed) + " elapsed";
        if (Fraction > 0.0)
            line += ", about " + Clock(elapsed * (1.0 - Fraction) / Fraction) + " left";
        Draw(line);
    }
    // Takes the line away when standard output shares the terminal, so that
    // it may write there.
    void MakeRoom() {
        if (FSharesTerminal)
            Draw({});
    }
    void Erase() { Draw({}); }

private:
    static std::string Clock(double seconds) {
        const auto s = static_cast<long>(seconds + 0.5);
        char text[32];
        if (s >= 3600)
            std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
        else
            std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
        return text;
    }
    void Draw(const std::string &line) {
        if (!FOut || (line.empty() && FShown == 0))
            return;
        std::string text = "\r" + line;
        if (line.size() < FShown)
            text.append(FShown - line.size(), ' ').append("\r").append(line);
        *FOut << text << std::flush;
        FShown = line.size();
    }

    std::ostream *FOut;
    std::string FNoun;
    std::size_t FItems;
    std::chrono::steady_clock::time_point FStart;
    std::chrono::steady_clock::time_point FLast{};
    bool FSharesTerminal;
    std::size_t FShown = 0;
};

} // namespace quintrel
