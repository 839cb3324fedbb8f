// Tests of engine/VoteTables.
#include "engine/VoteTables.hpp"

#include <gtest/gtest.h>

namespace quintrel {
namespace {

// With 10 buckets, 13 and 23 both land in bucket 3, at slots 0 and 1 in insertion order.
// Reinserting 13 returns its existing cell and raises its Frequency to 2 instead of adding a slot.
// GetItem reports {-1, -1} for 33, which shares bucket 3 but was never stored. Pushed starts false
// until HTPush sets it.
TEST(HashTablaclassTest, BucketsKeepInsertionOrder) {
    THashTablaclass t(10);
    EXPECT_EQ(t.Insert(13), (ThtSite{3, 0}));
    EXPECT_EQ(t.Insert(23), (ThtSite{3, 1}));
    EXPECT_EQ(t.Insert(13), (ThtSite{3, 0}));
    EXPECT_EQ(t.GetSpecificItem(3, 0).Frequency, 2);
    EXPECT_EQ(t.GetSpecificItem(3, 1).Position, 23);
    EXPECT_EQ(t.GetSpecificItem(3, 1).Frequency, 1);
    EXPECT_EQ(t.GetItem(23), (ThtSite{3, 1}));
    EXPECT_EQ(t.GetItem(33), (ThtSite{-1, -1}));
    EXPECT_FALSE(t.GetSpecificItem(3, 1).Pushed);
    t.HTPush(3, 1, true);
    EXPECT_TRUE(t.GetSpecificItem(3, 1).Pushed);
}

TEST(HashTablaclassTest, NegativePositionsStayInsideTheTable) {
    // The remainder of a negative position is negative; the cell still lands
    // in a bucket of the table and counts like any other.
    THashTablaclass t(10);
    // C++ remainder truncates toward zero, so the raw key of -3 with 10 buckets is -3. Insert and
    // GetItem must still agree on the same cell.
    EXPECT_EQ(t.HashKey(-3), -3);
    const ThtSite at = t.Insert(-3);
    EXPECT_EQ(t.Insert(-3), at);
    EXPECT_EQ(t.GetItem(-3), at);
    EXPECT_EQ(t.GetSpecificItem(at.FirstPos, at.SecondPos).Frequency, 2);
    EXPECT_EQ(t.GetItem(7), (ThtSite{-1, -1}));
}

// Three positions in buckets 3, 3 and 4 give a coverage of 2, the number of occupied buckets; an
// empty table gives 0. Reset(10) drops every cell, so 23 takes slot 0 again with Frequency 1.
// Reset(7) changes the bucket count, so 23 moves to bucket 23 % 7 = 2.
TEST(HashTablaclassTest, CoverageAndReset) {
    THashTablaclass t(10);
    t.CalcularCobertura();
    EXPECT_EQ(t.Cobertura(), 0);
    t.Insert(13);
    t.Insert(23);
    t.Insert(4);
    t.CalcularCobertura();
    EXPECT_EQ(t.Cobertura(), 2);
    t.Reset(10);
    EXPECT_EQ(t.GetItem(13), (ThtSite{-1, -1}));
    EXPECT_EQ(t.Insert(23), (ThtSite{3, 0}));
    EXPECT_EQ(t.GetSpecificItem(3, 0).Frequency, 1);
    t.Reset(7);
    EXPECT_EQ(t.Size(), 7);
    EXPECT_EQ(t.Insert(23), (ThtSite{2, 0}));
}

// Distinct positions are kept in ascending order with a Frequency each. AASearch returns the index
// of a position, or the index where it would be inserted when it is absent: 0 on an empty array,
// Count past the largest. Inserting 40 returns its index 2 and shifts 50 to index 3.
TEST(AutoArrayTest, KeepsPositionsSortedWithCounts) {
    TAutoArray a(4);
    EXPECT_EQ(a.AASearch(7), 0);
    for (int p : {50, 10, 30, 10})
        a.Insert(p);
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(a.GetItem(0).Position, 10);
    EXPECT_EQ(a.GetItem(0).Frequency, 2);
    EXPECT_EQ(a.GetItem(1).Position, 30);
    EXPECT_EQ(a.GetItem(2).Position, 50);
    EXPECT_EQ(a.AASearch(99), 3);
    EXPECT_EQ(a.Insert(40), 2);
    EXPECT_EQ(a.GetItem(3).Position, 50);
    EXPECT_EQ(a.Capacity(), 5);          // reached 4, grew by a quarter
    EXPECT_EQ(a.GetItem(4).Position, 0); // beyond Count: the zero element
}

TEST(AutoArrayTest, SmallInitialSizesKeepEveryPosition) {
    // A quarter of a capacity below 4 is nothing; the array must still hold
    // every position it is given.
    for (int initial : {0, 1, 2, 3}) {
        TAutoArray a(initial);
        for (int p : {30, 10, 20, 10, 40})
            a.Insert(p);
        EXPECT_EQ(a.Count(), 4) << initial;
        // Only coverage of Count is required; the exact capacity these small sizes grow to is left
        // open.
        EXPECT_GE(a.Capacity(), a.Count()) << initial;
        const int expected[] = {10, 20, 30, 40};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(a.GetItem(i).Position, expected[i]) << initial;
        EXPECT_EQ(a.GetItem(0).Frequency, 2) << initial;
    }
}

// Twenty even positions force several growths from a capacity of 4. Absent odd values get
// insertion points: 7 falls between 6 (index 2) and 8, giving 3, and 39 gives 19, just before 40.
TEST(AutoArrayTest, SearchFindsEveryPositionAndInsertionPoints) {
    TAutoArray a(4);
    for (int p = 2; p <= 40; p += 2)
        a.Insert(p);
    for (int i = 0; i < a.Count(); ++i)
        EXPECT_EQ(a.AASearch(2 * (i + 1)), i);
    EXPECT_EQ(a.AASearch(1), 0);
    EXPECT_EQ(a.AASearch(7), 3);
    EXPECT_EQ(a.AASearch(39), 19);
}

TEST(AutoArrayTest, SetItemAndPushOnlyInsideCount) {
    TAutoArray a(4);
    a.Insert(5);
    a.AAPush(0, true);
    EXPECT_TRUE(a.GetItem(0).Pushed);
    // SetItem replaces the whole element, position included.
    a.SetItem(0, taarray::TElement{6, 3, false});
    EXPECT_EQ(a.GetItem(0).Frequency, 3);
    // Index 1 is past Count, so SetItem and AAPush there change nothing: Count stays 1 and index 1
    // still reads as the zero element.
    a.SetItem(1, taarray::TElement{9, 9, true});
    a.AAPush(1, true);
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(a.GetItem(1).Position, 0);
}

} // namespace
} // namespace quintrel
