// A promise that is finished exactly once, whoever tries second.
#pragma once

#include <QFuture>
#include <QPromise>

#include <atomic>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace cellora {

// Several events may race to end the same job (a time cap and the job itself, a retry and the
// first answer). A raw QPromise finished twice runs its continuations twice with Qt 6.4, the
// second time on a promise whose state they have already taken, and the game crashes. The
// first call of finish, fail or cancel here wins; later calls do nothing and return false.
//
// Copies share the one promise. Safe to call from any thread. A promise that nobody finished
// is cancelled when the last copy goes, so that nothing waits for it forever.
template<typename T = void> class OncePromise
{
public:
    OncePromise() : m_state(std::make_shared<State>()) { }

    QFuture<T> future() const { return m_state->promise.future(); }
    bool isFinished() const { return m_state->taken.load(); }

    bool finish()
        requires std::is_void_v<T>
    {
        if (!take())
            return false;
        m_state->promise.finish();
        return true;
    }

    template<typename U>
    bool finish(U &&value)
        requires(!std::is_void_v<T>)
    {
        if (!take())
            return false;
        m_state->promise.addResult(std::forward<U>(value));
        m_state->promise.finish();
        return true;
    }

    bool fail(std::exception_ptr error)
    {
        if (!take())
            return false;
        m_state->promise.setException(std::move(error));
        m_state->promise.finish();
        return true;
    }

    bool cancel()
    {
        if (!take())
            return false;
        m_state->promise.future().cancel();
        m_state->promise.finish();
        return true;
    }

private:
    struct State
    {
        State() { promise.start(); }
        ~State()
        {
            if (!taken.exchange(true)) {
                promise.future().cancel();
                promise.finish();
            }
        }
        State(const State &) = delete;
        State &operator=(const State &) = delete;

        QPromise<T> promise;
        std::atomic<bool> taken{false};
    };

    bool take() { return !m_state->taken.exchange(true); }

    std::shared_ptr<State> m_state;
};

} // namespace cellora
