// A host for tests: records every call, answers from a table, and fails or holds back answers
// on demand.
#pragma once

#include "platform/platform_channel.h"

#include <QHash>
#include <QList>
#include <QPromise>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace cellora::testing {

class FakeHost : public PlatformChannel
{
public:
    struct Call
    {
        QString method;
        QVariantMap args;
    };

    // Answers `method` with `value` from now on.
    void answer(const QString &method, const QVariant &value)
    {
        m_answers.insert(method, value);
        m_failures.remove(method);
    }
    // Fails `method` with a PlatformError carrying `message` from now on.
    void fail(const QString &method, const QString &message = QStringLiteral("host failure"))
    {
        m_failures.insert(method, message);
    }
    // While held, calls stay pending until release() answers them in order.
    void hold(bool held) { m_held = held; }
    void release()
    {
        const auto pending = std::move(m_pending);
        m_pending.clear();
        for (const Pending &p : pending)
            settle(*p.promise, p.method);
    }

    // What the host says it does with images (none and no clipboard unless a test sets them).
    void describeImages(const QString &savedFolder, bool clipboard)
    {
        m_savedFolder = savedFolder;
        m_clipboard = clipboard;
    }
    QString savedImagesFolder() const override { return m_savedFolder; }
    bool sharesToClipboard() const override { return m_clipboard; }

    const QList<Call> &calls() const { return m_calls; }
    qsizetype callCount(const QString &method) const
    {
        qsizetype n = 0;
        for (const Call &call : m_calls)
            n += call.method == method ? 1 : 0;
        return n;
    }

    QFuture<QVariant> invoke(const QString &method, const QVariantMap &args = {}) override
    {
        m_calls.append({method, args});
        auto promise = std::make_shared<QPromise<QVariant>>();
        promise->start();
        QFuture<QVariant> future = promise->future();
        if (m_held)
            m_pending.append({method, promise});
        else
            settle(*promise, method);
        return future;
    }

private:
    QString m_savedFolder;
    bool m_clipboard = false;
    struct Pending
    {
        QString method;
        std::shared_ptr<QPromise<QVariant>> promise;
    };

    void settle(QPromise<QVariant> &promise, const QString &method) const
    {
        if (m_failures.contains(method))
            promise.setException(
                std::make_exception_ptr(PlatformError(m_failures.value(method).toStdString())));
        else
            promise.addResult(m_answers.value(method));
        promise.finish();
    }

    QHash<QString, QVariant> m_answers;
    QHash<QString, QString> m_failures;
    QList<Call> m_calls;
    QList<Pending> m_pending;
    bool m_held = false;
};

} // namespace cellora::testing
