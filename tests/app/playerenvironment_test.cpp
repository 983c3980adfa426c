// What the program sets for itself in its environment, with the player's own values kept for the
// programs it starts.
#include "playerenvironment.h"
#include "scopedenv.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(PlayerEnvironment, SetsForTheProcessAndKeepsWhatThePlayerHadBeforeTheFirstChange) {
    ScopedEnvironment before;
    before.set("ZELVANO_TEST_PLAYER_SET", "player's");
    before.unset("ZELVANO_TEST_PLAYER_UNSET");
    zelvano::PlayerEnvironment player;
    player.set("ZELVANO_TEST_PLAYER_SET", "program's");
    player.set("ZELVANO_TEST_PLAYER_UNSET", "program's");
    player.set("ZELVANO_TEST_PLAYER_SET", "program's again");
    EXPECT_EQ(qgetenv("ZELVANO_TEST_PLAYER_SET"), "program's again");
    EXPECT_EQ(qgetenv("ZELVANO_TEST_PLAYER_UNSET"), "program's");
    const zelvano::PlayerEnvironment::Values expected{
        {"ZELVANO_TEST_PLAYER_SET", std::optional<std::string>("player's")},
        {"ZELVANO_TEST_PLAYER_UNSET", std::nullopt}};
    EXPECT_EQ(player.changedSinceStart(), expected);
}

// Whoever changes the environment after the start, the player's values of what changed are
// known, and nothing else.
TEST(PlayerEnvironment, KnowsWhatChangedSinceTheStartWhoeverChangedIt) {
    ScopedEnvironment before;
    before.set("ZELVANO_TEST_KEPT", "player's");
    before.set("ZELVANO_TEST_CHANGED", "player's");
    before.set("ZELVANO_TEST_REMOVED", "player's");
    before.unset("ZELVANO_TEST_ADDED");
    const zelvano::PlayerEnvironment player;
    EXPECT_TRUE(player.changedSinceStart().empty());
    before.set("ZELVANO_TEST_CHANGED", "a library's");
    before.unset("ZELVANO_TEST_REMOVED");
    before.set("ZELVANO_TEST_ADDED", "a library's");
    const zelvano::PlayerEnvironment::Values expected{
        {"ZELVANO_TEST_ADDED", std::nullopt},
        {"ZELVANO_TEST_CHANGED", std::optional<std::string>("player's")},
        {"ZELVANO_TEST_REMOVED", std::optional<std::string>("player's")}};
    EXPECT_EQ(player.changedSinceStart(), expected);
}

} // namespace
