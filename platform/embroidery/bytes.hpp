// Bounds-checked byte reading and a growable byte buffer for writing.
// Readers never index raw input directly: every access goes through
// ByteReader, which throws FormatError instead of reading past the end.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "embroidery/pattern.hpp"

namespace velunda::embroidery {

// Reads from a borrowed span and advances pos_. The span is not owned, so the bytes must outlive
// the reader and every span it returns. Every read checks its length first and throws FormatError
// through fail(), leaving pos_ unchanged.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::size_t size() const { return data_.size(); }
    std::size_t pos() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }
    bool at_end() const { return pos_ >= data_.size(); }
    std::span<const std::uint8_t> data() const { return data_; }

    // Seeking to exactly size() is allowed and leaves the reader at_end().
    void seek(std::size_t p) {
        if (p > data_.size()) fail();
        pos_ = p;
    }
    void skip(std::size_t n) {
        need(n);
        pos_ += n;
    }
    std::uint8_t u8() {
        need(1);
        return data_[pos_++];
    }
    std::int8_t s8() { return static_cast<std::int8_t>(u8()); }
    // Reads without moving; peek(1) is the byte after the next one.
    std::uint8_t peek(std::size_t ahead = 0) const {
        if (pos_ + ahead >= data_.size()) fail();
        return data_[pos_ + ahead];
    }
    std::uint16_t u16le() {
        need(2);
        // Both bytes are promoted to int before the shift, so the value fits before the cast back
        // to 16 bits.
        std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::uint16_t u16be() {
        need(2);
        std::uint16_t v = static_cast<std::uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
        pos_ += 2;
        return v;
    }
    std::int16_t s16le() { return static_cast<std::int16_t>(u16le()); }
    std::int16_t s16be() { return static_cast<std::int16_t>(u16be()); }
    std::uint32_t u32le() {
        need(4);
        // Each byte is widened to 32 bits before it is shifted, so a top byte of 0x80 or more
        // cannot shift into an int's sign bit.
        std::uint32_t v = static_cast<std::uint32_t>(data_[pos_]) | (static_cast<std::uint32_t>(data_[pos_ + 1]) << 8) |
                          (static_cast<std::uint32_t>(data_[pos_ + 2]) << 16) |
                          (static_cast<std::uint32_t>(data_[pos_ + 3]) << 24);
        pos_ += 4;
        return v;
    }
    std::uint32_t u32be() {
        need(4);
        std::uint32_t v = (static_cast<std::uint32_t>(data_[pos_]) << 24) |
                          (static_cast<std::uint32_t>(data_[pos_ + 1]) << 16) |
                          (static_cast<std::uint32_t>(data_[pos_ + 2]) << 8) | static_cast<std::uint32_t>(data_[pos_ + 3]);
        pos_ += 4;
        return v;
    }
    std::int32_t s32le() { return static_cast<std::int32_t>(u32le()); }
    std::int32_t s32be() { return static_cast<std::int32_t>(u32be()); }
    float f32le() {
        // Copies the four bytes into the float's bit pattern; memcpy avoids type-punning through
        // pointers.
        std::uint32_t v = u32le();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    std::string str(std::size_t n) {
        need(n);
        std::string s(reinterpret_cast<const char*>(data_.data() + pos_), n);
        pos_ += n;
        return s;
    }
    // Returns a view into the same input, not a copy.
    std::span<const std::uint8_t> bytes(std::size_t n) {
        need(n);
        auto s = data_.subspan(pos_, n);
        pos_ += n;
        return s;
    }

    [[noreturn]] static void fail(const char* what = "unexpected end of file") { throw FormatError(what); }

private:
    // Compares against the bytes left, not pos_ + n, so a huge n cannot wrap around and pass.
    void need(std::size_t n) const {
        if (n > data_.size() - pos_) fail();
    }
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

// Appends to the public buf. The u16 and u32 writers keep only the low 16 or 32 bits of their
// argument, so u16le(0x12345) writes 45 23.
class ByteWriter {
public:
    std::vector<std::uint8_t> buf;

    std::size_t size() const { return buf.size(); }
    void u8(int v) { buf.push_back(static_cast<std::uint8_t>(v)); }
    void u16le(int v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u16be(int v) {
        u8((v >> 8) & 0xFF);
        u8(v & 0xFF);
    }
    // Takes int64 so that unsigned 32-bit values such as 0xFFFFFFFF pass without narrowing.
    void u32le(std::int64_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<int>((v >> (8 * i)) & 0xFF));
    }
    void u32be(std::int64_t v) {
        for (int i = 3; i >= 0; --i) u8(static_cast<int>((v >> (8 * i)) & 0xFF));
    }
    void f32le(float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        u32le(v);
    }
    void str(std::string_view s) { buf.insert(buf.end(), s.begin(), s.end()); }
    void fill(int byte, std::size_t n) { buf.insert(buf.end(), n, static_cast<std::uint8_t>(byte)); }
    // Pads (or writes) up to absolute offset `offset`.
    void pad_to(std::size_t offset, int byte) {
        // Never shrinks: when buf is already at or past offset, nothing is written.
        if (buf.size() < offset) fill(byte, offset - buf.size());
    }
    // The patch functions overwrite bytes already written, such as a length known only after the
    // body. `at` plus the width must lie inside buf, because operator[] does not check.
    void patch_u32le(std::size_t at, std::int64_t v) {
        for (int i = 0; i < 4; ++i) buf[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
    }
    void patch_u32be(std::size_t at, std::int64_t v) {
        for (int i = 0; i < 4; ++i) buf[at + i] = static_cast<std::uint8_t>((v >> (8 * (3 - i))) & 0xFF);
    }
    void patch_u16le(std::size_t at, int v) {
        buf[at] = static_cast<std::uint8_t>(v & 0xFF);
        buf[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
    void append(const std::vector<std::uint8_t>& other) { buf.insert(buf.end(), other.begin(), other.end()); }
};

}  // namespace velunda::embroidery
