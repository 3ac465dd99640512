// The start-up's settled moment: finished exactly once, whichever of the content, the grace and
// the ten-second cap comes last; a failed start-up job still lets the first screen settle.
#include "app/startup_settle.h"
#include "common/once_promise.h"

#include <QCoreApplication>

#include <gmock/gmock.h>

#include <stdexcept>

using cellora::ManualClock;
using cellora::ManualTimerSource;
using cellora::OncePromise;
using cellora::StartupSettle;

namespace {

// Checks with a hand-driven clock that a start-up settles once, and that the promise beneath it
// accepts a single end. Fixture joins clock, timers and StartupSettle and counts how often the
// jobs' end and the settled future are reported. A test hands over its jobs, announces the content
// or leaves it out, and advances the timers to either side of a limit. Time moves only through
// advance(), while continuations may need the event loop, so tests drain it before counting them;
// several passes let one event post another.
void drainEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// How often a continuation of the settled future ran: the crash came from a second run.
struct Fixture
{
    // The order of these members matters: the timers are built on the clock and the settle on the
    // timers, so each must be constructed before the next and destroyed after it.
    ManualClock clock;
    ManualTimerSource timers{clock};
    StartupSettle settle{timers, 10000};
    int continuations = 0;
    int jobsEnded = 0;

    Fixture()
    {
        // The continuation is attached before any job starts, so no run can be missed. It captures
        // this, so a fixture has to stay where it was created.
        settle.settled().then([this] { ++continuations; });
    }
    void startWith(QList<QFuture<void>> jobs)
    {
        settle.waitFor(std::move(jobs), [this] { ++jobsEnded; });
        drainEvents();
    }
};

TEST(OncePromise, TheFirstEndWinsAndLaterOnesChangeNothing)
{
    OncePromise<int> promise;
    int runs = 0;
    promise.future().then([&runs](int) { ++runs; });
    EXPECT_TRUE(promise.finish(7));
    EXPECT_FALSE(promise.finish(8));
    EXPECT_FALSE(promise.fail(std::make_exception_ptr(std::runtime_error("late"))));
    EXPECT_FALSE(promise.cancel());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(promise.future().result(), 7);
    EXPECT_EQ(promise.future().resultCount(), 1);
}

TEST(OncePromise, AFailureIsKeptAndACopyFinishesTheSamePromise)
{
    OncePromise<void> promise;
    const OncePromise<void> copy = promise;
    EXPECT_TRUE(promise.fail(std::make_exception_ptr(std::runtime_error("disk"))));
    EXPECT_TRUE(copy.isFinished());
    OncePromise<void> other = copy;
    EXPECT_FALSE(other.finish());
    // Waiting on a failed future throws the stored exception again. The copy still holds the first
    // failure, although finish() was tried on another copy in between.
    EXPECT_THROW(copy.future().waitForFinished(), std::runtime_error);
}

TEST(OncePromise, OneThatNobodyFinishesIsCancelledWhenTheLastCopyGoes)
{
    QFuture<void> future;
    {
        OncePromise<void> promise;
        future = promise.future();
        EXPECT_FALSE(future.isFinished());
    }
    EXPECT_TRUE(future.isFinished());
    EXPECT_TRUE(future.isCanceled());
}

TEST(StartupSettle, CapThatFiresAfterSettlingChangesNothing)
{
    Fixture f;
    f.startWith({QtFuture::makeReadyFuture()});
    ASSERT_EQ(f.jobsEnded, 1);
    EXPECT_EQ(f.timers.pendingCount(), 1); // the cap
    // The grace is 800 ms from this call, so 799 ms must leave the start-up unsettled and one more
    // must settle it. Settling also takes the cap off the timers, which is why none is pending
    // afterwards.
    f.settle.contentReady(800);
    f.timers.advance(799);
    EXPECT_FALSE(f.settle.isSettled());
    f.timers.advance(1);
    EXPECT_TRUE(f.settle.isSettled());
    EXPECT_EQ(f.timers.pendingCount(), 0);
    f.settle.contentReady(); // a second notice of the content
    f.timers.advance(20000);
    drainEvents();
    EXPECT_EQ(f.continuations, 1);
}

TEST(StartupSettle, ContentThatArrivesAfterTheCapChangesNothing)
{
    Fixture f;
    f.startWith({QtFuture::makeReadyFuture(), QtFuture::makeReadyFuture()});
    f.timers.advance(9999);
    EXPECT_FALSE(f.settle.isSettled());
    f.timers.advance(1);
    EXPECT_TRUE(f.settle.isSettled());
    f.settle.contentReady(800);
    f.settle.contentReady();
    f.timers.advance(1000);
    drainEvents();
    EXPECT_EQ(f.continuations, 1);
    EXPECT_EQ(f.timers.pendingCount(), 0);
}

TEST(StartupSettle, AFailedStartUpJobEndsTheWaitAndTheScreenSettles)
{
    Fixture f;
    OncePromise<void> storage;
    OncePromise<void> texts;
    f.startWith({storage.future(), texts.future()});
    EXPECT_EQ(f.jobsEnded, 0);
    // Six times the cap passes without effect, because its countdown starts only when the last job
    // has ended.
    f.timers.advance(60000); // no cap while the jobs run
    EXPECT_FALSE(f.settle.isSettled());
    storage.fail(std::make_exception_ptr(std::runtime_error("state file unreadable")));
    drainEvents();
    EXPECT_EQ(f.jobsEnded, 0); // the texts are still loading
    // A cancelled job counts as ended just like a failed one, so jobsEnded goes to 1 here.
    texts.cancel();
    drainEvents();
    ASSERT_EQ(f.jobsEnded, 1);
    f.settle.contentReady();
    EXPECT_TRUE(f.settle.isSettled());
    f.timers.advance(10000);
    drainEvents();
    EXPECT_EQ(f.continuations, 1);
}

TEST(StartupSettle, WithoutContentTheCapSettlesTenSecondsAfterTheJobs)
{
    Fixture f;
    OncePromise<void> storage;
    f.startWith({storage.future()});
    // These 3000 ms must not count towards the cap. Settling comes at 13000 ms on the clock, 10000
    // after the job's end, and not at 10000.
    f.timers.advance(3000);
    storage.finish();
    drainEvents();
    f.timers.advance(9999);
    EXPECT_FALSE(f.settle.isSettled());
    f.timers.advance(1);
    EXPECT_TRUE(f.settle.isSettled());
    drainEvents();
    EXPECT_EQ(f.continuations, 1);
}

} // namespace
