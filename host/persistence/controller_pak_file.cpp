#include "host/persistence/controller_pak_file.h"

#include <zlib.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

#include "host/persistence/backed_up_file.h"

namespace qv {
namespace {

constexpr uint8_t kMagic[4] = {'Q', 'V', 'P', 'K'};
constexpr uint32_t kVersion = 1;
constexpr size_t kIdentityBytes = 2 + 4 + 16 + 4;

uint32_t read_le(const uint8_t* bytes, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    }
    return value;
}

void append_le(std::vector<uint8_t>& out, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

uint32_t body_crc(std::span<const uint8_t> body) {
    return static_cast<uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), body.data(), static_cast<uInt>(body.size())));
}

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

FileFormat<PakNoteSlots> pak_format(const ControllerPakFile::CompletenessTest& test) {
    FileFormat<PakNoteSlots> format;
    format.max_bytes = kPakFileMaxBytes;
    format.parse = [test](std::span<const uint8_t> bytes) {
        PakNoteSlots slots = parse_controller_pak(bytes);
        if (test && !test(slots)) {
            fail("Unfinished Controller Pak save");
        }
        return slots;
    };
    format.serialize = serialize_controller_pak;
    format.fresh = [] { return PakNoteSlots{}; };
    format.invalid_message = "Controller Pak and backup are invalid; restore a valid Pak save";
    return format;
}

}  // namespace

PakNoteSlots parse_controller_pak(std::span<const uint8_t> bytes) {
    const size_t n = bytes.size();
    if (n < kPakHeaderBytes || n > kPakFileMaxBytes || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        fail("Invalid Pak header");
    }
    if (read_le(bytes.data() + 4, 4) != kVersion || read_le(bytes.data() + 8, 4) != n - kPakHeaderBytes) {
        fail("Invalid Pak version or size");
    }
    if (body_crc(bytes.subspan(kPakHeaderBytes)) != read_le(bytes.data() + 12, 4)) {
        fail("Invalid Pak checksum");
    }
    PakNoteSlots slots;
    size_t p = kPakHeaderBytes;
    size_t total = 0;
    for (auto& slot : slots) {
        if (p == n) {
            fail("Truncated Pak");
        }
        uint8_t present = bytes[p];
        if (present > 1) {
            fail("Invalid Pak slot");
        }
        ++p;
        if (present == 0) {
            continue;
        }
        if (n - p < kIdentityBytes + 1 + 4) {
            fail("Truncated Pak");
        }
        PakNote note;
        note.company_code = static_cast<uint16_t>(read_le(&bytes[p], 2));
        note.game_code = read_le(&bytes[p + 2], 4);
        std::memcpy(note.game_name.data(), &bytes[p + 6], 16);
        std::memcpy(note.ext_name.data(), &bytes[p + 22], 4);
        p += kIdentityBytes;
        uint8_t written = bytes[p];
        uint32_t size = read_le(&bytes[p + 1], 4);
        p += 5;
        bool duplicate = false;
        for (const auto& earlier : slots) {
            if (&earlier == &slot) {
                break;
            }
            duplicate = duplicate || (earlier && static_cast<const PakNoteId&>(*earlier) == note);
        }
        if (written > 1 || note.company_code == 0 || note.game_code == 0 || size == 0 || size % kPakPageBytes != 0 ||
            total + size > static_cast<size_t>(kPakCapacity) || n - p < size || duplicate) {
            fail("Invalid Pak directory");
        }
        total += size;
        note.written = written == 1;
        note.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(p),
                         bytes.begin() + static_cast<std::ptrdiff_t>(p + size));
        p += size;
        slot = std::move(note);
    }
    if (p != n) {
        fail("Unexpected Pak trailing bytes");
    }
    return slots;
}

std::vector<uint8_t> serialize_controller_pak(const PakNoteSlots& slots) {
    std::vector<uint8_t> body;
    for (const auto& slot : slots) {
        if (!slot) {
            body.push_back(0);
            continue;
        }
        body.push_back(1);
        append_le(body, slot->company_code, 2);
        append_le(body, slot->game_code, 4);
        body.insert(body.end(), slot->game_name.begin(), slot->game_name.end());
        body.insert(body.end(), slot->ext_name.begin(), slot->ext_name.end());
        body.push_back(slot->written ? 1 : 0);
        append_le(body, static_cast<uint32_t>(slot->data.size()), 4);
        body.insert(body.end(), slot->data.begin(), slot->data.end());
    }
    std::vector<uint8_t> file(kMagic, kMagic + 4);
    append_le(file, kVersion, 4);
    append_le(file, static_cast<uint32_t>(body.size()), 4);
    append_le(file, body_crc(body), 4);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

ControllerPakFile::ControllerPakFile(std::filesystem::path path, CompletenessTest test)
    : path_(std::move(path)), test_(std::move(test)) {}

bool ControllerPakFile::try_read(const std::filesystem::path& path, PakNoteSlots& slots) const {
    std::optional<PakNoteSlots> read = try_read_file(pak_format(test_), path);
    if (!read) {
        return false;
    }
    slots = std::move(*read);
    return true;
}

PakNoteSlots ControllerPakFile::load() const { return load_backed_up_file(pak_format(test_), path_); }

void ControllerPakFile::save(const PakNoteSlots& slots) const {
    if (test_ && !test_(slots)) {
        fail("Refusing to persist an unfinished Controller Pak save");
    }
    save_backed_up_file(pak_format(test_), path_, slots);
}

}  // namespace qv
