/*
 * Picks the probe for an account by its type id and supplies the trust anchors it runs with. A
 * shared prober takes an account and its secret, builds its settings on first use and passes all
 * three to the dispatch function, which hands them to the IMAP or the DAV probe or answers with a
 * failure text. The production settings come from the compiled anchors, decoded from base64 to
 * DER.
 */
#include "account_probe/account_prober.hpp"
#include "account_probe/probes.hpp"
#include "account_probe/trust_anchors.hpp"

#include <openssl_library/openssl_library.hpp>

#include <functional>
#include <mutex>

namespace settings {

namespace {

// Four characters give three bytes, less the padding: "AAECAw==" has 8 characters, the decoder
// reports 6 bytes, two of them are padding, and 4 remain.
std::string decode_base64(std::string_view text) {
  auto crypto = openssl_library::crypto();
  if (!crypto) {
    return {};
  }
  std::string bytes(3 * (text.size() / 4), '\0');
  int length = (*crypto)->decode_base64(reinterpret_cast<unsigned char*>(bytes.data()),
                                        reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()));
  if (length < 0) {
    return {};
  }
  // OpenSSL's block decoder counts the padding as zero bytes.
  std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  bytes.resize(static_cast<std::size_t>(length) - padding);
  return bytes;
}

// Makes its settings on its first probe, once, from any thread: decoding the
// production anchors opens OpenSSL, which a start that probes nothing should
// not map.
class SettingsProber final : public AccountProber {
public:
  explicit SettingsProber(std::function<ProbeSettings()> make) : make(std::move(make)) {}
  ProbeResult probe(const accounts::Account& account, std::string_view secret) const override {
    // Concurrent first probes wait here until the settings exist, then read them without a lock,
    // as nothing changes them later. If making them throws, the flag stays unset and the next
    // probe tries again.
    std::call_once(made, [this] { settings = make(); });
    return probe_account(account, secret, settings);
  }

private:
  const std::function<ProbeSettings()> make;
  mutable std::once_flag made;
  mutable ProbeSettings settings;
};

} // namespace

ProbeSettings production_probe_settings() {
  ProbeSettings settings;
  for (std::string_view anchor : compiled_trust_anchors()) {
    settings.anchors.push_back(decode_base64(anchor));
  }
  return settings;
}

ProbeResult probe_account(const accounts::Account& account, std::string_view secret, const ProbeSettings& settings) {
  const std::string& type = account.type_id;
  if (type == "email") {
    return probe_imap(account, secret, settings);
  }
  if (type == "caldav" || type == "webdav" || type == "nextcloud") {
    return probe_dav(account, secret, settings);
  }
  return std::unexpected("unsupported account type");
}

ProbeResult probe_account(const accounts::Account& account, std::string_view secret) {
  // Decodes the anchors anew on each call, unlike the shared prober.
  return probe_account(account, secret, production_probe_settings());
}

SharedAccountProber production_account_prober() {
  return std::make_shared<SettingsProber>(production_probe_settings);
}

SharedAccountProber make_account_prober(ProbeSettings settings) {
  return std::make_shared<SettingsProber>([settings = std::move(settings)] { return settings; });
}

} // namespace settings
