// Model sections and building models read from fixed places in the ROM and
// unpacked into the level heap, and the fix-ups of the level block's own
// display lists, texture animations and a building model's item table.
//
// The loaders copy a compressed section into the staging buffer in one
// transfer, unpack its two members back to back at gHeapTop and align the
// end; a section loaded twice lands twice. Register conventions as the level
// start's steps have them: t0 = the level block, t3 = a key, results in s2 or
// s0; every other register comes back as it was, except those each names.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

using qv::RegisterSet;
namespace reg = qv::reg;

constexpr uint32_t kStagingBuffer = 0x8021ED00;
constexpr uint32_t kUnpackScratch = 0x8004B400;
constexpr uint32_t kBuildingModels = 0x6EC4C0;  // ROM: the 512-entry directory, then the models
constexpr uint32_t kBuildingDirectorySize = 0x800;

struct SectionRange {
    uint32_t key;
    uint32_t rom_offset;
    uint32_t length;
};

// Model sections by key: vehicle types 0 to 18 (none for 12; 11, 17 and 18
// share one), the pickups (150), the overlay module (152) and level objects
// C, A and B (253, 254, 255).
constexpr SectionRange kModelSections[] = {
    {0, 0x491E00, 0xBD0},    {1, 0x4929D0, 0x19C0},   {2, 0x494390, 0x2740},   {3, 0x490AC0, 0x1340},
    {4, 0x496AD0, 0x1020},   {5, 0x497AF0, 0xEF0},    {6, 0x49AD20, 0x910},    {7, 0x49B630, 0x6B0},
    {8, 0x49BCE0, 0x7A0},    {9, 0x49C480, 0x2460},   {10, 0x49E8E0, 0xEC0},   {11, 0x49F7A0, 0x7D0},
    {13, 0x49FF70, 0x7B0},   {14, 0x4A0720, 0x8E0},   {15, 0x4A1000, 0x690},   {16, 0x4A1690, 0x2A90},
    {17, 0x49F7A0, 0x7D0},   {18, 0x49F7A0, 0x7D0},   {150, 0x4903C0, 0x700},  {152, 0x48FE90, 0x530},
    {253, 0x4A4120, 0x1540}, {254, 0x4989E0, 0xCB0},  {255, 0x499690, 0x1690},
};

// The rider overlay sections: the same ranges as these vehicle types' model sections.
constexpr uint32_t kRiderKeys[] = {3, 4, 5, 8, 9, 10, 13, 14, 15};

const SectionRange* find_section(uint32_t key) {
    for (const SectionRange& range : kModelSections) {
        if (range.key == key) return &range;
    }
    return nullptr;
}

// A section loader's changed registers besides its result s2.
constexpr RegisterSet kSectionLoaderChanges = RegisterSet::gprs(
    {reg::s2, reg::s4, reg::s5, reg::s7, reg::a0, reg::a1, reg::a2, reg::a3, reg::v0, reg::v1});

// Copies `length` bytes from the ROM into the staging buffer and waits, then
// unpacks two members from there to gHeapTop and moves gHeapTop to their
// aligned end. Returns where they start; leaves a0/a1/v0 as the unpacker and
// the alignment leave them, s7 = the start.
uint32_t transfer_and_unpack(uint8_t* rdram, GuestCpuContext* ctx, uint32_t rom_offset, uint32_t length) {
    {
        qv::GuestStackFrame frame(rdram, ctx, 0x20);  // the argument homes and the three stack arguments
        qv::call_guest(rdram, ctx, guest_empty_function, kStagingBuffer, length);
        qv::call_guest(rdram, ctx, osPiStartDma, gRomSyncIoMessage.address, 0u, 0u, rom_offset, kStagingBuffer, length,
                       GameQueues::kRomDma);
        qv::call_guest(rdram, ctx, osRecvMesg, GameQueues::kRomDma, 0u, 1u);
    }
    const uint32_t start = gHeapTop.get(rdram);
    ctx->set_u32(reg::s7, start);
    qv::call_guest(rdram, ctx, func_802C4108, kStagingBuffer, start, kUnpackScratch);
    qv::call_guest(rdram, ctx, func_802C4108, ctx->u32(reg::a0), ctx->u32(reg::a1), kUnpackScratch);
    func_802A44E4(rdram, ctx);  // a1 = the second member's end
    gHeapTop.set(rdram, qv::result_u32(ctx));
    return start;
}

// Loads a section and fixes up its display list: the part-transform hook
// (model sections only), then the texture resolver over the same range.
void load_section(uint8_t* rdram, GuestCpuContext* ctx, const SectionRange& range, bool transform_hook) {
    ctx->set_u32(reg::s4, range.rom_offset);
    ctx->set_u32(reg::s5, range.length);
    const uint32_t section = transfer_and_unpack(rdram, ctx, range.rom_offset, range.length);
    const uint32_t list_end_offset = qv::read_u32(rdram, section + ModelSection::kDisplayListEnd);
    ctx->set_u32(reg::s0, section + qv::read_u32(rdram, section + ModelSection::kDisplayList));
    ctx->set_u32(reg::s1, section + list_end_offset);
    ctx->set_u32(reg::v1, list_end_offset);
    if (transform_hook) func_8029DF78(rdram, ctx);
    func_802A08E4(rdram, ctx);
    ctx->set_u32(reg::s2, section);
}

// Replaces the item index at `word` by the physical address of the item's
// decoded bytes (find or load, colour table fp as the caller left it).
void resolve_item(uint8_t* rdram, GuestCpuContext* ctx, uint32_t word) {
    ctx->set_u32(reg::t6, qv::read_u32(rdram, word));
    func_802A0CFC(rdram, ctx);
    qv::write_u32(rdram, word, ctx->u32(reg::s0));
}

// Walks the records from `record` to `end`, each one's size following from
// its count byte; the walk must meet `end` exactly, and a record that would
// reach past it ends the program before anything of it is touched.
template <typename Visit>
void walk_records(const uint8_t* rdram, uint32_t record, uint32_t end, uint32_t count_offset,
                  uint32_t (*size)(uint32_t), const char* overrun, Visit visit) {
    while (record != end) {
        const uint32_t count = qv::read_u8(rdram, record + count_offset);
        const uint32_t record_size = size(count);
        if (record > end || record_size > end - record) qv::fatal_event(overrun, record);
        visit(record, count);
        record += record_size;
    }
}

}  // namespace

// Load model section t3; s2 = its address in the heap.
QV_GUEST_FUNCTION(0x802A396C, func_802A396C) {
    qv::KeepRegisters keep(ctx, kSectionLoaderChanges);
    const SectionRange* range = find_section(ctx->u32(reg::t3));
    if (range == nullptr) qv::mips_syscall(rdram, ctx, 0x802A396C);
    load_section(rdram, ctx, *range, true);
}

// Load the rider overlay section of vehicle type t3; s2 = its address.
QV_GUEST_FUNCTION(0x802A32CC, func_802A32CC) {
    qv::KeepRegisters keep(ctx, kSectionLoaderChanges);
    const uint32_t key = ctx->u32(reg::t3);
    const SectionRange* range = nullptr;
    for (uint32_t rider : kRiderKeys) {
        if (rider == key) range = find_section(key);
    }
    if (range == nullptr) qv::mips_syscall(rdram, ctx, 0x802A32CC);
    load_section(rdram, ctx, *range, false);
}

// The building model directory: 512 u32 offsets, 0x800 bytes at gHeapTop.
QV_GUEST_FUNCTION(0x802A2BB0, func_802A2BB0) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t directory = gHeapTop.get(rdram);
    gBuildingModelDir.set(rdram, directory);
    gHeapTop.set(rdram, directory + kBuildingDirectorySize);
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    qv::call_guest(rdram, ctx, guest_empty_function, directory, kBuildingDirectorySize);
    qv::call_guest(rdram, ctx, osPiStartDma, gRomSyncIoMessage.address, 0u, 0u, kBuildingModels, directory,
                   kBuildingDirectorySize, GameQueues::kRomDma);
    qv::call_guest(rdram, ctx, osRecvMesg, GameQueues::kRomDma, 0u, 1u);
}

// Load building model t3; s0 = its address. Its textures are resolved by the
// building step itself. Leaves s2 = its ROM offset, s7 = s0, v1 = the next
// model's directory entry.
QV_GUEST_FUNCTION(0x802A2A98, func_802A2A98) {
    qv::KeepRegisters keep(ctx, RegisterSet::gprs({reg::s0, reg::s2, reg::s7, reg::a0, reg::a1, reg::a2, reg::a3,
                                                   reg::v0, reg::v1}));
    const uint32_t entry = gBuildingModelDir.get(rdram) + 4 * ctx->u32(reg::t3);
    const uint32_t start = qv::read_u32(rdram, entry);
    const uint32_t next = qv::read_u32(rdram, entry + 4);
    ctx->set_u32(reg::s2, kBuildingModels + start);
    const uint32_t model = transfer_and_unpack(rdram, ctx, kBuildingModels + start, next - start);
    ctx->set_u32(reg::v1, next);
    ctx->set_u32(reg::s0, model);
}

// Resolves the textures of the level block's display-list section.
QV_GUEST_FUNCTION(0x802A3008, func_802A3008) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t block = ctx->u32(reg::t0);
    ctx->set_u32(reg::s0, LevelBlock::section(rdram, block, LevelBlock::kDisplayLists));
    ctx->set_u32(reg::s1, LevelBlock::section(rdram, block, LevelBlock::kDisplayListsEnd));
    func_802A08E4(rdram, ctx);
}

// Resolves the frame images (frames 1 .. n - 1) of the level block's texture
// animations; the material word at +0 stays.
QV_GUEST_FUNCTION(0x802A1C20, func_802A1C20) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t block = ctx->u32(reg::t0);
    const uint32_t end = LevelBlock::section(rdram, block, LevelBlock::kTextureAnimations + 4);
    const uint32_t first = LevelBlock::section(rdram, block, LevelBlock::kTextureAnimations);
    walk_records(rdram, first, end, TextureAnimation::kCount, TextureAnimation::size, "texture_animation_overrun",
                 [&](uint32_t record, uint32_t count) {
                     for (uint32_t frame = 1; frame < count; ++frame) {
                         resolve_item(rdram, ctx, record + TextureAnimation::kImages + 4 * (frame - 1));
                     }
                 });
}

// Resolves building model t4's item table: each record's first item and its
// further n - 1.
QV_GUEST_FUNCTION(0x802A2608, func_802A2608) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t model = ctx->u32(reg::t4);
    const uint32_t end = model + qv::read_u32(rdram, model + ModelSection::kItemTableEnd);
    const uint32_t first = model + qv::read_u32(rdram, model + ModelSection::kItemTable);
    walk_records(rdram, first, end, ModelItemRecord::kCount, ModelItemRecord::size, "model_item_table_overrun",
                 [&](uint32_t record, uint32_t count) {
                     resolve_item(rdram, ctx, record + ModelItemRecord::kFirstItem);
                     for (uint32_t item = 1; item < count; ++item) {
                         resolve_item(rdram, ctx, record + ModelItemRecord::kItems + 4 * (item - 1));
                     }
                 });
}

// Relocates the display-list calls from the first entry list on to the end of
// the level's display-list section by the section's physical address, and
// publishes the four entry lists.
QV_GUEST_FUNCTION(0x802A1C88, func_802A1C88) {
    qv::KeepRegisters keep(ctx, RegisterSet{});
    const uint32_t block = ctx->u32(reg::t0);
    const uint32_t base = LevelBlock::section(rdram, block, LevelBlock::kDisplayLists) - qv::kGuestBase;
    const uint32_t end = LevelBlock::section(rdram, block, LevelBlock::kDisplayListsEnd);
    for (uint32_t command = LevelBlock::section(rdram, block, LevelBlock::kEntryLists); command < end; command += 8) {
        if (qv::read_u8(rdram, command) == 0x06)
            qv::write_u32(rdram, command + 4, qv::read_u32(rdram, command + 4) + base);
    }
    for (uint32_t i = 0; i < 4; ++i) {
        qv::write_u32(rdram, gLevelDisplayLists.at(i),
                      LevelBlock::section(rdram, block, LevelBlock::kEntryLists + 4 * i));
    }
}
