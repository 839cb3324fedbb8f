// Row layouts and writers of the product table and FASTA.
#include "engine/AmpliconTables.hpp"

#include "sequence/Iupac.hpp"

#include <algorithm>
#include <charconv>

namespace quintrel {

namespace {

// Two decimals as "%.2f" writes them (both round the exact binary value
// half to even), without printf's cost on a table of a million rows.
void AppendTwoDecimals(std::string &line, double value) {
    char text[64];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    line.append(text, ec == std::errc() ? end : text);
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
    const bool swapped = Product.Kind == TProductKind::ReverseForward;
    const TPrimerSite &forward = swapped ? Product.Right : Product.Left;
    const TPrimerSite &reverse = swapped ? Product.Left : Product.Right;
    std::string line;
    auto field = [&line](std::string_view text) {
        line += text;
        line += '\t';
    };
    field(TargetFile);
    field(Record);
    field(ProductLabel(Pair, Product.Kind));
    field(std::to_string(Product.Start));
    field(std::to_string(Product.End));
    field(std::to_string(Product.End - Product.Start + 1));
    field(std::to_string(forward.Mismatches));
    field(std::to_string(reverse.Mismatches));
    for (const double value : {forward.G, reverse.G, forward.Tm + 0.0, reverse.Tm + 0.0}) {
        AppendTwoDecimals(line, value); // + 0.0 above turns a Tm of -0.0 into 0.0
        line += '\t';
    }
    line.pop_back();
    return line;
}

std::string ProductBases(std::string_view Bases, const TProduct &Product) {
    const auto from = static_cast<std::size_t>(Product.Start - 1);
    const auto count = static_cast<std::size_t>(Product.End - Product.Start + 1);
    std::string bases(Bases.substr(from, count));
    if (Product.Kind == TProductKind::ReverseForward || Product.Kind == TProductKind::ReverseOnly) {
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

void TAmpliconOutputs::Write(std::string_view TargetFile, std::string_view Record,
                             std::string_view Bases, const std::vector<std::string> &PairNames,
                             const std::vector<TProduct> &Products) {
    for (const TProduct &product : Products) {
        const std::string &pair = PairNames[product.Pair];
        if (FTable)
            FTable->WriteLine(AmpliconTableLine(TargetFile, Record, pair, product));
        if (!FFasta)
            continue;
        const bool reversed = product.Kind == TProductKind::ReverseForward ||
                              product.Kind == TProductKind::ReverseOnly;
        std::string header(">");
        header.append(Record).append(":").append(std::to_string(product.Start));
        header.append("-").append(std::to_string(product.End)).append(" ");
        header.append(ProductLabel(pair, product.Kind)).append(reversed ? " -" : " +");
        FFasta->WriteLine(header);
        FFasta->WriteLine(ProductBases(Bases, product));
    }
}

void TAmpliconOutputs::Commit(OutputWriter *Also) {
    OutputWriter::CommitAll({FTable.get(), FFasta.get(), Also});
}

} // namespace quintrel
