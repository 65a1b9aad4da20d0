#pragma once
// Brotli streams for tests, written as uncompressed meta-blocks, so that tests need no encoder.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::testing {

class BitWriter {
 public:
  void put(std::uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      if (used_ == 0) bytes_.push_back(0);
      if ((value >> i) & 1U)
        bytes_.back() = static_cast<unsigned char>(bytes_.back() | (1U << used_));
      used_ = (used_ + 1) % 8;
    }
  }
  void align() { used_ = 0; }
  void append(std::string_view raw) { bytes_.insert(bytes_.end(), raw.begin(), raw.end()); }
  std::vector<unsigned char> take() { return std::move(bytes_); }

 private:
  std::vector<unsigned char> bytes_;
  int used_ = 0;
};

// A complete stream (16-bit window) holding `content` in uncompressed meta-blocks of at most
// 65,536 bytes, followed by the empty last meta-block.
inline std::vector<unsigned char> stored_brotli(std::string_view content) {
  BitWriter out;
  out.put(0, 1);  // WBITS = 16
  while (!content.empty()) {
    const std::size_t length = std::min<std::size_t>(content.size(), 65536);
    out.put(0, 1);                                        // ISLAST = 0
    out.put(0, 2);                                        // MNIBBLES = 4
    out.put(static_cast<std::uint32_t>(length - 1), 16);  // MLEN - 1
    out.put(1, 1);                                        // ISUNCOMPRESSED
    out.align();
    out.append(content.substr(0, length));
    content.remove_prefix(length);
  }
  out.put(1, 1);  // ISLAST
  out.put(1, 1);  // ISLASTEMPTY
  return out.take();
}

}  // namespace tervalo::testing
