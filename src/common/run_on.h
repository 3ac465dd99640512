// Running blocking work on a thread pool for the Qt layers (this header needs Qt Concurrent).
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace cellora {

// Runs `work` on `pool`; any exception fails the future as it is (QtConcurrent's own wrapper
// would hide its type).
template<typename T, typename Work> QFuture<T> runOn(QThreadPool *pool, Work work)
{
    return QtConcurrent::run(pool, [work = std::move(work)](QPromise<T> &promise) {
        try {
            if constexpr (std::is_void_v<T>)
                work();
            else
                promise.addResult(work());
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

// Calls `callback(future)` on `context`'s thread once the future has finished, successfully or
// not; never when `context` is destroyed first.
//
// Use this, or thenOn below, rather than QFuture::then(context, ...) for a future that another
// thread finishes: Qt 6.4 can run such a continuation twice when the future finishes while the
// continuation is being attached, and the second run crashes. A watcher delivers the finished
// future through the context's event loop instead.
template<typename T, typename F> void whenFinished(const QFuture<T> &future, QObject *context, F &&callback)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, future, call = std::forward<F>(callback)]() mutable {
                         watcher->deleteLater();
                         call(future);
                     });
    watcher->setFuture(future);
}

namespace detail {
template<typename T, typename F> auto callWithFuture(F &f, QFuture<T> done)
{
    if constexpr (std::is_invocable_v<F &, QFuture<T>>)
        return f(done);
    else if constexpr (std::is_void_v<T>) {
        done.waitForFinished(); // rethrows the failure, if any
        return f();
    } else
        return f(done.result());
}
} // namespace detail

// QFuture::then(context, f) without the crash above: `f` runs on `context`'s thread and takes
// either the finished future or its result (a failure then skips `f` and passes on, as with
// then). The returned future finishes on `context`'s thread, is failed by what `f` throws, and
// is cancelled when `context` goes first.
template<typename T, typename F> auto thenOn(QObject *context, const QFuture<T> &future, F &&f)
{
    using R = decltype(detail::callWithFuture<T>(f, future));
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> result = promise->future();
    whenFinished(future, context, [promise, f = std::forward<F>(f)](QFuture<T> done) mutable {
        // Like then: a failure or a cancellation skips a callback of the result and passes on.
        if (!std::is_invocable_v<F &, QFuture<T>> && done.isCanceled()) {
            try {
                done.waitForFinished(); // rethrows a failure
                promise->future().cancel();
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
            return;
        }
        try {
            if constexpr (std::is_void_v<R>)
                detail::callWithFuture<T>(f, done);
            else
                promise->addResult(detail::callWithFuture<T>(f, done));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return result;
}

} // namespace cellora
