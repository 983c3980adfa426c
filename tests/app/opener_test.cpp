// Addresses are opened with the player's own environment: what the program set in its own for
// itself (that it has no message bus, say) does not reach the browser or the mail program.
#include "desktop.h"
#include "playerenvironment.h"
#include "scopedenv.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr int startTimeoutMs = 10000;

// A folder of stand-ins for the programs an address may be opened with: each writes its name,
// its arguments and its environment to `record`.
class Openers {
public:
    explicit Openers(const std::vector<QString>& names) {
        for (const QString& name : names) {
            QFile script(folder_.filePath(name));
            EXPECT_TRUE(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\n{ echo " + name.toUtf8() +
                         "; printf '%s\\0' \"$@\"; printf '\\n\\0'; /usr/bin/env -0; } >'" +
                         record().toUtf8() + ".partial'\n/bin/mv '" + record().toUtf8() +
                         ".partial' '" + record().toUtf8() + "'\n");
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    QString path() const { return folder_.path(); }
    QString record() const { return folder_.filePath(QStringLiteral("record")); }

    struct Run {
        std::string program;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
    };
    // What the opener that was started wrote; an empty program where none was started in time.
    Run started() const {
        QFile file(record());
        const QDeadlineTimer deadline(startTimeoutMs);
        while (!file.exists() && !deadline.hasExpired())
            QThread::msleep(10);
        Run run;
        if (!file.open(QIODevice::ReadOnly))
            return run;
        const QByteArray all = file.readAll();
        const qsizetype nameEnd = all.indexOf('\n');
        run.program = all.left(nameEnd).toStdString();
        const qsizetype argumentsEnd = all.indexOf("\n\0", nameEnd + 1);
        for (const QByteArray& argument :
             all.mid(nameEnd + 1, argumentsEnd - nameEnd - 1).split('\0'))
            if (!argument.isEmpty())
                run.arguments.push_back(argument.toStdString());
        for (const QByteArray& entry : all.mid(argumentsEnd + 2).split('\0')) {
            const qsizetype equals = entry.indexOf('=');
            if (equals > 0)
                run.environment[entry.left(equals).toStdString()] =
                    entry.mid(equals + 1).toStdString();
        }
        return run;
    }

private:
    QTemporaryDir folder_;
};

TEST(Opener, StartsTheProgramWithWhatThePlayerHadWhereTheProgramSetSomethingForItself) {
    const Openers openers({QStringLiteral("xdg-open")});
    ScopedEnvironment environment;
    environment.set("PATH", openers.path().toLocal8Bit());
    environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus");
    environment.unset("AT_SPI_BUS_ADDRESS");
    environment.set("ZELVANO_TEST_UNTOUCHED", "the player's");
    zelvano::PlayerEnvironment player;
    player.set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    player.set("AT_SPI_BUS_ADDRESS", "unix:path=/tmp/at-spi/bus");

    QtDesktop desktop(player);
    const QUrl page(
        QStringLiteral("https://pay.example/cgi-bin/webscr?cmd=_xclick&item_name=donate"));
    desktop.openUrl(page);
    Openers::Run run = openers.started();
    ASSERT_EQ(run.program, "xdg-open") << "no opener was started";
    EXPECT_EQ(run.arguments, std::vector<std::string>{page.toEncoded().toStdString()});
    EXPECT_EQ(run.environment["DBUS_SESSION_BUS_ADDRESS"], "unix:path=/run/user/1000/bus");
    EXPECT_EQ(run.environment.count("AT_SPI_BUS_ADDRESS"), 0u);
    EXPECT_EQ(run.environment["ZELVANO_TEST_UNTOUCHED"], "the player's");
    // The program's own environment stays as it set it.
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
}

// The web engine sets a variable of its own in the process as it starts, once a banner shows;
// whatever a library sets or takes away after the start stays out of the programs started for
// the player, as the program's own settings do.
TEST(Opener, StartsTheProgramWithoutWhatTheProgramsLibrariesSetAfterTheStart) {
    const Openers openers({QStringLiteral("xdg-open")});
    ScopedEnvironment environment;
    environment.set("PATH", openers.path().toLocal8Bit());
    environment.set("ZELVANO_TEST_TAKEN_AWAY", "the player's");
    environment.set("ZELVANO_TEST_CHANGED", "the player's");
    environment.unset("ZELVANO_TEST_ADDED");
    const zelvano::PlayerEnvironment player;
    environment.set("ZELVANO_TEST_ADDED", "a library's");
    environment.set("ZELVANO_TEST_CHANGED", "a library's");
    environment.unset("ZELVANO_TEST_TAKEN_AWAY");

    QtDesktop desktop(player);
    desktop.openUrl(QUrl(QStringLiteral("https://pay.example/cgi-bin/webscr")));
    Openers::Run run = openers.started();
    ASSERT_EQ(run.program, "xdg-open") << "no opener was started";
    EXPECT_EQ(run.environment.count("ZELVANO_TEST_ADDED"), 0u);
    EXPECT_EQ(run.environment["ZELVANO_TEST_CHANGED"], "the player's");
    EXPECT_EQ(run.environment["ZELVANO_TEST_TAKEN_AWAY"], "the player's");
    EXPECT_EQ(qgetenv("ZELVANO_TEST_ADDED"), "a library's");
}

// As Qt's own opener looks: the desktop's opener first; for a web address then the browser the
// player names (DEFAULT_BROWSER before BROWSER); then the usual browsers.
TEST(Opener, IsFoundAsQtsOwnOpenerFindsIt) {
    const QUrl web(QStringLiteral("https://zelvano.example"));
    const QUrl mail(QStringLiteral("mailto:hi@zelvano.example"));
    const struct {
        std::vector<QString> installed;
        const char* defaultBrowser;
        const char* browser;
        QUrl address;
        const char* found; // "" for none
    } cases[] = {
        {{"xdg-open", "named", "firefox"}, "", "named", web, "xdg-open"},
        {{"xdg-open", "firefox"}, "", "", mail, "xdg-open"},
        {{"named", "firefox"}, "", "named", web, "named"},
        {{"named", "other", "firefox"}, "other", "named", web, "other"},
        {{"named", "firefox"}, "", "named", mail, "firefox"},
        {{"google-chrome", "firefox"}, "", "", web, "google-chrome"},
        {{"mozilla", "opera"}, "", "", web, "mozilla"},
        {{"opera"}, "", "", mail, "opera"},
        {{"named"}, "", "named", mail, ""},
        {{}, "", "", web, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.address.toString().toStdString() << ", BROWSER "
                                        << c.browser << ", DEFAULT_BROWSER " << c.defaultBrowser);
        const Openers openers(c.installed);
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), openers.path());
        environment.insert(QStringLiteral("DEFAULT_BROWSER"),
                           QString::fromLatin1(c.defaultBrowser));
        environment.insert(QStringLiteral("BROWSER"), QString::fromLatin1(c.browser));
        const QString expected = *c.found ? openers.path() + '/' + c.found : QString();
        EXPECT_EQ(addressOpener(c.address, environment), expected);
    }
}

} // namespace
