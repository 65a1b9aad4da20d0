#pragma once
// The encodings and labels of the WHATWG Encoding Standard, the table browsers use to read a
// response's charset parameter.
#include <optional>
#include <string_view>

namespace tervalo::http {

enum class DecoderKind {
  utf8,
  utf16le,
  utf16be,
  replacement,     // labels of encodings that are unsafe to decode: any input is one U+FFFD
  x_user_defined,  // bytes 80-FF become U+F780-U+F7FF
  iconv,           // a legacy encoding decoded through iconv
};

struct TextEncoding {
  std::string_view name;  // the Standard's name, e.g. "windows-1252"
  DecoderKind decoder;
  std::string_view iconv_name;  // for DecoderKind::iconv: glibc's name of the same mapping
  // windows-1250 to 1258 decode the bytes their code pages leave undefined in 80-9F as the C1
  // control of the same value, where iconv refuses them.
  bool undefined_c1_bytes_pass_through = false;
};

// The encoding a label names, compared without regard to ASCII case and with leading and
// trailing ASCII white space ignored; nullopt for an unknown label.
std::optional<TextEncoding> encoding_for_label(std::string_view label);

const TextEncoding& utf8_encoding();

}  // namespace tervalo::http
