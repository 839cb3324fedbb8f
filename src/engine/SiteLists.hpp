// Site lists that carry sites between the stages of a hybridization run:
// candidate sites (position and strand) and accepted sites (with the target's
// bases and the free energy). Both are filled completely, then read once.
#pragma once

#include "hybrid/RunTypes.hpp"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace quintrel {
namespace linked {

// Sequential-reading state of these lists and of the word lookup table.
enum class TStatus : std::uint8_t { OnFirst, EOL, Reading };

struct TSite {
    std::int32_t Position = 0; // 1-based start in the target
    TStrand Strand = TStrand::tsDirect;
};

struct THybSite {
    std::int32_t Position = 0;
    TStrand Strand = TStrand::tsDirect;
    std::string Sequence; // target bases at the site, as the run reports them
    double G = 0.0;       // free energy, kcal/mol
};

// A singly linked list kept in a contiguous node pool: `Next` is a node index,
// -1 at the end. Clear keeps the pool's capacity, so a list refilled for every
// probe stops allocating once it has grown.
template <typename TItem> class TBasicSitesList {
public:
    struct TNode {
        TItem Site;
        std::int32_t Next = -1;
    };
    // Node handle: an index into the pool, -1 for "nil".
    using TList_ptr = std::int32_t;
    static constexpr TList_ptr Nil = -1;

    void Clear();
    void Insert(const TItem &Site);
    std::int32_t Count() const { return FTotalData; }
    void First();
    TItem GetSite() const;
    void Next();
    TStatus Status() const { return FStatus; }

    TList_ptr Head() const { return FHead; }
    TList_ptr Search_Key(TList_ptr Start, std::int32_t Key) const;
    bool Search_Element(std::int32_t Key) const;
    TList_ptr Search_Previous(TList_ptr Start, std::int32_t Key) const;
    void Delete_Element(std::int32_t Key);
    // "Escribiendo elemento = " and the position, one line per node.
    void Print(std::ostream &Out);

private:
    std::vector<TNode> FNodes;
    TList_ptr FHead = Nil;
    TList_ptr TmpPtr = Nil; // append point while filling, cursor while reading
    TStatus FStatus = TStatus::OnFirst;
    std::int32_t FTotalData = 0;
};

using TSitesList = TBasicSitesList<TSite>;
using THybSitesList = TBasicSitesList<THybSite>;

extern template class TBasicSitesList<TSite>;
extern template class TBasicSitesList<THybSite>;

} // namespace linked

using linked::THybSite;
using linked::THybSitesList;
using linked::TSite;
using linked::TSitesList;

} // namespace quintrel
