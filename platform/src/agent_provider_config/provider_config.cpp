#include <agent_provider_config/provider_config.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

#include <curl_library/curl_library.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <utility>

namespace agent_provider_config {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view service = "agent_providers";
constexpr std::string_view providers_key = "providers";
constexpr std::string_view default_key = "default_provider";

constexpr std::array<std::string_view, 2> protocol_texts = {"openai-compatible", "anthropic"};
constexpr std::array<std::string_view, 3> placement_texts = {"hosted", "local", "private-network"};

template <class Enum, std::size_t N>
std::optional<Enum>
enum_member(const Json& object, std::string_view key, const std::array<std::string_view, N>& texts) {
  auto text = sim::text_member(object, key);
  if (!text) {
    return std::nullopt;
  }
  auto found = std::ranges::find(texts, *text);
  if (found == texts.end()) {
    return std::nullopt;
  }
  return static_cast<Enum>(found - texts.begin());
}

std::optional<ModelDescriptor> read_model(const Json& value) {
  auto id = sim::text_member(value, "id");
  if (!id) {
    return std::nullopt;
  }
  ModelDescriptor model;
  model.id = *id;
  model.display_name = sim::text_member(value, "display_name").value_or(*id);
  model.revision = sim::text_member(value, "revision");
  model.context_window = sim::integer_member<std::uint32_t>(value, "context_window").value_or(0);
  model.vision = sim::flag_member(value, "vision").value_or(false);
  model.face_recognition = sim::flag_member(value, "face_recognition").value_or(false);
  model.enabled = sim::flag_member(value, "enabled").value_or(true);
  return model;
}

Json model_json(const ModelDescriptor& model) {
  return Json{{"id", model.id},
              {"display_name", model.display_name},
              {"revision", model.revision ? Json(*model.revision) : Json()},
              {"context_window", model.context_window},
              {"vision", model.vision},
              {"face_recognition", model.face_recognition},
              {"enabled", model.enabled}};
}

constexpr std::array<std::string_view, 8> profile_members = {
    "id", "label", "endpoint", "models", "selected_model", "protocol", "enabled", "placement"};

std::optional<ProviderProfile> read_profile(const Json& value) {
  auto id = sim::text_member(value, "id");
  if (!id) {
    return std::nullopt;
  }
  ProviderProfile profile;
  profile.id = *id;
  profile.label = sim::text_member(value, "label").value_or("");
  profile.endpoint = sim::text_member(value, "endpoint").value_or("");
  auto models = sim::list_member(value, "models", service, "model list", read_model);
  auto protocol = enum_member<ProviderProtocol>(value, "protocol", protocol_texts);
  auto placement = enum_member<ProviderPlacement>(value, "placement", placement_texts);
  if (!models || !protocol || !placement) {
    return std::nullopt;
  }
  profile.models = std::move(*models);
  profile.selected_model = sim::text_member(value, "selected_model");
  profile.protocol = *protocol;
  profile.placement = *placement;
  profile.enabled = sim::flag_member(value, "enabled").value_or(true);
  for (const auto& [key, member] : value.items()) {
    if (std::ranges::find(profile_members, key) == profile_members.end()) {
      profile.extra[key] = member;
    }
  }
  return profile;
}

Json profile_json(const ProviderProfile& profile) {
  Json models = Json::array();
  for (const auto& model : profile.models) {
    models.push_back(model_json(model));
  }
  Json value{{"id", profile.id},
             {"label", profile.label},
             {"endpoint", profile.endpoint},
             {"models", std::move(models)},
             {"selected_model", profile.selected_model ? Json(*profile.selected_model) : Json()},
             {"protocol", protocol_texts[static_cast<std::size_t>(profile.protocol)]},
             {"enabled", profile.enabled},
             {"placement", placement_texts[static_cast<std::size_t>(profile.placement)]}};
  for (const auto& [key, member] : profile.extra.items()) {
    value[key] = member;
  }
  return value;
}

// Eight hexadecimal digits, so that adding a second provider of one service
// never replaces the first.
std::string fresh_suffix() {
  std::random_device source;
  constexpr std::string_view digits = "0123456789abcdef";
  std::string suffix;
  for (int i = 0; i < 8; ++i) {
    suffix += digits[source() % digits.size()];
  }
  return suffix;
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view blank = " \t\r\n\f\v";
  auto first = text.find_first_not_of(blank);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

// An endpoint agents can call: an absolute http or https URL whose authority
// names a host ("https:///v1" is read by lenient parsers as the host "v1").
// An error when the URL parser is not there to ask.
std::expected<bool, std::string> is_web_endpoint(const std::string& endpoint) {
  const auto authority = endpoint.find("://");
  if (endpoint.find('\0') != std::string::npos || authority == std::string::npos ||
      endpoint.compare(authority + 3, 1, "/") == 0) {
    return false;
  }
  auto loaded = curl_library::library();
  if (!loaded) {
    return std::unexpected(loaded.error());
  }
  const curl_library::Library& curl = **loaded;
  std::unique_ptr<CURLU, decltype(curl.url_cleanup)> url(curl.url(), curl.url_cleanup);
  if (!url || curl.url_set(url.get(), CURLUPART_URL, endpoint.c_str(), 0) != CURLUE_OK) {
    return false;
  }
  auto part = [&url, &curl](CURLUPart which) {
    char* text = nullptr;
    std::string value;
    if (curl.url_get(url.get(), which, &text, 0) == CURLUE_OK && text != nullptr) {
      value = text;
    }
    curl.free(text);
    return value;
  };
  const auto scheme = part(CURLUPART_SCHEME);
  return (scheme == "http" || scheme == "https") && !part(CURLUPART_HOST).empty();
}

} // namespace

ModelDescriptor ModelDescriptor::from_model_id(std::string id) {
  ModelDescriptor model;
  model.display_name = id;
  model.id = std::move(id);
  return model;
}

ProviderProfile ProviderProfile::hosted(ProviderProtocol protocol) {
  ProviderProfile profile;
  profile.protocol = protocol;
  profile.placement = ProviderPlacement::hosted;
  if (protocol == ProviderProtocol::anthropic) {
    profile.label = "Anthropic";
    profile.endpoint = "https://api.anthropic.com/v1";
  } else {
    profile.label = "OpenAI-compatible";
    profile.endpoint = "https://api.openai.com/v1";
  }
  profile.id = std::string(protocol_texts[static_cast<std::size_t>(protocol)]) + "-" + fresh_suffix();
  return profile;
}

ProviderProfile ProviderProfile::local_vllm() {
  ProviderProfile profile;
  profile.id = "local-vllm";
  profile.label = "This device (local)";
  profile.endpoint = "http://127.0.0.1:8000/v1";
  profile.protocol = ProviderProtocol::openai_compatible;
  profile.enabled = false;
  profile.placement = ProviderPlacement::local;
  return profile;
}

std::string ProviderProfile::display_label() const {
  for (const auto* text : {&label, &endpoint}) {
    if (auto trimmed = trim(*text); !trimmed.empty()) {
      return std::string(trimmed);
    }
  }
  return id;
}

bool ProviderProfile::is_local_vllm_candidate() const {
  return placement == ProviderPlacement::local;
}

std::optional<ConfigProblem> ProviderProfile::endpoint_problem() const {
  auto name = "\"" + display_label() + "\"";
  if (trim(endpoint).empty()) {
    return ConfigProblem{"provider " + name + " has no endpoint"};
  }
  auto web = is_web_endpoint(endpoint);
  if (!web) {
    return ConfigProblem{"the endpoint of provider " + name + " could not be checked: " + web.error()};
  }
  if (!*web) {
    return ConfigProblem{"provider " + name + " has an endpoint that is not an http or https URL with a host"};
  }
  return std::nullopt;
}

std::vector<ConfigProblem> ProviderConfig::validation_errors() const {
  std::vector<ConfigProblem> problems;
  auto problem = [&problems](std::string message) { problems.push_back({std::move(message)}); };
  for (auto at = providers.begin(); at != providers.end(); ++at) {
    const auto& profile = *at;
    auto name = "\"" + profile.display_label() + "\"";
    if (trim(profile.id).empty()) {
      problem("provider " + name + " has no id");
    } else if (std::ranges::find(providers.begin(), at, profile.id, &ProviderProfile::id) != at) {
      problem("more than one provider has the id \"" + profile.id + "\"");
    }
    if (trim(profile.label).empty()) {
      problem("provider " + name + " has no name");
    }
    if (auto endpoint = profile.endpoint_problem()) {
      problems.push_back(std::move(*endpoint));
    }
    if (profile.selected_model &&
        std::ranges::find(profile.models, *profile.selected_model, &ModelDescriptor::id) == profile.models.end()) {
      problem("provider " + name + " uses the model \"" + *profile.selected_model + "\", which it does not list");
    }
  }
  if (default_provider) {
    auto found = std::ranges::find(providers, *default_provider, &ProviderProfile::id);
    if (found == providers.end() || !found->enabled) {
      problem("the default provider \"" + *default_provider + "\" is not an enabled provider");
    }
  }
  return problems;
}

std::expected<ProviderConfig, std::string> parse_provider_config(const Json& section) {
  auto providers = sim::list_member(section, providers_key, service, "provider list", read_profile);
  if (!providers) {
    return std::unexpected(providers.error());
  }
  ProviderConfig config;
  config.providers = std::move(*providers);
  config.default_provider = sim::text_member(section, default_key);
  return config;
}

Json provider_config_json(const ProviderConfig& config) {
  Json providers = Json::array();
  for (const auto& profile : config.providers) {
    providers.push_back(profile_json(profile));
  }
  return Json{{providers_key, std::move(providers)},
              {default_key, config.default_provider ? Json(*config.default_provider) : Json()}};
}

ProviderConfig ProviderConfig::load() {
  auto section = sim::device().read(service, "load");
  auto config = section ? parse_provider_config(*section) : std::unexpected(section.error());
  if (!config) {
    ProviderConfig unreadable;
    unreadable.load_error = std::move(config.error());
    return unreadable;
  }
  return std::move(*config);
}

std::expected<void, std::string> ProviderConfig::save() const {
  if (load_error) {
    return std::unexpected("the stored provider configuration could not be read (" + *load_error +
                           "), so it is not replaced");
  }
  return sim::device().update(service, "save", [this](Json& section) -> sim::Result {
    Json stored = provider_config_json(*this);
    for (auto& [key, member] : stored.items()) {
      section[key] = std::move(member);
    }
    return {};
  });
}

ProviderProfile* ProviderConfig::find(std::string_view id) {
  auto found = std::ranges::find(providers, id, &ProviderProfile::id);
  return found == providers.end() ? nullptr : &*found;
}

void ProviderConfig::upsert(ProviderProfile profile) {
  if (auto* existing = find(profile.id)) {
    *existing = std::move(profile);
  } else {
    providers.push_back(std::move(profile));
  }
}

void ProviderConfig::remove(std::string_view id) {
  std::erase_if(providers, [id](const ProviderProfile& profile) { return profile.id == id; });
  if (default_provider == id) {
    default_provider.reset();
  }
}

} // namespace agent_provider_config
