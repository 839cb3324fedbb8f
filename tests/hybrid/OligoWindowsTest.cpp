// Tests of hybrid/OligoWindows.
#include "hybrid/OligoWindows.hpp"

#include "text/Errors.hpp"
#include "thermo/EnergyFilePaths.hpp"
#include "thermo/OligoDoublet.hpp"
#include "thermo/OligoEmpirical.hpp"
#include "thermo/OligoMismatch.hpp"
#include "thermo/OligoSinglet.hpp"

#include <gtest/gtest.h>

namespace quintrel {
namespace {

// GetOligo(i) returns the LenOligo-base window starting at 1-based position i. It returns an empty
// string when the window runs past the end or holds a base outside the accepted set. The plain
// object accepts A, C, G, T, N, the gap and R, Y; it rejects D, X and lower case. The model-bound
// object also rejects the gap. WindowStart records the last requested start even when no window
// comes back.
TEST(DNAoligoTest, WindowsMustFitAndHoldAcceptedBases) {
    TDNAoligoclass plain;
    TDNAoligoEmp emp;
    plain.SetSequence("ACGTN_RYDXacgt");
    emp.SetSequence("ACGTN_RYDXacgt");
    plain.SetAddress(emp.Address()); // a borrowed model: the plain object does not own it
    plain.SetLenOligo(4);
    emp.SetLenOligo(4);
    EXPECT_EQ(plain.GetOligo(1), "ACGT");
    EXPECT_EQ(plain.WindowStart(), 1);
    EXPECT_EQ(plain.GetOligo(4), "TN_R"); // the gap is a window base of the plain object
    EXPECT_EQ(emp.GetOligo(4), "");       // but not of a model-bound one
    EXPECT_EQ(plain.GetOligo(5), "N_RY");
    EXPECT_EQ(plain.GetOligo(6), "");  // D
    EXPECT_EQ(plain.GetOligo(7), "");  // X
    EXPECT_EQ(plain.GetOligo(11), ""); // lower case
    EXPECT_EQ(plain.GetOligo(12), ""); // past the end
    EXPECT_EQ(plain.WindowStart(), 12);
}

TEST(DNAoligoTest, DescendantsStartCircularWithZeroFields) {
    TDNAoligoMismatch dna(FindDataFile(MismatchEnergyFile), FindDataFile(MismatchInitFile));
    EXPECT_EQ(dna.ShapeMol(), TShapeMol::circular);
    EXPECT_EQ(dna.FileName(), "");
    EXPECT_EQ(dna.FileFormat(), TFileformat::ffFasta);
    EXPECT_EQ(dna.IndexDNA(), 0);
    EXPECT_EQ(dna.CheckOn(), TCheckOn::both);
    EXPECT_EQ(dna.Address(), &dna.OligoMismatch());
    dna.SetSequence("AACCGGTT");
    // Positions 7 and 8 of AACCGGTT are TT, and the section continues from position 1 with AA.
    EXPECT_EQ(dna.GetSection(7, 4), "TTAA"); // wraps round the origin
    TDNAoligoDF doublet(FindDataFile(DoubletEnergyFile));
    TDNAoligoSF singlet(std::string(QUINTREL_TEST_DIR) + "/thermo/data/singlet.txt");
    EXPECT_EQ(doublet.Address(), &doublet.OligoDoublet());
    EXPECT_EQ(singlet.Address(), &singlet.OligoSinglet());
    EXPECT_EQ(singlet.ShapeMol(), TShapeMol::circular);
    TDNAoligoclass plain;
    EXPECT_EQ(plain.ShapeMol(), TShapeMol::linear);
    EXPECT_THROW(plain.GetMinSimil(), UsageError); // no model set
}

// GetSymbol maps a score of 0, 1 or 2 to space, dot or colon, and anything else to the null
// character. N scores fully against A in both checks, and a gap never scores. G/A and T/C score 1
// for similarity, and G-T pairs at 1, only while GT is permitted. G is fully similar to R and
// pairs fully with Y. Lower case scores 0.
TEST(DNAoligoTest, BaseSimilarityAndPairing) {
    TDNAoligoEmp o;
    struct Case {
        char oligo, dna;
        bool gt;
        int similarity, pair;
    };
    const Case cases[] = {
        {'N', 'A', false, 2, 2}, {'A', '_', false, 0, 0}, {'_', '_', false, 0, 0},
        {'G', 'A', true, 1, 0},  {'T', 'C', true, 1, 0},  {'G', 'R', false, 2, 0},
        {'G', 'Y', false, 0, 2}, {'A', 'T', false, 0, 2}, {'G', 'T', true, 0, 1},
        {'T', 'G', true, 0, 1},  {'G', 'T', false, 0, 0}, {'a', 'T', false, 0, 0},
        {'C', 'G', false, 0, 2},
    };
    for (const Case &c : cases) {
        o.SetPermittedGT(c.gt);
        EXPECT_EQ(o.CheckBaseSimilarity(c.oligo, c.dna), c.similarity) << c.oligo << c.dna;
        EXPECT_EQ(o.CheckBasePair(c.oligo, c.dna), c.pair) << c.oligo << c.dna;
    }
    EXPECT_EQ(o.GetSymbol(0), ' ');
    EXPECT_EQ(o.GetSymbol(1), '.');
    EXPECT_EQ(o.GetSymbol(2), ':');
    EXPECT_EQ(o.GetSymbol(3), '\0');
}

TEST(DNAoligoTest, SimilarityOnBothStrands) {
    TDNAoligoEmp o;
    o.SetSequence("TTACGTAGCTAGGT");
    o.OligoEmpirical().SetOligonucleotide("ACCTAG");
    // ACCTAG against ACGTAG differs only at the third base: five matches, with a longest run of
    // three after the mismatch.
    const TRecSimilarity r = o.GetSimilarity(3); // window ACGTAG: one base differs
    EXPECT_EQ(r.Position, 3);
    EXPECT_EQ(r.PatternDir, ":: :::");
    EXPECT_EQ(r.Direct, 5);
    EXPECT_EQ(r.BlockDir, 3);
    EXPECT_EQ(r.PatternCom, "      ");
    EXPECT_EQ(r.Complement, 0);
    // The reverse complement of ACCTAG is CTAGGT, so all six bases pair on the complementary
    // strand.
    const TRecSimilarity rc = o.GetSimilarity(9); // window CTAGGT: the reverse complement
    EXPECT_EQ(rc.PatternCom, "::::::");
    EXPECT_EQ(rc.Complement, 6);
    EXPECT_EQ(rc.BlockCom, 6);
    o.SetMismatchAsSymbol(true);
    // With mismatch-as-symbol, the window's own base replaces the blank at the mismatch.
    EXPECT_EQ(o.GetSimilarity(3).PatternDir, "::G:::");
    o.SetCheckOn(TCheckOn::dire);
    EXPECT_TRUE(o.GetSimilarity(3).PatternCom.empty());
    // A window from 10 would need bases up to 15 of a 14-base sequence, so the result keeps only
    // the position.
    const TRecSimilarity outside = o.GetSimilarity(10);
    EXPECT_EQ(outside.Position, 10);
    EXPECT_EQ(outside.Direct, 0);
    EXPECT_TRUE(outside.PatternDir.empty());
}

// SetNumeric with a length of 16 or more changes only the model's length, so
// the model may be longer than its oligo: the window keeps the model's length
// and the places past the oligo hold no base, so they match nothing.
TEST(DNAoligoTest, ModelLongerThanItsOligoComparesOnlyTheOligo) {
    TDNAoligoEmp o;
    const std::string window = "ACGTACGTACGTACGTACGTACGTACGTACGTACGTACGT"; // 40
    o.SetSequence("GG" + window + "CC");
    o.OligoEmpirical().SetOligonucleotide(window.substr(0, 20));
    o.OligoEmpirical().SetNumeric(5, 40);
    ASSERT_EQ(o.OligoEmpirical().Len(), 40);
    ASSERT_EQ(o.OligoEmpirical().Sequence().size(), 20u);
    const TRecSimilarity r = o.GetSimilarity(3);
    EXPECT_EQ(r.PatternDir, std::string(20, ':') + std::string(20, ' '));
    EXPECT_EQ(r.Direct, 20);
    EXPECT_EQ(r.BlockDir, 20);
    EXPECT_EQ(r.PatternCom.size(), 40u);
    o.SetMismatchAsSymbol(true);
    EXPECT_EQ(o.GetSimilarity(3).PatternDir, std::string(20, ':') + window.substr(20));
    o.SetCheckOn(TCheckOn::dire);
    o.SetMinBasesSim(20);
    // 44 is the whole length (2 + 40 + 2). The 40-base window at 3 has its 20 matching bases,
    // enough for a minimum of 20 on the direct strand.
    EXPECT_EQ(o.SearchSimilarity(1, 44).Position, 3);
}

// SearchSimilarity returns the first window at or after the start that lies entirely within the
// end and meets the criterion; position 0 means none. CTAGC occurs at 5 and at 14..18, so an end
// of 17 excludes the second copy. With five required matches of five, GetMinSimil reports 1.0;
// with none required, it reports 0.0.
TEST(DNAoligoTest, SearchFindsTheFirstQualifyingWindow) {
    TDNAoligoEmp o;
    o.SetSequence("GGGGCTAGCTTTTCTAGC");
    o.OligoEmpirical().SetOligonucleotide("CTAGC");
    o.SetCheckOn(TCheckOn::dire);
    o.SetMinBasesSim(5);
    EXPECT_EQ(o.SearchSimilarity(1, 18).Position, 5);
    EXPECT_EQ(o.SearchSimilarity(6, 18).Position, 14);
    EXPECT_EQ(o.SearchSimilarity(6, 17).Position, 0); // the last window ends past EndDNA
    EXPECT_EQ(o.SearchSimilarity(1, 4).Position, 0);  // shorter than the oligo: no window
    o.SetSimilCriteria(TSimilcriteria::blocksize);
    o.SetMinBlockSize(4);
    EXPECT_EQ(o.SearchSimilarity(1, 18).Position, 5);
    EXPECT_EQ(o.GetMinSimil(), 1.0);
    o.SetMinBasesSim(0);
    EXPECT_EQ(o.GetMinSimil(), 0.0);
}

TEST(DNAoligoTest, SetLenOligoLoadsTheWindowIntoTheModel) {
    TDNAoligoEmp o;
    o.SetSequence("AACCGGTTAC");
    // This call only sets the window start to 3.
    o.GetOligo(3);
    // SetLenOligo copies the window at the last requested start into the model: CCGG.
    o.SetLenOligo(4);
    EXPECT_EQ(o.OligoEmpirical().Sequence(), "CCGG");
}

} // namespace
} // namespace quintrel
