// Products of a primer pair in one record, from the two primers' sites.
//
// A product runs from the 5' end of a primer on one strand to the 5' end of a
// primer on the other, the two facing each other: a site whose primer lies
// on the forward strand (Plus) on the left, one whose primer lies on the
// reverse strand on the right. Neither site may reach past the other's 5'
// end (they may overlap), and the product's length lies within the window.
#pragma once

#include "engine/PrimerSites.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quintrel {

// Which primers make a product, named by the primer at its left end first.
enum class TProductKind : std::uint8_t {
    ForwardReverse, // the forward primer on the left: the pair's own orientation on the record
    ReverseForward, // the reverse primer on the left: the pair's orientation on the other strand
    ForwardOnly,    // the forward primer at both ends
    ReverseOnly     // the reverse primer at both ends
};

struct TProduct {
    std::int64_t Start = 0; // 1-based, inclusive, on the record's forward strand
    std::int64_t End = 0;
    TProductKind Kind = TProductKind::ForwardReverse;
    TPrimerSite Left, Right; // the sites at Start and at End
    std::size_t Pair = 0;    // index of the pair in the run
};

// The least and most bases of a product, both ends counted.
struct TLengthWindow {
    std::int64_t Min = 50;
    std::int64_t Max = 2000;
};

// Appends to Products every product of pair `Pair`, whose forward primer
// found `Forward` and whose reverse primer found `Reverse` in one record
// (each ordered by Start), unordered. When both primers are one sequence
// (`SamePrimer`), their products are counted once, as ForwardReverse.
void PairProducts(const std::vector<TPrimerSite> &Forward, const std::vector<TPrimerSite> &Reverse,
                  bool SamePrimer, const TLengthWindow &Window, std::size_t Pair,
                  std::vector<TProduct> &Products);

// Orders the products of several pairs in one record: by Start, then End,
// then pair, then kind.
void SortProducts(std::vector<TProduct> &Products);

} // namespace quintrel
