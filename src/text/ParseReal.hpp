// Strict decimal reading of a real number from text, as the energy files and
// the command lines need it: no hexadecimal form, no locale, no inf or nan.
#pragma once

#include <string_view>

namespace quintrel {

// True when the whole of `Text` is one finite decimal number ("-7.90", "+1",
// "2.5e-3"); `Value` then holds it. Anything else, blanks included, is false.
bool ParseReal(std::string_view Text, double &Value);

} // namespace quintrel
