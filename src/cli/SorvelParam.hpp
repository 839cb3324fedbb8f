// Command-line parameters of the results parser: the table of known names,
// their defaults, the reading of name/value pairs and the help text.
#pragma once

#include "results/TableParameters.hpp"
#include "text/TextUtils.hpp"

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

namespace quintrel {
namespace globalparam {

enum class TStatus : std::uint8_t { tsDefault, tsGiven, tsAbscent, tsError };

struct TParameterStatus {
    std::string Parameter; // upper case, without the dash; empty in spare slots
    TStatus Status = TStatus::tsDefault;
};

// Slots 1 to 11 (index 0 unused): 1 KEFDATAFILE, 2 PROBEFILE, 3 TARGETLIST,
// 4 GLOBALFILE, 5 SITESGLOBAL; 6 to 10 spare; 11 PLOTFILE, the last so that
// the lone "-" still names spare slot 6.
constexpr int kFirstSlot = 1;
constexpr int kLastSlot = 11;
constexpr int kPlotSlot = 11;
using TParameterList = std::array<TParameterStatus, kLastSlot + 1>;

} // namespace globalparam

// Names and statuses of slots 1 to 5; GlobalFile "global.tmp", SitesGlobal matchonly.
void SetParameterDefaults(globalparam::TParameterList &ParameterList,
                          TTableparameters &TableParameters);

// Slot (1..11) whose "-" + name equals `Param` in any letter case, or -1.
int CheckParam(const std::string &Param, const globalparam::TParameterList &ParameterList);

// Reads at most five name/value pairs from `Data` (names at positions 0, 2,
// ..., 8) and, besides them, any -PLOTFILE pair, echoing each name on `Out`:
// "<name> <value> ... OK" or, for an unknown name or a name without a value
// after it, "<name>...error" (then `ParamCorrect` becomes false). A later
// value of the same name wins; an unknown -SITESGLOBAL value is ignored.
void SetParams(const TArrayData &Data, globalparam::TParameterList &ParameterList,
               bool &ParamCorrect, TTableparameters &TableParameters, std::ostream &Out);

void ShowHelp(std::ostream &Out);

// The arguments after the program name, each followed by one blank.
std::string GetCommandLine(int argc, const char *const argv[]);

} // namespace quintrel
