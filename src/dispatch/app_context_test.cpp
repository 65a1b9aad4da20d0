/*
 * Checks that build_app_context copies the identity values and keeps the exact addresses it was
 * given. Also checks the default icon pixel by pixel: its size, its two opaque colours, the band's
 * area and the band's edges.
 */
#include "dispatch/app_context.hpp"

#include <gtest/gtest.h>

#include <array>

namespace tervalo {
namespace {

TEST(AppContext, carries_identity_grant_and_the_given_file_table) {
  // An empty table is enough, because only its address is compared.
  const EmbeddedFileTable files{nullptr, {}};
  const AppContext context = build_app_context(files);
  EXPECT_EQ(context.identity.product_name, "tervalo-all");
  EXPECT_EQ(context.identity.version, "1.9.0");
  EXPECT_EQ(context.identity.identifier, "com.quenmor-software.tervalo-all");
  EXPECT_EQ(context.files, &files);
  EXPECT_EQ(context.grant, &permission_grant());
}

TEST(AppContext, default_icon_is_an_opaque_square_with_a_lighter_band) {
  const WindowIcon icon = default_window_icon();
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  ASSERT_EQ(icon.rgba.size(), 4096U);
  const auto pixel = [&](int column, int row) {
    // Byte offset of a pixel: for example, pixel(1, 5) starts at (5 × 32 + 1) × 4 = 644.
    const std::size_t at = (static_cast<std::size_t>(row) * 32 + column) * 4;
    return std::array<int, 4>{icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2],
                              icon.rgba[at + 3]};
  };
  const std::array<int, 4> square{40, 100, 180, 255};
  const std::array<int, 4> band{15, 148, 210, 255};
  int band_pixels = 0;
  for (int row = 0; row < 32; ++row) {
    for (int column = 0; column < 32; ++column) {
      const auto p = pixel(column, row);
      ASSERT_TRUE(p == square || p == band) << column << "," << row;
      band_pixels += p == band ? 1 : 0;
    }
  }
  // Columns 1 to 30 give 30 and rows 5 to 27 give 23, so the band has 690 pixels.
  EXPECT_EQ(band_pixels, 30 * 23);
  EXPECT_EQ(pixel(1, 5), band);
  EXPECT_EQ(pixel(30, 27), band);
  // Each pixel just outside a band edge must be square-coloured, which pins all four bounds
  // exactly.
  EXPECT_EQ(pixel(0, 5), square);
  EXPECT_EQ(pixel(31, 27), square);
  EXPECT_EQ(pixel(1, 4), square);
  EXPECT_EQ(pixel(1, 28), square);
}

}  // namespace
}  // namespace tervalo
