/*
 * Checks that one picture's progress record, and the state that gathers such records by picture
 * id, survive conversion to JSON and back, and that invalid input fails with a fixed FormatError
 * message. The rejection tests build one valid JSON object from a sample, alter a copy for each
 * table row through mutated, and compare the message the reader throws. Another table edits
 * records in memory and holds requireReadsBack to whatever the JSON round trip reports. The rest
 * covers values derived from records, such as finished pictures, star totals and the entry to
 * resume. The samples must stay valid, or rows fail for the wrong reason.
 */
#include "common/errors.h"
#include "state/mask.h"
#include "state/progress.h"
#include "state_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace cellora;
using cellora::test::thrownMessage;
using Json = nlohmann::ordered_json;

namespace {

// Whole numbers up to 2^53 are exact in a double, while 2^53 + 1 is not. The tables below take
// 2^53 as the highest accepted score and 2^53 + 1 as a refused one; bestTimeMs does not share this
// limit.
constexpr std::int64_t kTwoTo53 = 9007199254740992;

// A 5-cell grid with one empty cell (4 cells to paint), two of them painted, one wrong mark.
PictureProgress sampleRecord()
{
    // finishedRunId and bestTimeMs stay unset, so the JSON tests meet nulls as well as values. The
    // numbers depend on one another: the two 1 bytes in painted match cellsDone 2, which is within
    // cellCount 4, which fits in the five mask bytes. Changing one of them alone can make the
    // record invalid and upset the tables built on it.
    PictureProgress p;
    p.painted = {1, 0, 1, 0, 0};
    p.wrong = {255, 3, 255, 255, 255};
    p.score = 120;
    p.combo = 2;
    p.mistakes = 1;
    p.bucketsLeft = 2;
    p.elapsedMs = 4500;
    p.selected = 3;
    p.cellsDone = 2;
    p.cellCount = 4;
    p.viewScale = 2.5;
    p.viewOffsetX = -3.25;
    p.viewOffsetY = 10.0;
    p.fingerprint = "v1-3a63e8ea";
    p.runId = "1700000000000000-1";
    p.bestStars = 2;
    p.bestScore = 300;
    p.timesFinished = 1;
    p.lastStars = 2;
    p.lastMistakes = 4;
    p.lastTimeMs = 70000;
    p.lastScore = 300;
    return p;
}

// 5,003 cells (not a multiple of 8), every third one painted, every wrong value used.
PictureProgress longRecord()
{
    // The scalar fields come from the short sample; the masks and the two cell counts are replaced
    // below so that they agree again. 5003 is 8 * 625 + 3, so indices 5000 to 5002 lie past the
    // last full group of eight.
    PictureProgress p = sampleRecord();
    const std::size_t cells = 5003;
    p.painted.assign(cells, 0);
    p.wrong.assign(cells, 255);
    p.cellsDone = 0;
    // The pattern repeats every three cells: index 0 is painted, index 1 gets a wrong mark, index
    // 2 stays blank. A cell is therefore not both painted and marked wrong. Counting in the same
    // loop keeps cellsDone equal to the painted bytes, which come to 1668 (indices 0, 3, up to
    // 5001).
    for (std::size_t i = 0; i < cells; ++i) {
        if (i % 3 == 0) {
            p.painted[i] = 1;
            ++p.cellsDone;
        } else if (i % 3 == 1) {
            // The remainder keeps the byte at 35 or below, the highest mark the reader accepts
            // apart from 255. Index 37, for instance, gives 1.
            p.wrong[i] = static_cast<std::uint8_t>(i % 36);
        }
    }
    // Here the cell count equals the mask length, while the short sample has one mask byte more
    // than it has cells to paint.
    p.cellCount = static_cast<std::int64_t>(cells);
    return p;
}

using Mutation = std::pair<const char *, std::optional<Json>>; // nullopt: remove the key

// The object is taken by value, so the caller's valid JSON stays unchanged and can serve the next
// row. Mutations are applied in list order; assigning to an existing key keeps its position, and a
// new key goes to the end.
Json mutated(Json object, const std::vector<Mutation> &mutations)
{
    for (const auto &[key, value] : mutations) {
        // This asks whether a value was given, not whether it is truthy: a JSON null or false is
        // still stored. That keeps "key is null" and "key is missing" apart, which the reader
        // treats differently for some fields and alike for others.
        if (value)
            object[key] = *value;
        else
            object.erase(key);
    }
    return object;
}

// Comparing the full key list shows that unset optionals are written as null and not left out,
// since finishedRunId and bestTimeMs are unset in the sample yet appear among the 24 keys.
TEST(PictureProgressJsonTest, RoundTripsWithAllKeysInTableOrder)
{
    const PictureProgress record = sampleRecord();
    const Json json = toJson(record);

    std::vector<std::string> keys;
    for (const auto &[key, value] : json.items())
        keys.push_back(key);
    const std::vector<std::string> expectedKeys
        = {"painted",     "wrong",         "score",     "combo",         "mistakes",   "bucketsLeft",
           "elapsedMs",   "selected",      "cellsDone", "cellCount",     "viewScale",  "viewOffsetX",
           "viewOffsetY", "fingerprint",   "runId",     "finishedRunId", "bestStars",  "bestTimeMs",
           "bestScore",   "timesFinished", "lastStars", "lastMistakes",  "lastTimeMs", "lastScore"};
    EXPECT_EQ(keys, expectedKeys);
    EXPECT_TRUE(json["finishedRunId"].is_null());
    EXPECT_TRUE(json["bestTimeMs"].is_null());
    // The number kind matters, because the reader refuses 3.0 as a score even though it is a whole
    // number.
    EXPECT_TRUE(json["score"].is_number_integer());

    // Through text as well, where 10.0 and 10 are told apart.
    EXPECT_EQ(pictureProgressFromJson(json), record);
    EXPECT_EQ(pictureProgressFromJson(Json::parse(json.dump())), record);

    // Turns the sample's optionals round: some that were set become empty, and the two that were
    // empty get values. A best time of 0 must come back as 0 and not as an unset time.
    PictureProgress bare = record;
    bare.viewScale.reset();
    bare.fingerprint.reset();
    bare.bestTimeMs = 0;
    bare.finishedRunId = "x";
    EXPECT_EQ(pictureProgressFromJson(Json::parse(toJson(bare).dump())), bare);
}

// Apart from the ordering rows at the end, a row breaks one field, so the message can be traced to
// that field. The mask rows rely on the sample's numbers: cellsDone 3 is within cellCount 4 but
// there are two painted bytes, and cellCount 6 is more than the five mask bytes.
TEST(PictureProgressJsonTest, RejectsEachInvalidFieldWithItsMessage)
{
    const Json valid = toJson(sampleRecord());
    // JSON text has no infinity, but a Json value in memory can hold one. The rows are passed to
    // the reader without going through text, so this value reaches the check on viewOffsetX.
    const double infinity = std::numeric_limits<double>::infinity();
    const struct
    {
        const char *name;
        // With several mutations in a row, their order in the list does not decide the outcome;
        // the reading order does. That order is not the written key order: bestTimeMs is written
        // after score but checked before it, so a row with both negative expects "Invalid best
        // time".
        std::vector<Mutation> mutations;
        const char *message;
    } cases[] = {
        {"painted missing", {{"painted", std::nullopt}}, "Invalid progress painted: a string expected"},
        {"painted a number", {{"painted", 5}}, "Invalid progress painted: a string expected"},
        {"wrong null", {{"wrong", nullptr}}, "Invalid progress wrong: a string expected"},
        {"painted not base64", {{"painted", "AQ"}}, "Invalid base64"},
        {"wrong with an empty run", {{"wrong", "rle1:AAAA"}}, "Invalid empty mask run"},
        {"cellCount above 2^20", {{"cellCount", 1048577}}, "Invalid progress cellCount"},
        {"cellCount missing", {{"cellCount", std::nullopt}}, "Invalid progress cellCount"},
        {"cellsDone above cellCount", {{"cellsDone", 5}}, "Invalid progress cellsDone"},
        {"cellsDone one above the painted cells", {{"cellsDone", 3}}, "Invalid progress mask"},
        {"wrong byte 36",
         {{"wrong", encodeMask(std::vector<std::uint8_t> {255, 36, 255, 255, 255})}},
         "Invalid progress mask"},
        {"painted byte 2",
         {{"painted", encodeMask(std::vector<std::uint8_t> {1, 0, 2, 0, 0})}},
         "Invalid progress mask"},
        {"masks of unequal length",
         {{"painted", encodeMask(std::vector<std::uint8_t> {1, 0, 1, 0, 0, 0})}},
         "Invalid progress mask"},
        {"masks shorter than cellCount", {{"cellCount", 6}}, "Invalid progress mask"},
        {"bestTimeMs negative", {{"bestTimeMs", -1}}, "Invalid best time"},
        {"bestTimeMs fractional", {{"bestTimeMs", 1.5}}, "Invalid best time"},
        {"score missing", {{"score", std::nullopt}}, "Invalid progress score"},
        {"score 2^53 + 1", {{"score", kTwoTo53 + 1}}, "Invalid progress score"},
        {"score 3.0", {{"score", 3.0}}, "Invalid progress score"},
        {"score negative", {{"score", -1}}, "Invalid progress score"},
        {"score a boolean", {{"score", true}}, "Invalid progress score"},
        {"combo a string", {{"combo", "2"}}, "Invalid progress combo"},
        {"mistakes null", {{"mistakes", nullptr}}, "Invalid progress mistakes"},
        {"bucketsLeft 4", {{"bucketsLeft", 4}}, "Invalid progress bucketsLeft"},
        {"elapsedMs 2^64 - 1",
         {{"elapsedMs", std::numeric_limits<std::uint64_t>::max()}},
         "Invalid progress elapsedMs"},
        {"selected 36", {{"selected", 36}}, "Invalid progress selected"},
        {"viewScale 0", {{"viewScale", 0}}, "Invalid progress viewScale"},
        {"viewScale negative", {{"viewScale", -0.5}}, "Invalid progress viewScale"},
        {"viewScale a string", {{"viewScale", "2"}}, "Invalid progress viewScale"},
        {"viewOffsetX infinite", {{"viewOffsetX", infinity}}, "Invalid progress viewOffsetX"},
        {"viewOffsetY a boolean", {{"viewOffsetY", false}}, "Invalid progress viewOffsetY"},
        {"fingerprint an object",
         {{"fingerprint", Json::object()}},
         "Invalid progress fingerprint: a string or null expected"},
        {"runId a number", {{"runId", 5}}, "Invalid progress runId: a string or null expected"},
        {"bestStars 4", {{"bestStars", 4}}, "Invalid progress bestStars"},
        {"bestScore 2^53 + 1", {{"bestScore", kTwoTo53 + 1}}, "Invalid progress bestScore"},
        {"timesFinished missing", {{"timesFinished", std::nullopt}}, "Invalid progress timesFinished"},
        {"lastStars 4", {{"lastStars", 4}}, "Invalid progress lastStars"},
        {"lastMistakes 1.0", {{"lastMistakes", 1.0}}, "Invalid progress lastMistakes"},
        {"lastTimeMs negative", {{"lastTimeMs", -5}}, "Invalid progress lastTimeMs"},
        {"lastScore missing", {{"lastScore", std::nullopt}}, "Invalid progress lastScore"},
        // The first failure in reading order wins.
        {"mask before cellCount", {{"wrong", "rle1:AAAA"}, {"cellCount", -1}}, "Invalid empty mask run"},
        {"cellCount before score", {{"cellCount", -1}, {"score", -1}}, "Invalid progress cellCount"},
        {"best time before score", {{"score", -1}, {"bestTimeMs", -1}}, "Invalid best time"},
        {"selected before viewScale", {{"viewScale", 0}, {"selected", 99}}, "Invalid progress selected"},
        {"viewScale before runId", {{"runId", 5}, {"viewScale", 0}}, "Invalid progress viewScale"},
        {"runId before bestStars",
         {{"bestStars", 9}, {"runId", 5}},
         "Invalid progress runId: a string or null expected"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the untouched valid object again, so damage from one row does not carry over
        // to the next.
        const Json json = mutated(valid, c.mutations);
        EXPECT_EQ(thrownMessage<FormatError>([&] { pictureProgressFromJson(json); }), c.message);
    }
    // A value that is not an object is refused as a whole, before a field name could appear in the
    // message.
    EXPECT_EQ(thrownMessage<FormatError>([] { pictureProgressFromJson(Json::array()); }),
              "Invalid progress record: an object expected");
}

// The counterpart of the rejection table, trying values just inside the limits. Nullable fields
// read the same whether null or missing, a whole number is fine for viewOffsetX though a fraction
// is not for a count, and bestTimeMs may reach 2^54 while score stops at 2^53.
TEST(PictureProgressJsonTest, AcceptsBoundaryAndNullableValues)
{
    const Json valid = toJson(sampleRecord());
    const struct
    {
        const char *name;
        std::vector<Mutation> mutations;
        // The checks compare optionals directly with plain values. An empty optional is not equal
        // to 0, so "bestTimeMs 0" fails if the reader turns the zero into an unset time.
        std::function<bool(const PictureProgress &)> check;
    } cases[] = {
        {"score 2^53", {{"score", kTwoTo53}}, [](const auto &p) { return p.score == kTwoTo53; }},
        {"wrong bytes 35 and 255",
         {{"wrong", encodeMask(std::vector<std::uint8_t> {35, 255, 0, 255, 255})}},
         [](const auto &p) { return p.wrong[0] == 35; }},
        {"bestTimeMs absent", {{"bestTimeMs", std::nullopt}}, [](const auto &p) { return !p.bestTimeMs; }},
        {"bestTimeMs 0", {{"bestTimeMs", 0}}, [](const auto &p) { return p.bestTimeMs == 0; }},
        {"bestTimeMs above 2^53",
         {{"bestTimeMs", kTwoTo53 * 2}},
         [](const auto &p) { return p.bestTimeMs == kTwoTo53 * 2; }},
        {"viewScale null", {{"viewScale", nullptr}}, [](const auto &p) { return !p.viewScale; }},
        {"view keys absent",
         {{"viewScale", std::nullopt}, {"viewOffsetX", std::nullopt}, {"viewOffsetY", std::nullopt}},
         [](const auto &p) { return !p.viewScale && !p.viewOffsetX && !p.viewOffsetY; }},
        {"viewOffsetX an integer",
         {{"viewOffsetX", -3}},
         [](const auto &p) { return p.viewOffsetX == -3.0; }},
        {"tiny viewScale", {{"viewScale", 1e-300}}, [](const auto &p) { return p.viewScale == 1e-300; }},
        {"ids absent",
         {{"fingerprint", std::nullopt}, {"runId", std::nullopt}, {"finishedRunId", std::nullopt}},
         [](const auto &p) { return !p.fingerprint && !p.runId && !p.finishedRunId; }},
        {"empty grid",
         {{"painted", ""}, {"wrong", ""}, {"cellCount", 0}, {"cellsDone", 0}},
         [](const auto &p) { return p.painted.empty() && p.cellCount == 0; }},
        {"unknown keys ignored", {{"colour", "red"}}, [](const auto &p) { return p == sampleRecord(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Json json = mutated(valid, c.mutations);
        // An unexpected FormatError is recorded as a failure of this row, with its message, and
        // the loop goes on. Left uncaught, it would end the test and hide the results of the later
        // rows.
        try {
            EXPECT_TRUE(c.check(pictureProgressFromJson(json)));
        } catch (const FormatError &error) {
            ADD_FAILURE() << error.what();
        }
    }
}

// Saves refuse a record the state file could not read back without the round trip: the direct
// check must refuse, with the reading's message, every record the round trip refuses.
TEST(PictureProgressJsonTest, ReadsBackCheckAgreesWithTheRoundTrip)
{
    // These are static so that the lambdas below can use them without a capture, even where
    // assigning to an optional binds them by reference.
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    static constexpr double inf = std::numeric_limits<double>::infinity();
    using Edit = std::function<void(PictureProgress &)>;
    // The rows carry no expected message, since the round trip supplies it. The edits aim at
    // single conditions: painted {1, 2, 1, 0, 0} with cellsDone 4 has a byte sum equal to
    // cellsDone, so a check that merely summed the bytes would miss the 2. In the long masks the
    // bad bytes sit at different places within groups of eight and in the last three bytes.
    std::vector<std::pair<std::string, Edit>> cases = {
        {"as it is", [](PictureProgress &) {}},
        {"empty grid", [](PictureProgress &p) { p = {}; }},
        {"cellCount above the mask", [](PictureProgress &p) { p.cellCount = 6; }},
        {"cellCount negative", [](PictureProgress &p) { p.cellCount = -1; }},
        {"cellCount above the limit", [](PictureProgress &p) { p.cellCount = kMaxMaskBytes + 1; }},
        {"cellsDone above cellCount", [](PictureProgress &p) { p.cellsDone = 5; }},
        {"cellsDone not the painted count", [](PictureProgress &p) { p.cellsDone = 3; }},
        {"painted 2", [](PictureProgress &p) { p.painted[1] = 2; p.cellsDone = 4; }},
        {"painted 3", [](PictureProgress &p) { p.painted[1] = 3; }},
        {"painted 255", [](PictureProgress &p) { p.painted[4] = 255; }},
        {"wrong 35 and 255", [](PictureProgress &p) { p.wrong = {35, 255, 0, 255, 255}; }},
        {"wrong 36", [](PictureProgress &p) { p.wrong[1] = 36; }},
        {"wrong 254", [](PictureProgress &p) { p.wrong[0] = 254; }},
        {"masks of different sizes", [](PictureProgress &p) { p.wrong.push_back(255); }},
        {"masks above the limit",
         [](PictureProgress &p) {
             // Both masks grow to the same length, one byte past the limit, so that a difference
             // in size cannot be the cause of the refusal.
             p.painted.resize(kMaxMaskBytes + 1, 0);
             p.wrong.resize(kMaxMaskBytes + 1, 255);
         }},
        {"masks at the limit",
         [](PictureProgress &p) {
             // The first five bytes keep the sample's content and the new painted bytes are 0, so
             // the painted count remains 2 and still matches cellsDone.
             p.painted.resize(kMaxMaskBytes, 0);
             p.wrong.resize(kMaxMaskBytes, 255);
             // Fills part of the added range with marks 5, 8, 11 and so on up to 35, then round
             // again. They stay below 36, leaving the length as the boundary under test.
             for (std::size_t i = 5; i < p.painted.size(); i += 3)
                 p.wrong[i] = static_cast<std::uint8_t>(i % 36);
         }},
        {"long masks", [](PictureProgress &p) { p = longRecord(); }},
        {"long masks painted 2", [](PictureProgress &p) { p = longRecord(); p.painted[517] = 2; p.cellsDone += 1; }},
        {"long masks painted 128", [](PictureProgress &p) { p = longRecord(); p.painted[9] = 128; }},
        {"long masks one painted too few",
         [](PictureProgress &p) {
             // The bytes themselves remain valid; cellsDone drops to 1667 against 1668 painted
             // cells, so the mismatch shows up in the count alone.
             p = longRecord();
             p.cellsDone -= 1;
         }},
        {"long masks wrong 36", [](PictureProgress &p) { p = longRecord(); p.wrong[333] = 36; }},
        {"long masks wrong 254", [](PictureProgress &p) { p = longRecord(); p.wrong[8 * 40 + 7] = 254; }},
        {"long masks wrong 128", [](PictureProgress &p) { p = longRecord(); p.wrong[64] = 128; }},
        {"long masks wrong 37 in the tail", [](PictureProgress &p) { p = longRecord(); p.wrong.back() = 37; }},
        {"score 2^53", [](PictureProgress &p) { p.score = kTwoTo53; }},
        {"score above 2^53", [](PictureProgress &p) { p.score = kTwoTo53 + 1; }},
        {"score negative", [](PictureProgress &p) { p.score = -1; }},
        {"combo negative", [](PictureProgress &p) { p.combo = -1; }},
        {"mistakes above 2^53", [](PictureProgress &p) { p.mistakes = kTwoTo53 + 1; }},
        {"bucketsLeft 4", [](PictureProgress &p) { p.bucketsLeft = 4; }},
        {"elapsedMs negative", [](PictureProgress &p) { p.elapsedMs = -5; }},
        {"selected 35", [](PictureProgress &p) { p.selected = 35; }},
        {"selected 36", [](PictureProgress &p) { p.selected = 36; }},
        {"viewScale 0", [](PictureProgress &p) { p.viewScale = 0.0; }},
        {"viewScale negative", [](PictureProgress &p) { p.viewScale = -2.0; }},
        {"viewScale not a number", [](PictureProgress &p) { p.viewScale = nan; }},
        {"viewScale infinite", [](PictureProgress &p) { p.viewScale = inf; }},
        {"viewOffsetX negative", [](PictureProgress &p) { p.viewOffsetX = -1e9; }},
        {"viewOffsetX not a number", [](PictureProgress &p) { p.viewOffsetX = nan; }},
        {"viewOffsetY infinite", [](PictureProgress &p) { p.viewOffsetY = -inf; }},
        {"bestTimeMs negative", [](PictureProgress &p) { p.bestTimeMs = -1; }},
        {"bestTimeMs largest", [](PictureProgress &p) { p.bestTimeMs = std::numeric_limits<std::int64_t>::max(); }},
        {"bestStars 4", [](PictureProgress &p) { p.bestStars = 4; }},
        {"bestScore negative", [](PictureProgress &p) { p.bestScore = -1; }},
        {"timesFinished above 2^53", [](PictureProgress &p) { p.timesFinished = kTwoTo53 + 1; }},
        {"lastStars 4", [](PictureProgress &p) { p.lastStars = 4; }},
        {"lastMistakes negative", [](PictureProgress &p) { p.lastMistakes = -1; }},
        {"lastTimeMs negative", [](PictureProgress &p) { p.lastTimeMs = -1; }},
        {"lastScore above 2^53", [](PictureProgress &p) { p.lastScore = kTwoTo53 + 1; }},
        {"no ids", [](PictureProgress &p) { p.fingerprint = p.runId = p.finishedRunId = std::nullopt; }},
    };
    int refused = 0;
    for (const auto &[name, edit] : cases) {
        SCOPED_TRACE(name);
        // A fresh sample for each row keeps the edits independent of one another and of the table
        // order.
        PictureProgress record = sampleRecord();
        edit(record);
        // Writing and reading both happen inside the lambda, so a FormatError from either one
        // becomes the expected message. The Json value is handed over directly, not as text, where
        // dump would write a NaN or an infinity as null.
        const std::string roundTrip
            = thrownMessage<FormatError>([&] { pictureProgressFromJson(toJson(record)); });
        // Compares the message and not just whether something was thrown, so with several faults
        // in one record both paths must report the same one first.
        EXPECT_EQ(thrownMessage<FormatError>([&] { requireReadsBack(record); }), roundTrip);
        // The helper's text for a call that threw nothing is "<no error>"; the comparison adds 1
        // for a refused record and 0 for an accepted one.
        refused += roundTrip != "<no error>";
    }
    EXPECT_GT(refused, 20); // the table tries the refusals, not only records that read back
}

// The masks are passed on each call, while other fields change only if set in the changes. Without
// changes the copy must equal the source, including its view position and run id.
TEST(PictureProgressTest, CopyWithReplacesOnlyWhatIsGiven)
{
    const PictureProgress record = sampleRecord();

    const PictureProgress same = copyWith(record, record.painted, record.wrong);
    EXPECT_EQ(same, record);

    PictureProgressChanges changes;
    // Zero is a given value here, not a sign for "leave as it is": the score must fall from 120 to
    // 0.
    changes.score = 0;
    changes.bestTimeMs = 65000;
    changes.runId = "next";
    // The final true drops the stored view. The sample has all three view fields set, so finding
    // them empty afterwards proves they were cleared and not merely never filled.
    const PictureProgress changed
        = copyWith(record, {0, 0, 0, 0, 0}, {255, 255, 255, 255, 255}, changes, true);
    EXPECT_EQ(changed.painted, std::vector<std::uint8_t>(5, 0));
    EXPECT_EQ(changed.wrong, std::vector<std::uint8_t>(5, 255));
    EXPECT_EQ(changed.score, 0);
    EXPECT_EQ(changed.bestTimeMs, 65000);
    EXPECT_EQ(changed.runId, "next");
    EXPECT_FALSE(changed.viewScale || changed.viewOffsetX || changed.viewOffsetY);
    // Untouched fields, including the two that copyWith can never change.
    EXPECT_EQ(changed.combo, record.combo);
    EXPECT_EQ(changed.lastTimeMs, record.lastTimeMs);
    EXPECT_EQ(changed.cellCount, record.cellCount);
    EXPECT_EQ(changed.fingerprint, record.fingerprint);
}

// A run counts as started by painted cells, a mistake, elapsed time or a used bucket, and one of
// these is enough. Completion outweighs them: the last row has mistakes, time and used buckets but
// 10 of 10 cells, and expects false.
TEST(PictureProgressTest, InProgressNeedsAStartedIncompleteRun)
{
    // Sets just the five numbers the rows vary and leaves the masks empty. Three buckets stand for
    // none used, so 2 is the smallest sign of a started run.
    const auto record = [](std::int64_t done, std::int64_t count, std::int64_t mistakes, std::int64_t elapsed,
                           std::int64_t buckets) {
        PictureProgress p;
        p.cellsDone = done;
        p.cellCount = count;
        p.mistakes = mistakes;
        p.elapsedMs = elapsed;
        p.bucketsLeft = buckets;
        return p;
    };
    const struct
    {
        const char *name;
        PictureProgress progress;
        bool expected;
    } cases[] = {
        {"untouched", record(0, 10, 0, 0, 3), false},
        {"some cells painted", record(4, 10, 0, 0, 3), true},
        {"only a mistake", record(0, 10, 1, 0, 3), true},
        {"only time", record(0, 10, 0, 1, 3), true},
        {"only a bucket used", record(0, 10, 0, 0, 2), true},
        {"complete", record(10, 10, 2, 5000, 1), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isInProgress(c.progress), c.expected);
    }
}

// ----- ProgressState -----

PictureProgress recordWith(std::int64_t cellsDone, std::int64_t timesFinished, std::int64_t bestStars)
{
    // Builds a three-cell record that is valid to read back: the first cellsDone cells are painted
    // and none is marked wrong. cellsDone has to be from 0 to 3, because a larger count would make
    // fill_n write past the end of the vector.
    PictureProgress p;
    p.cellCount = 3;
    p.cellsDone = cellsDone;
    p.painted = std::vector<std::uint8_t>(3, 0);
    std::fill_n(p.painted.begin(), cellsDone, 1);
    p.wrong = std::vector<std::uint8_t>(3, 255);
    p.timesFinished = timesFinished;
    p.bestStars = bestStars;
    return p;
}

// The entries differ in ways the later tests need: zebra is complete and finished twice, apple is
// under way and never finished, mango has no painted cells now but was finished once. To read
// back, lastPlayedId must name one of them and longestStreak must not be below streak.
ProgressState sampleState()
{
    ProgressState s;
    // Deliberately not in text order: the stored order must survive.
    s.byId = {{"zebra", recordWith(3, 2, 3)}, {"apple", recordWith(1, 0, 0)}, {"mango", recordWith(0, 1, 1)}};
    s.lastPlayedId = "apple";
    s.paintedToday = 2;
    s.countDate = "2026-03-07";
    s.bonusStars = 4;
    s.streak = 2;
    s.longestStreak = 5;
    s.dailyDoneOn = "2026-03-06";
    return s;
}

TEST(ProgressStateJsonTest, RoundTripsKeepingKeyAndEntryOrder)
{
    const ProgressState state = sampleState();
    const Json json = toJson(state);
    // The first 18 characters reach just into the first record, enough to show that byId comes
    // first and that zebra has not been sorted behind apple.
    EXPECT_EQ(json.dump().substr(0, 18), R"({"byId":{"zebra":{)");
    std::vector<std::string> keys;
    for (const auto &[key, value] : json.items())
        keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string> {"byId", "lastPlayedId", "paintedToday", "countDate", "bonusStars",
                                         "streak", "longestStreak", "dailyDoneOn"}));
    EXPECT_EQ(progressStateFromJson(Json::parse(json.dump())), state);

    // The whole text of an empty state is fixed here: unset values appear as null and counters as
    // 0, with no key left out.
    EXPECT_EQ(toJson(ProgressState {}).dump(),
              R"({"byId":{},"lastPlayedId":null,"paintedToday":0,"countDate":null,"bonusStars":0,)"
              R"("streak":0,"longestStreak":0,"dailyDoneOn":null})");
    EXPECT_EQ(progressStateFromJson(toJson(ProgressState {})), ProgressState {});
}

TEST(ProgressStateJsonTest, RejectsEachInvalidFieldWithItsMessage)
{
    const Json valid = toJson(sampleState());
    // A copy of the valid entries with one bad score inside apple. The row using it expects the
    // record's own message, without the picture id or a prefix from the outer object.
    Json badRecord = valid["byId"];
    badRecord["apple"]["score"] = -1;
    // The last three rows fix the order of the checks. With paintedToday -1 and longestStreak 0
    // against streak 2, the streak message wins, although paintedToday is written earlier in the
    // file. Dates must be real days in padded form, so 2026-02-30 and 2026-3-6 are both refused.
    const struct
    {
        const char *name;
        std::vector<Mutation> mutations;
        const char *message;
    } cases[] = {
        {"byId missing", {{"byId", std::nullopt}}, "Invalid progress byId: an object expected"},
        {"byId an array", {{"byId", Json::array()}}, "Invalid progress byId: an object expected"},
        {"record not an object", {{"byId", Json {{"a", 1}}}}, "Invalid progress record: an object expected"},
        {"record invalid", {{"byId", badRecord}}, "Invalid progress score"},
        {"lastPlayedId unknown", {{"lastPlayedId", "kiwi"}}, "Unknown last painting"},
        {"lastPlayedId a number",
         {{"lastPlayedId", 1}},
         "Invalid progress lastPlayedId: a string or null expected"},
        {"streak missing", {{"streak", std::nullopt}}, "Invalid streak"},
        {"longestStreak 1.0", {{"longestStreak", 1.0}}, "Invalid longestStreak"},
        {"longestStreak below streak", {{"streak", 3}, {"longestStreak", 2}}, "Invalid longest streak"},
        {"paintedToday missing", {{"paintedToday", std::nullopt}}, "Invalid paintedToday"},
        {"countDate impossible", {{"countDate", "2026-02-30"}}, "Invalid countDate"},
        {"countDate a number", {{"countDate", 20260307}}, "Invalid countDate"},
        {"bonusStars missing", {{"bonusStars", std::nullopt}}, "Invalid bonusStars"},
        {"bonusStars 2^53 + 1", {{"bonusStars", kTwoTo53 + 1}}, "Invalid bonusStars"},
        {"dailyDoneOn short form", {{"dailyDoneOn", "2026-3-6"}}, "Invalid dailyDoneOn"},
        {"unknown painting before streak",
         {{"lastPlayedId", "kiwi"}, {"streak", -1}},
         "Unknown last painting"},
        {"streaks before paintedToday",
         {{"paintedToday", -1}, {"longestStreak", 0}},
         "Invalid longest streak"},
        {"countDate before bonusStars", {{"bonusStars", -1}, {"countDate", ""}}, "Invalid countDate"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Json json = mutated(valid, c.mutations);
        EXPECT_EQ(thrownMessage<FormatError>([&] { progressStateFromJson(json); }), c.message);
    }
    EXPECT_EQ(thrownMessage<FormatError>([] { progressStateFromJson(Json("progress")); }),
              "Invalid progress: an object expected");
}

// Missing counters are errors, as the table above shows, but these three keys read as unset when
// absent. Without lastPlayedId there is no id to look up among the entries.
TEST(ProgressStateJsonTest, NullableKeysMayBeMissing)
{
    const Json json = mutated(
        toJson(sampleState()),
        {{"lastPlayedId", std::nullopt}, {"countDate", std::nullopt}, {"dailyDoneOn", std::nullopt}});
    const ProgressState state = progressStateFromJson(json);
    EXPECT_FALSE(state.lastPlayedId || state.countDate || state.dailyDoneOn);
    EXPECT_EQ(state.byId.size(), 3u);
}

TEST(ProgressStateTest, DerivedValues)
{
    const ProgressState state = sampleState();
    // Stops the test on null, since the next line dereferences the pointer.
    ASSERT_NE(state.of("apple"), nullptr);
    EXPECT_EQ(state.of("apple")->cellsDone, 1);
    EXPECT_EQ(state.of("kiwi"), nullptr);

    // Finished depends on timesFinished, not on the cells painted now: mango has 0 painted cells
    // and still counts. The result keeps the stored order, zebra before mango.
    const auto finished = state.finished();
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[0]->id, "zebra");
    EXPECT_EQ(finished[1]->id, "mango");
    // Counts pictures and not runs; zebra's two finishes and mango's one would otherwise make 3.
    EXPECT_EQ(state.finishedCount(), 2);
    // The bonus stars plus the best stars of each entry: 4 + 3 + 0 + 1 = 8.
    EXPECT_EQ(state.totalStars(), 4 + 3 + 0 + 1);
}

TEST(ProgressStateTest, ResumableEntryPrefersLastPlayedThenLatest)
{
    // The records have three cells, so a done value of 1 or 2 means in progress, 0 untouched and 3
    // complete. The entries keep the order in which they are listed.
    const auto stateOf = [](std::vector<std::pair<const char *, std::int64_t>> doneById,
                            std::optional<std::string> lastPlayed) {
        ProgressState s;
        for (const auto &[id, done] : doneById)
            s.byId.push_back({id, recordWith(done, 0, 0)});
        s.lastPlayedId = std::move(lastPlayed);
        return s;
    };
    // "Latest" means the last suitable entry in stored order. In the second row c was played last
    // but is complete with 3 of 3, so the choice falls on b and not on the earlier a.
    const struct
    {
        const char *name;
        ProgressState state;
        const char *expected; // nullptr: nothing to resume
    } cases[] = {
        {"last played in progress", stateOf({{"a", 1}, {"b", 2}, {"c", 3}}, "a"), "a"},
        {"last played complete: latest in progress", stateOf({{"a", 1}, {"b", 2}, {"c", 3}}, "c"), "b"},
        {"no last played", stateOf({{"a", 1}, {"b", 0}}, std::nullopt), "a"},
        {"nothing started", stateOf({{"a", 0}, {"b", 3}}, "b"), nullptr},
        {"empty", stateOf({}, std::nullopt), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The entry is examined while its state is still held in the table, so a pointer into that
        // state remains valid here.
        const ProgressEntry *entry = c.state.resumableEntry();
        if (c.expected == nullptr) {
            EXPECT_EQ(entry, nullptr);
        } else {
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->id, c.expected);
        }
    }
}

} // namespace
