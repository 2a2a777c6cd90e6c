// The vehicle type modules and the three level objects built like them:
// every entry of every module with its guest address. The game core's
// dispatchers find a type's entries here; the draws, snapshots, on-foot hooks
// and level objects are reached by their own callers.
#pragma once

#include <cstdint>
#include <span>

#include "core/guest/guest_toolkit.h"

namespace ModuleTable {

struct Entry {
    uint32_t address = 0;  // 0: the module has no such entry
    GuestFunction* function = nullptr;
    const char* name = nullptr;
    constexpr explicit operator bool() const { return function != nullptr; }
};

#define QV_MODULE_ENTRY(address, name) \
    ModuleTable::Entry { address, name, #name }
inline constexpr Entry kNone{};

struct VehicleModule {
    uint8_t number;
    uint8_t types[3];
    uint8_t type_count;
    bool takes_type;  // exit and driven update take the type (one module, three types)
    Entry init, enter, exit_check, exit, parked, rider_board, rider_update, driven;
    Entry draws[3];
    Entry save, restore;
    // The driver on foot has these in place of enter and exit.
    Entry board_hook, get_out;
};

struct LevelObjectModule {
    uint8_t number;
    Entry init, update, proximity_sound, hand_over, draw;
};

#define E QV_MODULE_ENTRY
#define N kNone
// clang-format off
inline constexpr VehicleModule kVehicleModules[] = {
    // number, types, count, takes type,
    //   init, enter, exit check, exit, parked, rider-board, rider update, driven, {draws}, save, restore[, board hook, get-out]
    {1, {0}, 1, false,
     E(0x802AE370, func_802AE370), N, N, N, N, N, N, E(0x802AEEC8, func_802AEEC8),
     {E(0x802AFA64, func_802AFA64)}, E(0x802AFBFC, func_802AFBFC), E(0x802AFC28, func_802AFC28),
     E(0x802AE860, func_802AE860), E(0x802AE888, func_802AE888)},
    {2, {1}, 1, false,
     E(0x802AFC60, func_802AFC60), E(0x802AFFD4, func_802AFFD4), E(0x802B01DC, func_802B01DC),
     E(0x802B0254, func_802B0254), E(0x802B02A0, func_802B02A0), N, N, E(0x802B03F4, func_802B03F4),
     {E(0x802B0B3C, func_802B0B3C)}, E(0x802B0D44, func_802B0D44), E(0x802B0D70, func_802B0D70), N, N},
    {3, {2}, 1, false,
     E(0x802B0DA0, func_802B0DA0), E(0x802B1228, func_802B1228), E(0x802B1150, func_802B1150),
     E(0x802B11B8, func_802B11B8), N, N, N, E(0x802B152C, func_802B152C),
     {E(0x802B2768, func_802B2768)}, E(0x802B295C, func_802B295C), E(0x802B2988, func_802B2988), N, N},
    {4, {3}, 1, false,
     E(0x802B29C0, func_802B29C0), E(0x802B2D7C, func_802B2D7C), E(0x802B2EF8, func_802B2EF8),
     E(0x802B2F54, func_802B2F54), E(0x802B2FA0, func_802B2FA0), E(0x802B30F4, func_802B30F4),
     E(0x802B3180, func_802B3180), E(0x802B327C, func_802B327C),
     {E(0x802B3E40, func_802B3E40)}, E(0x802B40A8, func_802B40A8), E(0x802B40D4, func_802B40D4), N, N},
    {5, {4}, 1, false,
     E(0x802B4100, func_802B4100), E(0x802B448C, func_802B448C), E(0x802B45FC, func_802B45FC),
     E(0x802B4658, func_802B4658), E(0x802B46C4, func_802B46C4), E(0x802B4818, func_802B4818),
     E(0x802B48A4, func_802B48A4), E(0x802B49AC, func_802B49AC),
     {E(0x802B568C, func_802B568C)}, E(0x802B589C, func_802B589C), E(0x802B58C8, func_802B58C8), N, N},
    {6, {5}, 1, false,
     E(0x802B5900, func_802B5900), E(0x802B5CD8, func_802B5CD8), E(0x802B5F04, func_802B5F04),
     E(0x802B5F60, func_802B5F60), E(0x802B5FAC, func_802B5FAC), E(0x802B6100, func_802B6100),
     E(0x802B618C, func_802B618C), E(0x802B6294, func_802B6294),
     {E(0x802B7030, func_802B7030)}, E(0x802B72DC, func_802B72DC), E(0x802B7308, func_802B7308), N, N},
    {7, {8}, 1, false,
     E(0x802B7340, func_802B7340), E(0x802B76AC, func_802B76AC), E(0x802B76F8, func_802B76F8),
     E(0x802B7754, func_802B7754), E(0x802B77A0, func_802B77A0), E(0x802B78F4, func_802B78F4),
     E(0x802B7980, func_802B7980), E(0x802B7A88, func_802B7A88),
     {E(0x802B8278, func_802B8278)}, N, N, N, N},
    {10, {6}, 1, false,
     E(0x802BAD80, func_802BAD80), E(0x802BB054, func_802BB054), E(0x802BB170, func_802BB170),
     E(0x802BB1A0, func_802BB1A0), N, N, N, E(0x802BB274, func_802BB274),
     {E(0x802BB8B8, func_802BB8B8)}, N, N, N, N},
    {11, {7}, 1, false,
     E(0x802BBA60, func_802BBA60), E(0x802BBDC8, func_802BBDC8), E(0x802BBE10, func_802BBE10),
     E(0x802BBE2C, func_802BBE2C), N, N, N, E(0x802BBEB8, func_802BBEB8),
     {E(0x802BC3D0, func_802BC3D0)}, N, N, N, N},
    {12, {9}, 1, false,
     E(0x802C5120, func_802C5120), E(0x802C5714, func_802C5714), E(0x802C5508, func_802C5508),
     E(0x802C5688, func_802C5688), E(0x802C5860, func_802C5860), E(0x802C59B4, func_802C59B4),
     E(0x802C5A14, func_802C5A14), E(0x802C5AFC, func_802C5AFC),
     {E(0x802C7CB0, func_802C7CB0)}, E(0x802C8074, func_802C8074), E(0x802C80A0, func_802C80A0), N, N},
    {13, {11, 17, 18}, 3, true,
     E(0x802C80D0, func_802C80D0), E(0x802C8AB0, func_802C8AB0), E(0x802C8AF0, func_802BBE10),
     E(0x802C8B0C, func_802C8B0C), N, N, N, E(0x802C8BB8, func_802C8BB8),
     {E(0x802C9624, func_802C9624), E(0x802C97C0, func_802C97C0), E(0x802C995C, func_802C995C)}, N, N, N, N},
    {14, {10}, 1, false,
     E(0x802C9B90, func_802C9B90), E(0x802C9F54, func_802C9F54), E(0x802CA140, func_802CA140),
     E(0x802CA1AC, func_802CA1AC), N, E(0x802CA34C, func_802CA34C), E(0x802CA3D8, func_802CA3D8),
     E(0x802CA4E0, func_802CA4E0),
     {E(0x802CB42C, func_802CB42C)}, E(0x802CB634, func_802CB634), E(0x802CB660, func_802CB660), N, N},
    {15, {13}, 1, false,
     E(0x802CB720, func_802CB720), E(0x802CBA94, func_802CBA94), E(0x802CBB60, func_802CBB60),
     E(0x802CBBBC, func_802CBBBC), E(0x802CBC08, func_802CBC08), E(0x802CBD5C, func_802CBD5C),
     E(0x802CBDE8, func_802CBDE8), E(0x802CBEF0, func_802CBEF0),
     {E(0x802CC70C, func_802CC70C)}, N, N, N, N},
    {16, {14}, 1, false,
     E(0x802CC920, func_802CC920), E(0x802CCC8C, func_802CCC8C), E(0x802CCCD8, func_802CCCD8),
     E(0x802CCD34, func_802CCD34), E(0x802CCD80, func_802CCD80), E(0x802CCED4, func_802CCED4),
     E(0x802CCF60, func_802CCF60), E(0x802CD068, func_802CD068),
     {E(0x802CD800, func_802CD800)}, N, N, N, N},
    {17, {15}, 1, false,
     E(0x802CF6A0, func_802CF6A0), E(0x802CFA0C, func_802CFA0C), E(0x802CFA58, func_802CFA58),
     E(0x802CFAB4, func_802CFAB4), E(0x802CFB00, func_802CFB00), E(0x802CFC54, func_802CFC54),
     E(0x802CFCE0, func_802CFCE0), E(0x802CFDE8, func_802CFDE8),
     {E(0x802D05D8, func_802D05D8)}, N, N, N, N},
    {18, {16}, 1, false,
     E(0x802D07E0, func_802D07E0), E(0x802D0C68, func_802D0C68), E(0x802D0B90, func_802D0B90),
     E(0x802D0BF8, func_802D0BF8), N, N, N, E(0x802D0F98, func_802D0F98),
     {E(0x802D22F4, func_802D22F4)}, E(0x802D24F8, func_802D24F8), E(0x802D2524, func_802D2524), N, N},
};

inline constexpr LevelObjectModule kLevelObjectModules[] = {
    // number, init, update, proximity sound, hand-over step, draw
    {8, E(0x802B8480, func_802B8480), E(0x802B899C, func_802B899C), E(0x802B8794, func_802B8794),
     E(0x802B8AE4, func_802B8AE4), E(0x802B9B4C, func_802B9B4C)},
    {9, E(0x802B9C50, func_802B9C50), E(0x802BA354, func_802BA354), E(0x802BA148, func_802BA148), N,
     E(0x802BABEC, func_802BABEC)},
    {19, E(0x802D2570, func_802D2570), E(0x802D291C, func_802D291C), N, N, E(0x802D2FA4, func_802D2FA4)},
};
// clang-format on
#undef E
#undef N

inline constexpr uint32_t kLastType = 18;

// The module of a vehicle type; null for type 12 and values above 18.
constexpr const VehicleModule* of_type(uint32_t type) {
    for (const VehicleModule& module : kVehicleModules) {
        for (uint8_t i = 0; i < module.type_count; ++i) {
            if (module.types[i] == type) return &module;
        }
    }
    return nullptr;
}

}  // namespace ModuleTable
