// Decompressor for the LZ77 + static Huffman streams inside HUS and VIP
// files (an lh5-style block format), and the trivial "stored" encoder that
// such decoders accept.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velunda::embroidery {

// Decodes until `expected` bytes are produced, the end symbol is seen or the
// input runs out. Throws FormatError on a corrupt stream. `expected` is
// the caller's cap on the output size.
std::vector<std::uint8_t> hus_decompress(std::span<const std::uint8_t> input, std::size_t expected);

// Stores bytes as literal blocks with 8-bit codes (no compression).
std::vector<std::uint8_t> hus_store(std::span<const std::uint8_t> data);

}  // namespace velunda::embroidery
