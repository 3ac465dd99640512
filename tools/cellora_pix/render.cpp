// render, print and thumbs: the images the game makes of a picture, made from a picture file.
#include "commands.h"
#include "qt_support.h"
#include "read_file.h"

#include "pixfmt/exception.h"
#include "pixfmt/parser.h"
#include "render/picture_renderer.h"
#include "render/png_encoder.h"
#include "render/thumbnails.h"

#include <QDir>

#include <charconv>
#include <ostream>

namespace cellora::pixtool {

namespace {

// The picture of `path`, or nothing after saying why on `err`.
std::optional<PixPicture> readPicture(const std::string &command, const std::string &path, std::ostream &err)
{
    std::string reason;
    const std::optional<std::string> text = readFile(path, reason);
    if (!text) {
        err << command << ": cannot read \"" << path << "\"" << (reason.empty() ? "" : " (" + reason + ")")
            << "\n";
        return std::nullopt;
    }
    try {
        return parsePix(*text);
    } catch (const PixFormatException &e) {
        err << command << ": " << path << ": " << e.toString() << "\n";
        return std::nullopt;
    }
}

// Prints its own message on failure, so the callers just return 1. An empty text from
// writeFileAtomically means success.
bool writePng(const std::string &command, const QString &path, const QByteArray &bytes, std::ostream &err)
{
    const std::string failure = writeFileAtomically(path, bytes);
    if (!failure.empty()) {
        err << command << ": cannot write \"" << path.toStdString() << "\" (" << failure << ")\n";
        return false;
    }
    return true;
}

// Accepts a complete decimal int and nothing else: "12" gives 12 and "-3" gives -3, while "",
// "+3", " 3", "3x" and a number too large for int give nothing. Whether the value makes sense as a
// frame is not decided here.
std::optional<int> wholeNumber(const std::string &text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops without an error at the first character that does not fit, so "12x" yields
    // 12 with `end` at the x. Comparing `end` with the end of the text is what rejects it.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

} // namespace

// Returns 2 for wrong usage, 1 when reading, rendering or writing fails and 0 on success. The
// first path is the picture, the second the PNG to write; options may stand before, between or
// after them.
int runRender(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    std::vector<std::string> paths;
    int frame = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The check for a following argument lets a trailing "--frame" fall through to the next
        // branch, which reports it as incomplete. A repeated option overwrites the earlier one:
        // "--frame 2 --frame 5" renders frame 5.
        if (args[i] == "--frame" && i + 1 < args.size()) {
            // ++i steps onto the value, so the loop does not take it for a path and args[i] in the
            // message below is the value, not the option.
            const std::optional<int> n = wholeNumber(args[++i]);
            if (!n) {
                err << "render: --frame needs a whole number, not \"" << args[i] << "\"\n" << kRenderUsage;
                return 2;
            }
            frame = *n;
        } else if (args[i].starts_with("--")) {
            err << "render: unknown or incomplete option \"" << args[i] << "\"\n" << kRenderUsage;
            return 2;
        } else {
            paths.push_back(args[i]);
        }
    }
    if (paths.size() != 2) {
        err << kRenderUsage;
        return 2;
    }
    const std::optional<PixPicture> picture = readPicture("render", paths[0], err);
    if (!picture)
        return 1;
    try {
        const QImage image = render::artworkImage(*picture, frame);
        const QByteArray bytes = encodePng(image);
        // Tested before writing, so a failed encoding does not replace an existing output with an
        // empty file. The exception joins those from the renderer in the single catch below.
        if (bytes.isEmpty())
            throw std::runtime_error("The picture could not be rendered.");
        if (!writePng("render", qstr(paths[1]), bytes, err))
            return 1;
        out << paths[1] << ": " << image.width() << "x" << image.height() << " artwork of frame " << frame << "\n";
    } catch (const std::exception &e) {
        err << "render: " << paths[0] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// Same steps and return codes as runRender, but the mode has no default: leaving out "--mode" is a
// usage error.
int runPrint(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    std::vector<std::string> paths;
    // Stays empty until a valid "--mode" is seen, which is how the check after the loop notices
    // that the option is missing.
    std::optional<PicturePrintMode> mode;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--mode" && i + 1 < args.size()) {
            mode = printModeNamed(args[++i]);
            if (!mode) {
                err << "print: --mode is empty, numbered or colour, not \"" << args[i] << "\"\n" << kPrintUsage;
                return 2;
            }
        } else if (args[i].starts_with("--")) {
            err << "print: unknown or incomplete option \"" << args[i] << "\"\n" << kPrintUsage;
            return 2;
        } else {
            paths.push_back(args[i]);
        }
    }
    if (paths.size() != 2 || !mode) {
        err << kPrintUsage;
        return 2;
    }
    const std::optional<PixPicture> picture = readPicture("print", paths[0], err);
    if (!picture)
        return 1;
    try {
        // A content maker may print the finished picture of anything they made.
        const QImage page = render::printableImage(*picture, *mode, true);
        const QByteArray bytes = encodePng(page);
        if (bytes.isEmpty())
            throw std::runtime_error("The picture could not be rendered.");
        if (!writePng("print", qstr(paths[1]), bytes, err))
            return 1;
        out << paths[1] << ": " << page.width() << "x" << page.height() << " " << printModeName(*mode)
            << " page\n";
    } catch (const std::exception &e) {
        err << "print: " << paths[0] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// Takes no options, so an argument beginning with "--" gives the usage text. The second argument
// is a folder, which receives two files with fixed names.
int runThumbs(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    if (args.size() != 2 || args[0].starts_with("--") || args[1].starts_with("--")) {
        err << kThumbsUsage;
        return 2;
    }
    // Read before the folder is made, so a picture that cannot be read or parsed leaves no new
    // folder behind.
    const std::optional<PixPicture> picture = readPicture("thumbs", args[0], err);
    if (!picture)
        return 1;
    const QString dir = qstr(args[1]);
    // mkpath makes missing parent folders too and succeeds when the folder already exists, so
    // thumbnails can be made again in the same place.
    if (!QDir().mkpath(dir)) {
        err << "thumbs: cannot make the folder \"" << args[1] << "\"\n";
        return 1;
    }
    try {
        const Thumbnails thumbs = makeThumbnails(*picture);
        const QByteArray grey = encodePng(thumbs.grey);
        const QByteArray colour = encodePng(thumbs.colour);
        // Both images are encoded before either is written, so an encoding failure leaves the
        // folder's files untouched.
        if (grey.isEmpty() || colour.isEmpty())
            throw std::runtime_error("The picture could not be rendered.");
        // The grey file goes first; if it fails, the colour one is not tried. writePng has already
        // named the file that failed.
        if (!writePng("thumbs", QDir(dir).filePath(QStringLiteral("thumb.png")), grey, err)
            || !writePng("thumbs", QDir(dir).filePath(QStringLiteral("thumb_colour.png")), colour, err))
            return 1;
        out << args[1] << ": thumb.png and thumb_colour.png, " << thumbs.grey.width() << "x"
            << thumbs.grey.height() << "\n";
    } catch (const std::exception &e) {
        err << "thumbs: " << args[0] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace cellora::pixtool
