// Candidate and accepted site lists that carry sites between the stages of a
// run.
#include "engine/SiteLists.hpp"

namespace quintrel {
namespace linked {

template <typename TItem> void TBasicSitesList<TItem>::Clear() {
    // Deleted nodes stay in the pool until here, so handles stay valid.
    FNodes.clear();
    FHead = Nil;
    TmpPtr = Nil;
    FTotalData = 0;
}

template <typename TItem> void TBasicSitesList<TItem>::Insert(const TItem &Site) {
    const auto node = static_cast<TList_ptr>(FNodes.size());
    FNodes.push_back(TNode{Site, Nil});
    if (FHead == Nil)
        FHead = node;
    else
        FNodes[TmpPtr].Next = node;
    TmpPtr = node;
    ++FTotalData;
}

template <typename TItem> void TBasicSitesList<TItem>::First() {
    if (FHead == Nil) {
        FStatus = TStatus::EOL;
        return;
    }
    TmpPtr = FHead;
    FStatus = TStatus::OnFirst;
}

template <typename TItem> TItem TBasicSitesList<TItem>::GetSite() const {
    if (TmpPtr == Nil)
        return TItem{};
    const TNode &node = FNodes[TmpPtr];
    // The status changes although the site is read through a const view:
    // it records how far reading got, not the list's content.
    const_cast<TBasicSitesList *>(this)->FStatus =
        node.Next != Nil ? TStatus::Reading : TStatus::EOL;
    return node.Site;
}

template <typename TItem> void TBasicSitesList<TItem>::Next() {
    if (TmpPtr == Nil)
        FStatus = TStatus::EOL;
    else
        TmpPtr = FNodes[TmpPtr].Next;
}

template <typename TItem>
typename TBasicSitesList<TItem>::TList_ptr
TBasicSitesList<TItem>::Search_Key(TList_ptr Start, std::int32_t Key) const {
    for (TList_ptr p = Start; p != Nil; p = FNodes[p].Next)
        if (FNodes[p].Site.Position == Key)
            return p;
    return Nil;
}

template <typename TItem> bool TBasicSitesList<TItem>::Search_Element(std::int32_t Key) const {
    return Search_Key(FHead, Key) != Nil;
}

template <typename TItem>
typename TBasicSitesList<TItem>::TList_ptr
TBasicSitesList<TItem>::Search_Previous(TList_ptr Start, std::int32_t Key) const {
    for (TList_ptr p = Start; p != Nil; p = FNodes[p].Next) {
        TList_ptr next = FNodes[p].Next;
        if (next != Nil && FNodes[next].Site.Position == Key)
            return p;
    }
    return Nil;
}

template <typename TItem> void TBasicSitesList<TItem>::Delete_Element(std::int32_t Key) {
    if (FHead == Nil)
        return;
    TList_ptr gone;
    if (FNodes[FHead].Site.Position == Key) {
        gone = FHead;
        FHead = FNodes[gone].Next;
    } else {
        TList_ptr prev = Search_Previous(FHead, Key);
        if (prev == Nil)
            return;
        gone = FNodes[prev].Next;
        FNodes[prev].Next = FNodes[gone].Next;
        if (TmpPtr == gone)
            TmpPtr = prev; // keep the append point on the list
    }
    if (TmpPtr == gone)
        TmpPtr = FHead;
    // The node's slot is released with the pool; its string goes now.
    FNodes[gone].Site = TItem{};
    FNodes[gone].Next = Nil;
    --FTotalData;
}

template <typename TItem> void TBasicSitesList<TItem>::Print(std::ostream &Out) {
    for (TList_ptr p = FHead; p != Nil; p = FNodes[p].Next)
        Out << "Escribiendo elemento = " << FNodes[p].Site.Position << '\n';
    TmpPtr = Nil;
}

template class TBasicSitesList<TSite>;
template class TBasicSitesList<THybSite>;

} // namespace linked
} // namespace quintrel
