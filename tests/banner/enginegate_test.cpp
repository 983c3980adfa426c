#include "enginegate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct StartCase {
    EngineEnvironment environment;
    bool canStart;
};

TEST(WebEngineCanStart, OnlyWhereItsSandboxCanBeBuiltOrWhoeverRunsItTurnedTheSandboxOff) {
    const QStringList noSandbox{QStringLiteral("--disable-gpu"), QStringLiteral("--no-sandbox")};
    const std::vector<StartCase> cases{
        {{false, false, {}, true}, true},
        {{false, false, {}, false}, false},
        {{false, true, {}, false}, true},
        {{false, false, noSandbox, false}, true},
        {{true, false, {}, true}, false},
        {{true, false, {QStringLiteral("--disable-gpu")}, true}, false},
        {{true, true, {}, true}, true},
        {{true, true, {}, false}, true},
        {{true, false, noSandbox, true}, true},
    };
    for (const StartCase& start : cases) {
        SCOPED_TRACE(testing::Message()
                     << "root " << start.environment.runsAsRoot << ", variable "
                     << start.environment.sandboxVariableSet << ", flags "
                     << start.environment.flags.join(' ').toStdString() << ", user namespaces "
                     << start.environment.userNamespacesWork);
        EXPECT_EQ(webEngineCanStart(start.environment), start.canStart);
    }
}

struct IdsCase {
    ProcessIds ids;
    bool root;
};

TEST(CountsAsRoot, RootOrAnyRealEffectiveOrSavedIdThatDiffers) {
    const std::vector<IdsCase> cases{
        {{{1000, 1000, 1000}, {1000, 1000, 1000}}, false},
        {{{0, 0, 0}, {0, 0, 0}}, true},
        {{{1000, 0, 1000}, {1000, 1000, 1000}}, true},
        {{{1000, 1000, 0}, {1000, 1000, 1000}}, true},
        {{{1000, 1001, 1000}, {1000, 1000, 1000}}, true},
        {{{1000, 1000, 1000}, {1000, 50, 1000}}, true},
        {{{1000, 1000, 1000}, {1000, 1000, 50}}, true},
    };
    for (const IdsCase& ids : cases) {
        SCOPED_TRACE(testing::Message() << "uids " << ids.ids.users[0] << ' ' << ids.ids.users[1]
                                        << ' ' << ids.ids.users[2] << ", gids " << ids.ids.groups[0]
                                        << ' ' << ids.ids.groups[1] << ' ' << ids.ids.groups[2]);
        EXPECT_EQ(countsAsRoot(ids.ids), ids.root);
    }
}

} // namespace
