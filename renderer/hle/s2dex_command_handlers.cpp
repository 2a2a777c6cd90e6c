#include "renderer/hle/s2dex_command_handlers.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "renderer/base/application_configuration.h"
#include "renderer/hle/extended_gbi.h"
#include "renderer/hle/rdp.h"
#include "renderer/hle/rdp_command_handlers.h"
#include "renderer/hle/rsp.h"
#include "renderer/hle/segmented_address.h"
#include "renderer/hle/state.h"

namespace Kiln {

namespace {

constexpr uint32_t kS2DEXBilerpBit = 1u << 3;          // object render mode
constexpr uint32_t kS2DEXTextureFilterMask = 0x3000;   // other mode H
constexpr uint32_t kS2DEXTextureFilterPoint = 0x2000;  // anything else filters
constexpr uint32_t kS2DEXMoveWordIgnored = 8;

// The move-word handler each family shares with its 3D family; index 8 is
// ignored before it is reached.
std::atomic<GBIFunction> s2dexSharedMoveWord{nullptr};
std::atomic<GBIFunction> s2dex2SharedMoveWord{nullptr};

RDP& s2dexRDP(State* state) { return *state->rdp; }
RSP& s2dexRSP(State* state) { return *state->rsp; }

bool s2dexFastPath(const State* state) {
    return state->ext.enhancementConfig != nullptr && state->ext.enhancementConfig->framebufferFastPath;
}
bool s2dexFixBilerpMismatch(const State* state) {
    return state->ext.enhancementConfig != nullptr && state->ext.enhancementConfig->fixBilerpMismatch;
}

// A hash as the marker of the draws it stands for.
const void* s2dexMarkerOf(uint64_t hash) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(hash)); }

// Ends a background's marker: the draws it covered become one S2D command of
// the workload, with the background's texture hash (the debugger lists them
// with their replacement controls).
void s2dexEndCommand(State* state, uint64_t hash) {
    const WorkloadMarker* marker = state->endExtendedMarker();
    if (marker == nullptr) return;
    state->currentWorkload().s2dCommands.push_back({static_cast<uint32_t>(marker->framebufferPairIndex),
                                                    static_cast<uint32_t>(marker->projectionIndex),
                                                    static_cast<uint32_t>(marker->drawCallIndex), marker->drawCount,
                                                    hash});
}

// 16-bit quantities of the background arithmetic wrap as signed halves.
int32_t s2dexWrap16(int64_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }

// A background record, read at its guest RAM offset.
struct S2DEXBackground {
    uint16_t imageX, imageW;
    int16_t frameX;
    uint16_t frameW;
    uint16_t imageY, imageH;
    int16_t frameY;
    uint16_t frameH;
    uint32_t imagePtr;
    uint16_t imageLoad;
    uint8_t imageFmt, imageSiz;
    uint16_t imagePal, imageFlip, scaleW, scaleH;
    int32_t imageYorig;

    static S2DEXBackground read(const GuestMemoryView& memory, uint32_t at) {
        S2DEXBackground b;
        b.imageX = memory.half(at + 0);
        b.imageW = memory.half(at + 2);
        b.frameX = static_cast<int16_t>(memory.half(at + 4));
        b.frameW = memory.half(at + 6);
        b.imageY = memory.half(at + 8);
        b.imageH = memory.half(at + 10);
        b.frameY = static_cast<int16_t>(memory.half(at + 12));
        b.frameH = memory.half(at + 14);
        b.imagePtr = memory.word(at + 16);
        b.imageLoad = memory.half(at + 20);
        b.imageFmt = memory.byte(at + 22);
        b.imageSiz = memory.byte(at + 23);
        b.imagePal = memory.half(at + 24);
        b.imageFlip = memory.half(at + 26);
        b.scaleW = memory.half(at + 28);
        b.scaleH = memory.half(at + 30);
        b.imageYorig = static_cast<int32_t>(memory.word(at + 32));
        return b;
    }
};

S2DEXBackground s2dexBackgroundOf(State* state, CommandPointer& pointer) {
    return S2DEXBackground::read(state->memory(), s2dexRSP(state).fromSegmented(pointer.command().w1));
}

uint32_t s2dexImageAddress(State* state, uint32_t segmented) {
    return translateSegmentedImage(s2dexRSP(state).segments, state->extendedRDRAM, segmented);
}

// Texel sizes above 32 bits are not images; such a record draws nothing.
constexpr uint8_t kS2DEXLargestSiz = 3;

void s2dexNoOperation(State* state, CommandPointer& pointer) { extendedGBIControl(state, pointer); }

void s2dexMoveWord(State* state, CommandPointer& pointer) {
    if (pointer.command().bits0(0, 8) == kS2DEXMoveWordIgnored) return;
    if (GBIFunction shared = s2dexSharedMoveWord.load(); shared != nullptr) shared(state, pointer);
}

void s2dex2MoveWord(State* state, CommandPointer& pointer) {
    if (pointer.command().bits0(16, 8) == kS2DEXMoveWordIgnored) return;
    if (GBIFunction shared = s2dex2SharedMoveWord.load(); shared != nullptr) shared(state, pointer);
}

void s2dexObjectRenderMode(State* state, CommandPointer& pointer) {
    s2dexRSP(state).setExtendedValue(pointer.command().w1);
}

template <uint8_t NextId>
void s2dexHalfWord0TexRect(State* state, CommandPointer& pointer) {
    if (pointer.command(1).id() == NextId) texRectHLE(state, pointer);
}

// The object-texture load: the record lands in the RSP's buffer, then its
// status word decides whether the texture is loaded again.
void s2dexObjectTextureLoad(State* state, CommandPointer& pointer) {
    const DisplayList command = pointer.command();
    RSP& rsp = s2dexRSP(state);
    RDP& rdp = s2dexRDP(state);
    const uint32_t count = (command.w0 + 1) & 0xFF;
    state->memory().copyRaw(rsp.fromSegmented(command.w1), std::span<uint8_t>(rsp.objectTextureBuffer.data(), count));

    const auto word = [&rsp](uint32_t offset) {
        uint32_t value;
        std::memcpy(&value, rsp.objectTextureBuffer.data() + offset, sizeof(value));
        return value;
    };
    const auto half = [&rsp](uint32_t offset) {
        uint16_t value;
        std::memcpy(&value, rsp.objectTextureBuffer.data() + (offset ^ 2), sizeof(value));
        return value;
    };
    const uint32_t type = word(0);
    const uint32_t image = word(4);
    const uint32_t tmem = half(8);
    const uint32_t size = half(10);
    const uint32_t line = half(12);
    const uint32_t sid = half(14);
    const uint32_t flag = word(16);
    const uint32_t mask = word(20);

    // Four status words; a selector past them names none.
    if (sid / 4 >= rsp.objectStatus.size()) return;
    uint32_t& status = rsp.objectStatus[sid / 4];
    if ((status & mask) == flag) return;
    status = (flag & mask) | (status & ~mask);

    rdp.setTextureImage(0, 2, static_cast<uint16_t>(size + 1), s2dexImageAddress(state, image));
    const uint32_t signedByte = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>((type >> 16) & 0xFF)));
    const uint32_t k = (signedByte << 7) & ((size + 1) << 7);
    const uint32_t v = k | (((type >> 8) & 0xFF) << 16) | tmem;
    rdp.setTile(7, static_cast<uint8_t>(v >> 21), static_cast<uint8_t>((v >> 19) & 3), static_cast<uint16_t>((v >> 9) & 0x1FF),
                static_cast<uint16_t>(v & 0x1FF), 0, 0, 0, 0, 0, 0, 0);

    const uint16_t a = static_cast<uint16_t>(((size * 4) & 0xFFF) | (line >> 12));
    const uint16_t b = static_cast<uint16_t>(line & 0xFFF);
    switch (type & 0x3F) {
        case 0x33:
            rdp.loadBlock(7, 0, 0, a, b);
            break;
        case 0x34:
            rdp.loadTile(7, 0, 0, a, b);
            break;
        case 0x30:
            rdp.loadTLUT(7, 0, 0, a, 0);
            break;
        default:
            break;
    }
}

void s2dexBackgroundCopy(State* state, CommandPointer& pointer) {
    const S2DEXBackground bg = s2dexBackgroundOf(state, pointer);
    if (bg.imageSiz > kS2DEXLargestSiz) return;
    RDP& rdp = s2dexRDP(state);
    s2dexRSP(state).setTextureImage(bg.imageFmt, bg.imageSiz, static_cast<uint16_t>(bg.imageW >> 2),
                                    s2dexImageAddress(state, bg.imagePtr));
    const uint16_t line = static_cast<uint16_t>(bg.imageW >> (bg.imageSiz + 1 + (bg.imageSiz != 3 ? 1 : 0)));
    const uint8_t palette = static_cast<uint8_t>(bg.imagePal & 0xFF);
    rdp.setTile(7, bg.imageFmt, bg.imageSiz, line, 0, palette, 0, 0, 0, 0, 0, 0);
    rdp.setTile(0, bg.imageFmt, bg.imageSiz, line, 0, palette, 0, 0, 0, 0, 0, 0);

    const int32_t lrs = int32_t(bg.imageW) - 4;
    const int32_t right = int32_t(bg.frameX) + bg.frameW - 4;
    uint64_t hash = 0;
    if (s2dexFastPath(state)) {
        const int32_t lrt = int32_t(bg.imageH) - 4;
        const bool replaced = rdp.hashTileLoad(7, 0, 0, uint16_t(lrs), uint16_t(lrt), bg.imageSiz, bg.imageFmt,
                                               bg.imageLoad, bg.imagePal, hash);
        if (replaced || rdp.loadTileFromFramebuffer(7, 0, 0, uint16_t(lrs), uint16_t(lrt))) {
            state->beginExtendedMarker(s2dexMarkerOf(hash));
            rdp.setTileHash(0, hash);
            rdp.setTileSize(0, 0, 0, uint16_t(lrs), uint16_t(lrt));
            rdp.loadTile(7, 0, 0, uint16_t(lrs), uint16_t(lrt));
            rdp.drawTexRect(bg.frameX, bg.frameY, right, int32_t(bg.frameY) + bg.frameH - 4, 0, 0, 0, 4096, 1024, false);
            rdp.clearTileHash(0);
            s2dexEndCommand(state, hash);
            return;
        }
    }
    state->beginExtendedMarker(s2dexMarkerOf(hash));

    // Strips of h rows (10.2); a colour-indexed image loads half as many rows at a time.
    const int32_t h = bg.imageFmt == 2 ? bg.scaleH / 2 : bg.scaleH;
    if (h > 0) {
        rdp.setTileSize(0, 0, 0, uint16_t(lrs), uint16_t(h - 4));
        const int32_t strips = int32_t(bg.imageH) / h;
        for (int32_t i = 0; i < strips; ++i) {
            const int32_t y = i * h;
            rdp.loadTile(7, 0, uint16_t(y), uint16_t(lrs), uint16_t(y + h - 4));
            rdp.drawTexRect(bg.frameX, bg.frameY + y, right, bg.frameY + y + h - 4, 0, 0, 0, 4096, 1024, false);
        }
    }
    s2dexEndCommand(state, hash);
}

// The one-cycle background: the visible part of the frame, cut into strips
// of whole texture-memory loads, each load wrapping at the image's bottom and
// right edges. All in integers; divisions truncate except the one floor.
class S2DEXStripPlanner {
public:
    S2DEXStripPlanner(State* state, const S2DEXBackground& bg) : state_(state), rdp_(*state->rdp), bg_(bg) {}

    void draw();

private:
    // Loads `lines` lines of `words` TMEM words from `address` into TMEM word `tmem`.
    void loadLines(uint32_t address, int64_t lines, int64_t words, int64_t tmem);
    void loadStrip(int64_t count);

    State* state_;
    RDP& rdp_;
    const S2DEXBackground& bg_;

    int64_t imageLines_ = 0;  // imageH >> 2
    int64_t bilerp_ = 0;
    int64_t lineWords_ = 0;
    int64_t lineBytes_ = 0;
    int64_t startBytes_ = 0;
    uint32_t base_ = 0;
    uint8_t tileSize_ = 2;
    bool wrapS_ = false;
    int64_t addr_ = 0;
    int64_t left_ = 0;
};

void S2DEXStripPlanner::loadLines(uint32_t address, int64_t lines, int64_t words, int64_t tmem) {
    rdp_.setTile(7, 0, tileSize_, uint16_t(lineWords_), uint16_t(tmem), 0, 0, 0, 0, 0, 0, 0);
    rdp_.setTextureImage(0, tileSize_, uint16_t(lineBytes_ >> 1), address);
    rdp_.loadTile(7, 0, 0, uint16_t((words - 1) << 4), uint16_t(tileSize_ == 3 ? 0 : lines * 4 - 1));
}

void S2DEXStripPlanner::loadStrip(int64_t count) {
    const int64_t wrap = wrapS_ ? 1 : 0;
    const int64_t need = count + bilerp_;
    if (left_ - wrap >= need) {
        rdp_.setTextureImage(0, tileSize_, uint16_t(lineBytes_ >> 1), uint32_t(addr_));
        rdp_.loadTile(7, 0, 0, uint16_t((lineWords_ - 1) << 4), uint16_t(tileSize_ == 3 ? 0 : need * 4 - 1));
        addr_ += count * lineBytes_;
        left_ -= count;
        return;
    }
    // The load crosses the image's bottom (or its right edge).
    const int64_t top = int64_t(base_) + startBytes_;
    const uint32_t baseHigh = base_ & 0xFF000000u;
    const int64_t leftOdd = left_ & 1;
    if (need - left_ > 0) {
        const int64_t wrappedLines = need - left_ + leftOdd;
        const uint32_t from = leftOdd != 0 ? baseHigh | (uint32_t(top - lineBytes_) & 0xFFFFFF) : uint32_t(top);
        loadLines(from, wrappedLines, lineWords_, lineWords_ * (left_ - leftOdd));
    }
    if (wrapS_) {
        const int64_t m = left_ - wrap;
        const int64_t odd = m & 1;
        const int64_t w = (lineBytes_ - startBytes_) >> 3;
        const int64_t at = lineWords_ * (m - odd);
        const uint32_t from = odd != 0 ? baseHigh | (uint32_t(int64_t(base_) - lineBytes_) & 0xFFFFFF) : base_;
        loadLines(from, odd + 1, lineWords_ - w, w + at);
        loadLines(uint32_t(addr_ + lineBytes_ * m - (odd != 0 ? lineBytes_ : 0)), odd + 1, w, at);
    }
    if (left_ - wrap <= 0) {
        rdp_.setTile(7, 0, tileSize_, uint16_t(lineWords_), 0, 0, 0, 0, 0, 0, 0, 0);
    } else {
        loadLines(uint32_t(addr_), left_ - wrap, lineWords_, 0);
    }
    const int64_t oldLeft = left_;
    left_ -= count;
    if (left_ <= 0) {
        left_ = imageLines_ + oldLeft - count;
        addr_ = top + lineBytes_ * (count - oldLeft);
    } else {
        addr_ += count * lineBytes_;
    }
}

void S2DEXStripPlanner::draw() {
    const S2DEXBackground& bg = bg_;
    if (bg.imageSiz > kS2DEXLargestSiz) return;
    const int64_t sw = bg.scaleW != 0 ? bg.scaleW : 1;
    const int64_t sh = bg.scaleH != 0 ? bg.scaleH : 1;
    const int32_t exW = s2dexWrap16(int64_t(bg.frameW) - ((int64_t(bg.imageW) * 1024 / sw - 1) & ~int64_t(3)));
    const int32_t exH = s2dexWrap16(int64_t(bg.frameH) - ((int64_t(bg.imageH) * 1024 / sh - 1) & ~int64_t(3)));
    const bool flip = (bg.imageFlip & 1) != 0;

    const int32_t fx = s2dexWrap16(int64_t(bg.frameX) + (flip && exW >= 0 ? exW : 0));
    const int32_t fw = s2dexWrap16(int64_t(bg.frameW) - std::max(exW, 0));
    const int32_t fh = s2dexWrap16(int64_t(bg.frameH) - std::max(exH, 0));

    const FixedRect& scissor = rdp_.scissor();
    const int32_t clipL = s2dexWrap16(std::max<int64_t>(int64_t(scissor.ulx) - fx, 0));
    const int32_t clipT = s2dexWrap16(std::max<int64_t>(int64_t(scissor.uly) - bg.frameY, 0));
    const int32_t clipR = s2dexWrap16(std::max<int64_t>(int64_t(fw) + fx - scissor.lrx, 0));
    const int32_t clipB = s2dexWrap16(std::max<int64_t>(int64_t(fh) + bg.frameY - scissor.lry, 0));
    const int32_t visW = s2dexWrap16(int64_t(fw) - clipR - clipL);
    const int32_t visH = s2dexWrap16(int64_t(fh) - clipB - clipT);
    if (visW < 1 || visH < 1) return;

    const int32_t x0 = s2dexWrap16(int64_t(fx) + clipL);
    const int32_t x1 = s2dexWrap16(int64_t(x0) + visW);
    const int32_t y0 = s2dexWrap16(int64_t(bg.frameY) + clipT);
    int64_t rows = visH >> 2;

    bilerp_ = (state_->rsp->extendedValue & kS2DEXBilerpBit) != 0 ? 1 : 0;
    if (bilerp_ != 0 && (rdp_.otherMode.H & kS2DEXTextureFilterMask) != kS2DEXTextureFilterPoint &&
        s2dexFixBilerpMismatch(state_)) {
        bilerp_ = 0;
    }

    const int64_t W5 = int64_t(bg.imageW) << 3;
    const int64_t H5 = int64_t(bg.imageH) << 3;
    // An image without width or height has no texels to wrap into.
    if (W5 <= 0 || H5 <= 0) return;
    const int64_t span = bilerp_ * 32 + ((int64_t(visW) * sw) >> 7);
    int64_t s0 = int64_t(bg.imageX) + ((int64_t(flip ? clipR : clipL) * sw) >> 7);
    int64_t t0 = ((int64_t(clipT) * sh) >> 7) + bg.imageY;
    int64_t org = bg.imageYorig;
    if (s0 >= W5) {
        const int64_t steps = s0 / W5;
        s0 -= steps * W5;
        t0 += 32 * steps;
        org += 32 * steps;
    }
    if (t0 >= H5) {
        const int64_t steps = t0 / H5;
        t0 -= steps * H5;
        org -= steps * H5;
    }
    wrapS_ = span + s0 >= W5;

    const int64_t F = 512 >> bg.imageSiz;
    int64_t lineTexels, tmemWords;
    if (bg.imageSiz == 3) {
        lineTexels = 10240;
        tmemWords = 480;
    } else {
        lineTexels = std::min(W5, bilerp_ * 32 + ((int64_t(bg.frameW) * sw) >> 7));
        tmemWords = bg.imageFmt == 2 ? 256 : 512;
    }
    lineWords_ = (F + lineTexels - 1) / F + 1;
    const int64_t loadLines = tmemWords / lineWords_ - bilerp_;
    // A line too wide for the texture memory leaves nothing to load.
    if (loadLines < 1) return;
    const int64_t loadRows = (loadLines << 20) / sh;

    int64_t g = (t0 - org) * 32;
    if (g < 0) g += 1 - sh;
    g = g / sh;
    const int64_t k = g * 1024;
    const int64_t n = (k < 0 ? k - loadRows + 1 : k) / loadRows;
    const int64_t rem = k - ((n * loadRows) & ~int64_t(0x3FF));
    const int64_t tFrac = (((rem >> 10) * sh) >> 5) & 0x1F;
    const int64_t skip = ((rem >> 10) * sh) >> 10;
    imageLines_ = bg.imageH >> 2;
    int64_t line = ((org & ~int64_t(0x1F)) >> 5) + loadLines * n + skip;
    if (line < 0) line += imageLines_;
    if (line >= imageLines_) line -= imageLines_;
    int64_t V = ((n * loadRows) & 0x3FF) - rem + loadRows;

    base_ = s2dexImageAddress(state_, bg.imagePtr);
    lineBytes_ = (W5 / F) << 3;
    startBytes_ = (s0 / F) << 3;
    addr_ = line * lineBytes_ + startBytes_ + base_;
    const int64_t first = loadLines - skip;
    const int64_t sTex = flip ? -((int64_t(visW) * sw) >> 7) - (s0 & (F - 1)) : s0 & (F - 1);

    tileSize_ = bg.imageSiz == 3 ? 3 : 2;
    rdp_.setTile(7, 0, tileSize_, uint16_t(lineWords_), 0, 0, 0, 0, 0, 0, 0, 0);
    rdp_.setTile(0, bg.imageFmt, bg.imageSiz, uint16_t(lineWords_), 0, static_cast<uint8_t>(bg.imagePal & 0xFF), 1, 1,
                 15, 15, 0, 0);

    uint64_t hash = 0;
    if (s2dexFastPath(state_)) {
        const int64_t lrs = sTex + bg.imageW;
        const int64_t lrt = tFrac + bg.imageH;
        rdp_.setTextureImage(0, tileSize_, uint16_t(lineBytes_ >> 1), uint32_t(addr_));
        rdp_.setTileSize(0, uint16_t(sTex), uint16_t(tFrac), uint16_t(lrs), uint16_t(lrt));
        const bool replaced = rdp_.hashTileLoad(7, uint16_t(sTex), uint16_t(tFrac), uint16_t(lrs), uint16_t(lrt),
                                                bg.imageSiz, bg.imageFmt, bg.imageLoad, bg.imagePal, hash);
        if (replaced || rdp_.loadTileFromFramebuffer(7, uint16_t(sTex), uint16_t(tFrac), uint16_t(lrs), uint16_t(lrt))) {
            state_->beginExtendedMarker(s2dexMarkerOf(hash));
            rdp_.setTileHash(0, hash);
            rdp_.loadTile(7, uint16_t(sTex), uint16_t(tFrac), uint16_t(lrs), uint16_t(lrt));
            rdp_.drawTexRect(x0, y0 & ~3, x1, (y0 & ~3) + visH, 0, int16_t(sTex), int16_t(tFrac), int16_t(sw),
                             int16_t(sh), false);
            rdp_.clearTileHash(0);
            s2dexEndCommand(state_, hash);
            return;
        }
    }
    state_->beginExtendedMarker(s2dexMarkerOf(hash));

    rdp_.setTileSize(0, 0, 0, 0, 0);
    left_ = imageLines_ - line;
    int64_t y = y0 >> 2;
    int64_t tf = tFrac;
    int64_t U = first;
    while (rows > 0) {
        const int64_t z = V >> 10;
        const int64_t d = rows - z;
        const int64_t count = d < 0 ? std::min(loadLines, U + ((sh * d) >> 10) + 1) : U;
        if (z > 0) {
            loadStrip(count);
            const int64_t yEnd = y + (d < 0 ? rows : z);
            rdp_.drawTexRect(x0, int32_t(y << 2), x1, int32_t(yEnd << 2), 0, int16_t(sTex), int16_t(tf), int16_t(sw),
                             int16_t(sh), false);
            V &= 0x3FF;
            rows = d;
            y = yEnd;
        } else {
            // This load covers no whole row: its lines are skipped.
            left_ -= U;
            if (left_ < 1) {
                const int64_t wrapped = left_;
                left_ += imageLines_;
                addr_ = startBytes_ + base_ - wrapped * lineBytes_;
            } else {
                addr_ += U * lineBytes_;
            }
        }
        U = loadLines;
        V += loadRows;
        tf = 0;
    }
    s2dexEndCommand(state_, hash);
}

void s2dexBackgroundOneCycle(State* state, CommandPointer& pointer) {
    const S2DEXBackground bg = s2dexBackgroundOf(state, pointer);
    S2DEXStripPlanner(state, bg).draw();
}

void s2dexResetFromTask(State* state) { state->rsp->setExtendedValue(0); }

void s2dex2Reset(State* state) {
    RSP& rsp = *state->rsp;
    rsp.setExtendedValue(0);
    rsp.objectTextureBuffer.fill(0);
    rsp.objectStatus.fill(0);
}

// Where each family puts its own commands.
struct S2DEXTableIds {
    uint8_t noOperation, oneCycle, copy, firstObjectLoad, renderMode, moveWord;
    GBIFunction moveWordHandler;
    GBIFunction halfWord0TexRect;
    GBIResetFunction resetFromTask, resetFromLoad;
};

void s2dexInstall(GBI& gbi, const GBI& shared, const S2DEXTableIds& ids, std::initializer_list<uint8_t> sharedIds) {
    for (uint8_t id : sharedIds) gbi.handlers[id] = shared.handlers[id];
    gbi.handlers[ids.moveWord] = ids.moveWordHandler;
    gbi.handlers[ids.noOperation] = s2dexNoOperation;
    gbi.handlers[ids.oneCycle] = s2dexBackgroundOneCycle;
    gbi.handlers[ids.copy] = s2dexBackgroundCopy;
    for (uint32_t i = 0; i < 4; ++i) gbi.handlers[ids.firstObjectLoad + i] = s2dexObjectTextureLoad;
    gbi.handlers[ids.renderMode] = s2dexObjectRenderMode;
    gbi.handlers[0xE4] = ids.halfWord0TexRect;
    gbi.flagValues = shared.flagValues;
    gbi.resetFromTask = ids.resetFromTask;
    gbi.resetFromLoad = ids.resetFromLoad;
}

}  // namespace

void setupS2DEX(GBI& gbi, const GBI& shared) {
    s2dexSharedMoveWord.store(shared.handlers[0xBC]);
    // Shared: call, end, other mode low and high, the half words, microcode load and the images.
    s2dexInstall(gbi, shared,
                 {0x00, 0x01, 0x02, 0xC1, 0xB1, 0xBC, s2dexMoveWord, s2dexHalfWord0TexRect<0xB4>, s2dexResetFromTask,
                  nullptr},
                 {0x06, 0xB8, 0xB9, 0xBA, 0xB4, 0xB3, 0xAF, 0xFD, 0xFE, 0xFF});
}

void setupS2DEX2(GBI& gbi, const GBI& shared) {
    s2dex2SharedMoveWord.store(shared.handlers[0xDB]);
    // Shared: call, end, other mode low and high, the half words, microcode load, the whole other mode and the images.
    s2dexInstall(gbi, shared,
                 {0xE0, 0x09, 0x0A, 0x05, 0x0B, 0xDB, s2dex2MoveWord, s2dexHalfWord0TexRect<0xE1>, s2dex2Reset,
                  s2dex2Reset},
                 {0xDE, 0xDF, 0xE2, 0xE3, 0xE1, 0xF1, 0xDD, 0xEF, 0xFD, 0xFE, 0xFF});
}

}  // namespace Kiln
