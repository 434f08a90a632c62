// The hotspot form, mobile broadband and enterprise Wi-Fi against the
// simulated device: what each form sends, what the page shows, and that
// every password and PIN field is empty after its press.

#include "network_fixture.hpp"

#include "actions/state_values.hpp"
#include "state/local_state.hpp"

#include <kavo_ui/pango_text.hpp>
#include <kavo_ui/render.hpp>
#include <kavo_ui/theme.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/container.hpp>
#include <kavo_ui/widgets/qr_widget.hpp>

#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace settings::panes {
namespace {

using testing::DrivenPane;
using testing::Json;
using testing::NetworkDevice;
using testing::shows;
using testing::value_after;

// ASSERT_TRUE returns from this helper alone, so after a failed put the calling test carries on
// with the old value. It also means the helper has to return void.
void record_value(DrivenPane& p, std::string_view key, kavo_ui::ScalarValue value) {
  ASSERT_TRUE(p.pane.own_document().put(kavo_ui::ObjId::root(), key, std::move(value)));
}
// Plain fields are written straight into the pane's document. Secrets take the other route,
// through type_secret and the widget, and are read back from a buffer by secret_text.
void type_text(DrivenPane& p, std::string_view key, std::string_view text) {
  put_text_object(p.pane.own_document(), key, text);
}
// Types into the masked field with this widget id, as a person does.
void type_secret(DrivenPane& p, const std::string& id, std::string_view text) {
  // The page is kept in a local because field points into it. Text inserted here outlives the
  // page, so a later press finds it, and a second call adds to what is already in the field.
  auto page = p.pane.fresh_page();
  auto* field = kavo_test::find_widget<kavo_ui::TextInput>(*page, id);
  ASSERT_NE(field, nullptr) << id;
  field->insert(text);
}
std::string secret_text(const DrivenPane& p, const std::string& id) {
  auto buffer = p.password_buffer(id);
  return buffer ? buffer->get() : std::string("<no field>");
}
// The result points into the page, so a caller that dereferences it must hold the page in a
// variable. Comparing it with nullptr works on a temporary page too.
const kavo_ui::QrWidget* shown_qr(const kavo_ui::Widget& page) {
  return kavo_test::find_control<kavo_ui::QrWidget>(page, kavo_ui::QrWidget::default_id);
}

// The hotspot form filled and applied.
struct HotspotForm {
  std::string name;
  std::string band;
  std::string password;
};
// Each field goes in the way the pane reads it: the name as a text object, the band as a plain
// value and the password through its widget. Because type_secret appends, filling the same pane
// twice would join the two passwords.
void fill(DrivenPane& p, const HotspotForm& form) {
  type_text(p, network_keys::hotspot_ssid, form.name);
  record_value(p, network_keys::hotspot_band, form.band);
  type_secret(p, "network.hotspot.password", form.password);
}

TEST(NetworkHotspot, ApplyingTheFormConfiguresAndStartsTheHotspot) {
  const struct {
    // The cases fix the mapping from label to band number: "2.4 GHz" gives 1, "5 GHz" gives 2, and
    // both "Automatic" and the unlisted "6 GHz" give 0. An empty name is replaced by "Kavo
    // Hotspot".
    HotspotForm form;
    std::string ssid;
    int band;
  } cases[] = {
      {{"", "Automatic", "lanterns-at-dusk"}, "Kavo Hotspot", 0},
      {{"Harbour Share", "2.4 GHz", "north-light-studio"}, "Harbour Share", 1},
      {{"Harbour Share", "5 GHz", "north-light-studio"}, "Harbour Share", 2},
      {{"Harbour Share", "6 GHz", "north-light-studio"}, "Harbour Share", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form.band + " / " + c.form.name);
    NetworkDevice device;
    device.edit_network([](Json& n) {
      // The second client has no signal_dbm on purpose, which is what leads to "signal unknown"
      // below, while the first gives "-52 dBm".
      n["hotspot_clients"] = Json::parse(R"([{"label": "Pixel 8", "signal_dbm": -52}, {"label": "Tablet"}])");
    });
    // A call to set_hotspot would now fail with this text, so the success status below also shows
    // that the form reaches the device by another call.
    device.fault("set_hotspot", "must not be called");
    DrivenPane p;
    p.sync();
    fill(p, c.form);
    p.press(network_keys::hotspot_apply);
    // This sync handles the press and leaves the worker waiting, so the device must still be
    // unchanged. Only settle() lets the worker run and its result reach the page.
    p.sync();
    EXPECT_EQ(device.network()["radio"]["hotspot"], false) << "the worker configures it";
    p.settle();
    auto network = device.network();
    // The whole object is compared, so a surplus or missing key fails the test as well as a wrong
    // value.
    EXPECT_EQ(network["hotspot"], Json({{"ssid", c.ssid}, {"band", c.band}, {"password", c.form.password}}));
    EXPECT_EQ(network["radio"]["hotspot"], true);
    EXPECT_EQ(p.pane.shown_status(), "Hotspot is active.");
    EXPECT_EQ(read_state_bool(p.pane.own_document(), kavo_ui::ObjId::root(), network_keys::hotspot), true);
    auto texts = p.texts();
    EXPECT_TRUE(shows(texts, "Active"));
    EXPECT_EQ(value_after(texts, "Connected devices"), "2");
    EXPECT_EQ(value_after(texts, "Pixel 8"), "-52 dBm");
    EXPECT_EQ(value_after(texts, "Tablet"), "signal unknown");
  }
}

TEST(NetworkHotspot, AnInvalidFormIsReportedAndTheQrCodeFollowsItsButton) {
  NetworkDevice device;
  DrivenPane p;
  p.sync();
  // "short" has 5 characters, under the minimum of 8. The form is refused before anything reaches
  // the device, which is why its network has no "hotspot" entry afterwards.
  fill(p, {"Kavo", "Automatic", "short"});
  p.press(network_keys::hotspot_apply);
  p.settle();
  const std::string invalid = "the hotspot password must be 8 to 63 printable ASCII characters";
  EXPECT_EQ(p.pane.shown_status(), invalid);
  EXPECT_FALSE(device.network().contains("hotspot"));
  // With the password still invalid, the button must report the error and keep its "Share QR"
  // label instead of drawing a code.
  p.press(network_keys::hotspot_qr);
  p.sync();
  auto texts = p.texts();
  EXPECT_TRUE(shows(texts, invalid)) << "shown in the Wi-Fi card";
  EXPECT_EQ(shown_qr(*p.pane.fresh_page()), nullptr);
  EXPECT_TRUE(shows(texts, "Share QR"));

  // The refused "short" is still in the field, so these 16 characters bring it to 21, inside the
  // range of 8 to 63. The code's content below proves that both parts are there.
  type_secret(p, "network.hotspot.password", "-and-long-enough");
  p.press(network_keys::hotspot_qr);
  p.sync();
  auto page = p.pane.fresh_page();
  ASSERT_NE(shown_qr(*page), nullptr);
  EXPECT_EQ(shown_qr(*page)->content(), "WIFI:T:WPA;S:Kavo;P:short-and-long-enough;;");
  texts = p.texts();
  EXPECT_TRUE(shows(texts, "Scan to join. The QR code contains the hotspot password."));
  EXPECT_TRUE(shows(texts, "Hide QR"));
  // The same button hides the code again, and the warning about the password has to go with it.
  p.press(network_keys::hotspot_qr);
  p.sync();
  EXPECT_EQ(shown_qr(*p.pane.fresh_page()), nullptr);
  EXPECT_FALSE(shows(p.texts(), "Scan to join. The QR code contains the hotspot password."));
}

// The code as drawn on the page, read back by a QR reader.
TEST(NetworkHotspot, TheDrawnQrCodeDecodesToTheNetwork) {
  const std::filesystem::path reader = "/usr/bin/zbarimg";
  if (!std::filesystem::exists(reader)) {
    // scripts/test installs zbar-tools with the project's other packages.
    GTEST_SKIP() << "zbarimg is not installed";
  }
  NetworkDevice device;
  DrivenPane p;
  p.sync();
  // Semicolon and colon are separators in the WIFI: text format. Both the name and the password
  // contain one, so the reader's output shows whether they were escaped with a backslash.
  fill(p, {"Cafe;Bar", "Automatic", "pass:word"});
  p.press(network_keys::hotspot_qr);
  p.sync();
  auto page = p.pane.fresh_page();
  const auto* qr = shown_qr(*page);
  ASSERT_NE(qr, nullptr);

  kavo_ui::PangoTextMeasurer measurer;
  kavo_ui::Theme theme = kavo_ui::Theme::dark();
  // The code is drawn alone, from the content of the one on the page. Padding of 16 on each side
  // leaves at most 240 - 2 * 16 = 208 for it, and on the white background that padding is the
  // light margin a QR reader needs.
  kavo_ui::Container root = kavo_ui::Container::with_child(kavo_ui::boxed(kavo_ui::QrWidget(qr->content())))
                                .with_padding(kavo_ui::Edges::all(16));
  kavo_ui::LayoutTree tree;
  kavo_ui::WidgetRegistry registry;
  kavo_ui::LayoutContext context(1.0F, measurer);
  kavo_ui::NodeId node = root.build_layout(tree, context, registry);
  // The order matters: build_layout creates the nodes, compute_layout sizes them, apply_layout
  // hands the results to the widgets, and only then can they be drawn in place.
  ASSERT_TRUE(tree.compute_layout(node, kavo_ui::Size{240, 240}, measurer).has_value());
  root.apply_layout(tree, node, 0, 0);
  kavo_ui::Scene scene;
  kavo_ui::TextRenderer text(scene, measurer);
  root.draw_with_presence(scene, kavo_ui::Affine::identity(), text, theme, kavo_ui::PaintContext{});
  auto image = kavo_ui::render_scene(scene, kavo_ui::RenderOptions{240, 240, 1.0, kavo_ui::Color::hex(0xFFFFFF)});
  ASSERT_TRUE(image.has_value()) << image.error();
  // The directory has to live until the reader has finished with the picture, so it is declared in
  // the test's own scope.
  kavo_test::TempDir dir;
  const auto png = dir / "hotspot-qr.png";
  ASSERT_TRUE(kavo_ui::write_png(*image, png).has_value());

  // The path is quoted because popen passes the command to a shell. With --raw the reader prints
  // the decoded text without the symbol type in front of it.
  const std::string command = reader.string() + " --quiet --raw '" + png.string() + "'";
  FILE* run = popen(command.c_str(), "r");
  ASSERT_NE(run, nullptr);
  std::string decoded;
  std::array<char, 256> chunk{};
  // fread returns 0 at the end of the output, which ends the loop. The chunk is not
  // null-terminated, so exactly the number of bytes read is appended.
  while (auto read = std::fread(chunk.data(), 1, chunk.size(), run)) {
    decoded.append(chunk.data(), read);
  }
  // pclose waits for the reader and returns its exit status, which is not 0 when no code was
  // found. The newline at the end of the expected text is the reader's own.
  EXPECT_EQ(pclose(run), 0);
  EXPECT_EQ(decoded, "WIFI:T:WPA;S:Cafe\\;Bar;P:pass\\:word;;\n");
}

// A device with mobile broadband hardware and the SIMs given.
void with_mobile(NetworkDevice& device, const Json& sims) {
  device.edit([&](Json& d) {
    // The hardware flag and the SIMs are separate parts of the document, so a device can have a
    // modem and no SIM. Passing an empty array gives exactly that.
    d["network"]["radio"]["mobile_present"] = true;
    d["modem"]["sims"] = sims;
  });
}

// The PINs differ so that a test can tell which SIM was addressed: 4321 opens only the first and
// 1111 only the second.
const Json two_sims = Json::parse(R"([
  {"identifier": "/sim/0", "label": "Northwind · 1234", "pin": "4321", "locked": true},
  {"identifier": "/sim/1", "label": "Fabrikam · 9876", "pin": "1111", "locked": true}])");

TEST(NetworkMobile, UnlockingTakesThePinOutOfItsFieldWhateverTheOutcome) {
  const struct {
    const char* name;
    Json sims;
    // Without a value no choice is recorded at all. A label that matches no SIM, such as "Gone ·
    // 0000", falls back to the first one, so PIN 4321 gives the flags {false, true}.
    std::optional<std::string> chosen;
    std::string pin;
    std::string status;
    // The SIMs' locked flags afterwards.
    std::vector<bool> locked;
  } cases[] = {
      {"the chosen SIM", two_sims, "Fabrikam · 9876", "1111", "SIM unlocked.", {true, false}},
      {"a stale label unlocks the first SIM", two_sims, "Gone · 0000", "4321", "SIM unlocked.", {false, true}},
      {"a wrong PIN",
       two_sims,
       std::nullopt,
       "0000",
       "Could not configure SIM: the SIM PIN was not accepted",
       {true, true}},
      {"no SIM", Json::array(), std::nullopt, "4321", "Could not configure SIM: No SIM is available", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkDevice device;
    with_mobile(device, c.sims);
    if (c.sims.empty()) {
      // With no SIM the pane has to stop by itself. If it called the modem, this fault's text
      // would take the place of "No SIM is available" in the status.
      device.edit([](Json& d) { d["faults"]["modem.unlock_mobile_sim_on"] = "the modem must not be called"; });
    }
    DrivenPane p;
    p.sync();
    if (c.chosen) {
      record_value(p, network_keys::mobile_sim, *c.chosen);
    }
    type_secret(p, "network.mobile.pin", c.pin);
    p.press(network_keys::mobile_unlock);
    // After this sync the unlock is started but its worker is held back, so the checks see the
    // progress text and the field already empty. The second check after settle() makes sure the
    // outcome does not put the PIN back.
    p.sync();
    EXPECT_EQ(p.pane.shown_status(), "Unlocking SIM…");
    EXPECT_EQ(secret_text(p, "network.mobile.pin"), "") << "emptied before the worker starts";
    p.settle();
    EXPECT_EQ(p.pane.shown_status(), c.status);
    EXPECT_EQ(secret_text(p, "network.mobile.pin"), "");
    std::vector<bool> locked;
    // The copy is held in a variable because the loop walks over a part of it. The flags are
    // collected in the order of the SIMs, to match the expected list.
    const auto document = device.document();
    for (const auto& sim : document["modem"]["sims"]) {
      locked.push_back(sim["locked"].get<bool>());
    }
    EXPECT_EQ(locked, c.locked);
  }
}

TEST(NetworkMobile, TheCardFollowsTheHardwareAndCreatesProfilesAsTyped) {
  NetworkDevice device;
  with_mobile(device, Json::array());
  DrivenPane p;
  p.sync();
  auto texts = p.texts();
  EXPECT_TRUE(shows(texts, "Mobile broadband"));
  // The match is on a whole text, not a part of one: "SIM" must be absent while "Unlock SIM" is on
  // the same page.
  EXPECT_FALSE(shows(texts, "SIM")) << "no SIM choice without a SIM";
  EXPECT_TRUE(shows(texts, "Unlock SIM"));
  EXPECT_NE(p.password_buffer("network.mobile.pin"), nullptr);

  type_text(p, network_keys::mobile_profile, "Northwind");
  p.press(network_keys::mobile_create);
  p.sync();
  EXPECT_EQ(p.pane.shown_status(), "Creating mobile profile…");
  p.settle();
  EXPECT_EQ(p.pane.shown_status(), "Mobile profile created.");
  // No access point name was typed, so the profile is stored with an empty one. Creating a profile
  // works without a SIM.
  EXPECT_EQ(device.network()["mobile_profiles"], Json::parse(R"([{"name": "Northwind", "apn": ""}])"));

  NetworkDevice with_sims;
  with_mobile(with_sims, two_sims);
  DrivenPane q;
  q.sync();
  EXPECT_TRUE(shows(q.texts(), "SIM"));
}

// The enterprise editor open, its fields typed, and "Save and connect".
struct EnterpriseForm {
  std::string method;
  // No value means that the key is removed from the document before connecting, which is then sent
  // as a null phase2.
  std::optional<std::string> phase2;
  std::string anonymous;
  std::string ca;
  std::string client_cert;
  std::string private_key;
};

// Returns the profile saved last, or null when none was saved, and hands the final status back
// through the reference. Checks in here use EXPECT because ASSERT cannot return from a function
// with a result.
Json connect_enterprise(NetworkDevice& device, DrivenPane& p, const EnterpriseForm& form, std::string& status) {
  p.sync();
  p.press(network_keys::enterprise_editor);
  p.sync();
  type_text(p, network_keys::enterprise_profile, "Campus");
  type_text(p, network_keys::enterprise_ssid, "eduroam");
  type_text(p, network_keys::enterprise_identity, "ada@campus.example");
  type_text(p, network_keys::enterprise_anonymous, form.anonymous);
  type_text(p, network_keys::enterprise_ca, form.ca);
  type_text(p, network_keys::enterprise_client_cert, form.client_cert);
  type_text(p, network_keys::enterprise_private_key, form.private_key);
  record_value(p, network_keys::enterprise_method, form.method);
  if (form.phase2) {
    record_value(p, network_keys::enterprise_phase2, *form.phase2);
  } else {
    // The removal must succeed, so opening the editor has already put a value there. Leaving it in
    // place would send that value instead of none.
    EXPECT_TRUE(p.pane.own_document().remove(kavo_ui::ObjId::root(), network_keys::enterprise_phase2));
  }
  type_secret(p, "network.enterprise.password", "correct horse");
  p.press(network_keys::enterprise_connect);
  p.sync();
  EXPECT_EQ(p.pane.shown_status(), "Connecting to enterprise Wi-Fi…");
  EXPECT_EQ(secret_text(p, "network.enterprise.password"), "");
  p.settle();
  EXPECT_EQ(secret_text(p, "network.enterprise.password"), "");
  status = p.pane.shown_status().value_or("");
  // A refused form leaves no "enterprise_profiles" key on a new device. The empty array as default
  // turns that into the null result instead of an exception.
  auto saved = device.network().value("enterprise_profiles", Json::array());
  return saved.empty() ? Json() : saved.back();
}

TEST(NetworkEnterprise, TheFormIsSentAsTheConfiguration) {
  const struct {
    const char* name;
    EnterpriseForm form;
    std::string status;
    // Only the fields named here are compared. A null in place of the object means that the form
    // must be refused and nothing saved.
    Json sent;
  } cases[] = {
      {"PEAP with MSCHAPv2 in lower case",
       {"PEAP", "MSCHAPv2", "", "/etc/ssl/certs/campus-ca.pem", "", ""},
       "Enterprise Wi-Fi connected.",
       {{"method", 0}, {"phase2", "mschapv2"}, {"anonymous_identity", nullptr}, {"client_certificate", nullptr}}},
      {"TTLS with an anonymous identity of spaces",
       {"TTLS", "PAP", "   ", "/etc/ssl/certs/campus-ca.pem", "", ""},
       "Enterprise Wi-Fi connected.",
       {{"method", 1}, {"phase2", "pap"}, {"anonymous_identity", nullptr}, {"client_certificate", nullptr}}},
      {"TLS with its keys",
       {"TLS", "MSCHAPv2", "anon", "/etc/ssl/certs/campus-ca.pem", "/home/ada/cert.pem", "/home/ada/key.pem"},
       "Enterprise Wi-Fi connected.",
       {{"method", 2},
        {"phase2", "mschapv2"},
        {"anonymous_identity", "anon"},
        {"client_certificate", "/home/ada/cert.pem"}}},
      {"an unknown method is PEAP",
       {"LEAP", std::nullopt, "", "/etc/ssl/certs/campus-ca.pem", "", ""},
       "Enterprise Wi-Fi connected.",
       {{"method", 0}, {"phase2", nullptr}, {"anonymous_identity", nullptr}, {"client_certificate", nullptr}}},
      {"TLS whose client certificate is spaces",
       {"TLS", "MSCHAPv2", "", "/etc/ssl/certs/campus-ca.pem", "  ", "/home/ada/key.pem"},
       "Could not configure enterprise Wi-Fi: TLS needs both a client certificate and a private key",
       nullptr},
      {"a blank CA path",
       {"PEAP", "MSCHAPv2", "", "", "", ""},
       "Could not configure enterprise Wi-Fi: an absolute CA certificate path is required",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkDevice device;
    DrivenPane p;
    std::string status;
    auto saved = connect_enterprise(device, p, c.form, status);
    EXPECT_EQ(status, c.status);
    if (c.sent.is_null()) {
      EXPECT_TRUE(saved.is_null());
      continue;
    }
    for (const auto& [field, value] : c.sent.items()) {
      // Reading a missing key from this non-const object gives null, so an expected null matches
      // an absent field as well as one stored as null.
      EXPECT_EQ(saved[field], value) << field;
    }
    EXPECT_EQ(saved["ssid"], "eduroam");
    EXPECT_EQ(saved["with_password"], true);
  }
}

TEST(NetworkEnterprise, OneChooserAtATimeAndAnEndWithoutAnswerFreesIt) {
  NetworkDevice device;
  device.edit([](Json& d) { d["portal"]["file_chooser"] = {{"chosen", {"/etc/ssl/certs/campus-ca.pem"}}}; });
  DrivenPane p;
  p.sync();
  p.press(network_keys::enterprise_editor);
  p.sync();
  p.press(network_keys::enterprise_ca_choose);
  p.sync();
  // The first chooser's worker is still waiting at this point, so the second press must not add
  // another. The single title recorded by the device confirms it after settle().
  p.press(network_keys::enterprise_ca_choose);
  p.sync();
  EXPECT_EQ(p.workers->waiting(), 1u) << "two quick presses open one chooser";
  p.settle();
  EXPECT_EQ(device.document()["portal"]["chooser_titles"], Json({"Choose organization CA certificate"}));
  EXPECT_EQ(read_state_text(p.pane.own_document(), kavo_ui::ObjId::root(), network_keys::enterprise_ca),
            "/etc/ssl/certs/campus-ca.pem");
  EXPECT_EQ(p.pane.shown_status(), "CA certificate selected.");

  // From here a worker ends without delivering a result. The first sync starts the chooser and the
  // second notices that no answer came.
  p.pane.use_workers(WorkerStarter::dropping_results());
  p.press(network_keys::enterprise_ca_choose);
  p.sync();
  p.sync();
  EXPECT_EQ(p.pane.shown_status(), "Could not choose certificate: the file chooser ended without an answer.");
  // The held workers are put back so that waiting() counts again. A chooser still marked as open
  // would swallow this press and leave the count at 0.
  p.pane.use_workers(WorkerStarter::holding(p.workers));
  p.press(network_keys::enterprise_ca_choose);
  p.sync();
  EXPECT_EQ(p.workers->waiting(), 1u) << "the next press opens a new chooser";
}

} // namespace
} // namespace settings::panes
