// Running blocking work on a thread pool for the Qt layers (this header needs Qt Concurrent).
#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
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

} // namespace cellora
