#include "host/menus/pc_menu_trace.h"

#include <nlohmann/json.hpp>

#include "core/events/event_text.h"
#include "core/events/trace_switch.h"
#include "host/input/binding_glyph.h"
#include "host/input/glyph_sprites.h"

namespace qv {
namespace {

TraceSwitchOnce trace_switch("QV_TRACE_PC_SETTINGS");
std::string last_line;  // main thread only

nlohmann::json label_object(const BindingLabel& label, int family) {
    std::optional<uint16_t> glyph = find_binding_glyph(label, family);
    return {{"label", label.text},
            {"source", label.is_controller ? "controller" : "keyboard"},
            {"glyph", glyph ? std::string(glyph_sprite_name(*glyph)) : std::string()}};
}

const char* modal_name(int32_t modal) {
    switch (modal) {
        case 1:
            return "capture";
        case 2:
            return "defaults";
        default:
            return "none";
    }
}

}  // namespace

std::string pc_settings_view_text(const std::shared_ptr<const PcSettingsSnapshot>& snapshot, int width, int height) {
    // nlohmann's default object keeps its keys sorted byte-wise.
    nlohmann::json view = {{"event", "pc_settings_view"}, {"open", snapshot != nullptr}};
    if (snapshot != nullptr) {
        const PcSettingsSnapshot& s = *snapshot;
        view["width"] = width;
        view["height"] = height;
        view["section"] = s.title;
        view["focus"] = s.focus;
        view["focus_target"] = s.focus_target;
        view["device"] = s.device_text;
        view["family"] = s.family_text;
        view["modal"] = modal_name(s.modal);
        view["status"] = s.status;
        view["saving"] = s.saving;
        view["prompts"] =
            nlohmann::json::array({label_object(s.prompts[0], s.family), label_object(s.prompts[1], s.family)});
        nlohmann::json rows = nlohmann::json::array();
        for (const PcMenuRow& row : s.rows) {
            nlohmann::json entry = {{"label", row.label}, {"value", row.value}, {"restart", row.restart}};
            if (row.binding) entry["binding"] = label_object(*row.binding, s.family);
            rows.push_back(std::move(entry));
        }
        view["rows"] = std::move(rows);
    }
    // Compact, non-ASCII text as it is; a byte that is not UTF-8 becomes U+FFFD
    // instead of throwing.
    return view.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void trace_pc_settings_view(const std::shared_ptr<const PcSettingsSnapshot>& snapshot, int width, int height) {
    if (!trace_switch.enabled()) return;
    std::string line = pc_settings_view_text(snapshot, width, height);
    if (line == last_line) return;
    write_event_line(line + "\n");
    last_line = std::move(line);
}

}  // namespace qv
