/*
 * Runs is_software_renderer over named cases and prints the name when a case fails. The cases
 * cover software rasterizer names, three graphics cards whose strings mention Mesa or LLVM, and
 * the empty string, which contains no mark.
 */
#include "platform/software_renderer.hpp"

#include <gtest/gtest.h>

namespace tervalo {
namespace {

struct RendererCase {
  const char* name;
  bool software;
};

class SoftwareRenderer : public testing::TestWithParam<RendererCase> {};

TEST_P(SoftwareRenderer, IsToldByItsName) {
  EXPECT_EQ(is_software_renderer(GetParam().name), GetParam().software) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, SoftwareRenderer,
    testing::Values(RendererCase{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
                    RendererCase{"softpipe", true}, RendererCase{"Software Rasterizer", true},
                    RendererCase{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                    RendererCase{"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", false},
                    RendererCase{"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
                    RendererCase{"", false}));

}  // namespace
}  // namespace tervalo
