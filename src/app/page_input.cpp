#include "app/page_input.h"

namespace cellora {

PageInput::PageInput(QObject *parent) : QObject(parent) { }

void PageInput::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    disconnect(m_watch);
    m_view = view;
    // The view turns its filter of children's input on just before it says it is busy.
    if (m_view)
        m_watch = connect(m_view, SIGNAL(busyChanged()), this, SLOT(onViewBusyChanged()));
    Q_EMIT viewChanged();
}

void PageInput::onViewBusyChanged()
{
    if (m_view && m_view->property("busy").toBool())
        m_view->setFiltersChildMouseEvents(false);
}

} // namespace cellora
