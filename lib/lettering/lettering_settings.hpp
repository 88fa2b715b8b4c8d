// The settings a lettering group keeps in its velunda:lettering attribute
// (text, alignment, back and forth, font, scale, trims, colour sort), as a
// JSON object whose unknown keys are kept.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "host/element.hpp"

namespace velunda::lettering {

inline constexpr const char* LETTERING_SETTINGS_ATTRIBUTE = "velunda:lettering";

// The built-in defaults: empty text, left alignment, back and forth off, no
// font, scale 100, no trims, trims as parameters, colour sort off.
nlohmann::json default_lettering_settings();

// The group's settings over `defaults`: the attribute read as JSON, else as
// Base64-encoded JSON (older documents), else the defaults alone. Keys of
// the attribute override the defaults; other keys are kept.
nlohmann::json read_lettering_settings(host::Element group, nlohmann::json defaults = default_lettering_settings());

// Writes the settings object as JSON into the attribute.
void write_lettering_settings(host::Element group, const nlohmann::json& settings);

// Decodes standard Base64 (padding optional, white space ignored); absent
// for text that is not Base64.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace velunda::lettering
