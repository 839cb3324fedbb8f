// Quoting a piece of an input file inside an error message.
#include "results/QuotedText.hpp"

namespace quintrel {

namespace {
// Appends one byte to Out, escaped: the four named escapes first, then any other control byte or
// DEL in hex, every other byte as it is.
void AppendEscaped(char c, std::string &Out) {
    static const char kHex[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
    case '\\':
        Out += "\\\\";
        return;
    case '\r':
        Out += "\\r";
        return;
    case '\n':
        Out += "\\n";
        return;
    case '\t':
        Out += "\\t";
        return;
    default:
        break;
    }
    // Two lowercase hex digits from the byte's high and low nibbles, so 0x1b becomes "\x1b".
    if (byte < 0x20 || byte == 0x7f) {
        Out += "\\x";
        Out += kHex[byte >> 4];
        Out += kHex[byte & 0xf];
        return;
    }
    Out += c;
}
} // namespace

std::string QuotedText(std::string_view Text, std::size_t MaxBytes) {
    // substr clamps MaxBytes to the text's size; MaxBytes 0 quotes nothing but still gives the
    // size suffix.
    const std::string_view shown = Text.substr(0, MaxBytes);
    std::string quoted;
    quoted.reserve(shown.size() + 2);
    quoted += '"';
    for (char c : shown)
        AppendEscaped(c, quoted);
    quoted += '"';
    // The size counts the whole text, not the bytes shown.
    if (shown.size() < Text.size())
        quoted += "... (" + std::to_string(Text.size()) + " bytes)";
    return quoted;
}

} // namespace quintrel
