// Field-by-field checks of the four energy file formats.
#include "thermo/EnergyFileChecks.hpp"

#include "sequence/BaseCode.hpp"
#include "text/Errors.hpp"
#include "text/ParseReal.hpp"
#include "text/TextFile.hpp"
#include "text/TextUtils.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

namespace quintrel {

namespace {

// Removes one trailing carriage return so that CRLF files split into the same fields as LF files.
std::string_view WithoutCr(std::string_view Line) {
    if (!Line.empty() && Line.back() == '\r')
        Line.remove_suffix(1);
    return Line;
}

[[noreturn]] void Fail(const LineReader &In, const std::string &Reason) {
    throw InputError(In.FileName(), In.LineNumber(), Reason);
}

// The whole file was read and held nothing of what was asked for.
[[noreturn]] void FailAtEnd(const LineReader &In, const std::string &Reason) {
    // A line number of 0 after the whole file was read means no line was read at all; otherwise
    // the error names the last line read, because missing content has no line of its own.
    if (In.LineNumber() == 0)
        throw InputError(In.FileName(), 0, "the file is empty; " + Reason);
    Fail(In, Reason);
}

void CheckWidth(const TArrayData &Fields, std::size_t Width, const LineReader &In,
                const char *Layout) {
    if (Fields.size() != Width)
        Fail(In, "a row has " + std::to_string(Fields.size()) + " fields, not " +
                     std::to_string(Width) + " (" + Layout + ")");
}

// Only whether each field parses matters, and the parsed value is discarded. The fields before
// From are names, which the callers check themselves.
void CheckNumbers(const TArrayData &Fields, std::size_t From, const LineReader &In) {
    double value = 0.0;
    for (std::size_t i = From; i < Fields.size(); ++i)
        if (!ParseReal(Fields[i], value))
            Fail(In, "'" + Fields[i] + "' is not a number");
}

bool IsPair(const std::string &Text) {
    return Text.size() == 2 && std::all_of(Text.begin(), Text.end(), IsBase);
}

// T and any other character give 'A'. Callers here pass only A, C, G, T, either checked by IsPair
// or taken from the literal "ACGT".
char Complement(char Base) {
    switch (Base) {
    case 'A':
        return 'T';
    case 'C':
        return 'G';
    case 'G':
        return 'C';
    default:
        return 'A';
    }
}

// The data rows of the mismatch files: the text after a leading ">".
bool MismatchRow(std::string_view &Line) {
    Line = WithoutCr(Line);
    if (Line.empty() || Line.front() != '>')
        return false;
    Line.remove_prefix(1);
    return true;
}

// A doublet step class by the lesser of its two names ("AA" for AA and TT).
std::string StepClass(const std::string &Pair) {
    // The step read on the other strand is the complement reversed. For example "TT" gives "AA",
    // and the smaller "AA" names the class; "GA" gives "TC" and stays "GA". The four steps that
    // are their own complement (AT, TA, CG, GC) plus six pairs make the ten classes.
    const std::string other{Complement(Pair[1]), Complement(Pair[0])};
    return std::min(Pair, other);
}

} // namespace

void CheckMismatchEnergyFile(const std::string &FileName) {
    LineReader in(FileName);
    std::set<std::string> filled;
    std::string_view line;
    while (in.Next(line)) {
        if (!MismatchRow(line))
            continue;
        const TArrayData fields = GetDataFromLine(line, "\t", true);
        CheckWidth(fields, 5, in, "top pair, bottom pair, enthalpy, entropy, Gibbs");
        for (std::size_t i = 0; i < 2; ++i)
            if (!IsPair(fields[i]))
                Fail(in, "'" + fields[i] + "' is not a pair of bases A, C, G, T");
        CheckNumbers(fields, 2, in);
        // Both the key and its reversal are recorded. For example, a row AC/TG fills "ACTG" and
        // "GTCA", so it satisfies both the AC step and the GT step checked below.
        std::string key = fields[0] + fields[1];
        filled.insert(key);
        std::reverse(key.begin(), key.end());
        filled.insert(key);
    }
    // An empty table gets one message instead of sixteen missing steps, and only the first missing
    // step is reported.
    if (filled.empty())
        FailAtEnd(in, "no nearest-neighbour rows");
    for (const char a : std::string_view("ACGT"))
        for (const char b : std::string_view("ACGT")) {
            // The key is top pair then its complement. For a=G and b=T this gives "GTCA", which
            // the reversed AC/TG row provides.
            const std::string key{a, b, Complement(a), Complement(b)};
            if (filled.count(key) == 0)
                FailAtEnd(in, "no row for the Watson-Crick step " + key.substr(0, 2) + "/" +
                                  key.substr(2));
        }
}

void CheckMismatchInitFile(const std::string &FileName) {
    LineReader in(FileName);
    std::set<std::string> named;
    std::string_view line;
    while (in.Next(line)) {
        if (!MismatchRow(line))
            continue;
        const TArrayData fields = GetDataFromLine(line, "\t", false);
        CheckWidth(fields, 4, in, "GC, AT or SM, enthalpy, entropy, Gibbs");
        if (fields[0] != "GC" && fields[0] != "AT" && fields[0] != "SM")
            Fail(in, "'" + fields[0] + "' is not GC, AT or SM");
        CheckNumbers(fields, 1, in);
        named.insert(fields[0]);
    }
    if (named.empty())
        FailAtEnd(in, "no initiation rows");
    // Repeated GC, AT or SM rows pass; the set only records that each name appeared.
    for (const char *name : {"GC", "AT", "SM"})
        if (named.count(name) == 0)
            FailAtEnd(in, std::string("no row for ") + name);
}

void CheckDoubletEnergyFile(const std::string &FileName) {
    LineReader in(FileName);
    enum { None, Steps, Ends, Symmetry } section = None;
    std::set<std::string> opened, steps, ends;
    int symmetry = 0;
    std::size_t room = 0; // rows the open section still takes
    std::string_view line;
    while (in.Next(line)) {
        const TArrayData fields = GetDataFromLine(WithoutCr(line), " ", false);
        if (fields.empty() || fields[0] == "!")
            continue;
        if (fields[0] == "data" && fields.size() >= 2) {
            section = fields[1] == "NNvalues"    ? Steps
                      : fields[1] == "INIvalues" ? Ends
                      : fields[1] == "SYMvalues" ? Symmetry
                                                 : None;
            // A section opened again starts its rows over, replacing the first ones.
            if (section != None && !opened.insert(fields[1]).second)
                Fail(in, "a second " + fields[1] + " section");
            // A section takes 10, 2 or 1 rows, the same counts at which StoreRow closes a section
            // when the model reads the file. An unknown section name gets no room, so a ">" row
            // under it fails as outside a section.
            room = section == Steps ? 10 : section == Ends ? 2 : section == Symmetry ? 1 : 0;
            continue;
        }
        // When no section has room left, lines that do not start with ">" are headers and are
        // skipped.
        if (room == 0) {
            if (fields[0] == ">")
                Fail(in, "a row outside a section, or past the end of its section");
            continue; // headers such as "columns 4" and "autor"
        }
        // While a section has room, every line that is not a comment is taken as a row, so a
        // header placed inside a section fails this width check.
        CheckWidth(fields, 5, in, "marker, name, enthalpy, entropy, Gibbs");
        CheckNumbers(fields, 2, in);
        --room;
        const std::string &name = fields[1];
        if (section == Steps) {
            if (!IsPair(name))
                Fail(in, "'" + name + "' is not a pair of bases A, C, G, T");
            // AA and TT fall in the same class, so a file listing both fails here. Because
            // duplicates fail and room is 10, steps never holds more than 10.
            if (!steps.insert(StepClass(name)).second)
                Fail(in, "a second row for the step " + name);
        } else if (section == Ends) {
            if (name != "GC" && name != "AT")
                Fail(in, "'" + name + "' is not GC or AT");
            if (!ends.insert(name).second)
                Fail(in, "a second row for " + name);
        } else {
            ++symmetry;
        }
    }
    if (steps.size() < 10)
        FailAtEnd(in, "NNvalues has " + std::to_string(steps.size()) +
                          " of the 10 nearest-neighbour rows");
    if (ends.size() < 2)
        FailAtEnd(in, "INIvalues needs a GC and an AT row");
    if (symmetry == 0)
        FailAtEnd(in, "no SYMvalues row");
}

void CheckSingletEnergyFile(const std::string &FileName) {
    constexpr int kValues = 8;
    LineReader in(FileName);
    int values = 0;
    std::string_view line;
    while (in.Next(line)) {
        // Lines that hold only blanks, tabs or a carriage return are skipped and do not count as
        // values.
        const std::size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string_view::npos)
            continue;
        const std::string_view text = line.substr(start);
        // The first blank-delimited token must be the number; the rest of the line is not checked.
        const std::string first(text.substr(0, text.find_first_of(" \t\r")));
        double value = 0.0;
        if (!ParseReal(first, value))
            Fail(in, "'" + first + "' is not a number");
        // The error points at the ninth value's own line, while a shortage can only be reported at
        // the end.
        if (++values > kValues)
            Fail(in, "a ninth value; the singlet model takes eight");
    }
    if (values < kValues)
        FailAtEnd(in, std::to_string(values) + " values; the singlet model needs eight");
}

} // namespace quintrel
