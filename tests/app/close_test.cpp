// The real program, closed while its banner's host lookup hangs in the resolver.
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

constexpr int endTimeoutMs = 10000;

TEST(Closing, EndsTheProgramWhileTheBannerHostLookupNeverAnswers) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZELVANO_STUCK_RESOLVER));
    // A sanitized program would otherwise refuse a preloaded library ahead of its runtime.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       QStringLiteral("detect_leaks=0:verify_asan_link_order=0"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ZELVANO_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();

    const bool ended = program.waitForFinished(endTimeoutMs);
    const QByteArray errors = program.readAllStandardError();
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    ASSERT_TRUE(errors.contains("stuck-resolver: asked for")) << "the banner never looked its "
                                                                 "host up: "
                                                              << errors.toStdString();
    ASSERT_TRUE(ended) << "the program was still running " << endTimeoutMs
                       << " ms after its window was closed";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
