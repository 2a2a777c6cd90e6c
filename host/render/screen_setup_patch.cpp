#include "core/hooks/screen_setup_patch.h"

#include <array>

#include "core/guest/display_list_writer.h"
#include "core/guest/guest_memory.h"

namespace qv {

namespace {

constexpr uint32_t kScreenSetupList = 0x803650B0;
constexpr uint32_t kScreenSetupCommands = 26;
constexpr uint32_t kScreenSetupMemoryNeeded = 0x3651F0;
constexpr uint32_t kScreenSetupInsertAt = 15;
constexpr uint32_t kScreenSetupScissor = 7;
constexpr uint32_t kScreenSetupScissorW0 = 0xED000000;
constexpr uint32_t kScreenSetupScissorW1 = 0x000FC0FC;   // (0, 0)-(252, 252)
constexpr uint32_t kScreenSetupWholeImage = 0x00100100;  // (0, 0)-(256, 256)

// One expected command: word 0 exactly, word 1 exactly, or only the bits of
// `mask`, which must be zero (addresses the game fills in).
struct ScreenSetupCommand {
    uint32_t w0;
    uint32_t w1;
    uint32_t mask = 0xFFFFFFFF;
};

constexpr uint32_t kTop3 = 0xE0000000;
constexpr uint32_t kTop16 = 0xFFFF0000;

constexpr std::array<ScreenSetupCommand, kScreenSetupCommands> kScreenSetupExpected = {{
    {0x03800010, 0x002E8C60}, {0xB6000000, 0xFFFFFFFF}, {0xBB000000, 0xFFFFFFFF}, {0xBC000006, 0x00000000},
    {0xBC001806, 0, kTop3},   {0xBC001C06, 0, kTop3},   {0xE7000000, 0x00000000}, {0xED000000, 0x000FC0FC},
    {0xFA000000, 0xFFFFFFFF}, {0xBA000602, 0x000000C0}, {0xBA001402, 0x00300000}, {0xFF48003F, 0, kTop3},
    {0xF7000000, 0x00010001}, {0xF60FC0FC, 0x00000000}, {0xE7000000, 0x00000000}, {0xBA001402, 0x00000000},
    {0xB900031D, 0x0F0A0000}, {0xFCFFFFFF, 0xFFFDF6FB}, {0x01030040, 0x003651F0}, {0xB4000000, 0, kTop16},
    {0x01020040, 0x003652F0}, {0x01000040, 0x00365270}, {0x01000040, 0x003652B0}, {0x01000040, 0x00365230},
    {0x06000000, 0, kTop3},   {0xB8000000, 0x00000000},
}};

}  // namespace

uint32_t patch_screen_setup_display_list(uint8_t* rdram, uint32_t memory_size, uint32_t list_address,
                                         uint32_t command_count) {
    if (rdram == nullptr || list_address != kScreenSetupList || command_count != kScreenSetupCommands ||
        memory_size < kScreenSetupMemoryNeeded) {
        return command_count;
    }
    for (uint32_t i = 0; i < kScreenSetupCommands; ++i) {
        const ScreenSetupCommand& expected = kScreenSetupExpected[i];
        const uint32_t at = list_address + 8 * i;
        if (read_u32(rdram, at) != expected.w0 || (read_u32(rdram, at + 4) & expected.mask) != expected.w1) {
            return command_count;
        }
    }
    for (uint32_t i = kScreenSetupCommands; i > kScreenSetupInsertAt; --i) {
        const uint32_t from = list_address + 8 * (i - 1);
        write_gfx_command(rdram, from + 8, read_u32(rdram, from), read_u32(rdram, from + 4));
    }
    write_gfx_command(rdram, list_address + 8 * kScreenSetupInsertAt, kScreenSetupScissorW0, kScreenSetupScissorW1);
    write_u32(rdram, list_address + 8 * kScreenSetupScissor + 4, kScreenSetupWholeImage);
    return kScreenSetupCommands + 1;
}

}  // namespace qv
