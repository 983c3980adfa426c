// The banner page as a guest of the game: it hands nothing but a plain mail address to the mail
// program, and can neither loop nor take the machine's memory.
#include "enginesetup.h"
#include "httpstub.h"
#include "outbound.h"
#include "strip.h"
#include "treememory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

// Every variable that anything in this process set or removed since it began, in order. The C
// library's own functions do the work; these stand in front of them for the whole process, web
// engine included, as the executable's symbols come first.
namespace {

std::mutex environmentChangesLock;
std::vector<std::string> environmentChanges;

void recordEnvironmentChange(const char* name) {
    const std::lock_guard<std::mutex> lock(environmentChangesLock);
    environmentChanges.emplace_back(name ? name : "");
}

std::vector<std::string> environmentChangesSoFar() {
    const std::lock_guard<std::mutex> lock(environmentChangesLock);
    return environmentChanges;
}

template <typename Function> Function cLibrary(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int setenv(const char* name, const char* value, int overwrite) {
    static const auto real = cLibrary<int (*)(const char*, const char*, int)>("setenv");
    recordEnvironmentChange(name);
    return real(name, value, overwrite);
}

extern "C" int unsetenv(const char* name) {
    static const auto real = cLibrary<int (*)(const char*)>("unsetenv");
    recordEnvironmentChange(name);
    return real(name);
}

extern "C" int putenv(char* assignment) {
    static const auto real = cLibrary<int (*)(char*)>("putenv");
    const std::string text = assignment;
    recordEnvironmentChange(text.substr(0, text.find('=')).c_str());
    return real(assignment);
}

namespace {

constexpr int pageTimeoutMs = 15000;
constexpr std::int64_t MiB = std::int64_t{1} << 20;

struct MailCase {
    const char* what;
    QString link;
    std::optional<QString> handedOn; // nothing: refused
};

TEST(OpenableOnDesktop, APlainMailAddressWithAShortSubjectAndBodyAndNothingElse) {
    const QString longBody = QString(100000, QLatin1Char('A'));
    const std::vector<MailCase> cases{
        {"address", "mailto:hi@maker.example", "mailto:hi@maker.example"},
        {"subject and body", "mailto:hi@maker.example?subject=Hello&body=Hi%20there",
         "mailto:hi@maker.example?subject=Hello&body=Hi%20there"},
        {"other fields",
         "mailto:hi@maker.example?attach=/etc/passwd&subject=Hi&cc=x@evil.example"
         "&bcc=y@evil.example&X-Mailer=z&attachment=%2Fetc&body=B",
         "mailto:hi@maker.example?subject=Hi&body=B"},
        {"field names in capitals", "mailto:hi@maker.example?SUBJECT=Hi&Attach=a",
         "mailto:hi@maker.example?subject=Hi"},
        {"delimiters inside a field", "mailto:hi@maker.example?subject=a%26cc%3Dx%40evil.example",
         "mailto:hi@maker.example?subject=a%26cc%3Dx%40evil.example"},
        {"a body over the bound", "mailto:hi@maker.example?subject=Hi&body=" + longBody,
         "mailto:hi@maker.example"},
        {"two recipients", "mailto:hi@maker.example,x@evil.example", std::nullopt},
        {"recipient in a field only", "mailto:?to=hi@maker.example", std::nullopt},
        {"a name with the address", "mailto:Maker%20%3Chi@maker.example%3E", std::nullopt},
        {"a header hidden in the address", "mailto:hi@maker.example%0D%0Abcc:x@evil.example",
         std::nullopt},
        {"an address over the bound", "mailto:" + QString(250, QLatin1Char('a')) + "@maker.example",
         std::nullopt},
        {"an address of 254 characters", "mailto:" + QString(240, 'a') + "@maker.example",
         "mailto:" + QString(240, 'a') + "@maker.example"},
        {"an address of 255 characters", "mailto:" + QString(241, 'a') + "@maker.example",
         std::nullopt},
        {"2000 characters in all", "mailto:hi@maker.example?subject=Hi&body=" + QString(1960, 'A'),
         "mailto:hi@maker.example?subject=Hi&body=" + QString(1960, 'A')},
        {"2001 characters in all", "mailto:hi@maker.example?subject=Hi&body=" + QString(1961, 'A'),
         "mailto:hi@maker.example"},
        {"the characters of an address", "mailto:first.last+tag_1-x@mail.maker-2.example",
         "mailto:first.last+tag_1-x@mail.maker-2.example"},
        {"fields hidden in the address", "mailto:a%3Fx=1&attach=/etc/passwd&y=@b.example",
         std::nullopt},
        {"a field's start in the address", "mailto:a&cc=x@maker.example", std::nullopt},
        {"an escape in the address", "mailto:a%2541@maker.example", std::nullopt},
        {"a fragment's start in the address", "mailto:a%23b@maker.example", std::nullopt},
        {"a path in the address", "mailto:a%2Fb@maker.example", std::nullopt},
        {"an equals sign in the address", "mailto:a=b@maker.example", std::nullopt},
        {"web address", "https://maker.example/offer?a=1", "https://maker.example/offer?a=1"},
        {"a web address of 2000 characters", "https://maker.example/" + QString(1978, 'a'),
         "https://maker.example/" + QString(1978, 'a')},
        {"a web address of 2001 characters", "https://maker.example/" + QString(1979, 'a'),
         std::nullopt},
        {"a web address of 100,021 characters", "https://maker.example/?q=" + QString(99996, 'a'),
         std::nullopt},
        {"local file", "file:///etc/passwd", std::nullopt},
        {"other scheme", "zelvanotest:launch", std::nullopt},
    };
    for (const MailCase& mail : cases) {
        SCOPED_TRACE(mail.what);
        const std::optional<QUrl> handedOn = zelvano::webview::openableOnDesktop(QUrl(mail.link));
        EXPECT_EQ(handedOn.has_value(), mail.handedOn.has_value());
        if (handedOn && mail.handedOn) {
            EXPECT_EQ(handedOn->toEncoded(), mail.handedOn->toUtf8());
            EXPECT_LE(handedOn->toEncoded().size(), 2000);
        }
    }
}

struct FakeProcess {
    pid_t pid;
    std::string name;
    pid_t parent;
    pid_t startedBy; // the parent's thread that started it
    std::int64_t residentPages;
    std::vector<pid_t> otherThreads = {};
};

// A process folder laid out as the kernel's, with or without each thread's list of children.
void writeProcessFolder(const std::filesystem::path& proc,
                        const std::vector<FakeProcess>& processes, bool listsChildren) {
    for (const FakeProcess& process : processes) {
        const std::filesystem::path folder = proc / std::to_string(process.pid);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "stat") << process.pid << " (" << process.name << ") S "
                                       << process.parent << " 1 1 0 -1 4194560\n";
        std::ofstream(folder / "statm")
            << 4 * process.residentPages << ' ' << process.residentPages << " 0 0 0 0 0\n";
        std::vector<pid_t> threads = process.otherThreads;
        threads.push_back(process.pid);
        for (const pid_t thread : threads) {
            const std::filesystem::path task = folder / "task" / std::to_string(thread);
            std::filesystem::create_directories(task);
            if (!listsChildren)
                continue;
            std::ofstream children(task / "children");
            for (const FakeProcess& child : processes)
                if (child.parent == process.pid && child.startedBy == thread)
                    children << child.pid << ' ';
        }
    }
}

// The game (100, with a second thread 150) started two processes, one of which started a third;
// another program's processes around it, one of them named to look like the game's child.
TEST(ProcessTree, IsFoundWhetherOrNotTheKernelListsEachThreadsChildren) {
    const std::vector<FakeProcess> processes{
        {1, "init", 0, 0, 1000},
        {100, "Zelvano", 1, 1, 10, {150}},
        {101, "QtWebEngineProcess", 100, 150, 20},
        {102, "a (b) c", 100, 100, 30},
        {103, "QtWebEngineProcess", 101, 101, 40},
        {200, "other) S 100 (", 1, 1, 1000},
        {201, "other", 200, 200, 2000},
    };
    for (const bool listsChildren : {true, false}) {
        SCOPED_TRACE(listsChildren ? "children listed" : "parents only");
        QTemporaryDir proc;
        ASSERT_TRUE(proc.isValid());
        writeProcessFolder(proc.path().toStdString(), processes, listsChildren);

        std::vector<pid_t> tree = zelvano::webview::processTree(100, proc.path().toStdString());
        std::sort(tree.begin(), tree.end());
        EXPECT_EQ(tree, (std::vector<pid_t>{100, 101, 102, 103}));
        EXPECT_EQ(zelvano::webview::residentBytesOfTree(100, proc.path().toStdString()),
                  (10 + 20 + 30 + 40) * sysconf(_SC_PAGESIZE));
    }
}

struct GuestTest : StripTest {
    std::string requests() const {
        std::string lines;
        for (const QByteArray& line : server.requestLines())
            lines += line.toStdString() + ", ";
        return lines;
    }

    int gets() const {
        int count = 0;
        for (const QByteArray& line : server.requestLines())
            count += line.startsWith("GET ");
        return count;
    }

    // Serves a page that reloads itself `pauseMs` after each load, shows it and waits, at most
    // `timeoutMs`, until the view refuses one of its loads; `looping` runs from the first load.
    void reloadUntilRefused(int pauseMs, int timeoutMs, QElapsedTimer& looping) {
        serve(page("<script>addEventListener('load', function () {"
                   "  setTimeout(function () { location.reload(); }, " +
                       QByteArray::number(pauseMs) + "); });</script>",
                   "Banner"));
        looping.start();
        QWidget* view = show();
        ASSERT_NE(view, nullptr);
        QSignalSpy loads(view, SIGNAL(loadFinished(bool)));
        const auto refused = [&] {
            return std::any_of(loads.begin(), loads.end(),
                               [](const QList<QVariant>& load) { return !load.front().toBool(); });
        };
        ASSERT_TRUE(QTest::qWaitFor(refused, timeoutMs)) << "never stopped: " << requests();
    }
};

// The engine takes the banner's switches from the application's command line, where the toolkit
// left them, and never from the environment, which other threads read without a lock. (The
// engine sets a variable of its own, force_s3tc_enable, as it starts; the program has no say.)
TEST_F(GuestTest, TheBannersEngineSwitchesReachTheEngineOnlyThroughTheCommandLine) {
    const QStringList expected{QCoreApplication::arguments().value(0), "--webEngineArgs",
                               "--renderer-process-limit=1", "--js-flags=--max-old-space-size=256"};
    EXPECT_EQ(QCoreApplication::arguments(), expected)
        << "the toolkit took some for its own: "
        << QCoreApplication::arguments().join(QLatin1Char(' ')).toStdString();

    ASSERT_NE(show(), nullptr);
    for (const std::string& name : environmentChangesSoFar())
        EXPECT_NE(name, "QTWEBENGINE_CHROMIUM_FLAGS")
            << "the switches went through the environment";
}

// A real click on a link leaves the strip for the player's browser or mail program; a mail link
// goes there as a plain new mail.
TEST_F(GuestTest, AClickedLinkLeavesTheStripForTheDesktop) {
    const struct {
        const char* what;
        QByteArray href;
        QUrl opened;
    } cases[] = {
        {"web page", "https://maker.example/offer", QUrl("https://maker.example/offer")},
        {"mail", "mailto:hi@maker.example?subject=Hi&attach=%2Fetc%2Fpasswd&cc=x@evil.example",
         QUrl("mailto:hi@maker.example?subject=Hi")},
    };
    strip.window.hide(); // each case has a strip of its own, which must be the one under the mouse
    for (const auto& link : cases) {
        SCOPED_TRACE(link.what);
        Strip fresh;
        serve(page(readyOnMouse, "<a href=\"" + link.href +
                                     "\" style=\"display:block;width:100vw;height:100vh\">Go</a>"));
        QWidget* view = showIn(fresh);
        ASSERT_NE(view, nullptr);
        QWidget* input = readyForInput(view);

        QTest::mouseClick(input, Qt::LeftButton, {}, input->rect().center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fresh.opened.empty(); }, pageTimeoutMs))
            << "the clicked link reached nothing";
        EXPECT_EQ(fresh.opened, std::vector<QUrl>{link.opened});
        EXPECT_EQ(view->property("url").toUrl(), server.url("/dispbanner.php"))
            << "the strip kept its page";
    }
}

TEST_F(GuestTest, TheStripFollowsAFewMovesAndRedirectsInARowAndNoMore) {
    // The engine itself follows up to 20 redirects in one move.
    server.answer("/loop", {"302 Found", "", "Location: /loop\r\n"});
    serve(page("<script>addEventListener('load', function () {"
               "  setTimeout(function () { location.replace('/loop'); }, 10); });</script>",
               "Banner"));
    QWidget* view = show();
    ASSERT_NE(view, nullptr);
    // The move ends, refused or given up by the engine, only after every load it asked for.
    QSignalSpy moved(view, SIGNAL(loadFinished(bool)));
    ASSERT_TRUE(moved.wait(pageTimeoutMs)) << "the move never ended: " << requests();
    EXPECT_LE(gets(), 5) << gets() << " loads of the strip's page: " << requests();
    EXPECT_GE(gets(), 3) << "the move and its redirect were not followed: " << requests();
}

// A page that reloads itself as soon as it has loaded is a loop, however long it would run: the
// strip lets the first few loads through and refuses the next, which fails.
TEST_F(GuestTest, APageThatReloadsItselfWithoutPauseIsStoppedWithinAFewLoads) {
    QElapsedTimer looping;
    ASSERT_NO_FATAL_FAILURE(reloadUntilRefused(10, pageTimeoutMs, looping));
    // Five at once, and one more for every 10 s the loop took on a slow machine.
    EXPECT_GE(gets(), 5) << requests();
    EXPECT_LE(gets(), 5 + looping.elapsed() / 10000)
        << "loads of the strip's page in " << looping.elapsed() << " ms: " << requests();
}

// The pace is the view's own, not a count of loads: a page that reloads itself every 2 s has its
// first five loads at once and gets the sixth once 10 s have passed, and only the next is refused.
TEST_F(GuestTest, APageThatReloadsItselfFasterThanARotatingBannerLoadsAgainAfterTheInterval) {
    QElapsedTimer looping;
    ASSERT_NO_FATAL_FAILURE(reloadUntilRefused(2000, 3 * pageTimeoutMs, looping));
    EXPECT_GE(gets(), 6) << "no load after the first five: " << requests();
    // On a slow machine each load takes a while, and a few more fit in before the refusal.
    EXPECT_LE(gets(), 5 + looping.elapsed() / 10000)
        << "loads of the strip's page in " << looping.elapsed() << " ms: " << requests();
}

TEST_F(GuestTest, APageThatOutgrowsTheCeilingLosesItsViewAndTheGameGoesOn) {
    const std::int64_t before = zelvano::webview::residentBytesOfTree(getpid());
    // Well above the engine and a page, well below a danger to the machine that runs the test.
    const std::int64_t ceiling = before + 512 * MiB;
    const std::int64_t safety = ceiling + 1024 * MiB;
    strip.banner->setMemoryCeiling(ceiling);
    // Touched blocks of 16 MiB, up to a bound that only a broken ceiling lets it reach.
    serve(page("<script>var kept = [], total = 0;"
               "function grow() {"
               "  if (total >= 2048) return;"
               "  var block = new Uint8Array(16 << 20);"
               "  for (var i = 0; i < block.length; i += 4096) block[i] = 1;"
               "  kept.push(block); total += 16;"
               "  document.title = 'grown ' + total + ' heap limit '"
               "    + Math.round(performance.memory.jsHeapSizeLimit / 1048576);"
               "  setTimeout(grow, 25); }"
               "grow();</script>",
               "Banner"));
    QSignalSpy gone(strip.banner, &Banner::viewUnavailable);
    QWidget* view = start();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return titleOf(view).startsWith("grown"); }, pageTimeoutMs))
        << "the page did not start to grow";
    const qint64 renderer = rendererOf(view);
    ASSERT_GT(renderer, 0) << "the view has no page process";
    const int heapLimitMiB = titleOf(view).section(QStringLiteral("heap limit "), 1).toInt();
    EXPECT_GT(heapLimitMiB, 0) << titleOf(view).toStdString();
    // The engine reports a limit somewhat above the 256 MiB it was given.
    EXPECT_LE(heapLimitMiB, 512) << "the page's own heap";
    EXPECT_FALSE(qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        << "the banner's engine switches stayed in the environment";

    QElapsedTimer clock;
    clock.start();
    std::int64_t peak = 0;
    bool killedByTest = false;
    const bool dropped = QTest::qWaitFor(
        [&] {
            peak = std::max(peak, zelvano::webview::residentBytesOfTree(getpid()));
            if (peak > safety && !killedByTest) {
                killedByTest = true;
                ::kill(static_cast<pid_t>(renderer), SIGKILL);
            }
            return !gone.isEmpty();
        },
        10000);
    EXPECT_TRUE(dropped && !killedByTest)
        << "the page still ran after " << clock.elapsed() << " ms at " << peak / MiB
        << " MiB, ceiling " << ceiling / MiB << " MiB";
    EXPECT_EQ(strip.banner->view(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return strip.panel1->findChild<QWidget*>("WebBrowser1") == nullptr; }, 5000))
        << "the view stayed in the strip";
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(static_cast<pid_t>(renderer), 0) != 0; }, 5000))
        << "the page's process still runs";
    EXPECT_EQ(gone.size(), 1);
    const QRect file = strip.menuBar->actionGeometry(strip.fileMenu->menuAction());
    QTest::mouseClick(strip.window.windowHandle(), Qt::LeftButton, {},
                      strip.menuBar->mapTo(&strip.window, file.center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return strip.fileMenu->isVisible(); }, pageTimeoutMs))
        << "the game's menu did not open";
    std::cout << "[ figures  ] tree " << before / MiB << " MiB before the page, " << peak / MiB
              << " MiB at most, dropped after " << clock.elapsed() << " ms; the page's heap limit "
              << heapLimitMiB << " MiB\n";
}

} // namespace
