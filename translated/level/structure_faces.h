// The one face builder's call from host code: the caller bytes it stores go in
// the registers the builder reads them from.
#pragma once

#include <cstdint>

#include "core/guest/guest_cpu_context.h"

// The caller bytes of a face, by the register that carries each.
struct FaceCallerBytes {
    uint32_t t9 = 0;  // +0x4F
    uint32_t v0 = 0;  // +0x50, the face id of shared faces
    uint32_t t2 = 0;  // +0x52, u16
    uint32_t gp = 0;  // +0x55
    uint32_t t7 = 0;  // +0x56
    uint32_t t6 = 0;  // +0x57
    uint32_t s1 = 0;  // +0x58
};

// Builds the face of `source` at `destination` through func_802A41B0 and
// returns the address after it.
uint32_t build_structure_face(uint8_t* rdram, GuestCpuContext* ctx, uint32_t source, uint32_t destination,
                              const FaceCallerBytes& bytes);
