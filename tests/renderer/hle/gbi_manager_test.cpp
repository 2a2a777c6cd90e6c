#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "renderer/hle/gbi_manager.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"

namespace Kiln {
namespace {

constexpr uint32_t kText = 0x00100000;  // guest RAM offsets of the synthetic segments
constexpr uint32_t kData = 0x00110000;

constexpr const char* kNoMatch =
    "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n";
constexpr const char* kNotShared =
    "Unable to find a GBI that is shared between the text and data segment. Is the GBI database configured "
    "incorrectly?\n";

int rdpSetupRuns = 0;
int f3dSetupRuns = 0;
void recordRdpSetup(GBI&) { ++rdpSetupRuns; }
void recordF3DSetup(GBI& gbi) {
    ++f3dSetupRuns;
    gbi.flagValues[GBIFlag::CULL_BOTH] = 0x3000;
}

class GBIManagerTest : public qv::test::GuestTest {
protected:
    GBIManagerTest() {
        // Distinct, non-zero segment contents.
        for (uint32_t i = 0; i < 0x1000; i += 4) {
            qv::write_u32(rdram(), qv::kGuestBase + kText + i, 0x9E3779B9u * (i + 1));
            qv::write_u32(rdram(), qv::kGuestBase + kData + i, 0x85EBCA6Bu * (i + 3));
        }
        rdpSetupRuns = 0;
        f3dSetupRuns = 0;
    }

    uint64_t hashOf(uint32_t offset, uint32_t size) { return XXH3_64bits(rdram() + offset, size); }

    static GBIInfo row(const char* label, UcodeFamily family, uint8_t noN = 0) {
        return GBIInfo{label, family, {0, noN, 0, 0}, 0};
    }

    // Identification, with what it printed on stderr.
    std::optional<uint32_t> identify(const GBIDatabase& database, std::string& err) {
        GBIManager manager(database);
        testing::internal::CaptureStderr();
        auto chosen = manager.identify(rdram(), kText, kData);
        err = testing::internal::GetCapturedStderr();
        return chosen;
    }
};

TEST_F(GBIManagerTest, LongestMatchingPrefixWins) {
    const GBIDatabase database(
        {row("short", UcodeFamily::F3D), row("long", UcodeFamily::F3DEX), row("wrong", UcodeFamily::S2DEX)},
        {{256, hashOf(kText, 256), {1}}, {64, hashOf(kText, 64), {0}}, {512, hashOf(kText, 512) ^ 1, {2}}},
        {{32, hashOf(kData, 32), {0, 1, 2}}});
    EXPECT_EQ(database.textSegments.front().size, 64u);  // sorted by size
    std::string err;
    EXPECT_EQ(identify(database, err), 1u);
    EXPECT_EQ(err, "");
}

TEST_F(GBIManagerTest, LastTextEntryThatTheDataRowListsIsChosen) {
    const GBIDatabase database({row("A", UcodeFamily::F3D), row("B", UcodeFamily::F3D), row("C", UcodeFamily::F3D)},
                               {{128, hashOf(kText, 128), {0, 1, 2}}}, {{64, hashOf(kData, 64), {2, 0}}});
    std::string err;
    EXPECT_EQ(identify(database, err), 2u);

    const GBIDatabase unshared({row("A", UcodeFamily::F3D), row("B", UcodeFamily::F3D)},
                               {{128, hashOf(kText, 128), {0}}}, {{64, hashOf(kData, 64), {1}}});
    EXPECT_EQ(identify(unshared, err), std::nullopt);
    EXPECT_EQ(err, kNotShared);
}

TEST_F(GBIManagerTest, EmptySegmentsIdentifyNothing) {
    const GBIDatabase database({row("A", UcodeFamily::F3D)}, {{128, hashOf(kText, 128), {0}}},
                               {{64, hashOf(kData, 64), {0}}});
    GBIManager manager(database);
    testing::internal::CaptureStderr();
    EXPECT_EQ(manager.getGBIForUCode(rdram(), 0x300000, 0x310000), nullptr);  // zeroed memory
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kNoMatch);

    // The built-in rows don't match zeroed memory either.
    GBIManager builtIn;
    testing::internal::CaptureStderr();
    EXPECT_EQ(builtIn.getGBIForUCode(rdram(), 0x300000, 0x310000), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kNoMatch);
}

TEST_F(GBIManagerTest, NameReportAfterAFailedIdentification) {
    const GBIDatabase database({row("A", UcodeFamily::F3D)}, {{128, 1, {0}}}, {{64, 2, {0}}});
    struct Case {
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        {"RSP F3DEX fifo 2.07 synthetic",
         "Detected name in data: RSP F3DEX fifo 2.07 synthetic\n"
         "Detected text size is 0x1431\nEstimated data size is 0x3F0\n"},
        {"RSP S2DEX 2.05", "Detected name in data: RSP S2DEX 2.05\nDetected text size is 0x1021\n"},
        {"RSP F3D 1.0", "Detected name in data: RSP F3D 1.0\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        seed_string(qv::kGuestBase + kData + 0x140, std::string("xx") + test.name + "\n");
        seed_words(qv::kGuestBase + kData + 0x410, {0x1400});
        seed_halves(qv::kGuestBase + kData + 0x414, {0x30});
        seed_halves(qv::kGuestBase + kData + 0x380, {0x3F0});
        seed_words(qv::kGuestBase + kData + 0x31C, {0x1000});
        seed_halves(qv::kGuestBase + kData + 0x320, {0x20});
        std::string err;
        EXPECT_EQ(identify(database, err), std::nullopt);
        EXPECT_EQ(err, kNoMatch + test.expected);
    }
}

TEST_F(GBIManagerTest, RowsWithTheReservedHashPrintTheDigest) {
    const GBIDatabase database({row("A", UcodeFamily::F3D)}, {{0x80, kGBIUnknownHash, {0}}},
                               {{64, hashOf(kData, 64), {0}}});
    GBIManager manager(database);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(manager.identify(rdram(), kText, kData), std::nullopt);
    testing::internal::GetCapturedStderr();
    char expected[64];
    std::snprintf(expected, sizeof expected, "HASH: 0x%016llXULL SIZE: 0x80\n",
                  static_cast<unsigned long long>(hashOf(kText, 0x80)));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

// The digests name a microcode as a row would: each segment hashed up to the
// longest size of its table, whether a row matches or not; the reserved
// hash's line is identification's alone.
TEST_F(GBIManagerTest, DigestsHashEachSegmentToItsTablesLongestSize) {
    const GBIDatabase database({row("A", UcodeFamily::F3D), row("B", UcodeFamily::F3D)},
                               {{0x200, 1, {1}}, {0x80, hashOf(kText, 0x80), {0}}, {0x140, kGBIUnknownHash, {1}}},
                               {{0x40, hashOf(kData, 0x40), {0}}, {0x60, 2, {1}}});
    GBIManager manager(database);
    testing::internal::CaptureStdout();
    const UcodeDigests digests = manager.digests(rdram(), kText, kData);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(digests, (UcodeDigests{0x200, hashOf(kText, 0x200), 0x60, hashOf(kData, 0x60)}));
    // Another microcode, one no row knows.
    EXPECT_EQ(manager.digests(rdram(), kText + 0x100, kData + 0x100),
              (UcodeDigests{0x200, hashOf(kText + 0x100, 0x200), 0x60, hashOf(kData + 0x100, 0x60)}));
}

TEST_F(GBIManagerTest, SegmentsRunningPastGuestRamAreHashedWithZeros) {
    const uint32_t nearEnd = qv::kRdramSize - 64;
    std::vector<uint8_t> padded(256, 0);
    std::copy(rdram() + nearEnd, rdram() + qv::kRdramSize, padded.begin());
    const GBIDatabase database({row("A", UcodeFamily::F3D)}, {{256, XXH3_64bits(padded.data(), 256), {0}}},
                               {{64, hashOf(kData, 64), {0}}});
    GBIManager manager(database);
    testing::internal::CaptureStderr();
    EXPECT_EQ(manager.identify(rdram(), nearEnd, kData), 0u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("outside guest memory"), std::string::npos);
}

TEST_F(GBIManagerTest, TablesAreSetUpOnceAndTakeEachRowsOptions) {
    const GBIDatabase database({row("near", UcodeFamily::F3D), row("no near", UcodeFamily::F3D, 1),
                                row("rdp only", UcodeFamily::RDPCommandsOnly)},
                               {{128, hashOf(kText, 128), {0}},
                                {128, hashOf(kText + 0x400, 128), {1}},
                                {128, hashOf(kText + 0x800, 128), {2}}},
                               {{64, hashOf(kData, 64), {0, 1, 2}}});
    GBIManager manager(database);
    manager.setups.rdpCommands = recordRdpSetup;
    manager.setups.families[static_cast<uint32_t>(UcodeFamily::F3D)] = recordF3DSetup;

    GBI* first = manager.getGBIForUCode(rdram(), kText, kData);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->family, UcodeFamily::F3D);
    EXPECT_EQ(first->options[kGBIOptionNoN], 0);
    GBI* second = manager.getGBIForUCode(rdram(), kText + 0x400, kData);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->options[kGBIOptionNoN], 1);
    EXPECT_EQ(second->flagValue(GBIFlag::CULL_BOTH), 0x3000u);
    EXPECT_EQ(f3dSetupRuns, 1);
    EXPECT_EQ(rdpSetupRuns, 1);

    // Family 0 stays "not set up": its RDP commands go in on every selection.
    GBI* rdpOnly = manager.getGBIForUCode(rdram(), kText + 0x800, kData);
    ASSERT_NE(rdpOnly, nullptr);
    manager.getGBIForUCode(rdram(), kText + 0x800, kData);
    EXPECT_EQ(rdpSetupRuns, 3);
    EXPECT_EQ(f3dSetupRuns, 1);
}

TEST_F(GBIManagerTest, RawRdpTableIsSetUpOnce) {
    GBIManager manager;
    manager.setups.rawRDP = recordRdpSetup;
    GBI& raw = manager.getGBIForRDP();
    EXPECT_EQ(raw.family, UcodeFamily::RawRDP);
    EXPECT_EQ(&manager.getGBIForRDP(), &raw);
    EXPECT_EQ(rdpSetupRuns, 1);
}

TEST_F(GBIManagerTest, BuiltInRowsAreSortedAndCoverTheF3DMicrocodes) {
    const GBIDatabase& database = GBIDatabase::builtIn();
    EXPECT_EQ(database.infos.size(), 14u);
    for (size_t i = 1; i < database.textSegments.size(); ++i) {
        EXPECT_LE(database.textSegments[i - 1].size, database.textSegments[i].size);
    }
    // Every row is listed by exactly one text row and one data row.
    std::vector<int> textListings(database.infos.size()), dataListings(database.infos.size());
    for (const auto& segment : database.textSegments)
        for (uint32_t info : segment.infos) ++textListings.at(info);
    for (const auto& segment : database.dataSegments)
        for (uint32_t info : segment.infos) ++dataListings.at(info);
    for (size_t i = 0; i < database.infos.size(); ++i) {
        EXPECT_EQ(textListings[i], 1) << i;
        EXPECT_EQ(dataListings[i], 1) << i;
        EXPECT_EQ(database.infos[i].family, UcodeFamily::F3D);
    }
}

// A program's own microcode joins the built-in rows; managers made afterwards
// identify it. Run in a child, so the built-in rows stay as they are here.
TEST_F(GBIManagerTest, ARowAddedToTheBuiltInRowsIsIdentified) {
    EXPECT_EXIT(
        {
            GBIDatabase::addBuiltInRow(row("added", UcodeFamily::F3D), 64, hashOf(kText, 64), 2048,
                                       hashOf(kData, 2048));
            const GBIDatabase& database = GBIDatabase::builtIn();
            bool sorted = true;
            for (size_t i = 1; i < database.dataSegments.size(); ++i) {
                sorted = sorted && database.dataSegments[i - 1].size <= database.dataSegments[i].size;
            }
            GBIManager manager;
            GBI* gbi = manager.getGBIForUCode(rdram(), kText, kData);
            const bool found = database.infos.size() == 15 && database.textSegments.front().size == 64 && sorted &&
                               gbi != nullptr && gbi->family == UcodeFamily::F3D;
            std::exit(found ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(GBIManagerTest, TheGeometryFamiliesGetTheirOwnTablesAndFlagValues) {
    const GBIDatabase database({row("A", UcodeFamily::F3DEX2)}, {{128, hashOf(kText, 128), {0}}},
                               {{64, hashOf(kData, 64), {0}}});
    GBIManager manager(database);
    manager.setups.rdpCommands = recordRdpSetup;
    GBI* ex2 = manager.getGBIForUCode(rdram(), kText, kData);
    ASSERT_NE(ex2, nullptr);
    EXPECT_EQ(ex2->family, UcodeFamily::F3DEX2);
    EXPECT_NE(ex2->handlers[0xDA], nullptr);  // the matrix command of that encoding
    EXPECT_EQ(ex2->handlers[0xBF], nullptr);
    EXPECT_EQ(ex2->flagValue(GBIFlag::MTX_PROJECTION), 0x4u);
    EXPECT_EQ(ex2->flagValue(GBIFlag::CULL_BOTH), 0x600u);
    EXPECT_NE(ex2->resetFromLoad, nullptr);

    GBI& f3d = manager.gbis[static_cast<uint32_t>(UcodeFamily::F3D)];
    manager.setups.families[static_cast<uint32_t>(UcodeFamily::F3D)](f3d);
    EXPECT_NE(f3d.handlers[0xBF], nullptr);
    EXPECT_EQ(f3d.handlers[0xDA], nullptr);
    EXPECT_EQ(f3d.flagValue(GBIFlag::MTX_PROJECTION), 0x1u);
    EXPECT_EQ(f3d.flagValue(GBIFlag::CULL_BOTH), 0x3000u);
    EXPECT_NE(f3d.resetFromTask, nullptr);
    EXPECT_EQ(f3d.resetFromLoad, nullptr);
}

}  // namespace
}  // namespace Kiln
