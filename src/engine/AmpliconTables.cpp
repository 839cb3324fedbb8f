// Row layouts and writers of the product table and FASTA.
#include "engine/AmpliconTables.hpp"

#include "sequence/Iupac.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quintrel {

namespace {

// Room for the 309 digits of the largest double before the point, its sign,
// point and decimals.
constexpr std::size_t kMaxTwoDecimals = 320;

// Two decimals as "%.2f" writes them: the exact binary value rounded half to
// even, without printf's cost on a table of a million rows. For |value| below
// 10^6, value * 100 lies within 10^-8 of the exact product, so its rounding
// is the exact one unless it lies that close to a half; those, and the rest,
// go the long way. Writes at most kMaxTwoDecimals characters from `at`.
char *PutTwoDecimals(char *at, double value) {
    const double scaled = std::fabs(value) * 100.0;
    if (!(scaled < 1e8)) { // NaN goes here too
        const auto [end, ec] =
            std::to_chars(at, at + kMaxTwoDecimals, value, std::chars_format::fixed, 2);
        return ec == std::errc() ? end : at;
    }
    const auto whole = static_cast<std::uint64_t>(scaled); // its floor: scaled is not negative
    const double fraction = scaled - static_cast<double>(whole);
    if (std::fabs(fraction - 0.5) <= 1e-6) {
        const auto [end, ec] =
            std::to_chars(at, at + kMaxTwoDecimals, value, std::chars_format::fixed, 2);
        return ec == std::errc() ? end : at;
    }
    auto cents = whole + (fraction > 0.5 ? 1 : 0);
    char digits[24];
    char *first = digits + sizeof digits;
    *--first = static_cast<char>('0' + cents % 10);
    *--first = static_cast<char>('0' + cents / 10 % 10);
    *--first = '.';
    cents /= 100;
    do
        *--first = static_cast<char>('0' + cents % 10);
    while ((cents /= 10) != 0);
    if (std::signbit(value))
        *--first = '-';
    const auto count = static_cast<std::size_t>(digits + sizeof digits - first);
    std::memcpy(at, first, count);
    return at + count;
}

void AppendInteger(std::string &line, std::int64_t value) {
    char text[24];
    line.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void AppendLabel(std::string &line, std::string_view pair, TProductKind kind) {
    line += pair;
    if (kind == TProductKind::ForwardOnly)
        line += ":FF";
    else if (kind == TProductKind::ReverseOnly)
        line += ":RR";
}

void AppendRowAfterRecord(std::string &Out, std::string_view Pair, const TProduct &Product);

bool Reversed(TProductKind kind) {
    return kind == TProductKind::ReverseForward || kind == TProductKind::ReverseOnly;
}

} // namespace

std::string ProductLabel(const std::string &Pair, TProductKind Kind) {
    switch (Kind) {
    case TProductKind::ForwardOnly:
        return Pair + ":FF";
    case TProductKind::ReverseOnly:
        return Pair + ":RR";
    default:
        return Pair;
    }
}

std::string AmpliconTableHeader() {
    return "target_file\trecord\tpair\tstart\tend\tlength\tforward_mismatches\t"
           "reverse_mismatches\tforward_dG\treverse_dG\tforward_Tm\treverse_Tm";
}

std::string AmpliconTableLine(std::string_view TargetFile, std::string_view Record,
                              const std::string &Pair, const TProduct &Product) {
    std::string line;
    AppendAmpliconTableLine(line, TargetFile, Record, Pair, Product);
    line.pop_back();
    return line;
}

void AppendAmpliconTableLine(std::string &Out, std::string_view TargetFile,
                             std::string_view Record, std::string_view Pair,
                             const TProduct &Product) {
    Out.append(TargetFile).append(1, '\t').append(Record).append(1, '\t');
    AppendRowAfterRecord(Out, Pair, Product);
}

namespace {

// A row from its pair column on, the target file and record written.
void AppendRowAfterRecord(std::string &Out, std::string_view Pair, const TProduct &Product) {
    const bool swapped = Product.Kind == TProductKind::ReverseForward;
    const TPrimerSite &forward = swapped ? Product.Right : Product.Left;
    const TPrimerSite &reverse = swapped ? Product.Left : Product.Right;
    AppendLabel(Out, Pair, Product.Kind);
    // The numbers laid out in one buffer and appended at once.
    char text[5 * 24 + 4 * (kMaxTwoDecimals + 1) + 1];
    char *at = text;
    for (const std::int64_t value : {Product.Start, Product.End, Product.End - Product.Start + 1,
                                     std::int64_t{forward.Mismatches},
                                     std::int64_t{reverse.Mismatches}}) {
        *at++ = '\t';
        at = std::to_chars(at, at + 23, value).ptr;
    }
    for (const double value : {forward.G, reverse.G, forward.Tm + 0.0, reverse.Tm + 0.0}) {
        *at++ = '\t';
        at = PutTwoDecimals(at, value); // + 0.0 above turns a Tm of -0.0 into 0.0
    }
    *at++ = '\n';
    Out.append(text, at);
}

} // namespace

std::string ProductBases(std::string_view Bases, const TProduct &Product) {
    const auto from = static_cast<std::size_t>(Product.Start - 1);
    const auto count = static_cast<std::size_t>(Product.End - Product.Start + 1);
    std::string bases(Bases.substr(from, count));
    if (Reversed(Product.Kind)) {
        std::reverse(bases.begin(), bases.end());
        for (char &c : bases) // a letter that is no code (a gap, X) stays as it is
            if (const char partner = IupacComplement(c); partner != '\0')
                c = partner;
    }
    return bases;
}

TAmpliconOutputs::TAmpliconOutputs(const std::string &TableFile, const std::string &FastaFile) {
    if (!TableFile.empty()) {
        FTable = std::make_unique<OutputWriter>(TableFile);
        FTable->WriteLine(AmpliconTableHeader());
    }
    if (!FastaFile.empty())
        FFasta = std::make_unique<OutputWriter>(FastaFile);
}

void TAmpliconOutputs::Format(std::string &Table, std::string &Fasta, std::string_view TargetFile,
                              std::string_view Record, std::string_view Bases,
                              const std::vector<std::string> &PairNames,
                              const std::vector<TProduct> &Products) const {
    std::string start; // of every row of the record
    start.append(TargetFile).append(1, '\t').append(Record).append(1, '\t');
    for (const TProduct &product : Products) {
        const std::string &pair = PairNames[product.Pair];
        if (FTable)
            AppendRowAfterRecord(Table.append(start), pair, product);
        if (!FFasta)
            continue;
        Fasta.append(1, '>').append(Record).append(1, ':');
        AppendInteger(Fasta, product.Start);
        Fasta += '-';
        AppendInteger(Fasta, product.End);
        Fasta += ' ';
        AppendLabel(Fasta, pair, product.Kind);
        Fasta.append(Reversed(product.Kind) ? " -\n" : " +\n");
        Fasta.append(ProductBases(Bases, product)).append(1, '\n');
    }
}

void TAmpliconOutputs::Write(std::string_view Table, std::string_view Fasta) {
    if (FTable)
        FTable->Write(Table);
    if (FFasta)
        FFasta->Write(Fasta);
}

void TAmpliconOutputs::Commit(OutputWriter *Also) {
    OutputWriter::CommitAll({FTable.get(), FFasta.get(), Also});
}

} // namespace quintrel
