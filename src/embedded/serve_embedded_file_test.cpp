/*
 * Drives serve_embedded_file through a fixture table of six files and a list of request cases,
 * each checking status, content type, the allowed-origin header, that no third header appears, and
 * the body. Further tests cover invalid UTF-8 in paths and pages and a damaged stream, and a
 * second list checks embedded_mime_type alone: signature before extension, SVG, case sensitivity
 * and the text/html fallback.
 */
#include "embedded/serve_embedded_file.hpp"

#include <gtest/gtest.h>

#include "embedded/embedded_mime_type.hpp"
#include "embedded/testing/test_file_table.hpp"

namespace tervalo {
namespace {

const std::string kPage = "<!DOCTYPE html><html><body>tervalo</body></html>";
const std::string kAppJs = "import { createApp } from './vue.js';\n";
// The length is given explicitly so the string keeps its zero bytes; a C-string constructor would
// stop at the first one, and has_at needs all eight signature bytes.
const std::string kWasm = std::string("\0asm\x01\0\0\0\x01\x04", 10);
const std::string kSvg = "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>";
const std::string kTypes = "export function parse_email(raw: string): string;\n";

class ServeEmbeddedFile : public ::testing::Test {
 protected:
  // files is declared before table, so members are initialised in that order and it exists when
  // table is taken from it.
  testing::TestFileTable files{{{"/index.html", kPage},
                                {"/app.js", kAppJs},
                                {"/tervalo_engine_bg.wasm", kWasm},
                                {"/vite.svg", kSvg},
                                {"/tervalo_engine.d.ts", kTypes},
                                {"/settings/index.html", kPage}}};
  EmbeddedFileTable table = files.table();
};

struct ServeCase {
  const char* name;
  const char* url;
  int status;
  const char* content_type;
  const std::string* body;  // nullptr: the error body below
  const char* error_body;
};

class ServeEmbeddedFileCases : public ServeEmbeddedFile,
                               public ::testing::WithParamInterface<ServeCase> {};

TEST_P(ServeEmbeddedFileCases, answers_with_status_type_and_body) {
  const ServeCase& c = GetParam();
  const EmbeddedResponse response = serve_embedded_file(table, c.url);
  EXPECT_EQ(response.status, c.status);
  EXPECT_EQ(response.header("Content-Type"), c.content_type);
  EXPECT_EQ(response.header("Access-Control-Allow-Origin"), "tervalo://localhost");
  EXPECT_EQ(response.headers.size(), 2U) << "no caching, encoding or policy headers";
  EXPECT_EQ(response.body, c.body != nullptr ? *c.body : std::string(c.error_body));
}

// The paths trace through the request path and key lookup: "%61pp.js" decodes to "app.js", "index"
// and "settings" are found by the ".html" and "/index.html" fallbacks, "%5C" decodes to a
// backslash that separates components, and ".." (plain or "%2e%2e") stays a key component, so
// nothing matches. An address of another origin has no path and gets the page; "d.ts" has an
// unknown last extension and so is text/html.
INSTANTIATE_TEST_SUITE_P(
    Requests, ServeEmbeddedFileCases,
    ::testing::Values(
        ServeCase{"origin_itself_is_the_page", "tervalo://localhost", 200, "text/html", &kPage, ""},
        ServeCase{"root_path_is_the_page", "tervalo://localhost/", 200, "text/html", &kPage, ""},
        ServeCase{"query_and_fragment_play_no_part", "tervalo://localhost/index.html?x=1#top", 200,
                  "text/html", &kPage, ""},
        ServeCase{"one_trailing_slash_is_dropped", "tervalo://localhost/app.js/", 200,
                  "text/javascript", &kAppJs, ""},
        ServeCase{"percent_decoding_comes_before_the_lookup", "tervalo://localhost/%61pp.js", 200,
                  "text/javascript", &kAppJs, ""},
        ServeCase{"name_without_extension_finds_the_html_file", "tervalo://localhost/index", 200,
                  "text/html", &kPage, ""},
        ServeCase{"folder_finds_its_index_page", "tervalo://localhost/settings", 200, "text/html",
                  &kPage, ""},
        ServeCase{"backslash_separates_components", "tervalo://localhost/settings%5Cindex.html",
                  200, "text/html", &kPage, ""},
        ServeCase{"wasm_is_recognised_by_its_signature",
                  "tervalo://localhost/tervalo_engine_bg.wasm", 200, "application/wasm", &kWasm,
                  ""},
        ServeCase{"svg_skips_the_signature_test", "tervalo://localhost/vite.svg", 200,
                  "image/svg+xml", &kSvg, ""},
        ServeCase{"unknown_extension_is_html", "tervalo://localhost/tervalo_engine.d.ts", 200,
                  "text/html", &kTypes, ""},
        ServeCase{"missing_file_is_a_500_text", "tervalo://localhost/missing.js", 500, "text/plain",
                  nullptr, "asset not found: missing.js"},
        ServeCase{"dot_dot_stays_in_the_key", "tervalo://localhost/../app.js", 500, "text/plain",
                  nullptr, "asset not found: ../app.js"},
        ServeCase{"encoded_dot_dot_stays_in_the_key", "tervalo://localhost/%2e%2e/app.js", 500,
                  "text/plain", nullptr, "asset not found: ../app.js"},
        ServeCase{"other_origin_asks_for_the_page", "https://example.com/app.js", 200, "text/html",
                  &kPage, ""},
        ServeCase{"case_matters", "tervalo://localhost/APP.js", 500, "text/plain", nullptr,
                  "asset not found: APP.js"}),
    [](const auto& info) { return std::string(info.param.name); });

// %FF decodes to a byte that is not valid UTF-8, which the path repair turns into the three-byte
// replacement character shown in the expected body.
TEST_F(ServeEmbeddedFile, invalid_utf8_in_the_path_becomes_replacement_characters) {
  const EmbeddedResponse response = serve_embedded_file(table, "tervalo://localhost/%FFx.js");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.body, "asset not found: \xEF\xBF\xBDx.js");
}

// A single high byte inside a page fails UTF-8 and is replaced, because the served key ends in
// ".html".
TEST_F(ServeEmbeddedFile, invalid_utf8_in_a_page_is_replaced) {
  testing::TestFileTable broken{{{"/index.html", "<p>caf\xE9</p>"}}};
  const EmbeddedResponse response = serve_embedded_file(broken.table(), "tervalo://localhost/");
  EXPECT_EQ(response.body, "<p>caf\xEF\xBF\xBD</p>");
}

// Half the stream is kept; the key is found, so the decode failure takes the "not readable" branch
// and still answers 500.
TEST_F(ServeEmbeddedFile, damaged_stream_is_answered_as_an_error_not_a_crash) {
  testing::TestFileTable damaged{{}};
  auto stream = testing::stored_brotli(kAppJs);
  stream.resize(stream.size() / 2);
  damaged.add("/app.js", stream);
  const EmbeddedResponse response =
      serve_embedded_file(damaged.table(), "tervalo://localhost/app.js");
  EXPECT_EQ(response.status, 500);
}

struct MimeCase {
  const char* name;
  const char* path;
  std::string content;
  const char* type;
};

class EmbeddedMimeType : public ::testing::TestWithParam<MimeCase> {};

TEST_P(EmbeddedMimeType, decides_by_signature_then_extension) {
  EXPECT_EQ(embedded_mime_type(GetParam().path, GetParam().content), GetParam().type);
}

// The png cases show a signature outranking the extension; "<bold>" fails the HTML check and falls
// back to .js; "APP.JS", "d.ts", ".tvlq" and "README" find no extension and end as text/html; the
// XML content is image/svg+xml for a .svg path but text/xml for .txt; empty content matches no
// signature and is typed by .css.
INSTANTIATE_TEST_SUITE_P(
    Types, EmbeddedMimeType,
    ::testing::Values(
        MimeCase{"png_by_signature", "logo.png", "\x89PNG\r\n\x1a\n", "image/png"},
        MimeCase{"png_signature_beats_extension", "logo.js", "\x89PNG\r\n\x1a\n", "image/png"},
        MimeCase{"html_signature_ignores_case_and_leading_space", "index", " \n<!doctype html>",
                 "text/html"},
        MimeCase{"html_comment_opening", "x.js", "<!-- c -->", "text/html"},
        MimeCase{"tag_prefix_without_blank_is_no_html", "x.js", "<bold>", "text/javascript"},
        MimeCase{"javascript", "app.js", "export const a = 1;", "text/javascript"},
        MimeCase{"module_javascript", "app.mjs", "export {}", "text/javascript"},
        MimeCase{"css", "index.css", "body{}", "text/css"},
        MimeCase{"json", "data.json", "{}", "application/json"},
        MimeCase{"extension_is_case_sensitive", "APP.JS", "export {}", "text/html"},
        MimeCase{"last_extension_counts", "tervalo_engine.d.ts", "export {}", "text/html"},
        MimeCase{"tvlq_script", "server/task.tvlq", "function main() {}", "text/html"},
        MimeCase{"no_extension", "README", "plain words", "text/html"},
        MimeCase{"svg_by_extension_even_with_xml_content", "vite.svg", "<?xml version=\"1.0\"?>",
                 "image/svg+xml"},
        MimeCase{"xml_signature", "feed.txt", "<?xml version=\"1.0\"?>", "text/xml"},
        MimeCase{"text", "notes.txt", "hello", "text/plain"},
        MimeCase{"empty_content", "empty.css", "", "text/css"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tervalo
