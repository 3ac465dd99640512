/*
 * Reads each picture file named on the command line, parses it, tries it as a catalogue entry and
 * prints one result line for it. A file that fails at one of these stages does not stop the
 * others; it only makes the exit code 1. Code 2 means that no file was named.
 */
#include "commands.h"
#include "content_entry.h"
#include "read_file.h"

#include "game/fingerprint.h"
#include "pixfmt/exception.h"
#include "pixfmt/parser.h"

#include <optional>
#include <ostream>

namespace cellora::pixtool {

int runCheck(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    if (args.empty()) {
        err << kCheckUsage;
        return 2;
    }
    bool anyFailed = false;
    for (const std::string &path : args) {
        std::string reason;
        const std::optional<std::string> bytes = readFile(path, reason);
        if (!bytes) {
            out << path << ": cannot read file" << (reason.empty() ? "" : " (" + reason + ")") << "\n";
            anyFailed = true;
            continue;
        }
        try {
            const PixPicture picture = parsePix(*bytes);
            // The rules of a picture in the catalogue too: what publish would refuse fails here.
            std::optional<std::string> replaces;
            try {
                // Called only to see whether it refuses; the entry and `replaces` are not used.
                // The inner try keeps a refusal apart from a format error, so the message can say
                // that the file itself is valid.
                catalogueEntry(picture, pixHeader(*bytes), replaces);
            } catch (const Refusal &refusal) {
                out << path << ": a valid picture file, but not for the catalogue: " << refusal.message << "\n";
                anyFailed = true;
                continue;
            }
            out << path << ": ok id=" << picture.id << " size=" << picture.width() << "x" << picture.height()
                << " frames=" << picture.frames.size() << " colours=" << picture.palette.size()
                << " cells=" << picture.cellCount() << " fingerprint=" << pictureFingerprint(picture) << "\n";
        } catch (const PixFormatException &e) {
            out << path << ": " << e.toString() << "\n";
            anyFailed = true;
        }
    }
    return anyFailed ? 1 : 0;
}

} // namespace cellora::pixtool
