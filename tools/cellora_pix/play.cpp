// play FILE: drives a painting run from a script, so content makers can check a picture's
// scoring and completion without the app.
#include "commands.h"
#include "read_file.h"

#include "analytics/counters.h"
#include "common/clock.h"
#include "game/paint_controller.h"
#include "pixfmt/exception.h"
#include "pixfmt/parser.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>

namespace cellora::pixtool {

namespace {

// A mistake in one script line. The message leaves out the line number, which runPlay adds because
// only it counts lines.
struct ScriptError
{
    std::string message;
};

std::vector<std::string> splitWords(const std::string &line)
{
    std::vector<std::string> words;
    std::istringstream stream(line);
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

// Reads the whole word as a T or throws, so "1.5" is refused where an int is wanted, and so is a
// value that does not fit the type.
template<typename T> T number(const std::string &word)
{
    T value {};
    const char *first = word.data();
    const char *last = first + word.size();
    // from_chars does not accept a leading plus, so one is skipped here. "+5" reads as 5, while
    // "+-5" keeps its plus and is refused, as are "+" alone and "++5".
    if (word.size() > 1 && first[0] == '+' && first[1] != '-')
        ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || first == last)
        throw ScriptError {"\"" + word + "\" is not a number"};
    // from_chars reads "inf" and "nan" as valid floating-point values; they are turned away here
    // before they can reach the controller as coordinates.
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value))
            throw ScriptError {"\"" + word + "\" is not a finite number"};
    }
    return value;
}

// `words` starts with the command itself, hence the one extra. Calling this before any words[1] or
// later is read is what keeps those accesses in range.
void expectArgs(const std::vector<std::string> &words, std::size_t count)
{
    if (words.size() != count + 1)
        throw ScriptError {"\"" + words[0] + "\" takes " + std::to_string(count) + " argument"
                           + (count == 1 ? "" : "s")};
}

Tool toolNamed(const std::string &name)
{
    if (name == "brush")
        return Tool::brush;
    if (name == "bucket")
        return Tool::bucket;
    if (name == "eraser")
        return Tool::eraser;
    throw ScriptError {"unknown tool \"" + name + "\""};
}

// The words match those toolNamed accepts, so the tool in the state line can be used again in a
// script.
const char *toolName(Tool tool)
{
    switch (tool) {
    case Tool::brush:
        return "brush";
    case Tool::bucket:
        return "bucket";
    case Tool::eraser:
        return "eraser";
    }
    // Reached only by a value outside the three named tools; it gives the function a result on
    // every path.
    return "brush";
}

// Writes one line per event. A filled bucket shows how many cells it covered, not which ones. The
// last branch takes every type not named before it, so a new event type needs its own branch or it
// will print as PictureDone.
void printEvent(std::ostream &out, const PaintEvent &event)
{
    std::visit(
        [&out](const auto &e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, CellPainted>)
                out << "CellPainted " << e.cell << ' ' << e.colour << ' ' << e.points << '\n';
            else if constexpr (std::is_same_v<E, CellWrong>)
                out << "CellWrong " << e.cell << ' ' << e.colour << '\n';
            else if constexpr (std::is_same_v<E, CellErased>)
                out << "CellErased\n";
            else if constexpr (std::is_same_v<E, BucketFilled>)
                out << "BucketFilled " << e.cells.size() << ' ' << e.colour << ' ' << e.points << '\n';
            else if constexpr (std::is_same_v<E, ColourDone>)
                out << "ColourDone\n";
            else
                out << "PictureDone\n";
        },
        event);
}

// Runs one command line; events reach `out` through the controller's event listener.
void runCommand(const std::vector<std::string> &words, PaintController &controller, ManualClock &clock,
                std::ostream &out)
{
    const std::string &command = words[0];
    if (command == "select") {
        expectArgs(words, 1);
        controller.select(number<int>(words[1]));
    } else if (command == "tool") {
        expectArgs(words, 1);
        controller.setTool(toolNamed(words[1]));
    } else if (command == "start") {
        expectArgs(words, 2);
        controller.strokeStart(number<int>(words[1]), number<int>(words[2]));
    } else if (command == "move") {
        expectArgs(words, 4);
        controller.strokeMove(number<double>(words[1]), number<double>(words[2]), number<double>(words[3]),
                              number<double>(words[4]));
    } else if (command == "find") {
        expectArgs(words, 2);
        // The answer comes back as a return value, so it is printed here rather than by the event
        // listener.
        const std::optional<int> cell
            = controller.findNext(number<double>(words[1]), number<double>(words[2]));
        if (cell)
            out << "found " << *cell << '\n';
        else
            out << "found none\n";
    } else if (command == "time") {
        expectArgs(words, 1);
        // Absolute milliseconds on the run's clock, not a step: "time 500" and then "time 800"
        // moves on by 300. Repeating the current time is allowed.
        const auto ms = number<std::int64_t>(words[1]);
        // The run timer reads a monotonic clock; going back would shrink the elapsed time.
        if (ms < clock.nowMs())
            throw ScriptError {"time cannot go back from " + std::to_string(clock.nowMs())};
        clock.set(ms);
    } else {
        throw ScriptError {"unknown command \"" + command + "\""};
    }
}

} // namespace

// Loads the picture, feeds the script from `in` to the controller line by line, and ends with one
// state line. Status 1 means the picture could not be read or parsed; 2 means wrong usage or a bad
// script line.
int runPlay(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err)
{
    if (args.size() != 1) {
        err << kPlayUsage;
        return 2;
    }
    std::string reason;
    const std::optional<std::string> text = readFile(args[0], reason);
    if (!text) {
        err << "play: cannot read \"" << args[0] << "\"" << (reason.empty() ? "" : " (" + reason + ")")
            << "\n";
        return 1;
    }

    std::shared_ptr<const PixPicture> picture;
    try {
        picture = std::make_shared<const PixPicture>(parsePix(*text));
    } catch (const PixFormatException &e) {
        err << e.toString() << '\n';
        return 1;
    }

    GameplayCounters counters;
    // Starts at 0 and moves only when the script says "time", so how fast the script is read has
    // no effect on the clock.
    ManualClock clock(0);
    PaintController controller(counters, picture, nullptr, clock);
    // Set before the first command so that no command's events are missed. The listener holds a
    // reference to `out`, which outlives the controller.
    controller.setEventListener([&out](const PaintEvent &event) { printEvent(out, event); });
    controller.startTimer();

    std::string line;
    // Blank lines are skipped but still counted, so the number in an error message matches the
    // line in the script.
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        const std::vector<std::string> words = splitWords(line);
        if (words.empty())
            continue;
        try {
            runCommand(words, controller, clock, out);
        } catch (const ScriptError &e) {
            // The first bad line ends the run without the state line. Events printed by earlier
            // lines stay in the output.
            err << "line " << lineNumber << ": " << e.message << '\n';
            return 2;
        }
    }

    // Printed once the script has run out, whether or not the picture is finished; `done` tells
    // which. An empty script gives just this line, with the starting values, unless starting the
    // timer prints events.
    out << "state score=" << controller.score() << " combo=" << controller.combo()
        << " mistakes=" << controller.mistakes() << " bucketsLeft=" << controller.bucketsLeft()
        << " cellsDone=" << controller.cellsDone() << " selected=" << controller.selected()
        << " tool=" << toolName(controller.tool()) << " done=" << (controller.done() ? "true" : "false")
        << " stars=" << controller.stars() << '\n';
    return 0;
}

} // namespace cellora::pixtool
