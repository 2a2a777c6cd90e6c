// The "Debugger" tab, its draw-call picking and the draw-call details in
// headless ImGui frames (a bare context with its font atlas, no back-end),
// over synthetic workloads. Text is read from ImGui's text log; headers and
// nodes are opened through the window's state storage or through a
// selection; buttons and selectables are pressed as keyboard navigation
// would. The save dialog is scripted.
#include "renderer/debugger/debugger_inspector.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "renderer/gpu/frame_interpolation.h"
#include "renderer/gpu/framebuffer_manager.h"
#include "renderer/gpu/vi.h"
#include "renderer/gpu/workload.h"
#include "renderer/pipelines/raster_shader.h"
#include "renderer/textures/texture.h"
#include "renderer/textures/texture_cache.h"
#include "renderer/tools/file_dialog.h"
#include "tests/support/frame_workload_builder.h"
#include "tests/support/headless_imgui.h"
#include "tests/support/temp_dir.h"

namespace Kiln {
namespace {

using Step = std::variant<int, const char*>;
using frame_test::WorkloadBuilder;

// A cache that holds one texture under one hash.
class OneTextureCache : public TextureCache {
public:
    OneTextureCache() : TextureCache(nullptr, nullptr, 0, nullptr) {}
    bool touchTexture(uint64_t hash, uint64_t frame, uint32_t& index) override {
        touched.push_back({hash, frame});
        if (hash != knownHash) return false;
        index = 3;
        return true;
    }
    Texture* getTexture(uint32_t index) override { return index == 3 ? &texture : nullptr; }

    uint64_t knownHash = 0;
    Texture texture;
    std::vector<std::pair<uint64_t, uint64_t>> touched;
};

// The linear congruential step the transform groups' highlight colours are drawn from, written out here
// so the expected colours do not come from the code under test.
float lcgFloat(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state & 0xFFFFFF) / 16777216.0f;
}

class DebuggerTab : public ::testing::Test {
protected:
    void SetUp() override {
        context = qv::test::create_headless_imgui(ImVec2(1600, 8000));
        FileDialog::setBackend([this](qv::FileChooser::Mode, const std::vector<qv::FileChooserFilter>& filters) {
            dialogFilters.push_back(filters);
            qv::FileChooserResult answer;
            if (chosen) {
                answer.kind = qv::FileChooserResult::Kind::chosen;
                answer.path = *chosen;
            }
            return answer;
        });
    }
    void TearDown() override {
        FileDialog::setBackend({});
        ImGui::DestroyContext(context);
    }

    // One interface frame: `before` runs at the top level (where the game
    // editor picks and shows the popup), then the tab; returns its text.
    std::string frame(const std::function<void()>& before = {}) {
        ImGui::NewFrame();
        if (before) before();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1550, 7900));
        ImGui::Begin("Debugger", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImGui::LogToBuffer(0);  // 0: logging opens no tree node by itself
        inspector.inspect(nullptr, vi, workload, framebuffers, &cache, key, create);
        std::string text = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::End();
        ImGui::Render();
        return text;
    }
    // The id of an item of the tab, from the child region down.
    ImGuiID idOf(std::initializer_list<Step> path) {
        const ImGuiWindow* parent = ImGui::FindWindowByName("Debugger");
        ImGuiID seed = parent->DC.ChildWindows[0]->ID;
        for (const Step& step : path) {
            if (const int* n = std::get_if<int>(&step)) {
                seed = ImHashData(n, sizeof(int), seed);
            } else {
                seed = ImHashStr(std::get<const char*>(step), 0, seed);
            }
        }
        return seed;
    }
    void open(std::initializer_list<Step> path) {
        ImGui::FindWindowByName("Debugger")->DC.ChildWindows[0]->StateStorage.SetInt(idOf(path), 1);
    }
    // Presses a button or selectable in the next frame; returns that frame's text.
    std::string press(std::initializer_list<Step> path) {
        ImGui::ActivateItem(idOf(path));
        return frame();
    }
    // Opens the tree down to a draw call.
    std::string select(uint32_t pair, uint32_t projection, uint32_t call) {
        inspector.selectedFramebufferPair = pair;
        inspector.selectedProjection = projection;
        inspector.selectedCall = call;
        inspector.selectionPending = true;
        return frame();
    }
    // A frame of one pair whose one projection holds one small rectangle.
    DrawCall& oneRectangle() {
        build.pair();
        build.projection(Projection::Rectangle, 0);
        return build.rectangle(FixedRect(0, 0, 4, 4));
    }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    uint32_t color(uint32_t pair, uint32_t projection, uint32_t call) {
        return workload.framebufferPairs[pair].projections[projection].drawCalls[call].highlightColor;
    }
    static uint32_t packed(const DebuggerInspector::Color& c) { return DebuggerInspector::packColor(c); }

    ImGuiContext* context = nullptr;
    Workload workload;
    WorkloadBuilder build{workload};
    VI vi;
    FramebufferManager framebuffers;
    OneTextureCache cache;
    DebuggerInspector inspector;
    DrawCallKey key;
    bool create = false;
    std::optional<std::filesystem::path> chosen;
    std::vector<std::vector<qv::FileChooserFilter>> dialogFilters;
};

TEST_F(DebuggerTab, ShowsTheFrameAndPullsTheViewedFramebufferBack) {
    for (uint32_t address : {0x100000u, 0x180000u}) {
        build.pair(address);
        build.projection(Projection::Rectangle, 0);
        build.rectangle(FixedRect(0, 0, 40, 40)).triangleCount = 2;
    }
    build.countDraws();
    inspector.viewFramebufferIndex = 5;
    inspector.viewDrawCallIndex = 9;
    const std::string text = frame();
    EXPECT_EQ(inspector.viewFramebufferIndex, 1);
    EXPECT_EQ(inspector.viewAddress, 0x180000u);
    EXPECT_EQ(inspector.viewDrawCallIndex, 2);  // the total, not the total less one
    for (const char* line : {"Pause (F4)", "Frame stats", "Draw calls: 2", "Triangles: 4", "Framebuffer Pairs: 2",
                             "RDRAM Synchronizations: 1", "Framebuffers #0", "Framebuffers #1"}) {
        EXPECT_TRUE(has(text, line)) << line;
    }
    inspector.viewDepthBuffer = true;
    frame();
    EXPECT_EQ(inspector.viewAddress, 0x200000u);
    inspector.viewFramebufferIndex = -1;
    inspector.viewAddress = 0x1234;
    frame();
    EXPECT_EQ(inspector.viewAddress, 0x1234u);
    // Empty lists have no header.
    EXPECT_FALSE(has(text, "Warnings"));
    EXPECT_FALSE(has(text, "S2D Commands"));
    EXPECT_FALSE(has(text, "Modify"));
}

TEST_F(DebuggerTab, PauseTogglesWithTheButtonAndRepeatsWithF4Held) {
    build.pair();
    frame();
    press({"Pause (F4)"});
    EXPECT_TRUE(inspector.paused);
    EXPECT_TRUE(has(frame(), "Resume (F4)"));
    ImGuiIO& io = ImGui::GetIO();
    io.KeyRepeatDelay = 0.25f;
    io.KeyRepeatRate = 0.05f;
    io.KeysDown[61] = true;  // SDL_SCANCODE_F4
    frame();
    EXPECT_FALSE(inspector.paused);
    int toggles = 0;
    for (int i = 0; i < 30; ++i) {  // half a second held
        const bool before = inspector.paused;
        frame();
        toggles += inspector.paused != before ? 1 : 0;
    }
    EXPECT_GE(toggles, 4);
    io.KeysDown[61] = false;
    const bool released = inspector.paused;
    frame();
    frame();
    EXPECT_EQ(inspector.paused, released);
}

TEST_F(DebuggerTab, NativeSamplerColoursWinOverTransformGroups) {
    build.pair();
    build.projection(Projection::Perspective, 0);
    const uint32_t first = build.callTile(1, 3);
    build.callTile(2, 1);
    build.callTile(3, 0);
    build.callTile(4, 0);
    WorkloadBuilder::useTiles(build.draw(0, 0), first, 2);      // all native
    WorkloadBuilder::useTiles(build.draw(0, 0), first + 1, 2);  // some
    WorkloadBuilder::useTiles(build.draw(0, 0), first + 2, 2);  // none
    build.draw(0, 0);                                           // no tiles
    build.draw(0, 0);
    inspector.hoveredCall = 4;  // the hovered draw keeps its colour
    workload.framebufferPairs[0].projections[0].drawCalls[4].highlightColor = 0x12345678;
    inspector.viewNativeSamplers = true;
    inspector.viewTransformGroups = true;
    frame();
    EXPECT_EQ(color(0, 0, 0), packed(DebuggerInspector::allNativeColor));
    EXPECT_EQ(color(0, 0, 1), packed(DebuggerInspector::someNativeColor));
    EXPECT_EQ(color(0, 0, 2), packed(DebuggerInspector::noNativeColor));
    EXPECT_EQ(color(0, 0, 3), packed(DebuggerInspector::noTilesColor));
    EXPECT_EQ(color(0, 0, 4), 0x12345678u);
    // An exact half rounds down: alpha 0.5 packs as 0x7F.
    EXPECT_EQ(packed(DebuggerInspector::hoverHighlightColor), 0xFF00FF7Fu);
}

TEST_F(DebuggerTab, TransformGroupColoursFollowTheGroupIdFromFrameToFrame) {
    const uint32_t zero = build.group(TransformGroup{0});
    const uint32_t some = build.group(TransformGroup{77});
    const uint32_t world0 = build.world(kIdentityMatrix, zero);
    const uint32_t world7 = build.world(kIdentityMatrix, some);
    build.pair();
    build.projection(Projection::Orthographic, 0);
    build.draw(0, 0);       // index 0: the workload's own group, id 0xFFFFFFFF
    build.draw(world0, 0);  // id 0
    build.draw(world7, 0);  // id 77
    build.draw(world7, 0);
    build.projection(Projection::Rectangle, 0);
    build.rectangle(FixedRect(0, 0, 4, 4));
    // The hovered triple (0, 0, 0) is skipped even when nothing is hovered.
    workload.framebufferPairs[0].projections[0].drawCalls[0].highlightColor = 7;
    inspector.viewTransformGroups = true;
    frame();
    EXPECT_EQ(color(0, 0, 0), 7u);
    EXPECT_EQ(color(0, 0, 1), packed(DebuggerInspector::noGroupColor));
    uint32_t seed = 77;
    const float r1 = lcgFloat(seed);
    const float r2 = lcgFloat(seed);
    const uint32_t expected = packed({0.25f + 0.75f * r2, 0.25f * r1, 0.0f, 0.5f});
    EXPECT_EQ(color(0, 0, 2), expected);
    EXPECT_EQ(color(0, 0, 3), expected);
    EXPECT_EQ(color(0, 1, 0), 0u);
    frame();
    EXPECT_EQ(color(0, 0, 2), expected);

    // Hovering another draw frees (0, 0, 0): group 0xFFFFFFFF is seeded by the matrix index.
    inspector.hoveredCall = 3;
    frame();
    seed = 0;
    const float s1 = lcgFloat(seed);
    const float s2 = lcgFloat(seed);
    EXPECT_EQ(color(0, 0, 0), packed({0.0f, 0.25f * s2, 0.25f + 0.75f * s1, 0.5f}));
    inspector.viewTransformGroups = false;
    inspector.hoveredCall = 0;
    workload.framebufferPairs[0].projections[0].drawCalls[0].highlightColor = 0;
    frame();
    EXPECT_EQ(color(0, 0, 2), 0u);
}

TEST_F(DebuggerTab, TheFreeCameraLooksThroughTheLastPairsFirstPerspective) {
    build.pair();
    build.projection(Projection::Orthographic, 0);
    frame();
    const DebuggerCamera before = inspector.camera;
    frame();
    ImGui::ActivateItem(idOf({"Free Camera Enabled"}));
    frame();
    EXPECT_TRUE(inspector.camera.enabled);
    EXPECT_EQ(inspector.camera.view, before.view);
    EXPECT_EQ(inspector.camera.inverseView, before.inverseView);
    EXPECT_EQ(inspector.camera.projection, before.projection);

    inspector.camera.enabled = false;
    const Matrix4 view = frame_test::translationMatrix(0, 0, -5);
    const Matrix4 projection = frame_test::perspectiveMatrix(1.0f, 1.5f, 2.0f, 100.0f);
    const uint32_t t = build.camera(view, projection);
    build.pair();
    build.projection(Projection::Perspective, t);
    frame();
    ImGui::ActivateItem(idOf({"Free Camera Enabled"}));
    frame();
    EXPECT_TRUE(inspector.camera.enabled);
    EXPECT_EQ(inspector.camera.projectionIndex, 0u);
    EXPECT_EQ(inspector.camera.view, view);
    EXPECT_NEAR(inspector.camera.inverseView[14], 5.0f, 1e-5f);
    EXPECT_EQ(inspector.camera.projection, projection);
    EXPECT_EQ(inspector.camera.nearPlane, estimateNearPlane(projection));
    EXPECT_EQ(inspector.camera.farPlane, estimateFarPlane(projection));
    EXPECT_EQ(inspector.camera.fieldOfView, estimateFieldOfView(projection));
}

TEST_F(DebuggerTab, WarningsSelectWhatTheyName) {
    build.pair();
    build.projection(Projection::Rectangle, 0);
    build.rectangle(FixedRect(0, 0, 4, 4));
    DrawCall& second = build.rectangle(FixedRect(0, 0, 4, 4));
    second.loadIndex = 2;
    second.loadCount = 2;
    second.tileIndex = 5;
    second.tileCount = 1;
    build.warning(WorkloadMessage::LoadOperation, "load three", 3);
    build.warning(WorkloadMessage::Tile, "tile five", 5);
    build.warning(WorkloadMessage::DrawCall, "draw", 0, 0, 0);
    build.warning(WorkloadMessage::Tile, "tile nowhere", 40);
    frame();
    open({"Warnings"});
    const std::string text = frame();
    EXPECT_TRUE(has(text, "load three"));

    press({1, "tile five"});
    EXPECT_EQ(inspector.selectedTile, 5);
    EXPECT_EQ(inspector.selectedCall, 1u);
    EXPECT_EQ(inspector.selectedLoadOperation, -1);
    press({0, "load three"});
    EXPECT_EQ(inspector.selectedLoadOperation, 3);
    EXPECT_EQ(inspector.selectedTile, 5);
    press({2, "draw"});
    EXPECT_EQ(inspector.selectedCall, 0u);
    EXPECT_EQ(inspector.selectedLoadOperation, -1);
    EXPECT_EQ(inspector.selectedTile, -1);
    EXPECT_FALSE(inspector.selectionPending);  // consumed by the frame it was set in
    inspector.selectedCall = 1;
    press({3, "tile nowhere"});
    EXPECT_EQ(inspector.selectedCall, 1u);
    EXPECT_EQ(inspector.selectedTile, -1);
}

TEST_F(DebuggerTab, DrawDataListsViAndS2DCommands) {
    build.pair();
    build.projection(Projection::Rectangle, 0);
    build.rectangle(FixedRect(0, 0, 4, 4));
    build.rectangle(FixedRect(0, 0, 4, 4));
    build.s2dCommand(0, 0, 1, 1, 0xabcdef);
    build.s2dCommand(3, 0, 0, 1, 1);  // a pair the workload does not have
    workload.rspFogs.push_back({2.0f, 0.5f});
    workload.vertexModifications = {(7u << 1) | 1u, 99u, 8u << 1, 5u};
    vi.registers[VI::XScale] = (256u << 16) | 512u;
    vi.registers[VI::Status] = 3 | (1u << 8);
    frame();
    for (const char* header : {"VI", "S2D Commands", "Fog", "Modify"}) open({header});
    open({1, "Command #1"});
    const std::string text = frame();
    for (const char* line : {"TYPE_32_BIT", "RESAMP_FETCH_IF_NEEDED", "X Scale: 2.000000", "X Offset: 0.250000",
                             "Command #0", "Fog #0: Mul 2.000000 Offset 0.500000", "Modify Z", "#7: 99 (Raw value)",
                             "Modify XY", "#8: 5 (Raw value)"}) {
        EXPECT_TRUE(has(text, line)) << line;
    }
    EXPECT_TRUE(has(text, "Hash: 0x0000000000000001"));  // the open command's replacement controls
    EXPECT_TRUE(std::isinf(VIRenderer::getScaleY(vi)));
    EXPECT_TRUE(has(text, "Y Scale: inf"));
}

// Picking.

class DebuggerPicking : public DebuggerTab {
protected:
    // A frame that right-clicks at (x, y) native pixels, then shows the popup.
    bool clickAt(float x, float y) {
        // The popup opens at the mouse: away from it, it would be clipped.
        ImGuiIO& io = ImGui::GetIO();
        if (!ImGui::IsMousePosValid(&io.MousePos)) io.MousePos = ImVec2(300, 300);
        bool selected = false;
        // A window appearing for the first time takes the focus and closes
        // popups: the tab's window is there before the first click.
        if (ImGui::FindWindowByName("Debugger") == nullptr) frame();
        frame([&] {
            inspector.pickDrawCallsAt(workload, x, y);
            selected = inspector.callIndexPopup(workload);
        });
        return selected;
    }
    bool popupFrame() {
        bool selected = false;
        frame([&] { selected = inspector.callIndexPopup(workload); });
        return selected;
    }
    std::vector<uint32_t> pickedCalls() const {
        std::vector<uint32_t> calls;
        for (const PickedDrawCall& picked : inspector.pickedCalls) calls.push_back(picked.drawCallIndex);
        return calls;
    }
};

TEST_F(DebuggerPicking, RectanglesHitOnTheirEdgesAndLaterOnesComeFirst) {
    build.pair();
    build.projection(Projection::Rectangle, 0);
    build.rectangle(FixedRect(40, 40, 80, 80));
    build.rectangle(FixedRect(60, 60, 120, 120));
    build.rectangle(FixedRect(80, 80, 40, 40));  // inverted: contains nothing
    build.countDraws();
    clickAt(20.0f, 20.0f);  // (80, 80) in quarter pixels: both corners
    EXPECT_EQ(pickedCalls(), (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 1);
    clickAt(10.0f, 10.0f);
    EXPECT_EQ(pickedCalls(), (std::vector<uint32_t>{0}));
    // Nothing under the cursor: the list and the open popup stay.
    clickAt(100.0f, 100.0f);
    EXPECT_EQ(pickedCalls(), (std::vector<uint32_t>{0}));
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 1);
}

TEST_F(DebuggerPicking, TrianglesHitInsideAtADepthInTheUnitRange) {
    build.pair();
    build.projection(Projection::Triangle, 0);
    build.draw(0, 0, 0);
    build.cornerTriangle({{{0, 0, -0.1f}, {10, 0, -0.1f}, {0, 10, -0.1f}}});  // behind: skipped
    build.cornerTriangle({{{0, 0, 0.5f}, {10, 0, 0.5f}, {0, 10, 0.5f}}});
    build.draw(0, 0, 0);
    build.cornerTriangle({{{0, 0, 0.2f}, {5, 5, 0.2f}, {10, 10, 0.2f}}});  // zero area
    build.projection(Projection::Perspective, 0);
    DrawCall& indexed = build.draw(0, 0, 2);
    build.screenTriangle({{{0, 0, 0.25f}, {10, 0, 0.25f}, {0, 10, 0.25f}}});
    build.screenTriangle({{{0, 0, 0.1f}, {10, 0, 0.1f}, {0, 10, 0.1f}}});
    DrawCall& outside = build.draw(0, 0, 1);  // its face slots lie past the face indices
    outside.faceIndicesStart = 600;
    build.countDraws();
    (void)indexed;
    clickAt(2.0f, 2.0f);
    ASSERT_EQ(inspector.pickedCalls.size(), 2u);
    EXPECT_EQ(inspector.pickedCalls[0], (PickedDrawCall{0, 1, 0}));  // depth 0.25: its first triangle
    EXPECT_EQ(inspector.pickedCalls[1], (PickedDrawCall{0, 0, 0}));  // depth 0.5
    // Outside every triangle nothing changes.
    clickAt(9.0f, 9.0f);
    EXPECT_EQ(inspector.pickedCalls.size(), 2u);
}

TEST_F(DebuggerPicking, AChoiceSelectsTheDrawUntilTheNextInspect) {
    build.pair();
    build.projection(Projection::Rectangle, 0);
    build.rectangle(FixedRect(0, 0, 40, 40));
    build.countDraws();
    inspector.selectedTile = 4;
    inspector.selectedLoadOperation = 2;
    ImGui::GetIO().MousePos = ImVec2(300, 300);
    EXPECT_FALSE(clickAt(5.0f, 5.0f));
    ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
    const ImGuiWindow* popup = GImGui->OpenPopupStack[0].Window;
    ASSERT_NE(popup, nullptr);
    const std::string label = "Framebuffers #0 - Rectangle #0 - Call #0";
    // Hovering the entry highlights its draw and names it as hovered.
    ImGui::GetIO().MousePos = ImVec2(popup->DC.CursorStartPos.x + 4, popup->DC.CursorStartPos.y + 4);
    frame([&] { inspector.callIndexPopup(workload); });
    popupFrame();
    EXPECT_EQ(color(0, 0, 0), packed(DebuggerInspector::hoverHighlightColor));
    ImGui::ActivateItem(ImHashStr(label.c_str(), 0, popup->ID));
    bool selected = false;
    ImGui::NewFrame();
    selected = inspector.callIndexPopup(workload);
    ImGui::Render();
    EXPECT_TRUE(selected);
    EXPECT_TRUE(inspector.selectionPending);
    EXPECT_EQ(inspector.selectedTile, -1);
    EXPECT_EQ(inspector.selectedLoadOperation, -1);
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
    ImGui::NewFrame();
    EXPECT_TRUE(inspector.callIndexPopup(workload));  // not yet consumed
    EXPECT_TRUE(inspector.pickedCalls.empty());       // the closed popup empties its list
    ImGui::Render();
    frame();
    EXPECT_FALSE(popupFrame());
}

// The draw-call details.

TEST_F(DebuggerTab, CreateDrawCallModFillsTheKeyAtTheTilePositions) {
    DrawCall& call = oneRectangle();
    const uint32_t first = build.callTile(0xA0);
    build.callTile(0);
    build.callTile(0xC0);
    WorkloadBuilder::useTiles(call, first, 3);
    call.combine = 0x0000000500000006ull;
    call.otherMode = 0x0000000700000008ull;
    call.geometryMode = 9;
    select(0, 0, 0);
    EXPECT_FALSE(create);
    press({0, 0, 0, "Create draw call mod"});
    EXPECT_TRUE(create);
    EXPECT_EQ(key.tmemHashes, (std::array<uint64_t, 8>{0xA0, 0, 0xC0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(key.combineL, 6u);
    EXPECT_EQ(key.combineH, 5u);
    EXPECT_EQ(key.otherModeL, 8u);
    EXPECT_EQ(key.otherModeH, 7u);
    EXPECT_EQ(key.geometryMode, 9u);
    frame();
    EXPECT_FALSE(create);  // cleared by every inspect
}

TEST_F(DebuggerTab, ARectangleShowsItsStepsAndNoTriangles) {
    build.pair();
    build.projection(Projection::Rectangle, 0);
    DrawCall& call = build.rectangle(FixedRect(8, 4, 40, 20));
    call.dsdx = -1024;
    call.dtdy = 512;
    call.drawStateChanges = (1u << 7) | (1u << 3);
    select(0, 0, 0);
    open({0, 0, 0, "Triangle contents"});
    const std::string text = frame();
    for (const char* line : {"Rect: 8 4 40 20 (2.00 1.00 10.00 5.00)", "Dsdx: 4294966272 (-1.000000)",
                             "Dtdy: 512 (0.500000)", "Triangle count: 0", "Triangle contents", "Draw Attributes Changed",
                             "Combine", "Unknown"}) {
        EXPECT_TRUE(has(text, line)) << line;
    }
    EXPECT_FALSE(has(text, "#0: POS"));
    EXPECT_FALSE(has(text, "Face Indices Start"));
}

TEST_F(DebuggerTab, LoadsShowTheirOperationAndBlocksTheirDxt) {
    DrawCall& call = oneRectangle();
    call.loadIndex = build.loadOperation(LoadOperation::Tile, 40);
    build.loadOperation(LoadOperation::Block, 2048);
    call.loadCount = 2;
    inspector.selectedLoadOperation = 1;
    std::string text = select(0, 0, 0);
    EXPECT_TRUE(has(text, "Load operation #1:"));
    EXPECT_TRUE(has(text, "DXT 2048"));
    EXPECT_TRUE(has(text, "Block"));
    EXPECT_FALSE(has(text, "Lower right T 40 (10.00)"));  // the closed node of load 0
    inspector.selectedLoadOperation = 0;
    text = select(0, 0, 0);
    EXPECT_TRUE(has(text, "Lower right T 40 (10.00)"));
    EXPECT_FALSE(has(text, "DXT"));
    EXPECT_TRUE(has(text, "G_IM_FMT_RGBA"));
}

TEST_F(DebuggerTab, BlenderLinesOfAOneCycleDrawWithoutForceBlend) {
    DrawCall& call = oneRectangle();
    call.otherMode = uint64_t(0x00500000u) | (uint64_t(0) << 32);  // one cycle; cycle 1 M = framebuffer
    select(0, 0, 0);
    open({0, 0, 0, "Other mode low"});
    open({0, 0, 0, "Other mode high"});
    const std::string text = frame();
    for (const char* line : {"Blender cycles used: 1", "Blender cycles computed: 0", "Blender simple emulation: 1",
                             "Cycle #0:", "Cycle #1:", "M: FRAMEBUFFER_COLOR", "G_CYC_1CYCLE", "G_TF_POINT"}) {
        EXPECT_TRUE(has(text, line)) << line;
    }
    EXPECT_FALSE(has(text, " / ("));
    EXPECT_FALSE(has(text, "Blender approximation"));

    call.otherMode |= 1u << 14;  // force blend: cycle 0 is computed and carries the divisor
    EXPECT_TRUE(has(frame(), "Blender cycles computed: 1"));
    EXPECT_TRUE(has(frame(), " / (CC_ALPHA + ONE_MINUS_A)"));
}

TEST_F(DebuggerTab, TileCopiesHaveNoReplacementControls) {
    DrawCall& call = oneRectangle();
    const uint32_t copied = build.callTile(0x77, 0, true);
    const uint32_t hashed = build.callTile(0x55);
    WorkloadBuilder::useTiles(call, copied, 2);
    FramebufferTileCopy& copy = framebuffers.tileCopies[0x77];
    copy.id = 0x77;
    copy.address = 0x100;
    copy.width = 16;
    inspector.selectedTile = static_cast<int32_t>(copied);
    std::string text = select(0, 0, 0);
    EXPECT_TRUE(has(text, "Tile Copy ID 119"));
    EXPECT_FALSE(has(text, "Hash: 0x"));
    inspector.selectedTile = static_cast<int32_t>(hashed);
    text = select(0, 0, 0);
    EXPECT_TRUE(has(text, "Hash: 0x0000000000000055"));
    framebuffers.tileCopies.clear();
    inspector.selectedTile = static_cast<int32_t>(copied);
    EXPECT_FALSE(has(select(0, 0, 0), "Tile Copy"));
}

TEST_F(DebuggerTab, DumpsGoThroughTheSaveDialogAndNothingIsWrittenWhenCancelled) {
    qv::test::TempDir dir;
    DrawCall& call = oneRectangle();
    call.shaderDescription = {1, 2, 3, 4, 5};
    WorkloadBuilder::useTiles(call, build.callTile(0x99), 1);
    workload.debugId = 42;
    cache.knownHash = 0x99;
    cache.texture.bytesTMEM = {1, 2, 3, 0, 255};
    inspector.selectedTile = 0;
    select(0, 0, 0);

    press({0, 0, 0, 0, "Texture tile", "Dump TMEM"});  // cancelled
    ASSERT_EQ(dialogFilters.size(), 1u);
    EXPECT_EQ(dialogFilters[0][0].name, "BIN Files");
    EXPECT_EQ(dialogFilters[0][0].extensions, "bin");
    EXPECT_EQ(cache.touched.back(), (std::pair<uint64_t, uint64_t>{0x99, 42}));
    chosen = dir.path() / "tmem.bin";
    press({0, 0, 0, 0, "Texture tile", "Dump TMEM"});
    std::ifstream tmem(*chosen, std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(tmem), {}), cache.texture.bytesTMEM);

    cache.knownHash = 0;  // the cache does not hold it: no dialog
    press({0, 0, 0, 0, "Texture tile", "Dump TMEM"});
    EXPECT_EQ(dialogFilters.size(), 2u);

    const RasterShader::ShaderText shaders = RasterShader::generateShaderText(call.shaderDescription);
    for (const auto& [button, expected] : {std::pair<const char*, std::string>{"Dump Pixel Shader", shaders.pixel},
                                           {"Dump Vertex Shader", shaders.vertex}}) {
        chosen = dir.path() / (std::string(button) + ".hlsl");
        press({0, 0, 0, button});
        std::ifstream file(*chosen);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), expected) << button;
        EXPECT_EQ(dialogFilters.back()[0].name, "HLSL");
    }
    chosen.reset();
    const std::vector<std::string> written = dir.entries();
    press({0, 0, 0, "Dump Pixel Shader"});
    EXPECT_EQ(dir.entries(), written);
}

TEST_F(DebuggerTab, VertexLinesSkipSlotsOutsideTheArrays) {
    build.pair();
    build.projection(Projection::Perspective, 0);
    DrawCall& call = build.draw(0, 0, 2);
    build.screenTriangle({{{1, 2, 0.5f}, {3, 4, 0.5f}, {5, 6, 0.5f}}});
    workload.faceIndices.insert(workload.faceIndices.end(), {1000, 1001, 1002});  // vertices past the arrays
    (void)call;
    select(0, 0, 0);
    open({0, 0, 0, "Vertex contents"});
    open({0, 0, 0, "Min/Max model matrix"});
    const std::string text = frame();
    EXPECT_TRUE(has(text, "Face Indices Start: 0"));
    EXPECT_TRUE(has(text, "#0: INDEX 0 POS 1.00 2.00 0.50"));
    EXPECT_TRUE(has(text, "#2: INDEX 2 POS 5.00 6.00 0.50"));
    EXPECT_FALSE(has(text, "#3: INDEX"));
    EXPECT_TRUE(has(text, "Min/Max model matrix: 0/0"));
    EXPECT_TRUE(has(text, "Min matrix group:"));
    EXPECT_TRUE(has(text, "0xFFFFFFFF (POS 2 ROT 2 SCA 2 SKEW 2 PERSP 2 VERT 0 TC 0 TILE 2 LOOKAT 2 ORDER 1 ASPECT 0 EDIT 0)"));
}

}  // namespace
}  // namespace Kiln
