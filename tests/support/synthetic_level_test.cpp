// The synthetic level's data as the geometry processor reads it: every
// display list, vertex run and matrix of the level block and of the models
// it places lies 8-byte aligned (the processor drops an address's low three
// bits), inside the section that holds it, in blocks whose lengths keep the
// heap after them aligned.
#include "tests/support/synthetic_level.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/driven_level.h"
#include "tests/support/geometry_records.h"
#include "translated/game/game_records.h"
#include "translated/level/frame_world_records.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kVertices = 0x04, kMatrix = 0x01, kCallList = 0x06, kTextureImage = 0xFD, kEndList = 0xB8;

uint32_t be32(const Bytes& bytes, uint32_t at) {
    return static_cast<uint32_t>(bytes.at(at) << 24 | bytes.at(at + 1) << 16 | bytes.at(at + 2) << 8 | bytes.at(at + 3));
}

// Where a segmented address of a list lies in the bytes (the segment's base
// plus the offset), or fails the test for a segment the data has no base for.
using Resolve = std::function<uint32_t(uint32_t segmented)>;

// A range of bytes a kind of data must lie in.
struct Range {
    uint32_t start, end;
};

// Walks the commands of [start, end): every vertex load lies 8-aligned in
// `vertices`, every matrix 8-aligned in `matrices` (when the lists load
// any), no list calls another, and every texture image is `texture`.
void expect_aligned_commands(const Bytes& bytes, Range commands, const Resolve& resolve, Range vertices,
                             Range matrices = {0, 0}, uint32_t texture = 0) {
    ASSERT_EQ(commands.start % 8, 0u) << "commands at " << commands.start;
    for (uint32_t at = commands.start; at < commands.end; at += 8) {
        SCOPED_TRACE("command at " + std::to_string(at));
        const uint32_t w0 = be32(bytes, at), w1 = be32(bytes, at + 4);
        switch (w0 >> 24) {
        case kVertices: {
            const uint32_t count = (w0 >> 20 & 0xF) + 1;
            EXPECT_EQ(w0 & 0xFFFF, count * qv::test::kGuestVertexSize);
            const uint32_t first = resolve(w1);
            EXPECT_EQ(first % 8, 0u);
            EXPECT_GE(first, vertices.start);
            EXPECT_LE(first + count * qv::test::kGuestVertexSize, vertices.end);
            break;
        }
        case kMatrix: {
            const uint32_t matrix = resolve(w1);
            EXPECT_EQ(matrix % 8, 0u);
            EXPECT_GE(matrix, matrices.start);
            EXPECT_LE(matrix + 64, matrices.end);
            break;
        }
        case kCallList:
            ADD_FAILURE() << "a list call";
            break;
        case kTextureImage:
            EXPECT_EQ(w1, texture);
            break;
        default:
            break;
        }
    }
}

// A list ended by its last command.
void expect_ended(const Bytes& bytes, Range list) {
    ASSERT_GE(list.end, list.start + 8);
    EXPECT_EQ(be32(bytes, list.end - 8) >> 24, kEndList);
}

// The block's section from the offset at `field` to the next one.
Range section(const Bytes& block, uint32_t field) {
    const uint32_t end = field + 4 == LevelBlock::kHeaderSize ? static_cast<uint32_t>(block.size()) : be32(block, field + 4);
    return {be32(block, field), end};
}

TEST(SyntheticLevelData, TheBlocksListsVerticesAndChunksLieOn8Bytes) {
    for (const Bytes& block : {qv::test::synthetic_demo_level(), qv::test::synthetic_start_level()}) {
        EXPECT_EQ(block.size() % 16, 0u) << "the heap after the block stays aligned";
        for (uint32_t field = LevelBlock::kDisplayLists; field < LevelBlock::kHeaderSize; field += 4) {
            EXPECT_EQ(be32(block, field) % 8, 0u) << "section " << field;
        }
        // The byte-read sections the level start walks to their ends: a 14-byte
        // placement per building, and the trigger volumes' default byte alone.
        const Range buildings = section(block, LevelBlock::kBuildingPlacements);
        EXPECT_EQ(buildings.end - buildings.start, 14 * qv::test::kSyntheticBuildings);
        const Range volumes = section(block, LevelBlock::kTriggerVolumes);
        EXPECT_EQ(volumes.end - volumes.start, 1u);
        const Range lists = section(block, LevelBlock::kDisplayLists);
        const Range vertices = section(block, LevelBlock::kDisplayListsEnd);
        ASSERT_GT(vertices.end, vertices.start);
        // Segment 8 is the block after its header.
        const Resolve segment8 = [](uint32_t address) {
            EXPECT_EQ(address >> 24, 8u);
            return (address & 0xFFFFFF) + LevelBlock::kHeaderSize;
        };
        expect_aligned_commands(block, {lists.start, be32(block, LevelBlock::kDisplayListsEnd)}, segment8, vertices, {0, 0},
                                qv::test::kSyntheticGroundTextureItem);
        for (uint32_t list = 0; list < 4; ++list) expect_ended(block, section(block, LevelBlock::kEntryLists + 4 * list));

        // Each chunk copies a set-up and its geometry, whole commands of the lists.
        auto expect_chunk = [&](uint32_t chunk) {
            const uint32_t full = be32(block, chunk + CellChunk::kFull), geometry = be32(block, chunk + CellChunk::kGeometry);
            const uint32_t end = be32(block, chunk + CellChunk::kEnd);
            for (uint32_t offset : {full, geometry, end}) EXPECT_EQ(offset % 8, 0u) << "chunk at " << chunk;
            EXPECT_LE(lists.start, full);
            EXPECT_LT(full, geometry);
            EXPECT_LT(geometry, end);
            EXPECT_LE(end, lists.end);
        };
        uint32_t chunks = 0;
        const Range cells = {be32(block, LevelBlock::kCellChunks), be32(block, LevelBlock::kSpanChunks)};
        for (uint32_t chunk = cells.start; chunk < cells.end; chunk += CellChunk::kSize, ++chunks) expect_chunk(chunk);
        const Range spans = {be32(block, LevelBlock::kSpanChunks), be32(block, LevelBlock::kSpanChunks + 16)};
        for (uint32_t chunk = spans.start; chunk < spans.end; chunk += SpanChunk::size(be32(block, chunk + SpanChunk::kCount)), ++chunks) {
            expect_chunk(chunk);
        }
        EXPECT_EQ(chunks, 16u + 4u) << "a ground square per cell and four walls";
    }
}

TEST(SyntheticLevelData, TheBuildingModelsListsAndVerticesLieOn8Bytes) {
    const Bytes model = qv::test::synthetic_building_model();
    EXPECT_EQ(model.size() % 8, 0u);
    // Segment 9 is the model's display vertices, from +0x50 up to its corners.
    const Range vertices = {BuildingType::kVertices, be32(model, BuildingType::kCorners)};
    const Resolve segment9 = [](uint32_t address) {
        EXPECT_EQ(address >> 24, 9u);
        return (address & 0xFFFFFF) + BuildingType::kGeometryBase;
    };
    expect_aligned_commands(model, {be32(model, BuildingType::kCommandsStart), be32(model, BuildingType::kCommandsEnd)},
                            segment9, vertices);
    // Each part entry: its count of conditions, the conditions, then its lists A and B.
    uint32_t entries = 0;
    for (uint32_t entry = be32(model, BuildingType::kPartEntriesStart), end = be32(model, BuildingType::kPartEntriesEnd);
         entry < end; ++entries) {
        const uint32_t count = be32(model, entry);
        const uint32_t ranges = entry + 4 + 4 * count;
        for (uint32_t list = 0; list < 2; ++list) {
            const Range range = {be32(model, ranges + 8 * list), be32(model, ranges + 8 * list + 4)};
            if (range.start != range.end) expect_aligned_commands(model, range, segment9, vertices);
        }
        entry = ranges + 16;
    }
    EXPECT_EQ(entries, 2u) << "standing and wrecked";
}

TEST(SyntheticLevelData, TheVehicleModelsListsVerticesAndMatricesLieOn8Bytes) {
    for (uint32_t type : {0u, 1u}) {
        SCOPED_TRACE("type " + std::to_string(type));
        const Bytes model = qv::test::driven_model_section(type);
        EXPECT_EQ(model.size() % 8, 0u);
        // Segment 6 is the model's base; segment 7 the vehicle's buffer, whose
        // object matrix the matrix descriptor places.
        const uint32_t base = be32(model, ModelSection::kModel);
        const uint32_t descriptor = be32(model, ModelSection::kTurnBlock);
        const uint32_t buffer_bytes = be32(model, descriptor);
        const Resolve segments = [&](uint32_t address) {
            const uint32_t segment = address >> 24;
            EXPECT_TRUE(segment == 6 || segment == 7) << segment;
            return (address & 0xFFFFFF) + (segment == 6 ? base : 0);
        };
        EXPECT_EQ(be32(model, descriptor + ModelSection::kTurnMatrixOffset) % 8, 0u);
        // The three pass lists, back to back after the ones the record creation copies.
        for (uint32_t field : {ModelSection::kTables, ModelSection::kTable28, ModelSection::kDisplayListB}) {
            const uint32_t start = be32(model, field);
            const uint32_t end = field == ModelSection::kDisplayListB ? be32(model, 0x30) : be32(model, field + 4);
            expect_aligned_commands(model, {start, end}, segments, {base, static_cast<uint32_t>(model.size())},
                                    {0, buffer_bytes});
            expect_ended(model, {start, end});
        }
        // The shadow picture's list after them, up to the empty tables.
        const Range shadow = {be32(model, ModelSection::kTable48), be32(model, 0x34)};
        EXPECT_EQ(shadow.start, be32(model, 0x30));
        expect_aligned_commands(model, shadow, segments, {base, static_cast<uint32_t>(model.size())},
                                {0, buffer_bytes});
        expect_ended(model, shadow);
    }
}

}  // namespace
