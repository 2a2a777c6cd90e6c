#include "renderer/hle/draw_call_tiles.h"

#include <algorithm>

namespace Kiln {

namespace {

constexpr uint32_t kClampBit = 2;

// The sampled extent on one axis: the mask, limited by the clamp width.
uint16_t sampleExtent(uint8_t mask, uint8_t cm, uint16_t ul, uint16_t lr) {
    const uint32_t maskExtent = mask == 0 ? 0xFFFFu : (1u << std::min<uint8_t>(mask, 15));
    uint32_t clampExtent = 0xFFFF;
    if ((cm & kClampBit) != 0 || mask == 0) clampExtent = std::max<int32_t>(1, (int32_t(lr) - int32_t(ul) + 4) / 4);
    return static_cast<uint16_t>(std::min(maskExtent, clampExtent));
}

}  // namespace

float tileShiftFactor(uint8_t shift) {
    shift &= 15;
    if (shift <= 10) return 1.0f / static_cast<float>(1u << shift);
    return static_cast<float>(1u << (16 - shift));
}

uint32_t tmemSampleBytes(uint16_t line, uint16_t sampleWidth, uint16_t sampleHeight, uint8_t siz) {
    return uint32_t(line) * 8u * (uint32_t(sampleHeight) - 1u) +
           ((uint32_t(sampleWidth) << std::min<uint8_t>(siz, 2)) >> 1);
}

bool tileExceedsTMEM(const DrawCallTile& tile) {
    const TileDescriptor& d = tile.descriptor;
    const uint32_t limit = (isRGBA32(d.fmt, d.siz) || tile.tlut != 0) ? 2048 : 4096;
    return limit < tmemSampleBytes(d.line, tile.sampleWidth, tile.sampleHeight, d.siz);
}

uint32_t tileNativeSampler(const TileDescriptor& d, uint32_t cms, uint32_t cmt) {
    const auto spansMask = [](uint8_t mask, uint32_t cm, uint16_t ul, uint16_t lr) {
        if (mask == 0 || (cm & kClampBit) == 0) return true;
        return int32_t(lr / 4) + 1 - int32_t(ul / 4) == int32_t(1u << std::min<uint8_t>(mask, 15));
    };
    if (!spansMask(d.masks, cms, d.uls, d.lrs) || !spansMask(d.maskt, cmt, d.ult, d.lrt)) return 0;
    const auto mode = [](uint8_t mask, uint32_t cm) {
        if ((cm & kClampBit) != 0 || mask == 0) return 2;  // clamp
        return (cm & 1) != 0 ? 1 : 0;                      // mirror, wrap
    };
    static constexpr int32_t kS[3] = {3, 6, 9};
    static constexpr int32_t kT[3] = {-2, -1, 0};
    return static_cast<uint32_t>(kS[mode(d.masks, cms)] + kT[mode(d.maskt, cmt)]);
}

void buildDrawCallTile(const TileDescriptor& d, uint32_t otherModeH, bool textureOn, DrawCallTile& tile,
                       RDPTile& gpuTile) {
    tile = DrawCallTile{};
    gpuTile = RDPTile{};
    if (d.line == 0) return;  // not valid, carries no data
    tile.descriptor = d;
    tile.valid = 1;
    tile.lineWidth =
        static_cast<uint16_t>(d.line << ((4 - std::min<uint8_t>(d.siz, 3)) + (isRGBA32(d.fmt, d.siz) ? 1 : 0)));
    tile.tlut = otherModeH & 0xC000;
    tile.sampleWidth = sampleExtent(d.masks, d.cms, d.uls, d.lrs);
    tile.sampleHeight = sampleExtent(d.maskt, d.cmt, d.ult, d.lrt);
    tile.exceedsTMEM = tileExceedsTMEM(tile) ? 1 : 0;

    gpuTile.fmt = d.fmt;
    gpuTile.siz = d.siz;
    gpuTile.stride = uint32_t(d.line) * 8;
    gpuTile.address = uint32_t(d.tmem) * 8;
    gpuTile.palette = d.palette;
    gpuTile.masks = d.masks == 0 ? 0 : (1u << std::min<uint8_t>(d.masks, 15));
    gpuTile.maskt = d.maskt == 0 ? 0 : (1u << std::min<uint8_t>(d.maskt, 15));
    gpuTile.shifts = tileShiftFactor(d.shifts);
    gpuTile.shiftt = tileShiftFactor(d.shiftt);
    gpuTile.uls = static_cast<float>(d.uls);
    gpuTile.ult = static_cast<float>(d.ult);
    gpuTile.lrs = static_cast<float>(d.lrs);
    gpuTile.lrt = static_cast<float>(d.lrt);
    gpuTile.cms = d.cms | (d.masks == 0 ? kClampBit : 0);
    gpuTile.cmt = d.cmt | (d.maskt == 0 ? kClampBit : 0);
    if (!textureOn) {
        gpuTile.lrs = gpuTile.uls;
        gpuTile.lrt = gpuTile.ult;
        gpuTile.cms |= kClampBit;
        gpuTile.cmt |= kClampBit;
    }
    gpuTile.nativeSampler = tileNativeSampler(d, gpuTile.cms, gpuTile.cmt);
}

}  // namespace Kiln
