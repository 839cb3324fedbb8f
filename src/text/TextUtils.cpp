// Small string, file and number routines shared by every text format.
#include "text/TextUtils.hpp"

#include "text/TextFile.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quintrel {

std::string_view TrimBlanks(std::string_view Line) {
    // If the line is all blanks or empty, an empty view is returned. For "  ab c ", first is 2 and
    // last is 5, which gives "ab c".
    std::size_t first = Line.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    std::size_t last = Line.find_last_not_of(' ');
    return Line.substr(first, last - first + 1);
}

std::string EliminateExtremeBlanks(std::string_view Line) {
    return std::string(TrimBlanks(Line));
}

std::string EliminateBlank(std::string_view Line) {
    std::string out;
    out.reserve(Line.size());
    for (char c : Line)
        if (c != ' ')
            out.push_back(c);
    return out;
}

std::string UpperCase(std::string_view Text) {
    std::string out(Text);
    // Each char is cast to unsigned char before std::toupper, because a negative char value is
    // outside what it takes.
    for (char &c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string FormatReal(const char *Format, double Value) {
    char buffer[400]; // 309 integer digits at most, with room for a fraction
    // snprintf cuts the text off at the buffer's end rather than writing past it.
    std::snprintf(buffer, sizeof buffer, Format, Value);
    return buffer;
}

namespace {
// Appends Line[start, cut) without its extreme blanks unless it is empty.
inline void AddField(const char *Line, std::size_t start, std::size_t cut,
                     std::vector<std::string_view> &Fields) {
    // If cut <= start, the field between two neighbouring delimiters (or before a leading one) is
    // empty and is dropped. A field of blanks only is kept as an empty view, because this test
    // comes before the trimming.
    if (cut <= start)
        return;
    const char *first = Line + start;
    const char *last = Line + cut;
    while (first < last && *first == ' ')
        ++first;
    while (last > first && last[-1] == ' ')
        --last;
    Fields.emplace_back(first, static_cast<std::size_t>(last - first));
}
} // namespace

TArrayData GetArguments(int argc, const char *const argv[]) {
    TArrayData tokens;
    // The loop starts at 1, which leaves out argv[0], the program's own name.
    for (int i = 1; i < argc; ++i)
        tokens.emplace_back(argv[i]);
    return tokens;
}

void SplitFields(std::string_view Line, char Delimiter, std::vector<std::string_view> &Fields) {
    // Hot path of the results parser: delimiters are found 16 bytes at a
    // time where SSE2 is available, one byte at a time otherwise.
    Fields.clear();
    const char *const text = Line.data();
    const std::size_t size = Line.size();
    std::size_t start = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i delimiter = _mm_set1_epi8(Delimiter);
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
        // Bit k of mask is set when byte i + k equals the delimiter; for delimiters at bytes 3 and
        // 9 of the block, mask is 0x208.
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, delimiter)));
        while (mask != 0) {
            // __builtin_ctz gives the lowest set bit, which is the first delimiter left in the
            // block. mask &= mask - 1 then clears it, so the cuts come in order: i + 3, then i +
            // 9.
            const std::size_t cut = i + static_cast<std::size_t>(__builtin_ctz(mask));
            AddField(text, start, cut, Fields);
            start = cut + 1;
            mask &= mask - 1;
        }
    }
#endif
    // The bytes after the last whole 16-byte block, or all bytes without SSE2, are checked one at
    // a time.
    for (; i < size; ++i) {
        if (text[i] == Delimiter) {
            AddField(text, start, i, Fields);
            start = i + 1;
        }
    }
    // This adds the text after the last delimiter; "a,,b" split at ',' gives "a" and "b".
    AddField(text, start, size, Fields);
}

TArrayData GetDataFromLine(std::string_view Line, std::string_view Delimiter, bool RemoveSpace) {
    TArrayData result;
    if (Delimiter.size() != 1) {
        // Only a one-character delimiter can match: the line is one field.
        if (!Line.empty())
            result.push_back(RemoveSpace ? EliminateBlank(Line) : EliminateExtremeBlanks(Line));
        return result;
    }
    std::vector<std::string_view> fields;
    SplitFields(Line, Delimiter[0], fields);
    result.reserve(fields.size());
    for (std::string_view f : fields)
        result.push_back(RemoveSpace ? EliminateBlank(f) : std::string(f));
    return result;
}

void ExtractDataFromLine(std::string_view Character, std::string &Line, std::string &Data) {
    // For "a,b,c" and ",", Data becomes "a" and Line becomes "b,c". Without a one-character
    // delimiter, the whole of Line moves into Data.
    std::size_t cut = Character.size() == 1 ? Line.find(Character[0]) : std::string::npos;
    if (cut == std::string::npos) {
        Data = Line;
        Line.clear();
        return;
    }
    Data = Line.substr(0, cut);
    Line.erase(0, cut + 1);
}

std::string GetLastData(std::string_view Line, std::string_view Character) {
    // "x/y/z" with "/" gives "z".
    std::size_t cut = Character.size() == 1 ? Line.rfind(Character[0]) : std::string_view::npos;
    if (cut == std::string_view::npos)
        return std::string(Line);
    return std::string(Line.substr(cut + 1));
}

std::string GetFirstWord(std::string_view Line) {
    std::string_view trimmed = TrimBlanks(Line);
    // If there is no blank, find gives npos, so substr keeps the whole trimmed text: "  ab cd"
    // gives "ab", and " ab " gives "ab".
    return std::string(trimmed.substr(0, trimmed.find(' ')));
}

std::string ChangeExtension(std::string_view Path, std::string_view NewExtension) {
    std::size_t nameStart = Path.find_last_of('/');
    nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
    // A dot counts only inside the file name. "dir.v2/file" with ".txt" gives "dir.v2/file.txt",
    // and "a/b.fa" gives "a/b.txt".
    std::size_t dot = Path.rfind('.');
    std::string_view stem =
        (dot != std::string_view::npos && dot >= nameStart) ? Path.substr(0, dot) : Path;
    return std::string(stem) + std::string(NewExtension);
}

std::string FindWorkPath(const std::string &MainProgram) {
    // A relative MainProgram is resolved against the current directory.
    std::filesystem::path dir = std::filesystem::absolute(MainProgram).parent_path();
    std::string text = dir.string();
    if (text.empty() || text.back() != '/')
        text += '/';
    return text;
}

std::uint32_t CalculateTime() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's struct instead of a shared one, so threads do not overwrite
    // each other's result.
    localtime_r(&now, &local);
    return static_cast<std::uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

void CreateFile(const std::string &FileName) {
    OutputFile file(FileName);
    file.Close();
}

std::int32_t XExponenteY(std::int32_t X, std::uint8_t Y) {
    // Unsigned arithmetic makes the 32-bit wrap defined.
    std::uint32_t result = 1;
    // For a negative X, the loop works on its unsigned image: X = -2 with Y = 3 gives -8, and X =
    // 3 with Y = 4 gives 81.
    for (unsigned i = 0; i < Y; ++i)
        result *= static_cast<std::uint32_t>(X);
    return static_cast<std::int32_t>(result);
}

void SwapValues(std::int32_t &I, std::int32_t &J) {
    std::swap(I, J);
}

std::int32_t SetRed(std::int32_t Value) {
    return std::clamp(Value, 0, 255);
}
std::int32_t SetGreen(std::int32_t Value) {
    return std::clamp(Value, 0, 255) << 8;
}
std::int32_t SetBlue(std::int32_t Value) {
    return std::clamp(Value, 0, 255) << 16;
}

std::int32_t GetRGBColor(std::int32_t Red, std::int32_t Green, std::int32_t Blue) {
    // The channels occupy separate bytes, so adding them is the same as OR-ing them: (300, 128,
    // -5) becomes 255 + 32768 + 0 = 33023.
    return SetRed(Red) + SetGreen(Green) + SetBlue(Blue);
}

} // namespace quintrel
