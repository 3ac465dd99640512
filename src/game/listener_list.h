// The listeners of an observable: called in the order they were added, and safe to add to or
// remove from while they are being called.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace cellora {

class ListenerList
{
public:
    using Listener = std::function<void()>;
    using Token = std::uint64_t;

    Token add(Listener listener);
    // Removing a listener that has not been called yet in a running notification skips it.
    void remove(Token token);
    // Calls every listener once. Listeners added meanwhile are called from the next one on.
    void notify();
    void clear();

private:
    struct Entry
    {
        Token token;
        std::shared_ptr<Listener> listener; // null once removed during a notification
    };

    std::vector<Entry> m_entries;
    Token m_nextToken = 1;
    int m_notifyDepth = 0;
    bool m_removed = false;
};

} // namespace cellora
