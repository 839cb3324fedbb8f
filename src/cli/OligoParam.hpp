// Command-line parameters of the `oligo` command: name/value pairs, each name
// a dash and the parameter name in any letter case.
#pragma once

#include "thermo/Conditions.hpp"
#include "thermo/OligoModel.hpp"

#include <ostream>
#include <string>
#include <vector>

namespace quintrel {

struct TOligoParameters {
    std::string Sequence; // 5'->3', upper case
    TModel Model = TModel::NNDoublet;
    TConditions Conditions; // -NA and the other solution conditions
    double Conc = 0.001;    // mol/L
    std::string Target;     // mismatch model only; empty: the perfect reverse complement
    std::string EnergyFile; // empty: the shipped file of the model
    std::string InitFile;   // empty: the shipped initiation file
};

// Reads the tokens that follow the program name. UsageError, with a message
// naming the parameter, for an unknown name, a missing or bad value, a
// missing -SEQUENCE, a sequence that no model can compute (shorter than a
// duplex, or with letters other than A, C, G, T), conditions out of range
// (CheckConditions) or a parameter the chosen model does not take.
TOligoParameters ReadOligoParameters(const std::vector<std::string> &Tokens);

void ShowOligoHelp(std::ostream &out);

} // namespace quintrel
