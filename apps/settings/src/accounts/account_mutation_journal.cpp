/*
 * Makes a change that spans several files undoable by keeping a copy of the earlier state in one
 * journal file. A caller runs begin_account_mutation before its first write and
 * finish_account_mutation after its last; deleting the journal is the commit. Recovery plays the
 * journal back over the store, the statuses and the vault file and then clears it, and begin runs
 * it first. The functions share no state in memory, only the file, so a change cut short can still
 * be undone by a later process.
 */
#include "accounts/account_mutation_journal.hpp"

#include "json/record_reader.hpp"

#include <accounts/config_root.hpp>
#include <atomic_file/atomic_file.hpp>
#include <stored_file/stored_file.hpp>
#include <text_forms/errno_text.hpp>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

namespace settings {
namespace {

using json::Field;
using json::Presence;
using json::Read;
using json::Reader;

constexpr std::string_view no_config_dir = "no config dir";

std::expected<std::filesystem::path, std::string> vault_path() {
  auto root = accounts::config_root();
  if (!root) {
    return std::unexpected(std::string(no_config_dir));
  }
  return accounts::vault::vault_path_in(*root);
}

// A whole file; none when it does not exist, the reason of any other failure.
std::expected<std::optional<std::string>, std::string> read_whole(const std::filesystem::path& path) {
  auto bytes = stored_file::read(path);
  if (!bytes) {
    if (bytes.error().missing) {
      return std::optional<std::string>{};
    }
    return std::unexpected(std::move(bytes.error().message));
  }
  return std::optional<std::string>(std::move(*bytes));
}

// A member that the platform's own reader decodes from its raw JSON text.
template <class T, class Parse> Field raw_field(std::string_view name, T& target, Parse parse) {
  // The lambda holds a reference to target, so the record being filled must outlive the Field. The
  // parser's own error is wrapped by custom_error to fit Read<void>, and target is assigned only
  // once the parse has succeeded.
  return {name, Presence::required, [&target, parse](Reader& reader) -> Read<void> {
            auto raw = reader.raw_value();
            if (!raw) {
              return std::unexpected(std::move(raw.error()));
            }
            auto parsed = parse(*raw);
            if (!parsed) {
              return std::unexpected(json::custom_error(std::move(parsed.error())));
            }
            target = std::move(*parsed);
            return {};
          }};
}

// Appends one char for each array element, in order: [0,255] gives the two bytes 00 and FF.
// Nothing is cleared first, so bytes already in the target stay in front.
Read<void> read_bytes(Reader& reader, std::string& bytes) {
  return json::read_sequence(reader, [&bytes](Reader& element) -> Read<void> {
    auto byte = element.read_u8();
    if (!byte) {
      return std::unexpected(std::move(byte.error()));
    }
    bytes += static_cast<char>(*byte);
    return {};
  });
}

// Writes the recorded bytes back, or removes the vault file when the journal recorded none. A
// recorded vault of zero bytes is still a vault and is written as an empty file.
AccountResult restore_vault(const AccountMutationJournal& journal) {
  auto path = vault_path();
  if (!path) {
    return std::unexpected(path.error());
  }
  if (journal.previous_vault_ciphertext) {
    return atomic_file::write_creating_parent_with_mode(*path, *journal.previous_vault_ciphertext, 0600);
  }
  std::error_code ec;
  // Removing a file that does not exist sets no error, so a recovery that is repeated after this
  // step passes it again.
  std::filesystem::remove(*path, ec);
  if (ec) {
    return std::unexpected(ec.message());
  }
  return {};
}

} // namespace

std::string account_mutation_journal_json(const AccountMutationJournal& journal) {
  // Both stores are embedded as JSON values, not as quoted strings, which is why the reader takes
  // them as raw JSON and hands them to the stores' own parsers.
  std::string out = "{\"previous_store\":" + accounts::account_store_json(journal.previous_store) +
                    ",\"previous_statuses\":" + accounts::status::sync_status_store_json(journal.previous_statuses) +
                    ",\"previous_vault_ciphertext\":";
  if (!journal.previous_vault_ciphertext) {
    return out + "null}";
  }
  out += '[';
  bool first = true;
  // The unsigned type matters: through a signed char the byte FF would be printed as -1, which
  // cannot be read back as a u8. The bytes 00 FF become [0,255], and an empty vault becomes [],
  // distinct from null.
  for (unsigned char byte : *journal.previous_vault_ciphertext) {
    out += first ? "" : ",";
    first = false;
    out += std::to_string(byte);
  }
  return out + "]}";
}

Read<AccountMutationJournal> read_account_mutation_journal(std::string_view text) {
  AccountMutationJournal journal;
  const std::array<Field, 3> fields = {{
      raw_field("previous_store", journal.previous_store, accounts::AccountStore::read),
      raw_field("previous_statuses", journal.previous_statuses, accounts::status::AccountSyncStatusStore::read),
      {"previous_vault_ciphertext",
       Presence::defaulted,
       json::optional_into<std::string>(journal.previous_vault_ciphertext, read_bytes)},
  }};
  if (auto read = json::read_record_text(text, fields, "struct AccountMutationJournal"); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return journal;
}

std::expected<std::filesystem::path, std::string> account_mutation_journal_path() {
  auto root = accounts::config_root();
  if (!root) {
    return std::unexpected(std::string(no_config_dir));
  }
  return accounts::accounts_dir_in(*root) / account_mutation_journal_name;
}

AccountResult begin_account_mutation(const accounts::AccountStore& store,
                                     const accounts::status::AccountSyncStatusStore& statuses) {
  // An unfinished older change is undone first, because writing the new journal below would
  // replace the only record of the state it started from.
  if (auto recovered = recover_account_mutation(); !recovered) {
    return recovered;
  }
  // A store read as empty because its file could not be read is no state to
  // roll back to: recovery would write the empty copy over the file.
  if (store.load_error) {
    return std::unexpected("could not read account metadata: " + *store.load_error);
  }
  if (statuses.load_error) {
    return std::unexpected("could not read account sync status: " + *statuses.load_error);
  }
  auto vault = vault_path();
  if (!vault) {
    return std::unexpected(vault.error());
  }
  // Only a vault that is not there counts as none: recovering "none" removes
  // the vault file, and a passing read error must not cost every credential.
  auto bytes = read_whole(*vault);
  if (!bytes) {
    return std::unexpected("could not read credential vault: " + bytes.error());
  }
  const std::string text = account_mutation_journal_json({store, statuses, std::move(*bytes)});
  auto path = account_mutation_journal_path();
  if (!path) {
    return std::unexpected(path.error());
  }
  // Mode 0600 limits the journal to its owner, as it carries the vault's bytes; restore_vault
  // gives the vault file the same mode. The caller may write only after this has succeeded.
  if (auto written = atomic_file::write_creating_parent_with_mode(*path, text, 0600); !written) {
    return std::unexpected("could not persist account transaction intent: " + written.error());
  }
  return {};
}

AccountResult clear_account_mutation() {
  auto path = account_mutation_journal_path();
  if (!path) {
    return std::unexpected(path.error());
  }
  // Kept to be put back: a removal that is not flushed may be undone by a
  // power cut, which would roll back a change answered as done.
  auto journal = read_whole(*path);
  // A failed read above does not stop the removal; it only leaves nothing to put back if the flush
  // fails.
  if (::unlink(path->c_str()) != 0) {
    // A journal that is already gone counts as cleared, so clearing twice is no error.
    if (errno == ENOENT) {
      return {};
    }
    return std::unexpected("could not clear account transaction intent: " + text_forms::errno_text(errno));
  }
  auto flushed = atomic_file::flush_folder_of(*path);
  if (flushed) {
    return {};
  }
  std::string message = "could not clear account transaction intent: " + flushed.error();
  // The change is not committed: with the journal back it counts as
  // unfinished, and is rolled back now or at the next start. Its folder
  // cannot be flushed, so only the bytes are.
  if (journal && *journal) {
    if (auto restored = atomic_file::write_with_mode(*path, **journal, 0600, atomic_file::Durability::whole_file);
        !restored) {
      message += "; the journal could not be put back: " + restored.error();
    }
  }
  return std::unexpected(std::move(message));
}

AccountResult recover_account_mutation() {
  auto path = account_mutation_journal_path();
  if (!path) {
    return std::unexpected(path.error());
  }
  auto text = read_whole(*path);
  if (!text) {
    return std::unexpected("could not read account transaction intent: " + text.error());
  }
  // A missing journal arrives as a successful read holding none. An empty file is different: it
  // holds a text of length zero and goes on to the parser.
  if (!*text) {
    return {};
  }
  auto journal = read_account_mutation_journal(**text);
  if (!journal) {
    return std::unexpected("account transaction intent is invalid: " + journal.error().display());
  }
  // Each of the three steps returns on failure before the journal is cleared, so the next recovery
  // starts again from the store with the same recorded state.
  if (auto saved = journal->previous_store.save(); !saved) {
    return std::unexpected("could not recover account metadata: " + saved.error());
  }
  if (auto saved = journal->previous_statuses.save(); !saved) {
    return std::unexpected("could not recover account sync status: " + saved.error());
  }
  if (auto restored = restore_vault(*journal); !restored) {
    return std::unexpected("could not recover credential vault: " + restored.error());
  }
  return clear_account_mutation();
}

// A rollback that succeeds still yields an error, so that a caller does not take an undone change
// for a committed one. The message keeps the reason the commit failed and, if recovery fails too,
// adds that reason after it.
AccountResult finish_account_mutation(std::string_view name) {
  auto cleared = clear_account_mutation();
  if (cleared) {
    return {};
  }
  auto recovered = recover_account_mutation();
  if (recovered) {
    return std::unexpected("could not complete " + std::string(name) + ": " + cleared.error() +
                           "; changes were rolled back");
  }
  return std::unexpected("could not complete " + std::string(name) + ": " + cleared.error() +
                         "; recovery also failed: " + recovered.error());
}

std::string append_rollback_error(std::string message, const AccountResult& rollback) {
  if (rollback) {
    return message;
  }
  return message + "; rollback also failed: " + rollback.error();
}

AccountResult write_account_secret(std::string_view id, const accounts::vault::SecretRecord* record) {
  auto vault = accounts::vault::SecretVault::open();
  // The record is only borrowed, so the vault gets a clone and the caller keeps its own. The
  // change counts once try_save has succeeded, and its result is what the caller sees.
  if (record != nullptr) {
    vault.put(id, record->clone());
  } else {
    vault.remove(id);
  }
  return vault.try_save();
}

} // namespace settings
