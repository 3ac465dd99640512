// Small helpers for chaining asynchronous steps on the interface thread with QFuture.
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>

#include "common/errors.h"
#include "common/run_on.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace cellora {

// Runs `work` on the thread pool. Unlike a plain QtConcurrent::run, the future carries whatever
// `work` throws as it was thrown, not wrapped in QUnhandledException.
template<typename F> auto runInPool(F work) -> QFuture<std::invoke_result_t<F &>>
{
    using T = std::invoke_result_t<F &>;
    return QtConcurrent::run([work = std::move(work)](QPromise<T> &promise) mutable {
        try {
            promise.addResult(work());
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

template<typename T> using SharedPromise = std::shared_ptr<QPromise<T>>;

template<typename T> SharedPromise<T> startedPromise()
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

template<typename T> void settle(QPromise<T> &promise, T value)
{
    promise.addResult(std::move(value));
    promise.finish();
}

template<typename T> void settle(QPromise<T> &promise, std::exception_ptr error)
{
    promise.setException(error);
    promise.finish();
}

template<typename T> QFuture<T> failedFuture(std::exception_ptr error)
{
    QPromise<T> promise;
    promise.start();
    settle(promise, error);
    return promise.future();
}

// The message of a failure, for logs and error states (never shown to the player).
inline QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// The future's value, or its failure as an exception_ptr in `*error`.
template<typename T> std::optional<T> resultOf(QFuture<T> future, std::exception_ptr *error)
{
    try {
        // A failed future also counts as cancelled; one cancelled without a failure (its
        // promise was dropped) has no result to read.
        if (future.isCanceled() && future.resultCount() == 0) {
            future.waitForFinished();
            throw StateError("Cancelled");
        }
        return future.result();
    } catch (const QUnhandledException &wrapped) {
        *error = wrapped.exception() ? wrapped.exception() : std::current_exception();
        return std::nullopt;
    } catch (...) {
        *error = std::current_exception();
        return std::nullopt;
    }
}

// Settles `promise` with whatever `future` ends with.
template<typename T> void forward(const QFuture<T> &future, QObject *context, SharedPromise<T> promise)
{
    whenFinished(future, context, [promise](QFuture<T> done) {
        std::exception_ptr error;
        if (auto value = resultOf(done, &error))
            settle(*promise, std::move(*value));
        else
            settle(*promise, error);
    });
}

} // namespace cellora
