// The two product outputs of an in-silico PCR: a tab-separated table with one
// header line and a row per product, and FASTA of the products' bases.
#pragma once

#include "engine/Amplicons.hpp"
#include "text/OutputWriter.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quintrel {

// The pair column of a product: the pair's name, with ":FF" or ":RR" added
// for a product of the forward or of the reverse primer alone.
std::string ProductLabel(const std::string &Pair, TProductKind Kind);

// The header line of the product table (no line end).
std::string AmpliconTableHeader();
// One row of the product table (no line end): the forward_ columns describe
// the forward primer's site and the reverse_ ones the reverse primer's; for a
// product of one primer, the left site and the right one. Free energies and
// Tm with two decimals.
std::string AmpliconTableLine(std::string_view TargetFile, std::string_view Record,
                              const std::string &Pair, const TProduct &Product);
// The same row appended to Out, with its line end.
void AppendAmpliconTableLine(std::string &Out, std::string_view TargetFile,
                             std::string_view Record, std::string_view Pair,
                             const TProduct &Product);

// The product's bases read from its forward primer's 5' end: the record's
// forward strand from Start to End, or its reverse complement when the
// reverse primer is on the left (ReverseForward, ReverseOnly). `Bases` is the
// whole record.
std::string ProductBases(std::string_view Bases, const TProduct &Product);

// The product table and FASTA of one run, each written only when its path is
// not empty; complete or absent, as every output.
class TAmpliconOutputs {
public:
    TAmpliconOutputs(const std::string &TableFile, const std::string &FastaFile);
    bool FastaWanted() const { return static_cast<bool>(FFasta); }
    // The table rows and FASTA entries (the latter only when wanted) of the
    // products of one record, in their order, appended to Table and Fasta,
    // so that threads may lay out records side by side; each product's pair
    // names its entry of PairNames. Only reads the outputs.
    void Format(std::string &Table, std::string &Fasta, std::string_view TargetFile,
                std::string_view Record, std::string_view Bases,
                const std::vector<std::string> &PairNames,
                const std::vector<TProduct> &Products) const;
    // Text laid out by Format, records in their order.
    void Write(std::string_view Table, std::string_view Fasta);
    // Both files and `Also` (when not null), or none of them.
    void Commit(OutputWriter *Also = nullptr);

private:
    std::unique_ptr<OutputWriter> FTable;
    std::unique_ptr<OutputWriter> FFasta;
};

} // namespace quintrel
