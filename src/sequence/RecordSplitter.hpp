// The one cutting of a sequence file's text into records, for the reader that
// has the whole text and for the one that cuts it as it arrives.
#pragma once

#include "sequence/SequenceFile.hpp"
#include "sequence/SequenceText.hpp"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace quintrel::seqtext {

// Cuts a text into records front to back, compacting each record's bases in
// place at the front of the text: the bases of a record that has ended never
// move again, while the lines after it are still being cut. The first line of
// the text heads the first record whatever it holds; every later line that
// starts with ">" heads the next one (the rules of TSequenceFile).
class TRecordSplitter {
public:
    explicit TRecordSplitter(std::string &Text) : FText(Text) {}

    // Cuts the lines of text[At(), Upto): Upto lies just past a "\n", or, with
    // `Last`, at the end of the text. Closed(record) is called for every
    // record that ends; with `Last`, the final one too (an empty text gives
    // one empty record).
    template <class F> void Feed(std::size_t Upto, bool Last, F &&Closed) {
        char *const base = FText.data();
        while (FAt < Upto) {
            const void *lf = std::memchr(base + FAt, '\n', Upto - FAt);
            const std::size_t end =
                lf != nullptr ? static_cast<std::size_t>(static_cast<const char *>(lf) - base)
                              : Upto;
            std::string_view line(base + FAt, end - FAt);
            ++FLine;
            if (FLine == 1 || (!line.empty() && line.front() == '>')) {
                if (FOpen)
                    Closed(Close());
                StartRecord(line);
            } else {
                FOut = static_cast<std::size_t>(AppendLine(line, base + FOut) - base);
            }
            FAt = end + 1;
        }
        if (FAt > Upto)
            FAt = Upto;
        if (!Last)
            return;
        if (FOpen)
            Closed(Close());
        else if (FLine == 0)
            Closed(TSequenceRecord{});
    }

    // Where the lines not yet cut begin.
    std::size_t At() const { return FAt; }
    // The line number of the last line cut.
    long Line() const { return FLine; }
    // The end of the compacted bases.
    std::size_t BasesEnd() const { return FOut; }
    // The record being cut, whose header is known; nullptr between records.
    const TSequenceRecord *Open() const { return FOpen ? &FRecord : nullptr; }

private:
    void StartRecord(std::string_view line) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        FRecord = TSequenceRecord{};
        FRecord.Header.assign(line);
        const std::string_view name = line.substr(line.starts_with('>') ? 1 : 0);
        FRecord.Name.assign(name.substr(0, name.find_first_of(" \t")));
        FRecord.Line = FLine;
        FRecord.Start = FOut;
        FOpen = true;
    }
    TSequenceRecord Close() {
        // Blanks and tabs after the last base are not part of the sequence.
        std::size_t end = FOut;
        while (end > FRecord.Start && (FText[end - 1] == ' ' || FText[end - 1] == '\t'))
            --end;
        FRecord.Length = end - FRecord.Start;
        FOut = end;
        FOpen = false;
        return std::move(FRecord);
    }

    std::string &FText;
    std::size_t FAt = 0;  // next line to cut
    std::size_t FOut = 0; // end of the compacted bases: never past FAt
    long FLine = 0;
    bool FOpen = false;
    TSequenceRecord FRecord; // the record being cut
};

} // namespace quintrel::seqtext
