// The renderer's file dialogs. The platform's dialogs need no per-thread set-up
// here, so initialising and finishing a thread's use do nothing; the dialogs
// themselves come with the developer tools that open them.
#pragma once

#include <atomic>

namespace Kiln {

class FileDialog {
public:
    // Prepares the calling thread for the dialogs; always succeeds.
    static bool initialize() { return true; }
    // Ends the calling thread's use of the dialogs.
    static void finish() {}

    // True while a dialog is shown; the application's input filter then
    // passes no event to the inspector.
    static std::atomic<bool> isOpen;
};

}  // namespace Kiln
