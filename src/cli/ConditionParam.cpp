// Reading of the shared condition parameters.
#include "cli/ConditionParam.hpp"

#include "text/ParseReal.hpp"

#include <algorithm>
#include <cctype>

namespace quintrel {

namespace {

// Each byte is cast to unsigned char before tolower, which keeps bytes above 127 defined; the
// input is left untouched.
std::string LowerCase(std::string_view Text) {
    std::string lower(Text);
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Stores a number within [Low, High]; `Expected` otherwise.
std::string StoreIn(std::string_view Value, double Low, double High, double &Field,
                    const char *Expected) {
    double number = 0.0;
    // Both bounds are inclusive. On a parse failure or an out-of-range number, Field keeps its old
    // value and the text describing a good value is returned.
    if (!ParseReal(Value, number) || number < Low || number > High)
        return Expected;
    Field = number;
    return {};
}

// Used as the upper bound where a condition has no maximum, so any parsed number below it passes.
constexpr double kNoLimit = 1e300;

} // namespace

bool IsConditionName(std::string_view UpperName) {
    return std::find(ConditionNames.begin(), ConditionNames.end(), UpperName) !=
           ConditionNames.end();
}

std::string StoreCondition(std::string_view UpperName, std::string_view Value,
                           TConditions &Conditions) {
    TConditions &c = Conditions;
    if (UpperName == "MG")
        return StoreIn(Value, 0.0, kNoLimit, c.Mg, "a concentration in mol/L of 0 or more");
    if (UpperName == "DNTP")
        return StoreIn(Value, 0.0, kNoLimit, c.DNTP, "a concentration in mol/L of 0 or more");
    if (UpperName == "FORMAMIDE")
        return StoreIn(Value, 0.0, 100.0, c.Formamide, "a percentage (v/v) from 0 to 100");
    if (UpperName == "DMSO")
        return StoreIn(Value, 0.0, 100.0, c.DMSO, "a percentage (v/v) from 0 to 100");
    if (UpperName == "DMSOFACTOR")
        return StoreIn(Value, 0.0, kNoLimit, c.DMSOFactor, "degrees C per % of 0 or more");
    if (UpperName == "TEMPERATURE") {
        double t = 0.0;
        // Parsed into a local so the optional Temperature is set only on success. StoreIn accepts
        // -273.15 itself because its bounds are inclusive, so the next line refuses it, making the
        // lower limit exclusive.
        const std::string bad =
            StoreIn(Value, -273.15, kNoLimit, t, "degrees C above -273.15 (absolute zero)");
        if (bad.empty() && t == -273.15)
            return "degrees C above -273.15 (absolute zero)";
        if (bad.empty())
            c.Temperature = t;
        return bad;
    }
    if (UpperName == "SALTCORRECTION") {
        const std::optional<TSaltCorrection> s = SaltCorrectionNamed(LowerCase(Value));
        if (!s)
            return "standard, santalucia2004, owczarzy2004 or owczarzy2008";
        c.SaltCorrection = *s;
        return {};
    }
    // Every other name falls through to here. Given the precondition that UpperName is one of
    // ConditionNames, the only one left is FORMAMIDECORRECTION.
    const std::optional<TFormamideCorrection> f = FormamideCorrectionNamed(LowerCase(Value));
    if (!f)
        return "linear or blake1996";
    c.FormamideCorrection = *f;
    return {};
}

} // namespace quintrel
