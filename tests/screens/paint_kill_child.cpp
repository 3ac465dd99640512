// A scripted painting session on the real paint screen, offscreen, in the data folder given on
// the command line, until the kill test ends it with SIGKILL. It clicks and drags over cells,
// changes colours and sometimes leaves and comes back, and reports on stdout every run the
// progress store took ("queued N", N the painted cells) and every write that covered it
// ("written N").
#include "game/paint_controller.h"

#include "screens/paint_screen.h"

#include "game/view_transform.h"
#include "support/game_window.h"

#include <QGuiApplication>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <random>
#include <string>

#include <unistd.h>

Q_IMPORT_QML_PLUGIN(CelloraPlugin)

namespace {

using namespace cellora;

void report(const std::string &line)
{
    const std::string text = line + "\n";
    // Unbuffered, so that what the parent reads is what happened before the kill.
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
}

class Session
{
public:
    Session(cellora::testing::GameWindow &game, const QString &id, unsigned seed) : m_game(game), m_id(id), m_random(seed) { }

    void start()
    {
        AppScope *scope = m_game.gate().scope();
        ProgressStore *progress = scope->progress();
        AppStorage *storage = scope->storage();
        QObject::connect(progress, &ProgressStore::changed, progress, [this, progress, storage] {
            const PictureProgress *record = progress->state().of(m_id.toStdString());
            if (!record)
                return;
            const std::int64_t n = record->cellsDone;
            report("queued " + std::to_string(n));
            storage->flush().then(storage, [n] { report("written " + std::to_string(n)); });
        });
        report("ready");
        step();
    }

private:
    PaintRun *run() const
    {
        QQuickItem *screen = m_game.item("paintScreen");
        PaintScreenState *state = screen ? screen->findChild<PaintScreenState *>() : nullptr;
        return state && state->status() == PaintScreenState::Painting ? state->run() : nullptr;
    }

    QPoint cellPoint(PaintRun &run, int cell) const
    {
        const int width = run.controller().width();
        const PointF at = run.view().toScreen({cell % width + 0.5, cell / width + 0.5});
        return m_game.item("paintCanvas")->mapToScene(QPointF(at.x, at.y)).toPoint();
    }

    // The next unpainted cell of the selected colour, or none.
    std::optional<int> nextCell(PaintController &ctrl) const
    {
        for (int i = 0; i < static_cast<int>(ctrl.target().size()); ++i) {
            if (ctrl.target()[static_cast<std::size_t>(i)] == ctrl.selected() && !ctrl.painted()[static_cast<std::size_t>(i)])
                return i;
        }
        return std::nullopt;
    }

    void step()
    {
        QQuickWindow *window = m_game.window();
        PaintRun *current = run();
        AppScope *scope = m_game.gate().scope();
        const int roll = std::uniform_int_distribution<int>(0, 99)(m_random);
        if (!current) {
            // Left (or finished): open the picture again.
            if (m_game.item("paintScreen") == nullptr || scope->router()->page() != "paint")
                scope->router()->go("/paint/" + m_id);
        } else if (roll < 4) {
            QTest::keyClick(window, Qt::Key_Escape);
        } else if (roll < 14) {
            // Another colour that still has cells to paint.
            PaintController &ctrl = current->controller();
            const int colours = static_cast<int>(ctrl.colourTotals().size());
            const int colour = std::uniform_int_distribution<int>(0, colours - 1)(m_random);
            if (ctrl.doneByColour()[static_cast<std::size_t>(colour)] < ctrl.colourTotals()[static_cast<std::size_t>(colour)])
                ctrl.select(colour);
        } else if (const std::optional<int> cell = nextCell(current->controller())) {
            const QPoint at = cellPoint(*current, *cell);
            if (roll < 80) {
                // A short drag from the cell to the right (taps close together would zoom).
                QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
                QTest::mouseMove(window, at + QPoint(12, 0), 20);
                QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at + QPoint(12, 0), 20);
            } else {
                QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
            }
        } else {
            current->controller().select((current->controller().selected() + 1)
                                         % static_cast<int>(current->controller().colourTotals().size()));
        }
        // With CELLORA_PAINT_SHOT set, a picture of the whole picture after 60 steps, for people
        // to look at.
        if (++m_steps >= 60 && !m_shot && current && qEnvironmentVariableIsSet("CELLORA_PAINT_SHOT")
            && m_game.item("paintScreen")->mapToScene({0, 0}).x() == 0) {
            if (current->view().scale() != current->view().fitScale() || current->view().isAnimating()) {
                QTest::keyClick(window, Qt::Key_0);
            } else {
                m_shot = true;
                window->grabWindow().save(qEnvironmentVariable("CELLORA_PAINT_SHOT"));
            }
        }
        QTimer::singleShot(std::uniform_int_distribution<int>(5, 120)(m_random), [this] { step(); });
    }

    cellora::testing::GameWindow &m_game;
    QString m_id;
    std::mt19937 m_random;
    int m_steps = 0;
    bool m_shot = false;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        report("usage: paint_kill_child <data folder> <picture id> <seed>");
        return 2;
    }
    const QString dataDir = QString::fromLocal8Bit(argv[1]);
    const QString id = QString::fromLocal8Bit(argv[2]);
    const unsigned seed = static_cast<unsigned>(std::stoul(argv[3]));
    cellora::testing::GameWindow game(
        "/paint/" + id, {"en-GB"}, [dataDir](cellora::testing::FakeHost &host, const QString &) { host.answer("dataDirectory", dataDir); },
        GameDelegate(), [](AppScope::Options &options) { options.content.contentBase = QStringLiteral("https://127.0.0.1:9/api"); });
    if (!game.window())
        return 3;
    Session session(game, id, seed);
    if (!QTest::qWaitFor(
            [&] {
                QQuickItem *screen = game.item("paintScreen");
                auto *state = screen ? screen->findChild<PaintScreenState *>() : nullptr;
                return state && state->status() == PaintScreenState::Painting && game.shows("paintBody");
            },
            20000)) {
        report("not-painting");
        return 4;
    }
    session.start();
    return app.exec();
}
