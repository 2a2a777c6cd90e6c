#include "host/menus/pc_menu_page.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

#include "host/menus/cyclic_step.h"
#include "host/menus/pc_menu_section.h"
#include "host/menus/setting_change.h"

namespace qv {
namespace {

constexpr std::array<double, 5> kScaleCycle = {1.0, 3.0, 4.5, 6.0, 9.0};
constexpr std::array<int32_t, 4> kRefreshCycle = {0, 30, 60, 120};
constexpr std::array<int32_t, 4> kMsaaCycle = {0, 2, 4, 8};
constexpr std::array<std::string_view, 3> kPresentationCycle = {"nearest", "linear", "pixel"};
constexpr std::array<std::string_view, 4> kFamilyCycle = {"auto", "xbox", "playstation", "switch"};

// The next entry of the cycle in the direction; a value not in the cycle goes to
// the first entry forward and to the last backward.
template <typename Entry, size_t N, typename Value>
Entry step_in_cycle(const std::array<Entry, N>& cycle, const Value& value, int direction) {
    auto found = std::find(cycle.begin(), cycle.end(), value);
    if (found == cycle.end()) return direction > 0 ? cycle.front() : cycle.back();
    return cycle[cyclic_step(static_cast<size_t>(found - cycle.begin()), N, direction > 0 ? 1 : -1)];
}

// The volume at the next multiple of ten in the direction, within 0..100.
int32_t step_volume(int32_t volume, int direction) {
    const int64_t v = volume;
    const int64_t next = direction > 0 ? (v / 10 + 1) * 10 : ((v + 9) / 10) * 10 - 10;
    return static_cast<int32_t>(std::clamp<int64_t>(next, 0, 100));
}

// The change goes out: the page waits for its save result.
void start_save(PcMenuPage& page, int32_t change) {
    page.last_change = change;
    page.pending = PcMenuAction{page.settings, change};
    page.busy = true;
    page.status = "SAVING";
}

}  // namespace

PcMenuPage make_pc_menu_page(const Settings& saved) {
    PcMenuPage page;
    page.settings = saved;
    page.section = code_of(PcMenuSection::display);
    return page;
}

void select_section(PcMenuPage& page, int32_t section) {
    if (is_pc_menu_section(section)) page.section = section;
}

void change_setting(PcMenuPage& page, int32_t change, int direction) {
    if (page.busy || direction == 0 || !is_setting_change(change)) return;
    Settings& settings = page.settings;
    const std::string old_text = setting_value_text(settings, change);
    switch (static_cast<SettingChange>(change)) {
        case SettingChange::scale:
            settings.scale = step_in_cycle(kScaleCycle, settings.scale, direction);
            break;
        case SettingChange::wide:
            settings.wide = !settings.wide;
            break;
        case SettingChange::refresh:
            settings.refresh = step_in_cycle(kRefreshCycle, settings.refresh, direction);
            break;
        case SettingChange::fullscreen:
            settings.fullscreen = !settings.fullscreen;
            break;
        case SettingChange::msaa:
            settings.msaa = step_in_cycle(kMsaaCycle, settings.msaa, direction);
            break;
        case SettingChange::presentation:
            settings.presentation = step_in_cycle(kPresentationCycle, settings.presentation, direction);
            break;
        case SettingChange::texture:
            settings.texture = settings.texture == "linear" ? "three_point" : "linear";
            break;
        case SettingChange::volume: {
            const int32_t volume = step_volume(settings.volume, direction);
            if (volume == settings.volume) return;
            settings.volume = volume;
            start_save(page, change);
            return;
        }
        case SettingChange::mute:
            settings.mute = !settings.mute;
            break;
        case SettingChange::family:
            settings.family = step_in_cycle(kFamilyCycle, settings.family, direction);
            break;
    }
    // The field keeps its new value, but a step the page cannot show starts no save.
    if (setting_value_text(settings, change) == old_text) return;
    start_save(page, change);
}

void set_volume_value(PcMenuPage& page, int32_t volume) {
    volume = std::clamp(volume, 0, 100);
    if (page.busy || volume == page.settings.volume) return;
    page.settings.volume = volume;
    start_save(page, code_of(SettingChange::volume));
}

void finish_page_save(PcMenuPage& page, const Settings& saved, bool succeeded) {
    page.settings = saved;
    page.busy = false;
    page.pending.reset();
    if (!succeeded) {
        page.status = "SAVE FAILED";
    } else if (setting_needs_restart(page.last_change)) {
        page.status = "SAVED RESTART";
    } else {
        page.status = "SAVED";
    }
}

Settings apply_settings_change(const Settings& base, const PcMenuAction& action) {
    if (!is_setting_change(action.change)) throw std::invalid_argument("Invalid settings change");
    Settings result = base;
    const Settings& source = action.settings;
    switch (static_cast<SettingChange>(action.change)) {
        case SettingChange::scale:
            result.scale = source.scale;
            break;
        case SettingChange::wide:
            result.wide = source.wide;
            break;
        case SettingChange::refresh:
            result.refresh = source.refresh;
            break;
        case SettingChange::fullscreen:
            result.fullscreen = source.fullscreen;
            break;
        case SettingChange::msaa:
            result.msaa = source.msaa;
            break;
        case SettingChange::presentation:
            result.presentation = source.presentation;
            break;
        case SettingChange::texture:
            result.texture = source.texture;
            break;
        case SettingChange::volume:
            result.volume = source.volume;
            break;
        case SettingChange::mute:
            result.mute = source.mute;
            break;
        case SettingChange::family:
            result.family = source.family;
            break;
    }
    validate_settings(result);
    return result;
}

}  // namespace qv
