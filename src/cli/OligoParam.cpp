// oligo's command line: names, defaults and checks of its parameters.
#include "cli/OligoParam.hpp"

#include "cli/ConditionParam.hpp"
#include "sequence/Iupac.hpp"
#include "text/Errors.hpp"
#include "text/ParseReal.hpp"
#include "text/TextUtils.hpp"

#include <string_view>

namespace quintrel {

namespace {

// Bases and IUPAC ambiguity letters, upper case after folding.
std::string ReadStrand(const std::string &Name, const std::string &Value) {
    // Upper-cases first, so "acgt" is stored as "ACGT". The first loop scans the whole string for
    // letters IupacBases does not know before the second looks for ambiguity letters, so for "NAX"
    // the error names 'X', not 'N'. Length is checked last. An empty value passes all three checks
    // and is stored empty, which later reads as not given.
    std::string strand = UpperCase(Value);
    for (char c : strand)
        if (IupacBases(c).empty())
            throw UsageError("-" + Name + ": '" + std::string(1, c) +
                             "' is not a base letter in '" + Value + "'");
    for (char c : strand)
        if (IupacBases(c).size() != 1)
            throw UsageError("-" + Name + ": '" + std::string(1, c) + "' in '" + Value +
                             "' is an ambiguity letter: the models have parameters for A, C, G "
                             "and T only");
    if (strand.size() > MaxOligoLength)
        throw UsageError("-" + Name + ": " + std::to_string(strand.size()) + " bases, at most " +
                         std::to_string(MaxOligoLength) + " are allowed");
    return strand;
}

// 0 is taken here: whether a correction can do without monovalent ions is
// CheckConditions' to say.
double ReadSodium(const std::string &Value) {
    // Uses the same parser as kef's -NA, but here 0 is accepted whether or not -MG is given.
    double number = 0.0;
    if (!ParseReal(Value, number) || number < 0.0)
        throw UsageError("-NA: '" + Value + "' is not a positive concentration in mol/L");
    return number;
}

double ReadConcentration(const std::string &Name, const std::string &Value) {
    double number = 0.0;
    // !(number > 0) refuses 0, negative values and NaN; Name is used only in the message.
    if (!ParseReal(Value, number) || !(number > 0.0))
        throw UsageError("-" + Name + ": '" + Value + "' is not a positive concentration in mol/L");
    return number;
}

// Matching ignores letter case; the error quotes the value as typed.
TModel ReadModel(const std::string &Value) {
    const std::string name = UpperCase(Value);
    if (name == "EMPIRICAL")
        return TModel::Empirical;
    if (name == "SINGLET")
        return TModel::NNSinglet;
    if (name == "DOUBLET")
        return TModel::NNDoublet;
    if (name == "MISMATCH")
        return TModel::NNMismatch;
    throw UsageError("-MODEL: '" + Value + "' is not EMPIRICAL, SINGLET, DOUBLET or MISMATCH");
}

// Name arrives upper case and without its '-'. The fixed names are tried first, so IsConditionName
// and StoreCondition see only the rest. A repeated name overwrites the earlier value.
void StoreValue(TOligoParameters &p, const std::string &Name, const std::string &Value) {
    if (Name == "SEQUENCE")
        p.Sequence = ReadStrand(Name, Value);
    else if (Name == "MODEL")
        p.Model = ReadModel(Value);
    else if (Name == "NA")
        p.Conditions.Na = ReadSodium(Value);
    else if (Name == "CONC")
        p.Conc = ReadConcentration(Name, Value);
    else if (Name == "TARGET")
        p.Target = ReadStrand(Name, Value);
    else if (Name == "ENERGYFILE")
        p.EnergyFile = Value;
    else if (Name == "INITFILE")
        p.InitFile = Value;
    else if (IsConditionName(Name)) {
        const std::string expected = StoreCondition(Name, Value, p.Conditions);
        if (!expected.empty())
            throw UsageError("-" + Name + ": '" + Value + "' is not " + expected);
    } else
        throw UsageError("unknown parameter '-" + Name + "'");
}

// Parameters that only some models take.
void CheckAgainstModel(const TOligoParameters &p) {
    // Runs after every pair is read, so the order of names on the command line does not change the
    // outcome. The first failing rule is thrown: -MODEL SINGLET without -ENERGYFILE stops at the
    // SINGLET rule, and a 5-base -TARGET against a 6-base -SEQUENCE stops at the length rule.
    if (p.Sequence.empty())
        throw UsageError("-SEQUENCE is required");
    if (p.Model != TModel::NNMismatch && !p.Target.empty())
        throw UsageError("-TARGET applies to the MISMATCH model only");
    if (p.Model != TModel::NNMismatch && !p.InitFile.empty())
        throw UsageError("-INITFILE applies to the MISMATCH model only");
    if (p.Model == TModel::Empirical && !p.EnergyFile.empty())
        throw UsageError("-ENERGYFILE does not apply to the EMPIRICAL model");
    if (p.Model == TModel::NNSinglet && p.EnergyFile.empty())
        throw UsageError("the SINGLET model needs -ENERGYFILE");
    // An empty Target means none was given, so only a given target has to match the sequence
    // length.
    if (!p.Target.empty() && p.Target.size() != p.Sequence.size())
        throw UsageError("-TARGET has " + std::to_string(p.Target.size()) + " bases, -SEQUENCE " +
                         std::to_string(p.Sequence.size()));
    // Checked last, so a one-base sequence that has another fault reports that fault first.
    if (p.Sequence.size() < 2)
        throw UsageError("-SEQUENCE: '" + p.Sequence +
                         "' is a single base; a duplex needs 2 or more");
}

// The spelling used in messages, the same words ReadModel accepts. The trailing return serves only
// a value outside the four enumerators.
const char *ModelName(TModel Model) {
    switch (Model) {
    case TModel::Empirical:
        return "EMPIRICAL";
    case TModel::NNSinglet:
        return "SINGLET";
    case TModel::NNDoublet:
        return "DOUBLET";
    case TModel::NNMismatch:
        return "MISMATCH";
    }
    return "";
}

// Corrections of the salt and a temperature for the free energy need a
// nearest-neighbour duplex; the empirical and single-base models have
// formulas of their own.
void CheckConditionsAgainstModel(const TOligoParameters &p) {
    // The checks common to all models come first; strand concentration is checked for every model
    // except EMPIRICAL.
    CheckConditions(p.Conditions);
    if (p.Model != TModel::Empirical)
        CheckStrandConc(p.Conc);
    // DOUBLET and MISMATCH take every condition; only EMPIRICAL and SINGLET go on to the
    // model-specific sodium check and the temperature refusal.
    if (p.Model == TModel::NNDoublet || p.Model == TModel::NNMismatch)
        return;
    CheckOwnSodiumTerm(p.Conditions, ModelName(p.Model));
    // Refused whenever Conditions.Temperature tests true.
    if (p.Conditions.Temperature)
        throw UsageError(std::string("-TEMPERATURE: the ") + ModelName(p.Model) +
                         " model's melting temperature is not that of a two-state duplex of "
                         "known enthalpy and entropy; DOUBLET and MISMATCH give the free energy "
                         "and the fraction bound");
}

} // namespace

// Tokens alternate name and value. A name must be '-' plus at least one more character. A value is
// taken by position, so "-NA" "-1" reaches ReadSodium and is refused there rather than being read
// as a name. The model checks run only after all tokens are stored.
TOligoParameters ReadOligoParameters(const std::vector<std::string> &Tokens) {
    TOligoParameters p;
    for (std::size_t i = 0; i < Tokens.size(); i += 2) {
        const std::string &token = Tokens[i];
        if (token.size() < 2 || token[0] != '-')
            throw UsageError("expected a parameter name such as -SEQUENCE, found '" + token + "'");
        if (i + 1 == Tokens.size())
            throw UsageError("parameter " + token + " has no value");
        // The name is upper-cased after its '-' is dropped, so StoreValue compares against
        // upper-case names only.
        StoreValue(p, UpperCase(token.substr(1)), Tokens[i + 1]);
    }
    CheckAgainstModel(p);
    CheckConditionsAgainstModel(p);
    return p;
}

void ShowOligoHelp(std::ostream &out) {
    // Fixed text; like kef's help, it is not generated from the names StoreValue accepts.
    out << "Syntax: oligo -SEQUENCE bases [-parameter value] ...\n"
           "Evaluates one oligonucleotide under one thermodynamic model.\n"
           "Parameters (names in any letter case):\n"
           "-SEQUENCE   : the oligo, 5'->3', 2 to 254 bases A, C, G, T [required]\n"
           "-MODEL      : EMPIRICAL, SINGLET, DOUBLET or MISMATCH [default DOUBLET]\n"
           "-NA         : monovalent cations (Na+, K+), mol/L [default 0.115]\n"
           "-CONC       : strand concentration, mol/L [default 0.001]\n"
           "-TARGET     : MISMATCH only: the target strand, 5'->3', same length as the\n"
           "              oligo [default its perfect reverse complement]\n"
           "-ENERGYFILE : energy file for DOUBLET or MISMATCH instead of the shipped one;\n"
           "              parameter file of SINGLET [required for SINGLET]\n"
           "-INITFILE   : MISMATCH only: initiation file instead of the shipped one\n"
           "-MG         : Mg2+, mol/L; needs -SALTCORRECTION owczarzy2008 [default 0]\n"
           "-DNTP       : dNTP, mol/L; free Mg2+ is -MG less -DNTP [default 0]\n"
           "-SALTCORRECTION : standard, santalucia2004, owczarzy2004 or owczarzy2008\n"
           "              (DOUBLET and MISMATCH) [default standard]\n"
           "-FORMAMIDE  : formamide, % v/v [default 0]\n"
           "-FORMAMIDECORRECTION : linear (0.65 C per %) or blake1996 [default linear]\n"
           "-DMSO       : DMSO, % v/v [default 0]\n"
           "-DMSOFACTOR : degrees C per % of DMSO [default 0.75]\n"
           "-TEMPERATURE : degrees C; adds gibbs_t and bound (DOUBLET and MISMATCH)\n"
           "Output: one line per value, key and value separated by a tab:\n"
           "sequence, length, gc_fraction, enthalpy (kcal/mol), entropy (cal/(K mol)),\n"
           "gibbs (kcal/mol), tm (degrees Celsius); with -TEMPERATURE also gibbs_t\n"
           "(kcal/mol at that temperature) and bound (fraction of strands bound).\n";
}

} // namespace quintrel
