// A piece of an input file quoted inside an error message.
#pragma once

#include <string>
#include <string_view>

namespace quintrel {

// `Text` between double quotes, readable on any terminal: control bytes are
// written as C escapes ("\r", "\t", "\x00") and a backslash as "\\", so that
// a stray carriage return of a file saved with CRLF line ends shows instead
// of hiding; other bytes (UTF-8 included) pass unchanged. A text longer than
// `MaxBytes` is cut there and followed by "... (<size> bytes)" outside the quotes.
std::string QuotedText(std::string_view Text, std::size_t MaxBytes = 60);

} // namespace quintrel
