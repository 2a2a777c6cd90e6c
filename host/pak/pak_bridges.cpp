#include "host/pak/pak_bridges.h"

#include <mutex>
#include <vector>

#include "core/guest/guest_toolkit.h"
#include "host/bridges/forwarding_bridges.h"
#include "host/pak/pak_state.h"

namespace qv {
namespace {

constexpr uint32_t kHandleBytes = 104;
constexpr uint32_t kPfsStateBytes = 32;
constexpr uint32_t kContStatusArrayBytes = 16;
constexpr int32_t kMaxTransferBytes = kPakCapacity;

// Whether [address, address + size) lies in the first 8 MiB of guest memory.
bool valid_handle(const uint8_t* rdram, uint32_t handle) {
    return in_console_ram(handle, kHandleBytes, 4) && read_u32(rdram, handle) == 1 && read_u32(rdram, handle + 8) == 0;
}

// The stack argument words up to sp + `bytes` lie in memory and sp is aligned.
bool stack_readable(const GuestCpuContext* ctx, uint32_t bytes) { return in_console_ram(ctx->u32(reg::sp), bytes, 4); }

uint32_t stack_word(const uint8_t* rdram, const GuestCpuContext* ctx, uint32_t offset) {
    return read_u32(rdram, ctx->u32(reg::sp) + offset);
}

void set_status(GuestCpuContext* ctx, int32_t status) { ctx->set_s32(reg::v0, status); }

bool result_word_ok(uint32_t address) { return in_console_ram(address, 4, 4); }

// Controller 1 reports a Pak when its query had no error.
void mark_pak_inserted(uint8_t* rdram, uint32_t status_array) {
    if (read_u8(rdram, status_array + 3) == 0) {
        write_u8(rdram, status_array + 2, static_cast<uint8_t>(read_u8(rdram, status_array + 2) | 1));
    }
}

}  // namespace

bool read_guest_pak_note_id(const uint8_t* rdram, const GuestCpuContext* ctx, uint32_t ext_address, PakNoteId& id) {
    const uint32_t name_address = ctx->u32(reg::a3);
    if (!in_console_ram(name_address, 16) || !in_console_ram(ext_address, 4)) return false;
    id.company_code = static_cast<uint16_t>(ctx->u32(reg::a1));
    id.game_code = ctx->u32(reg::a2);
    copy_from_guest(rdram, name_address, id.game_name);
    copy_from_guest(rdram, ext_address, id.ext_name);
    return true;
}

void cont_init_with_pak(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* forward) {
    const uint32_t pattern = ctx->u32(reg::a1);
    const uint32_t status_array = ctx->u32(reg::a2);
    if (!in_console_ram(pattern, 1) || !in_console_ram(status_array, kContStatusArrayBytes, 2)) {
        set_status(ctx, kPakInvalid);
        return;
    }
    forward(rdram, ctx);
    if (ctx->u32(reg::v0) == 0) mark_pak_inserted(rdram, status_array);
}

void cont_get_query_with_pak(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* forward) {
    const uint32_t status_array = ctx->u32(reg::a0);
    if (!in_console_ram(status_array, kContStatusArrayBytes, 2)) {
        set_status(ctx, kPakInvalid);
        return;
    }
    forward(rdram, ctx);
    mark_pak_inserted(rdram, status_array);
}

}  // namespace qv

using namespace qv;

QV_GUEST_FUNCTION(0x80206D20, osPfsIsPlug) {
    const uint32_t result = ctx->u32(reg::a1);
    if (!in_console_ram(result, 1)) {
        set_status(ctx, kPakInvalid);
        return;
    }
    write_u8(rdram, result, 1);  // a Pak in port 1 only
    set_status(ctx, kPakDone);
}

QV_GUEST_FUNCTION(0x80203350, osPfsInitPak) {
    const uint32_t queue = ctx->u32(reg::a0);
    const uint32_t handle = ctx->u32(reg::a1);
    if (ctx->u32(reg::a2) != 0) {
        set_status(ctx, kPakNoPak);
        return;
    }
    if (!in_console_ram(handle, kHandleBytes, 4)) {
        set_status(ctx, kPakInvalid);
        return;
    }
    fill_guest(rdram, handle, 0, kHandleBytes);
    write_u32(rdram, handle + 0, 1);  // status: initialised
    write_u32(rdram, handle + 4, queue);
    write_u32(rdram, handle + 8, 0);    // channel
    write_u32(rdram, handle + 76, 1);   // version
    write_u32(rdram, handle + 80, 16);  // directory size
    write_u32(rdram, handle + 84, 8);   // inode table
    write_u32(rdram, handle + 88, 16);  // second inode table
    write_u32(rdram, handle + 92, 24);  // directory table
    write_u32(rdram, handle + 96, 5);   // first data page
    write_u8(rdram, handle + 100, 1);   // bank count
    set_status(ctx, kPakDone);
}

QV_GUEST_FUNCTION(0x802028F0, osPfsChecker) {
    set_status(ctx, valid_handle(rdram, ctx->u32(reg::a0)) ? kPakDone : kPakInvalid);
}

QV_GUEST_FUNCTION(0x80202730, osPfsFreeBlocks) {
    const uint32_t result = ctx->u32(reg::a1);
    if (!valid_handle(rdram, ctx->u32(reg::a0)) || !result_word_ok(result)) {
        set_status(ctx, kPakInvalid);
        return;
    }
    std::lock_guard lock(controller_pak_mutex());
    write_s32(rdram, result, pak_free_bytes(loaded_pak_state().working));
    set_status(ctx, kPakDone);
}

QV_GUEST_FUNCTION(0x802053F0, osPfsFileState) {
    const int32_t number = ctx->s32(reg::a1);
    const uint32_t record = ctx->u32(reg::a2);
    if (!valid_handle(rdram, ctx->u32(reg::a0)) || !in_console_ram(record, kPfsStateBytes, 4)) {
        set_status(ctx, kPakInvalid);
        return;
    }
    std::lock_guard lock(controller_pak_mutex());
    const PakNote* note = get_pak_note(loaded_pak_state().working, number);
    if (note == nullptr) {
        set_status(ctx, kPakInvalid);
        return;
    }
    write_u32(rdram, record + 0, static_cast<uint32_t>(note->data.size()));
    write_u32(rdram, record + 4, note->game_code);
    write_u16(rdram, record + 8, note->company_code);
    copy_to_guest(rdram, record + 10, note->ext_name);
    copy_to_guest(rdram, record + 14, note->game_name);
    write_u16(rdram, record + 30, 0);
    set_status(ctx, kPakDone);
}

QV_GUEST_FUNCTION(0x80204550, osPfsFindFile) {
    if (!valid_handle(rdram, ctx->u32(reg::a0)) || !stack_readable(ctx, 24)) {
        set_status(ctx, kPakInvalid);
        return;
    }
    const uint32_t ext = stack_word(rdram, ctx, 16);
    const uint32_t result = stack_word(rdram, ctx, 20);
    PakNoteId id;
    if (!read_guest_pak_note_id(rdram, ctx, ext, id) || !result_word_ok(result)) {
        set_status(ctx, kPakInvalid);
        return;
    }
    std::lock_guard lock(controller_pak_mutex());
    const PakNoteSlots& working = loaded_pak_state().working;
    int32_t number = -1;
    int32_t status = kPakInvalid;
    if (id.company_code == 0 && id.game_code == 0) {
        for (int32_t slot = 0; slot < kPakSlotCount; ++slot) {
            if (!working[static_cast<size_t>(slot)]) {
                number = slot;
                status = kPakDone;
                break;
            }
        }
    } else {
        status = find_pak_note(working, id, number);
    }
    write_s32(rdram, result, number);
    set_status(ctx, status);
}

QV_GUEST_FUNCTION(0x80203510, osPfsAllocateFile) {
    if (!valid_handle(rdram, ctx->u32(reg::a0)) || !stack_readable(ctx, 28)) {
        set_status(ctx, kPakInvalid);
        return;
    }
    const uint32_t ext = stack_word(rdram, ctx, 16);
    const int32_t size = static_cast<int32_t>(stack_word(rdram, ctx, 20));
    const uint32_t result = stack_word(rdram, ctx, 24);
    PakNoteId id;
    if (!read_guest_pak_note_id(rdram, ctx, ext, id) || !result_word_ok(result)) {
        set_status(ctx, kPakInvalid);
        return;
    }
    std::lock_guard lock(controller_pak_mutex());
    int32_t number = -1;
    const int32_t status = run_pak_allocate(id, size, number);
    write_s32(rdram, result, status == kPakDone ? number : -1);
    set_status(ctx, status);
}

QV_GUEST_FUNCTION(0x80203CC0, osPfsDeleteFile) {
    if (!valid_handle(rdram, ctx->u32(reg::a0)) || !stack_readable(ctx, 20)) {
        set_status(ctx, kPakInvalid);
        return;
    }
    PakNoteId id;
    if (!read_guest_pak_note_id(rdram, ctx, stack_word(rdram, ctx, 16), id)) {
        set_status(ctx, kPakInvalid);
        return;
    }
    std::lock_guard lock(controller_pak_mutex());
    set_status(ctx, run_pak_delete(id));
}

QV_GUEST_FUNCTION(0x8020480C, osPfsReadWriteFile) {
    if (!valid_handle(rdram, ctx->u32(reg::a0)) || !stack_readable(ctx, 24)) {
        set_status(ctx, kPakInvalid);
        return;
    }
    const int32_t number = ctx->s32(reg::a1);
    const uint32_t flag = ctx->u32(reg::a2);
    const int32_t offset = ctx->s32(reg::a3);
    const int32_t size = static_cast<int32_t>(stack_word(rdram, ctx, 16));
    const uint32_t buffer = stack_word(rdram, ctx, 20);
    if (flag > 1 || size < 1 || size > kMaxTransferBytes || !in_console_ram(buffer, static_cast<uint32_t>(size))) {
        set_status(ctx, kPakInvalid);
        return;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::lock_guard lock(controller_pak_mutex());
    if (flag == 0) {
        const int32_t status = read_pak_note(loaded_pak_state().working, number, offset, bytes);
        if (status == kPakDone) copy_to_guest(rdram, buffer, bytes);
        set_status(ctx, status);
        return;
    }
    copy_from_guest(rdram, buffer, bytes);
    set_status(ctx, run_pak_write(number, offset, bytes));
}

QV_GUEST_FUNCTION(0x802DB0A0, osContInit) { cont_init_with_pak(rdram, ctx, qv::osContInit_forward); }

QV_GUEST_FUNCTION(0x802DB8D4, osContGetQuery) { cont_get_query_with_pak(rdram, ctx, qv::osContGetQuery_forward); }
