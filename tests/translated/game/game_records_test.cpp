#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "translated/frontend/frontend_records.h"
#include "translated/game/game_records.h"

namespace qv {
namespace {

// Who writes a room of the frame block: the world frames (the frame step, the
// frame list and everything they call, windows over play among them), the
// front end's screens (with their windows), and the level select, which
// draws no window.
enum Modes : unsigned { kWorld = 1, kFrontEnd = 2, kLevelSelect = 4 };

struct Room {
    const char* name;
    uint32_t start, bytes;
    unsigned modes;
};

std::vector<Room> frame_block_rooms() {
    using namespace FrameRecord;
    constexpr unsigned kAll = kWorld | kFrontEnd | kLevelSelect;
    return {
        {"effect matrices", kEffectMatrices, 64 * kEffectMatrixRoom, kWorld},
        {"perspective projection", kProjection, 64, kAll},
        {"screen orthographic projection", kScreenOrtho, 64, kAll},
        {"large orthographic projection", kLargeOrtho, 64, kAll},
        {"reflecting view", kReflectView, 64, kAll},
        {"look-at view", kLookAtView, 64, kWorld | kFrontEnd},
        {"identity model-view", kIdentity, 64, kAll},
        {"tracker marker matrix", kTrackerMatrix, 64, kWorld},
        {"special shadow translation", kSpecialShadowTranslation, 64, kWorld},
        {"message model projection", kMessageModelProjection, 64, kFrontEnd},
        {"special shadow rotation", kSpecialShadowRotation, 64, kWorld},
        {"shadow matrices", kShadowMatrices, 64 * kShadowMatrixRoom, kWorld},
        {"radar sweep matrix", kRadarSweepMatrix, 64, kWorld},
        {"ticker translation", kTickerTranslation, 64, kFrontEnd},
        {"explosive box matrices", kExplosiveBoxMatrices, 64 * kExplosiveBoxMatrixRoom, kWorld},
        {"push block matrices", kPushBlockMatrices, 64 * kPushBlockMatrixRoom, kWorld},
        {"projectile matrices", kProjectileMatrices, 64 * kProjectileMatrixRoom, kWorld},
        {"moving building matrices", kMovingBuildingMatrices, 64 * kMovingBuildingMatrixRoom, kWorld},
        {"pickup matrices", kPickupMatrices, 64 * kPickupMatrixRoom, kWorld},
        {"window projection", kWindowProjection, 64, kWorld | kFrontEnd},
        {"window option scale", kWindowOptionScale, 64, kWorld | kFrontEnd},
        {"level select view translation", LevelSelectFrame::kViewTranslation, 64, kLevelSelect},
        {"window turn", kWindowTurn, 64, kWorld | kFrontEnd},
        {"window frame scale", kWindowFrameScale, 64, kWorld | kFrontEnd},
        {"ghost matrix", kGhostMatrix, 64, kWorld},
        {"fail-spin player matrix", kFailSpinPlayer, 64, kWorld},
        {"fail-spin vehicle matrix", kFailSpinVehicle, 64, kWorld},
        {"target pointer matrix", kTargetPointerMatrix, 64, kWorld},
        {"shadow vertices", kShadowVertices, 16 * kShadowVertexRoom, kWorld},
        {"special shadow vertices", kSpecialShadowVertices, 64, kWorld},
        {"level select quad field", LevelSelectFrame::kFieldVertices, 64 * LevelSelectFrame::kFieldQuads, kLevelSelect},
        {"tracker vertices", kTrackerVertices, 16 * kTrackerVertexRoom, kWorld},
        {"sprite vertices", kSpriteVertices, 16 * kSpriteVertexRoom, kWorld | kFrontEnd},
        {"track vertices", kTrackVertices, 16 * kTrackVertexRoom, kWorld},
        {"shadow square vertices", kShadowSquareVertices, 64 * kShadowSquareRoom, kWorld},
        {"look-at record", kLookAt, 32, kWorld | kFrontEnd},
        {"track sub-lists", kTrackSubLists, kMainDisplayList - kTrackSubLists, kWorld},
        {"main display list", kMainDisplayList, kMainDisplayListEnd - kMainDisplayList, kAll},
        {"pickup sub-lists", kPickupLists, kPickupListSize * kPickupListRoom, kWorld},
        {"always-drawn list", kAlwaysDrawnList, kBuildingMainListA - kAlwaysDrawnList, kWorld},
        {"building main list A", kBuildingMainListA, kBuildingMainListBytes, kWorld},
        {"building main list B", kBuildingMainListB, kBuildingMainListBytes, kWorld},
        {"building sub-list A", kBuildingSubListA, kBuildingSubListABytes, kWorld},
        // The seven body lists run on from their start with no bound of their own.
        {"level select body lists", LevelSelectFrame::kBodyLists, kSize - LevelSelectFrame::kBodyLists, kLevelSelect},
        {"building sub-list B", kBuildingSubListB, kBuildingSubListBBytes, kWorld},
        {"building effect list A", kEffectListA, kEffectListABytes, kWorld},
        {"building effect list B", kEffectListB, kEffectListBBytes, kWorld},
    };
}

// Every room of the frame block lies inside it; two rooms that one kind of
// frame can write never share a byte, and the rooms that do share bytes are
// exactly these, each pair written by frames of different kinds.
TEST(FrameRecordRooms, EveryRoomOfTheBlockHasItsOwnBytesWithinItsFrames) {
    // A pair of names in either order.
    auto names = [](std::string a, std::string b) { return a < b ? std::make_pair(a, b) : std::make_pair(b, a); };
    std::set<std::pair<std::string, std::string>> shared_by_design;
    for (const auto& [a, b] : std::vector<std::pair<const char*, const char*>>{
             {"special shadow translation", "message model projection"},
             {"radar sweep matrix", "ticker translation"},
             {"window option scale", "level select view translation"},
             {"shadow vertices", "level select quad field"},
             {"special shadow vertices", "level select quad field"},
             {"level select quad field", "tracker vertices"},
             {"level select quad field", "sprite vertices"},
             {"level select quad field", "track vertices"},
             {"building sub-list A", "level select body lists"},
             {"level select body lists", "building sub-list B"},
             {"level select body lists", "building effect list A"},
             {"level select body lists", "building effect list B"},
         }) {
        shared_by_design.insert(names(a, b));
    }
    std::vector<Room> rooms = frame_block_rooms();
    std::stable_sort(rooms.begin(), rooms.end(), [](const Room& a, const Room& b) { return a.start < b.start; });
    std::set<std::pair<std::string, std::string>> shared;
    for (size_t k = 0; k < rooms.size(); ++k) {
        const Room& room = rooms[k];
        EXPECT_GT(room.bytes, 0u) << room.name;
        EXPECT_LE(room.start + room.bytes, FrameRecord::kSize) << room.name;
        for (size_t later = k + 1; later < rooms.size() && rooms[later].start < room.start + room.bytes; ++later) {
            const Room& other = rooms[later];
            shared.insert(names(room.name, other.name));
            EXPECT_EQ(room.modes & other.modes, 0u) << room.name << " runs into " << other.name;
        }
    }
    for (const auto& pair : shared) {
        EXPECT_EQ(shared_by_design.count(pair), 1u) << pair.first << " shares bytes with " << pair.second;
    }
    for (const auto& pair : shared_by_design) {
        EXPECT_EQ(shared.count(pair), 1u) << pair.first << " no longer shares bytes with " << pair.second;
    }
}

// The ends the pools rely on: each stops where the next room of its frames begins.
TEST(FrameRecordRooms, EachPoolEndsAtTheNextRoom) {
    EXPECT_EQ(FrameRecord::kMovingBuildingMatrices + 64 * FrameRecord::kMovingBuildingMatrixRoom,
              FrameRecord::kPickupMatrices);
    EXPECT_EQ(FrameRecord::kTrackerVertices + 16 * FrameRecord::kTrackerVertexRoom, FrameRecord::kSpriteVertices);
    EXPECT_EQ(FrameRecord::kShadowMatrices + 64 * FrameRecord::kShadowMatrixRoom, FrameRecord::kRadarSweepMatrix);
    EXPECT_EQ(FrameRecord::kTrackVertices + 16 * FrameRecord::kTrackVertexRoom, 0x3900u);
    EXPECT_EQ(FrameRecord::kTrackSubLists + (FrameRecord::kMainDisplayList - FrameRecord::kTrackSubLists), 0x48B0u);
}

}  // namespace
}  // namespace qv
