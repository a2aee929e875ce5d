#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "config/grants.h"
#include "shell/bridge/bridge_message.h"
#include "shell/bridge/command_dispatch.h"
#include "shell/app/extension.h"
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
    dispatcher_.dispatch(app_, Caller{window, window, url, "", url, true}, std::move(invocation), [&](Result<Json> result) {
      answered_on = std::this_thread::get_id();
      answer.emplace(std::move(result));
    });
    const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!answer && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    EXPECT_TRUE(answer.has_value()) << command << " was never answered";
    EXPECT_EQ(answered_on, std::this_thread::get_id()) << "answers arrive on the main thread";
    return answer ? std::move(*answer) : Result<Json>(Error{"no answer"});
  }

  struct Answer {
    Json id;
    Result<Json> result;
  };

  // Hands a raw message to the bridge as a page of `url` sent it.
  Answer send(std::string_view message, const std::string& url, const std::string& window = "main") {
    std::optional<Answer> answer;
    dispatcher_.dispatch_message(app_, Caller{window, window, url, "doc", url, true}, message,
                                 [&](const Json& id, Result<Json> result) {
                                   EXPECT_FALSE(answer.has_value()) << "answered twice";
                                   answer.emplace(Answer{id, std::move(result)});
                                 });
    const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!answer && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    EXPECT_TRUE(answer.has_value()) << message.substr(0, 80) << " was never answered";
    return answer ? std::move(*answer) : Answer{nullptr, Error{"no answer"}};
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

std::string invocation(const std::string& cmd_json, const std::string& args_json) {
  return R"({"id":7,"cmd":)" + cmd_json + R"(,"args":)" + args_json + "}";
}

std::string nested_args(size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST_F(DispatcherTest, EveryMessageSettlesWithItsIdAndRemotePagesAreRefusedBeforeAnythingElse) {
  const std::string acl = "Command plugin:window|title not allowed by ACL";
  const std::string long_name = "plugin:window|" + std::string(200000, 'x');
  const std::string long_refusal = "Command " + echoed_name(long_name) + " not allowed by ACL";
  // A whole message nested one level past the bound: {"args":{"d":[[…]]}}.
  const std::string deep = R"({"d":)" + nested_args(kMaxJsonDepth - 1) + "}";
  const std::string too_big_args = R"({"x":")" + std::string(kMaxBridgeMessageBytes, 'a') + R"("})";
  struct Case {
    const char* name;
    std::string message;
    const char* url;
    Json id;
    std::optional<Json> value;  // absent: an error, which must equal `error`
    std::string error;
  };
  const Case cases[] = {
      {"remote, plain call", invocation(R"("plugin:window|title")", "{}"), kRemote, 7, std::nullopt, acl},
      {"remote, arguments an array", invocation(R"("plugin:window|title")", "[1]"), kRemote, 7, std::nullopt, acl},
      {"remote, arguments a number", invocation(R"("plugin:window|title")", "5"), kRemote, 7, std::nullopt, acl},
      {"remote, name a number", invocation("42", "{}"), kRemote, 7, std::nullopt, "Command 42 not allowed by ACL"},
      {"remote, no name", R"({"id":7,"args":{}})", kRemote, 7, std::nullopt, "Command null not allowed by ACL"},
      {"remote, arguments not even JSON", R"({"id":7,"cmd":"plugin:window|title","args":{{{{)", kRemote, 7,
       std::nullopt, acl},
      {"remote, arguments too deep", invocation(R"("plugin:window|title")", deep), kRemote, 7, std::nullopt, acl},
      {"remote, huge name", invocation(Json(long_name).dump(), "{}"), kRemote, 7, std::nullopt, long_refusal},
      {"remote, over the size bound", invocation(R"("plugin:window|title")", too_big_args), kRemote, 7,
       std::nullopt, message_too_large_message()},
      {"local, plain call", invocation(R"("plugin:window|title")", "{}"), kLocal, 7, Json("title of main"), ""},
      {"local, arguments an array", invocation(R"("plugin:window|title")", "[1]"), kLocal, 7, std::nullopt,
       "invalid args for command plugin:window|title: expected an object"},
      {"local, arguments a number", invocation(R"("plugin:window|title")", "5"), kLocal, 7, std::nullopt,
       "invalid args for command plugin:window|title: expected an object"},
      {"local, name a number", invocation("42", "{}"), kLocal, 7, std::nullopt,
       "malformed invocation: the command name must be a string"},
      {"local, arguments too deep", invocation(R"("plugin:window|title")", deep), kLocal, 7, std::nullopt,
       "malformed invocation: JSON nested deeper than 128 levels"},
      {"local, arguments at the depth bound",
       invocation(R"("plugin:window|title")", R"({"d":)" + nested_args(kMaxJsonDepth - 2) + "}"), kLocal, 7,
       Json("title of main"), ""},
      {"local, huge unknown name", invocation(Json("greet" + std::string(200000, 'y')).dump(), "{}"), kLocal, 7,
       std::nullopt, "Command " + echoed_name("greet" + std::string(200000, 'y')) + " not found"},
      {"local, over the size bound", invocation(R"("plugin:window|title")", too_big_args), kLocal, 7,
       std::nullopt, message_too_large_message()},
      {"no id", R"({"cmd":"plugin:window|title","args":{}})", kLocal, nullptr, std::nullopt,
       "malformed invocation: no id"},
      {"not an object", "[7]", kRemote, nullptr, std::nullopt, "malformed invocation: expected a JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer answer = send(c.message, c.url);
    EXPECT_EQ(answer.id, c.id);
    if (c.value) {
      ASSERT_TRUE(answer.result.ok()) << answer.result.error().message;
      EXPECT_EQ(answer.result.value(), *c.value);
    } else {
      ASSERT_FALSE(answer.result.ok());
      EXPECT_EQ(answer.result.error().message, c.error);
    }
  }
}

TEST_F(DispatcherTest, TheSizeBoundCountsTheWholePostedMessage) {
  // The relay posts the URL, the document token and the message; a long
  // frame URL takes its share of the bound.
  const std::string message = invocation(R"("plugin:window|title")", "{}");
  const std::string fits(kMaxBridgeMessageBytes - message.size() - std::string("doc").size() - 2, 'u');
  const std::string local = std::string(kLocal) + "?";
  Answer within = send(message, local + fits.substr(local.size()));
  ASSERT_TRUE(within.result.ok()) << within.result.error().message;
  Answer over = send(message, local + fits.substr(local.size()) + "u");
  ASSERT_FALSE(over.result.ok());
  EXPECT_EQ(over.result.error().message, message_too_large_message());
  EXPECT_EQ(over.id, 7);
}

}  // namespace
}  // namespace zm
