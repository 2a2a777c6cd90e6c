// The module table against the guest-function lookup (every row built and
// resolving under its name), and the instance blocks of the types against
// each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/guest/guest_registry.h"
#include "translated/modules/module_layout.h"
#include "translated/modules/module_table.h"

namespace qv {
namespace {

std::vector<ModuleTable::Entry> all_entries() {
    std::vector<ModuleTable::Entry> entries;
    auto add = [&](const ModuleTable::Entry& entry) {
        if (entry) entries.push_back(entry);
    };
    for (const ModuleTable::VehicleModule& m : ModuleTable::kVehicleModules) {
        for (const ModuleTable::Entry* e : {&m.init, &m.enter, &m.exit_check, &m.exit, &m.parked, &m.rider_board,
                                            &m.rider_update, &m.driven, &m.draws[0], &m.draws[1], &m.draws[2],
                                            &m.save, &m.restore, &m.board_hook, &m.get_out}) {
            add(*e);
        }
    }
    for (const ModuleTable::LevelObjectModule& m : ModuleTable::kLevelObjectModules) {
        for (const ModuleTable::Entry* e : {&m.init, &m.update, &m.proximity_sound, &m.hand_over, &m.draw}) add(*e);
    }
    return entries;
}

TEST(ModuleTable, EveryEntryResolvesThroughTheLookupUnderItsName) {
    const std::vector<ModuleTable::Entry> entries = all_entries();
    EXPECT_EQ(entries.size(), 154u);
    std::set<uint32_t> addresses;
    std::vector<std::string> not_built;
    for (const ModuleTable::Entry& entry : entries) {
        EXPECT_TRUE(addresses.insert(entry.address).second) << entry.name << " listed twice";
        const GuestRegistryEntry* registered = find_guest_entry(entry.name);
        ASSERT_NE(registered, nullptr) << entry.name;
        // A body shared by two modules sits at its own address and, as an alias, at the other's.
        if (registered->address != entry.address) {
            EXPECT_EQ(lookup_guest_function(registered->address), lookup_guest_function(entry.address)) << entry.name;
        }
        ASSERT_TRUE(is_guest_function_address(entry.address)) << entry.name;
        EXPECT_EQ(lookup_guest_function(entry.address), registered->slot->load()) << entry.name;
        if (!registered->built) not_built.push_back(entry.name);
    }
    // A row whose body is not written would end the game with "not_built" the
    // first time the module runs it.
    std::string names;
    for (const std::string& name : not_built) names += " " + name;
    EXPECT_TRUE(not_built.empty()) << "module entries not built:" << names;
}

TEST(ModuleTable, EachTypeFindsItsModule) {
    struct Case {
        uint32_t type;
        int module;  // 0: none
    };
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{2, 3}, Case{6, 10}, Case{7, 11}, Case{8, 7}, Case{9, 12},
                          Case{10, 14}, Case{11, 13}, Case{12, 0}, Case{13, 15}, Case{16, 18}, Case{17, 13},
                          Case{18, 13}, Case{19, 0}, Case{255, 0}}) {
        const ModuleTable::VehicleModule* module = ModuleTable::of_type(c.type);
        EXPECT_EQ(module == nullptr ? 0 : module->number, c.module) << "type " << c.type;
    }
    // The driver on foot has no enter, exit check or exit: its hooks stand apart.
    const ModuleTable::VehicleModule& on_foot = *ModuleTable::of_type(0);
    EXPECT_FALSE(on_foot.enter || on_foot.exit_check || on_foot.exit);
    EXPECT_EQ(on_foot.board_hook.address, 0x802AE860u);
    EXPECT_EQ(on_foot.get_out.address, 0x802AE888u);
}

TEST(VehicleInstanceLayout, BlocksDoNotOverlapAndKeepTheirShape) {
    struct Range {
        uint32_t begin, end;
        std::string what;
    };
    std::vector<Range> ranges;
    std::set<int> types;
    for (const VehicleInstance::Layout& l : VehicleInstance::kLayouts) {
        EXPECT_TRUE(types.insert(l.type).second) << "type " << int{l.type} << " twice";
        const std::string type = "type " + std::to_string(l.type);
        ranges.push_back({l.channels, l.channels + AnimChannel::kBlockSize, type + " channels"});
        ranges.push_back({l.motion, l.motion + VehicleMotion::kSize, type + " motion"});
        ranges.push_back({l.position, l.position + 12, type + " position"});
        ranges.push_back({l.model, l.model + 4, type + " model"});
        ranges.push_back({l.buffers, l.buffers + 8, type + " buffers"});
        EXPECT_LE(l.motion + VehicleMotion::kSize, l.position) << type;
        EXPECT_LE(l.position + 12, l.model) << type;
        EXPECT_EQ(l.motion % 4, 0u) << type;
        EXPECT_EQ(l.buffer_size % 8, 0u) << type;  // the exit copy moves 8 bytes a step
        if (l.type != 11 && l.type != 17 && l.type != 18) {
            EXPECT_EQ(l.channels + AnimChannel::kBlockSize, l.motion) << type;
        }
    }
    EXPECT_EQ(types.size(), 18u);
    EXPECT_FALSE(types.count(12));
    ranges.push_back({Type1Instance::kRounds, Type1Instance::kEnd, "type 1 fields"});
    ranges.push_back({OnFootInstance::kWalkOutTarget, OnFootInstance::kWalkOutTarget + 4, "on-foot walk-out target"});
    ranges.push_back({OnFootInstance::kReferenceHeight, OnFootInstance::kGetOutSide + 1, "on-foot fields"});
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });
    for (size_t i = 1; i < ranges.size(); ++i) {
        EXPECT_LE(ranges[i - 1].end, ranges[i].begin) << ranges[i - 1].what << " overlaps " << ranges[i].what;
    }
}

TEST(BoardingParameters, OneRowPerTypeWithAModule) {
    for (const VehicleInstance::Layout& l : VehicleInstance::kLayouts) {
        EXPECT_EQ(BoardingParameters::of_type(l.type).type, l.type);
    }
    EXPECT_EQ(std::size(BoardingParameters::kRows), std::size(VehicleInstance::kLayouts));
    const BoardingParameters::Row& type1 = BoardingParameters::of_type(1);
    EXPECT_EQ(type1.camera_a, 3400);
    EXPECT_EQ(type1.camera_b, 300);
    EXPECT_EQ(type1.engine_sound, 54);
}

}  // namespace
}  // namespace qv
