#include "renderer/hle/rdp_command_handlers.h"

#include <cmath>

#include "renderer/hle/rdp.h"
#include "renderer/hle/state.h"

namespace Kiln {

namespace {

constexpr uint32_t kPerspectiveBit = 1u << 19;  // other mode H

RDP& rdpOf(State* state) { return *state->rdp; }

void noOperation(State*, CommandPointer&) {}

// Texture rectangles: the corners and tile in the command, s, t and the steps
// in the two commands after it (high level) or in its own second half (raw).
void drawTexRect(State* state, const DisplayList& command, uint32_t st, uint32_t steps) {
    rdpOf(state).drawTexRect(static_cast<int32_t>(command.bits1(12, 12)), static_cast<int32_t>(command.bits1(0, 12)),
                             static_cast<int32_t>(command.bits0(12, 12)), static_cast<int32_t>(command.bits0(0, 12)),
                             static_cast<uint8_t>(command.bits1(24, 3)), static_cast<int16_t>(st >> 16),
                             static_cast<int16_t>(st & 0xFFFF), static_cast<int16_t>(steps >> 16),
                             static_cast<int16_t>(steps & 0xFFFF), (command.id() & 1) != 0);
}

void texRectRaw(State* state, CommandPointer& pointer) {
    const DisplayList command = pointer.command();
    const DisplayList second = pointer.command(1);
    drawTexRect(state, command, second.w0, second.w1);
}

void fullSync(State* state, CommandPointer&) {
    state->fullSync();
    state->dpInterrupt();
}

void setKeyGB(State* state, CommandPointer& pointer) {
    const DisplayList c = pointer.command();
    rdpOf(state).setKeyGB(c.bits1(24, 8), c.bits1(16, 8), c.bits0(12, 12), c.bits1(8, 8), c.bits1(0, 8));
}

void setKeyR(State* state, CommandPointer& pointer) {
    const DisplayList c = pointer.command();
    rdpOf(state).setKeyR(c.bits1(8, 8), c.bits1(0, 8));
}

void setConvert(State* state, CommandPointer& pointer) {
    const DisplayList c = pointer.command();
    const auto k = [](uint32_t value) { return static_cast<int32_t>(value); };
    rdpOf(state).setConvert(k(c.bits0(13, 9)), k(c.bits0(4, 9)), k((c.bits0(0, 4) << 5) | c.bits1(27, 5)),
                            k(c.bits1(18, 9)), k(c.bits1(9, 9)), k(c.bits1(0, 9)));
}

void setScissor(State* state, CommandPointer& pointer) {
    const DisplayList c = pointer.command();
    rdpOf(state).setScissor(static_cast<uint8_t>(c.bits1(24, 2)), static_cast<int32_t>(c.bits0(12, 12)),
                            static_cast<int32_t>(c.bits0(0, 12)), static_cast<int32_t>(c.bits1(12, 12)),
                            static_cast<int32_t>(c.bits1(0, 12)));
}

void setPrimDepth(State* state, CommandPointer& pointer) {
    const DisplayList c = pointer.command();
    rdpOf(state).setPrimDepth(static_cast<uint16_t>(c.bits1(16, 16)), static_cast<uint16_t>(c.bits1(0, 16)));
}

void setOtherMode(State* state, CommandPointer& pointer) {
    const DisplayList c = pointer.command();
    rdpOf(state).setOtherMode(c.bits0(0, 24), c.w1);
}

// The operands of the load and tile-size commands: tile, uls, ult, lrs, lrt (or dxt).
struct TileRange {
    uint8_t tile;
    uint16_t uls, ult, lrs, lrt;
};
TileRange tileRange(const DisplayList& c) {
    return {static_cast<uint8_t>(c.bits1(24, 3)), static_cast<uint16_t>(c.bits0(12, 12)),
            static_cast<uint16_t>(c.bits0(0, 12)), static_cast<uint16_t>(c.bits1(12, 12)),
            static_cast<uint16_t>(c.bits1(0, 12))};
}

// A command on a tile and a texel range: the loads and the tile size.
template <void (RDP::*Operation)(uint8_t, uint16_t, uint16_t, uint16_t, uint16_t)>
void tileRangeCommand(State* state, CommandPointer& pointer) {
    const TileRange r = tileRange(pointer.command());
    (rdpOf(state).*Operation)(r.tile, r.uls, r.ult, r.lrs, r.lrt);
}

void setTile(State* state, CommandPointer& pointer) {
    const DisplayList c = pointer.command();
    const auto u8 = [](uint32_t value) { return static_cast<uint8_t>(value); };
    rdpOf(state).setTile(u8(c.bits1(24, 3)), u8(c.bits0(21, 3)), u8(c.bits0(19, 2)),
                         static_cast<uint16_t>(c.bits0(9, 9)), static_cast<uint16_t>(c.bits0(0, 9)),
                         u8(c.bits1(20, 4)), u8(c.bits1(18, 2)), u8(c.bits1(8, 2)), u8(c.bits1(14, 4)),
                         u8(c.bits1(4, 4)), u8(c.bits1(10, 4)), u8(c.bits1(0, 4)));
}

void fillRect(State* state, CommandPointer& pointer) {
    const DisplayList c = pointer.command();
    rdpOf(state).drawFillRect(static_cast<int32_t>(c.bits1(12, 12)), static_cast<int32_t>(c.bits1(0, 12)),
                              static_cast<int32_t>(c.bits0(12, 12)), static_cast<int32_t>(c.bits0(0, 12)));
}

void setFillColor(State* state, CommandPointer& pointer) { rdpOf(state).setFillColor(pointer.command().w1); }
void setFogColor(State* state, CommandPointer& pointer) { rdpOf(state).setFogColor(pointer.command().w1); }
void setBlendColor(State* state, CommandPointer& pointer) { rdpOf(state).setBlendColor(pointer.command().w1); }
void setEnvColor(State* state, CommandPointer& pointer) { rdpOf(state).setEnvColor(pointer.command().w1); }

void setPrimColor(State* state, CommandPointer& pointer) {
    const DisplayList c = pointer.command();
    rdpOf(state).setPrimColor(static_cast<uint8_t>(c.bits0(0, 8)), static_cast<uint8_t>(c.bits0(8, 5)), c.w1);
}

void setCombine(State* state, CommandPointer& pointer) {
    const DisplayList c = pointer.command();
    rdpOf(state).setCombine(uint64_t(c.w0) | (uint64_t(c.w1) << 32));
}

void setTextureImage(State* state, CommandPointer& pointer) {
    const DisplayList c = pointer.command();
    rdpOf(state).setTextureImage(static_cast<uint8_t>(c.bits0(21, 3)), static_cast<uint8_t>(c.bits0(19, 2)),
                                 static_cast<uint16_t>(c.bits0(0, 12) + 1), c.w1);
}

void setDepthImage(State* state, CommandPointer& pointer) { rdpOf(state).setDepthImage(pointer.command().w1); }

void setColorImage(State* state, CommandPointer& pointer) {
    const DisplayList c = pointer.command();
    rdpOf(state).setColorImage(static_cast<uint8_t>(c.bits0(21, 3)), static_cast<uint8_t>(c.bits0(19, 2)),
                               static_cast<uint16_t>(c.bits0(0, 12) + 1), c.w1);
}

// Raw triangles. The coefficient blocks follow the edge block in the order
// shade, texture, depth; each value is an s15.16 number split into an
// integer half-word and a fraction half-word kept 16 bytes further on.
class TriangleWords {
public:
    explicit TriangleWords(const CommandPointer& pointer) : pointer_(pointer) {}

    uint32_t word(uint32_t index) const { return pointer_.memory().word(pointer_.offset() + 4 * index); }
    // Half-word `half` of the block starting at word `start`, in the console's order (high half first).
    uint32_t half(uint32_t start, uint32_t half) const {
        return (word(start + half / 2) >> ((half & 1) != 0 ? 0 : 16)) & 0xFFFF;
    }
    // The s15.16 value with its integer part at half-word `half` of the
    // words at `integerWord` and its fraction four words later.
    float fixed(uint32_t integerWord, uint32_t halfIndex) const {
        const uint32_t bits = (half(integerWord, halfIndex) << 16) | half(integerWord + 4, halfIndex);
        return static_cast<float>(static_cast<int32_t>(bits)) / 65536.0f;
    }
    float signed16_16(uint32_t index) const { return static_cast<float>(static_cast<int32_t>(word(index))) / 65536.0f; }

private:
    CommandPointer pointer_;
};

// Base value, x slope and edge slope of one coefficient (half-word `halfIndex`) of a block.
struct Coefficient {
    float base, dx, de;
};
Coefficient coefficient(const TriangleWords& words, uint32_t block, uint32_t halfIndex) {
    return {words.fixed(block, halfIndex), words.fixed(block + 2, halfIndex), words.fixed(block + 8, halfIndex)};
}

void drawTriangle(State* state, CommandPointer& pointer) {
    RDP& rdp = rdpOf(state);
    const TriangleWords words(pointer);
    const uint32_t w0 = words.word(0);
    const uint32_t w1 = words.word(1);
    const uint8_t id = static_cast<uint8_t>((w0 >> 24) & 0x3F);
    const bool shade = (id & 4) != 0;
    const bool texture = (id & 2) != 0;
    const bool depth = (id & 1) != 0;
    const uint8_t tile = static_cast<uint8_t>((w0 >> 16) & 7);
    const uint8_t levels = static_cast<uint8_t>((w0 >> 19) & 7);

    const float yl = static_cast<float>(static_cast<int16_t>(w0 & 0xFFFF)) * 0.25f;
    const float ym = static_cast<float>(static_cast<int16_t>(w1 >> 16)) * 0.25f;
    const float yh = static_cast<float>(static_cast<int16_t>(w1 & 0xFFFF)) * 0.25f;
    const float xl = words.signed16_16(2);
    const float xh = words.signed16_16(4);
    const float dxhdy = words.signed16_16(5);
    const float y0 = std::floor(yh);
    const auto majorX = [&](float y) { return xh + (y - y0) * dxhdy; };

    const float d[3] = {yh - y0, yl - y0, ym - y0};
    const float dx = xl - majorX(ym);
    // The value of a coefficient at each vertex: along the major edge, and the
    // third vertex across from it.
    const auto atVertex = [&](const Coefficient& c, int v) {
        return c.base + c.de * d[v] + (v == 2 ? c.dx * dx : 0.0f);
    };

    float x[3] = {majorX(yh), majorX(yl), xl};
    float y[3] = {yh, yl, ym};
    float z[3] = {0.0f, 0.0f, 0.0f};
    float w[3] = {1.0f, 1.0f, 1.0f};
    float s[3] = {0.0f, 0.0f, 0.0f};
    float t[3] = {0.0f, 0.0f, 0.0f};
    float color[3][4] = {};

    uint32_t block = 8;
    if (shade) {
        for (uint32_t c = 0; c < 4; ++c) {
            const Coefficient value = coefficient(words, block, c);
            for (int v = 0; v < 3; ++v) color[v][c] = atVertex(value, v) / 255.0f;
        }
        block += 16;
    }
    if (texture) {
        const Coefficient cs = coefficient(words, block, 0);
        const Coefficient ct = coefficient(words, block, 1);
        const Coefficient cw = coefficient(words, block, 2);
        const bool perspective = (rdp.otherMode.H & kPerspectiveBit) != 0;
        for (int v = 0; v < 3; ++v) {
            const float sv = atVertex(cs, v);
            const float tv = atVertex(ct, v);
            if (perspective) {
                const float wv = atVertex(cw, v);
                w[v] = 65536000.0f / wv;
                s[v] = sv / wv * 1024.0f;
                t[v] = tv / wv * 1024.0f;
            } else {
                s[v] = sv * 1024.0f / 16384.0f;
                t[v] = tv * 1024.0f / 16384.0f;
            }
        }
        block += 16;
    }
    if (depth) {
        const auto scaled = [&](uint32_t index) {
            return static_cast<float>(static_cast<double>(static_cast<int32_t>(words.word(index))) / 2147483648.0);
        };
        const Coefficient cz{scaled(block), scaled(block + 1), scaled(block + 2)};
        for (int v = 0; v < 3; ++v) z[v] = atVertex(cz, v);
    }

    rdp.triPositions.clear();
    rdp.triColors.clear();
    rdp.triTexcoords.clear();
    for (int v = 0; v < 3; ++v) {
        rdp.triPositions.insert(rdp.triPositions.end(), {x[v], y[v], z[v], w[v]});
        rdp.triTexcoords.insert(rdp.triTexcoords.end(), {s[v], t[v]});
        rdp.triColors.insert(rdp.triColors.end(), std::begin(color[v]), std::end(color[v]));
    }
    rdp.drawTris(1, rdp.triPositions.data(), rdp.triTexcoords.data(), rdp.triColors.data(), tile, levels);
}

}  // namespace

void texRectHLE(State* state, CommandPointer& pointer) {
    const DisplayList command = pointer.command();
    pointer.advance(1);
    const uint32_t st = pointer.command().w1;
    pointer.advance(1);
    const uint32_t steps = pointer.command().w1;
    drawTexRect(state, command, st, steps);
}

void setupRDPCommands(GBI& gbi, bool hle) {
    const uint32_t high = hle ? 0xC0 : 0x00;
    const auto install = [&](uint32_t rawId, GBIFunction handler) { gbi.handlers[high | rawId] = handler; };
    install(0x24, hle ? texRectHLE : texRectRaw);
    install(0x25, hle ? texRectHLE : texRectRaw);
    install(0x26, noOperation);
    install(0x27, noOperation);
    install(0x28, noOperation);
    install(0x29, fullSync);
    install(0x2A, setKeyGB);
    install(0x2B, setKeyR);
    install(0x2C, setConvert);
    install(0x2D, setScissor);
    install(0x2E, setPrimDepth);
    install(0x2F, setOtherMode);
    install(0x30, tileRangeCommand<&RDP::loadTLUT>);
    install(0x31, noOperation);
    install(0x32, tileRangeCommand<&RDP::setTileSize>);
    install(0x33, tileRangeCommand<&RDP::loadBlock>);
    install(0x34, tileRangeCommand<&RDP::loadTile>);
    install(0x35, setTile);
    install(0x36, fillRect);
    install(0x37, setFillColor);
    install(0x38, setFogColor);
    install(0x39, setBlendColor);
    install(0x3A, setPrimColor);
    install(0x3B, setEnvColor);
    install(0x3C, setCombine);
    install(0x3D, setTextureImage);
    install(0x3E, setDepthImage);
    install(0x3F, setColorImage);
    gbi.handlers[0x00] = noOperation;
    if (!hle) {
        for (uint32_t id = 0x08; id <= 0x0F; ++id) gbi.handlers[id] = drawTriangle;
    }
}

}  // namespace Kiln
