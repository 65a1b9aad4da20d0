#include "net/http/response_text.hpp"

#include <errno.h>
#include <iconv.h>

#include <array>
#include <cstdint>

#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace tervalo::http {
namespace {

// RFC 9110 token characters.
bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

class MediaTypeReader {
 public:
  explicit MediaTypeReader(std::string_view text) : text_(text) {}

  bool at_end() const { return position_ == text_.size(); }
  void skip_blanks() {
    while (!at_end() && (text_[position_] == ' ' || text_[position_] == '\t')) ++position_;
  }
  bool take(char c) {
    if (at_end() || text_[position_] != c) return false;
    ++position_;
    return true;
  }
  std::optional<std::string_view> token() {
    const std::size_t start = position_;
    while (!at_end() && is_token_char(text_[position_])) ++position_;
    if (position_ == start) return std::nullopt;
    return text_.substr(start, position_ - start);
  }
  std::optional<std::string> quoted_string() {
    if (!take('"')) return std::nullopt;
    std::string value;
    while (!at_end()) {
      const char c = text_[position_++];
      if (c == '"') return value;
      if (c == '\\') {
        if (at_end()) return std::nullopt;
        value += text_[position_++];
      } else {
        value += c;
      }
    }
    return std::nullopt;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

std::string decode_utf8(std::string_view bytes) {
  return to_valid_utf8(bytes);
}

std::string decode_utf16(std::string_view bytes, bool little_endian) {
  std::string out;
  out.reserve(bytes.size());
  std::optional<char16_t> lead;
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<std::uint8_t>(bytes[i]);
    const auto second = static_cast<std::uint8_t>(bytes[i + 1]);
    const char16_t unit = little_endian ? static_cast<char16_t>(second << 8 | first)
                                        : static_cast<char16_t>(first << 8 | second);
    if (lead) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((*lead - 0xD800) << 10) + (unit - 0xDC00));
        lead.reset();
        continue;
      }
      append_utf8(out, kReplacementCharacter);
      lead.reset();
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      lead = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      append_utf8(out, kReplacementCharacter);
    } else {
      append_utf8(out, unit);
    }
  }
  if (lead || i < bytes.size()) append_utf8(out, kReplacementCharacter);
  return out;
}

std::string decode_x_user_defined(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    append_utf8(out, byte < 0x80 ? byte : 0xF780 + (byte - 0x80));
  }
  return out;
}

std::string decode_with_iconv(std::string_view bytes, const TextEncoding& encoding) {
  const std::string from(encoding.iconv_name);
  iconv_t converter = iconv_open("UTF-8", from.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return decode_utf8(bytes);

  std::string out;
  std::array<char, 4096> buffer;
  char* in = const_cast<char*>(bytes.data());  // iconv's interface; it does not write
  std::size_t in_left = bytes.size();
  char* out_position = nullptr;
  std::size_t out_left = 0;
  const auto convert = [&](char** input, std::size_t* input_left) {
    out_position = buffer.data();
    out_left = buffer.size();
    const std::size_t result = iconv(converter, input, input_left, &out_position, &out_left);
    out.append(buffer.data(), out_position - buffer.data());
    return result != static_cast<std::size_t>(-1);
  };
  while (in_left > 0) {
    if (convert(&in, &in_left) || errno == E2BIG) continue;
    if (errno == EINVAL) {  // a sequence cut off by the end of the body
      append_utf8(out, kReplacementCharacter);
      break;
    }
    const auto byte = static_cast<std::uint8_t>(*in);
    const bool passes_through =
        encoding.undefined_c1_bytes_pass_through && byte >= 0x80 && byte <= 0x9F;
    append_utf8(out, passes_through ? byte : kReplacementCharacter);
    ++in;
    --in_left;
  }
  // Stateful converters may still hold a character (Vietnamese and Hebrew code pages wait for
  // combining marks); the flush writes it out.
  while (!convert(nullptr, nullptr) && errno == E2BIG) {
  }
  iconv_close(converter);
  return out;
}

}  // namespace

std::optional<std::string> charset_of_content_type(std::string_view content_type) {
  for (char c : content_type) {
    if ((c < 0x20 && c != '\t') || static_cast<unsigned char>(c) >= 0x7F) return std::nullopt;
  }
  MediaTypeReader reader(content_type);
  reader.skip_blanks();
  if (!reader.token() || !reader.take('/') || !reader.token()) return std::nullopt;
  std::optional<std::string> charset;
  while (true) {
    reader.skip_blanks();
    if (reader.at_end()) return charset;
    if (!reader.take(';')) return std::nullopt;
    reader.skip_blanks();
    if (reader.at_end()) return charset;  // a trailing ";" is harmless
    const auto name = reader.token();
    if (!name || !reader.take('=')) return std::nullopt;
    std::optional<std::string> value;
    if (auto token = reader.token()) {
      value = std::string(*token);
    } else {
      value = reader.quoted_string();
    }
    if (!value) return std::nullopt;
    if (!charset && equals_ignoring_ascii_case(*name, "charset")) charset = std::move(value);
  }
}

std::string decode_response_text(const std::optional<std::string>& content_type,
                                 std::string_view body) {
  std::optional<std::string> label;
  if (content_type) label = charset_of_content_type(*content_type);
  const std::optional<TextEncoding> encoding = encoding_for_label(label.value_or("utf-8"));
  return decode_text(body, encoding.value_or(utf8_encoding()));
}

std::string decode_text(std::string_view bytes, const TextEncoding& encoding) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return decode_utf8(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return decode_utf16(bytes.substr(2), true);
  if (bytes.starts_with("\xFE\xFF")) return decode_utf16(bytes.substr(2), false);
  switch (encoding.decoder) {
    case DecoderKind::utf8:
      return decode_utf8(bytes);
    case DecoderKind::utf16le:
      return decode_utf16(bytes, true);
    case DecoderKind::utf16be:
      return decode_utf16(bytes, false);
    case DecoderKind::replacement:
      return bytes.empty() ? std::string() : "\xEF\xBF\xBD";
    case DecoderKind::x_user_defined:
      return decode_x_user_defined(bytes);
    case DecoderKind::iconv:
      return decode_with_iconv(bytes, encoding);
  }
  return decode_utf8(bytes);
}

}  // namespace tervalo::http
