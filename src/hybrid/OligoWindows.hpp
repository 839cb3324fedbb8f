// Oligo windows over a sequence: a DNA sequence object that also holds an
// oligonucleotide model, cuts fixed-length windows out of the sequence, loads
// them into the model, compares the model's oligo base by base with a window
// on either strand, and searches for the first window that is similar enough.
// Four descendants bind one thermodynamic model each; the mismatch one is the
// target object of a hybridization run.
#pragma once

#include "sequence/DnaSequence.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace quintrel {

class TOligoclass;
class TOligoEmpirical;
class TOligoSinglet;
class TOligoDoublet;
class TOligoMismatch;

// Outcome of comparing the oligo with one window.
struct TRecSimilarity {
    std::int32_t Position = 0;   // window start, 1-based
    std::uint8_t Direct = 0;     // oligo positions similar to the direct strand
    std::string PatternDir;      // one symbol per oligo position
    std::uint8_t BlockDir = 0;   // longest run of similar positions
    std::uint8_t Complement = 0; // oligo positions pairing with the window read backwards
    std::string PatternCom;
    std::uint8_t BlockCom = 0;
};

enum class TCheckOn : std::uint8_t { dire, comp, both };
enum class TSimilcriteria : std::uint8_t { NoSimbases, blocksize, bothcrit };
enum class TBreakOn : std::uint8_t { first, never };
enum class TFileState : std::uint8_t { Opened, Closed, NoExists };
struct TBinaryReg {
    std::int32_t Frequency = 0;
};
// A binary file of TBinaryReg records and its state; kept for callers.
struct TFileBinary {
    std::string FileName;
    TFileState State = TFileState::NoExists;
};

class TDNAoligoclass : public Tdnaclass {
public:
    TDNAoligoclass();
    ~TDNAoligoclass() override;

    // Loads the window of LengthOligo bases at the current window start into
    // the model. Needs a model (Address); UsageError otherwise.
    void SetLenOligo(std::uint8_t LengthOligo);
    // The window of LenOligo bases at Position when it fits inside the
    // sequence and every character is one of Bases; empty otherwise. Sets the
    // window start.
    virtual std::string GetOligo(std::int32_t Position);
    // The model's length over MinBasesSim; 0 when MinBasesSim is 0.
    double GetMinSimil();
    // ' ' dissimilar, '.' weakly similar (a G-T wobble), ':' similar.
    virtual char GetSymbol(std::uint8_t SimilValue) const;
    // Similarity of an oligo base and a sequence base on the same strand:
    // 2 when their IUPAC sets share a base (a gap never does), 1 for a G
    // facing A or a T facing C when PermittedGT, else 0.
    virtual std::uint8_t CheckBaseSimilarity(char BaseOligo, char BaseDNA) const;
    // The same against the complement of the sequence base: pairing.
    virtual std::uint8_t CheckBasePair(char BaseOligo, char BaseDNA) const;
    // Compares the model's oligo with the window at PositionDNA on the strands
    // CheckOn names. A window that does not fit gives counts of 0. The window
    // is as long as the model; places past the end of its oligo match nothing.
    virtual TRecSimilarity GetSimilarity(std::int32_t PositionDNA);
    bool EvaluateNoSimBases(const TRecSimilarity &Similarity) const;
    bool EvaluateBlockSize(const TRecSimilarity &Similarity) const;
    // The first window from BeginDNA that ends by EndDNA and meets
    // SimilCriteria; a record with Position 0 when none does.
    virtual TRecSimilarity SearchSimilarity(std::int32_t BeginDNA, std::int32_t EndDNA);

    std::uint8_t LenOligo() const { return FLenOligo; }
    const TBases &Bases() const { return FBases; }
    std::int32_t WindowStart() const { return FIndexDNA; }
    TCheckOn CheckOn() const { return FCheckOn; }
    void SetCheckOn(TCheckOn v) { FCheckOn = v; }
    std::uint8_t MinBasesSim() const { return FMinBasesSim; }
    void SetMinBasesSim(std::uint8_t v) { FMinBasesSim = v; }
    bool PermittedGT() const { return FPermittedGT; }
    void SetPermittedGT(bool v) { FPermittedGT = v; }
    // The model the window operations use. A model set here stays the
    // caller's; the descendants set their own.
    TOligoclass *Address() const { return FAddress; }
    void SetAddress(TOligoclass *v) { FAddress = v; }
    TSimilcriteria SimilCriteria() const { return FSimilCriteria; }
    void SetSimilCriteria(TSimilcriteria v) { FSimilCriteria = v; }
    std::int32_t MinBlockSize() const { return FMinBlockSize; }
    void SetMinBlockSize(std::int32_t v) { FMinBlockSize = v; }
    bool MismatchAsSymbol() const { return FMismatchAsSymbol; }
    void SetMismatchAsSymbol(bool v) { FMismatchAsSymbol = v; }

protected:
    // The model, checked: UsageError when none is set.
    TOligoclass &Model();
    // The state a descendant starts from: the model's accepted bases without
    // the gap and every inherited field at its zero value (so the molecule is
    // circular and sections past the end wrap round the origin).
    void InitDescendant(TOligoclass *Model);

    std::uint8_t FLenOligo = 0;
    TBases FBases;
    // Start of the last window taken; separate from the sequence object's own
    // index, which every section updates.
    std::int32_t FIndexDNA = 0;
    TOligoclass *FAddress = nullptr;
    TCheckOn FCheckOn = TCheckOn::both;
    std::uint8_t FMinBasesSim = 0;
    bool FPermittedGT = false;
    TSimilcriteria FSimilCriteria = TSimilcriteria::NoSimbases;
    std::int32_t FMinBlockSize = 0;
    bool FMismatchAsSymbol = false;
    TOligoclass *Oligo = nullptr;
};

// Windows scored by the empirical model.
class TDNAoligoEmp : public TDNAoligoclass {
public:
    TDNAoligoEmp();
    ~TDNAoligoEmp() override;
    TOligoEmpirical &OligoEmpirical() { return *FOligo; }

private:
    std::unique_ptr<TOligoEmpirical> FOligo;
};

// Windows scored by the single-base model with the energy file FileName.
class TDNAoligoSF : public TDNAoligoclass {
public:
    explicit TDNAoligoSF(const std::string &FileName);
    ~TDNAoligoSF() override;
    TOligoSinglet &OligoSinglet() { return *FOligo; }

private:
    std::unique_ptr<TOligoSinglet> FOligo;
};

// Windows scored by the nearest-neighbour doublet model with the energy file FileName.
class TDNAoligoDF : public TDNAoligoclass {
public:
    explicit TDNAoligoDF(const std::string &FileName);
    ~TDNAoligoDF() override;
    TOligoDoublet &OligoDoublet() { return *FOligo; }

private:
    std::unique_ptr<TOligoDoublet> FOligo;
};

// Windows scored by the mismatch model (nearest-neighbour file FileSrc,
// initiation file FileMis): the target object of a hybridization run.
class TDNAoligoMismatch : public TDNAoligoclass {
public:
    TDNAoligoMismatch(const std::string &FileSrc, const std::string &FileMis);
    ~TDNAoligoMismatch() override;
    TOligoMismatch &OligoMismatch() { return *FOligo; }

private:
    std::unique_ptr<TOligoMismatch> FOligo;
};

} // namespace quintrel
