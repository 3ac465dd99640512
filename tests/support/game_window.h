// The game's real window for interface tests: the storage gate over a fake host whose data
// directory is a temporary folder, the real QML, and real mouse, touch and key events.
#pragma once

#include "app/app_locale.h"
#include "app/storage_bootstrap.h"
#include "l10n/catalog.h"

#include "platform/fake_host.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace cellora::testing {

inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

struct CountingHaptics : Haptics
{
    int clicks = 0;
    void selectionClick() override { ++clicks; }
};

// The game's window over a fake host whose data directory is a temporary folder.
class GameWindow
{
public:
    explicit GameWindow(const QString &route = "/", QStringList systemLocales = {"en-GB"},
                        std::function<void(FakeHost &, const QString &)> prepare = {},
                        GameDelegate texts = GameDelegate(),
                        std::function<void(AppScope::Options &)> configure = {})
        : m_locale([systemLocales] { return systemLocales; }, std::move(texts))
    {
        m_host.answer("dataDirectory", m_dir.path());
        if (prepare)
            prepare(m_host, m_dir.path());
        AppScope::Options options;
        options.host = &m_host;
        options.startRoute = route;
        options.haptics = &m_haptics;
        if (configure)
            configure(options);
        m_gate
            = std::make_unique<StorageBootstrap>(StorageBootstrap::nativeOpener(m_host), m_locale, options);
        QObject::connect(&m_engine, &QQmlEngine::warnings, [this](const QList<QQmlError> &warnings) {
            for (const QQmlError &warning : warnings) {
                if (warning.description().contains(QLatin1String("Error:")))
                    m_scriptErrors.seen.append(warning.toString());
            }
        });
        m_engine.setInitialProperties({{"bootstrap", QVariant::fromValue(m_gate.get())}});
        m_engine.load(QUrl("qrc:/Cellora/Main.qml"));
        if (!m_engine.rootObjects().isEmpty())
            m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst());
    }

    QQuickWindow *window() const { return m_window; }
    StorageBootstrap &gate() const { return *m_gate; }
    FakeHost &host() { return m_host; }
    const CountingHaptics &haptics() const { return m_haptics; }
    QString dataDir() const { return m_dir.path(); }

    QQuickItem *item(const QString &name) const { return findItem(m_window->contentItem(), name); }
    bool shows(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    bool waitUntilShown(const QString &name) const
    {
        return QTest::qWaitFor([&] { return shows(name); }, 5000);
    }
    QPoint centreOf(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found ? found->mapToScene(QPointF(found->width() / 2, found->height() / 2)).toPoint()
                     : QPoint();
    }
    void click(const QString &name) const
    {
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centreOf(name));
    }
    void tap(const QString &name) const
    {
        static QPointingDevice *touch = QTest::createTouchDevice();
        const QPoint at = centreOf(name);
        QTest::touchEvent(m_window, touch).press(0, at, m_window);
        QTest::touchEvent(m_window, touch).release(0, at, m_window);
    }
    // With CELLORA_TEST_SHOTS set to a folder, keeps a picture of the window there for people
    // to look at.
    void keepShot(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("CELLORA_TEST_SHOTS");
        if (!folder.isEmpty())
            m_window->grabWindow().save(folder + "/" + name + ".png");
    }
    bool waitOpen() const
    {
        return QTest::qWaitFor([&] { return m_gate->status() == StorageBootstrap::Status::Open; }, 5000);
    }

private:
    // A script error anywhere in the interface, closing the window included, fails the test:
    // the interface carries on after one, a step short of what it meant to do.
    struct ScriptErrors
    {
        QStringList seen;
        ~ScriptErrors()
        {
            for (const QString &error : seen)
                ADD_FAILURE() << "script error: " << error.toStdString();
        }
    };

    ScriptErrors m_scriptErrors; // checked once the engine below is gone
    QTemporaryDir m_dir;
    FakeHost m_host;
    CountingHaptics m_haptics;
    AppLocale m_locale;
    std::unique_ptr<StorageBootstrap> m_gate;
    QQmlApplicationEngine m_engine;
    QPointer<QQuickWindow> m_window;
};

} // namespace cellora::testing
