/*
 * Checks the opener extension through its public surface: the page scripts it offers for given
 * options, the commands it registers, and what the registered bodies answer when they are called
 * directly. The tests that run a command take the group from commands(), look the spec up with
 * find() and call run with a hand-built CommandCall, so no dispatcher or real app takes part. A
 * refusal and a failed start both come back as errors, so those tests tell them apart by message
 * text.
 */
#include "integration/opener/opener_extension.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/app_config.h"
#include "integration/opener/link_click_script.h"
#include "tests/support/no_app.h"

namespace zm {
namespace {

using testing::NoApp;

// The result points into group.commands, so the group must outlive it; the tests keep the group in
// a local for that reason. An unknown name gives nullptr.
const CommandSpec* find(const CommandGroup& group, const std::string& name) {
  for (const CommandSpec& spec : group.commands)
    if (spec.name == name) return &spec;
  return nullptr;
}

TEST(OpenerExtension, DefaultsTakeOverLinksInTopLevelDocumentsOnly) {
  const std::unique_ptr<Extension> extension = make_opener_extension();
  EXPECT_EQ(extension->name(), "opener");
  const std::vector<PageScript> scripts = extension->page_scripts();
  // Fatal, because the next lines index scripts[0].
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].source, link_click_script());
  EXPECT_TRUE(scripts[0].top_frame_only);

  const auto& opener = static_cast<const OpenerExtension&>(*extension);
  EXPECT_TRUE(opener.options().link_click_script);
  EXPECT_FALSE(opener.options().requireLiteralLeadingDot.has_value());
}

TEST(OpenerExtension, ScriptCanBeSwitchedOff) {
  OpenerExtension extension(OpenerOptions{.link_click_script = false});
  EXPECT_TRUE(extension.page_scripts().empty());
  // Switching the script off must not take the commands with it; the two are independent.
  EXPECT_TRUE(extension.commands().has_value());
}

TEST(OpenerExtension, RegistersTheThreeCommandsOnTheTaskPool) {
  OpenerExtension extension;
  const std::optional<CommandGroup> group = extension.commands();
  ASSERT_TRUE(group.has_value());
  EXPECT_EQ(group->name, "opener");
  ASSERT_EQ(group->commands.size(), 3u);

  for (const char* command : {"open_url", "open_path", "reveal_item_in_dir"}) {
    SCOPED_TRACE(command);
    const CommandSpec* spec = find(*group, command);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->execution, Execution::TaskPool);
    EXPECT_TRUE(static_cast<bool>(spec->run));
  }
}

// The registered bodies use the call's scope: with nothing in scope, each
// opening command refuses with its own text and starts nothing.
TEST(OpenerExtension, RegisteredBodiesRefuseOutsideTheirScope) {
  OpenerExtension extension;
  const CommandGroup group = *extension.commands();
  NoApp app;

  // The last member is the scope, empty here. A null "with" adds nothing to the refusal text,
  // while the "gedit" below adds " with gedit".
  CommandCall url_call{app, {}, Json{{"url", "https://a.test/"}, {"with", nullptr}}, {}};
  Result<Json> url = find(group, "open_url")->run(url_call);
  ASSERT_FALSE(url.ok());
  EXPECT_EQ(url.error().message, "Not allowed to open url https://a.test/");

  CommandCall path_call{app, {}, Json{{"path", "/tmp/x"}, {"with", "gedit"}}, {}};
  Result<Json> path = find(group, "open_path")->run(path_call);
  ASSERT_FALSE(path.ok());
  EXPECT_EQ(path.error().message, "Not allowed to open path /tmp/x with gedit");
}

// requireLiteralLeadingDot reaches open_path's scope: unset keeps hidden items
// out of a wildcard, false lets them in. The program named does not exist, so
// an admitted path fails to start instead of opening anything.
TEST(OpenerExtension, LiteralLeadingDotOptionReachesOpenPath) {
  NoApp app;
  // The pattern covers every path from the root and app is true, so the leading dot of
  // .hidden-item is the one thing left that can decide between the three cases.
  const CommandScope scope{.allow = {Json{{"path", "/*"}, {"app", true}}}};
  const Json args{{"path", "/tmp/.hidden-item"}, {"with", "zelvo-opener-no-such-program"}};
  const std::string refusal = "Not allowed to open path /tmp/.hidden-item with zelvo-opener-no-such-program";

  const struct {
    const char* name;
    std::optional<bool> option;
    bool admitted;
  } cases[] = {{"unset", std::nullopt, false}, {"true", true, false}, {"false", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenerExtension extension(OpenerOptions{.requireLiteralLeadingDot = c.option});
    const CommandGroup group = *extension.commands();
    CommandCall call{app, {}, args, scope};
    Result<Json> answer = find(group, "open_path")->run(call);
    // Both outcomes are errors: a refusal by scope, or an admitted call whose program cannot be
    // started.
    ASSERT_FALSE(answer.ok());
    if (c.admitted) {
      EXPECT_NE(answer.error().message, refusal);
      EXPECT_NE(answer.error().message.find("zelvo-opener-no-such-program"), std::string::npos);
    } else {
      EXPECT_EQ(answer.error().message, refusal);
    }
  }
}

}  // namespace
}  // namespace zm
