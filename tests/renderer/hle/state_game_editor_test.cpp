#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "renderer/base/application_configuration.h"
#include "renderer/base/user_configuration.h"
#include "renderer/gpu/present_queue.h"
#include "renderer/gpu/queue_shared_state.h"
#include "renderer/gpu/workload_queue.h"
#include "renderer/hle/game_editor.h"
#include "renderer/hle/state.h"
#include "tests/support/headless_imgui.h"

namespace Kiln {
namespace {

// The window on a bare ImGui context (no platform or renderer back-end),
// over a State with its configurations and shared state.
class GameEditorWindow : public ::testing::Test {
protected:
    GameEditorWindow() : state(nullptr, nullptr, nullptr) {
        context = qv::test::create_headless_imgui(ImVec2(1600.0f, 4000.0f));
        state.ext.userConfig = &user;
        state.ext.emulatorConfig = &emulator;
        state.ext.enhancementConfig = &enhancement;
        state.ext.sharedQueueState = &shared;
        state.ext.workloadQueue = &workloads;
        state.ext.presentQueue = &presents;
        device.sampleLocations = true;
        device.targetSampleCounts = 1 | 2 | 4;
        shared.configurationChanged = false;
        shared.recreateTargets = false;
    }
    ~GameEditorWindow() override { ImGui::DestroyContext(context); }

    // One interface frame of the window, large enough to show every control.
    GameEditorChanges frame() {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(1500.0f, 3900.0f));
        const GameEditorChanges changes = state.drawGameEditorWindow(device);
        ImGui::Render();
        return changes;
    }
    // The id of a control on the "Configuration" tab.
    static ImGuiID configurationControl(const char* label) {
        const ImGuiID window = ImHashStr("Game editor");
        const ImGuiID tabs = ImHashStr("##tabs", 0, window);
        const ImGuiID tab = ImHashStr("Configuration", 0, tabs);
        return ImHashStr(label, 0, tab);
    }
    // Presses the control as keyboard navigation would, in the next frame.
    GameEditorChanges press(const char* label) {
        frame();
        ImGui::ActivateItem(configurationControl(label));
        return frame();
    }

    ImGuiContext* context = nullptr;
    UserConfiguration user;
    EmulatorConfiguration emulator;
    EnhancementConfiguration enhancement;
    QueueSharedState shared;
    WorkloadQueue workloads;
    PresentQueue presents;
    GameEditorDeviceInfo device;
    State state;
};

TEST_F(GameEditorWindow, ShowsItsFourTabs) {
    const GameEditorChanges changes = frame();
    EXPECT_FALSE(changes.userConfiguration || changes.emulatorConfiguration || changes.enhancementConfiguration);
    ASSERT_NE(ImGui::FindWindowByName("Game editor"), nullptr);
    ImGuiContext& g = *context;
    ASSERT_EQ(g.TabBars.GetAliveCount(), 1);
    ImGuiTabBar* bar = g.TabBars.GetByIndex(0);
    std::vector<std::string> names;
    for (ImGuiTabItem& tab : bar->Tabs) names.emplace_back(bar->GetTabName(&tab));
    EXPECT_EQ(names, (std::vector<std::string>{"Configuration", "Textures", "Debugger", "Render"}));
}

TEST_F(GameEditorWindow, AUserControlQueuesTheSaveAndPublishesTheConfiguration) {
    ASSERT_TRUE(user.threePointFiltering);
    const GameEditorChanges changes = press("Three-Point Filtering");
    EXPECT_FALSE(user.threePointFiltering);
    EXPECT_TRUE(changes.userConfiguration);
    EXPECT_FALSE(changes.resolutionOrAspect);
    EXPECT_FALSE(changes.antialiasing);

    state.publishGameEditorChanges(changes);
    EXPECT_TRUE(state.configurationSaveQueued);
    std::lock_guard lock(shared.configurationMutex);
    EXPECT_TRUE(shared.configurationChanged);
    EXPECT_FALSE(shared.recreateTargets);
    EXPECT_EQ(shared.userConfig, user);
}

TEST_F(GameEditorWindow, OtherConfigurationsArePublishedWithoutASave) {
    struct Case {
        const char* label;
        bool emulator;
    };
    for (const Case& c : {Case{"Render to RAM", true}, Case{"Scale LOD", false}}) {
        const GameEditorChanges changes = press(c.label);
        EXPECT_FALSE(changes.userConfiguration) << c.label;
        EXPECT_EQ(changes.emulatorConfiguration, c.emulator) << c.label;
        EXPECT_EQ(changes.enhancementConfiguration, !c.emulator) << c.label;
        state.publishGameEditorChanges(changes);
    }
    EXPECT_FALSE(state.configurationSaveQueued);
    std::lock_guard lock(shared.configurationMutex);
    EXPECT_FALSE(shared.emulatorConfig.renderToRAM);
    EXPECT_TRUE(shared.enhancementConfig.scaleLOD);
    EXPECT_FALSE(shared.configurationChanged);
}

TEST_F(GameEditorWindow, AnAntialiasingChoiceIsAMultisamplingChange) {
    const GameEditorChanges changes = press("MSAA 4X");
    EXPECT_EQ(user.antialiasing, UserConfiguration::Antialiasing::MSAA4X);
    EXPECT_TRUE(changes.antialiasing);
    EXPECT_TRUE(changes.userConfiguration);

    // Counts the targets cannot hold are not offered; without sample
    // locations nothing can be chosen.
    EXPECT_FALSE(press("MSAA 8X").antialiasing);
    device.sampleLocations = false;
    EXPECT_FALSE(press("MSAA 2X").antialiasing);
    EXPECT_EQ(user.antialiasing, UserConfiguration::Antialiasing::MSAA4X);
}

TEST_F(GameEditorWindow, WithoutAnInspectorTheEditorOnlyTakesTheLock) {
    user.developerMode = true;
    state.drawGameEditor();
    EXPECT_TRUE(presents.inspectorMutex.try_lock());
    presents.inspectorMutex.unlock();
    EXPECT_FALSE(state.configurationSaveQueued);
}

TEST_F(GameEditorWindow, AChosenDrawSelectsTheDebuggerTabAndCreateStartsAPreset) {
    Workload& shown = workloads.workloads[state.lastWorkloadCursor];
    shown.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
    shown.framebufferPairs[0].addProjection(Projection::Rectangle, 0);
    DrawCall call;
    call.otherMode = 0x0000000100000002ull;
    shown.framebufferPairs[0].addDrawCall(call);
    state.debuggerInspector.viewFramebufferIndex = 0;
    frame();
    EXPECT_EQ(state.debuggerInspector.viewAddress, 0u);  // the first tab is shown, not the debugger

    // A choice in the picking popup selects the tab (shown from the next
    // frame on, while the choice is still pending) and opens the tree to the draw.
    state.debuggerInspector.selectionPending = true;
    for (int i = 0; i < 2; ++i) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(1500.0f, 3900.0f));
        state.drawGameEditorWindow(device, state.debuggerInspector.selectionPending);
        ImGui::Render();
    }
    EXPECT_EQ(state.debuggerInspector.viewAddress, 0x100000u);
    EXPECT_FALSE(state.debuggerInspector.selectionPending);

    const ImGuiWindow* child = ImGui::FindWindowByName("Game editor")->DC.ChildWindows[0];
    int zero = 0;
    ImGuiID button = child->ID;
    for (int i = 0; i < 3; ++i) button = ImHashData(&zero, sizeof(zero), button);
    ImGui::ActivateItem(ImHashStr("Create draw call mod", 0, button));
    frame();
    EXPECT_TRUE(state.drawCallLibraryInspector.newPresetRequested);
    EXPECT_EQ(state.drawCallLibraryInspector.newPreset.filter.otherModeL, 2u);
    EXPECT_EQ(state.drawCallLibraryInspector.newPreset.filter.otherModeH, 1u);
}

}  // namespace
}  // namespace Kiln
