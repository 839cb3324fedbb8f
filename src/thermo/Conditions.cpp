// Ranges and combinations of the solution conditions, and the names of the
// corrections.
#include "thermo/Conditions.hpp"

#include "text/Errors.hpp"
#include "text/TextUtils.hpp"

#include <array>
#include <cmath>
#include <utility>

namespace quintrel {

namespace {

// The lookups below compare names byte for byte, so "Standard" finds nothing.
constexpr std::array<std::pair<std::string_view, TSaltCorrection>, 4> kSaltNames{{
    {"standard", TSaltCorrection::scStandard},
    {"santalucia2004", TSaltCorrection::scSantaLucia2004},
    {"owczarzy2004", TSaltCorrection::scOwczarzy2004},
    {"owczarzy2008", TSaltCorrection::scOwczarzy2008},
}};

constexpr std::array<std::pair<std::string_view, TFormamideCorrection>, 2> kFormamideNames{{
    {"linear", TFormamideCorrection::fcLinear},
    {"blake1996", TFormamideCorrection::fcBlake1996},
}};

std::string Number(double Value) {
    // %g keeps messages short: 0.0001 prints as "0.0001", and 1e-5 prints as "1e-05".
    return FormatReal("%g", Value);
}

[[noreturn]] void Refuse(const char *Parameter, const std::string &Why) {
    throw UsageError(std::string("-") + Parameter + ": " + Why);
}

void CheckPercent(const char *Parameter, double Value) {
    // The test is written negated so that NaN, which fails every comparison, is refused as well;
    // the other checks here follow the same pattern.
    if (!(Value >= 0.0 && Value <= 100.0))
        Refuse(Parameter, Number(Value) + " % is outside 0 to 100 %");
}

void CheckBelowFloor(const char *Parameter, const std::string &What, double Value, double Floor,
                     const char *Term) {
    if (Value < Floor)
        Refuse(Parameter, What + Number(Value) + " mol/L is below " + Number(Floor) +
                              " mol/L, where the " + Term + " breaks down");
}

void CheckCations(const TConditions &c) {
    const bool owczarzy2008 = c.SaltCorrection == TSaltCorrection::scOwczarzy2008;
    // The sign of Mg and dNTP is checked first, so the tests below can compare against zero.
    if (!(c.Mg >= 0.0))
        Refuse("MG", "'" + Number(c.Mg) + "' is not a concentration of 0 or more in mol/L");
    if (!(c.DNTP >= 0.0))
        Refuse("DNTP", "'" + Number(c.DNTP) + "' is not a concentration of 0 or more in mol/L");
    if (c.Mg > 0.0 && !owczarzy2008)
        Refuse("MG", "only -SALTCORRECTION owczarzy2008 takes Mg2+, not " +
                         std::string(SaltCorrectionName(c.SaltCorrection)));
    if (c.DNTP > 0.0 && !(c.Mg > 0.0))
        Refuse("DNTP", "dNTP matter only as they bind Mg2+, and -MG is 0");
    // Na may be 0 only with owczarzy2008 and some Mg2+, because every other correction takes the
    // logarithm of Na.
    if (!(c.Na >= 0.0) || (c.Na == 0.0 && !(owczarzy2008 && c.Mg > 0.0)))
        Refuse("NA", "'" + Number(c.Na) + "' is not a positive concentration in mol/L" +
                         (c.Na == 0.0 ? ": only -SALTCORRECTION owczarzy2008 with -MG goes "
                                        "without monovalent ions"
                                      : ""));
    // For example, Mg 0.002 with DNTP 0.002 leaves no free Mg2+, and with Na at 0 there are no
    // cations at all.
    if (c.Na == 0.0 && FreeMg(c) == 0.0)
        Refuse("DNTP", Number(c.DNTP) + " mol/L of dNTP bind all of the " + Number(c.Mg) +
                           " mol/L of Mg2+, and -NA is 0: no cations are left");
    // The floor applies to Na only when the chosen form takes its logarithm; in the Mg2+-only form
    // of 2008, Na may be lower.
    if (UsesMonovalent(c))
        CheckBelowFloor("NA", "", c.Na, LowestCation, "salt correction");
    // The mixed and Mg2+ forms take the logarithm of free Mg2+, so that is what must reach the
    // floor.
    if (owczarzy2008 && MagnesiumRegime(c) != TMagnesiumRegime::mrMonovalent)
        CheckBelowFloor("MG", "free Mg2+ (-MG less -DNTP) of ", FreeMg(c), LowestCation,
                        "salt correction");
}

} // namespace

double FreeMg(const TConditions &Conditions) {
    // Mg 0.003 with DNTP 0.0008 gives 0.0022; any DNTP at or above Mg gives 0.
    return Conditions.Mg > Conditions.DNTP ? Conditions.Mg - Conditions.DNTP : 0.0;
}

TMagnesiumRegime MagnesiumRegime(const TConditions &Conditions) {
    const double mg = FreeMg(Conditions);
    // The negated test also sends NaN to the monovalent form.
    if (!(mg > 0.0))
        return TMagnesiumRegime::mrMonovalent;
    if (!(Conditions.Na > 0.0))
        return TMagnesiumRegime::mrMagnesium;
    // Free Mg 0.0015 with Na 0.05 gives 0.0387 / 0.05 = 0.775, which is mixed. A ratio of exactly
    // 0.22 is mixed, and exactly 6 is Mg2+ only.
    const double ratio = std::sqrt(mg) / Conditions.Na;
    if (ratio < 0.22)
        return TMagnesiumRegime::mrMonovalent;
    return ratio < 6.0 ? TMagnesiumRegime::mrMixed : TMagnesiumRegime::mrMagnesium;
}

bool UsesMonovalent(const TConditions &Conditions) {
    // Every correction except owczarzy2008 uses Na; owczarzy2008 uses it outside the Mg2+-only
    // regime.
    return Conditions.SaltCorrection != TSaltCorrection::scOwczarzy2008 ||
           MagnesiumRegime(Conditions) != TMagnesiumRegime::mrMagnesium;
}

void CheckStrandConc(double Conc) {
    // A zero or negative value gets its own message before the floor is checked.
    if (!(Conc > 0.0))
        Refuse("CONC", "'" + Number(Conc) + "' is not a positive concentration in mol/L");
    CheckBelowFloor("CONC", "", Conc, LowestStrandConc, "strand term");
}

void CheckOwnSodiumTerm(const TConditions &Conditions, std::string_view Model) {
    // Any correction other than the standard one is refused.
    if (Conditions.SaltCorrection != TSaltCorrection::scStandard)
        Refuse("SALTCORRECTION", "the " + std::string(Model) +
                                     " model has a sodium term of its own; " +
                                     std::string(SaltCorrectionName(Conditions.SaltCorrection)) +
                                     " corrects the nearest-neighbour models DOUBLET and MISMATCH");
}

void CheckConditions(const TConditions &Conditions) {
    // The cations are checked first, so their message is the one given when several values are out
    // of range.
    CheckCations(Conditions);
    CheckPercent("FORMAMIDE", Conditions.Formamide);
    CheckPercent("DMSO", Conditions.DMSO);
    if (!(Conditions.DMSOFactor >= 0.0))
        Refuse("DMSOFACTOR", Number(Conditions.DMSOFactor) + " is below 0 degrees C per %");
    // Temperature is checked only when it is given; -273.15 itself is refused.
    if (Conditions.Temperature && !(*Conditions.Temperature > -273.15))
        Refuse("TEMPERATURE",
               Number(*Conditions.Temperature) + " degrees C is at or below absolute zero");
}

std::string_view SaltCorrectionName(TSaltCorrection Correction) {
    for (const auto &[name, value] : kSaltNames)
        if (value == Correction)
            return name;
    // A value missing from the table gives an empty view.
    return {};
}

std::string_view FormamideCorrectionName(TFormamideCorrection Correction) {
    for (const auto &[name, value] : kFormamideNames)
        if (value == Correction)
            return name;
    return {};
}

std::optional<TSaltCorrection> SaltCorrectionNamed(std::string_view Name) {
    for (const auto &[name, value] : kSaltNames)
        if (name == Name)
            return value;
    // An unknown name gives no value, and the caller decides on the message.
    return std::nullopt;
}

std::optional<TFormamideCorrection> FormamideCorrectionNamed(std::string_view Name) {
    for (const auto &[name, value] : kFormamideNames)
        if (name == Name)
            return value;
    return std::nullopt;
}

} // namespace quintrel
