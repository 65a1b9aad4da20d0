/*
 * Tests exact-key lookup and decompression through tables built by the test helper, and the Brotli
 * decoder's rejection of truncated, empty, garbage and over-long streams.
 */
#include "embedded/embedded_file_table.hpp"

#include <gtest/gtest.h>

#include "embedded/brotli_stream.hpp"
#include "embedded/testing/test_file_table.hpp"

namespace tervalo {
namespace {

// Larger than the decoder's 4,096-byte buffers and than one stored meta-block.
std::string large_text() {
  std::string text;
  for (int i = 0; text.size() < 70000; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

TEST(EmbeddedFileTable, a_file_decompresses_to_its_content_whatever_its_size) {
  const std::string large = large_text();
  testing::TestFileTable files{{{"/a.js", "a"}, {"/empty.css", ""}, {"/large.js", large}}};
  const EmbeddedFileTable table = files.table();
  EXPECT_EQ(get_embedded_file(table, "/a.js"), "a");
  EXPECT_EQ(get_embedded_file(table, "/empty.css"), "");
  EXPECT_EQ(get_embedded_file(table, "/large.js"), large);
}

TEST(EmbeddedFileTable, lookup_is_exact_and_case_sensitive) {
  testing::TestFileTable files{{{"/app.js", "x"}, {"/index.html", "y"}}};
  const EmbeddedFileTable table = files.table();
  // Each key differs from a stored one by case, the leading "/", a trailing "/", a missing or
  // shortened extension, or lies past the last key, and every one must miss both in the lookup and
  // in get_embedded_file.
  for (const char* key : {"/APP.js", "app.js", "/app.js/", "/app", "", "/index.htm", "/z"}) {
    EXPECT_EQ(find_embedded_entry(table, key), nullptr) << key;
    EXPECT_EQ(get_embedded_file(table, key), std::unexpected(EmbeddedFileError::not_found)) << key;
  }
  ASSERT_NE(find_embedded_entry(table, "/app.js"), nullptr);
  EXPECT_EQ(find_embedded_entry(table, "/app.js")->key, "/app.js");
}

TEST(EmbeddedFileTable, an_empty_table_finds_nothing) {
  testing::TestFileTable files{{}};
  EXPECT_EQ(find_embedded_entry(files.table(), "/index.html"), nullptr);
}

TEST(BrotliStream, a_stream_that_ends_early_is_an_error) {
  auto stream = testing::stored_brotli(large_text());
  // Cutting the last ten bytes leaves a stream the decoder still wants more of; the empty span
  // fails the same way since nothing is ever fed.
  stream.resize(stream.size() - 10);
  EXPECT_FALSE(brotli_decompress(stream).has_value());
  EXPECT_FALSE(brotli_decompress({}).has_value());
}

TEST(BrotliStream, bytes_that_are_no_stream_are_an_error) {
  const std::vector<unsigned char> garbage(64, 0xFF);
  EXPECT_FALSE(brotli_decompress(garbage).has_value());
}

TEST(BrotliStream, data_after_the_stream_is_an_error) {
  auto stream = testing::stored_brotli("abc");
  // A single zero byte after a complete stream must be rejected, not ignored.
  stream.push_back(0);
  EXPECT_FALSE(brotli_decompress(stream).has_value());
}

TEST(EmbeddedFileTable, a_damaged_entry_is_reported_as_corrupt) {
  testing::TestFileTable files{{}};
  // The entry is found, so the failure comes from decoding and must be reported as corrupt rather
  // than not_found.
  files.add("/bad.js", std::vector<unsigned char>(16, 0xFF));
  EXPECT_EQ(get_embedded_file(files.table(), "/bad.js"),
            std::unexpected(EmbeddedFileError::corrupt));
}

}  // namespace
}  // namespace tervalo
