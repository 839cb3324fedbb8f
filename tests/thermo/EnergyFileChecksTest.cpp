// Tests of thermo/EnergyFileChecks: the shipped files pass, and each kind of
// damage is refused with the file, the line and the reason.
#include "thermo/EnergyFileChecks.hpp"

#include "ThermoTestFiles.hpp"
#include "text/Errors.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quintrel {
namespace {

using testing::WriteScratchFile;

// Every checker must accept the data it is written for. The three shipped tables are found with
// FindDataFile; the singlet table comes from the test data folder.
TEST(EnergyFileChecksTest, ShippedFilesPass) {
    EXPECT_NO_THROW(CheckMismatchEnergyFile(FindDataFile(MismatchEnergyFile)));
    EXPECT_NO_THROW(CheckMismatchInitFile(FindDataFile(MismatchInitFile)));
    EXPECT_NO_THROW(CheckDoubletEnergyFile(FindDataFile(DoubletEnergyFile)));
    EXPECT_NO_THROW(CheckSingletEnergyFile(QUINTREL_TEST_DIR "/thermo/data/singlet.txt"));
    // Line ends of another system, notes after a singlet value, blank lines.
    EXPECT_NO_THROW(CheckSingletEnergyFile(
        WriteScratchFile("s.txt", "1 note\r\n\r\n 2\t# x\n3\n4\n5\n6\n7\n8\n\n")));
    // The initiation checker has to skip a first non-row line ("c") and CRLF line ends. It also
    // accepts an SM row whose Gibbs value is 0.
    EXPECT_NO_THROW(CheckMismatchInitFile(
        WriteScratchFile("i.txt", "c\r\n>GC\t0.1\t-2.8\t0.97\r\n>AT\t2.3\t4.1\t1\r\n>SM\t0\t-1.4\t0\r\n")));
}

// Selects which of the four checkers Check runs for a DamageCase.
enum class Kind { Mismatch, Init, Doublet, Singlet };

// One damaged file: the text is written to a scratch file, and the error must carry exactly this
// line and reason. The name also becomes the gtest case name through the lambda at the end of the
// instantiation, so it may hold only letters, digits and underscores.
struct DamageCase {
    const char *name;
    Kind kind;
    std::string text;
    long line; // 0: the message names no line
    const char *reason;
};

// Without this overload gtest would print a DamageCase as raw bytes; printing the name keeps
// failure messages readable.
void PrintTo(const DamageCase &c, std::ostream *os) {
    *os << c.name;
}

// Each enumerator has a branch that returns the checker's void result directly, so a new Kind
// needs a case here.
void Check(Kind kind, const std::string &path) {
    switch (kind) {
    case Kind::Mismatch:
        return CheckMismatchEnergyFile(path);
    case Kind::Init:
        return CheckMismatchInitFile(path);
    case Kind::Doublet:
        return CheckDoubletEnergyFile(path);
    case Kind::Singlet:
        return CheckSingletEnergyFile(path);
    }
}

class DamagedEnergyFile : public ::testing::TestWithParam<DamageCase> {};

// The test passes only when the checker throws InputError. An accepted file reaches FAIL, and any
// other exception type escapes the catch and fails the test as well. File() must equal the scratch
// path exactly as it was passed in.
TEST_P(DamagedEnergyFile, IsRefusedWithFileLineAndReason) {
    const DamageCase &c = GetParam();
    const std::string path = WriteScratchFile("energy.txt", c.text);
    try {
        Check(c.kind, path);
        FAIL() << "accepted";
    } catch (const InputError &e) {
        EXPECT_EQ(e.File(), path);
        EXPECT_EQ(e.Line(), c.line);
        EXPECT_EQ(e.Reason(), c.reason);
    }
}

const std::string kDoubletSteps = "data NNvalues\n"
                                  "> AA -7.90 -22.20 -1.01\n> AT -7.20 -20.40 -0.87\n"
                                  "> TA -7.20 -21.30 -0.59\n> CA -8.50 -22.70 -1.46\n"
                                  "> GT -8.40 -22.40 -1.45\n> CT -7.80 -21.00 -1.29\n"
                                  "> GA -8.20 -22.20 -1.31\n> CG -10.60 -27.20 -2.16\n"
                                  "> GC -9.80 -24.40 -2.23\n> GG -8.00 -19.90 -1.83\n";
const std::string kDoubletEnds = "data INIvalues\n> GC 0.1 -2.8 0.97\n> AT 2.3 4.1 1.03\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedEnergyFile,
    ::testing::Values(
        DamageCase{"MismatchValue", Kind::Mismatch, "x\n>AA\tTT\t-7.9\t-22.2\tabc\n", 2,
                   "'abc' is not a number"},
        DamageCase{"MismatchBlanksForTabs", Kind::Mismatch, ">AA TT -7.9 -22.2 -1.0\n", 1,
                   "a row has 1 fields, not 5 (top pair, bottom pair, enthalpy, entropy, Gibbs)"},
        DamageCase{"MismatchSixFields", Kind::Mismatch, ">AA\tTT\t1\t2\t3\t4\n", 1,
                   "a row has 6 fields, not 5 (top pair, bottom pair, enthalpy, entropy, Gibbs)"},
        DamageCase{"MismatchLowerCasePair", Kind::Mismatch, ">aa\tTT\t1\t2\t3\n", 1,
                   "'aa' is not a pair of bases A, C, G, T"},
        DamageCase{"MismatchOnlyComments", Kind::Mismatch, "steps\n >AA\tTT\t1\t2\t3\n", 2,
                   "no nearest-neighbour rows"},
        DamageCase{"MismatchOneStep", Kind::Mismatch, ">AC\tTG\t-8.4\t-22.4\t-1.45\n", 1,
                   "no row for the Watson-Crick step AA/TT"},
        DamageCase{"InitShortRow", Kind::Init, ">GC\t0.1\t-2.8\n", 1,
                   "a row has 3 fields, not 4 (GC, AT or SM, enthalpy, entropy, Gibbs)"},
        DamageCase{"InitValue", Kind::Init, ">GC\t0.1\t-2,8\t1\n", 1, "'-2,8' is not a number"},
        DamageCase{"InitMissingAT", Kind::Init, ">GC\t0.1\t-2.8\t1\n>SM\t0\t-1.4\t0.4\n", 2,
                   "no row for AT"},
        DamageCase{"InitEmpty", Kind::Init, "", 0, "the file is empty; no initiation rows"},
        DamageCase{"DoubletShortRow", Kind::Doublet, "data NNvalues\n> AA -7.90\n", 2,
                   "a row has 3 fields, not 5 (marker, name, enthalpy, entropy, Gibbs)"},
        DamageCase{"DoubletValue", Kind::Doublet, "data NNvalues\n> AA -7.90 -22.2O -1\n", 2,
                   "'-22.2O' is not a number"},
        DamageCase{"DoubletStepTwice", Kind::Doublet, "data NNvalues\n> AA 1 2 3\n> TT 1 2 3\n",
                   3, "a second row for the step TT"},
        DamageCase{"DoubletNotAStep", Kind::Doublet, "data NNvalues\n> AN 1 2 3\n", 2,
                   "'AN' is not a pair of bases A, C, G, T"},
        DamageCase{"DoubletEleventhStep", Kind::Doublet, kDoubletSteps + "> AA 1 2 3\n", 12,
                   "a row outside a section, or past the end of its section"},
        DamageCase{"DoubletUnknownSection", Kind::Doublet, "data Other\n> symmet 5 5 5\n", 2,
                   "a row outside a section, or past the end of its section"},
        DamageCase{"DoubletSectionTwice", Kind::Doublet,
                   "data NNvalues\n> AA 1 2 3\ndata INIvalues\ndata NNvalues\n", 4,
                   "a second NNvalues section"},
        DamageCase{"DoubletNineSteps", Kind::Doublet, kDoubletSteps.substr(0, kDoubletSteps.find("> GG")), 10,
                   "NNvalues has 9 of the 10 nearest-neighbour rows"},
        DamageCase{"DoubletNoEnds", Kind::Doublet, kDoubletSteps, 11,
                   "INIvalues needs a GC and an AT row"},
        DamageCase{"DoubletOtherEnd", Kind::Doublet, kDoubletSteps + "data INIvalues\n> XX 1 2 3\n",
                   13, "'XX' is not GC or AT"},
        DamageCase{"DoubletNoSymmetry", Kind::Doublet, kDoubletSteps + kDoubletEnds, 14,
                   "no SYMvalues row"},
        DamageCase{"DoubletEmpty", Kind::Doublet, "", 0,
                   "the file is empty; NNvalues has 0 of the 10 nearest-neighbour rows"},
        DamageCase{"SingletWord", Kind::Singlet, "1\n2\nthree\n", 3, "'three' is not a number"},
        DamageCase{"SingletFive", Kind::Singlet, "1\n2\n3\n4\n5\n", 5,
                   "5 values; the singlet model needs eight"},
        DamageCase{"SingletBlank", Kind::Singlet, "\n  \n", 2,
                   "0 values; the singlet model needs eight"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace quintrel
