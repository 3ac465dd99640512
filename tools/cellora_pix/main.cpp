/*
 * Picks the subcommand named by the first argument, passes it the remaining arguments and the
 * standard streams, and returns its result as the exit status. The check and play commands run
 * without a Qt application object; the others are looked up by qtCommand and run while a
 * QGuiApplication exists. A missing or unknown command prints the usage to standard error and
 * gives 2, while asking for help prints it to standard output and gives 0.
 */
#include "commands.h"
#include "qt_support.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <iostream>
#include <memory>

namespace {

void usage(std::ostream &out)
{
    using namespace cellora::pixtool;
    out << kCheckUsage << kPlayUsage << kRenderUsage << kPrintUsage << kThumbsUsage << kPublishUsage
        << kServeUsage << kSheetUsage << kImportUsage;
}

using Command = int (*)(const std::vector<std::string> &, std::ostream &, std::ostream &);

// Returns null for a name it does not know, which main relies on to reach its "unknown command"
// message.
Command qtCommand(const std::string &name)
{
    using namespace cellora::pixtool;
    if (name == "render")
        return runRender;
    if (name == "print")
        return runPrint;
    if (name == "thumbs")
        return runThumbs;
    if (name == "publish")
        return runPublish;
    if (name == "serve")
        return runServe;
    if (name == "sheet")
        return runSheet;
    if (name == "import")
        return runImport;
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    std::ios::sync_with_stdio(false);
    if (argc < 2) {
        usage(std::cerr);
        return 2;
    }
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "check")
        return cellora::pixtool::runCheck(args, std::cout, std::cerr);
    if (command == "play")
        return cellora::pixtool::runPlay(args, std::cin, std::cout, std::cerr);
    if (command == "--help" || command == "-h") {
        usage(std::cout);
        return 0;
    }
    if (const Command run = qtCommand(command)) {
        // Images and fonts need a GUI application, but never a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt is shown only the program name, so it cannot take any of the command's options as its
        // own. It keeps a reference to this count, which must therefore live as long as `app`.
        int qtArgc = 1;
        QGuiApplication app(qtArgc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("cellora-pix"));
        if ((command == "print" || command == "sheet") && cellora::pixtool::loadToolFonts().isEmpty())
            std::cerr << "cellora-pix: the bundled fonts are missing beside the tool; numbers use the "
                         "system's fonts\n";
        return run(args, std::cout, std::cerr);
    }
    std::cerr << "cellora-pix: unknown command \"" << command << "\"\n";
    usage(std::cerr);
    return 2;
}
