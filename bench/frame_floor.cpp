// The floors of the frame benchmark (bench/frames_bench.py): the cheapest animated frames a
// Qt Quick window can draw, at the game's window size, on whichever scene graph the environment
// picks. `rect`: a small rectangle spinning in an otherwise still window. `texpan`: one
// window-sized image moved a few pixels every frame. Runs until it is ended.
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickImageProvider>
#include <QQuickWindow>
#include <QRandomGenerator>

#include <cstdio>
#include <cstring>

namespace {

// Window-sized noise: no run of equal pixels for a blit or an encoder to shortcut.
class NoiseProvider final : public QQuickImageProvider
{
public:
    NoiseProvider() : QQuickImageProvider(QQuickImageProvider::Image) { }
    QImage requestImage(const QString &, QSize *size, const QSize &requested) override
    {
        const QSize s = requested.isValid() ? requested : QSize(64, 64);
        QImage image(s, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < s.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
            for (int x = 0; x < s.width(); ++x)
                line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
        }
        *size = s;
        return image;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 4 || (std::strcmp(argv[1], "rect") != 0 && std::strcmp(argv[1], "texpan") != 0)) {
        std::fputs("usage: frame_floor rect|texpan WIDTH HEIGHT\n", stderr);
        return 2;
    }
    const QString width = QString::fromLatin1(argv[2]);
    const QString height = QString::fromLatin1(argv[3]);
    QQmlApplicationEngine engine;
    engine.addImageProvider(QStringLiteral("noise"), new NoiseProvider);
    const QString rect = QStringLiteral(R"(
    Rectangle { width: 40; height: 40; x: 100; y: 100; color: "#ffd93d"
        NumberAnimation on rotation { from: 0; to: 360; duration: 2000; loops: Animation.Infinite } })");
    // The image is a little wider and taller than the window, so that it always covers it.
    const QString texpan = QStringLiteral(R"(
    Image { width: parent.width + 16; height: parent.height + 16; x: -8
        sourceSize: Qt.size(width * Screen.devicePixelRatio, height * Screen.devicePixelRatio)
        source: "image://noise/frame"; smooth: false; cache: false
        NumberAnimation on y { from: -16; to: 0; duration: 266; loops: Animation.Infinite } })");
    engine.loadData((QStringLiteral("import QtQuick\nimport QtQuick.Window\nWindow { width: %1; height: %2; "
                                    "visible: true; color: \"#1a1423\"\n")
                         .arg(width, height)
                     + (std::strcmp(argv[1], "rect") == 0 ? rect : texpan) + QStringLiteral("}\n"))
                        .toUtf8());
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    // A line per frame, as the game prints with CELLORA_FRAME_LOG=1.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] { std::fputs("frame rendered\n", stderr); },
                     Qt::DirectConnection);
    return QGuiApplication::exec();
}
