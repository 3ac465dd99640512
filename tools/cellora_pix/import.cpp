// import: turns an image (a child's drawing, a photo, pixel art) into a picture file, or every
// image of a folder into picture files. The picture is checked as publish checks it before
// anything is written; on any refusal nothing is written.
#include "commands.h"
#include "image_import.h"
#include "qt_support.h"

#include "catalogue/content_rules.h"
#include "pixfmt/exception.h"
#include "pixfmt/parser.h"
#include "render/picture_renderer.h"
#include "render/png_encoder.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <charconv>
#include <ostream>

namespace cellora::pixtool {

namespace {

// What parse collects from the command line. An optional without a value means the option was not
// given, which lets runImport and importFolder tell a missing option from one given as an empty
// string.
struct Options
{
    // The arguments that do not start with "--", in order: either one folder, or an image followed
    // by the output file.
    std::vector<std::string> paths;
    std::optional<std::string> id, title, category, tags, out, preview;
    int size = kDefaultImportSize;
    int colours = kDefaultImportColours;
    // 0 stands for "not given": --par accepts nothing below 1, so a user's value can't be mistaken
    // for it.
    int par = 0;
};

// A refusal of the input: exit status 1, nothing written.
struct Refused
{
    std::string message;
};

// A mistake in the arguments: exit status 2 with the usage.
struct BadArguments
{
    std::string message;
};

// Accepts the text only when from_chars consumes all of it, so "12x", " 12" and "+12" give no
// value, and neither does a number too large for int. "-5" does parse; the range check in numberIn
// turns it away.
std::optional<int> wholeNumber(const std::string &text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Both bounds are allowed values: with --size, 8 and 512 pass, while 7 and 513 end as a usage
// error that quotes what was typed.
int numberIn(const std::string &option, const std::string &text, int low, int high)
{
    const std::optional<int> n = wholeNumber(text);
    if (!n || *n < low || *n > high)
        throw BadArguments {option + " must be a whole number from " + std::to_string(low) + " to "
                            + std::to_string(high) + ", not \"" + text + "\""};
    return *n;
}

// Sorts the arguments into paths and options without looking at the disk; which combinations make
// sense is decided later by runImport. An option given twice keeps its last value.
Options parse(const std::vector<std::string> &args)
{
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (!a.starts_with("--")) {
            o.paths.push_back(a);
            continue;
        }
        if (i + 1 >= args.size())
            throw BadArguments {a + " needs a value"};
        // The next argument is taken as the value whatever it looks like, so "--id --title" sets
        // the id to "--title". Advancing i here keeps the value from being read again as a path or
        // an option.
        const std::string &v = args[++i];
        if (a == "--id")
            o.id = v;
        else if (a == "--title")
            o.title = v;
        else if (a == "--category")
            o.category = v;
        else if (a == "--tags")
            o.tags = v;
        else if (a == "--out")
            o.out = v;
        else if (a == "--preview")
            o.preview = v;
        else if (a == "--size")
            o.size = numberIn(a, v, kMinImportSize, kMaxImportSize);
        else if (a == "--colours")
            o.colours = numberIn(a, v, kMinImportColours, kMaxImportColours);
        else if (a == "--par")
            o.par = numberIn(a, v, 1, kMaxPar);
        else
            throw BadArguments {"unknown option \"" + a + "\""};
    }
    return o;
}

// A header value must be one line of valid UTF-8 with something on it.
std::string headerText(const std::string &what, const std::string &value, qsizetype maxLength,
                       bool mayBeEmpty = false)
{
    // Decoding puts a replacement character where bytes are malformed, so encoding the result
    // again no longer gives the input bytes. That difference is how bad UTF-8 is noticed.
    const QString text = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    if (text.toUtf8() != QByteArray::fromStdString(value))
        throw Refused {what + " is not valid UTF-8"};
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            throw Refused {what + " must be one line without control characters"};
    }
    // Trimming comes after the control character check, so a value that ends in a newline is
    // refused rather than quietly shortened.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() && !mayBeEmpty)
        throw Refused {what + " is empty"};
    // The length counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // counts as two.
    if (trimmed.size() > maxLength)
        throw Refused {what + " is longer than " + std::to_string(maxLength) + " characters"};
    return trimmed.toStdString();
}

// No --tags and an empty --tags both lead to no tags. The very high limit passed to headerText
// leaves the real limits to the checks below, at most 50 tags of at most 100 UTF-16 units each,
// whose messages are more exact.
std::vector<std::string> tagsOf(const std::optional<std::string> &tags)
{
    if (!tags)
        return {};
    const std::vector<std::string> out = pixWords(headerText("--tags", *tags, 1000000, true));
    if (out.size() > 50)
        throw Refused {"more than 50 tags"};
    for (const std::string &tag : out) {
        if (QString::fromStdString(tag).size() > 100)
            throw Refused {"the tag \"" + tag + "\" is longer than 100 characters"};
    }
    return out;
}

// Missing and empty files are picked out before decoding so that each gets its own message instead
// of a general decoder error.
QImage readImage(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw Refused {"there is no file \"" + path.toStdString() + "\""};
    if (info.size() == 0)
        throw Refused {path.toStdString() + ": the file is empty, not an image"};
    QImageReader reader(path);
    reader.setAutoTransform(true); // photos taken upright but stored on their side
    const QImage image = reader.read();
    if (image.isNull())
        throw Refused {path.toStdString() + ": not an image this tool can read (" + reader.errorString().toStdString()
                       + ")"};
    if (image.width() < 1 || image.height() < 1)
        throw Refused {path.toStdString() + ": the image has no pixels"};
    return image;
}

// One picture, ready to write.
struct Made
{
    // The whole output is held in memory, so that every picture of a folder can be made, and
    // possibly refused, before writeAll touches the disk. An empty previewPath means no preview
    // was asked for, and writeAll skips it.
    QString pixPath;
    QByteArray text;
    QString previewPath;
    QByteArray preview;
    std::string summary;
};

// Puts the numbered page on the left and the finished artwork on the right. Each half is as wide
// as the page with a 48 pixel gap between them, so a page 1000 pixels wide gives a sheet of 2048.
QImage previewOf(const PixPicture &picture)
{
    const QImage page = render::printableImage(picture, PicturePrintMode::numbered, true);
    const QImage artwork = render::artworkImage(picture, 0);
    const int gap = 48;
    QImage sheet(page.width() * 2 + gap, page.height(), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.drawImage(0, 0, page);
    // The finished artwork in crisp cells, as large as fits the page beside it.
    const QImage big = artwork.scaled(page.width(), page.height(), Qt::KeepAspectRatio, Qt::FastTransformation);
    // A third of the spare height goes above the artwork and two thirds below: on a page 1400
    // high, artwork 1000 high starts at 133. Artwork as high as the page starts at 0.
    painter.drawImage(page.width() + gap, (page.height() - big.height()) / 3, big);
    // The painter has to let go of the sheet before the image is handed back.
    painter.end();
    return sheet;
}

// Builds one picture in memory and writes nothing. The id is checked first because that costs
// nothing, then the image is read, reduced to cells, turned into text and parsed again. Known
// failures on the way become Refused with the image's path in the message, so runImport can report
// them alike.
Made make(const QString &imagePath, const QString &pixPath, const PictureHeader &header, const Options &o,
          const QString &previewPath)
{
    if (!isSafeContentId(header.id))
        throw Refused {"the id \"" + header.id
                       + "\" is not a safe id (1 to 128 letters, digits, \"_\" and \"-\", starting with a letter "
                         "or digit)"};
    const QImage image = readImage(imagePath);
    ImportedPicture imported;
    try {
        imported = importImage(image, o.size, o.colours);
    } catch (const ImportError &e) {
        throw Refused {imagePath.toStdString() + ": " + e.what()};
    }
    Made made;
    const std::string text = pixText(imported, header);
    PixPicture picture;
    try {
        // Parsing the text that is about to be written proves that the parser accepts it. The
        // preview and the par in the summary then come from this parsed picture, so they show what
        // the file holds.
        picture = parsePix(text);
    } catch (const PixFormatException &e) {
        throw Refused {imagePath.toStdString() + ": the picture came out malformed: " + e.toString()};
    }
    made.pixPath = pixPath;
    made.text = QByteArray::fromStdString(text);
    // An empty path is the callers' way of saying that no preview is wanted, and the rendering is
    // then skipped.
    if (!previewPath.isEmpty()) {
        made.previewPath = previewPath;
        made.preview = encodePng(previewOf(picture));
        if (made.preview.isEmpty())
            throw Refused {imagePath.toStdString() + ": the preview could not be rendered"};
    }
    // The par is taken from the parsed picture, not from the header, where it may still be 0 for
    // "work it out".
    made.summary = pixPath.toStdString() + ": id=" + header.id + " size=" + std::to_string(imported.width) + "x"
        + std::to_string(imported.height) + " colours=" + std::to_string(imported.palette.size())
        + " cells=" + std::to_string(imported.cellCount()) + " par=" + std::to_string(picture.par)
        + (imported.exact ? " (pixel art, kept exactly)"
                          : " (" + std::to_string(imported.mergedRegions) + " tiny regions merged)");
    return made;
}

// The id of an image from its file name: lower-case letters, digits and "_", every run of other
// characters one "-", starting at the first letter or digit, at most 128 characters, no "-" last.
std::string idFromFileName(const QString &baseName)
{
    // "My Cat (2)" becomes "my-cat-2-" in the loop and "my-cat-2" after the last trim. Letters
    // outside ASCII count as other characters, so "é" turns into "-" too.
    std::string id;
    for (const QChar c : baseName) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (keep)
            id += static_cast<char>(u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u);
        else if (!id.empty() && id.back() != '-')
            id += '-';
    }
    // The loop keeps a leading "_", but an id must start with a letter or digit, so "__cat" is cut
    // to "cat" here. A name with no letter or digit gives an empty id, which importFolder refuses.
    const std::size_t first = id.find_first_not_of("-_");
    id = first == std::string::npos ? std::string() : id.substr(first, 128);
    // This must follow the cut to 128 characters, since the cut itself can leave a "-" at the end.
    while (!id.empty() && id.back() == '-')
        id.pop_back();
    return id;
}

// A title from a file name: "_" and "-" as spaces, the first letter a capital.
std::string titleFromFileName(const QString &baseName)
{
    // simplified() trims the ends and joins runs of spaces, so "my__cat-2" becomes "My cat 2". It
    // has to come before the capital, or a leading "_" would leave a space in first place.
    QString title = baseName;
    title.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
    title = title.simplified();
    if (!title.isEmpty())
        title[0] = title[0].toUpper();
    return title.toStdString();
}

// Writes the files one by one and stops at the first failure, after removing the files this call
// had newly created. Within a picture the preview goes first, so a new picture file appears only
// once its preview is in place.
void writeAll(const std::vector<Made> &made)
{
    std::vector<QString> written;
    auto undo = [&written] {
        for (const QString &path : written)
            QFile::remove(path);
    };
    for (const Made &m : made) {
        for (const auto &[path, bytes] : {std::pair {m.previewPath, m.preview}, std::pair {m.pixPath, m.text}}) {
            if (path.isEmpty())
                continue;
            // Asked before the write, because afterwards the path exists either way. Only paths
            // that were new go on the list, so undo does not delete a file that was there before
            // the run.
            const bool existed = QFileInfo::exists(path);
            const std::string failure = writeFileAtomically(path, bytes);
            if (!failure.empty()) {
                undo();
                throw Refused {"cannot write \"" + path.toStdString() + "\" (" + failure + ")"};
            }
            if (!existed)
                written.push_back(path);
        }
    }
}

// Makes every picture before creating a folder or writing a file, so one bad image stops the
// import while the disk is still untouched. The caller has already made sure that --out is given;
// category, tags and par in `common` are shared by all the pictures.
int importFolder(const Options &o, const PictureHeader &common, std::ostream &out)
{
    if (o.id || o.title)
        throw BadArguments {"a folder's pictures take their ids and titles from the file names; leave out --id and --title"};
    const QDir source(qstr(o.paths[0]));
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    // Sorting by name without regard to case fixes the order of the work and of the summary lines.
    // Subfolders are not searched.
    const QStringList files = source.entryList(patterns, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    if (files.isEmpty())
        throw Refused {"no image in \"" + o.paths[0] + "\""};
    const QDir target(qstr(*o.out));
    std::vector<Made> made;
    // Remembers which file gave each id, so that a clash can name both files.
    std::map<std::string, QString> ids;
    for (const QString &file : files) {
        const QFileInfo info(source.filePath(file));
        PictureHeader header = common;
        // The complete base name drops only the last extension: "cat.v2.png" gives "cat.v2" and so
        // the id "cat-v2".
        header.id = idFromFileName(info.completeBaseName());
        if (header.id.empty())
            throw Refused {file.toStdString() + ": the file name gives no id (it needs a letter or digit)"};
        // Different names can give one id, as "Cat.png" and "cat.jpg" both give "cat". Their
        // pictures would have the same output path, and the second would replace the first.
        if (const auto [at, added] = ids.emplace(header.id, file); !added)
            throw Refused {file.toStdString() + " and " + at->second.toStdString() + " both give the id \"" + header.id
                           + "\"; rename one"};
        header.title = headerText("the title from \"" + file.toStdString() + "\"", titleFromFileName(info.completeBaseName()), 256);
        const QString name = QString::fromStdString(header.id);
        made.push_back(make(info.filePath(), target.filePath(name + QStringLiteral(".pix")), header, o,
                            o.preview ? QDir(qstr(*o.preview)).filePath(name + QStringLiteral(".png")) : QString()));
    }
    // The folders are made only now, when no picture can be refused any more.
    if (!QDir().mkpath(target.path()) || (o.preview && !QDir().mkpath(qstr(*o.preview))))
        throw Refused {"cannot make the output folder"};
    writeAll(made);
    for (const Made &m : made)
        out << m.summary << "\n";
    return 0;
}

} // namespace

// Checks the arguments that both forms share, then runs the folder form or the single image form.
// Helpers report trouble by throwing, and the exit status is chosen only here: 0 for success, 1
// for refused input or a failed write, 2 for wrong arguments.
int runImport(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    try {
        const Options o = parse(args);
        if (o.paths.empty())
            throw BadArguments {"no image given"};
        if (!o.category)
            throw BadArguments {"--category is required"};
        PictureHeader header;
        header.category = headerText("--category", *o.category, 256);
        header.tags = tagsOf(o.tags);
        header.par = o.par;
        // make reads an empty preview path as "no preview", so without this check the option would
        // be ignored without a word.
        if (o.preview && o.preview->empty())
            throw BadArguments {"--preview needs a file name"};
        // Fonts matter only for the numbers drawn in the preview. Missing ones bring a warning,
        // and the import goes on.
        if (o.preview && loadToolFonts().isEmpty())
            err << "import: the bundled fonts are missing beside the tool; numbers use the system's fonts\n";
        // What is on the disk picks the form: a single path that is not an existing folder falls
        // through and is reported as wrong arguments.
        if (o.paths.size() == 1 && QFileInfo(qstr(o.paths[0])).isDir()) {
            if (!o.out)
                throw BadArguments {"importing a folder needs --out DIR"};
            return importFolder(o, header, out);
        }
        if (o.paths.size() != 2 || o.out)
            throw BadArguments {"give one image and one output file, or one folder with --out DIR"};
        if (!o.id || !o.title)
            throw BadArguments {"--id and --title are required"};
        header.id = *o.id;
        header.title = headerText("--title", *o.title, 256);
        const Made made = make(qstr(o.paths[0]), qstr(o.paths[1]), header, o, o.preview ? qstr(*o.preview) : QString());
        writeAll({made});
        out << made.summary << "\n";
        return 0;
    } catch (const BadArguments &e) {
        err << "import: " << e.message << "\n" << kImportUsage;
        return 2;
    } catch (const Refused &e) {
        err << "import: " << e.message << "; nothing written\n";
        return 1;
    } catch (const std::exception &e) {
        // Anything thrown that is not one of the two local types, which do not derive from
        // std::exception, still ends as a message and status 1.
        err << "import: " << e.what() << "; nothing written\n";
        return 1;
    }
}

} // namespace cellora::pixtool
