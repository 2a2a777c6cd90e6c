#include "host/menus/menu_snapshot.h"

#include <atomic>
#include <utility>

namespace qv {
namespace {

std::atomic<std::shared_ptr<const MenuSnapshot>> published_snapshot;

template <class Snapshot>
void publish(std::shared_ptr<const Snapshot> snapshot) {
    std::shared_ptr<const MenuSnapshot> value;
    if (snapshot != nullptr) value = std::make_shared<const MenuSnapshot>(std::move(snapshot));
    // The previous publication is released here, after the exchange, unless
    // the renderer still holds it.
    published_snapshot.exchange(std::move(value));
}

}  // namespace

void publish_main_menu_snapshot(std::shared_ptr<const MainMenuSnapshot> snapshot) { publish(std::move(snapshot)); }

void publish_pc_settings_snapshot(std::shared_ptr<const PcSettingsSnapshot> snapshot) {
    publish(std::move(snapshot));
}

std::shared_ptr<const MenuSnapshot> load_menu_snapshot() { return published_snapshot.load(); }

}  // namespace qv
