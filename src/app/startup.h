// Command-line options of the game and the --screenshot capture.
#pragma once

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

class QQuickWindow;

namespace cellora {

struct StartupOptions
{
    QString screenshotPath; // --screenshot FILE: render the settled first screen into FILE and quit
    QString dataDirectory; // --data-dir DIR: keep saved data under DIR instead of the user's folder
    QString route = QStringLiteral("/"); // --route PATH: the start location ("/" is the library)
    QString dumpTextsPath; // --dump-texts FILE: write the settled window's visible texts and quit
    // --quit-when-shown: quit once the settled first screen is drawn, after writing the line
    // "shown" to the standard output at that moment (the start-up benchmark times it)
    bool quitWhenShown = false;
};

// Parses the arguments (the first one is the program). On a mistake (an unknown option, a
// missing value, a path that is no route of the game) returns nothing and puts the reason
// into *error.
std::optional<StartupOptions> parseStartupOptions(const QStringList &arguments, QString *error);

// Runs `action` once the window has shown its first frame, `settled` (the start-up jobs:
// opening the state file) has finished either way, and a frame of the settled window has
// been drawn.
void whenSettled(QQuickWindow *window, QFuture<void> settled, std::function<void()> action);

// Once settled, writes what was asked for and quits the application: the line "shown" to the
// standard output when `announce` is set, the window rendered into the PNG `screenshotPath`, its
// visible texts as JSON lines (see text_dump.h) into `dumpTextsPath` (either may be empty).
// Status 0, or 1 when a file could not be written.
void reportWhenSettled(QQuickWindow *window, QFuture<void> settled, const QString &screenshotPath,
                       const QString &dumpTextsPath, bool announce = false);

} // namespace cellora
