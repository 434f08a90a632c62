/*
 * Converts output modes and transforms to and from JSON, and makes the text shown for a mode. The
 * to_json and from_json overloads for plain and ordered JSON share templates for reading modes and
 * transforms and for writing modes, so both kinds follow the same rules. Reading accepts more
 * shapes than writing produces, and reports bad input by throwing the JSON library's exceptions.
 * Transform names are tied to enum values by their position in one table.
 */
#include <settings_store/hardware.hpp>

#include <nlohmann/json.hpp>

namespace settings_store::hardware {
namespace {

std::string refresh_text(std::uint32_t refresh_mhz) {
  std::string text = std::to_string(refresh_mhz / 1000);
  std::uint32_t fraction = refresh_mhz % 1000;
  if (fraction != 0) {
    std::string digits = std::to_string(fraction);
    // Restores the leading zeros that the number lost, then the loop trims trailing ones. 60050
    // leaves 50, padded to "050" and trimmed to "05", giving "60.05"; 59940 gives "59.94". The
    // loop ends because a non-zero fraction has a non-zero digit.
    digits.insert(0, 3 - digits.size(), '0');
    while (digits.back() == '0') {
      digits.pop_back();
    }
    text += "." + digits;
  }
  return text;
}

template <typename Json> void write_mode(Json& json, const OutputMode& mode) {
  json = Json::object();
  json[output_mode_member_names[0]] = mode.width;
  json[output_mode_member_names[1]] = mode.height;
  json[output_mode_member_names[2]] = mode.refresh_mhz;
}

template <typename Json> void read_mode(const Json& json, OutputMode& mode) {
  // A mode may also be an array of width, height and refresh in that order. write_mode always
  // writes the object form.
  if (json.is_array()) {
    if (json.size() != 3) {
      throw Json::other_error::create(501, "an output mode array holds three values", &json);
    }
    mode = {json[0].template get<std::uint32_t>(),
            json[1].template get<std::uint32_t>(),
            json[2].template get<std::uint32_t>()};
    return;
  }
  // `at` throws when a member is absent, so no field is quietly left at its old value.
  mode = {json.at(output_mode_member_names[0]).template get<std::uint32_t>(),
          json.at(output_mode_member_names[1]).template get<std::uint32_t>(),
          json.at(output_mode_member_names[2]).template get<std::uint32_t>()};
}

template <typename Json> void read_transform(const Json& json, OutputTransform& transform) {
  std::string name;
  // Besides a plain string, a transform may be an object whose single key is the name and whose
  // value is null.
  if (json.is_object() && json.size() == 1 && json.begin().value().is_null()) {
    name = json.begin().key();
  } else {
    name = json.template get<std::string>();
  }
  const auto found = output_transform_from_name(name);
  if (!found) {
    throw Json::other_error::create(501, "unknown output transform \"" + name + "\"", &json);
  }
  transform = *found;
}

} // namespace

std::string OutputMode::label() const {
  return std::to_string(width) + " × " + std::to_string(height) + " @ " + refresh_text(refresh_mhz) + " Hz";
}

std::string_view output_transform_name(OutputTransform transform) {
  const auto index = static_cast<std::size_t>(transform);
  // A value outside the table gets the first name instead of reading past the end.
  return index < output_transform_names.size() ? output_transform_names[index] : output_transform_names[0];
}

std::optional<OutputTransform> output_transform_from_name(std::string_view name) {
  for (std::size_t index = 0; index < output_transform_names.size(); ++index) {
    if (output_transform_names[index] == name) {
      // The index becomes the enum value, so the table must keep the enum's order.
      return static_cast<OutputTransform>(index);
    }
  }
  return std::nullopt;
}

void to_json(nlohmann::json& json, const OutputMode& mode) {
  write_mode(json, mode);
}
void from_json(const nlohmann::json& json, OutputMode& mode) {
  read_mode(json, mode);
}
void to_json(nlohmann::json& json, OutputTransform transform) {
  json = std::string(output_transform_name(transform));
}
void from_json(const nlohmann::json& json, OutputTransform& transform) {
  read_transform(json, transform);
}
void to_json(nlohmann::ordered_json& json, const OutputMode& mode) {
  write_mode(json, mode);
}
void from_json(const nlohmann::ordered_json& json, OutputMode& mode) {
  read_mode(json, mode);
}
void to_json(nlohmann::ordered_json& json, OutputTransform transform) {
  json = std::string(output_transform_name(transform));
}
void from_json(const nlohmann::ordered_json& json, OutputTransform& transform) {
  read_transform(json, transform);
}

} // namespace settings_store::hardware
