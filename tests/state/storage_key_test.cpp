/*
 * Runs validateStorageKey over lists of refused and accepted keys. A key has to be a relative path
 * of plain names; refusal is a FormatError with one fixed message.
 */
#include "state/storage_key.h"

#include "common/errors.h"
#include "state_test_support.h"

#include <gmock/gmock.h>

namespace cellora {
namespace {

TEST(StorageKeyTest, RefusesKeysThatCouldLeaveTheDataDirectory)
{
    // Empty names count as well as bad characters: "content//catalogue.json" has one in the middle
    // and "content/" one at the end.
    const char *refused[] = {
        "",
        "/state.json",
        "/",
        "content\\catalogue.json",
        "..",
        "../state.json",
        "content/../../etc/passwd",
        "content/..",
        ".",
        "./state.json",
        "content/./x",
        "content//catalogue.json",
        "content/",
        "my state.json",
        "state.json\n",
        "caf\xc3\xa9.json",
        "content/*.json",
        "~/state.json",
    };
    for (const char *key : refused) {
        SCOPED_TRACE(key);
        EXPECT_EQ(test::thrownMessage<FormatError>([&] { validateStorageKey(key); }), "Unsafe storage key");
    }
    // An embedded NUL must not hide the rest of the key.
    EXPECT_THROW(validateStorageKey(std::string_view("state.json\0/../x", 16)), FormatError);
}

TEST(StorageKeyTest, AcceptsPlainNestedPaths)
{
    // Dots matter only when they make up a whole name. "x..y" and "..a/b" stay inside the folder,
    // so a plain search for ".." would refuse too much.
    for (const char *key : {"state.json", "state.json.bak", "content/catalogue.json", "completed/cat-01.png",
                            "content/batches/b_1/p-2/image.pix", "a", ".hidden", "x..y", "..a/b"}) {
        SCOPED_TRACE(key);
        EXPECT_NO_THROW(validateStorageKey(key));
    }
}

} // namespace
} // namespace cellora
