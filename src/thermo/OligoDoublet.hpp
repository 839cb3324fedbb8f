// Watson-Crick nearest-neighbour model of a perfectly paired duplex, with its
// plain-text energy file (ten nearest-neighbour rows, two initiation rows and
// a symmetry correction).
#pragma once

#include "thermo/OligoModel.hpp"
#include "thermo/SaltCorrection.hpp"

#include <array>
#include <string>

namespace quintrel {

struct TEnergies {
    double Enthalpy = 0.0; // kcal/mol
    double Entropy = 0.0;  // cal/(K mol)
    double Gibbs = 0.0;    // kcal/mol
};

struct TNNEnergies {
    std::string NN; // dinucleotide naming the class, e.g. "AA" for AA/TT
    double Enthalpy = 0.0;
    double Entropy = 0.0;
    double Gibbs = 0.0;
};

// Rows 1..10 of the file at indices 0..9.
using TableNNenergies = std::array<TNNEnergies, 10>;

struct TInitEnergies {
    TEnergies GCEnd; // initiation of a duplex end closed by G.C
    TEnergies ATEnd; // initiation of a duplex end closed by A.T
};

class TOligoDoublet : public TOligoclass {
public:
    // Reads the energy file at once. A file that cannot be opened or read
    // leaves every table at zero (see ReadError); a value that is not a
    // number throws InputError.
    explicit TOligoDoublet(const std::string &FileSrc);

    void OligoComposition() override;
    void ReadEnergies() override;
    // Writes the tables back in the file's own layout; IoError on failure.
    void SaveEnergies() override;
    double GetEntropy() override;
    double GetEnthalpy() override;
    double GetGibbs() override;
    // Under the conditions (ConditionedTm); with the defaults the sodium
    // correction is 0.368 per base times ln[Na+] on the entropy.
    double GetTm() override;
    // The duplex totals that the melting temperature starts from.
    TDuplexTotals GetDuplexTotals();
    // Ends (first and last base) closed by G or C: 0, 1 or 2.
    virtual std::uint8_t GetGCsEnd();

    const TableNNenergies &TableEnergy() const { return FTableEnergy; }
    const TInitEnergies &InitEnergies() const { return FInitEnergies; }
    const TEnergies &SymmetryEner() const { return FSymmetryEner; }
    const std::string &EnergyFileSrc() const { return FEnergyFileSrc; }
    void SetEnergyFileSrc(const std::string &Value) { FEnergyFileSrc = Value; }
    // Why the last ReadEnergies could not read its file (empty when it could):
    // the reader itself stays silent, callers that must know ask here.
    const std::string &ReadError() const { return FReadError; }

protected:
    // For descendants that read their own file formats: stores the path only.
    struct NoRead {};
    TOligoDoublet(const std::string &FileSrc, NoRead);

    TableNNenergies FTableEnergy;
    TInitEnergies FInitEnergies;
    TEnergies FSymmetryEner;
    std::uint8_t FGCsEnd = 0;
    std::string FEnergyFileSrc;
    std::string FReadError;

private:
    void ReadEnergyFile();
    bool StoreRow(std::uint8_t SectionKind, int Row, const std::string &Name,
                  const TEnergies &Values);
    double SumOverTable(double TNNEnergies::*Value);
};

} // namespace quintrel
