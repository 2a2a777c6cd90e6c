#include "host/input/action_prompts.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/events/event_text.h"
#include "core/events/trace_switch.h"
#include "core/guest/guest_call.h"
#include "core/guest/guest_memory.h"
#include "core/guest/guest_numerics.h"
#include "core/hooks/game_hooks.h"
#include "host/input/binding_glyph.h"
#include "host/input/controller_family.h"
#include "host/input/glyph_command.h"
#include "host/input/glyph_sprites.h"
#include "host/input/input_menu_hooks.h"
#include "host/input/input_system.h"
#include "host/input/logical_action.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace qv {

const std::array<PromptRow, kPromptRowCount> kPromptRows = {{
    {0x8030821C, "PRESS START", kScreenPrompt},
    {0x80309AC8, "PRESS START", kWindowPrompt},
    {0x8030B784, "SELECT START THEN", kWindowPrompt},
    {0x8030B7F8, "PRESSING START WILL", kWindowPrompt},
    {0x8030AECC, "USE A TO THRUST", kWindowPrompt},
    {0x8030AF04, "THEN HIT B TO", kWindowPrompt},
    {0x8030AC00, "USE R TO SKID", kWindowPrompt},
    {0x8030AE98, "WITH L/R TO LAUNCH", kWindowPrompt},
    {0x8030B298, "THE Z BUTTON.", kWindowPrompt},
    {0x8030B324, "USE Z TO GET OUT", kWindowPrompt},
    {0x8030B57C, "USE Z TO GET OUT", kWindowPrompt},
    {0x80308228, "USE Z/R TO TURN PAGES", kScreenPrompt},
    {0x80308240, "USE Z/R TO MOVE MAP", kScreenPrompt},
}};

namespace {

// piece 0, the first action's label, piece 1 [, the second action's label, piece 2]
struct PromptTemplate {
    std::string_view game_text;
    std::array<std::string_view, 3> pieces;
    std::array<int, 2> actions;
    size_t action_count;
};

constexpr PromptTemplate kTemplates[] = {
    {"PRESS START", {"PRESS ", "", ""}, {kActionStart, 0}, 1},
    {"SELECT START THEN", {"PRESS ", " THEN", ""}, {kActionStart, 0}, 1},
    {"PRESSING START WILL", {"PRESSING ", " WILL", ""}, {kActionStart, 0}, 1},
    {"USE A TO THRUST", {"USE ", " TO THRUST", ""}, {kActionConfirm, 0}, 1},
    {"THEN HIT B TO", {"THEN HIT ", " TO", ""}, {kActionBack, 0}, 1},
    {"USE R TO SKID", {"USE ", " TO SKID", ""}, {kActionR, 0}, 1},
    {"WITH L/R TO LAUNCH", {"WITH ", "/", " TO LAUNCH"}, {kActionL, kActionR}, 2},
    {"THE Z BUTTON.", {"THE ", " CONTROL.", ""}, {kActionTrigger, 0}, 1},
    {"USE Z TO GET OUT", {"USE ", " TO GET OUT", ""}, {kActionTrigger, 0}, 1},
    {"USE Z/R TO TURN PAGES", {"USE ", "/", " TO TURN PAGES"}, {kActionTrigger, kActionR}, 2},
    {"USE Z/R TO MOVE MAP", {"USE ", "/", " TO MOVE MAP"}, {kActionTrigger, kActionR}, 2},
};

// The print routine's arguments on the guest stack at its entry sp.
constexpr uint32_t kFifthArg = 0x10;
constexpr uint32_t kXArg = 0x14;        // f32
constexpr uint32_t kYArg = 0x18;        // s32
constexpr uint32_t kAdvanceArg = 0x1C;  // f32, per character
constexpr uint32_t kHeightArg = 0x20;   // s32, line height
constexpr uint32_t kTenthArg = 0x24;
constexpr uint32_t kColours = 0x28;  // four colours of red, green, blue, alpha words
constexpr uint32_t kColourSize = 0x10;

// A key is a frame record's address; glyphs go into its display list.
constexpr uint32_t kKeyLast = kConsoleRamEnd - FrameRecord::kSize;  // 0x807DEB68
constexpr uint32_t kListRoomReserve = 256;

std::mutex glyph_mutex;
std::array<GlyphSlot, kPromptRowCount> glyph_slots;

// Game thread only.
std::array<std::string, kPromptRowCount> traced_prompts;
std::array<std::string, kPromptRowCount> traced_glyphs;

const PromptTemplate* find_template(std::string_view game_text) {
    for (const PromptTemplate& t : kTemplates) {
        if (t.game_text == game_text) return &t;
    }
    return nullptr;
}

bool in_window(uint32_t address, uint32_t first, uint32_t last) { return address >= first && address <= last; }

bool valid_key(uint32_t key) { return in_window(key, kGuestBase, kKeyLast) && key % 8 == 0; }

// The guest string at the address is exactly the text, zero byte included.
bool guest_text_equals(const uint8_t* rdram, uint32_t address, std::string_view text) {
    if (!in_console_ram(address, static_cast<uint32_t>(text.size() + 1))) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (read_u8(rdram, address + static_cast<uint32_t>(i)) != static_cast<uint8_t>(text[i])) return false;
    }
    return read_u8(rdram, address + static_cast<uint32_t>(text.size())) == 0;
}

void write_guest_text(uint8_t* rdram, uint32_t address, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        write_u8(rdram, address + static_cast<uint32_t>(i), static_cast<uint8_t>(text[i]));
    }
    write_u8(rdram, address + static_cast<uint32_t>(text.size()), 0);
}

void clear_slots_locked() {
    for (GlyphSlot& slot : glyph_slots) slot = {};
}

void trace_prompt(size_t row, const std::string& text) {
    if (!trace_enabled("QV_TRACE_INPUT") || traced_prompts[row] == text) return;
    const nlohmann::json line = {{"address", kPromptRows[row].address},
                                 {"event", "game_action_prompt"},
                                 {"original", kPromptRows[row].text},
                                 {"text", text}};
    write_event_line(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    traced_prompts[row] = text;
}

void trace_glyphs(const GlyphSlot& slot, size_t commands, const std::vector<std::string>& sprites) {
    if (!trace_enabled("QV_TRACE_INPUT")) return;
    nlohmann::json labels = nlohmann::json::array();
    for (const BindingLabel& label : slot.labels) labels.push_back(label.text);
    const nlohmann::json line = {{"alpha", slot.alpha},
                                 {"commands", commands},
                                 {"event", "game_action_glyphs"},
                                 {"labels", std::move(labels)},
                                 {"original", kPromptRows[static_cast<size_t>(slot.row)].text},
                                 {"size", slot.size},
                                 {"sprites", sprites},
                                 {"x", slot.x},
                                 {"y", slot.y}};
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string& last = traced_glyphs[static_cast<size_t>(slot.row)];
    if (text == last) return;
    write_event_line(text + "\n");
    last = std::move(text);
}

// Appends the slot's glyph commands at the cursor when the list has room for
// them and its reserve; otherwise the slot's glyphs are dropped.
uint32_t write_slot_glyphs(uint8_t* rdram, const GlyphSlot& slot, uint32_t key, uint32_t cursor) {
    std::vector<GlyphDraw> draws;
    std::vector<std::string> sprites;
    for (size_t j = 0; j < slot.labels.size(); ++j) {
        std::optional<uint16_t> sprite = find_binding_glyph(slot.labels[j], slot.family);
        if (!sprite) continue;  // a gap where the glyph would be
        draws.push_back({*sprite, slot.x + (slot.size + 2) * static_cast<int>(j), slot.y, slot.size, slot.alpha});
        sprites.emplace_back(glyph_sprite_name(*sprite));
    }
    const std::vector<uint64_t> commands = encode_glyph_commands(draws);
    const uint64_t room = static_cast<uint64_t>(key) + FrameRecord::kMainDisplayListEnd - cursor;
    if (commands.empty() || room < 8 * commands.size() + kListRoomReserve) return cursor;
    for (uint64_t command : commands) {
        write_u32(rdram, cursor, static_cast<uint32_t>(command));
        write_u32(rdram, cursor + 4, static_cast<uint32_t>(command >> 32));
        cursor += 8;
    }
    trace_glyphs(slot, commands.size(), sprites);
    return cursor;
}

}  // namespace

std::optional<std::string> build_prompt_text(std::string_view game_text, const Controls& controls) {
    const PromptTemplate* t = find_template(game_text);
    if (t == nullptr) return std::nullopt;
    std::string text(t->pieces[0]);
    text += action_label(controls, t->actions[0]).text;
    text += t->pieces[1];
    if (t->action_count == 2) {
        text += action_label(controls, t->actions[1]).text;
        text += t->pieces[2];
    }
    return text;
}

std::vector<int> find_prompt_template(std::string_view game_text) {
    const PromptTemplate* t = find_template(game_text);
    if (t == nullptr) return {};
    return {t->actions.begin(), t->actions.begin() + static_cast<std::ptrdiff_t>(t->action_count)};
}

void register_action_glyphs(uint8_t* rdram, GuestCpuContext* ctx, int row, std::string_view replacement,
                            const Controls& controls) {
    const uint32_t key = ctx->u32(reg::a0);
    const uint32_t sp = ctx->u32(reg::sp);
    if (!valid_key(key) || !in_window(sp, kGuestBase, kConsoleRamEnd - 0x68) || sp % 4 != 0) return;
    if (read_u32(rdram, sp + kFifthArg) != 0 || read_u32(rdram, sp + kTenthArg) != 1) return;
    const float x_arg = read_f32(rdram, sp + kXArg);
    float x = x_arg;
    int32_t y = read_s32(rdram, sp + kYArg);
    const int32_t h = read_s32(rdram, sp + kHeightArg);
    if (!std::isfinite(x) || x < -4096.0f || x > 4096.0f || y < -4096 || y > 4096 || h < 8 || h > 64) return;

    const PromptRow& prompt = kPromptRows[static_cast<size_t>(row)];
    if (prompt.placement == kWindowPrompt) {
        // Window prompts are placed relative to the centre of the open window.
        const int16_t window = gWindowCurrentId.get(rdram);
        if (gWindowState.get(rdram) != 2 || window < 0 || window >= static_cast<int16_t>(WindowRecord::kCount)) return;
        const uint32_t record = WindowRecord::at(static_cast<uint32_t>(window));
        const int32_t width = read_u16(rdram, record + WindowRecord::kWidth);
        const int32_t height = read_u16(rdram, record + WindowRecord::kHeight);
        x += static_cast<float>(read_s16(rdram, record + WindowRecord::kX) + (width >> 1));
        y += read_s16(rdram, record + WindowRecord::kY) + (height >> 1);
    }
    const std::vector<int> actions = find_prompt_template(prompt.text);
    if (actions.empty()) return;
    if (x < 0.0f || x > 320.0f || y < 0 || y > 240 - h) return;

    int32_t alpha = 0;
    bool coloured = false;
    for (uint32_t c = 0; c < 4; ++c) {
        const uint32_t colour = sp + kColours + c * kColourSize;
        alpha = std::max(alpha, std::clamp(read_s32(rdram, colour + 12), 0, 255));
        for (uint32_t channel = 0; channel < 3; ++channel) coloured |= read_u32(rdram, colour + 4 * channel) != 0;
    }
    if (alpha == 0 || !coloured) return;  // a black pass, such as a shadow print, gets no glyphs

    const int32_t size = std::clamp(h - 2, 8, 16);
    const int32_t total = (size + 2) * static_cast<int32_t>(actions.size());
    const int32_t xi = trunc_w(static_cast<double>(x));
    int32_t start = xi;
    int32_t shift = total;
    if (prompt.placement == kScreenPrompt) {
        // The glyphs go left of the text; the text moves right only by what does not fit.
        start = std::max(xi - total, 2);
        shift = std::max(0, start + total - xi);
    }
    if (shift > 0) {
        const float s = gTextCharSpacing.get(rdram);
        const float e = read_f32(rdram, sp + kAdvanceArg);
        if (ctx->u32(reg::a3) != 0 || !std::isfinite(s) || !(s > 0.0f) || s > 1.0f || !std::isfinite(e) ||
            !(e > 0.0f)) {
            return;
        }
        const float f = static_cast<float>(replacement.size() - 1) * s + 1.0f;
        if (!(static_cast<float>(shift) < f * e)) return;
        // The text starts after the glyphs and keeps its former total width.
        write_f32(rdram, sp + kXArg, x_arg + static_cast<float>(shift));
        write_f32(rdram, sp + kAdvanceArg, (f * e - static_cast<float>(shift)) / f);
    }

    GlyphSlot slot;
    slot.key = static_cast<int>(key);
    slot.row = row;
    slot.x = start;
    slot.y = y + (h - size) / 2;
    slot.size = size;
    slot.alpha = alpha;
    slot.family = effective_family(controls);
    for (int action : actions) slot.labels.push_back(action_label(controls, action));
    slot.present = true;
    std::lock_guard lock(glyph_mutex);
    glyph_slots[static_cast<size_t>(row)] = std::move(slot);
}

std::array<GlyphSlot, kPromptRowCount> copy_glyph_slots() {
    std::lock_guard lock(glyph_mutex);
    return glyph_slots;
}

void replace_action_prompt(uint8_t* rdram, GuestCpuContext* ctx) {
    const uint32_t text_address = ctx->u32(reg::a1);
    const auto found = std::find_if(kPromptRows.begin(), kPromptRows.end(),
                                    [&](const PromptRow& row) { return row.address == text_address; });
    if (found == kPromptRows.end()) return;
    const size_t row = static_cast<size_t>(found - kPromptRows.begin());
    if (!guest_text_equals(rdram, text_address, found->text)) return;  // not the text the game had
    const uint32_t target = kPromptTextArea + kPromptTextRoom * static_cast<uint32_t>(row);

    if (pc_menu_showing()) {
        write_u8(rdram, target, 0);
        ctx->set_u32(reg::a1, target);
        clear_action_glyphs();
        return;
    }
    const Controls controls = copy_controls();
    const std::optional<std::string> text = build_prompt_text(found->text, controls);
    if (!text || text->size() >= kPromptTextRoom) return;
    write_guest_text(rdram, target, *text);
    ctx->set_u32(reg::a1, target);
    ctx->set_u32(reg::a2, 0);

    const uint32_t sp = ctx->u32(reg::sp);
    if (text->size() > found->text.size() && in_window(sp, kGuestBase, kConsoleRamEnd - 0x20)) {
        // The longer text is squeezed to about the game text's width.
        const float e = read_f32(rdram, sp + kAdvanceArg);
        if (std::isfinite(e) && e > 0.0f) {
            const double lo = static_cast<double>(found->text.size());
            const double ln = static_cast<double>(text->size());
            write_f32(rdram, sp + kAdvanceArg,
                      static_cast<float>(static_cast<double>(e) * ((lo - 1) * 0.6 + 1) / ((ln - 1) * 0.6 + 1)));
        }
    }
    register_action_glyphs(rdram, ctx, static_cast<int>(row), *text, controls);
    trace_prompt(row, *text);
}

void draw_action_glyphs(uint8_t* rdram, uint32_t cursor_address, uint32_t key) {
    if (pc_menu_showing()) {
        clear_action_glyphs();
        return;
    }
    std::vector<GlyphSlot> taken;
    {
        std::lock_guard lock(glyph_mutex);
        for (GlyphSlot& slot : glyph_slots) {
            if (!slot.present || static_cast<uint32_t>(slot.key) != key) continue;
            taken.push_back(std::move(slot));
            slot = {};
        }
    }
    if (taken.empty() || !valid_key(key)) return;
    if (!in_window(cursor_address, kGuestBase, kConsoleRamEnd - 4) || cursor_address % 4 != 0) return;
    uint32_t cursor = read_u32(rdram, cursor_address);
    if (cursor < key + FrameRecord::kMainDisplayList || cursor > key + FrameRecord::kMainDisplayListEnd ||
        cursor % 8 != 0) {
        return;
    }
    for (const GlyphSlot& slot : taken) cursor = write_slot_glyphs(rdram, slot, key, cursor);
    write_u32(rdram, cursor_address, cursor);
}

void clear_action_glyphs() {
    std::lock_guard lock(glyph_mutex);
    clear_slots_locked();
}

}  // namespace qv
