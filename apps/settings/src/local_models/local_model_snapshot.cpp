/*
 * Parses the tool's JSON text into a LocalModelSnapshot or a single error, with no partial result.
 * Each record has a reader that lists its fields with their targets and hands the list to the
 * shared record reader; nested records are read through callbacks. Tagged objects take two passes:
 * read_tagged captures the object's text, read_tag finds its variant, and the fields of a variant
 * that has any are then read from that same text. Name tables tie words to enum values or variant
 * indices by position.
 */
#include "local_models/local_model_snapshot.hpp"

#include "json/record_reader.hpp"

#include <text_forms/json_nesting.hpp>

#include <array>
#include <functional>
#include <span>
#include <utility>

namespace settings {
namespace {

using json::Field;
using json::flag_field;
using json::into;
using json::Presence;
using json::Read;
using json::Reader;
using json::ReadError;
using json::text_field;

constexpr std::string_view tag_key = "state";
constexpr std::string_view nests_too_deeply = "the document nests too deeply";
// The position is the value: read_fit casts the index to HardwareFit, so the order must match the
// enumerators.
constexpr std::array<std::string_view, 4> fit_names = {"excellent", "good", "tight", "unsupported"};
// The switch in read_phase goes by these positions, 0 for "downloading" to 3 for "error"; a
// reordered name would select another variant.
constexpr std::array<std::string_view, 4> phase_names = {"downloading", "installing", "ready", "error"};
// Positions are the case numbers in read_setup_state, where the last one, 5, is reached through
// the default branch.
constexpr std::array<std::string_view, 6> setup_state_names = {
    "available", "queued", "staging", "restart_required", "active", "error"};

// The field writes through the reference when the record is read, so target has to outlive the
// field list.
Field bytes_field(std::string_view name, std::uint64_t& target) {
  return {name, Presence::required, into(target, &Reader::read_u64)};
}

template <class T> Field optional_number(std::string_view name, std::optional<T>& target, Read<T> (Reader::*read)()) {
  return {name, Presence::optional, json::optional_into(target, read)};
}

// The two flags may be absent without refusing the package, while both byte counts have to be
// there.
Read<void> read_package(Reader& reader, LocalModelPackage& package) {
  const std::array<Field, 11> fields = {{
      text_field("id", package.id),
      text_field("name", package.name),
      text_field("description", package.description),
      text_field("source", package.source),
      text_field("revision", package.revision),
      text_field("license", package.license),
      text_field("license_url", package.license_url),
      bytes_field("download_bytes", package.download_bytes),
      bytes_field("installed_bytes", package.installed_bytes),
      flag_field("vision", package.vision, Presence::defaulted),
      flag_field("face_recognition", package.face_recognition, Presence::defaulted),
  }};
  return json::read_record(reader, fields, "struct LocalModelPackage");
}

Read<void> read_endpoint(Reader& reader, LocalModelEndpoint& endpoint) {
  const std::array<Field, 2> fields = {{text_field("url", endpoint.url), text_field("model_id", endpoint.model_id)}};
  return json::read_record(reader, fields, "struct LocalModelEndpoint");
}

Read<void> read_fit(Reader& reader, HardwareFit& fit) {
  auto name = reader.read_identifier("enum HardwareFit");
  if (!name) {
    return std::unexpected(std::move(name.error()));
  }
  for (std::size_t i = 0; i < fit_names.size(); ++i) {
    // For "tight" the loop stops at index 2, which is HardwareFit::tight.
    if (fit_names[i] == *name) {
      fit = static_cast<HardwareFit>(i);
      return {};
    }
  }
  return std::unexpected(reader.fix_position(json::unknown_variant(*name, fit_names)));
}

// The memory and storage figures are 16-bit, so 65535 is the largest accepted and 65536 refuses
// the document. The accelerator's memory and the free storage may be missing and then stay empty.
Read<void> read_hardware(Reader& reader, HardwareRecommendation& hardware) {
  const std::array<Field, 6> fields = {{
      {"fit", Presence::required, [&](Reader& r) { return read_fit(r, hardware.fit); }},
      {"memory_gib", Presence::required, into(hardware.memory_gib, &Reader::read_u16)},
      text_field("accelerator", hardware.accelerator),
      optional_number("accelerator_memory_gib", hardware.accelerator_memory_gib, &Reader::read_u16),
      optional_number("free_storage_gib", hardware.free_storage_gib, &Reader::read_u16),
      text_field("reason", hardware.reason),
  }};
  return json::read_record(reader, fields, "struct HardwareRecommendation");
}

// The "state" word of a tagged object's text, as the index of its variant.
Read<std::size_t> read_tag(std::string_view content, std::span<const std::string_view> names) {
  // A separate reader walks the object's own text, so the outer reader keeps its place behind the
  // object.
  Reader reader(content);
  std::optional<std::string> tag;
  bool first = true;
  (void)reader.parse_whitespace();
  // Steps over the opening brace; read_tagged has already made sure that it is there.
  reader.eat_char();
  while (true) {
    auto key = reader.next_key(first);
    if (!key) {
      return std::unexpected(std::move(key.error()));
    }
    if (!*key) {
      break;
    }
    if (auto colon = reader.parse_object_colon(); !colon) {
      return std::unexpected(std::move(colon.error()));
    }
    // The tag may stand anywhere in the object, so other fields are passed over here and left to
    // the variant's own reading of the same text.
    if (**key != tag_key) {
      if (auto skipped = reader.ignore_value(); !skipped) {
        return std::unexpected(std::move(skipped.error()));
      }
      continue;
    }
    // The walk goes on to the end of the object after the tag is found, so
    // {"state":"ready","state":"error"} is refused instead of one of the two winning.
    if (tag) {
      return std::unexpected(json::duplicate_field(tag_key));
    }
    auto word = reader.read_identifier("variant identifier");
    if (!word) {
      return std::unexpected(std::move(word.error()));
    }
    tag = std::move(*word);
  }
  if (!tag) {
    return std::unexpected(json::missing_field(tag_key));
  }
  // The result is the position in the caller's table: "staging" among the setup states gives 2.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == *tag) {
      return i;
    }
  }
  return std::unexpected(json::unknown_variant(*tag, names));
}

// An object whose "state" names the variant, its fields beside the tag. The
// object is taken whole before its variant is read, so a failure inside it is
// placed where the object ends.
Read<void> read_tagged(Reader& reader,
                       std::string_view expected,
                       std::span<const std::string_view> names,
                       const std::function<Read<void>(std::size_t, std::string_view)>& read_variant) {
  const auto next = reader.parse_whitespace();
  if (!next) {
    return std::unexpected(reader.peek_error(json::message::eof_value));
  }
  if (*next != '{') {
    return std::unexpected(reader.peek_invalid_type(expected));
  }
  // Consumes the whole object, so the outer reader stands behind it whichever variant follows.
  auto content = reader.raw_value();
  if (!content) {
    return std::unexpected(std::move(content.error()));
  }
  // Positions inside the captured text count from the start of the object, not of the document, so
  // only the message is kept and the outer reader supplies the place.
  auto unplaced = [&reader](const ReadError& error) { return reader.fix_position(json::custom_error(error.message)); };
  auto index = read_tag(*content, names);
  if (!index) {
    return std::unexpected(unplaced(index.error()));
  }
  if (auto read = read_variant(*index, *content); !read) {
    return std::unexpected(unplaced(read.error()));
  }
  return {};
}

Read<void> read_phase(Reader& reader, LocalModelPhase& phase) {
  namespace phases = local_model_phase;
  // With {"state":"installing","message":"Unpacking","percent":40}, read_tag gives 1 and the text
  // is read again as Installing. The tag is then just an unknown field, which the record reader
  // skips.
  return read_tagged(
      reader, "internally tagged enum LocalModelPhase", phase_names, [&](std::size_t index, std::string_view text) {
        switch (index) {
        case 0: {
          phases::Downloading downloading;
          const std::array<Field, 2> fields = {{bytes_field("downloaded_bytes", downloading.downloaded_bytes),
                                                bytes_field("total_bytes", downloading.total_bytes)}};
          // The fields refer to the local downloading, so reading has to finish before it is moved
          // into phase. The move happens on failure too, but the returned error then discards the
          // whole snapshot.
          auto read = json::read_record_text(text, fields, "struct variant LocalModelPhase::Downloading");
          phase = std::move(downloading);
          return read;
        }
        case 1: {
          phases::Installing installing;
          // The percentage is limited only by its 8 bits: 101 to 255 are accepted, 256 is refused.
          const std::array<Field, 2> fields = {{text_field("message", installing.message),
                                                optional_number("percent", installing.percent, &Reader::read_u8)}};
          auto read = json::read_record_text(text, fields, "struct variant LocalModelPhase::Installing");
          phase = std::move(installing);
          return read;
        }
        // The flag and the endpoint are not compared, so a running model may come without an
        // endpoint and users of the value have to test for it.
        case 2: {
          phases::Ready ready;
          const std::array<Field, 2> fields = {
              {flag_field("running", ready.running, Presence::required),
               {"endpoint",
                Presence::optional,
                json::optional_into<LocalModelEndpoint>(ready.endpoint, read_endpoint)}}};
          auto read = json::read_record_text(text, fields, "struct variant LocalModelPhase::Ready");
          phase = std::move(ready);
          return read;
        }
        // Stands for index 3; read_tag has already refused words outside the table, so no other
        // value gets here.
        default: {
          phases::Error error;
          const std::array<Field, 1> fields = {{text_field("message", error.message)}};
          auto read = json::read_record_text(text, fields, "struct variant LocalModelPhase::Error");
          phase = std::move(error);
          return read;
        }
        }
      });
}

Read<void> read_setup_state(Reader& reader, AcceleratorSetupState& state) {
  namespace states = accelerator_setup_state;
  return read_tagged(reader,
                     "internally tagged enum AcceleratorSetupState",
                     setup_state_names,
                     [&](std::size_t index, std::string_view text) -> Read<void> {
                       switch (index) {
                       // The first five states carry no data, so the text is not read again and
                       // extra fields in the object have no effect.
                       case 0:
                         state = states::Available{};
                         return {};
                       case 1:
                         state = states::Queued{};
                         return {};
                       case 2:
                         state = states::Staging{};
                         return {};
                       case 3:
                         state = states::RestartRequired{};
                         return {};
                       case 4:
                         state = states::Active{};
                         return {};
                       default:
                         break;
                       }
                       states::Error error;
                       const std::array<Field, 1> fields = {{text_field("message", error.message)}};
                       auto read = json::read_record_text(text, fields, "struct variant AcceleratorSetupState::Error");
                       state = std::move(error);
                       return read;
                     });
}

Read<void> read_setup(Reader& reader, AcceleratorSetup& setup) {
  const std::array<Field, 2> fields = {{
      text_field("boot_pack_id", setup.boot_pack_id),
      {"status", Presence::required, [&](Reader& r) { return read_setup_state(r, setup.status); }},
  }};
  return json::read_record(reader, fields, "struct AcceleratorSetup");
}

Read<void> read_installed_model(Reader& reader, InstalledLocalModel& model) {
  const std::array<Field, 2> fields = {{
      {"package", Presence::required, [&](Reader& r) { return read_package(r, model.package); }},
      {"phase", Presence::required, [&](Reader& r) { return read_phase(r, model.phase); }},
  }};
  return json::read_record(reader, fields, "struct InstalledLocalModel");
}

Read<void> read_models(Reader& reader, std::vector<InstalledLocalModel>& models) {
  return json::read_sequence(reader, [&models](Reader& element) -> Read<void> {
    InstalledLocalModel model;
    auto read = read_installed_model(element, model);
    // Appended even when reading failed; the error is returned next, and the partly filled list is
    // dropped with the snapshot.
    models.push_back(std::move(model));
    return read;
  });
}

} // namespace

json::Read<LocalModelSnapshot> read_local_model_snapshot(std::string_view text) {
  // Depth is tested on the raw text before parsing begins, so excessive nesting is refused even
  // inside fields that would be skipped.
  if (text_forms::json_nests_too_deep(text)) {
    return std::unexpected(json::custom_error(std::string(nests_too_deeply)));
  }
  LocalModelSnapshot snapshot;
  // The targets and callbacks refer to snapshot, so it has to stay in place until read_record_text
  // has returned.
  const std::array<Field, 4> fields = {{
      {"hardware", Presence::required, [&](Reader& r) { return read_hardware(r, snapshot.hardware); }},
      {"recommendation",
       Presence::optional,
       json::optional_into<LocalModelPackage>(snapshot.recommendation, read_package)},
      {"models", Presence::defaulted, [&](Reader& r) { return read_models(r, snapshot.models); }},
      {"accelerator_setup",
       Presence::optional,
       json::optional_into<AcceleratorSetup>(snapshot.accelerator_setup, read_setup)},
  }};
  if (auto read = json::read_record_text(text, fields, "struct LocalModelSnapshot"); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return snapshot;
}

} // namespace settings
