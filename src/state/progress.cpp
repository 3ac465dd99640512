/*
 * Holds the rules for saved progress: it writes records to JSON, reads them back strictly, makes
 * changed copies and answers questions about the whole state. Reading stops with a FormatError at
 * the first bad value, so one bad picture record rejects the entire state. requireReadsBack
 * applies the same limits to a record in memory, with fast mask checks in place of an encode and
 * decode. The limits therefore stand twice, in pictureProgressFromJson and in readsBack, and must
 * be changed together.
 */
#include "state/progress.h"

#include "common/errors.h"
#include "state/day_key.h"
#include "state/mask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace cellora {

namespace {

using Json = nlohmann::ordered_json;

// The pointer leads into `object` and lasts no longer than it does. A member that holds JSON null
// still gives a pointer, so callers that accept null test for it separately.
const Json *member(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An integer as written in JSON (never 3.0) within 0..max; otherwise nullopt.
std::optional<std::int64_t> countIn(const Json *value, std::int64_t max)
{
    if (value == nullptr)
        return std::nullopt;
    // The library reports unsigned values as integers too, so they must be handled first.
    // Comparing as unsigned keeps a number above the int64 range from wrapping to a negative one
    // and passing.
    if (value->is_number_unsigned()) {
        const auto v = value->get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(max))
            return static_cast<std::int64_t>(v);
        return std::nullopt;
    }
    // Signed values arrive here: negative numbers from parsed text, which are refused, and counts
    // that toJson has just put in from int64 fields.
    if (value->is_number_integer()) {
        const auto v = value->get<std::int64_t>();
        if (v >= 0 && v <= max)
            return v;
    }
    return std::nullopt;
}

std::int64_t readCount(const Json &object, const char *key, std::int64_t max, const std::string &message)
{
    const auto value = countIn(member(object, key), max);
    if (!value)
        throw FormatError(message);
    return *value;
}

std::int64_t readRecordCount(const Json &object, const char *key, std::int64_t max = kMaxRecordCount)
{
    return readCount(object, key, max, std::string("Invalid progress ") + key);
}

std::vector<std::uint8_t> readMask(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    // The type is tested first because get_ref on another type would throw the JSON library's own
    // exception instead of a FormatError. Errors in the text itself come from decodeMask.
    if (value == nullptr || !value->is_string())
        throw FormatError(std::string("Invalid progress ") + key + ": a string expected");
    return decodeMask(value->get_ref<const std::string &>());
}

std::optional<double> readView(const Json &object, const char *key, bool mustBePositive)
{
    const Json *value = member(object, key);
    if (value == nullptr || value->is_null())
        return std::nullopt;
    // Whole numbers are accepted as well, so 2 reads as 2.0. Zero and negative values fail only
    // where mustBePositive is set.
    if (value->is_number()) {
        const double v = value->get<double>();
        if (std::isfinite(v) && (!mustBePositive || v > 0))
            return v;
    }
    throw FormatError(std::string("Invalid progress ") + key);
}

// `context` goes straight before the key in the message and must bring its own trailing space:
// "progress " and "runId" give "Invalid progress runId: a string or null expected".
std::optional<std::string> readOptionalString(const Json &object, const char *key, const char *context)
{
    const Json *value = member(object, key);
    if (value == nullptr || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw FormatError(std::string("Invalid ") + context + key + ": a string or null expected");
    return value->get<std::string>();
}

std::optional<std::string> readDayKey(const Json &object, const char *key, const char *message)
{
    const Json *value = member(object, key);
    if (value == nullptr || value->is_null())
        return std::nullopt;
    if (!value->is_string() || !validDayKey(value->get_ref<const std::string &>()))
        throw FormatError(message);
    return value->get<std::string>();
}

// An empty value is written as null, so its key is present in each saved object; the readers treat
// null and a missing key alike.
template<typename T> Json orNull(const std::optional<T> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

// Writes the record as it is, without checking it; requireReadsBack is the check. A new field has
// to be added here, in pictureProgressFromJson and in readsBack.
nlohmann::ordered_json toJson(const PictureProgress &progress)
{
    Json out = Json::object();
    out["painted"] = encodeMask(progress.painted);
    out["wrong"] = encodeMask(progress.wrong);
    out["score"] = progress.score;
    out["combo"] = progress.combo;
    out["mistakes"] = progress.mistakes;
    out["bucketsLeft"] = progress.bucketsLeft;
    out["elapsedMs"] = progress.elapsedMs;
    out["selected"] = progress.selected;
    out["cellsDone"] = progress.cellsDone;
    out["cellCount"] = progress.cellCount;
    out["viewScale"] = orNull(progress.viewScale);
    out["viewOffsetX"] = orNull(progress.viewOffsetX);
    out["viewOffsetY"] = orNull(progress.viewOffsetY);
    out["fingerprint"] = orNull(progress.fingerprint);
    out["runId"] = orNull(progress.runId);
    out["finishedRunId"] = orNull(progress.finishedRunId);
    out["bestStars"] = progress.bestStars;
    out["bestTimeMs"] = orNull(progress.bestTimeMs);
    out["bestScore"] = progress.bestScore;
    out["timesFinished"] = progress.timesFinished;
    out["lastStars"] = progress.lastStars;
    out["lastMistakes"] = progress.lastMistakes;
    out["lastTimeMs"] = progress.lastTimeMs;
    out["lastScore"] = progress.lastScore;
    return out;
}

PictureProgress pictureProgressFromJson(const nlohmann::ordered_json &object)
{
    if (!object.is_object())
        throw FormatError("Invalid progress record: an object expected");

    PictureProgress p;
    p.painted = readMask(object, "painted");
    p.wrong = readMask(object, "wrong");

    // cellCount must be read before cellsDone, because it is the upper bound for it: with 100
    // cells, a cellsDone of 101 is refused.
    p.cellCount = readRecordCount(object, "cellCount", static_cast<std::int64_t>(kMaxMaskBytes));
    p.cellsDone = readRecordCount(object, "cellsDone", p.cellCount);

    // The masks may be longer than cellCount, and the ones are counted over the full length. A 1
    // beyond the last cell therefore makes the count differ from cellsDone and the record is
    // refused.
    const auto paintedCount = std::count(p.painted.begin(), p.painted.end(), std::uint8_t {1});
    const bool masksFit = p.painted.size() == p.wrong.size()
        && p.painted.size() >= static_cast<std::size_t>(p.cellCount) && p.painted.size() <= kMaxMaskBytes
        && std::all_of(p.painted.begin(), p.painted.end(), [](std::uint8_t b) { return b <= 1; })
        && std::all_of(p.wrong.begin(), p.wrong.end(), [](std::uint8_t b) { return b <= 35 || b == 255; })
        && paintedCount == p.cellsDone;
    if (!masksFit)
        throw FormatError("Invalid progress mask");

    // Null and missing are sorted out first, so that an empty result from countIn can only mean a
    // bad value. The bound here is the int64 maximum, not kMaxRecordCount.
    if (const Json *best = member(object, "bestTimeMs"); best != nullptr && !best->is_null()) {
        p.bestTimeMs = countIn(best, std::numeric_limits<std::int64_t>::max());
        if (!p.bestTimeMs)
            throw FormatError("Invalid best time");
    }

    p.score = readRecordCount(object, "score");
    p.combo = readRecordCount(object, "combo");
    p.mistakes = readRecordCount(object, "mistakes");
    p.bucketsLeft = readRecordCount(object, "bucketsLeft", 3);
    p.elapsedMs = readRecordCount(object, "elapsedMs");
    p.selected = readRecordCount(object, "selected", 35);

    p.viewScale = readView(object, "viewScale", true);
    p.viewOffsetX = readView(object, "viewOffsetX", false);
    p.viewOffsetY = readView(object, "viewOffsetY", false);

    p.fingerprint = readOptionalString(object, "fingerprint", "progress ");
    p.runId = readOptionalString(object, "runId", "progress ");
    p.finishedRunId = readOptionalString(object, "finishedRunId", "progress ");

    p.bestStars = readRecordCount(object, "bestStars", 3);
    p.bestScore = readRecordCount(object, "bestScore");
    p.timesFinished = readRecordCount(object, "timesFinished");
    p.lastStars = readRecordCount(object, "lastStars", 3);
    p.lastMistakes = readRecordCount(object, "lastMistakes");
    p.lastTimeMs = readRecordCount(object, "lastTimeMs");
    p.lastScore = readRecordCount(object, "lastScore");
    return p;
}

namespace {

// Whether every byte of `painted` is 0 or 1 and `count` of them are 1; and whether every byte of
// `wrong` is at most 35 or 255, as the reading requires. Eight bytes at a time: this runs on
// every save, over masks of up to a million cells.
constexpr std::uint64_t kOnes = 0x0101010101010101;
// The top bit of each byte lane. Setting it aside before an addition leaves room for the carry, so
// that one lane cannot spill into the next.
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// memcpy reads eight bytes at any alignment. Byte order does not matter, since the callers treat
// the eight lanes alike.
std::uint64_t word(const std::uint8_t *bytes)
{
    std::uint64_t w;
    std::memcpy(&w, bytes, sizeof w);
    return w;
}

bool paintedFits(const std::vector<std::uint8_t> &painted, std::int64_t count)
{
    const std::size_t words = painted.size() / 8;
    std::uint64_t otherBits = 0;
    std::size_t ones = 0;
    for (std::size_t i = 0; i < words;) {
        // Up to 255 words summed lane by lane cannot carry out of a lane of 0/1 bytes.
        const std::size_t end = std::min(words, i + 255);
        std::uint64_t lanes = 0;
        for (; i < end; ++i) {
            const std::uint64_t w = word(painted.data() + 8 * i);
            // Bits other than the lowest are gathered here and judged once at the end. A byte of 3
            // would count as a one below, but its second bit makes the whole check fail.
            otherBits |= w;
            lanes += w & kOnes;
        }
        // Neighbouring byte lanes are added into four 16-bit lanes, because the full total does
        // not fit in a byte: each pair can reach 2 * 255 = 510.
        constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FF;
        const std::uint64_t pairs = (lanes & kEvenBytes) + ((lanes >> 8) & kEvenBytes);
        // The multiplication adds the four lanes up in the top 16 bits, and the shift brings the
        // sum down. It is at most 8 * 255 = 2040, so it fits.
        ones += (pairs * 0x0001000100010001) >> 48;
    }
    // The last bytes that do not fill a word, such as 4 of 20, go one at a time under the same two
    // tests.
    for (std::size_t i = 8 * words; i < painted.size(); ++i) {
        otherBits |= painted[i];
        ones += painted[i] & 1;
    }
    return (otherBits & ~kOnes) == 0 && ones == static_cast<std::size_t>(count);
}

bool wrongFits(const std::vector<std::uint8_t> &wrong)
{
    // Per byte, x + 1 (255 wraps to 0) must be at most 36.
    std::uint64_t bad = 0;
    const std::size_t words = wrong.size() / 8;
    for (std::size_t i = 0; i < words; ++i) {
        const std::uint64_t x = word(wrong.data() + 8 * i);
        // Adds 1 to each byte without a carry between lanes: the low seven bits are added alone,
        // then the top bit is flipped back in. 35 becomes 36, and 255 becomes 0x80 ^ 0x80 = 0.
        const std::uint64_t next = ((x & ~kHighBits) + kOnes) ^ (x & kHighBits);
        // Adding 0x5B (91) sets the top bit from 37 up: 36 + 91 = 127 passes and 37 + 91 = 128 is
        // caught. Values of 128 or more may slip past the sum, so `next` itself is merged in for
        // its own top bit.
        bad |= (((next & ~kHighBits) + 0x5B * kOnes) | next) & kHighBits;
    }
    for (std::size_t i = 8 * words; i < wrong.size(); ++i)
        bad |= wrong[i] > 35 && wrong[i] != 255;
    return bad == 0;
}

// Whether pictureProgressFromJson(toJson(progress)) reads the record back: each of its checks
// made on the record itself. A mask of at most kMaxMaskBytes encodes within the text limit and
// decodes to itself.
bool readsBack(const PictureProgress &p)
{
    const auto count = [](std::int64_t v, std::int64_t max = kMaxRecordCount) { return v >= 0 && v <= max; };
    const auto view = [](const std::optional<double> &v, bool mustBePositive) {
        return !v || (std::isfinite(*v) && (!mustBePositive || *v > 0));
    };
    // cellCount is tested for its range before it serves as the bound for cellsDone and before the
    // cast to size_t, where a negative value would turn into a huge one. These cheap tests also
    // come before the passes over the masks.
    if (p.painted.size() > kMaxMaskBytes || p.painted.size() != p.wrong.size()
        || !count(p.cellCount, static_cast<std::int64_t>(kMaxMaskBytes)) || !count(p.cellsDone, p.cellCount)
        || p.painted.size() < static_cast<std::size_t>(p.cellCount))
        return false;
    if (!paintedFits(p.painted, p.cellsDone) || !wrongFits(p.wrong))
        return false;
    // A best time has no upper test because the reading accepts the whole non-negative int64
    // range. The fingerprint and the run ids are left out because the reading takes any string for
    // them.
    return (!p.bestTimeMs || *p.bestTimeMs >= 0) && count(p.score) && count(p.combo) && count(p.mistakes)
        && count(p.bucketsLeft, 3) && count(p.elapsedMs) && count(p.selected, 35) && view(p.viewScale, true)
        && view(p.viewOffsetX, false) && view(p.viewOffsetY, false) && count(p.bestStars, 3)
        && count(p.bestScore) && count(p.timesFinished) && count(p.lastStars, 3) && count(p.lastMistakes)
        && count(p.lastTimeMs) && count(p.lastScore);
}

} // namespace

// Returns quietly for a good record and lets the FormatError of the reading out for a bad one. A
// limit missing from readsBack would let a record be saved that cannot be opened again. The JSON
// is passed on in memory, since writing it as text would turn a NaN into null and hide it.
void requireReadsBack(const PictureProgress &progress)
{
    // A record that fails a check goes through the reading itself, for its exact message.
    if (!readsBack(progress))
        pictureProgressFromJson(toJson(progress));
}

// Both masks are always replaced, while an empty field in `changes` keeps the old value. cellsDone
// is not counted from the new mask, so a caller that paints cells must pass the matching number or
// requireReadsBack will refuse the result. cellCount and fingerprint carry over.
PictureProgress copyWith(const PictureProgress &progress, std::vector<std::uint8_t> painted,
                         std::vector<std::uint8_t> wrong, const PictureProgressChanges &changes,
                         bool resetView)
{
    PictureProgress p = progress;
    p.painted = std::move(painted);
    p.wrong = std::move(wrong);
    p.score = changes.score.value_or(p.score);
    p.combo = changes.combo.value_or(p.combo);
    p.mistakes = changes.mistakes.value_or(p.mistakes);
    p.bucketsLeft = changes.bucketsLeft.value_or(p.bucketsLeft);
    p.elapsedMs = changes.elapsedMs.value_or(p.elapsedMs);
    p.selected = changes.selected.value_or(p.selected);
    p.cellsDone = changes.cellsDone.value_or(p.cellsDone);
    // The field is optional itself, so an empty change means "keep"; a run id or best time cannot
    // be cleared this way.
    if (changes.runId)
        p.runId = changes.runId;
    if (changes.finishedRunId)
        p.finishedRunId = changes.finishedRunId;
    p.bestStars = changes.bestStars.value_or(p.bestStars);
    if (changes.bestTimeMs)
        p.bestTimeMs = changes.bestTimeMs;
    p.bestScore = changes.bestScore.value_or(p.bestScore);
    p.timesFinished = changes.timesFinished.value_or(p.timesFinished);
    p.lastStars = changes.lastStars.value_or(p.lastStars);
    p.lastMistakes = changes.lastMistakes.value_or(p.lastMistakes);
    p.lastTimeMs = changes.lastTimeMs.value_or(p.lastTimeMs);
    p.lastScore = changes.lastScore.value_or(p.lastScore);
    if (resetView) {
        p.viewScale.reset();
        p.viewOffsetX.reset();
        p.viewOffsetY.reset();
    }
    return p;
}

// A picture counts as begun even with no cell painted, for instance when a bucket is used and
// bucketsLeft is 2. A complete picture is not in progress, and neither is one with a cellCount of
// 0.
bool isInProgress(const PictureProgress &progress)
{
    return progress.cellsDone < progress.cellCount
        && (progress.cellsDone > 0 || progress.mistakes > 0 || progress.elapsedMs > 0
            || progress.bucketsLeft < 3);
}

// Searches from the front and gives nullptr for an unknown id. The pointer leads into byId and
// must not be kept across a change to that list.
const PictureProgress *ProgressState::of(std::string_view id) const
{
    for (const auto &entry : byId) {
        if (entry.id == id)
            return &entry.progress;
    }
    return nullptr;
}

// The test is timesFinished, not cellsDone, so a finished picture that is being painted again
// stays in the list. The pointers are good only while byId is unchanged.
std::vector<const ProgressEntry *> ProgressState::finished() const
{
    std::vector<const ProgressEntry *> out;
    for (const auto &entry : byId) {
        if (entry.progress.timesFinished > 0)
            out.push_back(&entry);
    }
    return out;
}

std::int64_t ProgressState::finishedCount() const
{
    return std::count_if(byId.begin(), byId.end(),
                         [](const ProgressEntry &entry) { return entry.progress.timesFinished > 0; });
}

// Each picture adds its best result, not its last, so a replay raises the total only by beating
// it. Bonus stars of 2 with bests of 3 and 1 give 6.
std::int64_t ProgressState::totalStars() const
{
    std::int64_t total = bonusStars;
    for (const auto &entry : byId)
        total += entry.progress.bestStars;
    return total;
}

const ProgressEntry *ProgressState::resumableEntry() const
{
    if (lastPlayedId) {
        for (const auto &entry : byId) {
            if (entry.id == *lastPlayedId && isInProgress(entry.progress))
                return &entry;
        }
    }
    // Without a last played picture to resume, the entry nearest the end of byId wins, so the
    // order of that list matters; toJson and progressStateFromJson keep it.
    for (auto it = byId.rbegin(); it != byId.rend(); ++it) {
        if (isInProgress(it->progress))
            return &*it;
    }
    return nullptr;
}

// A new byId replaces the whole list and is not merged. It must still hold the picture named by
// lastPlayedId, or progressStateFromJson will refuse the saved state.
ProgressState copyWith(const ProgressState &state, ProgressStateChanges changes)
{
    ProgressState s = state;
    if (changes.byId)
        s.byId = std::move(*changes.byId);
    if (changes.lastPlayedId)
        s.lastPlayedId = std::move(changes.lastPlayedId);
    s.paintedToday = changes.paintedToday.value_or(s.paintedToday);
    if (changes.countDate)
        s.countDate = std::move(changes.countDate);
    s.bonusStars = changes.bonusStars.value_or(s.bonusStars);
    s.streak = changes.streak.value_or(s.streak);
    s.longestStreak = changes.longestStreak.value_or(s.longestStreak);
    if (changes.dailyDoneOn)
        s.dailyDoneOn = std::move(changes.dailyDoneOn);
    return s;
}

nlohmann::ordered_json toJson(const ProgressState &state)
{
    Json byId = Json::object();
    // Ids become object keys in list order. Should an id occur twice, the later record overwrites
    // the earlier one in its place.
    for (const auto &entry : state.byId)
        byId[entry.id] = toJson(entry.progress);

    Json out = Json::object();
    out["byId"] = std::move(byId);
    out["lastPlayedId"] = orNull(state.lastPlayedId);
    out["paintedToday"] = state.paintedToday;
    out["countDate"] = orNull(state.countDate);
    out["bonusStars"] = state.bonusStars;
    out["streak"] = state.streak;
    out["longestStreak"] = state.longestStreak;
    out["dailyDoneOn"] = orNull(state.dailyDoneOn);
    return out;
}

ProgressState progressStateFromJson(const nlohmann::ordered_json &object)
{
    if (!object.is_object())
        throw FormatError("Invalid progress: an object expected");

    ProgressState state;
    const Json *byId = member(object, "byId");
    if (byId == nullptr || !byId->is_object())
        throw FormatError("Invalid progress byId: an object expected");
    state.byId.reserve(byId->size());
    for (const auto &[id, record] : byId->items())
        state.byId.push_back({id, pictureProgressFromJson(record)});

    state.lastPlayedId = readOptionalString(object, "lastPlayedId", "progress ");
    // This check needs byId to be filled already, so the list is read first.
    if (state.lastPlayedId && state.of(*state.lastPlayedId) == nullptr)
        throw FormatError("Unknown last painting");

    state.streak = readCount(object, "streak", kMaxRecordCount, "Invalid streak");
    state.longestStreak = readCount(object, "longestStreak", kMaxRecordCount, "Invalid longestStreak");
    // A streak of 5 with a longest streak of 4 contradicts itself and is refused, not corrected.
    if (state.longestStreak < state.streak)
        throw FormatError("Invalid longest streak");
    state.paintedToday = readCount(object, "paintedToday", kMaxRecordCount, "Invalid paintedToday");
    state.countDate = readDayKey(object, "countDate", "Invalid countDate");
    state.bonusStars = readCount(object, "bonusStars", kMaxRecordCount, "Invalid bonusStars");
    state.dailyDoneOn = readDayKey(object, "dailyDoneOn", "Invalid dailyDoneOn");
    return state;
}

} // namespace cellora
