// Where each vehicle type keeps its fixed instance block, and what every
// type's enter writes when the driver boards.
//
// A level holds at most one vehicle of each type, so every type module owns
// one block at a fixed guest address: 32 part-animation channels, the
// VehicleMotion record every entry keeps in gp, the position words x, y, z
// (s32, world units), the model data address and the two display-list
// buffers taken from the level heap at init (the frame parity picks the one
// written this frame), then fields of the type's own (each module's source).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "translated/vehicles/vehicle_records.h"

namespace VehicleInstance {

struct Layout {
    uint8_t type;
    uint32_t channels;     // 32 AnimChannel records
    uint32_t motion;       // VehicleMotion (gp)
    uint32_t buffer_size;  // bytes of each display-list buffer
    uint32_t position;     // x, y, z words
    uint32_t model;        // word: the model data block
    uint32_t buffers;      // words: display-list buffers 1 and 2
    constexpr uint32_t x() const { return position; }
    constexpr uint32_t y() const { return position + 4; }
    constexpr uint32_t z() const { return position + 8; }
    constexpr uint32_t buffer1() const { return buffers; }
    constexpr uint32_t buffer2() const { return buffers + 4; }
};

// One row per vehicle type with a module (types 11, 17 and 18 share one
// module but each has its own block; type 12 has none).
// clang-format off
inline constexpr Layout kLayouts[] = {
    // type channels    motion      buffer  position    model       buffers
    {0,  0x803ED460, 0x803ED760, 3200, 0x803ED808, 0x803ED818, 0x803ED82C},
    {1,  0x803ED840, 0x803EDB40, 2048, 0x803EDBE8, 0x803EDBF4, 0x803EDBF8},
    {2,  0x803EDC10, 0x803EDF10, 5120, 0x803EDFB8, 0x803EDFC4, 0x803EDFC8},
    {3,  0x803EDFE0, 0x803EE2E0, 2048, 0x803EE38C, 0x803EE398, 0x803EE39C},
    {4,  0x803EE3C0, 0x803EE6C0, 2048, 0x803EE768, 0x803EE774, 0x803EE778},
    {5,  0x803EE790, 0x803EEA90, 2048, 0x803EEB38, 0x803EEB44, 0x803EEB48},
    {8,  0x803EEB70, 0x803EEE70, 256,  0x803EEF18, 0x803EEF24, 0x803EEF28},
    {6,  0x803EF720, 0x803EFA20, 2048, 0x803EFAC8, 0x803EFAD4, 0x803EFAE4},
    {7,  0x803EFAF0, 0x803EFDF0, 2048, 0x803EFE98, 0x803EFEA4, 0x803EFEA8},
    {9,  0x803F7850, 0x803F7B50, 4096, 0x803F7BF8, 0x803F7C04, 0x803F7C08},
    {11, 0x803F7C50, 0x803F8550, 2048, 0x803F8748, 0x803F876C, 0x803F8778},
    {17, 0x803F7F50, 0x803F85F8, 2048, 0x803F8754, 0x803F8770, 0x803F8780},
    {18, 0x803F8250, 0x803F86A0, 2048, 0x803F8760, 0x803F8774, 0x803F8788},
    {10, 0x803F87A0, 0x803F8AA0, 1792, 0x803F8B48, 0x803F8B54, 0x803F8B58},
    {13, 0x803F8B80, 0x803F8E80, 256,  0x803F8F28, 0x803F8F34, 0x803F8F38},
    {14, 0x803F8F50, 0x803F9250, 256,  0x803F92F8, 0x803F9304, 0x803F9308},
    {15, 0x803FC200, 0x803FC500, 256,  0x803FC5A8, 0x803FC5B4, 0x803FC5B8},
    {16, 0x803FC5D0, 0x803FC8D0, 5120, 0x803FC978, 0x803FC984, 0x803FC988},
};
// clang-format on

constexpr std::optional<Layout> of_type(uint32_t type) {
    for (const Layout& layout : kLayouts) {
        if (layout.type == type) return layout;
    }
    return std::nullopt;
}

}  // namespace VehicleInstance

// What the enter of each type writes for the camera and which engine sound it
// starts (0: none); two types play their own sound instead.
namespace BoardingParameters {

struct Row {
    uint8_t type;
    bool writes_camera;  // type 9's driven update writes both halves instead
    int16_t camera_a;    // gCameraDistance
    int16_t camera_b;    // gCameraHeightOffset
    uint16_t engine_sound;
    uint16_t own_sound;  // played from the sound bank into the type's own handle word
};

// clang-format off
inline constexpr Row kRows[] = {
    {0,  true,  3400, 0,     0,   0},  // the on-foot get-out and init
    {1,  true,  3400, 300,   54,  0},
    {2,  true,  4200, 3000,  0,   80},
    {3,  true,  3400, 1000,  140, 0},
    {4,  true,  3000, 1000,  11,  0},
    {5,  true,  3400, 300,   5,   0},
    {6,  true,  6000, 9000,  0,   0},
    {7,  true,  3000, 0,     32,  0},
    {8,  true,  3000, 1000,  206, 0},
    {9,  false, 0,    0,     0,   0},
    {10, true,  3400, 1000,  148, 0},
    {11, true,  3000, 0,     114, 0},
    {13, true,  3000, 1000,  206, 0},
    {14, true,  3000, 1000,  123, 0},
    {15, true,  3000, 1000,  206, 0},
    {16, true,  2000, -1000, 0,   80},
    {17, true,  3000, 0,     114, 0},
    {18, true,  3000, 0,     114, 0},
};
// clang-format on

constexpr const Row& of_type(uint32_t type) {
    for (const Row& row : kRows) {
        if (row.type == type) return row;
    }
    return kRows[0];  // never: every type with a module has a row
}

}  // namespace BoardingParameters

// The instance fields of type 1 behind its buffers.
namespace Type1Instance {
inline constexpr VehicleInstance::Layout kLayout = *VehicleInstance::of_type(1);
inline constexpr uint32_t kRounds = 0x803EDC00;             // s16: shots left
inline constexpr uint32_t kDeflectionHeading = 0x803EDC02;  // u16
inline constexpr uint32_t kDeflected = 0x803EDC04;          // byte
inline constexpr uint32_t kElevation = 0x803EDC05;          // byte: 0..100
inline constexpr uint32_t kCooldown = 0x803EDC06;           // byte: frames until the next shot
inline constexpr uint32_t kEnd = 0x803EDC07;
static_assert(kLayout.buffer2() + 4 == kRounds);
}  // namespace Type1Instance

// The path object (level object C, kind 253): a block laid out like a
// vehicle type's, with the objective path's fields (gFocusPoint and the rest)
// and the object's own behind it.
namespace PathObjectInstance {
inline constexpr VehicleInstance::Layout kLayout{253, 0x803FC9A0, 0x803FCCA0, 2048, 0x803FCD48, 0x803FCD54, 0x803FCD58};
inline constexpr uint32_t kLoopSound = 0x803FCD64;      // u32: the loop sound's instance, 0 none
inline constexpr uint32_t kYawCopy = 0x803FCD68;        // u16
inline constexpr uint32_t kImpactPlayed = 0x803FCD72;   // bytes x 3: points 1, 2, 3
inline constexpr uint32_t kTripleCountdown = 0x803FCD76;
inline constexpr uint32_t kTripleOn = 0x803FCD77;
inline constexpr uint32_t kSingleOn = 0x803FCD78;
inline constexpr uint32_t kSingleCountdown = 0x803FCD79;
inline constexpr uint32_t kShakeOn = 0x803FCD7A;
}  // namespace PathObjectInstance

// The flying catcher (level object A, kind 254) as a vehicle-shaped block.
namespace CatcherBlock {
inline constexpr VehicleInstance::Layout kLayout{254, kChannels, kMotion, 2048, kPosition, kModel, kBuffers};
}  // namespace CatcherBlock

// The route object (level object B, kind 255): a block laid out like a
// vehicle type's (its position is gRouteObjectPos), with the object's own
// fields around its buffers.
namespace RouteObjectInstance {
inline constexpr VehicleInstance::Layout kLayout{255, 0x803EF330, 0x803EF630, 3072, 0x803EF6DC, 0x803EF70C, 0x803EF704};
inline constexpr uint32_t kLastSpeed = 0x803EF6D6;       // s16: the speed the sound step saw last
inline constexpr uint32_t kLoopSound = 0x803EF6D8;       // u32: the proximity sound's instance, 0 none
inline constexpr uint32_t kBoxTestDistance = 0x803EF6E8;       // s32: from the start, world units
inline constexpr uint32_t kBuildingTestDistance = 0x803EF6EC;  // s32
inline constexpr uint32_t kGoalDistance = 0x803EF6F0;    // s32
inline constexpr uint32_t kStartX = 0x803EF6F4;          // s32 x, z
inline constexpr uint32_t kStartZ = 0x803EF6F8;
inline constexpr uint32_t kTargetSpeed = 0x803EF6FC;     // s16
inline constexpr uint32_t kEndCountdown = 0x803EF6FE;    // byte: frames before the end effect
inline constexpr uint32_t kEndDone = 0x803EF6FF;         // byte gByte_803EF6FF
inline constexpr uint32_t kEndFrames = 0x803EF700;       // byte: frames since the end effect started
inline constexpr uint32_t kEndStarted = 0x803EF701;      // byte
inline constexpr uint32_t kBoxTestOn = 0x803EF710;       // byte
inline constexpr uint32_t kBuildingTestOn = 0x803EF711;  // byte
static_assert(kLayout.z() + 4 == kBoxTestDistance && kEndStarted < kLayout.buffer1());
static_assert(kLayout.buffer2() + 4 == kLayout.model && kLayout.model + 4 == kBoxTestOn);
}  // namespace RouteObjectInstance

// The instance fields of the driver on foot behind its position.
namespace OnFootInstance {
inline constexpr VehicleInstance::Layout kLayout = *VehicleInstance::of_type(0);
inline constexpr uint32_t kWalkOutTarget = 0x803ED814;      // s32: z (sides 0, 1) or x (sides 2, 3)
inline constexpr uint32_t kReferenceHeight = 0x803ED81C;    // s32: of the get-out spot tests
inline constexpr uint32_t kWalkKey = 0x803ED820;            // s16: walk-cycle key last seen
inline constexpr uint32_t kDeflectionHeading = 0x803ED822;  // u16
inline constexpr uint32_t kDeflected = 0x803ED824;          // byte
inline constexpr uint32_t kSide = 0x803ED825;               // byte gOnFootSide: 0 no get-out
inline constexpr uint32_t kWalkingOut = 0x803ED826;         // byte
inline constexpr uint32_t kPlacing = 0x803ED827;            // byte: 1 during a get-out
inline constexpr uint32_t kGetOutSide = 0x803ED828;         // byte: 0..3
inline constexpr uint32_t kEnd = 0x803ED834;
inline constexpr uint32_t kWasWalking = VehicleMotion::kModuleBytes161;  // motion byte
static_assert(kLayout.model + 4 == kReferenceHeight && kReferenceHeight + 4 == kWalkKey);
static_assert(kGetOutSide < kLayout.buffer1() && kLayout.buffer2() + 4 == kEnd);
}  // namespace OnFootInstance

// The snapshot is the motion record as stored, then x, y, z.
static_assert(VehicleSnapshot::kPosition == VehicleMotion::kSize && VehicleSnapshot::kSize == 178);

// The instance fields of vehicle type 9 behind its buffers (the flight band,
// the special-mode and high-step bytes are globals of the vehicle code), and
// the motion bytes it gives meanings of its own.
namespace Type9Instance {
inline constexpr VehicleInstance::Layout kLayout = *VehicleInstance::of_type(9);
inline constexpr uint32_t kLiftSound = 0x803F7C18;        // u32: sound 2's instance, 0 none
inline constexpr uint32_t kGlideSound = 0x803F7C1C;       // u32: sound 15's instance, 0 none
inline constexpr uint32_t kSinceDiveMid = 0x803F7C20;     // s32: frames since the dive countdown read 2 or 3
inline constexpr uint32_t kSinceDiveStart = 0x803F7C24;   // s32: frames since it read 4
inline constexpr uint32_t kForeAftLean = 0x803F7C28;      // f32: 0.0 .. 1.0, 0.5 neutral
inline constexpr uint32_t kSideLean = 0x803F7C2C;         // f32
inline constexpr uint32_t kTurnHeading = 0x803F7C30;      // u16: chosen by the last collision turn
inline constexpr uint32_t kStepKey = 0x803F7C32;          // s16: stepping key position last frame
inline constexpr uint32_t kTurned = 0x803F7C36;           // byte: collision-turn flag
inline constexpr uint32_t kTurnedToo = 0x803F7C37;        // byte: cleared with it
inline constexpr uint32_t kSpare = 0x803F7C38;            // byte: cleared at init
inline constexpr uint32_t kHit = 0x803F7C39;              // byte: set by the collision handling
inline constexpr uint32_t kSpriteCountdown = 0x803F7C3A;  // byte
inline constexpr uint32_t kLiftCounter = 0x803F7C3B;      // s8: 0 .. 50
inline constexpr uint32_t kTurnRamp = 0x803F7C3C;         // byte: 20 .. 100
inline constexpr uint32_t kPressLockout = 0x803F7C3D;     // byte
inline constexpr uint32_t kLifting = 0x803F7C3E;          // byte: lift this frame
inline constexpr uint32_t kDiveCountdown = 0x803F7C40;    // byte: 20 at a dive start
inline constexpr uint32_t kAirEntry = 0x803F7C41;         // byte: 9 outside modes 1 to 3
inline constexpr uint32_t kBPrevious = 0x803F7C42;        // byte: B held last frame
inline constexpr uint32_t kAirbornePrevious = 0x803F7C43; // byte: contact 0 airborne last frame
inline constexpr uint32_t kLTaps = 0x803F7C44;            // byte count, then byte window
inline constexpr uint32_t kRTaps = 0x803F7C46;            // kept like L's, never read
inline constexpr uint32_t kBrakeStep = 0x803F7C48;        // byte: 12 in mode 0, else 4
inline constexpr uint32_t kDivePending = 0x803F7C4A;      // byte
inline constexpr uint32_t kRestCountdown = 0x803F7C4B;    // byte: 30
inline constexpr uint32_t kEnd = 0x803F7C4C;
// Motion record bytes.
inline constexpr uint32_t kRiderPosition = VehicleMotion::kModuleBytes;       // s16 x, z on the carrier
inline constexpr uint32_t kBuildingHit = VehicleMotion::kModuleBytes156;      // byte
inline constexpr uint32_t kProtectedHit = VehicleMotion::kModuleBytes156 + 2; // byte: met an indestructible part
inline constexpr uint32_t kMode = VehicleMotion::kModuleBytes161;             // byte: 0 .. 5
inline constexpr uint32_t kModeAtStart = VehicleMotion::kModuleBytes161 + 1;  // byte
enum Mode : uint8_t { kGround = 0, kAir = 1, kKnockBack = 2, kHardHit = 3, kDive = 4, kRest = 5 };
static_assert(kLayout.buffer2() + 4 == gWord_803F7C10.address && kLayout.buffer_size == 4096);
inline constexpr uint32_t kType = 9;
inline constexpr uint32_t kLoop = 0xFFFFFFFF;   // an animation channel's loop count: for ever
inline constexpr uint32_t kBlendChannel = 31;
constexpr uint32_t m(uint32_t offset) { return kLayout.motion + offset; }
inline uint8_t mode(const uint8_t* rdram) { return qv::read_u8(rdram, m(kMode)); }
inline void set_mode(uint8_t* rdram, uint8_t value) { qv::write_u8(rdram, m(kMode), value); }
inline int16_t speed(const uint8_t* rdram) { return qv::read_s16(rdram, m(VehicleMotion::kSpeed)); }
}  // namespace Type9Instance

// The instance fields of type 6 behind its model word, and its motion bytes.
namespace Type6Instance {
inline constexpr VehicleInstance::Layout kLayout = *VehicleInstance::of_type(6);
inline constexpr uint32_t kBoomSound = 0x803EFAD8;       // u32: sound 111's instance, 0 none
inline constexpr uint32_t kTurntableSound = 0x803EFADC;  // u32: sound 110's
inline constexpr uint32_t kToolSound = 0x803EFAE0;       // u32: sound 109's
inline constexpr uint32_t kToolBusy = kLayout.motion + VehicleMotion::kModuleBytes161;  // byte: until channel 2 stops
inline constexpr uint32_t kBlocked = kToolBusy + 1;  // byte: the last collision query found a touch
static_assert(kLayout.model + 4 == kBoomSound && kToolSound + 4 == kLayout.buffer1());
}  // namespace Type6Instance

// The instance fields of type 7 behind its buffers; its track line is the
// level's (gWord_803EFEB0, gByte_803EFEC8) and gGroup7Complete closes the block.
namespace Type7Instance {
inline constexpr VehicleInstance::Layout kLayout = *VehicleInstance::of_type(7);
inline constexpr uint32_t kBox3Frames = 0x803EFEC0;    // s32: frames since extra box 3 last touched
inline constexpr uint32_t kBox2Frames = 0x803EFEC4;    // s32: frames since extra box 2 last touched
inline constexpr uint32_t kPuffCooldown = 0x803EFEC9;  // byte
inline constexpr uint32_t kSpare = 0x803EFECA;         // byte: cleared at init
static_assert(kLayout.buffer2() + 4 == 0x803EFEB0 && 0x803EFEB0 + 16 == kBox3Frames);
static_assert(kBox2Frames + 4 == 0x803EFEC8 && kSpare + 1 == 0x803EFECB);
}  // namespace Type7Instance

// Types 11, 17 and 18 share one module; each has its block parts (channels,
// motion record, position, model word and buffers apart) and a bounce latch.
namespace ReboundInstance {
inline constexpr uint32_t kBounceLatch = 0x803F8790;  // byte per type, in the order 11, 17, 18
inline constexpr uint32_t kEnd = 0x803F8793;
static_assert(VehicleInstance::of_type(18)->buffer2() + 4 == kBounceLatch);
}  // namespace ReboundInstance
