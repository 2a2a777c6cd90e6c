#include "renderer/tools/preset_base.h"

#include "renderer/tools/preset_json.h"

namespace Kiln {

bool PresetBase::read(const nlohmann::json& value) {
    enabled = presetJson::readBool(value, "enabled", false);
    return true;
}

bool PresetBase::write(nlohmann::json& value) const {
    value["enabled"] = enabled;
    return true;
}

}  // namespace Kiln
