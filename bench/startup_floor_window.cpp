// The floor of the start-up benchmark: the smallest Qt Quick window, started the way the game
// is (the same application class, scene graph choice and window size), which says "shown" on
// its standard output and quits once it has drawn its first frame.
#include "canvas/scene_graph_choice.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    cellora::chooseSceneGraph();
    QQmlApplicationEngine engine;
    engine.loadData(R"(import QtQuick
Window { width: 430; height: 900; visible: true; color: "#1a1423"
    Text { anchors.centerIn: parent; text: "Cellora"; color: "white" } })");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [] {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }, Qt::QueuedConnection);
    return QApplication::exec();
}
