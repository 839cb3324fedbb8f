// One oligo evaluated under the parameters of the `oligo` command: the model
// made from them and the fields the command prints, for the command and for
// the Python module alike.
#pragma once

#include "cli/OligoParam.hpp"
#include "thermo/OligoModel.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quintrel {

// The model chosen, with its energy files: those given, else the shipped ones
// from `DataFolder`, or where the programs find them when it is empty.
// IoError naming an energy file that cannot be read.
std::unique_ptr<TOligoclass> MakeOligoModel(const TOligoParameters &Parameters,
                                            const std::string &DataFolder = {});

// Name and printed value of each field, in print order: sequence, length,
// gc_fraction (3 decimals), enthalpy, entropy, gibbs, tm (4 decimals).
using TOligoFields = std::vector<std::pair<std::string, std::string>>;

TOligoFields EvaluateOligo(const TOligoParameters &Parameters,
                           const std::string &DataFolder = {});

} // namespace quintrel
