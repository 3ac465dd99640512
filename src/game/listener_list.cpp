#include "game/listener_list.h"

namespace cellora {

ListenerList::Token ListenerList::add(Listener listener)
{
    const Token token = m_nextToken++;
    m_entries.push_back({token, std::make_shared<Listener>(std::move(listener))});
    return token;
}

void ListenerList::remove(Token token)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->token != token)
            continue;
        if (m_notifyDepth > 0) {
            // Erasing now would shift the entries under the running loop.
            it->listener.reset();
            m_removed = true;
        } else {
            m_entries.erase(it);
        }
        return;
    }
}

void ListenerList::notify()
{
    ++m_notifyDepth;
    const std::size_t count = m_entries.size();
    for (std::size_t i = 0; i < count && i < m_entries.size(); ++i) {
        // A copy: the listener may remove itself, or clear the list, while it runs.
        const std::shared_ptr<Listener> listener = m_entries[i].listener;
        if (listener)
            (*listener)();
    }
    if (--m_notifyDepth == 0 && m_removed) {
        std::erase_if(m_entries, [](const Entry &entry) { return !entry.listener; });
        m_removed = false;
    }
}

void ListenerList::clear()
{
    if (m_notifyDepth > 0) {
        for (Entry &entry : m_entries)
            entry.listener.reset();
        m_removed = true;
    } else {
        m_entries.clear();
    }
}

} // namespace cellora
