#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/render/render_globals.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

// Every globals list: the game core's, the level code's, the rendering code's, the vehicle code's, the front
// end's and the level object modules'.
std::vector<GameGlobal> all_globals() {
    std::vector<GameGlobal> globals(kGameGlobals.begin(), kGameGlobals.end());
    globals.insert(globals.end(), kLevelGlobals.begin(), kLevelGlobals.end());
    globals.insert(globals.end(), kRenderGlobals.begin(), kRenderGlobals.end());
    globals.insert(globals.end(), kVehicleGlobals.begin(), kVehicleGlobals.end());
    globals.insert(globals.end(), kFrontEndGlobals.begin(), kFrontEndGlobals.end());
    globals.insert(globals.end(), kObjectGlobals.begin(), kObjectGlobals.end());
    return globals;
}

// Globals whose bytes the game itself reads under two meanings, each pair
// declared at its real extent with the sharing said beside both declarations.
const std::set<std::pair<std::string, std::string>> kSharedInTheGame = {
    // Window pictures 10..74's animation frames are the "shown in this level"
    // flags of one-time messages 0..64.
    {"gWindowImageFrame", "gByte_8036BAA2"},
};

// A second name at an address, or a global that reaches into another one,
// would let two sources read one guest word under two meanings; the game's
// own sharings are the listed ones.
TEST(GameGlobals, EachAddressHasOneNameAndNoGlobalsOverlap) {
    std::vector<GameGlobal> globals = all_globals();
    ASSERT_FALSE(globals.empty());
    std::map<std::string, uint32_t> names;
    for (const GameGlobal& global : globals) {
        EXPECT_TRUE(names.emplace(global.name, global.address).second) << global.name << " is declared twice";
        // A value is aligned to its size (at most 4); an array to the lowest power of two its size holds.
        const uint32_t alignment = std::min<uint32_t>(global.size & (0u - global.size), 4);
        EXPECT_EQ(global.address % alignment, 0u) << global.name << " is misaligned";
    }
    std::sort(globals.begin(), globals.end(),
              [](const GameGlobal& a, const GameGlobal& b) { return a.address < b.address; });
    std::set<std::pair<std::string, std::string>> shared;
    for (size_t i = 0; i < globals.size(); ++i) {
        const GameGlobal& before = globals[i];
        for (size_t j = i + 1; j < globals.size() && globals[j].address < before.address + before.size; ++j) {
            const std::pair<std::string, std::string> pair{before.name, globals[j].name};
            if (kSharedInTheGame.count(pair) != 0) {
                shared.insert(pair);
                continue;
            }
            ADD_FAILURE() << before.name << " overlaps " << globals[j].name;
        }
    }
    for (const auto& pair : kSharedInTheGame) {
        EXPECT_EQ(shared.count(pair), 1u) << pair.first << " is listed as sharing bytes with " << pair.second
                                          << " but the declarations do not overlap";
    }
}

// The window's per-picture bytes cover every picture of gWindowImages.
TEST(GameGlobals, TheWindowPictureBytesCoverEveryPicture) {
    for (const char* name : {"gWindowImageTick", "gWindowImageFrame"}) {
        const std::vector<GameGlobal> globals = all_globals();
        const auto global = std::find_if(globals.begin(), globals.end(),
                                         [&](const GameGlobal& g) { return std::string(g.name) == name; });
        ASSERT_NE(global, globals.end()) << name;
        EXPECT_EQ(global->size, WindowImage::kCount) << name;
    }
}

TEST(GameGlobals, NamesByWidthCarryTheirOwnAddress) {
    for (const GameGlobal& global : all_globals()) {
        const std::string name = global.name;
        const size_t underscore = name.find('_');
        if (underscore == std::string::npos) continue;
        EXPECT_EQ(std::stoul(name.substr(underscore + 1), nullptr, 16), global.address) << name;
    }
}

class GameStatePairTest : public qv::test::GuestTest {};

TEST_F(GameStatePairTest, EachPairIsItsTwoWordsHighWordFirst) {
    struct Case {
        GameStatePair pair;
        uint32_t hi_address;
    };
    for (Case c : {Case{gGameStatePrev, 0x80364A88}, Case{gGameState, 0x80364A90}, Case{gGameStatePending, 0x80364A98},
                   Case{gGameStateQueued, 0x80364AA0}}) {
        c.pair.set(rdram(), {0x12345678, 0x9ABCDEF0});
        EXPECT_EQ(guest_words(c.hi_address, 2), (std::vector<uint32_t>{0x12345678, 0x9ABCDEF0}));
        seed_words(c.hi_address, {0, 0x4000});
        EXPECT_EQ(c.pair.get(rdram()), state_lo(0x4000));
        EXPECT_TRUE(c.pair.get(rdram()).lo_has(0x4100));
        EXPECT_FALSE(c.pair.get(rdram()).hi_has(0xFFFFFFFF));
        seed_words(c.hi_address, {0, 0});
        EXPECT_TRUE(c.pair.get(rdram()).none());
    }
}

TEST_F(GameStatePairTest, ALevelIsRecordedWhenTheSlotsGradeIsOneToFive) {
    gSaveSlot.set(rdram(), 2);
    gCurrentLevel.set(rdram(), 7);
    for (uint8_t grade : {0, 1, 5, 6, 255}) {
        qv::write_u8(rdram(), SaveSlotRecord::at(2) + SaveSlotRecord::kLevelGrade + 7, grade);
        EXPECT_EQ(SaveSlotRecord::current_level_recorded(rdram()), grade >= 1 && grade <= 5) << int{grade};
    }
    EXPECT_EQ(SaveSlotRecord::at(2) + SaveSlotRecord::kLevelGrade + 7, 0x80364D0Fu);
}

}  // namespace
