// Work beside the windows: the caller ticks while the work runs and goes on
// once it is done; what is handed over to be freed is freed on another
// thread, in the order given, without holding the caller.
#include "support/TestMain.h"

#include "platform/WorkBeside.h"

#include <QThread>

#include <atomic>
#include <memory>
#include <chrono>
#include <mutex>
#include <thread>

class TestWorkBeside : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void callerTicksUntilTheWorkIsDone()
    {
        std::atomic<int> ticks{0};
        std::atomic<bool> sawTicks{false};
        const Qt::HANDLE caller = QThread::currentThreadId();
        Qt::HANDLE workThread = nullptr;
        bool tickedElsewhere = false;
        RunBeside(
            [&] {
                workThread = QThread::currentThreadId();
                // The work ends only once the caller has ticked meanwhile
                // (or after a while, so a fault fails instead of hanging).
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (ticks.load() < 3 && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                sawTicks = ticks.load() >= 3;
            },
            [&] {
                tickedElsewhere = tickedElsewhere || QThread::currentThreadId() != caller;
                ++ticks;
            });
        QVERIFY(sawTicks);
        QVERIFY(!tickedElsewhere);
        QVERIFY(workThread && workThread != caller);
        // Quick work: no tick needed, the caller goes on at once.
        bool ran = false;
        RunBeside([&ran] { ran = true; }, {});
        QVERIFY(ran);
    }

    // Work the caller may stop: a stop is answered at once, the work told
    // to stop and left to end beside; a stop asked before it began keeps it
    // from starting.
    void aStopIsAnsweredAtOnceAndTheWorkEndsBeside()
    {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        auto toldToStop = std::make_shared<std::atomic<bool>>(false);
        int asks = 0;
        const bool done = RunBesideUnlessStopped(
            [ended, toldToStop](const std::atomic<bool>& stop) {
                // Ends only once told to stop (or after a while, so a fault
                // fails instead of hanging).
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (!stop.load() && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                toldToStop->store(stop.load());
                ended->store(true);
            },
            [&asks] { return ++asks < 3; });
        QVERIFY(!done);
        QCOMPARE(asks, 3);
        QTRY_VERIFY(ended->load());
        QVERIFY(toldToStop->load());
        bool ran = false;
        QVERIFY(!RunBesideUnlessStopped([&ran](const std::atomic<bool>&) { ran = true; }, [] { return false; }));
        QVERIFY(!ran);
        // Not stopped: done once the work is.
        QVERIFY(RunBesideUnlessStopped([&ran](const std::atomic<bool>&) { ran = true; }, [] { return true; }));
        QVERIFY(ran);
    }

    void dropsRunElsewhereInOrder()
    {
        std::mutex lock;
        QList<int> order;
        QList<Qt::HANDLE> threads;
        std::atomic<bool> release{false};
        // The first drop waits: the caller is not held by it.
        DropBeside([&] {
            while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const std::lock_guard<std::mutex> hold(lock);
            order << 1;
            threads << QThread::currentThreadId();
        });
        for (int i = 2; i <= 4; ++i)
            DropBeside([&, i] {
                const std::lock_guard<std::mutex> hold(lock);
                order << i;
                threads << QThread::currentThreadId();
            });
        {
            const std::lock_guard<std::mutex> hold(lock);
            QVERIFY(order.isEmpty());
        }
        release = true;
        QTRY_VERIFY([&] {
            const std::lock_guard<std::mutex> hold(lock);
            return order.size() == 4;
        }());
        QCOMPARE(order, (QList<int>{1, 2, 3, 4}));
        for (const Qt::HANDLE t : std::as_const(threads)) QVERIFY(t != QThread::currentThreadId());
    }
};

QM_TEST_MAIN(TestWorkBeside)
#include "tst_workbeside.moc"
