// The add-user form in the window: typed into through the test driver, the
// account made on a held worker, the password wiped on every road out.

#include "users_fixture.hpp"

#include "actions/state_values.hpp"
#include "state/local_state.hpp"

#include <kavo_ui/widgets/text_input.hpp>

namespace settings::panes::users_test {
namespace {

// Drives the add-account form from typed text to stored account. A test opens the form, fills it
// by clicking and typing, and presses Create, which empties the form and leaves one job waiting in
// the held queue. finish_creation() then runs that job and a frame, so the checks before it see
// the page while the account is pending and those after it see the outcome. Results are read from
// the fake backend's record, the stored device JSON, the group file and the page's own texts. The
// password constant has spaces at both ends, to show that it reaches the backend untrimmed
// although the names are trimmed.
const std::string typed_password = "  tr0ub4dor &3  ";

// alex administers; sam will get the next free uid, 1001.
Json small_device() {
  // The refusal tests compare the stored users with a fresh copy of this value, so editing it
  // moves their baseline too. The expected group files spell out wheel, gid 10 and alex by hand
  // and have to be changed along with it.
  return Json::parse(R"({
    "users": [
      {"login": "root", "uid": 0, "full_name": "root", "home": "/root", "shell": "/bin/bash"},
      {"login": "alex", "uid": 1000, "full_name": "Alex Morgan", "home": "/home/alex", "shell": "/bin/bash"}],
    "groups": [{"name": "wheel", "gid": 10, "members": ["alex"]}]})");
}

class UserForm : public UsersWindow {
protected:
  // The holding starter is installed after the window opens and before the form does, so the job
  // that Create starts waits in jobs until a test runs it.
  void open_form(const Json& faults = Json::object()) {
    open(
        faults, [] { return load_local_users(); }, small_device());
    pane().use_workers(WorkerStarter::holding(jobs));
    press("settings.users.add");
  }

  // Clicks the middle of the widget's rectangle, so a field spanning x 100 to 300 is clicked at
  // 200. The click goes through the driver by position, so the widget must already be laid out
  // where it can be hit.
  void click_on(const kavo_ui::Widget& widget) {
    const auto at = widget.get_rect();
    driver->click({(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2});
    driver->pump();
  }
  // Types at the clicked field without clearing it first, so callers make sure that it is empty
  // beforehand.
  void type_into(std::string_view id, const std::string& text) {
    auto* field = kavo_test::find_widget<kavo_ui::TextInput>(pane(), id);
    // A fatal assertion returns from this helper only. The typing is skipped, but the calling test
    // carries on.
    ASSERT_NE(field, nullptr) << id;
    click_on(*field);
    driver->type_text(text);
    driver->pump();
  }
  void fill(const std::string& full_name, const std::string& login, const std::string& password = typed_password) {
    type_into("users.form.full_name", full_name);
    type_into("users.form.username", login);
    type_into("users.form.password", password);
  }
  void create() {
    auto* button = kavo_test::find_widget<kavo_ui::Button>(pane(), "settings.users.save");
    ASSERT_NE(button, nullptr);
    click_on(*button);
  }
  // Expects exactly one waiting job, so a Create that started none, or two, is reported here. The
  // job must run before the frame, because the page shows the result only once the frame and the
  // pump have passed.
  void finish_creation() {
    EXPECT_EQ(jobs->run_all(), 1U);
    driver->run_frame();
    driver->pump();
  }
  // A missing key and an empty text both read as "", so callers cannot tell a field that was
  // cleared from one that was never written.
  std::string field(std::string_view key) {
    return read_state_text(pane().own_document(), kavo_ui::ObjId::root(), key).value_or("");
  }
  // The password lives in the pane's own buffer rather than under a document key, so it needs a
  // check of its own beside the two names.
  bool form_is_empty() {
    return field("users.form.full_name").empty() && field("users.form.username").empty() &&
           pane().password_buffer()->get().empty();
  }
  // Gives a null Json when no stored user has this login.
  Json stored_user(std::string_view login) {
    const auto stored = device();
    for (const auto& entry : stored["users"]["users"]) {
      if (entry["login"] == login) {
        return entry;
      }
    }
    return nullptr;
  }

  // The queue is shared between the test and the pane's worker starter: the pane adds jobs to it
  // and the test decides when they run.
  std::shared_ptr<HeldWorkers> jobs = std::make_shared<HeldWorkers>();
};

TEST_F(UserForm, AUserTypedIntoTheFormIsCreatedAsAStandardUser) {
  open_form();
  EXPECT_EQ(cards()[0], "Add login account");
  for (const auto& [id, placeholder] :
       std::vector<std::pair<std::string, std::string>>{{"users.form.full_name", "Full name"},
                                                        {"users.form.username", "login-name"},
                                                        {"users.form.password", "At least 10 characters"}}) {
    auto* input = kavo_test::find_widget<kavo_ui::TextInput>(pane(), id);
    ASSERT_NE(input, nullptr) << id;
    EXPECT_EQ(input->placeholder(), placeholder);
  }
  EXPECT_TRUE(kavo_test::find_widget<kavo_ui::TextInput>(pane(), "users.form.password")->is_secret());
  for (const auto* label : {"Full name",
                            "User name",
                            "Password",
                            "The password is scrubbed from Settings state before it crosses the authenticated "
                            "system boundary. New accounts start as Standard."}) {
    EXPECT_TRUE(shows(label)) << label;
  }

  // The spaces around both names are deliberate: the backend must receive "Sam Lee" and "sam", but
  // the password with its spaces intact.
  fill(" Sam Lee ", " sam ");
  EXPECT_EQ(pane().password_buffer()->get(), typed_password);
  create();
  EXPECT_TRUE(form_is_empty()) << "emptied before the account is made";
  // The job is still held at this point, so the form was emptied by Create itself and not by the
  // account's success.
  EXPECT_EQ(backend->calls, 0);

  finish_creation();
  ASSERT_EQ(backend->created.size(), 1U);
  // The record holds the login, the full name and the password, in that order.
  EXPECT_EQ(backend->created[0], (std::array<std::string, 3>{"sam", "Sam Lee", typed_password}));
  const auto sam = stored_user("sam");
  EXPECT_EQ(sam["uid"], 1001);
  EXPECT_TRUE(password_verifies(sam["password"], typed_password));
  EXPECT_EQ(group_file(), "wheel:x:10:alex\nsam:x:1001:\n") << "in no administrators' group";
  // Only the middle of the password is searched for, so a copy that had lost its outer spaces
  // would be found as well.
  EXPECT_FALSE(some_file_holds(sandbox.dir.path(), "tr0ub4dor")) << "no file holds the password";
  for (const auto* document : {&pane().own_document(), &driver->document()}) {
    for (const auto& key : document->keys()) {
      EXPECT_EQ(read_state_text(*document, kavo_ui::ObjId::root(), key).value_or("").find("tr0ub4dor"),
                std::string::npos)
          << key;
    }
  }
  EXPECT_TRUE(form_is_empty());
  EXPECT_FALSE(pane().shows_form());
  EXPECT_EQ(cards()[0], "Login accounts");
  auto texts = page();
  auto row = std::find(texts.begin(), texts.end(), "Sam Lee");
  ASSERT_NE(row, texts.end());
  // A row's texts follow one another as name, role, then login with UID, so the role is one step
  // after the name and the UID line two.
  EXPECT_EQ(*std::next(row), "Standard");
  EXPECT_EQ(*std::next(row, 2), "sam · UID 1001");
}

TEST_F(UserForm, ARefusedAccountKeepsTheNamesInTheOpenFormWithTheDevicesSentence) {
  struct Case {
    std::string login;
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {"-x", "\"-x\" is not a valid user name"},
      {"a:b", "\"a:b\" is not a valid user name"},
      {"alex", "A user named \"alex\" already exists on this device."},
  };
  open_form();
  for (const auto& refused : cases) {
    fill("Someone", refused.login);
    create();
    // Even a malformed login such as "-x" gets as far as the worker: one job must have run before
    // the refusal appears.
    finish_creation();
    EXPECT_TRUE(pane().shows_form()) << refused.login;
    // Create had emptied the form, so finding the name here means that the failure put it back.
    // The password is not put back.
    EXPECT_EQ(field("users.form.full_name"), "Someone") << "kept, to be corrected";
    EXPECT_EQ(field("users.form.username"), refused.login);
    EXPECT_EQ(pane().password_buffer()->get(), "") << "the password is typed again";
    EXPECT_EQ(kavo_test::find_widget<kavo_ui::TextInput>(pane(), "users.form.username")->text(), refused.login);
    ASSERT_EQ(cards()[0], "Could not apply that change") << refused.login;
    EXPECT_EQ(cards()[1], "Add login account");
    ASSERT_TRUE(pane().error_message());
    EXPECT_TRUE(pane().error_message()->starts_with(refused.sentence)) << *pane().error_message();
    EXPECT_EQ(status().snapshot(), OperationStatus::idle()) << "no status without a user operation";
    // Typed anew from an empty form.
    press("settings.users.cancel");
    // The refused names are still in the form, and typing does not clear a field. Closing and
    // reopening gives the next case empty fields.
    press("settings.users.add");
  }
  EXPECT_EQ(device()["users"], Json(small_device())) << "nothing was written";
}

TEST_F(UserForm, APasswordTheDeviceRefusesMakesNoAccountAndKeepsTheNames) {
  const std::string sentence = "The password is too short: it needs at least 10 characters.";
  open_form();
  fill("Jo Tester", "jo", "short");
  create();
  finish_creation();
  // The backend records attempts, refused ones included, which is why the later success makes this
  // count 2.
  ASSERT_EQ(backend->created.size(), 1U);
  EXPECT_EQ(backend->created[0][2], "short") << "the device decides, not the form";
  ASSERT_TRUE(pane().error_message());
  EXPECT_EQ(*pane().error_message(), sentence);
  ASSERT_EQ(cards()[0], "Could not apply that change");
  EXPECT_TRUE(shows(sentence));
  EXPECT_EQ(device()["users"], Json(small_device())) << "no account and no group for jo";
  EXPECT_EQ(group_file().find("jo"), std::string::npos);
  EXPECT_FALSE(shows("jo · UID 1001"));
  EXPECT_TRUE(pane().shows_form());
  EXPECT_EQ(field("users.form.full_name"), "Jo Tester");
  EXPECT_EQ(field("users.form.username"), "jo");
  EXPECT_EQ(pane().password_buffer()->get(), "");
  EXPECT_EQ(status().snapshot(), OperationStatus::idle());

  // Only the password is typed again, because the refusal restored both names.
  type_into("users.form.password", typed_password);
  create();
  finish_creation();
  ASSERT_EQ(backend->created.size(), 2U);
  EXPECT_EQ(backend->created[1], (std::array<std::string, 3>{"jo", "Jo Tester", typed_password}));
  const auto jo = stored_user("jo");
  EXPECT_EQ(jo["uid"], 1001);
  EXPECT_TRUE(password_verifies(jo["password"], typed_password));
  EXPECT_EQ(group_file(), "wheel:x:10:alex\njo:x:1001:\n");
  EXPECT_FALSE(pane().shows_form());
  EXPECT_FALSE(pane().error_message());
  EXPECT_TRUE(shows("jo · UID 1001"));
}

TEST_F(UserForm, ANewAccountNeverOwnsTheFilesARemovedAccountLeft) {
  Json users = small_device();
  users["users"].push_back(
      {{"login", "sam"}, {"uid", 1001}, {"full_name", "Sam"}, {"home", "/home/sam"}, {"shell", "/bin/bash"}});
  open(
      Json::object(), [] { return load_local_users(); }, users);
  pane().use_workers(WorkerStarter::holding(jobs));
  press("settings.users.remove.sam");
  // The confirming button ignores a press until it has been on the page for a second.
  driver->advance(std::chrono::seconds(1));
  kavo_test::find_widget<kavo_ui::Button>(pane(), "settings.users.confirm_remove_keep.sam")->press();
  driver->run_frame();
  driver->pump();
  jobs->run_all();
  driver->run_frame();
  driver->pump();
  ASSERT_FALSE(shows("sam · UID 1001"));
  // The removal leaves a record saying that the files were kept. It is what tells this case apart
  // from a uid that is simply free.
  ASSERT_EQ(device()["users"]["removed_users"][0]["files_removed"], false);

  press("settings.users.add");
  fill("Jo", "jo");
  create();
  finish_creation();
  const auto jo = stored_user("jo");
  // With alex at 1000 and sam gone, 1001 would be the next unused number among the listed users.
  // It is passed over, and both uid and gid become 1002.
  EXPECT_EQ(jo["uid"], 1002) << "sam's files are still owned by 1001";
  EXPECT_EQ(jo["gid"], 1002);
  EXPECT_TRUE(shows("jo · UID 1002"));
  EXPECT_EQ(group_file(), "wheel:x:10:alex\njo:x:1002:\n");
}

TEST_F(UserForm, AFullNameLongerThanAPersonWouldTypeIsNeverSent) {
  open_form();
  // The field takes no more than a name's bound.
  type_into("users.form.full_name", std::string(300, 'n'));
  // Of the 300 letters typed, the field keeps the first 256.
  EXPECT_EQ(field("users.form.full_name"), std::string(256, 'n'));

  // A longer name that reached the form another way is refused at Create.
  put_text_object(pane().own_document(), "users.form.full_name", std::string(257, 'n'));
  type_into("users.form.username", "sam");
  type_into("users.form.password", typed_password);
  create();
  driver->run_frame();
  // No job was queued at all, so this refusal happens in the pane before a worker starts, unlike
  // the refusals that come from the device.
  EXPECT_EQ(jobs->run_all(), 0U) << "nothing was sent";
  EXPECT_EQ(backend->calls, 0);
  ASSERT_TRUE(pane().error_message());
  EXPECT_EQ(*pane().error_message(), "The account could not be created: the full name is longer than 256 characters.");
  EXPECT_TRUE(pane().shows_form());
  EXPECT_EQ(field("users.form.full_name"), std::string(257, 'n'));
  EXPECT_EQ(field("users.form.username"), "sam");
  EXPECT_EQ(pane().password_buffer()->get(), "");
  EXPECT_EQ(device()["users"], Json(small_device()));
}

TEST_F(UserForm, NamesTypedWhileTheAccountWasMadeAreNotReplaced) {
  open_form();
  fill("Jo Tester", "jo", "short");
  create();
  // Create has already emptied the form and its job is still held, so this text goes into a blank
  // field while the account is pending.
  type_into("users.form.username", "joe");
  finish_creation();
  ASSERT_TRUE(pane().error_message());
  EXPECT_EQ(field("users.form.username"), "joe");
  // Restoring is all or nothing: since "joe" was typed meanwhile, the full name "Jo Tester" does
  // not come back either.
  EXPECT_EQ(field("users.form.full_name"), "");
}

TEST_F(UserForm, CancelClosesTheFormAndWipesWhatWasTyped) {
  open_form();
  fill("Sam Lee", "sam");
  auto* cancel = kavo_test::find_widget<kavo_ui::Button>(pane(), "settings.users.cancel");
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->label(), "Cancel");
  click_on(*cancel);
  EXPECT_FALSE(pane().shows_form());
  EXPECT_TRUE(form_is_empty());
  EXPECT_EQ(jobs->waiting(), 0U);
  press("settings.users.add");
  // Reopening must show an empty widget too, not only empty document keys.
  EXPECT_EQ(kavo_test::find_widget<kavo_ui::TextInput>(pane(), "users.form.username")->text(), "");
}

} // namespace
} // namespace settings::panes::users_test
