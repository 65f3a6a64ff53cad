// Little-endian numbers and byte runs written into and read back out of a cache's bytes; reading
// never runs past the end it was given. Not thread-safe: a reader belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class ByteCoding {
public:
    static void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    static void putU64(std::vector<std::uint8_t>& out, std::uint64_t value) {
        putU32(out, static_cast<std::uint32_t>(value));
        putU32(out, static_cast<std::uint32_t>(value >> 32));
    }

    class Reader {
    public:
        Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
        // The next count bytes, or null (and nothing taken) when fewer are left.
        const std::uint8_t* take(std::size_t count) {
            if (count > size_ - at_)
                return nullptr;
            const std::uint8_t* taken = data_ + at_;
            at_ += count;
            return taken;
        }
        bool u32(std::uint32_t& value) {
            const std::uint8_t* bytes = take(4);
            if (!bytes)
                return false;
            value = 0;
            for (int i = 3; i >= 0; --i)
                value = (value << 8) | bytes[i];
            return true;
        }
        bool u64(std::uint64_t& value) {
            std::uint32_t low = 0;
            std::uint32_t high = 0;
            if (!u32(low) || !u32(high))
                return false;
            value = (std::uint64_t(high) << 32) | low;
            return true;
        }
        std::size_t left() const { return size_ - at_; }

    private:
        const std::uint8_t* data_;
        std::size_t size_;
        std::size_t at_ = 0;
    };
};
