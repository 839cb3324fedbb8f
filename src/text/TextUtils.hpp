// Small string, file and number routines shared by every text format of the
// system. A "blank" is the space character (code 32) only; tabs and other
// white space are ordinary characters here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quintrel {

// The fields of one split line, index 0 first.
using TArrayData = std::vector<std::string>;

// Splits `Line` at a one-character `Delimiter`. Empty fields are dropped (the
// test is made before trimming), every kept field loses its leading and
// trailing blanks and, with `RemoveSpace`, all its blanks. A `Delimiter` that
// is not exactly one character never matches: the whole trimmed line is the
// only field.
TArrayData GetDataFromLine(std::string_view Line, std::string_view Delimiter, bool RemoveSpace);

// The program's arguments after its name, one token each exactly as given, so
// that a value may hold blanks (a path such as "my genomes/list.txt").
TArrayData GetArguments(int argc, const char *const argv[]);

// Allocation-free form of GetDataFromLine(Line, {Delimiter}, false) for hot
// readers: the views point into `Line`. `Fields` is cleared first.
void SplitFields(std::string_view Line, char Delimiter, std::vector<std::string_view> &Fields);

// Cuts the text before the first `Character` off `Line` into `Data`; `Line`
// keeps what follows that delimiter (empty when it does not occur).
void ExtractDataFromLine(std::string_view Character, std::string &Line, std::string &Data);

std::string EliminateBlank(std::string_view Line);
std::string EliminateExtremeBlanks(std::string_view Line);
std::string_view TrimBlanks(std::string_view Line);

// `Text` with a..z folded to A..Z and every other byte kept (std::toupper in
// the "C" locale, which the programs never leave): command-line names and
// word values are matched in any letter case.
std::string UpperCase(std::string_view Text);

// One real in a printf format with one double conversion (such as "%5.2f");
// every magnitude fits, the widest fixed form of a double included.
std::string FormatReal(const char *Format, double Value);

// Text after the last `Character` of `Line`; all of `Line` when absent.
std::string GetLastData(std::string_view Line, std::string_view Character);

// First blank-separated word of the trimmed line.
std::string GetFirstWord(std::string_view Line);

// `Path` with the extension of its file name replaced by `NewExtension`
// (which carries its own dot).
std::string ChangeExtension(std::string_view Path, std::string_view NewExtension);

// Directory part, with trailing separator, of the absolute form of `MainProgram`.
std::string FindWorkPath(const std::string &MainProgram);

// Seconds since local midnight.
std::uint32_t CalculateTime();

// Creates `FileName` empty (truncating it); throws IoError on failure.
void CreateFile(const std::string &FileName);

// X to the power Y by Y multiplications, wrapping in signed 32 bits; Y = 0 gives 1.
std::int32_t XExponenteY(std::int32_t X, std::uint8_t Y);

void SwapValues(std::int32_t &I, std::int32_t &J);

// 24-bit colour with red in the lowest byte; each channel clamped to 0..255.
std::int32_t SetRed(std::int32_t Value);
std::int32_t SetGreen(std::int32_t Value);
std::int32_t SetBlue(std::int32_t Value);
std::int32_t GetRGBColor(std::int32_t Red, std::int32_t Green, std::int32_t Blue);

} // namespace quintrel
