// The "controls.json" document: reading it into controls over the defaults,
// and writing bindings into it.
#pragma once

#include <nlohmann/json.hpp>

#include "host/input/controls.h"

namespace qv {

// The controls a document describes, laid over the defaults. Content errors
// are std::invalid_argument with the document's error messages; a member of
// the wrong JSON type raises the JSON library's type error.
Controls controls_from_json(const nlohmann::json& document);

// {"key": name}, {"button": name} or {"axis": name, "direction": +1/-1}, with
// SDL's portable names; throws "Input binding has no portable name".
nlohmann::json binding_to_json(const InputBinding& binding);

// The document rewritten with the bindings of the controls in the versioned
// form; members the program does not use are kept.
nlohmann::json controls_to_json(const nlohmann::json& loaded, const Controls& controls);

}  // namespace qv
