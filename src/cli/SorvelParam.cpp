// sorvel's command line: the table of known names, defaults and the help text.
#include "cli/SorvelParam.hpp"

namespace quintrel {

using globalparam::TParameterList;
using globalparam::TStatus;

namespace {

// Counts every non-PLOTFILE pair, unknown names and a trailing name without a value included;
// pairs beyond it are skipped silently.
constexpr std::size_t kMaxPairs = 5;

// Slots outside 1 to 5 and kPlotSlot, such as the spare ones, store nothing.
void StoreValue(int Slot, const std::string &Value, TTableparameters &TableParameters) {
    switch (Slot) {
    case 1:
        TableParameters.KEFFileName = Value;
        break;
    case 2:
        TableParameters.ProbeFile = Value;
        break;
    case 3:
        TableParameters.DNAListFileName = Value;
        break;
    case 4:
        TableParameters.GlobalFile = Value;
        break;
    // The value is matched in any letter case, so "sites" gives totalsites. An unrecognised value
    // leaves SitesGlobal as it was, matchonly by default.
    case 5: {
        const std::string format = UpperCase(Value);
        if (format == "MATCH")
            TableParameters.SitesGlobal = TGlobalInfo::matchonly;
        else if (format == "SITES")
            TableParameters.SitesGlobal = TGlobalInfo::totalsites;
        else if (format == "BASES")
            TableParameters.SitesGlobal = TGlobalInfo::totalbases;
        break;
    }
    case globalparam::kPlotSlot:
        TableParameters.PlotFile = Value;
        break;
    default:
        break;
    }
}

} // namespace

// Slots 1 to 4 start tsAbscent so that only the ones SetParams marks tsGiven count as present.
// Slot 5 starts tsDefault because SitesGlobal already has a value.
void SetParameterDefaults(TParameterList &ParameterList, TTableparameters &TableParameters) {
    static const char *const kNames[] = {"KEFDATAFILE", "PROBEFILE", "TARGETLIST", "GLOBALFILE",
                                         "SITESGLOBAL"};
    for (int slot = 1; slot <= 5; ++slot) {
        ParameterList[slot].Parameter = kNames[slot - 1];
        ParameterList[slot].Status = slot == 5 ? TStatus::tsDefault : TStatus::tsAbscent;
    }
    // PLOTFILE gets a name but no default path; an empty PlotFile means no picture is drawn.
    ParameterList[globalparam::kPlotSlot].Parameter = "PLOTFILE";
    TableParameters.GlobalFile = "global.tmp";
    TableParameters.SitesGlobal = TGlobalInfo::matchonly;
}

// For example, "-probefile" becomes "-PROBEFILE" and returns slot 2. Spare slots have empty names,
// so a lone "-" matches slot 6 first.
int CheckParam(const std::string &Param, const TParameterList &ParameterList) {
    const std::string upper = UpperCase(Param);
    for (int slot = globalparam::kFirstSlot; slot <= globalparam::kLastSlot; ++slot)
        if (upper == "-" + ParameterList[slot].Parameter)
            return slot;
    return -1;
}

void SetParams(const TArrayData &Data, TParameterList &ParameterList, bool &ParamCorrect,
               TTableparameters &TableParameters, std::ostream &Out) {
    ParamCorrect = true;
    // -PLOTFILE came after the limit of five pairs and does not count towards it.
    std::size_t pairs = 0;
    // Data alternates name, value. A last name without a value gets slot -1 and is reported as an
    // error, unless the limit was already reached.
    for (std::size_t i = 0; i < Data.size(); i += 2) {
        const bool hasValue = i + 1 < Data.size();
        const int slot = hasValue ? CheckParam(Data[i], ParameterList) : -1;
        // With six ordinary pairs, the sixth is dropped without echo, while a -PLOTFILE pair
        // anywhere is still read.
        if (slot != globalparam::kPlotSlot) {
            if (pairs == kMaxPairs)
                continue;
            ++pairs;
        }
        Out << Data[i];
        // The loop goes on after an error, so every bad name is echoed, not just the first.
        if (slot < 0) {
            ParamCorrect = false;
            Out << "...error\n";
            continue;
        }
        // Set even when a -SITESGLOBAL value is unrecognised; this is the status that decides
        // whether a required parameter is missing.
        ParameterList[slot].Status = TStatus::tsGiven;
        Out << ' ' << Data[i + 1] << " ... OK\n";
        StoreValue(slot, Data[i + 1], TableParameters);
    }
}

void ShowHelp(std::ostream &Out) {
    Out << "Syntax: SORVEL [-parameter] [value]\n"
           "Parameters:\n"
           "-KEFDATAFILE   : File containing KEFresults [required]\n"
           "-PROBEFILE    : File containg the sequences of probes [required]\n"
           "-TARGETLIST   : File containing the path to the target sequences [required]\n"
           "-GLOBALFILE   : File to store the global table of results [required]\n"
           "-SITESGLOBAL  : Format of the report of sites/probe in the global table:\n"
           "                match : Reports 1 or 0 for each probe if it hybridizes or not  \n"
           "                        with a given target [default]\n"
           "                sites : Reports the number of times the probe hybridizes with\n"
           "                        a given target\n"
           "                bases : Reports the sum of complementary bases between the \n"
           "                        probe and the target in all hybrization sites\n";
}

// For example, the arguments a and b give "a b ", and a lone program name gives an empty string.
std::string GetCommandLine(int argc, const char *const argv[]) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        line += argv[i];
        line += ' ';
    }
    return line;
}

} // namespace quintrel
