// Reading of target sequence files: the form is told from the first bytes,
// gzip is inflated in memory (libdeflate: whole-buffer inflation runs at more
// than twice zlib's streaming speed here), and the text is cut into records
// in place, so that a file costs its compressed size plus its text at most.
#include "sequence/SequenceFile.hpp"

#include "sequence/RecordSplitter.hpp"
#include "text/Errors.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace quintrel {

namespace {

// Reads the rest of `file` into `text` after its first `used` bytes, growing
// it as needed; `text` ends at the last byte read.
void ReadRest(std::FILE *file, const std::string &fileName, std::string &text, std::size_t used) {
    if (text.size() <= used)
        text.resize(std::max<std::size_t>(used * 2, std::size_t{1} << 16));
    for (;;) {
        used += std::fread(text.data() + used, 1, text.size() - used, file);
        if (used < text.size())
            break;
        text.resize(text.size() * 2);
    }
    if (std::ferror(file))
        throw IoError(fileName, "read failed: " + SystemReason());
    text.resize(used);
}

using TFile = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

TFile OpenForReading(const std::string &fileName) {
    errno = 0;
    TFile f(std::fopen(fileName.c_str(), "rb"), &std::fclose);
    if (!f)
        throw IoError(fileName, "cannot open for reading: " + SystemReason());
    return f;
}

// The whole file in one buffer sized from the file's size up front (a pipe or
// device, whose size is unknown, grows it as it goes).
std::string ReadAllBytes(const std::string &fileName) {
    const TFile f = OpenForReading(fileName);
    std::error_code ec;
    const auto size = std::filesystem::file_size(fileName, ec);
    std::string text(ec ? std::size_t{1} << 16 : static_cast<std::size_t>(size) + 1, '\0');
    ReadRest(f.get(), fileName, text, 0);
    // A file written to or cut short while it is read is not half-used (one
    // that tells no size, as some system files do, is read as it comes).
    if (!ec && size > 0 && text.size() != size &&
        std::filesystem::is_regular_file(fileName, ec) && !ec)
        throw InputError(fileName, 0, "the file changed size while it was read");
    return text;
}

bool StartsWith(std::string_view text, std::string_view magic) {
    return text.substr(0, magic.size()) == magic;
}

using namespace std::string_view_literals;

// Inflates every gzip member of `in`, one after the other, into one text.
// Zero bytes after the last member (padding some tools leave) are ignored.
std::string Gunzip(const std::string &in, const std::string &fileName) {
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!inflater)
        throw std::bad_alloc();
    // Deflate never packs more than 1032 bytes into one, which bounds what a
    // member can hold. The last four bytes give the size of a single-member
    // file (modulo 2^32) unless they lie; several members or a larger text
    // grow the buffer as needed.
    constexpr std::size_t kMaxRatio = 1032;
    std::size_t guess = in.size() * 4;
    if (in.size() >= 18) {
        std::uint32_t isize = 0;
        std::memcpy(&isize, in.data() + in.size() - 4, 4);
        guess = std::max<std::size_t>(guess, std::min<std::size_t>(isize, in.size() * kMaxRatio));
    }
    std::string out(guess + 1, '\0');
    std::size_t inAt = 0;
    std::size_t outAt = 0;
    while (inAt < in.size()) {
        const std::string_view rest = std::string_view(in).substr(inAt);
        if (!StartsWith(rest, "\x1f\x8b"sv)) {
            if (rest.find_first_not_of('\0') == std::string_view::npos)
                break;
            throw InputError(fileName, 0, "gzip data is followed by bytes that are no gzip data");
        }
        std::size_t used = 0;
        std::size_t made = 0;
        libdeflate_result result;
        while ((result = libdeflate_gzip_decompress_ex(
                    inflater.get(), rest.data(), rest.size(), out.data() + outAt,
                    out.size() - outAt, &used, &made)) == LIBDEFLATE_INSUFFICIENT_SPACE &&
               out.size() - outAt <= rest.size() * kMaxRatio)
            out.resize(out.size() * 2);
        if (result != LIBDEFLATE_SUCCESS)
            throw InputError(fileName, 0, "gzip data is damaged or cut short");
        inAt += used;
        outAt += made;
    }
    out.resize(outAt);
    return out;
}

// Throws when `text` is not a text file: a known compressed form, or a NUL
// byte anywhere (named with its line).
void RefuseNonText(std::string_view text, const std::string &fileName, const char *inside) {
    const TFileForm form = DetectFileForm(text);
    if (form != TFileForm::Text)
        throw InputError(fileName, 0,
                         std::string(inside) + FileFormName(form) +
                             " data, which is not read: decompress it, or compress it with gzip");
    if (const void *nul = std::memchr(text.data(), '\0', text.size())) {
        const auto at = static_cast<std::size_t>(static_cast<const char *>(nul) - text.data());
        const long line = 1 + static_cast<long>(std::count(text.data(), text.data() + at, '\n'));
        throw InputError(fileName, line,
                         std::string(inside) + "a NUL byte: a binary file, not a sequence file");
    }
}

// Cuts `text` into records, compacting the bases in place at its front.
TSequenceFile SplitRecords(std::string text) {
    TSequenceFile file;
    seqtext::TRecordSplitter splitter(text);
    splitter.Feed(text.size(), true,
                  [&file](TSequenceRecord &&record) { file.Records.push_back(std::move(record)); });
    text.resize(splitter.BasesEnd());
    file.Bases = std::move(text);
    return file;
}

} // namespace

TFileForm DetectFileForm(std::string_view Head) {
    if (StartsWith(Head, "\x1f\x8b"sv))
        return TFileForm::Gzip;
    if (StartsWith(Head, "BZh"sv))
        return TFileForm::Bzip2;
    if (StartsWith(Head, "\xfd"
                         "7zXZ\0"sv))
        return TFileForm::Xz;
    if (StartsWith(Head, "\x28\xb5\x2f\xfd"sv))
        return TFileForm::Zstd;
    if (StartsWith(Head, "PK\x03\x04"sv))
        return TFileForm::Zip;
    return TFileForm::Text;
}

const char *FileFormName(TFileForm Form) {
    switch (Form) {
    case TFileForm::Gzip:
        return "gzip";
    case TFileForm::Bzip2:
        return "bzip2";
    case TFileForm::Xz:
        return "xz";
    case TFileForm::Zstd:
        return "zstd";
    case TFileForm::Zip:
        return "zip";
    case TFileForm::Text:
        break;
    }
    return "text";
}

TSequenceFile ReadSequenceFile(const std::string &FileName) {
    std::string text = ReadAllBytes(FileName);
    if (DetectFileForm(text) == TFileForm::Gzip) {
        text = Gunzip(text, FileName);
        RefuseNonText(text, FileName, "gzip data holding ");
    } else {
        RefuseNonText(text, FileName, "");
    }
    TSequenceFile file = SplitRecords(std::move(text));
    if (file.Bases.size() > static_cast<std::size_t>(INT32_MAX))
        throw InputError(FileName, 0, "more than 2147483647 bases in one sequence");
    return file;
}

namespace {
// The text is read and cut a piece at a time, the records of each piece
// handed on before the next is read.
constexpr std::size_t kPiece = std::size_t{4} << 20;
} // namespace

TRecordStream::TRecordStream(std::string FileName, TProgress Progress)
    : FFileName(std::move(FileName)), FProgress(std::move(Progress)) {}

TRecordStream::~TRecordStream() {
    FStop.store(true);
    if (FReader.joinable())
        FReader.join();
}

void TRecordStream::Start() {
    try {
        FReader = std::thread(&TRecordStream::Read, this);
    } catch (const std::system_error &) {
        Read(); // no thread to be had: read it all here
    }
}

void TRecordStream::Finish() {
    if (FReader.joinable())
        FReader.join();
    if (FFailure)
        std::rethrow_exception(FFailure);
}

void TRecordStream::Read() {
    try {
        const TFile f = OpenForReading(FFileName);
        std::error_code ec;
        const auto size = std::filesystem::file_size(FFileName, ec);
        if (!ec && std::filesystem::is_regular_file(FFileName, ec) && !ec) {
            ReadPlain(f.get(), static_cast<std::size_t>(size));
        } else {
            // A pipe or a device: its size is known once it is read.
            ReadRest(f.get(), FFileName, FText, 0);
            RefuseNonText(FText, FFileName, "");
            CutWhole();
        }
        if (FTotalBases > static_cast<std::size_t>(INT32_MAX))
            throw InputError(FFileName, 0, "more than 2147483647 bases in one sequence");
    } catch (...) {
        FFailure = std::current_exception();
    }
    try {
        Publish(true);
    } catch (...) {
        if (!FFailure)
            FFailure = std::current_exception();
    }
}

// A file of known size is read into a buffer of that size and one byte
// more, which never moves: the bases of complete records stay in place.
void TRecordStream::ReadPlain(std::FILE *File, std::size_t Size) {
    // The buffer grows a piece at a time within room made at once: the first
    // records are handed on before the whole buffer is first touched.
    FText.reserve(Size + 1);
    FText.resize(std::min(kPiece, Size + 1));
    std::size_t used = std::fread(FText.data(), 1, FText.size(), File);
    const std::string_view head(FText.data(), std::min<std::size_t>(used, 8));
    if (DetectFileForm(head) == TFileForm::Gzip) {
        ReadRest(File, FFileName, FText, used);
        FText = Gunzip(FText, FFileName);
        RefuseNonText(FText, FFileName, "gzip data holding ");
        CutWhole();
        return;
    }
    RefuseNonText(head, FFileName, "");
    FData = FText.data();
    FTextSize.store(Size, std::memory_order_relaxed);
    Reserve(Size + 1);
    seqtext::TRecordSplitter splitter(FText);
    std::size_t checked = 0; // bytes searched for a NUL
    for (;;) {
        if (std::ferror(File))
            throw IoError(FFileName, "read failed: " + SystemReason());
        // A file written to or cut short while it is read is not half-used.
        if (used == Size + 1 || (std::feof(File) != 0 && used != Size))
            throw InputError(FFileName, 0, "the file changed size while it was read");
        if (const void *nul = std::memchr(FText.data() + checked, '\0', used - checked)) {
            const auto at = static_cast<std::size_t>(static_cast<const char *>(nul) - FText.data());
            const long line = splitter.Line() + 1 +
                              static_cast<long>(std::count(FText.data() + splitter.At(),
                                                           FText.data() + at, '\n'));
            throw InputError(FFileName, line, "a NUL byte: a binary file, not a sequence file");
        }
        checked = used;
        const bool last = std::feof(File) != 0;
        std::size_t upto = used;
        if (!last) {
            const std::string_view unread(FText.data() + splitter.At(), used - splitter.At());
            const std::size_t lf = unread.rfind('\n');
            upto = lf == std::string_view::npos ? splitter.At() : splitter.At() + lf + 1;
        }
        Cut(splitter, upto, last);
        if (last || FStop.load())
            break;
        FText.resize(used + std::min(kPiece, Size + 1 - used));
        used += std::fread(FText.data() + used, 1, FText.size() - used, File);
    }
    FTotalBases = splitter.BasesEnd();
}

void TRecordStream::Cut(seqtext::TRecordSplitter &Splitter, std::size_t Upto, bool Last) {
    Splitter.Feed(Upto, Last, [this](TSequenceRecord &&record) { Keep(std::move(record)); });
    if (!FFirstKnown && (Splitter.Open() != nullptr || FKept > 0)) {
        FFirstLine = FKept > 0 ? Record(0).Header : Splitter.Open()->Header;
        FFirstKnown = true;
    }
    if (!Last)
        Publish(false);
}

// A text held whole (inflated, or read from a pipe) is cut a piece at a
// time all the same, so that the caller starts on its first records at once.
void TRecordStream::CutWhole() {
    FData = FText.data();
    FTextSize.store(FText.size(), std::memory_order_relaxed);
    Reserve(FText.size());
    seqtext::TRecordSplitter splitter(FText);
    while (splitter.At() < FText.size() && !FStop.load()) {
        std::size_t upto = FText.size();
        if (FText.size() - splitter.At() > kPiece) {
            const std::size_t lf = FText.find('\n', splitter.At() + kPiece);
            upto = lf == std::string::npos ? FText.size() : lf + 1;
        }
        Cut(splitter, upto, upto == FText.size());
    }
    if (FText.empty())
        Cut(splitter, 0, true);
    FTotalBases = splitter.BasesEnd();
}

void TRecordStream::Reserve(std::size_t TextBytes) {
    // Every record but the first takes two bytes at least: ">" and a line end.
    const std::size_t records = TextBytes / 2 + 2;
    FBlocks = std::make_unique<std::unique_ptr<TSequenceRecord[]>[]>(records / kBlock + 1);
}

void TRecordStream::Keep(TSequenceRecord &&Record) {
    auto &block = FBlocks[FKept / kBlock];
    if (!block)
        block = std::make_unique<TSequenceRecord[]>(kBlock);
    block[FKept % kBlock] = std::move(Record);
    ++FKept;
}

void TRecordStream::Publish(bool Finished) {
    FComplete.store(FKept, std::memory_order_release);
    if (FProgress)
        FProgress(FKept, Finished);
}

} // namespace quintrel
