// Waiting for a future inside a test while the event loop runs, so continuations bound to
// objects on the test's thread get to run.
#pragma once

#include <QFuture>
#include <QtTest/QTest>

namespace cellora::testing {

// Waits up to `timeoutMs` and returns whether the future finished.
template<typename T> bool waitFor(const QFuture<T> &future, int timeoutMs = 10000)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs);
}

// The future's value; rethrows its failure as the original exception.
template<typename T> T await(QFuture<T> future, int timeoutMs = 10000)
{
    if (!waitFor(future, timeoutMs))
        throw std::runtime_error("future did not finish in time");
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

} // namespace cellora::testing
