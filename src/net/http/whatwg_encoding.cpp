/*
 * Maps a charset label from an HTTP response to one of the Standard's encodings by linear search
 * over a fixed table, where each entry pairs a TextEncoding with its labels packed into one
 * blank-separated string. encoding_for_label trims and lowercases the input, then splits each
 * entry's string in place and returns the first entry naming it. utf8_encoding reads the table's
 * first entry, so UTF-8 has to stay first. The legacy and windows helpers build iconv-decoded
 * entries and differ only in whether undefined C1 bytes pass through.
 */
#include "net/http/whatwg_encoding.hpp"

#include <string>

#include "util/ascii.hpp"

namespace tervalo::http {
namespace {

// One table row: the encoding that every label in `labels` names.
struct EncodingLabels {
  TextEncoding encoding;
  std::string_view labels;  // separated by single blanks; no label holds one
};

// An iconv-decoded encoding whose undefined bytes are not passed through. windows-874 is built
// with this, not windows().
constexpr TextEncoding legacy(std::string_view name, std::string_view iconv_name) {
  return {name, DecoderKind::iconv, iconv_name, false};
}
// Like legacy(), but it sets undefined_c1_bytes_pass_through. It is used only for windows-1250 to
// windows-1258.
constexpr TextEncoding windows(std::string_view name, std::string_view iconv_name) {
  return {name, DecoderKind::iconv, iconv_name, true};
}

// Searched in order, so a label listed under two entries would resolve to the earlier one. Index 0
// must stay UTF-8 for utf8_encoding(). Several names share one iconv mapping; for example, both
// ISO-8859-8 and ISO-8859-8-I decode with ISO-8859-8.
constexpr EncodingLabels kEncodings[] = {
    {{"UTF-8", DecoderKind::utf8, "", false},
     "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    {legacy("IBM866", "IBM866"), "866 cp866 csibm866 ibm866"},
    {legacy("ISO-8859-2", "ISO-8859-2"),
     "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    {legacy("ISO-8859-3", "ISO-8859-3"),
     "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    {legacy("ISO-8859-4", "ISO-8859-4"),
     "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    {legacy("ISO-8859-5", "ISO-8859-5"),
     "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 "
     "iso_8859-5:1988"},
    {legacy("ISO-8859-6", "ISO-8859-6"),
     "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e "
     "iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    {legacy("ISO-8859-7", "ISO-8859-7"),
     "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 "
     "iso_8859-7 iso_8859-7:1987 sun_eu_greek"},
    {legacy("ISO-8859-8", "ISO-8859-8"),
     "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 "
     "iso_8859-8 iso_8859-8:1988 visual"},
    {legacy("ISO-8859-8-I", "ISO-8859-8"), "csiso88598i iso-8859-8-i logical"},
    {legacy("ISO-8859-10", "ISO-8859-10"),
     "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {legacy("ISO-8859-13", "ISO-8859-13"), "iso-8859-13 iso8859-13 iso885913"},
    {legacy("ISO-8859-14", "ISO-8859-14"), "iso-8859-14 iso8859-14 iso885914"},
    {legacy("ISO-8859-15", "ISO-8859-15"),
     "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {legacy("ISO-8859-16", "ISO-8859-16"), "iso-8859-16"},
    {legacy("KOI8-R", "KOI8-R"), "cskoi8r koi koi8 koi8-r koi8_r"},
    {legacy("KOI8-U", "KOI8-RU"), "koi8-ru koi8-u"},
    {legacy("macintosh", "MACINTOSH"), "csmacintosh mac macintosh x-mac-roman"},
    {legacy("windows-874", "CP874"),
     "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {windows("windows-1250", "CP1250"), "cp1250 windows-1250 x-cp1250"},
    {windows("windows-1251", "CP1251"), "cp1251 windows-1251 x-cp1251"},
    {windows("windows-1252", "CP1252"),
     "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 "
     "iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252"},
    {windows("windows-1253", "CP1253"), "cp1253 windows-1253 x-cp1253"},
    {windows("windows-1254", "CP1254"),
     "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 "
     "latin5 windows-1254 x-cp1254"},
    {windows("windows-1255", "CP1255"), "cp1255 windows-1255 x-cp1255"},
    {windows("windows-1256", "CP1256"), "cp1256 windows-1256 x-cp1256"},
    {windows("windows-1257", "CP1257"), "cp1257 windows-1257 x-cp1257"},
    {windows("windows-1258", "CP1258"), "cp1258 windows-1258 x-cp1258"},
    {legacy("x-mac-cyrillic", "MAC-CYRILLIC"), "x-mac-cyrillic x-mac-ukrainian"},
    // The Standard decodes GBK with the gb18030 decoder.
    {legacy("GBK", "GB18030"),
     "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
    {legacy("gb18030", "GB18030"), "gb18030"},
    {legacy("Big5", "BIG5-HKSCS"), "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {legacy("EUC-JP", "EUC-JP"), "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {legacy("ISO-2022-JP", "ISO-2022-JP"), "csiso2022jp iso-2022-jp"},
    {legacy("Shift_JIS", "CP932"),
     "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {legacy("EUC-KR", "CP949"),
     "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 "
     "ksc_5601 windows-949"},
    {{"replacement", DecoderKind::replacement, "", false},
     "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr replacement"},
    {{"UTF-16BE", DecoderKind::utf16be, "", false}, "unicodefffe utf-16be"},
    {{"UTF-16LE", DecoderKind::utf16le, "", false},
     "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
    {{"x-user-defined", DecoderKind::x_user_defined, "", false}, "x-user-defined"},
};

// Strips tab, LF, FF, CR and space from both ends and keeps inner white space. For example, "  a b
// " gives first = 2 and last = 4, so the result is substr(2, 3) = "a b". Input made only of white
// space yields an empty view.
std::string_view trim_ascii_white_space(std::string_view text) {
  constexpr std::string_view kWhiteSpace = "\t\n\f\r ";
  const auto first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  // find_last_not_of cannot be npos here, because first already found a non-blank character.
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

}  // namespace

// For example, " UTF8\t" is trimmed to "UTF8" and lowercased to "utf8", which matches the first
// entry, so the result is UTF-8. "latin1" resolves to windows-1252. Labels are compared whole, so
// a prefix such as "utf" matches nothing. An empty or all-blank label matches no label, because no
// label is empty.
std::optional<TextEncoding> encoding_for_label(std::string_view label) {
  const std::string wanted = ascii_lowercase(trim_ascii_white_space(label));
  for (const auto& entry : kEncodings) {
    std::string_view rest = entry.labels;
    while (!rest.empty()) {
      // For the last label, find returns npos; substr(0, npos) then takes the whole remainder, and
      // rest becomes empty, which ends the loop.
      const std::size_t blank = rest.find(' ');
      if (rest.substr(0, blank) == wanted) return entry.encoding;
      rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
  }
  return std::nullopt;
}

// Returns a reference into the static table, so it stays valid for the program's lifetime.
const TextEncoding& utf8_encoding() {
  return kEncodings[0].encoding;
}

}  // namespace tervalo::http
