/*
 * Turns values into a SHA-1 digest, the key of a stitch cache entry. Each typed update writes one
 * tag byte, then either a fixed 8-byte little-endian payload or a length prefix followed by raw
 * bytes. All bytes go through write_raw, which gathers them in a 1024-byte buffer and hands them
 * to OpenSSL in blocks. get_cache_key() flushes that buffer, finishes a copy of the digest context
 * and renders the result as hexadecimal. Any OpenSSL failure throws std::runtime_error.
 */
#include "utils/cache_key.hpp"

#include <openssl/evp.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "utils/dotdict.hpp"

namespace velunda {

void CacheKeyGenerator::ContextDeleter::operator()(evp_md_ctx_st* context) const noexcept {
  EVP_MD_CTX_free(context);
}

namespace {

// Fetched once: looking the digest up by its name on every key costs more
// than hashing a small element.
const EVP_MD* sha1() {
  // When the fetch returns null, the function falls back to the built-in EVP_sha1() on every call.
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  return md != nullptr ? md : EVP_sha1();
}

}  // namespace

CacheKeyGenerator::CacheKeyGenerator() : context_(EVP_MD_CTX_new()) {
  if (!context_ || EVP_DigestInit_ex(context_.get(), sha1(), nullptr) != 1) {
    throw std::runtime_error("cannot start a SHA-1 digest");
  }
}

CacheKeyGenerator::~CacheKeyGenerator() = default;
CacheKeyGenerator::CacheKeyGenerator(CacheKeyGenerator&&) noexcept = default;
CacheKeyGenerator& CacheKeyGenerator::operator=(CacheKeyGenerator&&) noexcept = default;

void CacheKeyGenerator::flush() const {
  if (buffered_ == 0) return;
  const std::size_t size = buffered_;
  // The count is zeroed before the update, so the same bytes cannot be handed to the digest a
  // second time.
  buffered_ = 0;
  if (EVP_DigestUpdate(context_.get(), buffer_.data(), size) != 1) throw std::runtime_error("SHA-1 update failed");
}

void CacheKeyGenerator::write_raw(const void* data, std::size_t size) {
  if (size == 0) return;
  // Say buffered_ is 1000. A 30-byte write flushes those 1000 bytes and then buffers the 30. A
  // 2000-byte write flushes and then bypasses the buffer. Flushing first keeps the bytes in their
  // order.
  if (buffered_ + size > BUFFER_SIZE) {
    flush();
    if (size > BUFFER_SIZE) {
      if (EVP_DigestUpdate(context_.get(), data, size) != 1) throw std::runtime_error("SHA-1 update failed");
      return;
    }
  }
  std::memcpy(buffer_.data() + buffered_, data, size);
  buffered_ += size;
}

void CacheKeyGenerator::write_u64(std::uint64_t value) {
  unsigned char bytes[8];
  // The byte order is fixed whatever the host order is. For example, 3 becomes 03 00 00 00 00 00
  // 00 00.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  write_raw(bytes, sizeof bytes);
}

void CacheKeyGenerator::write_double(double value) {
  // -0.0 == 0.0 holds, so this assignment turns a negative zero into a positive one.
  if (value == 0.0) value = 0.0;  // -0.0 compares equal and is written alike
  // NaNs can differ in sign and payload bits, so a single bit pattern replaces all of them.
  std::uint64_t bits = std::isnan(value) ? 0x7ff8000000000000ULL : std::bit_cast<std::uint64_t>(value);
  write_u64(bits);
}

CacheKeyGenerator& CacheKeyGenerator::tag(char type) {
  write_raw(&type, 1);
  return *this;
}

CacheKeyGenerator& CacheKeyGenerator::begin(char type, std::size_t count) {
  tag(type);
  write_u64(count);
  return *this;
}

CacheKeyGenerator& CacheKeyGenerator::update_bool(bool value) {
  tag('b');
  const unsigned char byte = value ? 1 : 0;
  write_raw(&byte, 1);
  return *this;
}

CacheKeyGenerator& CacheKeyGenerator::update_signed(std::int64_t value) {
  tag('i');
  // The cast keeps the two's complement bits, so -1 is written as eight 0xff bytes.
  write_u64(static_cast<std::uint64_t>(value));
  return *this;
}

CacheKeyGenerator& CacheKeyGenerator::update_unsigned(std::uint64_t value) {
  // Unsigned values up to INT64_MAX are written as 'i', so unsigned 3 and signed 3 give equal
  // bytes. Only larger values take the 'u' tag.
  if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return update_signed(static_cast<std::int64_t>(value));
  }
  tag('u');
  write_u64(value);
  return *this;
}

CacheKeyGenerator& CacheKeyGenerator::update_double(double value) {
  tag('f');
  write_double(value);
  return *this;
}

CacheKeyGenerator& CacheKeyGenerator::update_text(std::string_view text) {
  begin('s', text.size());
  write_raw(text.data(), text.size());
  return *this;
}

CacheKeyGenerator& CacheKeyGenerator::update_bytes(std::string_view bytes) {
  begin('y', bytes.size());
  write_raw(bytes.data(), bytes.size());
  return *this;
}

CacheKeyGenerator& CacheKeyGenerator::update_bytes(std::span<const std::byte> bytes) {
  begin('y', bytes.size());
  write_raw(bytes.data(), bytes.size());
  return *this;
}

CacheKeyGenerator& CacheKeyGenerator::begin_record(std::string_view type_name, std::size_t fields) {
  tag('r');
  // The type name is written as a length and bytes with no 's' tag of its own. The 'r' tag already
  // tells where it starts.
  write_u64(type_name.size());
  write_raw(type_name.data(), type_name.size());
  write_u64(fields);
  return *this;
}

CacheKeyGenerator& CacheKeyGenerator::update(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
    // A discarded value is keyed exactly like null.
    case nlohmann::json::value_t::discarded:
      return update_none();
    case nlohmann::json::value_t::boolean:
      return update_bool(value.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return update_signed(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return update_unsigned(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
      return update_double(value.get<double>());
    case nlohmann::json::value_t::string:
      return update_text(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::binary: {
      // This writes the same bytes as update_bytes(), so JSON binary and a byte string holding the
      // same bytes agree.
      const auto& bytes = value.get_binary();
      begin('y', bytes.size());
      write_raw(bytes.data(), bytes.size());
      return *this;
    }
    case nlohmann::json::value_t::array:
      begin('l', value.size());
      for (const auto& item : value) update(item);
      return *this;
    case nlohmann::json::value_t::object:
      // nlohmann::json keeps object members sorted by key.
      begin('m', value.size());
      for (const auto& [key, member] : value.items()) {
        // Each key is written as a full 's' text field, just as update() writes a std::string key
        // of a std::map.
        update_text(key);
        update(member);
      }
      return *this;
  }
  return *this;
}

// The dict is keyed through its JSON form, so it gives the same bytes as the equal nlohmann::json
// value.
CacheKeyGenerator& CacheKeyGenerator::update(const DotDict& value) { return update(value.to_json()); }

std::string CacheKeyGenerator::get_cache_key() const {
  flush();
  // Finishing a copy keeps this digest open for more updates.
  std::unique_ptr<evp_md_ctx_st, ContextDeleter> copy(EVP_MD_CTX_new());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!copy || EVP_MD_CTX_copy_ex(copy.get(), context_.get()) != 1 ||
      EVP_DigestFinal_ex(copy.get(), digest, &length) != 1) {
    throw std::runtime_error("SHA-1 digest failed");
  }
  // Each digest byte becomes two characters, high nibble first (0x3a gives "3a"). The 20 bytes of
  // SHA-1 therefore give 40 characters.
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    out += HEX[digest[i] >> 4];
    out += HEX[digest[i] & 0xf];
  }
  return out;
}

}  // namespace velunda
