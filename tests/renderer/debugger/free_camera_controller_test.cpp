// The free camera in a headless ImGui context: the mouse and key state is set
// on ImGui's io directly, no back-end runs.
#include "renderer/debugger/free_camera_controller.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>

namespace Kiln {
namespace {

class FreeCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = ImGui::CreateContext();
        camera.enabled = true;
        camera.nearPlane = 1.0f;
        camera.farPlane = 11.0f;
        camera.inverseView = camera.view;
    }
    void TearDown() override { ImGui::DestroyContext(context); }

    void press(bool middle, bool ctrl = false, bool alt = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MouseDown[ImGuiMouseButton_Middle] = middle;
        io.KeyCtrl = ctrl;
        io.KeyAlt = alt;
    }
    // The translation row of the view.
    float viewAt(int row, int column) const { return camera.view[row * 4 + column]; }
    void expectInverses() const {
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k) sum += camera.view[row * 4 + k] * camera.inverseView[k * 4 + column];
                EXPECT_NEAR(sum, row == column ? 1.0f : 0.0f, 1e-5f) << row << "," << column;
            }
        }
    }

    ImGuiContext* context = nullptr;
    DebuggerCamera camera;
    FreeCameraController controller;
};

TEST_F(FreeCameraTest, AFullWidthDragPansTwoUnits) {
    press(false);
    controller.update(camera, 100, 50, 640, 480);
    press(true);
    controller.update(camera, 740, 50, 640, 480);
    EXPECT_FLOAT_EQ(viewAt(3, 0), 2.0f);
    EXPECT_FLOAT_EQ(viewAt(3, 1), 0.0f);
    EXPECT_FLOAT_EQ(viewAt(3, 2), 0.0f);
    // Upward screen motion is positive camera y.
    controller.update(camera, 740, 50 + 240, 640, 480);
    EXPECT_FLOAT_EQ(viewAt(3, 1), -1.0f);
    expectInverses();
}

TEST_F(FreeCameraTest, MovingWithoutTheMiddleButtonOnlyTracks) {
    press(false);
    controller.update(camera, 0, 0, 640, 480);
    controller.update(camera, 600, 400, 640, 480);
    const DebuggerCamera before = camera;
    EXPECT_EQ(camera.view, before.view);
    // A later press starts from where the cursor is: no jump.
    press(true);
    controller.update(camera, 600, 400, 640, 480);
    EXPECT_EQ(camera.view, before.view);
    EXPECT_EQ(controller.previousX, 600);
    EXPECT_EQ(controller.previousY, 400);
}

TEST_F(FreeCameraTest, NothingMovesWhileTheInterfaceWantsTheMouse) {
    ImGui::GetIO().WantCaptureMouse = true;
    press(true);
    controller.update(camera, 0, 0, 640, 480);
    controller.update(camera, 320, 0, 640, 480);
    EXPECT_FLOAT_EQ(viewAt(3, 0), 0.0f);
    EXPECT_EQ(controller.previousX, 320);
    // Released by the interface, the drag goes on from the stored position.
    ImGui::GetIO().WantCaptureMouse = false;
    controller.update(camera, 640, 0, 640, 480);
    EXPECT_FLOAT_EQ(viewAt(3, 0), 1.0f);
}

TEST_F(FreeCameraTest, CtrlDolliesEvenWithAlt) {
    press(true, true, true);
    controller.update(camera, 0, 0, 640, 480);
    controller.update(camera, 320, 240, 640, 480);
    EXPECT_FLOAT_EQ(viewAt(3, 2), 2.0f);  // 2 x (0.5 + 0.5)
    EXPECT_FLOAT_EQ(viewAt(3, 0), 0.0f);
    EXPECT_FLOAT_EQ(viewAt(3, 1), 0.0f);
}

TEST_F(FreeCameraTest, AltTurnsAboutTheCamera) {
    camera.view = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    camera.inverseView = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1};
    press(true, false, true);
    controller.update(camera, 0, 0, 100, 100);
    controller.update(camera, 10, 0, 100, 100);  // yaw 0.5 rad
    EXPECT_NEAR(camera.inverseView[0], std::cos(0.5f), 1e-6f);
    EXPECT_NEAR(camera.inverseView[2], std::sin(0.5f), 1e-6f);
    // The camera stays where it was.
    EXPECT_FLOAT_EQ(camera.inverseView[14], 5.0f);
    expectInverses();
}

TEST_F(FreeCameraTest, ADisplayWithoutAreaMovesNothing) {
    press(true);
    controller.update(camera, 0, 0, 0, 480);
    controller.update(camera, 100, 100, 0, 0);
    for (float value : camera.view) EXPECT_TRUE(std::isfinite(value));
    EXPECT_EQ(camera.view, DebuggerCamera{}.view);
    EXPECT_EQ(controller.previousX, 100);
}

TEST_F(FreeCameraTest, ADisabledCameraStays) {
    camera.enabled = false;
    press(true);
    controller.update(camera, 0, 0, 640, 480);
    controller.update(camera, 640, 0, 640, 480);
    EXPECT_EQ(camera.view, DebuggerCamera{}.view);
}

}  // namespace
}  // namespace Kiln
