#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "config/grants.h"
#include "shell/command_dispatch.h"
#include "shell/extension.h"
#include "base/main_thread.h"
#include "tests/support/no_app.h"

namespace zm {
namespace {

TEST(ParseInvocation, AcceptsWellFormedMessagesOnly) {
  auto good = parse_invocation(R"({"id":7,"cmd":"plugin:app|version","args":{"a":1}})");
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good.value().id, 7);
  EXPECT_EQ(good.value().command, "plugin:app|version");
  EXPECT_EQ(good.value().args["a"], 1);

  auto no_args = parse_invocation(R"({"id":1,"cmd":"x"})");
  ASSERT_TRUE(no_args.ok());
  EXPECT_TRUE(no_args.value().args.is_object());

  for (const char* bad : {"", "[]", "{", R"({"cmd":"x"})", R"({"id":-1,"cmd":"x"})",
                          R"({"id":"1","cmd":"x"})", R"({"id":1,"cmd":5})",
                          R"({"id":1,"cmd":"x","args":[1]})", R"({"id":1,"cmd":"x","args":"s"})"}) {
    EXPECT_FALSE(parse_invocation(bad).ok()) << bad;
  }
}

TEST(CheckArgs, RefusesWrongOrMissingArgumentsBeforeTheCommandRuns) {
  CommandSpec spec{"restore_state",
                   {{"label", ArgType::String, true},
                    {"flags", ArgType::UInt32, false},
                    {"paths", ArgType::StringArray, false},
                    {"x", ArgType::Int32, false}},
                   Execution::MainThread,
                   nullptr};
  struct Case {
    const char* name;
    const char* args;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"all good", R"({"label":"main","flags":63,"paths":["a"],"x":-5})", std::nullopt},
      {"optional null", R"({"label":"main","flags":null})", std::nullopt},
      {"unknown keys pass", R"({"label":"main","other":1})", std::nullopt},
      {"missing label", R"({})",
       "invalid args `label` for command `restore_state`: command restore_state missing required key label"},
      {"null label", R"({"label":null})",
       "invalid args `label` for command `restore_state`: command restore_state missing required key label"},
      {"label number", R"({"label":5})",
       "invalid args `label` for command `restore_state`: expected a string, got number"},
      {"flags negative", R"({"label":"m","flags":-1})",
       "invalid args `flags` for command `restore_state`: expected an unsigned 32-bit integer, got number"},
      {"flags fraction", R"({"label":"m","flags":1.5})",
       "invalid args `flags` for command `restore_state`: expected an unsigned 32-bit integer, got number"},
      {"flags too big", R"({"label":"m","flags":4294967296})",
       "invalid args `flags` for command `restore_state`: expected an unsigned 32-bit integer, got number"},
      {"flags max", R"({"label":"m","flags":4294967295})", std::nullopt},
      {"paths with number", R"({"label":"m","paths":["a",1]})",
       "invalid args `paths` for command `restore_state`: expected an array of strings, got array"},
      {"int32 overflow", R"({"label":"m","x":2147483648})",
       "invalid args `x` for command `restore_state`: expected a signed 32-bit integer, got number"},
  };
  for (const Case& c : cases) {
    auto result = check_args(spec, Json::parse(c.args));
    if (c.error) {
      ASSERT_FALSE(result.ok()) << c.name;
      EXPECT_EQ(result.error().message, *c.error) << c.name;
    } else {
      EXPECT_TRUE(result.ok()) << c.name << ": " << (result.ok() ? "" : result.error().message);
    }
  }
}

using testing::NoApp;

class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest() : access_(make_grant_tables().value()), dispatcher_(access_) {
    dispatcher_.add_group(CommandGroup{
        "window",
        {CommandSpec{"title", {}, Execution::MainThread,
                     [](CommandCall& call) -> Result<Json> { return Json("title of " + call.caller.window_label); }},
         CommandSpec{"inner_size", {{"label", ArgType::String, false}}, Execution::TaskPool,
                     [](CommandCall&) -> Result<Json> {
                       if (main_thread::is_current()) return Error{"ran on the main thread"};
                       return Json{{"width", 1}};
                     }}}});
    dispatcher_.add_group(CommandGroup{"__CHANNEL__",
                                       {CommandSpec{"fetch", {}, Execution::MainThread,
                                                    [](CommandCall&) -> Result<Json> { return Json("fetched"); }}}});
  }

  // Dispatches and runs the main loop until the answer arrives.
  Result<Json> call(const std::string& command, const std::string& window, const std::string& url,
                    Json args = Json::object()) {
    std::optional<Result<Json>> answer;
    std::thread::id answered_on;
    Invocation invocation{1, command, std::move(args), {}};
    dispatcher_.dispatch(app_, Caller{window, window, url}, std::move(invocation), [&](Result<Json> result) {
      answered_on = std::this_thread::get_id();
      answer.emplace(std::move(result));
    });
    const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!answer && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    EXPECT_TRUE(answer.has_value()) << command << " was never answered";
    EXPECT_EQ(answered_on, std::this_thread::get_id()) << "answers arrive on the main thread";
    return answer ? std::move(*answer) : Result<Json>(Error{"no answer"});
  }

  NoApp app_;
  AccessControl access_;
  Dispatcher dispatcher_;
};

constexpr const char* kLocal = "app://localhost/index.html";
constexpr const char* kRemote = "https://workspace.example/dashboard";

TEST_F(DispatcherTest, AnswersEveryInvocationWithTheCommandsResultOrTheExactMessage) {
  struct Case {
    const char* command;
    const char* window;
    const char* url;
    Json value;
    const char* error;
  };
  const Case cases[] = {
      {"plugin:window|title", "main", kLocal, "title of main", nullptr},
      {"plugin:window|inner_size", "main", kLocal, Json{{"width", 1}}, nullptr},
      {"plugin:window|title", "main", kRemote, nullptr, "Command plugin:window|title not allowed by ACL"},
      {"plugin:window|title", "other", kLocal, nullptr, "Command plugin:window|title not allowed by ACL"},
      {"plugin:window|set_title", "main", kLocal, nullptr, "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:tray|get_by_id", "main", kLocal, nullptr, "plugin tray not found"},
      {"plugin:webview|get_all_webviews", "main", kLocal, nullptr, "plugin webview not found"},
      {"plugin:nope|x", "main", kLocal, nullptr, "Command plugin:nope|x not allowed by ACL"},
      {"greet", "main", kLocal, nullptr, "Command greet not found"},
      {"greet", "main", kRemote, nullptr, "Command greet not allowed by ACL"},
      {"plugin:__CHANNEL__|fetch", "main", kRemote, "fetched", nullptr},
      {"plugin:opener|open_url", "main", kLocal, nullptr, "Command plugin:opener|open_url not allowed by ACL"},
  };
  for (const Case& c : cases) {
    auto result = call(c.command, c.window, c.url);
    if (c.error) {
      ASSERT_FALSE(result.ok()) << c.command;
      EXPECT_EQ(result.error().message, c.error) << c.command;
    } else {
      ASSERT_TRUE(result.ok()) << c.command << ": " << result.error().message;
      EXPECT_EQ(result.value(), c.value) << c.command;
    }
  }
}

TEST_F(DispatcherTest, ChecksArgumentsOnlyAfterTheAccessDecision) {
  auto refused = call("plugin:window|inner_size", "main", kRemote, Json{{"label", 5}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "Command plugin:window|inner_size not allowed by ACL");
  auto invalid = call("plugin:window|inner_size", "main", kLocal, Json{{"label", 5}});
  ASSERT_FALSE(invalid.ok());
  EXPECT_EQ(invalid.error().message,
            "invalid args `label` for command `inner_size`: expected a string, got number");
}

}  // namespace
}  // namespace zm
