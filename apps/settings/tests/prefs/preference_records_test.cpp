/*
 * Pins down the JSON form of the preference records, both ways. Decoding takes an object or an
 * array, fills in defaults for optional members and gives nothing when a required member is
 * missing or a value does not fit. Encoding writes the members in a fixed order and refuses values
 * that JSON could not give back. The tests go from single decoding cases, through exact output, to
 * full round trips by way of the pretty-printed text, so a change to a member's name, order,
 * default or range shows up here.
 */
#include "prefs/preference_records.hpp"

#include "prefs/pretty_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::ordered_json;
using namespace settings;

// Only the record's rules are under test: a text that is not JSON makes parse throw instead of
// giving an empty result.
template <class R> std::optional<R> decode(const std::string& text) {
  return decode_record<R>(ordered_json::parse(text));
}

// Puts an encoding error into the returned text, so a failed comparison shows the reason instead
// of dereferencing a missing value.
template <class R> std::string compact(const R& record) {
  auto json = encode_record(record);
  return json ? json->dump() : "error: " + json.error();
}

// One decoding case: the JSON given for a record, and what a caller sees.
struct DecodeCase {
  // Printed when the case fails; the cases share one loop, so it is what tells them apart.
  std::string name;
  // True when the record behaves as the name says, which for a refusal means that decoding gave
  // nothing.
  std::function<bool()> holds;
};

TEST(PreferenceRecords, DecodesOrFailsAsStored) {
  const std::vector<DecodeCase> cases = {
      {"audio without its required switches fails", [] { return !decode<AudioPrefs>(R"({"balance": 0.25})"); }},
      {"audio takes the missing values of optional members",
       [] {
         // Just the three required switches are given. The balance falls back to 0.5 and the
         // device stays absent.
         auto audio = decode<AudioPrefs>(R"({"event_sounds": false, "chat_join": true, "chat_leave": true})");
         return audio && !audio->event_sounds && audio->balance == 0.5F && !audio->output_device;
       }},
      {"power takes the missing values beside its two required members",
       [] {
         // Both given values differ from the defaults (true and 10), so they must come from the
         // text; comparing whole records checks the other members as well.
         auto power = decode<PowerPrefs>(R"({"auto_suspend": false, "blank_minutes": 3})");
         PowerPrefs want;
         want.auto_suspend = false;
         want.blank_minutes = 3;
         return power == want;
       }},
      {"power without blank_minutes fails", [] { return !decode<PowerPrefs>(R"({"auto_suspend": true})"); }},
      {"an integer where a float is expected is a float",
       [] {
         // The reverse does not hold: 2 is taken for a float, but 2.0 is refused for an integer in
         // the cases below.
         auto display = decode<DisplayPrefs>(R"({"auto_brightness": true, "night_light": true, "scale": 2})");
         return display && display->scale == 2.0 && display->night_light_temperature == 3700;
       }},
      {"a fraction for an integer fails", [] { return !decode<AccessibilityPrefs>(R"({"cursor_size": 32.5})"); }},
      {"a whole fraction for an integer fails", [] { return !decode<AccessibilityPrefs>(R"({"cursor_size": 2.0})"); }},
      {"a negative integer fails", [] { return !decode<AccessibilityPrefs>(R"({"cursor_size": -1})"); }},
      {"an integer past the member's range fails",
       [] { return !decode<AccessibilityPrefs>(R"({"magnifier_zoom": 256})"); }},
      {"the largest value of a member's range is kept",
       [] {
         // This is 2^63 - 1, the top of the signed 64-bit range; the next case is one higher and
         // must fail rather than wrap to a negative time.
         auto rule = decode<AppNotificationRule>(R"({"muted_until": 9223372036854775807})");
         return rule && rule->muted_until == std::numeric_limits<std::int64_t>::max();
       }},
      {"a mute time past the signed range fails",
       [] { return !decode<AppNotificationRule>(R"({"muted_until": 9223372036854775808})"); }},
      {"a mute time before the epoch is kept",
       [] {
         // The mute time is signed, unlike cursor_size, which refuses -1.
         auto rule = decode<AppNotificationRule>(R"({"muted_until": -5})");
         return rule && rule->muted_until == -5;
       }},
      {"a fraction for a mute time fails", [] { return !decode<AppNotificationRule>(R"({"muted_until": 5.5})"); }},
      {"an enumeration name outside the list fails",
       [] { return !decode<AccessibilityPrefs>(R"({"color_filter": "sepia"})"); }},
      {"enumeration names are case sensitive", [] { return !decode<Locale>(R"({"currency": "usd"})"); }},
      {"an enumeration in its tagged form is accepted",
       [] {
         // A name may also come as an object with that name as its single key and null as its
         // value. The two required members are given so that nothing else can decide the result.
         auto power =
             decode<PowerPrefs>(R"({"auto_suspend": true, "blank_minutes": 1, "lid_close_action": {"lock": null}})");
         return power && power->lid_close_action == PowerAction::lock;
       }},
      {"a tagged enumeration with a value fails", [] { return !decode<Locale>(R"({"time_format": {"H12": 1}})"); }},
      {"a tagged enumeration with two names fails",
       [] { return !decode<Locale>(R"({"time_format": {"H12": null, "H24": null}})"); }},
      {"a boolean member refuses 1", [] { return !decode<NotificationPrefs>(R"({"show_badges": 1})"); }},
      {"a text member refuses a number", [] { return !decode<InputPrefs>(R"({"keyboard_layout": 1})"); }},
      {"a list member refuses a text", [] { return !decode<InputPrefs>(R"({"keyboard_layouts": "us"})"); }},
      {"null for an optional member is absent",
       [] {
         // Null means absent for optional members only; the next case shows a plain float refusing
         // it.
         auto input = decode<InputPrefs>(R"({"touchpad_pointer_speed": null, "compose_key": null})");
         return input && !input->touchpad_pointer_speed && !input->compose_key;
       }},
      {"null for a float member fails", [] { return !decode<InputPrefs>(R"({"pointer_speed": null})"); }},
      {"a number too large for single precision fails",
       [] {
         // The largest single-precision value is about 3.4e38, so 1e39 would turn into infinity.
         // The required switches are present, which leaves the balance as the only cause of
         // failure.
         return !decode<AudioPrefs>(
             R"({"event_sounds": true, "chat_join": true, "chat_leave": true, "balance": 1e39})");
       }},
      {"updates without last_checked fails",
       [] { return !decode<UpdatePrefs>(R"({"auto": false, "channel": "Beta"})"); }},
      {"members the record does not have are ignored",
       [] {
         // The unknown "extra" is skipped whatever its type, so a file with additional members
         // still loads.
         auto updates = decode<UpdatePrefs>(R"({"auto": false, "channel": "Beta", "last_checked": "x", "extra": [1]})");
         return updates && !updates->auto_ && updates->channel == "Beta";
       }},
      {"an empty notifications object is the default with the 22:00 to 07:00 schedule",
       [] {
         // Times are minutes from midnight: 22 * 60 = 1320 and 7 * 60 = 420. The end is smaller
         // than the start because the schedule runs past midnight.
         auto notifications = decode<NotificationPrefs>("{}");
         return notifications == NotificationPrefs{} && notifications->focus.start_minute == 1320 &&
                notifications->focus.end_minute == 420 && !notifications->focus.enabled &&
                notifications->focus.weekdays == 0 && notifications->focus.allow_priority;
       }},
      {"a rule with only a null switch and a mute time keeps every other choice absent",
       [] {
         // For the optional switches the negation tests absence, not false; priority and
         // priority_contacts are plain booleans that default to false.
         auto rule = decode<AppNotificationRule>(R"({"banners": null, "muted_until": 1700000000})");
         return rule && !rule->banners && !rule->sounds && !rule->badges && !rule->previews && !rule->lock_screen &&
                !rule->cross_device && !rule->priority && !rule->priority_contacts && rule->muted_until == 1700000000;
       }},
      {"a nested record that fails fails the whole record",
       [] { return !decode<NotificationPrefs>(R"({"focus": {"start_minute": 70000}})"); }},
      {"per_app must be an object", [] { return !decode<NotificationPrefs>(R"({"per_app": []})"); }},
      {"a per_app key given twice keeps the later rule",
       [] {
         // The later rule replaces the earlier one whole and is not merged with it: priority is
         // false again although the first "org.mail" set it.
         auto notifications = decode<NotificationPrefs>(
             R"({"per_app": {"org.mail": {"priority": true}, "org.chat": {}, "org.mail": {"sounds": false}}})");
         // Comparing with false also demands presence, since an absent switch does not equal
         // false.
         return notifications && notifications->per_app.size() == 2 &&
                notifications->per_app.at("org.mail").sounds == false &&
                !notifications->per_app.at("org.mail").priority;
       }},
      {"the array form gives the members in order",
       [] {
         // Values are matched by position, and the members left over at the end take their
         // defaults: scale is the fourth and becomes 1.0.
         auto display = decode<DisplayPrefs>("[true, false, 5000]");
         return display && display->auto_brightness && !display->night_light &&
                display->night_light_temperature == 5000 && display->scale == 1.0;
       }},
      {"the array form with a missing required member fails", [] { return !decode<AudioPrefs>("[true, true]"); }},
      {"the array form longer than the record fails", [] { return !decode<UpdatePrefs>(R"([true, "a", "b", 1])"); }},
      {"the array form works for nested records",
       [] {
         // Six switches come first, then the focus record as an array of its own. Its fifth
         // member, allow_priority, is left out and stays true; so is per_app at the outer level.
         auto notifications = decode<NotificationPrefs>("[true, true, true, true, false, true, [true, 60, 120, 31]]");
         return notifications && notifications->do_not_disturb && notifications->focus.enabled &&
                notifications->focus.weekdays == 31 && notifications->focus.allow_priority;
       }},
      {"a record is neither a text nor null",
       [] { return !decode<Locale>(R"("USD")") && !decode<Locale>("null") && !decode<Locale>("7"); }},
  };
  // EXPECT rather than ASSERT, so one broken case does not hide those after it.
  for (const auto& c : cases) {
    EXPECT_TRUE(c.holds()) << c.name;
  }
}

// The texts are compared whole, so moving a member breaks them. That matters because the array
// form reads members by position. Absent values are written as null and not left out.
TEST(PreferenceRecords, WritesEveryMemberInOrder) {
  EXPECT_EQ(compact(AudioPrefs{}),
            R"({"event_sounds":true,"chat_join":true,"chat_leave":true,"output_device":null,)"
            R"("input_device":null,"balance":0.5,"mono_output":false})");
  PowerPrefs power;
  // Only this action is set to lock, so the text shows that it lands under lid_close_action and
  // not under one of the other two actions.
  power.lid_close_action = PowerAction::lock;
  EXPECT_EQ(compact(power),
            R"({"auto_suspend":true,"suspend_minutes":15,"saver_suspend_minutes":10,"balanced_suspend_minutes":15,)"
            R"("performance_suspend_minutes":30,"blank_minutes":10,"lock_minutes":5,"lid_close_action":"lock",)"
            R"("power_key_action":"suspend","low_battery_percent":15,"critical_battery_percent":5,)"
            R"("critical_action":"suspend"})");
  EXPECT_EQ(compact(UpdatePrefs{}), R"({"auto":true,"channel":"Stable","last_checked":"Never"})");
  EXPECT_EQ(compact(AppNotificationRule{}),
            R"({"banners":null,"sounds":null,"badges":null,"previews":null,"lock_screen":null,)"
            R"("cross_device":null,"priority":false,"priority_contacts":false,"muted_until":null})");
  EXPECT_EQ(compact(NotificationPrefs{}),
            R"({"do_not_disturb":false,"show_banners":true,"show_previews":true,"play_sounds":true,)"
            R"("show_on_lock_screen":false,"show_badges":true,"focus":{"enabled":false,"start_minute":1320,)"
            R"("end_minute":420,"weekdays":0,"allow_priority":true},"per_app":{}})");
  Locale locale;
  locale.currency = Currency::CHF;
  locale.time_format = HourCycle::H12;
  EXPECT_EQ(compact(locale),
            R"({"currency":"CHF","date_format":"ISO","time_format":"H12","measurement":"Metric",)"
            R"("number_style":"DecimalPoint","first_day_of_week":"Monday"})");
}

TEST(PreferenceRecords, WritesFloatsInTheirShortestForm) {
  AudioPrefs audio;
  // Widened to double, 0.7F is 0.699999988..., and those digits must not reach the file.
  audio.balance = 0.7F;
  auto text = pretty_json_text(*encode_record(audio));
  ASSERT_TRUE(text.has_value());
  // The comma is part of the search, so 0.7 followed by further digits would not match.
  EXPECT_NE(text->find("\"balance\": 0.7,"), std::string::npos) << *text;

  DisplayPrefs display;
  display.scale = 2.0;
  text = pretty_json_text(*encode_record(display));
  // The ".0" keeps a whole number recognisable as a float; scale is the last member, hence a line
  // end and no comma.
  EXPECT_NE(text->find("\"scale\": 2.0\n"), std::string::npos) << *text;

  // The single-precision value comes back exactly.
  auto back = decode_record<AudioPrefs>(ordered_json::parse(*pretty_json_text(*encode_record(audio))));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->balance, 0.7F);
}

// Bytes decide, not an alphabet: "O" (0x4F) sorts before "o" (0x6F), "org.a" before its extension
// "org.a.b", and the name that begins with 0xC3 comes last, which requires comparing bytes as
// unsigned.
TEST(PreferenceRecords, WritesPerAppInByteOrder) {
  NotificationPrefs notifications;
  for (const char* id : {"org.b", "Org.Z", "org.a", "\xc3\xa9t\xc3\xa9", "org.a.b"}) {
    notifications.per_app[id] = AppNotificationRule{};
  }
  auto json = encode_record(notifications);
  ASSERT_TRUE(json.has_value());
  std::vector<std::string> keys;
  // The JSON type keeps keys in the order they were put in, so this reads the order the encoder
  // wrote.
  for (const auto& [key, value] : (*json)["per_app"].items()) {
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Org.Z", "org.a", "org.a.b", "org.b", "\xc3\xa9t\xc3\xa9"}));
}

TEST(PreferenceRecords, RefusesValuesThatCouldNotBeReadBack) {
  AudioPrefs audio;
  // JSON has no form for NaN or infinity, and a null in its place would be refused by a float
  // member on the next read. The error names the member at fault.
  audio.balance = std::nanf("");
  EXPECT_EQ(encode_record(audio).error(), "balance is not a finite number");

  InputPrefs input;
  input.mouse_pointer_speed = std::numeric_limits<double>::infinity();
  EXPECT_EQ(encode_record(input).error(), "mouse_pointer_speed is not a finite number");

  input = InputPrefs{};
  // A byte 0xFF cannot occur in UTF-8. The error gives the position in the list counted from zero,
  // so the second layout is "keyboard_layouts.1".
  input.keyboard_layouts = {"us", "d\xff"};
  EXPECT_EQ(encode_record(input).error(), "keyboard_layouts.1 is not valid UTF-8 text");

  NotificationPrefs notifications;
  // Keys are checked as well as values; here the message names the map but not the key.
  notifications.per_app["bad\xc0"] = {};
  EXPECT_EQ(encode_record(notifications).error(), "per_app has a key that is not valid UTF-8 text");
}

TEST(PreferenceRecords, EveryRecordReadsBackWhatItWrites) {
  // Goes through the pretty-printed text and not just the JSON value, so escaping and number
  // formatting are covered too. A failed encode or decode gives false, since an empty result never
  // equals a record.
  auto round_trips = [](const auto& record) {
    using R = std::remove_cvref_t<decltype(record)>;
    auto json = encode_record(record);
    return json && decode_record<R>(ordered_json::parse(*pretty_json_text(*json))) == record;
  };
  // The input device is present but empty and must not come back as absent; 0.1F has no exact
  // binary form and tests the shortest float text.
  AudioPrefs audio{false, true, false, "alsa:out", "", 0.1F, true};
  DisplayPrefs display{true, true, 2700, 1.25};
  InputPrefs input;
  input.touchpad_natural_scroll = std::nullopt;
  input.touchpad_pointer_speed = 0.3;
  input.key_repeat_delay_ms = 0;
  // Together with the delay of 0 above, this covers both ends of an unsigned 32-bit member.
  input.key_repeat_rate_hz = std::numeric_limits<std::uint32_t>::max();
  input.keyboard_layouts = {"de", "us:colemak"};
  input.compose_key = "ralt";
  // Values are given by position, and the first seven numbers differ from each other, so two
  // swapped members would not go unnoticed.
  PowerPrefs power{false, 1, 2, 3, 4, 5, 6, PowerAction::ignore, PowerAction::lock, 20, 3, PowerAction::ignore};
  // The quotes and the line break have to be escaped in the text and restored on reading.
  UpdatePrefs updates{false, "Beta", "2024-01-01 \"noon\"\n"};
  AppearancePrefs appearance{"Light", true, true, 1.5, 0.00001};
  NotificationPrefs notifications;
  // 0 and 1439 are the first and the last minute of a day (23 * 60 + 59 = 1439).
  notifications.focus = {true, 0, 1439, 96, false};
  // Sounds is false while badges is absent; the two must stay distinct. The mute time does not fit
  // into 32 bits.
  notifications.per_app["org.mail"] = {true, false, std::nullopt, true, false, true, true, true, 1700000000000};
  AccessibilityPrefs accessibility;
  accessibility.color_filter = ColorFilter::grayscale_inverted;
  accessibility.switch_key_pair = SwitchKeyPair::digits12;
  accessibility.screen_reader_voice = ScreenReaderVoice::english_gb;
  // The largest zoom allowed; 256 is refused in the decoding cases above.
  accessibility.magnifier_zoom = 255;
  Locale locale{Currency::INR,
                DateFormat::Long,
                HourCycle::H12,
                Measurement::Imperial,
                NumberStyle::DecimalComma,
                FirstDayOfWeek::Saturday};
  EXPECT_TRUE(round_trips(audio));
  EXPECT_TRUE(round_trips(display));
  EXPECT_TRUE(round_trips(input));
  EXPECT_TRUE(round_trips(power));
  EXPECT_TRUE(round_trips(updates));
  EXPECT_TRUE(round_trips(appearance));
  EXPECT_TRUE(round_trips(notifications));
  EXPECT_TRUE(round_trips(accessibility));
  EXPECT_TRUE(round_trips(locale));
}

// The lookup by name is exact, so "sunday" gives nothing, in line with the decoder's refusal of
// "usd".
TEST(PreferenceRecords, EnumerationNames) {
  EXPECT_EQ(enum_name(ColorFilter::grayscale_inverted), "grayscale_inverted");
  EXPECT_EQ(enum_from_name<FirstDayOfWeek>("Sunday"), FirstDayOfWeek::Sunday);
  EXPECT_EQ(enum_from_name<FirstDayOfWeek>("sunday"), std::nullopt);
}

} // namespace
