// An in-memory backend for storage tests that counts writes, fails them on demand and can hold
// a write half-way so a test can act while it is in progress.
#pragma once

#include "state/storage_backend.h"

#include <QSemaphore>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace cellora::test {

class CountingBackend final : public StorageBackend
{
public:
    std::optional<QByteArray> read(const QString &key) override { return m_inner.read(key); }

    void write(const QString &key, const QByteArray &bytes) override
    {
        const int active = ++m_active;
        m_maxActive = std::max(m_maxActive.load(), active);
        if (m_hold) {
            m_entered.release();
            m_gate.acquire();
        }
        struct Leave
        {
            std::atomic<int> &active;
            ~Leave() { --active; }
        } leave {m_active};
        if (m_fail)
            throw StorageError("Could not write " + key.toStdString() + ": No space left on device");
        m_inner.write(key, bytes);
        std::lock_guard lock(m_mutex);
        m_writes.push_back(bytes);
    }

    void setFailing(bool fail) { m_fail = fail; }

    // While held, each write waits inside the backend until releaseOne().
    void hold(bool held) { m_hold = held; }
    bool waitUntilWriteEntered(int timeoutMs = 5000) { return m_entered.tryAcquire(1, timeoutMs); }
    void releaseOne() { m_gate.release(); }

    std::vector<QByteArray> writes() const
    {
        std::lock_guard lock(m_mutex);
        return m_writes;
    }
    int maxConcurrentWrites() const { return m_maxActive; }

private:
    MemoryStorageBackend m_inner;
    mutable std::mutex m_mutex;
    std::vector<QByteArray> m_writes;
    std::atomic<bool> m_fail = false;
    std::atomic<bool> m_hold = false;
    std::atomic<int> m_active = 0;
    std::atomic<int> m_maxActive = 0;
    QSemaphore m_entered;
    QSemaphore m_gate;
};

} // namespace cellora::test
