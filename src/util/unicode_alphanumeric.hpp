#pragma once
// Whether a Unicode scalar value is a letter or a digit in the Unicode sense: the Alphabetic
// property, or the general category Nd, Nl or No (Unicode 15.0).
namespace tervalo {

bool is_unicode_alphanumeric(char32_t code_point);

}  // namespace tervalo
