/*
 * Decompresses a whole in-memory Brotli stream by copying it into the library's streaming decoder
 * 4,096 bytes at a time and draining the decoder into a fixed buffer each round, appending what
 * comes out to the result; failures come back as the decoder's text or a short message of its own.
 */
#include "embedded/brotli_stream.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace tervalo {
namespace {

// Lets unique_ptr destroy the decoder on every return path below.
struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// The decoder is fed and drained through small fixed buffers so that its working memory stays
// the same whatever the file's size.
constexpr std::size_t kChunk = 4096;

}  // namespace

std::expected<std::string, std::string> brotli_decompress(std::span<const unsigned char> stream) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::unexpected(std::string("out of memory"));

  std::string out;
  out.reserve(stream.size());  // grows as needed; plain files are larger than their streams
  std::array<std::uint8_t, kChunk> input{};
  std::array<std::uint8_t, kChunk> output{};
  std::size_t consumed = 0;

  size_t available_in = 0;
  const std::uint8_t* next_in = input.data();
  for (;;) {
    // Refill only after the decoder has taken the whole previous slice, since next_in may still
    // point at unread bytes. An empty stream is never copied, so the decoder asks for more input
    // and that case reports it as ending early.
    if (available_in == 0 && consumed < stream.size()) {
      const std::size_t take = std::min(kChunk, stream.size() - consumed);
      std::copy_n(stream.data() + consumed, take, input.data());
      consumed += take;
      available_in = take;
      next_in = input.data();
    }
    size_t available_out = output.size();
    std::uint8_t* next_out = output.data();
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(output.data()), output.size() - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Success with input left over, in the slice or not yet copied, means bytes follow the
        // stream's end.
        if (available_in != 0 || consumed != stream.size()) {
          return std::unexpected(std::string("data after the end of the stream"));
        }
        return out;
      // The output buffer was full; loop again with the same input position and a fresh output
      // buffer.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        if (consumed == stream.size()) return std::unexpected(std::string("stream ends early"));
        break;
      case BROTLI_DECODER_RESULT_ERROR:
        return std::unexpected(
            std::string(BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get()))));
    }
  }
}

}  // namespace tervalo
