#include "host/rom/rom_chooser.h"

#include <SDL.h>

#include <cstring>
#include <stdexcept>

#include "core/desktop/file_chooser.h"
#include "host/rom/rom_resolution.h"

namespace qv {
namespace {

// SDL's video subsystem for the chooser's lifetime.
class SdlVideoScope {
public:
    SdlVideoScope() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            throw std::runtime_error(std::string("ROM selection: ") + SDL_GetError());
        }
    }
    ~SdlVideoScope() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
    SdlVideoScope(const SdlVideoScope&) = delete;
    SdlVideoScope& operator=(const SdlVideoScope&) = delete;
};

// Whether SDL has a display to put a message box on. Without one (its
// offscreen or dummy driver, or no display named at all) SDL would hand the
// box to zenity, which could only print its toolkit's warnings.
bool message_boxes_can_show() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return FileChooser::display_named() && driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
           std::strcmp(driver, "dummy") != 0;
}

}  // namespace

std::optional<RomImage> run_rom_chooser(bool try_installed, const RomChooserCallbacks& callbacks) {
    if (try_installed) {
        try {
            return callbacks.load({});
        } catch (const std::exception& error) {
            if (!callbacks.report_error(error.what())) return std::nullopt;
        }
    }
    for (;;) {
        std::optional<std::filesystem::path> path = callbacks.choose();
        if (!path) return std::nullopt;
        try {
            return callbacks.load(*path);
        } catch (const std::exception& error) {
            if (!callbacks.report_error(error.what())) return std::nullopt;
        }
    }
}

std::string rom_import_error_text(const std::string& message) {
    return "Ostrivel could not import this ROM.\n\n" + message +
           "\n\nChoose an unmodified Quarvak USA Rev 1 ROM (z64, v64, n64 or ZIP).";
}

bool show_rom_import_error(const std::string& message) {
    const std::string text = rom_import_error_text(message);
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Choose another ROM"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Quit"},
    };
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_ERROR;
    box.window = nullptr;
    box.title = "Ostrivel \xE2\x80\x94 ROM import";
    box.message = text.c_str();
    box.numbuttons = 2;
    box.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        throw std::runtime_error(std::string("ROM import dialog: ") + SDL_GetError());
    }
    return pressed == 1;
}

void show_file_chooser_unavailable() {
    // Without a display the caller's message on stderr is all the user can see.
    if (!message_boxes_can_show()) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Ostrivel \xE2\x80\x94 select ROM",
                             "The system file chooser is unavailable.\n\nYou can select your ROM by launching "
                             "Ostrivel with --rom PATH instead.",
                             nullptr);
}

std::optional<RomImage> select_rom_gui(const std::filesystem::path& data_dir) {
    std::string unavailable;
    std::optional<FileChooser> chooser = FileChooser::find_for_display(unavailable);
    auto cannot_open = [&] {
        return std::runtime_error("Cannot open ROM chooser: " + unavailable +
                                  ". Use --rom PATH to select a ROM manually.");
    };
    // Without a display SDL has nothing to open and no box could be seen: its
    // start-up would only add the complaints of its display probes.
    if (!FileChooser::display_named()) throw cannot_open();
    SdlVideoScope video;
    if (!chooser) {
        show_file_chooser_unavailable();
        throw cannot_open();
    }
    RomChooserCallbacks callbacks;
    callbacks.load = [&](const std::filesystem::path& path) { return resolve_rom(data_dir, path); };
    callbacks.choose = [&]() -> std::optional<std::filesystem::path> {
        FileChooserResult result = chooser->open("Quarvak USA Rev 1 ROM", "z64,v64,n64,zip");
        switch (result.kind) {
            case FileChooserResult::Kind::chosen:
                return result.path;
            case FileChooserResult::Kind::cancelled:
                return std::nullopt;
            case FileChooserResult::Kind::error:
                break;
        }
        std::string text = result.error.empty() ? "unknown error" : result.error;
        show_file_chooser_unavailable();
        throw std::runtime_error("ROM chooser: " + text);
    };
    callbacks.report_error = show_rom_import_error;
    bool try_installed =
        std::filesystem::exists(data_dir / "cache" / "rom.z64") || std::filesystem::exists(data_dir / "rom.z64");
    return run_rom_chooser(try_installed, callbacks);
}

}  // namespace qv
