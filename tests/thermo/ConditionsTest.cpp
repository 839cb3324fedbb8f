// Tests of thermo/Conditions: ranges, combinations and the Mg2+ regimes.
#include "thermo/Conditions.hpp"

#include "text/Errors.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace quintrel {
namespace {

// Builds default conditions with the owczarzy2008 salt correction and the given Na+, Mg2+ and dNTP
// concentrations in mol/L.
TConditions Owczarzy2008(double Na, double Mg, double DNTP = 0.0) {
    TConditions c;
    c.SaltCorrection = TSaltCorrection::scOwczarzy2008;
    c.Na = Na;
    c.Mg = Mg;
    c.DNTP = DNTP;
    return c;
}

// Each case changes default conditions in one way and expects a UsageError whose message starts
// with the option it names.
TEST(ConditionsTest, RefusesWhatNoCorrectionCanComputeNamingTheParameter) {
    const struct {
        const char *what;
        std::function<void(TConditions &)> set;
        const char *message;
    } cases[] = {
        {"no sodium", [](TConditions &c) { c.Na = 0.0; }, "-NA: '0' is not a positive"},
        {"negative sodium", [](TConditions &c) { c.Na = -0.1; }, "-NA: '-0.1'"},
        {"vanishing sodium", [](TConditions &c) { c.Na = 1e-300; }, "-NA: 1e-300 mol/L is below"},
        {"Mg without its correction", [](TConditions &c) { c.Mg = 0.0015; },
         "-MG: only -SALTCORRECTION owczarzy2008 takes Mg2+, not standard"},
        {"dNTP without Mg", [](TConditions &c) { c.DNTP = 0.0008; }, "-DNTP: dNTP matter only"},
        {"negative Mg", [](TConditions &c) { c = Owczarzy2008(0.05, -1.0); }, "-MG: '-1'"},
        {"dNTP bind all Mg, no Na", [](TConditions &c) { c = Owczarzy2008(0.0, 0.001, 0.002); },
         "-DNTP: 0.002 mol/L"},
        {"vanishing free Mg alone", [](TConditions &c) { c = Owczarzy2008(0.0, 0.0010001, 0.001); },
         "-MG: free Mg2+"},
        {"no sodium and no Mg", [](TConditions &c) { c = Owczarzy2008(0.0, 0.0); }, "-NA: '0'"},
        {"formamide over 100 %", [](TConditions &c) { c.Formamide = 120; }, "-FORMAMIDE: 120 %"},
        {"negative DMSO", [](TConditions &c) { c.DMSO = -1; }, "-DMSO: -1 %"},
        {"negative DMSO factor", [](TConditions &c) { c.DMSOFactor = -0.5; }, "-DMSOFACTOR"},
        {"absolute zero", [](TConditions &c) { c.Temperature = -273.15; }, "-TEMPERATURE"},
    };
    for (const auto &k : cases) {
        TConditions c;
        k.set(c);
        try {
            CheckConditions(c);
            ADD_FAILURE() << "accepted " << k.what;
        } catch (const UsageError &e) {
            // rfind from position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(std::string(e.what()).rfind(k.message, 0), 0u) << k.what << ": " << e.what();
        }
    }
    // The strand concentration must be positive and not vanishingly small.
    EXPECT_THROW(CheckStrandConc(1e-300), UsageError);
    EXPECT_THROW(CheckStrandConc(0.0), UsageError);
    EXPECT_NO_THROW(CheckStrandConc(2.5e-7));
}

TEST(ConditionsTest, AcceptsTheBuffersOfTheField) {
    TConditions fish; // FISH: 0.9 M NaCl, 35 % formamide, 46 C
    fish.Na = 0.9;
    fish.Formamide = 35;
    fish.FormamideCorrection = TFormamideCorrection::fcBlake1996;
    fish.Temperature = 46;
    TConditions gcRich;
    gcRich.DMSO = 10;
    gcRich.DMSOFactor = 0.6;
    // These cover defaults, Mg2+ partly bound by dNTP, Mg2+ with no Na+, and Na+ alone under
    // owczarzy2008.
    for (const TConditions &c : {TConditions{}, Owczarzy2008(0.05, 0.0015, 0.0008),
                                 Owczarzy2008(0.0, 0.0015), Owczarzy2008(0.05, 0.0), fish, gcRich})
        EXPECT_NO_THROW(CheckConditions(c));
}

// The regime is chosen by sqrt(free Mg)/[Na+]: below 0.22 it is monovalent, up to 6 it is mixed,
// and above 6 it is magnesium. For example, sqrt(1.2e-4)/0.05 = 0.219 while sqrt(1.22e-4)/0.05 =
// 0.221, and 0.0899 gives 5.997 while 0.0901 gives 6.003. With no Na+, the regime is always
// magnesium.
TEST(ConditionsTest, RatioOfMgToMonovalentIonsChoosesTheRegime) {
    // sqrt[Mg]/[Na+] with 0.05 M Na+: 0.22 at Mg 1.21e-4 M, 6 at Mg 0.09 M.
    const struct {
        double na, mg, dntp;
        TMagnesiumRegime regime;
    } cases[] = {
        {0.05, 0.0, 0.0, TMagnesiumRegime::mrMonovalent},
        {0.05, 1.2e-4, 0.0, TMagnesiumRegime::mrMonovalent},
        {0.05, 1.22e-4, 0.0, TMagnesiumRegime::mrMixed},
        {0.05, 0.0015, 0.0008, TMagnesiumRegime::mrMixed},
        {0.05, 0.0015, 0.0015, TMagnesiumRegime::mrMonovalent}, // all bound by dNTP
        {0.05, 0.0899, 0.0, TMagnesiumRegime::mrMixed},
        {0.05, 0.0901, 0.0, TMagnesiumRegime::mrMagnesium},
        {0.0, 0.0015, 0.0, TMagnesiumRegime::mrMagnesium},
    };
    for (const auto &k : cases) {
        const TConditions c = Owczarzy2008(k.na, k.mg, k.dntp);
        EXPECT_EQ(MagnesiumRegime(c), k.regime) << k.na << " " << k.mg << " " << k.dntp;
        // Monovalent ions are used in every regime except magnesium.
        EXPECT_EQ(UsesMonovalent(c), k.regime != TMagnesiumRegime::mrMagnesium);
    }
    // Free Mg2+ is the total minus dNTP, here 0.0015 − 0.0008, and it stops at 0 when dNTP exceed
    // the Mg2+.
    EXPECT_DOUBLE_EQ(FreeMg(Owczarzy2008(0.05, 0.0015, 0.0008)), 0.0007);
    EXPECT_EQ(FreeMg(Owczarzy2008(0.05, 0.0015, 0.002)), 0.0);
}

TEST(ConditionsTest, CorrectionNamesRoundTrip) {
    // Each name converts back to its own value, and an unknown name converts to false.
    for (auto s : {TSaltCorrection::scStandard, TSaltCorrection::scSantaLucia2004,
                   TSaltCorrection::scOwczarzy2004, TSaltCorrection::scOwczarzy2008})
        EXPECT_EQ(SaltCorrectionNamed(SaltCorrectionName(s)), s);
    for (auto f : {TFormamideCorrection::fcLinear, TFormamideCorrection::fcBlake1996})
        EXPECT_EQ(FormamideCorrectionNamed(FormamideCorrectionName(f)), f);
    EXPECT_FALSE(SaltCorrectionNamed("owczarzy"));
    // Names are matched exactly, including case.
    EXPECT_FALSE(FormamideCorrectionNamed("Linear")); // the command lines fold case first
}

} // namespace
} // namespace quintrel
