/*
 * Runs the access decision through tables of cases: command name, window and web view labels,
 * frame URL, top-level URL and the presence of the local secret go into decide_access, which must
 * allow the call or refuse it with an exact message. The cases use the program's own grant tables
 * first, then hand-made ones. URL classification, name splitting and message texts have tables of
 * their own, and a last test shares one AccessControl between threads.
 */
#include "shell/bridge/access_decision.h"

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/acl/program_tables.h"

namespace zm {
namespace {

constexpr const char* kFallbackPage = "app://localhost/index.html";
constexpr const char* kWorkspacePage = "https://workspace.zelvo-meridan.example/dashboard";

using testing::program_tables;

// What a decision should come out as: allowed, or refused with exactly this
// message.
struct Expect {
  std::optional<std::string> refusal;
};
const Expect kAllowed{};
// Builds the expected text with refusal_message itself, so these cases check which name is
// refused, not the wording; the AccessMessages tests pin that with literals.
Expect refused(std::string name) { return Expect{refusal_message(name)}; }

struct DecisionCase {
  const char* name;
  std::string command;
  // Kept apart from the web view's label because a grant may match either: window patterns go with
  // this one, web view patterns with the other.
  std::string window;
  std::string webview;
  std::string url;  // the calling frame's, as the web process reports it
  Expect expect;
  // The window's committed top-level address; empty: the frame is the top.
  std::string top = {};
  // The message held the secret of the window's local document.
  bool local_secret = true;
};

void check(const GrantTables& tables, const DecisionCase& c) {
  SCOPED_TRACE(c.name);
  // Without a top the frame's own URL is passed twice. A top that is not yet known therefore has
  // to be spelled out, as about:blank is below.
  const std::string& top = c.top.empty() ? c.url : c.top;
  Decision decision = decide_access(tables, c.command, c.window, c.webview, c.url, top, c.local_secret);
  if (c.expect.refusal) {
    // ASSERT, because std::get would throw on the wrong alternative. It returns from check only,
    // so the caller's loop goes on with the next case.
    ASSERT_TRUE(std::holds_alternative<Refused>(decision));
    EXPECT_EQ(std::get<Refused>(decision).message, *c.expect.refusal);
  } else {
    // The message after << is evaluated only when the expectation fails; with an Allowed decision
    // std::get<Refused> would throw.
    EXPECT_TRUE(std::holds_alternative<Allowed>(decision))
        << std::get<Refused>(decision).message;
  }
}

// Window labels match whole and case-sensitively: title is granted in main, but refused in main2
// and MAIN. The channel fetch command passes for local and remote pages, but only under its exact
// name, as fetch2 shows. A command without the plugin prefix, such as greet, passes from a local
// page in main and aux alike and is refused from a remote one.
TEST(AccessDecision, ProgramTables) {
  // The odd names follow from splitting at the first bar: plugin:window|title|x gives the command
  // title|x, which is not title, and plugin:window gives an empty command. Neither falls back to
  // the grant for title.
  const DecisionCase cases[] = {
      {"local main title", "plugin:window|title", "main", "main", kFallbackPage, kAllowed},
      {"local main start_dragging", "plugin:window|start_dragging", "main", "main", kFallbackPage,
       refused("plugin:window|start_dragging")},
      {"local main set_title", "plugin:window|set_title", "main", "main", kFallbackPage,
       refused("plugin:window|set_title")},
      {"remote title", "plugin:window|title", "main", "main", kWorkspacePage,
       refused("plugin:window|title")},
      {"remote event listen", "plugin:event|listen", "main", "main", kWorkspacePage,
       refused("plugin:event|listen")},
      {"remote app version", "plugin:app|version", "main", "main", kWorkspacePage,
       refused("plugin:app|version")},
      {"local open_url", "plugin:opener|open_url", "main", "main", kFallbackPage,
       refused("plugin:opener|open_url")},
      {"remote open_url", "plugin:opener|open_url", "main", "main", kWorkspacePage,
       refused("plugin:opener|open_url")},
      {"local reveal_item_in_dir", "plugin:opener|reveal_item_in_dir", "main", "main",
       kFallbackPage, refused("plugin:opener|reveal_item_in_dir")},
      {"remote reveal_item_in_dir in other window", "plugin:opener|reveal_item_in_dir", "aux",
       "aux", kWorkspacePage, refused("plugin:opener|reveal_item_in_dir")},
      {"local save_window_state", "plugin:window-state|save_window_state", "main", "main",
       kFallbackPage, refused("plugin:window-state|save_window_state")},
      {"remote save_window_state", "plugin:window-state|save_window_state", "main", "main",
       kWorkspacePage, refused("plugin:window-state|save_window_state")},
      {"local save_window_state in other window", "plugin:window-state|save_window_state",
       "aux", "aux", kFallbackPage, refused("plugin:window-state|save_window_state")},
      {"local title in other window", "plugin:window|title", "settings", "settings",
       kFallbackPage, refused("plugin:window|title")},
      {"local title in window main2", "plugin:window|title", "main2", "main2", kFallbackPage,
       refused("plugin:window|title")},
      {"local title in window MAIN", "plugin:window|title", "MAIN", "MAIN", kFallbackPage,
       refused("plugin:window|title")},
      {"web view main does not stand for window main", "plugin:window|title", "aux", "main",
       kFallbackPage, refused("plugin:window|title")},
      {"channel fetch local", "plugin:__CHANNEL__|fetch", "main", "main", kFallbackPage, kAllowed},
      {"channel fetch remote", "plugin:__CHANNEL__|fetch", "main", "main", kWorkspacePage,
       kAllowed},
      {"channel fetch remote other window", "plugin:__CHANNEL__|fetch", "aux", "aux",
       kWorkspacePage, kAllowed},
      {"channel lookalike remote", "plugin:__CHANNEL__|fetch2", "main", "main", kWorkspacePage,
       refused("plugin:__CHANNEL__|fetch2")},
      {"tray get_by_id passes", "plugin:tray|get_by_id", "main", "main", kFallbackPage, kAllowed},
      {"unknown group", "plugin:clipboard|read_text", "main", "main", kFallbackPage,
       refused("plugin:clipboard|read_text")},
      {"group without command", "plugin:window", "main", "main", kFallbackPage,
       refused("plugin:window")},
      {"core prefix kept in name", "plugin:core:window|title", "main", "main", kFallbackPage,
       refused("plugin:core:window|title")},
      {"trailing bar part", "plugin:window|title|x", "main", "main", kFallbackPage,
       refused("plugin:window|title|x")},
      {"application command local", "greet", "main", "main", kFallbackPage, kAllowed},
      {"application command local other window", "greet", "aux", "aux", kFallbackPage, kAllowed},
      {"application command remote", "greet", "main", "main", kWorkspacePage, refused("greet")},
      {"empty name remote", "", "main", "main", kWorkspacePage, refused("")},
      {"local with path and query", "plugin:window|title", "main", "main",
       "app://localhost/some/path?retry=1#top", kAllowed},
      {"local origin root", "plugin:window|title", "main", "main", "app://localhost", kAllowed},
      {"app scheme other host", "plugin:window|title", "main", "main", "app://other-host/index.html",
       refused("plugin:window|title")},
      {"https localhost", "plugin:window|title", "main", "main", "https://localhost/index.html",
       refused("plugin:window|title")},
      {"srcdoc frame", "plugin:window|title", "main", "main", "about:srcdoc",
       refused("plugin:window|title")},
      {"garbage URL", "plugin:window|title", "main", "main", "%%not a url%%",
       refused("plugin:window|title")},
      {"garbage URL application command", "greet", "main", "main", "%%not a url%%",
       refused("greet")},
  };
  for (const DecisionCase& c : cases) check(program_tables(), c);
}

// A frame is local only when the window's top-level document, as the shell's
// own process knows it, is local too: a local page framed by a remote one, or
// a remote site's process claiming the local origin, gets nothing local.
TEST(AccessDecision, FramesAreJudgedWithinTheirWindowsTopLevelAddress) {
  // The field after the expectation is the top-level address, the last one the secret, which is
  // present unless a case says false. Title passes with frame and top both local; making either
  // remote, or dropping the secret, gets the same call refused.
  const DecisionCase cases[] = {
      {"local frame in a local page", "plugin:window|title", "main", "main", "app://localhost/frame.html",
       kAllowed, kFallbackPage},
      {"local frame in a remote page", "plugin:window|title", "main", "main", kFallbackPage,
       refused("plugin:window|title"), kWorkspacePage},
      {"application command from a local frame in a remote page", "greet", "main", "main", kFallbackPage,
       refused("greet"), kWorkspacePage},
      {"remote frame in a local page", "plugin:window|title", "main", "main", kWorkspacePage,
       refused("plugin:window|title"), kFallbackPage},
      {"local frame while the top is not yet known", "plugin:window|title", "main", "main", kFallbackPage,
       refused("plugin:window|title"), "about:blank"},
      {"top on a look-alike origin", "plugin:window|title", "main", "main", kFallbackPage,
       refused("plugin:window|title"), "app://localhost.example/index.html"},
      // A process that claims the local page's frame but holds no secret: a
      // remote page's process still alive after the window went local.
      {"a local claim without the secret", "plugin:window|title", "main", "main", kFallbackPage,
       refused("plugin:window|title"), kFallbackPage, false},
      {"an application command without the secret", "greet", "main", "main", kFallbackPage,
       refused("greet"), kFallbackPage, false},
  };
  for (const DecisionCase& c : cases) check(program_tables(), c);
}

// An Allowed decision points into the tables instead of copying their entries, so the tables must
// outlive it; the comparison by address below holds it to that.
TEST(AccessDecision, AllowedCarriesTheMatchingEntriesOfTheTables) {
  const GrantTables& tables = program_tables();
  Decision decision =
      decide_access(tables, "plugin:window|title", "main", "main", kFallbackPage, kFallbackPage, true);
  ASSERT_TRUE(std::holds_alternative<Allowed>(decision));
  const auto& entries = std::get<Allowed>(decision).entries;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], &tables.grants.at("plugin:window|title")[0]);

  // The channel fetch command passes without a grant, even for a remote page without the secret,
  // so Allowed does not imply that there is at least one entry.
  Decision skipped = decide_access(tables, std::string(kChannelFetchCommand), "main", "main",
                                   kWorkspacePage, kWorkspacePage, false);
  ASSERT_TRUE(std::holds_alternative<Allowed>(skipped));
  EXPECT_TRUE(std::get<Allowed>(skipped).entries.empty());
}

// Tables other than the program's, for the parts of the decision its one
// grant leaves idle: remote URL patterns, web view patterns and denials.
GrantTables other_tables() {
  // The first capability grants three commands to remote workspace pages, in window main or in a
  // web view named panel-*. The second grants close and set_title to local pages in any window.
  // The third denies set_title to local pages, against the second. The fourth denies close to
  // remote pages, under a window label that no case uses.
  const Capability capabilities[] = {
      {.windows = {"main"},
       .webviews = {"panel-*"},
       .local = false,
       .remote_urls = {"https://workspace.example/*"},
       .permissions = {"core:window:allow-title", "core:window:allow-set-title",
                       "core:window:allow-close"}},
      {.windows = {"*"},
       .local = true,
       .permissions = {"core:window:allow-close", "core:window:allow-set-title"}},
      {.windows = {"*"}, .local = true, .permissions = {"core:window:deny-set-title"}},
      {.windows = {"nowhere"},
       .local = false,
       .remote_urls = {"https://*"},
       .permissions = {"core:window:deny-close"}},
  };
  // ADD_FAILURE, because the ASSERT macros return without a value and cannot stand in a function
  // that has a result. The empty tables let the calling test run on to its end.
  Result<GrantTables> tables = resolve_grants(make_permission_catalog(), capabilities);
  if (!tables) ADD_FAILURE() << tables.error().message;
  return tables ? std::move(tables).value() : GrantTables{};
}

TEST(AccessDecision, OtherTables) {
  const GrantTables tables = other_tables();
  // Three cases show how far a denial reaches. A local set_title in main is granted by the second
  // capability and denied by the third: the denial wins. From workspace.example the same command
  // is remote, so that denial leaves it alone and the first capability grants it. Close from there
  // is also granted by the first, yet refused: the fourth's denial counts although its window,
  // nowhere, is not main.
  const DecisionCase cases[] = {
      {"remote page matching the URL pattern", "plugin:window|title", "main", "main",
       "https://workspace.example/dashboard", kAllowed},
      {"remote page outside the URL pattern", "plugin:window|title", "main", "main",
       "https://elsewhere.example/", refused("plugin:window|title")},
      {"local page against a remote-only grant", "plugin:window|title", "main", "main",
       kFallbackPage, refused("plugin:window|title")},
      {"web view pattern matches in another window", "plugin:window|title", "aux", "panel-3",
       "https://workspace.example/x", kAllowed},
      {"neither label matches", "plugin:window|title", "aux", "sidebar",
       "https://workspace.example/x", refused("plugin:window|title")},
      {"local denial does not touch a remote page", "plugin:window|set_title", "main", "main",
       "https://workspace.example/x", kAllowed},
      {"denial outweighs the grant for its origin class", "plugin:window|set_title", "main",
       "main", kFallbackPage, refused("plugin:window|set_title")},
      {"local grant in any window", "plugin:window|close", "anything", "anything", kFallbackPage,
       kAllowed},
      {"remote denial binds by origin class alone", "plugin:window|close", "main", "main",
       "https://workspace.example/x", refused("plugin:window|close")},
  };
  for (const DecisionCase& c : cases) check(tables, c);
}

struct OriginCase {
  const char* url;
  PageOrigin expected;
};

TEST(ClassifyPageUrl, OnlyAppLocalhostIsLocal) {
  const OriginCase cases[] = {
      {"app://localhost/index.html", PageOrigin::Local},
      {"app://localhost", PageOrigin::Local},
      {"app://localhost/", PageOrigin::Local},
      {"app://localhost/deep/path?x=1&y=2#frag", PageOrigin::Local},
      {"app://localhost?x#y", PageOrigin::Local},
      // The engine never writes these forms of its own origin: each names
      // another origin, or none.
      {"APP://localhost/index.html", PageOrigin::Remote},
      {"app://LOCALHOST/", PageOrigin::Remote},
      {"app://%6cocalhost/", PageOrigin::Remote},
      {"app://local%68ost/", PageOrigin::Remote},
      {"app://user@localhost/", PageOrigin::Remote},
      {"app://@localhost/", PageOrigin::Remote},
      {"app://localhost:80/", PageOrigin::Remote},
      {"app://localhost:/", PageOrigin::Remote},
      {"app://localhost./", PageOrigin::Remote},
      {"app://localhost\\evil/", PageOrigin::Remote},
      // Paths are the page's own business; the engine keeps stray escapes.
      {"app://localhost/%zz", PageOrigin::Local},
      {"app://other-host/index.html", PageOrigin::Remote},
      {"app://localhost.evil.example/", PageOrigin::Remote},
      {"app:///index.html", PageOrigin::Remote},
      {"app:localhost/index.html", PageOrigin::Remote},
      {"https://localhost/index.html", PageOrigin::Remote},
      {"http://localhost/", PageOrigin::Remote},
      {"https://workspace.zelvo-meridan.example/dashboard", PageOrigin::Remote},
      {"about:srcdoc", PageOrigin::Remote},
      {"about:blank", PageOrigin::Remote},
      {"", PageOrigin::Remote},
      {"localhost", PageOrigin::Remote},
      {"%%not a url%%", PageOrigin::Remote},
      {"app://local host/", PageOrigin::Remote},
  };
  for (const OriginCase& c : cases)
    EXPECT_EQ(classify_page_url(c.url), c.expected) << "'" << c.url << "'";
}

struct SplitCase {
  const char* name;
  // No value: the name lacks the plugin prefix. That differs from a group with an empty command,
  // which plugin:window gives.
  std::optional<std::pair<std::string, std::string>> parts;
};

// The prefix is case-sensitive, so Plugin:window|title is not split. A missing part comes back as
// an empty string, not as a failure, and callers must expect that.
TEST(SplitCommandName, SplitsAtTheFirstBar) {
  const SplitCase cases[] = {
      {"plugin:window|title", std::pair{"window", "title"}},
      {"plugin:window-state|save_window_state", std::pair{"window-state", "save_window_state"}},
      {"plugin:a|b|c", std::pair{"a", "b|c"}},
      {"plugin:window", std::pair{"window", ""}},
      {"plugin:|x", std::pair{"", "x"}},
      {"greet", std::nullopt},
      {"Plugin:window|title", std::nullopt},
      {"", std::nullopt},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<CommandName> split = split_command_name(c.name);
    // Once this holds, a split with a value means c.parts has one too, so both can be
    // dereferenced. In the test body ASSERT ends the whole test, not just the case.
    ASSERT_EQ(split.has_value(), c.parts.has_value());
    if (split) {
      EXPECT_EQ(split->group, c.parts->first);
      EXPECT_EQ(split->command, c.parts->second);
    }
  }
}

// The texts are literals, so a change of wording shows here. The group message takes the group
// alone, the other two the whole name.
TEST(AccessMessages, ExactTexts) {
  EXPECT_EQ(refusal_message("plugin:opener|open_url"),
            "Command plugin:opener|open_url not allowed by ACL");
  EXPECT_EQ(group_not_found_message("tray"), "plugin tray not found");
  EXPECT_EQ(command_not_found_message("greet"), "Command greet not found");
}

// Messages carry at most kMaxEchoedNameBytes bytes of a name; the ellipsis that marks a cut comes
// on top of that bound.
TEST(AccessMessages, EchoAtMostABoundedPrefixOfAName) {
  const std::string at_bound(kMaxEchoedNameBytes, 'n');
  // "é" is two bytes: a cut at the bound would fall inside the last one.
  const std::string split_char = std::string(kMaxEchoedNameBytes - 1, 'n') + "é";
  const std::string huge = "plugin:window|" + std::string(8 * 1024 * 1024, 'x');
  struct Case {
    const char* name;
    std::string input;
    std::string echoed;
  };
  // In the split-character case the input is the bound minus one, two bytes of é and four of tail:
  // five bytes over. A cut at the bound would keep half of é, so the echo ends one byte earlier.
  // The huge name is all ASCII and is cut exactly at the bound.
  const Case cases[] = {
      {"short", "plugin:window|title", "plugin:window|title"},
      {"empty", "", ""},
      {"exactly at the bound", at_bound, at_bound},
      {"one byte over", at_bound + "x", at_bound + "…"},
      {"never splits a character", split_char + "tail", std::string(kMaxEchoedNameBytes - 1, 'n') + "…"},
      {"huge", huge, huge.substr(0, kMaxEchoedNameBytes) + "…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Checked alone and then through each message, so a message that put in the raw name would
    // fail on the long cases.
    EXPECT_EQ(echoed_name(c.input), c.echoed);
    EXPECT_EQ(refusal_message(c.input), "Command " + c.echoed + " not allowed by ACL");
    EXPECT_EQ(command_not_found_message(c.input), "Command " + c.echoed + " not found");
    EXPECT_EQ(group_not_found_message(c.input), "plugin " + c.echoed + " not found");
  }
}

// Decisions come from the main thread and from workers at once; run under a
// thread sanitizer this also checks the holder's locking.
TEST(AccessControl, DecidesConsistentlyFromManyThreads) {
  Result<GrantTables> built = make_grant_tables();
  ASSERT_TRUE(built) << built.error().message;
  const AccessControl control(std::move(built).value());
  // The number of keys in the grants map, one per command name. A change to the configured grants
  // that adds or drops a name must be carried over here.
  ASSERT_EQ(control.tables().grants.size(), 92u);

  // One counter per thread, made before the first thread starts and not resized: each thread
  // writes its own element, so the counters need no lock.
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < mismatches.size(); ++t) {
    // The index is captured by value, since the loop changes it while threads run; the references
    // stay valid until the joins below.
    threads.emplace_back([&control, &mismatches, t] {
      for (int i = 0; i < 500; ++i) {
        Decision allowed = control.decide("plugin:window|title", "main", "main", kFallbackPage,
                                          kFallbackPage, true);
        Decision refused = control.decide("plugin:window|title", "main", "main", kWorkspacePage,
                                          kWorkspacePage, false);
        // The order matters: || stops at the first true test, so std::get runs only once the
        // alternative is confirmed.
        if (!std::holds_alternative<Allowed>(allowed) ||
            std::get<Allowed>(allowed).entries.size() != 1 ||
            !std::holds_alternative<Refused>(refused) ||
            std::get<Refused>(refused).message != "Command plugin:window|title not allowed by ACL")
          ++mismatches[t];
      }
    });
  }
  // Joining first makes the threads' writes visible to the comparison; destroying a thread that is
  // still joinable would end the process.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace zm
