// Pairing of primer sites into products.
#include "engine/Amplicons.hpp"

#include <algorithm>
#include <tuple>

namespace quintrel {

namespace {

// Products of the left-hand sites of one primer with the right-hand sites of
// another. Right sites are ordered by Start, and so by End within one primer.
void Join(const std::vector<TPrimerSite> &left, const std::vector<TPrimerSite> &right,
          TProductKind kind, const TLengthWindow &window, std::size_t pair,
          std::vector<TProduct> &out) {
    for (const TPrimerSite &l : left) {
        if (!l.Plus)
            continue;
        // Right ends from l.Start + Min - 1 on; the first candidate by Start
        // lies at most a primer length before that.
        const std::int64_t lowEnd = l.Start + window.Min - 1;
        const std::int64_t highEnd = l.Start + window.Max - 1;
        auto it =
            std::lower_bound(right.begin(), right.end(), l.Start,
                             [](const TPrimerSite &s, std::int64_t v) { return s.Start < v; });
        for (; it != right.end() && it->Start <= highEnd; ++it) {
            const TPrimerSite &r = *it;
            if (r.Plus || r.End < l.End || r.End < lowEnd || r.End > highEnd)
                continue;
            out.push_back(TProduct{l.Start, r.End, kind, l, r, pair});
        }
    }
}

} // namespace

void PairProducts(const std::vector<TPrimerSite> &Forward, const std::vector<TPrimerSite> &Reverse,
                  bool SamePrimer, const TLengthWindow &Window, std::size_t Pair,
                  std::vector<TProduct> &Products) {
    if (Window.Max < Window.Min)
        return;
    Join(Forward, Reverse, TProductKind::ForwardReverse, Window, Pair, Products);
    if (SamePrimer)
        return;
    Join(Reverse, Forward, TProductKind::ReverseForward, Window, Pair, Products);
    Join(Forward, Forward, TProductKind::ForwardOnly, Window, Pair, Products);
    Join(Reverse, Reverse, TProductKind::ReverseOnly, Window, Pair, Products);
}

void SortProducts(std::vector<TProduct> &Products) {
    std::sort(Products.begin(), Products.end(), [](const TProduct &a, const TProduct &b) {
        return std::tie(a.Start, a.End, a.Pair, a.Kind) < std::tie(b.Start, b.End, b.Pair, b.Kind);
    });
}

} // namespace quintrel
