// Strict checks of the energy files the programs read.
//
// The models' own readers follow the formats' lenient rules (short rows are
// skipped, a bad number in the mismatch table reads as 0, a singlet file may
// hold fewer than eight values, a missing row leaves zeros), so a damaged file
// gives a plausible but wrong temperature. The programs run these checks
// before building a model: a field that is not a number, a row of the wrong
// width, a missing row or an empty file is an InputError naming the file and
// the line (the last line for what is missing at the end); a file that cannot
// be read is an IoError.
#pragma once

#include <string>

namespace quintrel {

// Mismatch nearest-neighbour file: every ">" row has five tab-separated
// fields, two pairs of A, C, G, T and three numbers, and the rows give every
// Watson-Crick step (directly or read from the other strand).
void CheckMismatchEnergyFile(const std::string &FileName);

// Mismatch initiation file: every ">" row has four tab-separated fields, GC,
// AT or SM and three numbers, and each of GC, AT and SM has a row.
void CheckMismatchInitFile(const std::string &FileName);

// Doublet file: every line in an open section is a row of five blank-
// separated fields (marker, name, three numbers); NNvalues names each of the
// ten step classes once, INIvalues has a GC and an AT row, SYMvalues one row;
// no row stands outside a section or past the end of its section.
void CheckDoubletEnergyFile(const std::string &FileName);

// Singlet parameter file: exactly eight lines that start with a number
// (what follows the number on its line is a note); blank lines are skipped.
void CheckSingletEnergyFile(const std::string &FileName);

} // namespace quintrel
