// Embedded images become content-ID references named after the time of the call, which the
// fixture tables cannot hold; here the clock is fixed.
#include <gtest/gtest.h>

#include <string>

#include "email/text_transforms.hpp"
#include "utils/host.hpp"

namespace tervalo::engine {
namespace {

// Swaps the host for each test: the clock is fixed, random answers 0.5, and both line sinks
// discard. TearDown puts the saved functions back so that later tests get the real host.
class FixedClock : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = host::replace_host_functions({
        [](std::string_view) {},
        [] { return 1767225600123.0; },
        [] { return 0.5; },
        [](std::string_view) {},
    });
  }
  void TearDown() override { host::replace_host_functions(std::move(previous_)); }

 private:
  host::HostFunctions previous_;
};

TEST_F(FixedClock, ImagesOfOneCallAreNumberedFromOneWithTheSameTime) {
  const std::string html =
      R"(<p><img src="data:image/png;base64,iVBO=" alt="a"></p><img src="data:image/jpeg;base64,/9j/">)";
  // Each content ID holds the fixed clock's milliseconds and a counter that starts at 1 per call
  // and follows document order. mimeType keeps the "data:" prefix, and data is the text after
  // "base64,".
  EXPECT_EQ(
      extractInlineImages(html),
      R"({"html":"<p><img src=\"cid:inline-image-1767225600123-1@ostrell\" alt=\"a\"></p>)"
      R"(<img src=\"cid:inline-image-1767225600123-2@ostrell\">","images":[)"
      R"({"contentId":"inline-image-1767225600123-1@ostrell","data":"iVBO=","mimeType":"data:image/png"},)"
      R"({"contentId":"inline-image-1767225600123-2@ostrell","data":"/9j/","mimeType":"data:image/jpeg"}]})");
}

// Without a closing quote, no image is taken and the html comes back unchanged, with an empty
// list.
TEST_F(FixedClock, AnImageWithoutClosingQuoteIsLeftAndTheScanGoesOn) {
  EXPECT_EQ(extractInlineImages(R"(<img src="data:image/gif;base64,R0lG)"),
            R"({"html":"<img src=\"data:image/gif;base64,R0lG","images":[]})");
}

}  // namespace
}  // namespace tervalo::engine
