/*
 * Assembles the fixed application context. The identity is a function-local static, made on the
 * first call. The 32 × 32 two-colour icon is computed afresh on each call. build_app_context pairs
 * these with the address of the caller's file table and of the shared permission grant.
 */
#include "dispatch/app_context.hpp"

namespace tervalo {

const AppIdentity& app_identity() {
  // Initialised once, even with concurrent first calls, so the returned reference stays valid.
  static const AppIdentity identity{
      .product_name = "tervalo-all",
      .version = "1.9.0",
      .identifier = "com.quenmor-software.tervalo-all",
  };
  return identity;
}

WindowIcon default_window_icon() {
  constexpr int kSize = 32;
  struct Rgb {
    std::uint8_t r, g, b;
  };
  constexpr Rgb kSquare{40, 100, 180};
  constexpr Rgb kBand{15, 148, 210};
  // The band covers columns 1 to 30 and rows 5 to 27.
  constexpr int kBandLeft = 1, kBandRight = 30, kBandTop = 5, kBandBottom = 27;

  WindowIcon icon{kSize, kSize, {}};
  // 32 × 32 pixels × 4 channels = 4096 bytes, reserved before filling.
  icon.rgba.reserve(kSize * kSize * 4);
  for (int row = 0; row < kSize; ++row) {
    for (int column = 0; column < kSize; ++column) {
      const bool in_band =
          column >= kBandLeft && column <= kBandRight && row >= kBandTop && row <= kBandBottom;
      const Rgb colour = in_band ? kBand : kSquare;
      icon.rgba.insert(icon.rgba.end(), {colour.r, colour.g, colour.b, 255});
    }
  }
  return icon;
}

AppContext build_app_context(const EmbeddedFileTable& files) {
  // The file table is stored by address, so the caller's table must outlive the context.
  return AppContext{app_identity(), default_window_icon(), &files, &permission_grant()};
}

}  // namespace tervalo
