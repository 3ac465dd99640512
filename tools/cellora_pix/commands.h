// The commands of cellora-pix. Each takes the arguments after its name and returns the exit
// status: 0 done, 1 refused or failed (with the reason on the error stream), 2 bad arguments
// (with the command's usage).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cellora::pixtool {

inline constexpr const char *kCheckUsage = "usage: cellora-pix check FILE...\n";
inline constexpr const char *kPlayUsage = "usage: cellora-pix play FILE < script\n";
inline constexpr const char *kRenderUsage = "usage: cellora-pix render FILE OUT.png [--frame N]\n";
inline constexpr const char *kPrintUsage
    = "usage: cellora-pix print FILE OUT.png --mode empty|numbered|colour\n";
inline constexpr const char *kThumbsUsage = "usage: cellora-pix thumbs FILE OUTDIR\n";
inline constexpr const char *kPublishUsage = "usage: cellora-pix publish SRC_DIR BATCH_ID OUT_DIR\n";
inline constexpr const char *kServeUsage = "usage: cellora-pix serve DIR [--port N]\n";
inline constexpr const char *kSheetUsage = "usage: cellora-pix sheet OUT.png FILE...\n";
inline constexpr const char *kImportUsage
    = "usage: cellora-pix import IMAGE OUT.pix --id ID --title TITLE --category CAT [--tags \"A B\"]\n"
      "           [--size N] [--colours K] [--par SECONDS] [--preview OUT.png]\n"
      "       cellora-pix import DIR --out DIR --category CAT [--tags \"A B\"] [--size N] [--colours K]\n"
      "           [--par SECONDS] [--preview DIR]\n";

// check FILE...: validates pictures; exit 1 when any failed.
int runCheck(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
// play FILE: plays a scripted run read from `in`; exit 2 on a malformed command line.
int runPlay(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err);

// The commands below need a QGuiApplication (fonts, images) or, for serve, an event loop.

// render FILE OUT.png [--frame N]: the finished artwork as the game saves it.
int runRender(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
// print FILE OUT.png --mode M: a printable page.
int runPrint(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
// thumbs FILE OUTDIR: "thumb.png" and "thumb_colour.png".
int runThumbs(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
// publish SRC_DIR BATCH_ID OUT_DIR: a content batch in the server layout, added to the manifest.
int runPublish(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
// sheet OUT.png FILE...: a contact sheet of the pictures' artwork with their ids and titles.
int runSheet(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
// import IMAGE OUT.pix ... or import DIR --out DIR ...: pictures made from images.
int runImport(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
// serve DIR [--port N]: serves a published tree over HTTPS on loopback until stopped.
int runServe(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

} // namespace cellora::pixtool
