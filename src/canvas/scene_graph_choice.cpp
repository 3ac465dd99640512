#include "canvas/scene_graph_choice.h"

#include "common/large_buffers.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <QTimer>
#include <QWindow>

#include <atomic>
#include <cstdio>

namespace cellora {

SceneGraphChoice decideSceneGraph(const QString &quickBackend, const QString &rhiBackend, const QString &renderer)
{
    if (!quickBackend.isEmpty())
        return {false, QStringLiteral("QT_QUICK_BACKEND=%1 chosen by the environment").arg(quickBackend)};
    if (!rhiBackend.isEmpty())
        return {false, QStringLiteral("QSG_RHI_BACKEND=%1 chosen by the environment").arg(rhiBackend)};
    if (renderer.isEmpty())
        return {false, QStringLiteral("default scene graph (no OpenGL renderer name)")};
    // Mesa's CPU rasterisers: every texture upload and blend runs on the processor, far slower
    // than the software scene graph's partial repaints.
    for (const char *name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return {true, QStringLiteral("software scene graph: the OpenGL renderer is %1").arg(renderer)};
    }
    return {false, QStringLiteral("default scene graph on %1").arg(renderer)};
}

QString openGlRendererName()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen")
        || QGuiApplication::platformName() == QLatin1String("minimal"))
        return {};
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}

namespace {

std::atomic<std::uint64_t> texturesHandedOver {0};

// CELLORA_FRAME_LOG=1: one line on the standard error per frame a window shows, for the frame
// benchmark (which divides the CPU time by them), with the bytes the canvas's nodes have handed
// to textures so far. Windows are picked up as they appear.
void logFramesIfAsked()
{
    if (qEnvironmentVariableIntValue("CELLORA_FRAME_LOG") != 1)
        return;
    auto *scan = new QTimer(qApp);
    QObject::connect(scan, &QTimer::timeout, qApp, [] {
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            auto *quick = qobject_cast<QQuickWindow *>(window);
            if (!quick || quick->property("celloraFrameLog").toBool())
                continue;
            quick->setProperty("celloraFrameLog", true);
            QObject::connect(quick, &QQuickWindow::frameSwapped, quick,
                             [] {
                                 std::fprintf(stderr, "frame rendered, texture bytes %llu\n",
                                              static_cast<unsigned long long>(textureBytesHandedOver()));
                             },
                             Qt::DirectConnection);
        }
    });
    scan->start(200);
}

} // namespace

void chooseSceneGraph()
{
    logFramesIfAsked();
    const QString quick = qEnvironmentVariable("QT_QUICK_BACKEND");
    const QString rhi = qEnvironmentVariable("QSG_RHI_BACKEND");
    // Only ask OpenGL when the environment left the choice open.
    const QString renderer = quick.isEmpty() && rhi.isEmpty() ? openGlRendererName() : QString();
    const SceneGraphChoice choice = decideSceneGraph(quick, rhi, renderer);
    if (choice.software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    else
        // The GPU scene graphs draw the grid's changed frames into window-sized images: mapped
        // on their own and returned at once when freed, they cannot pile up in the heap, which
        // otherwise keeps hundreds of megabytes of them.
        returnLargeBuffersToTheSystem();
    std::fprintf(stderr, "cellora: %s\n", qPrintable(choice.reason));
}

void countTextureBytes(std::uint64_t bytes)
{
    texturesHandedOver.fetch_add(bytes, std::memory_order_relaxed);
}

std::uint64_t textureBytesHandedOver()
{
    return texturesHandedOver.load(std::memory_order_relaxed);
}

} // namespace cellora
