// Target sequence files as users have them: plain FASTA or gzip (told by the
// magic bytes, whatever the name), one record or many. A file in another
// compressed or binary form is refused by name rather than read as bases.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quintrel {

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

} // namespace quintrel
