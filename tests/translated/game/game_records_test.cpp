#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "translated/game/game_records.h"

namespace qv {
namespace {

// The rooms of the frame block that the world draws use: no two overlap and
// each lies inside the block.
TEST(FrameRecordRooms, WorldDrawRoomsDoNotOverlap) {
    struct Room {
        const char* name;
        uint32_t start, bytes;
    };
    std::vector<Room> rooms = {
        {"effect matrices", FrameRecord::kEffectMatrices, 64 * FrameRecord::kEffectMatrixRoom},
        {"tracker matrix", FrameRecord::kTrackerMatrix, 64},
        {"moving buildings", FrameRecord::kMovingBuildingMatrices, 64 * FrameRecord::kMovingBuildingMatrixRoom},
        {"tracker vertices", FrameRecord::kTrackerVertices, 16 * FrameRecord::kTrackerVertexRoom},
        {"track vertices", FrameRecord::kTrackVertices, 16 * FrameRecord::kTrackVertexRoom},
        {"shadow squares", FrameRecord::kShadowSquareVertices, 64 * FrameRecord::kShadowSquareRoom},
        {"track sub-lists", FrameRecord::kTrackSubLists, FrameRecord::kMainDisplayList - FrameRecord::kTrackSubLists},
        {"main list A", FrameRecord::kBuildingMainListA, FrameRecord::kBuildingMainListBytes},
        {"main list B", FrameRecord::kBuildingMainListB, FrameRecord::kBuildingMainListBytes},
        {"sub-list A", FrameRecord::kBuildingSubListA, FrameRecord::kBuildingSubListABytes},
        {"sub-list B", FrameRecord::kBuildingSubListB, FrameRecord::kBuildingSubListBBytes},
        {"effect list A", FrameRecord::kEffectListA, FrameRecord::kEffectListABytes},
        {"effect list B", FrameRecord::kEffectListB, FrameRecord::kEffectListBBytes},
    };
    std::sort(rooms.begin(), rooms.end(), [](const Room& a, const Room& b) { return a.start < b.start; });
    for (size_t k = 0; k < rooms.size(); ++k) {
        EXPECT_LE(rooms[k].start + rooms[k].bytes, FrameRecord::kSize) << rooms[k].name;
        if (k == 0) continue;
        EXPECT_LE(rooms[k - 1].start + rooms[k - 1].bytes, rooms[k].start)
            << rooms[k - 1].name << " runs into " << rooms[k].name;
    }
    // The ends the buildings pass and the tracks rely on.
    EXPECT_EQ(FrameRecord::kMovingBuildingMatrices + 64 * FrameRecord::kMovingBuildingMatrixRoom, 0x1900u);
    EXPECT_EQ(FrameRecord::kTrackVertices + 16 * FrameRecord::kTrackVertexRoom, 0x3900u);
    EXPECT_EQ(FrameRecord::kTrackSubLists + (FrameRecord::kMainDisplayList - FrameRecord::kTrackSubLists), 0x48B0u);
}

}  // namespace
}  // namespace qv
