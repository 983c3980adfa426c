// Where the program has told its libraries there is no message bus, GTK's settings cannot be
// saved through dconf, and the warning GLib would print for each of them is left out; every other
// message is written as before.
#include "lostsettings.h"

#include <glib.h>

#include <gtest/gtest.h>

#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char lostSetting[] =
    "failed to commit changes to dconf: Unknown or unsupported transport \xe2\x80\x9c"
    "disabled\xe2\x80\x9d for address \xe2\x80\x9c"
    "disabled:\xe2\x80\x9d";

TEST(LostSettings, AreDconfsWarningsThatItCouldNotSaveAndNothingElse) {
    const struct {
        const char* domain;
        const char* message;
        bool lost;
    } cases[] = {
        {"dconf", lostSetting, true},
        {"dconf", "failed to commit changes to dconf: The connection is closed", true},
        {"dconf", "unable to open file '/etc/dconf/db/local': Failed to open file", false},
        {"dconf", "", false},
        {"Gtk", lostSetting, false},
        {"", lostSetting, false},
        {"dconf", "Failed to commit changes to dconf", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.domain << ": " << c.message);
        EXPECT_EQ(zelvano::isLostSettingWarning(c.domain, c.message), c.lost);
    }
}

// What a child process that logs these messages writes on its error output; a process has one
// log writer for good, so each try is a process of its own.
std::string errorOutputOf(bool quiet) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "(no pipe)";
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        if (quiet)
            zelvano::quietLostSettingWarnings();
        g_log_structured("dconf", G_LOG_LEVEL_WARNING, "MESSAGE", "%s", lostSetting);
        g_log("dconf", G_LOG_LEVEL_WARNING, "%s", lostSetting); // the older way in
        g_log_structured("dconf", G_LOG_LEVEL_WARNING, "MESSAGE", "%s", "unable to open file");
        g_log_structured("Gtk", G_LOG_LEVEL_WARNING, "MESSAGE", "%s", lostSetting);
        g_log("Gtk", G_LOG_LEVEL_MESSAGE, "%s", "a message");
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    return output;
}

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++count;
    return count;
}

TEST(LostSettings, AreLeftOutOfTheErrorOutputAndEverythingElseStays) {
    const std::string plain = errorOutputOf(false);
    const std::string quiet = errorOutputOf(true);
    EXPECT_EQ(countOf(plain, "dconf-WARNING **"), 3) << plain;
    EXPECT_EQ(countOf(quiet, "dconf-WARNING **"), 1) << quiet;
    EXPECT_EQ(countOf(quiet, "failed to commit changes to dconf"), 1) << quiet; // Gtk's own
    for (const char* kept :
         {"unable to open file", "Gtk-WARNING **: ", "Gtk-Message: ", "a message"})
        EXPECT_EQ(countOf(quiet, kept), countOf(plain, kept)) << kept << "\n" << quiet;
}

} // namespace
