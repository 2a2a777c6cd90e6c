#include "host/rom/rom_chooser.h"

#include <SDL.h>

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
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Ostrivel \xE2\x80\x94 select ROM",
                             "The system file chooser is unavailable.\n\nYou can select your ROM by launching "
                             "Ostrivel with --rom PATH instead.",
                             nullptr);
}

std::optional<RomImage> select_rom_gui(const std::filesystem::path& data_dir) {
    SdlVideoScope video;
    std::optional<FileChooser> chooser = FileChooser::find();
    if (!chooser) {
        show_file_chooser_unavailable();
        throw std::runtime_error("Cannot open ROM chooser: unavailable. Use --rom PATH to select a ROM manually.");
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
