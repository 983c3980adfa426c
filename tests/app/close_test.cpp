// The real program, closed while its banner's host lookup hangs in the resolver.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// The program should be gone within a second of its windows closing; the bound leaves room for
// a loaded machine running the sanitized build.
constexpr qint64 closeBoundMs = 3000;
// Only so that nothing hangs: start, lookup and close together.
constexpr int overallTimeoutMs = 30000;
constexpr char closingLine[] = "stuck-resolver: closing the windows";

TEST(Closing, EndsTheProgramWhileTheBannerHostLookupNeverAnswers) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZELVANO_STUCK_RESOLVER));
    // A sanitized program would otherwise refuse a preloaded library ahead of its runtime.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       QStringLiteral("detect_leaks=0:verify_asan_link_order=0"));
    program.setProcessEnvironment(environment);
    program.setReadChannel(QProcess::StandardError);
    program.start(QStringLiteral(ZELVANO_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();

    const QDeadlineTimer deadline(overallTimeoutMs);
    QByteArray errors;
    QElapsedTimer sinceClose;
    while (!sinceClose.isValid() && program.state() == QProcess::Running &&
           !deadline.hasExpired()) {
        program.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        errors += program.readAllStandardError();
        if (errors.contains(closingLine))
            sinceClose.start();
    }
    const bool ended = program.state() == QProcess::NotRunning ||
                       program.waitForFinished(static_cast<int>(deadline.remainingTime()));
    const qint64 closeTookMs = sinceClose.isValid() ? sinceClose.elapsed() : -1;
    errors += program.readAllStandardError();
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    ASSERT_TRUE(errors.contains("stuck-resolver: asked for"))
        << "the banner never looked its host up: " << errors.toStdString();
    ASSERT_GE(closeTookMs, 0) << "the windows were never closed: " << errors.toStdString();
    ASSERT_TRUE(ended) << "the program was still running " << overallTimeoutMs
                       << " ms after it started, its windows closed";
    EXPECT_LE(closeTookMs, closeBoundMs)
        << "the program took " << closeTookMs << " ms to end after its windows were closed";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
