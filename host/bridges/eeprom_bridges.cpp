#include "host/bridges/eeprom_bridges.h"

#include <exception>
#include <mutex>
#include <span>

#include "core/events/event_text.h"
#include "core/events/fatal_event.h"
#include "core/guest/guest_toolkit.h"
#include "host/entry/program_state.h"

namespace qv {
namespace {

constexpr uint32_t kBlockBytes = 8;
constexpr uint32_t kBlockCount = kEepromBytes / kBlockBytes;

std::mutex eeprom_mutex;
EepromImage eeprom_image;  // guarded by eeprom_mutex

std::filesystem::path eeprom_path() { return program_state().data_directory / "eeprom.bin"; }

[[noreturn]] void save_failure(const std::exception& error, const char* symbol) {
    write_event_line(format_text("Save: %s\n", plain_text(error.what()).c_str()), true);
    fatal_event(symbol, 0);
}

}  // namespace

void load_eeprom_image() {
    std::lock_guard lock(eeprom_mutex);
    try {
        eeprom_image = load_eeprom_file(eeprom_path());
    } catch (const std::exception& error) {
        save_failure(error, "save_load");
    }
}

EepromImage eeprom_image_snapshot() {
    std::lock_guard lock(eeprom_mutex);
    return eeprom_image;
}

void eeprom_transfer(uint8_t* rdram, GuestCpuContext* ctx, bool write, bool long_form) {
    std::lock_guard lock(eeprom_mutex);
    const uint32_t block = ctx->u32(reg::a1);
    const uint32_t buffer = ctx->u32(reg::a2);
    const uint32_t count = long_form ? ctx->u32(reg::a3) : kBlockBytes;
    // The block is checked before it is multiplied, so no large block number
    // can wrap the offset back into the image.
    if (block > kBlockCount) {
        fatal_event("eeprom_bounds", block <= UINT32_MAX / kBlockBytes ? block * kBlockBytes : UINT32_MAX);
    }
    const uint32_t offset = block * kBlockBytes;
    if (count > kEepromBytes - offset) {
        fatal_event("eeprom_bounds", offset);
    }
    const uint32_t buffer_offset = buffer - kGuestBase;
    if (count > 0 && (buffer_offset >= kRdramSize || count > kRdramSize - buffer_offset)) {
        fatal_event("eeprom_bounds", buffer);
    }
    std::span<uint8_t> bytes(eeprom_image.data() + offset, count);
    if (!write) {
        copy_to_guest(rdram, buffer, bytes);
        ctx->set_u32(reg::v0, 0);
        return;
    }
    copy_from_guest(rdram, buffer, bytes);
    try {
        save_eeprom_file(eeprom_path(), eeprom_image);
    } catch (const std::exception& error) {
        save_failure(error, "eeprom_write");
    }
    ctx->set_u32(reg::v0, 0);
}

}  // namespace qv

// a0 is the message queue of the serial interface; the bridges do not use it.
QV_GUEST_FUNCTION(0x80202880, osEepromProbe) {
    ctx->set_u32(qv::reg::v0, 1);  // a 4-Kbit EEPROM is present
}

QV_GUEST_FUNCTION(0x802050F0, osEepromRead) { qv::eeprom_transfer(rdram, ctx, false, false); }

QV_GUEST_FUNCTION(0x80204C10, osEepromWrite) { qv::eeprom_transfer(rdram, ctx, true, false); }

QV_GUEST_FUNCTION(0x80204410, osEepromLongRead) { qv::eeprom_transfer(rdram, ctx, false, true); }

QV_GUEST_FUNCTION(0x802042D0, osEepromLongWrite) { qv::eeprom_transfer(rdram, ctx, true, true); }
