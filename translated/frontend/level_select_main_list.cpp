// The main display list of one level-select frame: segments, the colour
// image and its clear, the quad field, the globe scene, the caption of the
// level the panel shows and the sprites of the vehicles it allows, in two
// columns beside it. The list position is a word of the routine's frame, so
// that the text flush can advance it in place.
#include "core/guest/guest_toolkit.h"
#include "core/hooks/frontend_texture_rects.h"
#include "translated/frontend/front_end_frame_steps.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/frontend/list_slot_routine.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/render/render_globals.h"

namespace {

constexpr uint32_t kSpriteRegistry = 64;  // images the sprite code keeps kind and flag bytes for
constexpr uint8_t kTwoImageSprite = 2, kPatchableSprite = 1;
constexpr uint8_t kAnyVehicleKind = 1;  // a level of this kind shows its vehicles before they are boarded
constexpr float kSpriteScale = 0.8125f;

class MainList : ListSlotRoutine {
public:
    MainList(uint8_t* rdram, GuestCpuContext* ctx) : ListSlotRoutine(rdram, ctx, 0), frame_(rdram, ctx, kFrameSize) {
        slot_ = frame_.at(kListSlot);
    }

    uint32_t run(uint32_t start, uint32_t buffer, uint32_t length_word);

private:
    static constexpr uint32_t kFrameSize = 0x50;
    static constexpr uint32_t kListSlot = 0x48, kClearedWord = 0x4C;

    void clear_screen();
    void caption(uint32_t buffer);
    void vehicles();
    bool vehicle_shown(uint32_t type) const;
    bool patch_wanted(uint32_t image) const;

    int32_t alpha() const { return gLevelSelectPanelAlpha.get(rdram_); }
    void draw(GuestFunction* routine) {
        call(routine, list());
        set_list(result());
    }

    qv::GuestStackFrame frame_;
};

uint32_t MainList::run(uint32_t start, uint32_t buffer, uint32_t length_word) {
    set_list(front_end_frame::write_segments(rdram_, ctx_, start, buffer));
    clear_screen();
    draw(func_801FE5D0);
    call(func_801F3450, list(), buffer);
    set_list(result());
    caption(buffer);
    draw(func_80274868);
    vehicles();
    draw(func_80274AA4);
    push(0xB8000000, 0);
    const uint32_t end = list();
    qv::write_u32(rdram_, length_word, (end - start) / 8);
    return end;
}

// The frame's colour image filled with 0x0001, then one-primitive, dithered drawing.
void MainList::clear_screen() {
    push(0xFF10013F, qv::read_u32(rdram_, gColorImages.at(gFrameIndex.get(rdram_))));
    push(0xBA001402, 0x00300000);  // fill cycle
    push(0xF7000000, 0x00010001);
    push(0xF64FC3BC, 0);  // (0, 0) to (319, 239)
    push(0xE7000000, 0);
    push(0xBA001701, 0x00800000);  // one primitive
    push(0xBA000602, 0x00000080);  // colour dither noise
}

// White over blue, centred on x 160; it grows from its middle line at y 32 as the panel fades in.
void MainList::caption(uint32_t buffer) {
    const uint32_t menu = LevelMenuRecord::at(gLevelSelectCaptionLevel.get(rdram_));
    const int32_t a = alpha();
    const int32_t height = a / 9;
    const int32_t y = 18 + qv::shift_right_arith(28 - height, 1);
    call(func_80259450);
    call(func_80259DC8, buffer, qv::read_u32(rdram_, menu + LevelMenuRecord::kCaption),
         qv::read_u32(rdram_, menu + LevelMenuRecord::kCaption + 4), 0u, 160u, 0u, y, 24u, height, 1u, 255u, 255u, 255u,
         a, 0u, 0u, 255u, a);
    call(func_8024C404, list(), buffer, frame_.at(kClearedWord));
    set_list(result());
    call(func_80259C24, slot_, buffer, frame_.at(kClearedWord));
}

bool MainList::vehicle_shown(uint32_t type) const {
    const uint32_t level = LevelInfoRecord::at(gLevelSelectCaptionLevel.get(rdram_));
    const uint32_t boarded = qv::read_u32(rdram_, gCurrentSlotRecord.get(rdram_) + SaveSlotRecord::kVehiclesBoarded);
    return (qv::read_u32(rdram_, level + LevelInfoRecord::kVehicleMask) >> type & 1) != 0 &&
           (qv::read_u8(rdram_, level + LevelInfoRecord::kKind) == kAnyVehicleKind || (boarded >> type & 1) != 0) &&
           qv::read_u16(rdram_, gMenuSprites.at(type)) != 0;
}

// The texture-rectangle patch is for the menu's two-image sprites, above the console's resolution.
bool MainList::patch_wanted(uint32_t image) const {
    return qv::frontend_resolution_scale() > 1.0 && image < kSpriteRegistry &&
           qv::read_u8(rdram_, gSpriteBands.at(image)) == kTwoImageSprite &&
           qv::read_u8(rdram_, gSpriteFlags.at(image)) == kPatchableSprite;
}

// A right and a left column in rows from y 174 upward; the loop ends once a row reaches y 40.
void MainList::vehicles() {
    const int32_t slide = (255 - alpha()) / 6;
    int32_t y = 218;
    bool left = false;
    for (uint32_t type = 0;; ++type) {
        if (vehicle_shown(type)) {
            int32_t x = 0;
            if (!left) {
                y -= 44;
                x = 246 + slide;
            } else {
                x = 22 - slide;
            }
            const uint32_t image = uint32_t{gMenuSpriteBase.get(rdram_)} + type;
            const bool patch = patch_wanted(image);
            const uint32_t before = list();
            call(func_80272ED8, list(), image, x, y, alpha(), 0u, kSpriteScale);
            set_list(result());
            qv::patch_frontend_texture_rects(rdram_, before, list(), patch);
            left = !left;
        }
        if (!(type + 1 < kVehicleTypeCount && y > 40)) break;
    }
}

}  // namespace

// The main list of a level-select frame at a0 for the frame graphics buffer
// a1; its length in commands, G_ENDDL included, goes to *a2; v0 = the address
// after G_ENDDL.
QV_GUEST_FUNCTION(0x801F9258, func_801F9258) {
    const uint32_t start = ctx->u32(qv::reg::a0), buffer = ctx->u32(qv::reg::a1), length_word = ctx->u32(qv::reg::a2);
    qv::return_u32(ctx, MainList(rdram, ctx).run(start, buffer, length_word));
}
