#pragma once
// Decoding of one complete Brotli stream (RFC 7932) into memory.
#include <expected>
#include <span>
#include <string>

namespace tervalo {

// The decoded bytes, or the decoder's description of why the stream is invalid or incomplete.
std::expected<std::string, std::string> brotli_decompress(std::span<const unsigned char> stream);

}  // namespace tervalo
