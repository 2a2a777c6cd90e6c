// Typed access to guest memory (`rdram`).
//
// Guest RAM is 9 MiB of 32-bit words stored in host (little-endian) order: a
// word at guest address A sits at offset A - 0x80000000, a byte at that
// offset XOR 3 and a halfword at that offset XOR 2. Every access is checked
// against the block; an address outside it ends the process with the fatal
// event "guest_bounds".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>

namespace qv {

inline constexpr uint32_t kGuestBase = 0x80000000u;
inline constexpr uint32_t kRdramSize = 0x900000u;       // 9 MiB block
inline constexpr uint32_t kConsoleRamSize = 0x800000u;  // the first 8 MiB are the console's memory
inline constexpr uint32_t kConsoleRamEnd = kGuestBase + kConsoleRamSize;
inline constexpr uint32_t kRdramEnd = kGuestBase + kRdramSize;

[[noreturn]] void guest_bounds_fault(uint32_t address);

// Offset of an access of `width` bytes at guest address `address` (low 32 bits of a register value).
inline uint32_t guest_offset(uint32_t address, uint32_t width) {
    uint32_t offset = address - kGuestBase;
    if (offset > kRdramSize - width) [[unlikely]]
        guest_bounds_fault(address);
    return offset;
}

// Whether `size` bytes at guest address `address` lie inside the console's
// memory (the first 8 MiB) and the address is a multiple of `alignment`.
// Bridges use it to refuse guest arguments before touching anything.
inline constexpr bool in_console_ram(uint32_t address, uint32_t size, uint32_t alignment = 1) {
    return address >= kGuestBase && address < kConsoleRamEnd && size <= kConsoleRamEnd - address &&
           address % alignment == 0;
}

// Guest address held in a sign-extended 64-bit register value.
inline constexpr uint32_t guest_address(uint64_t register_value) { return static_cast<uint32_t>(register_value); }

inline uint8_t read_u8(const uint8_t* rdram, uint32_t address) { return rdram[guest_offset(address, 1) ^ 3]; }
inline int8_t read_s8(const uint8_t* rdram, uint32_t address) { return static_cast<int8_t>(read_u8(rdram, address)); }
inline uint16_t read_u16(const uint8_t* rdram, uint32_t address) {
    uint16_t value;
    std::memcpy(&value, rdram + (guest_offset(address, 2) ^ 2), sizeof value);
    return value;
}
inline int16_t read_s16(const uint8_t* rdram, uint32_t address) {
    return static_cast<int16_t>(read_u16(rdram, address));
}
inline uint32_t read_u32(const uint8_t* rdram, uint32_t address) {
    uint32_t value;
    std::memcpy(&value, rdram + guest_offset(address, 4), sizeof value);
    return value;
}
inline int32_t read_s32(const uint8_t* rdram, uint32_t address) {
    return static_cast<int32_t>(read_u32(rdram, address));
}
inline float read_f32(const uint8_t* rdram, uint32_t address) {
    uint32_t bits = read_u32(rdram, address);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
// A guest doubleword: the high word at A, the low word at A + 4 (the console's
// order). In host order the two words read as one 64-bit value with its halves
// swapped, so one load and a rotation give the doubleword.
namespace detail {
inline uint64_t swap_word_halves(uint64_t value) { return value << 32 | value >> 32; }
}  // namespace detail
inline uint64_t read_u64(const uint8_t* rdram, uint32_t address) {
    uint64_t words;
    std::memcpy(&words, rdram + guest_offset(address, 8), sizeof words);
    return detail::swap_word_halves(words);
}
inline int64_t read_s64(const uint8_t* rdram, uint32_t address) {
    return static_cast<int64_t>(read_u64(rdram, address));
}
inline double read_f64(const uint8_t* rdram, uint32_t address) {
    uint64_t bits = read_u64(rdram, address);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
// A 64-bit value that host code stored in host order over two guest words
// (for example a host pointer kept in a guest record). Guest code never reads it.
inline uint64_t read_host_u64(const uint8_t* rdram, uint32_t address) {
    uint64_t value;
    std::memcpy(&value, rdram + guest_offset(address, 8), sizeof value);
    return value;
}

inline void write_u8(uint8_t* rdram, uint32_t address, uint8_t value) { rdram[guest_offset(address, 1) ^ 3] = value; }
inline void write_s8(uint8_t* rdram, uint32_t address, int8_t value) {
    write_u8(rdram, address, static_cast<uint8_t>(value));
}
inline void write_u16(uint8_t* rdram, uint32_t address, uint16_t value) {
    std::memcpy(rdram + (guest_offset(address, 2) ^ 2), &value, sizeof value);
}
inline void write_s16(uint8_t* rdram, uint32_t address, int16_t value) {
    write_u16(rdram, address, static_cast<uint16_t>(value));
}
inline void write_u32(uint8_t* rdram, uint32_t address, uint32_t value) {
    std::memcpy(rdram + guest_offset(address, 4), &value, sizeof value);
}
inline void write_s32(uint8_t* rdram, uint32_t address, int32_t value) {
    write_u32(rdram, address, static_cast<uint32_t>(value));
}
inline void write_f32(uint8_t* rdram, uint32_t address, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    write_u32(rdram, address, bits);
}
inline void write_u64(uint8_t* rdram, uint32_t address, uint64_t value) {
    const uint64_t words = detail::swap_word_halves(value);
    std::memcpy(rdram + guest_offset(address, 8), &words, sizeof words);
}
inline void write_s64(uint8_t* rdram, uint32_t address, int64_t value) {
    write_u64(rdram, address, static_cast<uint64_t>(value));
}
inline void write_f64(uint8_t* rdram, uint32_t address, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    write_u64(rdram, address, bits);
}
inline void write_host_u64(uint8_t* rdram, uint32_t address, uint64_t value) {
    std::memcpy(rdram + guest_offset(address, 8), &value, sizeof value);
}

// A word at any byte address, as its four bytes in the console's order (the
// guest's unaligned loads and stores, lwl/lwr and swl/swr).
inline uint32_t read_unaligned_u32(const uint8_t* rdram, uint32_t address) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < 4; ++i) value = (value << 8) | read_u8(rdram, address + i);
    return value;
}
inline void write_unaligned_u32(uint8_t* rdram, uint32_t address, uint32_t value) {
    for (uint32_t i = 0; i < 4; ++i) write_u8(rdram, address + i, static_cast<uint8_t>(value >> (24 - 8 * i)));
}

// Copies between host buffers and guest memory, one byte at a time by the byte rule.
void copy_to_guest(uint8_t* rdram, uint32_t address, std::span<const uint8_t> bytes);
void copy_from_guest(const uint8_t* rdram, uint32_t address, std::span<uint8_t> bytes);
void fill_guest(uint8_t* rdram, uint32_t address, uint8_t value, uint32_t count);
// Copies count bytes from one guest range to another in the console's byte
// order, whole words at a time where it can. Overlapping ranges are copied
// forward byte by byte, with the result of the guest's own byte loop.
void copy_guest_bytes(uint8_t* rdram, uint32_t destination, uint32_t source, uint32_t count);

// A guest byte string: "<invalid-string>" outside the console's 8 MiB; otherwise
// the bytes up to a zero byte, the end of console memory or 1,024 characters.
std::string read_guest_string(const uint8_t* rdram, uint32_t address);

// A typed guest global at a fixed address, for example
//   inline constexpr qv::GuestVar<uint32_t> gGameStateHi{0x80364A90};
//   gGameStateHi.get(rdram); gGameStateHi.set(rdram, 4);
template <class T>
struct GuestVar {
    uint32_t address;

    T get(const uint8_t* rdram) const;
    void set(uint8_t* rdram, T value) const;
    // The guest address of element i of an array that starts here.
    constexpr uint32_t at(uint32_t index) const { return address + index * static_cast<uint32_t>(sizeof(T)); }
};

template <class T>
T GuestVar<T>::get(const uint8_t* rdram) const {
    if constexpr (std::is_same_v<T, uint8_t>) return read_u8(rdram, address);
    else if constexpr (std::is_same_v<T, int8_t>) return read_s8(rdram, address);
    else if constexpr (std::is_same_v<T, uint16_t>) return read_u16(rdram, address);
    else if constexpr (std::is_same_v<T, int16_t>) return read_s16(rdram, address);
    else if constexpr (std::is_same_v<T, uint32_t>) return read_u32(rdram, address);
    else if constexpr (std::is_same_v<T, int32_t>) return read_s32(rdram, address);
    else if constexpr (std::is_same_v<T, float>) return read_f32(rdram, address);
    else if constexpr (std::is_same_v<T, uint64_t>) return read_u64(rdram, address);
    else if constexpr (std::is_same_v<T, int64_t>) return read_s64(rdram, address);
    else if constexpr (std::is_same_v<T, double>) return read_f64(rdram, address);
    else static_assert(sizeof(T) == 0, "no guest access for this type");
}

template <class T>
void GuestVar<T>::set(uint8_t* rdram, T value) const {
    if constexpr (std::is_same_v<T, uint8_t>) write_u8(rdram, address, value);
    else if constexpr (std::is_same_v<T, int8_t>) write_s8(rdram, address, value);
    else if constexpr (std::is_same_v<T, uint16_t>) write_u16(rdram, address, value);
    else if constexpr (std::is_same_v<T, int16_t>) write_s16(rdram, address, value);
    else if constexpr (std::is_same_v<T, uint32_t>) write_u32(rdram, address, value);
    else if constexpr (std::is_same_v<T, int32_t>) write_s32(rdram, address, value);
    else if constexpr (std::is_same_v<T, float>) write_f32(rdram, address, value);
    else if constexpr (std::is_same_v<T, uint64_t>) write_u64(rdram, address, value);
    else if constexpr (std::is_same_v<T, int64_t>) write_s64(rdram, address, value);
    else if constexpr (std::is_same_v<T, double>) write_f64(rdram, address, value);
    else static_assert(sizeof(T) == 0, "no guest access for this type");
}

}  // namespace qv
