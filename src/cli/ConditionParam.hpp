// The solution-condition parameters that oligo and kef share: -MG, -DNTP,
// -SALTCORRECTION, -FORMAMIDE, -FORMAMIDECORRECTION, -DMSO, -DMSOFACTOR and
// -TEMPERATURE. (-NA and -CONC each program reads as it always has.)
#pragma once

#include "thermo/Conditions.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quintrel {

// The names, upper case, without the dash.
inline constexpr std::array<std::string_view, 8> ConditionNames{
    "MG",   "DNTP",       "SALTCORRECTION", "FORMAMIDE", "FORMAMIDECORRECTION",
    "DMSO", "DMSOFACTOR", "TEMPERATURE"};

bool IsConditionName(std::string_view UpperName);

// Stores `Value` for the condition `UpperName` (one of ConditionNames).
// Returns what a good value looks like when it does not fit, empty when
// stored. Words are matched in any letter case.
std::string StoreCondition(std::string_view UpperName, std::string_view Value,
                           TConditions &Conditions);

} // namespace quintrel
