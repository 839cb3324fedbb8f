// Target sequence files as users have them: plain FASTA or gzip (told by the
// magic bytes, whatever the name), one record or many. A file in another
// compressed or binary form is refused by name rather than read as bases.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <string_view>
#include <vector>
#include <cstdio>

namespace quintrel {

namespace seqtext {
class TRecordSplitter;
}

// One record of a sequence file. Its bases are a slice of the file's Bases.
struct TSequenceRecord {
    std::string Header;     // the header line verbatim, its CR dropped
    std::string Name;       // Header without its ">", up to the first blank or tab
    long Line = 0;          // 1-based line of the header (0 for an empty file)
    std::size_t Start = 0;  // offset of the record's first base in Bases
    std::size_t Length = 0; // number of bases
};

// A whole sequence file: the records in file order and their bases laid end
// to end. The first line of the file heads the first record whatever its
// first character; every later line that starts with ">" heads the next one.
// Body lines follow the sequence object's loader: a..z folded to upper case,
// line ends dropped, blanks and tabs between bases kept, blanks and tabs
// after a record's last base dropped. An empty file is one empty record with
// an empty header.
struct TSequenceFile {
    std::vector<TSequenceRecord> Records;
    std::string Bases;

    std::string_view RecordBases(const TSequenceRecord &Record) const {
        return std::string_view(Bases).substr(Record.Start, Record.Length);
    }
};

// What the first bytes of a file say it is.
enum class TFileForm { Text, Gzip, Bzip2, Xz, Zstd, Zip };

// The form that `Head` (the first bytes of a file, at least six when the
// file has them) reveals; Text when no known magic matches.
TFileForm DetectFileForm(std::string_view Head);
// "gzip", "bzip2", ... for messages; "text" for Text.
const char *FileFormName(TFileForm Form);

// Reads FileName, decompressing it when it is gzip (several concatenated
// members are read as one stream). Throws IoError when the file cannot be
// read, InputError naming the file when it is in a form that is not read
// (bzip2, xz, zstd, zip), when it holds a NUL byte (with its line), when its
// gzip data is damaged, or when it has more bases than a sequence holds.
TSequenceFile ReadSequenceFile(const std::string &FileName);

// A sequence file read on a thread of its own while its caller works on the
// records already read: a database of 10^5-10^6 records is searched as it
// arrives instead of after it. The records are the ones ReadSequenceFile
// gives, with the same faults refused, and the bases of a record, once it is
// complete, stay where they are until the stream is destroyed.
class TRecordStream {
public:
    // Told on the reader's thread after each piece of the file: records
    // [0, Complete) are complete; Finished once the file is read or has
    // failed. A fault it throws ends the reading as a fault of the file would.
    using TProgress = std::function<void(std::size_t Complete, bool Finished)>;

    TRecordStream(std::string FileName, TProgress Progress);
    ~TRecordStream();
    TRecordStream(const TRecordStream &) = delete;
    TRecordStream &operator=(const TRecordStream &) = delete;

    // Starts the reader (once the caller is ready for its calls).
    void Start();
    // Records complete so far.
    std::size_t Complete() const { return FComplete.load(std::memory_order_acquire); }
    // A complete record and its bases.
    const TSequenceRecord &Record(std::size_t Index) const {
        return FBlocks[Index / kBlock][Index % kBlock];
    }
    std::string_view Bases(const TSequenceRecord &Record) const {
        return std::string_view(FData + Record.Start, Record.Length);
    }
    // The first line of the file, as the first record's header holds it;
    // nullptr until it is read. For Progress, on the reader's thread: whether
    // the file is what the caller takes it for is known before its first
    // record ends.
    const std::string *FirstLine() const { return FFirstKnown ? &FFirstLine : nullptr; }
    // Bytes of the file's whole text (0 until known): for a progress line.
    std::size_t TextSize() const { return FTextSize.load(std::memory_order_relaxed); }
    // Waits for the reader; throws what made it fail. The bases of all the
    // records then total TotalBases().
    void Finish();
    std::size_t TotalBases() const { return FTotalBases; }

private:
    static constexpr std::size_t kBlock = 4096;
    void Read();
    void ReadPlain(std::FILE *File, std::size_t Size);
    void Cut(seqtext::TRecordSplitter &Splitter, std::size_t Upto, bool Last);
    void CutWhole();
    void Reserve(std::size_t TextBytes);
    void Keep(TSequenceRecord &&Record);
    void Publish(bool Finished);

    std::string FFileName;
    TProgress FProgress;
    std::string FText;
    // Where the text lies: it never moves while records are handed on, and
    // its size grows on the reader's thread, which only that thread reads.
    const char *FData = nullptr;
    // Records by blocks, the table of blocks sized once for the most records
    // the text can hold, so that a complete record never moves.
    std::unique_ptr<std::unique_ptr<TSequenceRecord[]>[]> FBlocks;
    std::size_t FKept = 0;
    std::atomic<std::size_t> FComplete{0};
    std::atomic<std::size_t> FTextSize{0};
    std::string FFirstLine;
    bool FFirstKnown = false;
    std::atomic<bool> FStop{false}; // the stream is being destroyed
    std::size_t FTotalBases = 0;
    std::exception_ptr FFailure;
    std::thread FReader;
};

} // namespace quintrel
