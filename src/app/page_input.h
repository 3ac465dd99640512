// Lets a page that is sliding in take taps at once. A stack view swallows every press while a
// transition runs, so a tap on the paint screen's tools in the first 400 ms after it appeared
// (while it already looked in place) was lost; the entering page slides with its real position,
// so what it shows is where it is tapped.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace cellora {

class PageInput : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The stack view whose transitions are watched.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)

public:
    explicit PageInput(QObject *parent = nullptr);

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

Q_SIGNALS:
    void viewChanged();

private Q_SLOTS:
    void onViewBusyChanged();

private:
    QPointer<QQuickItem> m_view;
    QMetaObject::Connection m_watch;
};

} // namespace cellora
