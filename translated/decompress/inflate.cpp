// The game's DEFLATE decoder: one whole stream from an input buffer to an
// output buffer, both in guest memory, with its state in guest globals and its
// Huffman lookup tables in a table area the caller supplies. The gzip framing
// belongs to the caller; the member's trailer is skipped, not checked.
//
// Like the game's own decoder it does not compare NLEN with LEN, accepts
// over-subscribed and incomplete codes, and does not bound HLIT, HDIST or the
// repeats of the code-length codes (the lengths array has room for the longest
// overrun, so a repeat stays inside the routine's frame). Where a corrupt
// stream would make the decoder use a code that decodes to nothing (an entry
// marked invalid, a length or distance code without an extra-bit count, a
// lookup in an empty table) or copy from before the start of the output, it
// stops: the block routine returns 2 and so does `inflate`, with the positions
// as they stand, as for the reserved block type. Input, output and tables that
// run off the end of guest memory end the program with "guest_bounds".
#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>

#include "core/guest/guest_toolkit.h"
#include "translated/decompress/inflate.h"
#include "translated/render/render_globals.h"

namespace {

bool accelerator_enabled = true;

constexpr qv::GuestVar<uint32_t> gInflateBitBuf{0x8039CAE4};
constexpr qv::GuestVar<uint32_t> gInflateBitCount{0x8039CAE8};
constexpr qv::GuestVar<uint32_t> gInflateTableUse{0x8039CAEC};

// Constant tables of the code segment (RFC 1951's values).
constexpr qv::GuestVar<uint8_t> kCodeLengthOrder{0x802FF630};
constexpr qv::GuestVar<uint16_t> kLengthBase{0x802FF644};
constexpr qv::GuestVar<uint8_t> kLengthExtra{0x802FF684};
constexpr qv::GuestVar<uint16_t> kDistanceBase{0x802FF6A4};
constexpr qv::GuestVar<uint8_t> kDistanceExtra{0x802FF6E0};
constexpr qv::GuestVar<uint16_t> kBitMasks{0x802FF700};
constexpr qv::GuestVar<uint32_t> kLiteralLookupWidth{0x802FF724};
constexpr qv::GuestVar<uint32_t> kDistanceLookupWidth{0x802FF728};

constexpr uint32_t kMaxCodeLength = 16;
constexpr uint32_t kMaxCodes = 288 + 32;  // HLIT + HDIST at their largest

constexpr int32_t kCorruptStream = 2;

// InflateTableEntry ops.
constexpr uint32_t kOpLiteral = 16;
constexpr uint32_t kOpEndOfBlock = 15;
constexpr uint32_t kOpInvalid = 99;
constexpr uint32_t kOpMaxExtraBits = 13;
constexpr uint32_t kOpMaxLink = 16 + kMaxCodeLength;

// The bit reader: the buffer, its count and the input index live here while
// a routine runs and go back to the globals before it returns or calls.
struct BitReader {
    const uint8_t* rdram;
    uint32_t input;
    uint32_t position;
    uint32_t buffer;
    uint32_t count;

    static BitReader load(const uint8_t* rdram) {
        return {rdram, gGzipInput.get(rdram), static_cast<uint32_t>(gGzipInPos.get(rdram)), gInflateBitBuf.get(rdram),
                gInflateBitCount.get(rdram)};
    }
    void store(uint8_t* ram) const {
        gGzipInPos.set(ram, static_cast<int32_t>(position));
        gInflateBitBuf.set(ram, buffer);
        gInflateBitCount.set(ram, count);
    }
    // Makes n (at most 24) bits available.
    void need(uint32_t n) {
        while (count < n) {
            buffer |= static_cast<uint32_t>(qv::read_u8(rdram, input + position)) << count;
            ++position;
            count += 8;
        }
    }
    void drop(uint32_t n) {
        buffer >>= n;
        count -= n;
    }
    uint32_t take(uint32_t n, uint32_t mask) {
        need(n);
        uint32_t value = buffer & mask;
        drop(n);
        return value;
    }
};

// An entry of a lookup table.
struct TableEntry {
    uint32_t op;
    uint32_t bits;
    uint32_t value;  // literal, base, or a sub-table's guest address
};

inline TableEntry read_entry(const uint8_t* rdram, uint32_t table, uint32_t index) {
    // Both words of the entry under one bounds check.
    uint32_t offset = qv::guest_offset(table + 8 * index, 8);
    uint32_t words[2];
    std::memcpy(words, rdram + offset, sizeof words);
    uint32_t head = words[0];
    uint32_t tail = words[1];
    uint32_t op = head >> 24;
    return {op, (head >> 16) & 0xFF, op > kOpLiteral ? tail : tail >> 16};
}

void write_entry(uint8_t* rdram, uint32_t address, const TableEntry& entry) {
    qv::write_u32(rdram, address, (entry.op << 24) | (entry.bits << 16));
    qv::write_u32(rdram, address + 4, entry.op > kOpLiteral ? entry.value : entry.value << 16);
}

// The bit masks, read once per routine.
struct BitMasks {
    std::array<uint32_t, kMaxCodeLength + 1> mask;
    explicit BitMasks(const uint8_t* rdram) {
        for (uint32_t n = 0; n <= kMaxCodeLength; ++n) mask[n] = qv::read_u16(rdram, kBitMasks.at(n));
    }
};

// Looks a code up: the first level with `width` bits, then sub-tables. False
// for a code that leads nowhere (empty table, invalid entry, a link chain
// longer than a code can be); the entry's own bits are consumed.
inline bool decode_symbol(const uint8_t* rdram, BitReader& bits, const BitMasks& masks, uint32_t table, uint32_t width,
                          TableEntry& entry) {
    if (table == 0) return false;
    bits.need(width);
    entry = read_entry(rdram, table, bits.buffer & masks.mask[width]);
    uint32_t consumed = 0;
    while (entry.op > kOpLiteral) {
        if (entry.op > kOpMaxLink || entry.bits == 0 || entry.bits > bits.count) return false;
        consumed += entry.bits;
        if (consumed > kMaxCodeLength) return false;
        bits.drop(entry.bits);
        uint32_t more = entry.op - 16;
        bits.need(more);
        entry = read_entry(rdram, entry.value, bits.buffer & masks.mask[more]);
    }
    if (entry.bits == 0 || entry.bits > bits.count || consumed + entry.bits > kMaxCodeLength) return false;
    bits.drop(entry.bits);
    return true;
}

// A host copy of a lookup table's decoding, indexed by the next kFastBits bits
// of the stream: for each pattern, the entry decode_symbol would reach, the
// bits it consumes and how far it looks ahead (the input it makes available).
// Patterns whose path is not plain (a check that depends on more than the
// pattern, an entry off guest memory, a longer code) are left to
// decode_symbol. The bit masks must be the standard ones; the copy is only used
// while no output byte has been written over the tables it came from.
constexpr uint32_t kFastBits = 10;

struct FastEntry {
    uint16_t value;
    uint8_t op;
    uint8_t consumed;
    uint8_t reach;  // bits decode_symbol makes available; 0: use decode_symbol
};

// The entry at `index` of `table` without ending the program: false if it is off guest memory.
inline bool peek_entry(const uint8_t* rdram, uint32_t table, uint32_t index, TableEntry& entry, uint32_t& low,
                       uint32_t& high) {
    uint32_t address = table + 8 * index;
    uint32_t offset = address - qv::kGuestBase;
    if (offset > qv::kRdramSize - 8) return false;
    entry = read_entry(rdram, table, index);
    low = std::min(low, address);
    high = std::max(high, address + 8);
    return true;
}

struct FastTable {
    std::array<FastEntry, 1u << kFastBits> entries;  // all set by build()
    uint32_t low = UINT32_MAX;                       // guest range the entries were read from
    uint32_t high = 0;

    // Decodes `pattern` as decode_symbol would with enough bits available;
    // `reach` ends as the number of low bits of the pattern the result depends on.
    FastEntry decode(const uint8_t* rdram, const BitMasks& masks, uint32_t table, uint32_t width, uint32_t pattern,
                     uint32_t& reach) {
        const FastEntry slow{0, 0, 0, 0};
        TableEntry entry;
        reach = std::min(width, kFastBits);
        if (width > kFastBits || !peek_entry(rdram, table, pattern & masks.mask[width], entry, low, high)) return slow;
        uint32_t level_width = width;
        uint32_t consumed = 0;
        while (entry.op > kOpLiteral) {
            // decode_symbol has at least level_width bits here, so a shorter entry passes its count check.
            if (entry.op > kOpMaxLink || entry.bits == 0 || entry.bits > level_width) return slow;
            consumed += entry.bits;
            if (consumed > kMaxCodeLength) return slow;
            level_width = entry.op - 16;
            if (consumed + level_width > kFastBits) {
                reach = kFastBits;
                return slow;
            }
            reach = std::max(reach, consumed + level_width);
            if (!peek_entry(rdram, entry.value, (pattern >> consumed) & masks.mask[level_width], entry, low, high)) {
                return slow;
            }
        }
        if (entry.bits == 0 || entry.bits > level_width || consumed + entry.bits > kMaxCodeLength) return slow;
        return {static_cast<uint16_t>(entry.value), static_cast<uint8_t>(entry.op),
                static_cast<uint8_t>(consumed + entry.bits), static_cast<uint8_t>(reach)};
    }

    void build(const uint8_t* rdram, const BitMasks& masks, uint32_t table, uint32_t width) {
        if (table == 0) {
            entries.fill(FastEntry{0, 0, 0, 0});
            return;
        }
        // Patterns that agree in the bits a result depends on share it.
        std::bitset<1u << kFastBits> done;
        for (uint32_t pattern = 0; pattern < entries.size(); ++pattern) {
            if (done[pattern]) continue;
            uint32_t reach = 0;
            const FastEntry result = decode(rdram, masks, table, width, pattern, reach);
            for (uint32_t same = pattern; same < entries.size(); same += 1u << reach) {
                entries[same] = result;
                done[same] = true;
            }
        }
    }
    // True if guest bytes [address, address + count) overlap the range the entries came from.
    bool overlaps(uint32_t address, uint32_t count) const {
        return low<high&& static_cast<uint64_t>(address) < high&& static_cast<uint64_t>(address) + count> low;
    }
};

inline bool standard_masks(const BitMasks& masks) {
    for (uint32_t n = 0; n <= kMaxCodeLength; ++n) {
        if (masks.mask[n] != (1u << n) - 1) return false;
    }
    return true;
}

// A look-ahead over the bit reader: `window` holds what the reader would see
// after loading more input (the buffer, then the next input bytes above its
// count), so lookups need no memory read. Each step updates the reader as
// need(reach) and drop(consumed) would. Valid while `valid` bits are known;
// any plain use of the reader, or a write over the bytes it read ahead,
// empties it.
struct LookAhead {
    BitReader& bits;
    uint64_t window = 0;
    uint32_t valid = 0;
    uint32_t ahead_low = 0;  // guest range read ahead
    uint32_t ahead_high = 0;

    // At least 32 bits in the window; false near the end of guest memory or
    // for a count the reader never reaches by itself.
    bool fill() {
        if (valid >= 32) return true;
        const uint32_t address = bits.input + bits.position;
        const uint32_t offset = address - qv::kGuestBase;
        if (bits.count > 24 || offset > qv::kRdramSize - 12) return false;
        const uint32_t aligned = offset & ~3u;
        uint32_t words[2];
        std::memcpy(words, bits.rdram + aligned, sizeof words);
        // A guest word holds its first byte in its top bits.
        const uint64_t stream = static_cast<uint64_t>(__builtin_bswap32(words[0])) |
                                static_cast<uint64_t>(__builtin_bswap32(words[1])) << 32;
        const uint32_t skipped = 8 * (offset & 3);
        window = static_cast<uint64_t>(bits.buffer) | (stream >> skipped) << bits.count;
        valid = std::min<uint32_t>(64, bits.count + 64 - skipped);
        ahead_low = address & ~3u;
        ahead_high = ahead_low + 8;
        return true;
    }
    // need(reach) then drop(consumed), reach at most 24.
    void step(uint32_t reach, uint32_t consumed) {
        if (bits.count < reach) {
            const uint32_t bytes = (reach - bits.count + 7) / 8;
            const uint32_t loaded = bits.count + 8 * bytes;
            bits.buffer |= static_cast<uint32_t>(window & ((uint64_t{1} << loaded) - 1));
            bits.position += bytes;
            bits.count = loaded;
        }
        bits.drop(consumed);
        window >>= consumed;
        valid -= consumed;
    }
    // take(n) with the standard mask.
    bool take(uint32_t n, uint32_t& value) {
        if (!fill()) return false;
        value = static_cast<uint32_t>(window) & ((1u << n) - 1);
        step(n, n);
        return true;
    }
    // decode_symbol for the patterns the fast table covers.
    bool decode(const FastTable& fast, TableEntry& entry) {
        if (!fill()) return false;
        const FastEntry& hit = fast.entries[window & ((1u << kFastBits) - 1)];
        if (hit.reach == 0) return false;
        step(hit.reach, hit.consumed);
        entry = {hit.op, 0, hit.value};
        return true;
    }
    void written(uint32_t address, uint32_t count) {
        if (static_cast<uint64_t>(address) < ahead_high && static_cast<uint64_t>(address) + count > ahead_low)
            valid = 0;
    }
};

// A match copy. One that overlaps its own output goes one byte at a time, so
// it repeats a pattern; a copy inside guest memory goes forward byte by byte
// under one check (the same bytes either way), a longer one that does not
// overlap goes by words.
void copy_match(uint8_t* rdram, uint32_t to, uint32_t from, uint32_t length, bool overlapping) {
    const uint32_t to_offset = to - qv::kGuestBase, from_offset = from - qv::kGuestBase;
    const bool inside =
        length <= qv::kRdramSize && to_offset <= qv::kRdramSize - length && from_offset <= qv::kRdramSize - length;
    if (inside && (overlapping || length < 32)) {
        for (uint32_t i = 0; i < length; ++i) rdram[(to_offset + i) ^ 3] = rdram[(from_offset + i) ^ 3];
    } else if (!overlapping) {
        qv::copy_guest_bytes(rdram, to, from, length);
    } else {
        for (uint32_t i = 0; i < length; ++i) qv::write_u8(rdram, to + i, qv::read_u8(rdram, from + i));
    }
}

// Builds a table from `count` word lengths at `lengths` (the guest routine's
// arguments in the standard convention).
int32_t build_table(uint8_t* rdram, GuestCpuContext* ctx, uint32_t lengths, uint32_t count, uint32_t simple,
                    uint32_t base, uint32_t extra, uint32_t table_word, uint32_t width_word) {
    qv::call_guest(rdram, ctx, func_80297FE0, lengths, count, simple, base, extra, table_word, width_word);
    return qv::result_s32(ctx);
}

}  // namespace

void qv::set_inflate_accelerator(bool enabled) { accelerator_enabled = enabled; }

// Table building: canonical Huffman codes in multi-level lookup tables.
QV_GUEST_FUNCTION(0x80297FE0, func_80297FE0) {
    const uint32_t lengths = ctx->u32(qv::reg::a0);
    const uint32_t n = ctx->u32(qv::reg::a1);
    const uint32_t simple = ctx->u32(qv::reg::a2);
    const uint32_t base = ctx->u32(qv::reg::a3);
    const uint32_t extra = qv::guest_arg_u32(rdram, ctx, 4);
    const uint32_t table_word = qv::guest_arg_u32(rdram, ctx, 5);
    const uint32_t width_word = qv::guest_arg_u32(rdram, ctx, 6);
    qv::GuestStackFrame frame(rdram, ctx, 0x70);
    const uint32_t counts = frame.at(0x20);  // 17 words
    auto count_of = [&](uint32_t length) { return qv::read_s32(rdram, counts + 4 * length); };
    auto set_count = [&](uint32_t length, int32_t value) { qv::write_s32(rdram, counts + 4 * length, value); };

    qv::call_guest(rdram, ctx, bzero, counts, (kMaxCodeLength + 1) * 4);
    // Lengths above 16 or more codes than any block has are not a code this
    // routine can place: no table, reported as incomplete.
    bool usable = n <= kMaxCodes;
    for (uint32_t i = 0; usable && i < n; ++i) {
        uint32_t length = qv::read_u32(rdram, lengths + 4 * i);
        if (length > kMaxCodeLength) usable = false;
        else set_count(length, count_of(length) + 1);
    }
    if (!usable || static_cast<uint32_t>(count_of(0)) == n) {
        qv::write_u32(rdram, table_word, 0);
        qv::write_u32(rdram, width_word, 0);
        qv::return_s32(ctx, usable ? 0 : 1);
        return;
    }

    // Shortest and longest lengths; the requested width is clamped to them.
    uint32_t width = qv::read_u32(rdram, width_word);
    uint32_t shortest = 1;
    while (count_of(shortest) == 0) ++shortest;
    uint32_t longest = kMaxCodeLength;
    while (count_of(longest) == 0) --longest;
    if (width < shortest) width = shortest;
    if (width > longest) width = longest;
    qv::write_u32(rdram, width_word, width);

    // Unused code space; an incomplete code is filled up with invalid entries.
    int32_t unused = qv::shift_left(1, shortest);
    for (uint32_t length = shortest; length < longest; ++length) {
        unused = qv::shift_left(qv::sub32(unused, count_of(length)), 1);
    }
    unused = qv::sub32(unused, count_of(longest));
    set_count(longest, qv::add32(count_of(longest), unused));

    // The values ordered by length, ties in value order.
    std::array<uint32_t, kMaxCodeLength + 1> offsets{};
    for (uint32_t length = 1; length < longest; ++length) {
        offsets[length + 1] = offsets[length] + static_cast<uint32_t>(count_of(length));
    }
    std::array<uint32_t, kMaxCodes> values;  // read only where written below
    for (uint32_t value = 0; value < n; ++value) {
        uint32_t length = qv::read_u32(rdram, lengths + 4 * value);
        if (length != 0) values[offsets[length]++] = value;
    }
    const uint32_t placed_limit = offsets[longest];

    // Walk the codes in canonical order, opening tables as they are needed.
    std::array<uint32_t, kMaxCodeLength + 1> saved_code{};
    std::array<uint32_t, kMaxCodeLength + 1> level_table{};
    const uint32_t area = gGzipTableArea.get(rdram);
    uint32_t link_word = table_word;
    uint32_t code = 0;
    uint32_t next_value = 0;
    int32_t level = -1;
    int32_t resolved = -static_cast<int32_t>(width);
    uint32_t table = 0;
    uint32_t table_size = 0;
    for (uint32_t length = shortest; length <= longest; ++length) {
        int32_t left = count_of(length);
        while (left-- > 0) {
            while (static_cast<int32_t>(length) > resolved + static_cast<int32_t>(width)) {
                ++level;
                resolved += static_cast<int32_t>(width);
                uint32_t limit = std::min<uint32_t>(longest - static_cast<uint32_t>(resolved), width);
                uint32_t j = length - static_cast<uint32_t>(resolved);
                int32_t f = qv::shift_left(1, j);
                if (f > left + 1) {
                    f -= left + 1;
                    // j ends at the limit unless a longer length fills the space first.
                    uint32_t next_length = length;
                    while (j < limit && ++j < limit) {
                        f = qv::shift_left(f, 1);
                        ++next_length;
                        if (f <= count_of(next_length)) break;
                        f -= count_of(next_length);
                    }
                }
                table_size = 1u << j;
                uint32_t use = gInflateTableUse.get(rdram);
                uint32_t leading = area + 8 * use;
                gInflateTableUse.set(rdram, use + table_size + 1);
                table = leading + 8;
                qv::write_u32(rdram, link_word, table);
                link_word = leading + 4;
                qv::write_u32(rdram, link_word, 0);
                level_table[static_cast<uint32_t>(level)] = table;
                if (level > 0) {
                    saved_code[static_cast<uint32_t>(level)] = code;
                    uint32_t parent = level_table[static_cast<uint32_t>(level - 1)];
                    uint32_t slot = code >> (static_cast<uint32_t>(resolved) - width);
                    write_entry(rdram, parent + 8 * slot, {16 + j, width, table});
                }
            }

            TableEntry entry{kOpInvalid, length - static_cast<uint32_t>(resolved), 0};
            if (next_value < placed_limit) {
                uint32_t value = values[next_value++];
                if (value < simple) {
                    entry.op = value < 256 ? kOpLiteral : kOpEndOfBlock;
                    entry.value = value;
                } else {
                    entry.op = qv::read_u8(rdram, extra + (value - simple));
                    entry.value = qv::read_u16(rdram, base + 2 * (value - simple));
                }
            }
            const uint32_t step = 1u << entry.bits;
            for (uint32_t slot = code >> static_cast<uint32_t>(resolved); slot < table_size; slot += step) {
                write_entry(rdram, table + 8 * slot, entry);
            }

            // The next code in bit-reversed order.
            uint32_t bit = 1u << (length - 1);
            for (; code & bit; bit >>= 1) code ^= bit;
            code ^= bit;
            while ((code & ((1u << static_cast<uint32_t>(resolved)) - 1)) != saved_code[static_cast<uint32_t>(level)]) {
                --level;
                resolved -= static_cast<int32_t>(width);
            }
        }
    }
    qv::return_s32(ctx, unused != 0 && longest != 1 ? 1 : 0);
}

// Decodes literal/length and distance codes up to the end-of-block code.
QV_GUEST_FUNCTION(0x8029867C, func_8029867C) {
    const uint32_t literal_table = ctx->u32(qv::reg::a0);
    const uint32_t distance_table = ctx->u32(qv::reg::a1);
    const uint32_t literal_width = ctx->u32(qv::reg::a2);
    const uint32_t distance_width = ctx->u32(qv::reg::a3);
    const BitMasks masks(rdram);
    BitReader bits = BitReader::load(rdram);
    const uint32_t output = gGzipOutput.get(rdram);
    uint32_t out_pos = static_cast<uint32_t>(gGzipOutCount.get(rdram));
    int32_t result = 0;

    if (literal_width > kMaxCodeLength || distance_width > kMaxCodeLength) result = kCorruptStream;
    // Host copies of the two tables speed up the common codes; they are
    // dropped once the output is written over the tables they came from.
    bool use_fast = accelerator_enabled && result == 0 && standard_masks(masks);
    FastTable literal_fast, distance_fast;
    if (use_fast) {
        literal_fast.build(rdram, masks, literal_table, literal_width);
        distance_fast.build(rdram, masks, distance_table, distance_width);
    }
    LookAhead ahead{bits};
    auto decode_with = [&](const FastTable& fast, uint32_t table, uint32_t width, TableEntry& entry) {
        if (use_fast && ahead.decode(fast, entry)) return true;
        ahead.valid = 0;
        return decode_symbol(rdram, bits, masks, table, width, entry);
    };
    auto take = [&](uint32_t n) {
        uint32_t value;
        if (use_fast && ahead.take(n, value)) return value;
        ahead.valid = 0;
        return bits.take(n, masks.mask[n]);
    };
    auto written = [&](uint32_t address, uint32_t count) {
        if (!use_fast) return;
        if (literal_fast.overlaps(address, count) || distance_fast.overlaps(address, count)) use_fast = false;
        ahead.written(address, count);
    };
    while (result == 0) {
        TableEntry entry;
        if (!decode_with(literal_fast, literal_table, literal_width, entry)) {
            result = kCorruptStream;
            break;
        }
        if (entry.op == kOpLiteral) {
            qv::write_u8(rdram, output + out_pos, static_cast<uint8_t>(entry.value));
            written(output + out_pos++, 1);
            continue;
        }
        if (entry.op == kOpEndOfBlock) break;
        if (entry.op > kOpMaxExtraBits) {
            result = kCorruptStream;
            break;
        }
        uint32_t length = entry.value + take(entry.op);

        if (!decode_with(distance_fast, distance_table, distance_width, entry) || entry.op > kOpMaxExtraBits) {
            result = kCorruptStream;
            break;
        }
        uint32_t distance = entry.value + take(entry.op);
        if (distance > out_pos) {
            result = kCorruptStream;
            break;
        }
        uint32_t from = output + out_pos - distance;
        uint32_t to = output + out_pos;
        copy_match(rdram, to, from, length, distance < length);
        written(to, length);
        out_pos += length;
    }
    bits.store(rdram);
    gGzipOutCount.set(rdram, static_cast<int32_t>(out_pos));
    qv::return_s32(ctx, result);
}

// Stored block: LEN bytes copied as they are; NLEN is read and not compared.
QV_GUEST_FUNCTION(0x80298A84, func_80298A84) {
    BitReader bits = BitReader::load(rdram);
    const uint32_t output = gGzipOutput.get(rdram);
    uint32_t out_pos = static_cast<uint32_t>(gGzipOutCount.get(rdram));
    bits.drop(bits.count & 7);
    uint32_t length = bits.take(16, 0xFFFF);
    bits.take(16, 0xFFFF);
    // Bytes still in the bit buffer first, then straight from the input.
    for (; length > 0 && bits.count >= 8; --length) {
        qv::write_u8(rdram, output + out_pos++, static_cast<uint8_t>(bits.buffer));
        bits.drop(8);
    }
    qv::copy_guest_bytes(rdram, output + out_pos, bits.input + bits.position, length);
    out_pos += length;
    bits.position += length;
    bits.store(rdram);
    gGzipOutCount.set(rdram, static_cast<int32_t>(out_pos));
    qv::return_s32(ctx, 0);
}

// Fixed-code block: the fixed tables are rebuilt for every block.
QV_GUEST_FUNCTION(0x80298C18, func_80298C18) {
    qv::GuestStackFrame frame(rdram, ctx, 0x30 + 4 * 288);
    const uint32_t literal_table = frame.at(0x20), distance_table = frame.at(0x24);
    const uint32_t literal_width = frame.at(0x28), distance_width = frame.at(0x2C);
    const uint32_t lengths = frame.at(0x30);
    for (uint32_t value = 0; value < 288; ++value) {
        uint32_t length = value < 144 ? 8 : value < 256 ? 9 : value < 280 ? 7 : 8;
        qv::write_u32(rdram, lengths + 4 * value, length);
    }
    qv::write_u32(rdram, literal_width, 7);
    build_table(rdram, ctx, lengths, 288, 257, kLengthBase.address, kLengthExtra.address, literal_table, literal_width);
    for (uint32_t value = 0; value < 30; ++value) qv::write_u32(rdram, lengths + 4 * value, 5);
    qv::write_u32(rdram, distance_width, 5);
    build_table(rdram, ctx, lengths, 30, 0, kDistanceBase.address, kDistanceExtra.address, distance_table,
                distance_width);
    qv::call_guest(rdram, ctx, func_8029867C, qv::read_u32(rdram, literal_table), qv::read_u32(rdram, distance_table),
                   qv::read_u32(rdram, literal_width), qv::read_u32(rdram, distance_width));
}

// Dynamic-code block: the code-length code, the two codes' lengths, then the data.
QV_GUEST_FUNCTION(0x80298DC0, func_80298DC0) {
    // Room for HLIT + HDIST lengths and the longest repeat past them.
    constexpr uint32_t kLengthSlots = 512;
    qv::GuestStackFrame frame(rdram, ctx, 0x30 + 4 * kLengthSlots);
    const uint32_t table_word = frame.at(0x20), distance_table = frame.at(0x24);
    const uint32_t width_word = frame.at(0x28), distance_width = frame.at(0x2C);
    const uint32_t lengths = frame.at(0x30);
    auto set_length = [&](uint32_t index, uint32_t length) { qv::write_u32(rdram, lengths + 4 * index, length); };

    const BitMasks masks(rdram);
    BitReader bits = BitReader::load(rdram);
    const uint32_t literal_codes = 257 + bits.take(5, 0x1F);
    const uint32_t distance_codes = 1 + bits.take(5, 0x1F);
    const uint32_t length_codes = 4 + bits.take(4, 0xF);
    for (uint32_t i = 0; i < 19; ++i) {
        uint32_t length = i < length_codes ? bits.take(3, 7) : 0;
        set_length(qv::read_u8(rdram, kCodeLengthOrder.at(i)), length);
    }

    bits.store(rdram);
    qv::write_u32(rdram, width_word, 7);
    build_table(rdram, ctx, lengths, 19, 19, 0, 0, table_word, width_word);
    const uint32_t length_table = qv::read_u32(rdram, table_word);
    const uint32_t length_width = qv::read_u32(rdram, width_word);

    bits = BitReader::load(rdram);
    const uint32_t total = literal_codes + distance_codes;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < total;) {
        TableEntry entry;
        if (!decode_symbol(rdram, bits, masks, length_table, length_width, entry) || entry.op != kOpLiteral) {
            bits.store(rdram);
            qv::return_s32(ctx, kCorruptStream);
            return;
        }
        uint32_t symbol = entry.value;
        if (symbol < 16) {
            set_length(i++, symbol);
            previous = symbol;
        } else if (symbol == 16) {
            for (uint32_t repeat = 3 + bits.take(2, 3); repeat > 0; --repeat) set_length(i++, previous);
        } else {
            uint32_t zeros = symbol == 17 ? 3 + bits.take(3, 7) : 11 + bits.take(7, 0x7F);
            for (; zeros > 0; --zeros) set_length(i++, 0);
            previous = 0;
        }
    }
    bits.store(rdram);

    qv::write_u32(rdram, width_word, kLiteralLookupWidth.get(rdram));
    build_table(rdram, ctx, lengths, literal_codes, 257, kLengthBase.address, kLengthExtra.address, table_word,
                width_word);
    qv::write_u32(rdram, distance_width, kDistanceLookupWidth.get(rdram));
    build_table(rdram, ctx, lengths + 4 * literal_codes, distance_codes, 0, kDistanceBase.address,
                kDistanceExtra.address, distance_table, distance_width);
    qv::call_guest(rdram, ctx, func_8029867C, qv::read_u32(rdram, table_word), qv::read_u32(rdram, distance_table),
                   qv::read_u32(rdram, width_word), qv::read_u32(rdram, distance_width));
}

// One block: the last-block flag goes to a0's word; type 3 is reported as 2.
QV_GUEST_FUNCTION(0x802993AC, func_802993AC) {
    const uint32_t last_word = ctx->u32(qv::reg::a0);
    qv::GuestStackFrame frame(rdram, ctx, 0x18);
    BitReader bits = BitReader::load(rdram);
    qv::write_u32(rdram, last_word, bits.take(1, 1));
    uint32_t type = bits.take(2, 3);
    bits.store(rdram);
    if (type == 2) {
        func_80298DC0(rdram, ctx);
    } else if (type == 0) {
        func_80298A84(rdram, ctx);
    } else if (type == 1) {
        func_80298C18(rdram, ctx);
    } else {
        qv::return_s32(ctx, 2);
    }
}

QV_GUEST_FUNCTION(0x802994F8, inflate) {
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    const uint32_t last_word = frame.at(0x18);
    gGzipOutCount.set(rdram, 0);
    gInflateBitCount.set(rdram, 0);
    gInflateBitBuf.set(rdram, 0);
    do {
        gInflateTableUse.set(rdram, 0);
        qv::call_guest(rdram, ctx, func_802993AC, last_word);
        int32_t result = qv::result_s32(ctx);
        if (result != 0) return;
    } while (qv::read_u32(rdram, last_word) == 0);

    // Give back whole bytes of look-ahead, then skip the CRC-32 and length trailer.
    BitReader bits = BitReader::load(rdram);
    while (bits.count >= 8) {
        bits.drop(8);
        --bits.position;
    }
    bits.position += 8;
    bits.store(rdram);
    qv::return_s32(ctx, 0);
}
