// Tests of engine/SiteLists.
#include "engine/SiteLists.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace quintrel {
namespace {

using linked::TStatus;

// Walks the list's own cursor from First, taking each node's position until Status reports EOL, so
// the cursor ends past the last node and every call starts again from First.
template <typename List> std::vector<std::int32_t> Read(List &list) {
    std::vector<std::int32_t> out;
    list.First();
    while (list.Status() != TStatus::EOL) {
        out.push_back(list.GetSite().Position);
        list.Next();
    }
    return out;
}

// Insert appends at the tail and keeps duplicates as separate nodes, so the order read back is the
// insertion order. After Clear, the next Insert must start a fresh list of one node.
TEST(SitesListTest, KeepsInsertionOrderAndDuplicates) {
    TSitesList list;
    for (int p : {30, 10, 20, 10})
        list.Insert(TSite{p, TStrand::tsComplementary});
    EXPECT_EQ(Read(list), (std::vector<std::int32_t>{30, 10, 20, 10}));
    EXPECT_EQ(list.Count(), 4);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(Read(list).empty());
    list.Insert(TSite{7, TStrand::tsDirect});
    EXPECT_EQ(Read(list), (std::vector<std::int32_t>{7}));
}

// On a one-element list, GetSite on the only node already moves the status to EOL. Once Next has
// taken the cursor off the list, GetSite returns a zeroed site: position 0, direct strand, empty
// sequence and G of 0.
TEST(SitesListTest, ReadingStatusesAndZeroSiteWithoutCursor) {
    THybSitesList list;
    list.Insert(THybSite{5, TStrand::tsComplementary, "ACGT", -3.5});
    list.First();
    EXPECT_EQ(list.Status(), TStatus::OnFirst);
    const THybSite s = list.GetSite();
    EXPECT_EQ(list.Status(), TStatus::EOL);
    EXPECT_EQ(s.Sequence, "ACGT");
    EXPECT_EQ(s.Strand, TStrand::tsComplementary);
    list.Next();
    const THybSite none = list.GetSite();
    EXPECT_EQ(none.Position, 0);
    EXPECT_EQ(none.Strand, TStrand::tsDirect);
    EXPECT_TRUE(none.Sequence.empty());
    EXPECT_EQ(none.G, 0.0);
}

TEST(SitesListTest, SearchAndDelete) {
    TSitesList list;
    for (int p : {5, 7, 9})
        list.Insert(TSite{p, TStrand::tsDirect});
    EXPECT_TRUE(list.Search_Element(9));
    EXPECT_FALSE(list.Search_Element(8));
    EXPECT_EQ(list.Search_Previous(list.Head(), 5), TSitesList::Nil); // the head has no predecessor
    // A position that is not in the list is ignored, and the count stays at 3.
    list.Delete_Element(42);
    EXPECT_EQ(list.Count(), 3);
    // Deleting the head leaves the rest in order; deleting 9 then removes the tail node.
    list.Delete_Element(5);
    EXPECT_EQ(Read(list), (std::vector<std::int32_t>{7, 9}));
    list.Delete_Element(9);
    EXPECT_EQ(Read(list), (std::vector<std::int32_t>{7}));
    EXPECT_EQ(list.Count(), 1);
}

// After the tail node is deleted, the next Insert must append after the new last node (1, then 3).
// After every node is deleted, Insert must start a new single-node list.
TEST(SitesListTest, AppendAfterDeletingTheLastNode) {
    TSitesList list;
    for (int p : {1, 2})
        list.Insert(TSite{p, TStrand::tsDirect});
    list.Delete_Element(2);
    list.Insert(TSite{3, TStrand::tsDirect});
    EXPECT_EQ(Read(list), (std::vector<std::int32_t>{1, 3}));
    list.Delete_Element(1);
    list.Delete_Element(3);
    list.Insert(TSite{4, TStrand::tsDirect});
    EXPECT_EQ(Read(list), (std::vector<std::int32_t>{4}));
}

TEST(SitesListTest, PrintWritesOneLinePerNode) {
    TSitesList list;
    list.Insert(TSite{12, TStrand::tsDirect});
    list.Insert(TSite{3, TStrand::tsDirect});
    std::ostringstream out;
    list.Print(out);
    // Print writes a fixed label, the position and a newline for each node, in list order.
    EXPECT_EQ(out.str(), "Escribiendo elemento = 12\nEscribiendo elemento = 3\n");
}

} // namespace
} // namespace quintrel
