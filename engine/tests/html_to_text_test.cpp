// Documents built to make htmlToText look at the same bytes again and again; the ordinary
// conversions are rows of the fixture tables, shared with the wasm build.
#include <gtest/gtest.h>

#include <string>

#include "email/text_transforms.hpp"

namespace tervalo::engine {
namespace {

std::string copies(std::string_view piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

constexpr std::size_t kCopies = 2 << 20;

// Each "<" that no ">" closes once searched the rest of the document for one, which cost the
// square of its size (hours for a few megabytes).
TEST(HtmlToText, UnclosedBracketsAreTextInOnePass) {
  const std::string text = htmlToText("<b>x</b> " + copies("a<", kCopies));
  EXPECT_TRUE(text == "x " + copies("a<", kCopies)) << text.size() << " bytes";
}

}  // namespace
}  // namespace tervalo::engine
