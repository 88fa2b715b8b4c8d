// BLAKE2s-based seeded numbers (OpenSSL's EVP BLAKE2s-256).
#include "utils/prng.hpp"

#include <openssl/evp.h>

#include <memory>

namespace velunda {

namespace {

// The context is freed on every exit path, including the throw below.
struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

}  // namespace

std::array<std::uint8_t, 32> blake2s_digest(std::string_view text) {
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  std::array<std::uint8_t, 32> digest{};
  unsigned int size = 0;
  // Any failing OpenSSL call, or a digest of unexpected size, throws instead of returning a
  // partial digest.
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_blake2s256(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), text.data(), text.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest.data(), &size) != 1 || size != digest.size()) {
    throw std::runtime_error("BLAKE2s digest failed");
  }
  return digest;
}

std::array<std::uint32_t, 8> uniform_ints_of(std::string_view seed) {
  std::array<std::uint8_t, 32> digest = blake2s_digest(seed);
  std::array<std::uint32_t, 8> ints{};
  for (std::size_t i = 0; i < 8; ++i) {
    // Reads bytes 4i to 4i+3 with the first byte most significant: the bytes 01 02 03 04 give
    // 0x01020304.
    ints[i] = (std::uint32_t{digest[4 * i]} << 24) | (std::uint32_t{digest[4 * i + 1]} << 16) |
              (std::uint32_t{digest[4 * i + 2]} << 8) | std::uint32_t{digest[4 * i + 3]};
  }
  return ints;
}

std::array<double, 8> uniform_floats_of(std::string_view seed) {
  std::array<std::uint32_t, 8> ints = uniform_ints_of(seed);
  std::array<double, 8> floats{};
  // Dividing by 2^32 - 1 makes both 0 and 1 reachable.
  for (std::size_t i = 0; i < 8; ++i) floats[i] = ints[i] / static_cast<double>(MAX_UNIFORM_INT);
  return floats;
}

std::vector<double> n_uniform_floats_of(std::size_t n, std::string_view seed) {
  std::vector<double> floats;
  floats.reserve(n);
  // Block b comes from the seed joined with b, that is "seed/b", and the last block is cut short.
  // For n = 10 the function takes all 8 floats of block 0 and 2 of block 1; for n = 0 it returns
  // an empty list.
  for (std::uint64_t block = 0; floats.size() < n; ++block) {
    for (double f : uniform_floats(seed, block)) {
      if (floats.size() == n) break;
      floats.push_back(f);
    }
  }
  return floats;
}

// pos_ starts at 8, so the first call fetches block 0. The numbers then follow the same order as
// n_uniform_floats_of for the same seed.
double UniformFloats::next() {
  if (pos_ == current_.size()) {
    current_ = uniform_floats(seed_, block_++);
    pos_ = 0;
  }
  return current_[pos_++];
}

// The engine is seeded once from random_device, so its numbers differ from run to run.
UnseededUniform::UnseededUniform() : engine_(std::random_device{}()) {}

double UnseededUniform::operator()() { return dist_(engine_); }

}  // namespace velunda
