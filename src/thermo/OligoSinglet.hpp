// Single-base model: a constant entropy per base, an enthalpy from per-pair
// temperatures plus eight nearest-neighbour corrections read from a small
// parameter file, and a melting temperature with a length- and
// composition-dependent initiation and a linear sodium correction.
#pragma once

#include "thermo/OligoModel.hpp"

#include <array>
#include <string>

namespace quintrel {

// Correction parameters DG[1..8] at indices 0..7, cal/mol.
using ArraydGvalues = std::array<double, 8>;

class TOligoSinglet : public TOligoclass {
public:
    // Pair temperatures of A.T and G.C, kelvin.
    static constexpr double TAT = 338.35555595257983;
    static constexpr double TGC = 380.97379479347364;
    // Initiation coefficients, cal/mol.
    static constexpr float H1 = 7945.5f;
    static constexpr float H2 = -3413.0f;
    static constexpr float H3 = -201.0f;

    // Reads the parameter file at once: IoError when it cannot be read,
    // InputError for a line that does not start with a number.
    explicit TOligoSinglet(const std::string &FileSrc);

    // The first number of each line, up to eight lines.
    void ReadEnergies() override;
    // One value per line in scientific notation; on failure the file name is
    // cleared and nothing is reported.
    void SaveEnergies() override;
    double GetEntropy() override;  // cal/(K mol)
    double GetEnthalpy() override; // kcal/mol
    double GetGibbs() override;    // kcal/mol at Temperature
    double GetTm() override;       // degrees Celsius

    const std::string &EnergyFileSrc() const { return FEnergyFileSrc; }
    void SetEnergyFileSrc(const std::string &Value) { FEnergyFileSrc = Value; }
    const ArraydGvalues &DG() const { return FDG; }
    void SetDG(const ArraydGvalues &Value) { FDG = Value; }
    double SBP() const { return FSBP; }
    void SetSBP(double Value) { FSBP = Value; }
    double Temperature() const { return FTemperature; }
    void SetTemperature(double Value) { FTemperature = Value; }

private:
    std::string FEnergyFileSrc;
    ArraydGvalues FDG{};
    double FSBP = -24.85;       // entropy per base, cal/(K mol)
    double FTemperature = 25.0; // degrees Celsius, for the free energy
};

} // namespace quintrel
