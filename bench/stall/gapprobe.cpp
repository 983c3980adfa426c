// Benchmark builds only: watches the main thread's event loop from the moment the application
// object is made and, after a fixed time, prints its longest pause, the sum of its long pauses and
// the process tree's memory, then quits. The time from the application object to the event loop's
// first turn counts as a pause too: in it the program builds and first shows its window.
// It is linked into a program, never switched on by anything the program reads.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int tickMs = 2;
constexpr qint64 listedGapMs = 50; // pauses this long are listed with when they began, and summed
constexpr int runMs = ZELVANO_GAP_PROBE_RUN_MS;

// Proportional set sizes of this process and all its descendants, in KiB.
qint64 treePssKiB(qint64 pid) {
    qint64 total = 0;
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (rollup.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : rollup.readAll().split('\n'))
            if (line.startsWith("Pss:"))
                total += line.mid(4).trimmed().split(' ').value(0).toLongLong();
    }
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks + QLatin1Char('/') + task + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : children.readAll().split(' '))
            if (!child.trimmed().isEmpty())
                total += treePssKiB(child.trimmed().toLongLong());
    }
    return total;
}

class GapProbe : public QObject {
public:
    explicit GapProbe(QObject* parent) : QObject(parent) {
        clock_.start();
        startedAt_ = QDateTime::currentMSecsSinceEpoch();
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(tickMs);
        connect(&tick_, &QTimer::timeout, this, [this] { onTick(); });
        tick_.start();
    }

private:
    void onTick() {
        const qint64 now = clock_.elapsed();
        if (now - last_ >= listedGapMs) {
            listed_ += QStringLiteral("%1%2+%3")
                           .arg(listed_.isEmpty() ? "" : ",")
                           .arg(last_)
                           .arg(now - last_);
            longSum_ += now - last_;
        }
        if (now - last_ > longest_) {
            longest_ = now - last_;
            longestAt_ = last_;
        }
        last_ = now;
        if (now >= runMs)
            finish();
    }

    void finish() {
        tick_.stop();
        std::fprintf(stderr,
                     "gap-probe: longest_gap_ms=%lld starting_at_ms=%lld long_gaps_sum_ms=%lld "
                     "tree_pss_kib=%lld gaps_at_ms=%s started_epoch_ms=%lld\n",
                     static_cast<long long>(longest_), static_cast<long long>(longestAt_),
                     static_cast<long long>(longSum_),
                     static_cast<long long>(treePssKiB(QCoreApplication::applicationPid())),
                     listed_.isEmpty() ? "none" : qPrintable(listed_),
                     static_cast<long long>(startedAt_));
        std::fflush(stderr);
        QCoreApplication::exit(0);
    }

    QElapsedTimer clock_;
    QTimer tick_;
    qint64 last_ = 0; // the application object's making, then the last turn of the loop
    qint64 longest_ = 0;
    qint64 longestAt_ = 0;
    qint64 longSum_ = 0;
    QString listed_; // "began+length" of every long pause
    qint64 startedAt_ = 0;
};

void startGapProbe() { new GapProbe(QCoreApplication::instance()); }

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startGapProbe)
