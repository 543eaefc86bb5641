// The SatNOGS DB key: where it is found, when its file is refused, how it is saved.
#include "net/satnogs_db_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "tests/support/environment_setting.h"
#include "tests/support/temp_folder.h"

namespace zelvora::net {
namespace {

using testing::EnvironmentSetting;
using testing::TempFolder;

// Masks st_mode with 07777, which keeps the permission, set-id and sticky bits and drops the
// file-type bits, so the result compares directly with octal literals such as 0600u.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(SatnogsDbKey, FileIsReadOnlyWhenItsOwnerAloneMayReadIt) {
    TempFolder folder;
    const std::string path = folder / "satnogs-db-token";
    struct ModeCase {
        const char* bytes;
        mode_t mode;
        std::optional<std::string> key;
        const char* error;
    };
    // Each row writes its bytes to the same path, sets its mode, then expects a key or nullopt
    // plus an error fragment. A single trailing LF or CRLF is stripped, a missing line end is
    // accepted, and owner execute (0700) is allowed. Any group or other bit is refused, including
    // 0620, where others may only write, and it gets the same "may be read by others" message.
    const ModeCase cases[] = {
        {"abc123\n", 0600, "abc123", ""},
        {"abc123\r\n", 0400, "abc123", ""},
        {"abc123", 0700, "abc123", ""},
        {"abc123\n", 0640, std::nullopt, "may be read by others: refused"},
        {"abc123\n", 0604, std::nullopt, "may be read by others: refused"},
        {"abc123\n", 0620, std::nullopt, "may be read by others: refused"},
        {"\n", 0600, std::nullopt, "is empty"},
        {"abc 123\n", 0600, std::nullopt, "holds more than one key"},
        {"abc\n123\n", 0600, std::nullopt, "holds more than one key"},
    };
    for (const ModeCase& c : cases) {
        testing::WriteBytes(path, c.bytes);
        ::chmod(path.c_str(), c.mode);
        const KeyLookup lookup = ReadKeyFile(path);
        // The file bytes and the mode in octal are streamed into the failure message, so a failing
        // row can be identified among the nine.
        EXPECT_EQ(lookup.key, c.key) << c.bytes << " " << std::oct << c.mode;
        // Accepted rows carry an empty fragment. An empty string is found in any message, so for
        // those rows this check asserts nothing about the error.
        EXPECT_NE(lookup.error.find(c.error), std::string::npos) << lookup.error;
        if (!c.key) {
            // Every refusal must name the file's path, so the user knows which file to fix.
            EXPECT_NE(lookup.error.find(path), std::string::npos) << lookup.error;
            // A refusal never shows what the file holds.
            EXPECT_EQ(lookup.error.find("abc"), std::string::npos) << lookup.error;
        }
    }
    ASSERT_EQ(::mkdir((folder / "dir").c_str(), 0700), 0);
    // A directory at the key path is refused by its type before any mode or content check, so a
    // 0700 directory is not mistaken for an owner-only file.
    EXPECT_NE(ReadKeyFile(folder / "dir").error.find("not a regular file"), std::string::npos);
    // A missing file only has to give no key here; its message is checked through FindSatnogsDbKey
    // below.
    EXPECT_FALSE(ReadKeyFile(folder / "missing").key);
}

TEST(SatnogsDbKey, TheEnvironmentComesBeforeTheFile) {
    TempFolder folder;
    const std::string path = folder / "token";
    testing::WriteBytes(path, "from-file\n");
    ::chmod(path.c_str(), 0600);
    {
        // The braces end each setting's lifetime before the next setting for the same variable is
        // made.
        EnvironmentSetting environment("SATNOGS_DB_TOKEN", "from-environment");
        EXPECT_EQ(FindSatnogsDbKey(path).key, "from-environment");
    }
    {
        // A variable that is set but empty counts as no key, so the lookup falls through to the
        // file.
        EnvironmentSetting environment("SATNOGS_DB_TOKEN", "");
        EXPECT_EQ(FindSatnogsDbKey(path).key, "from-file");
    }
    // A nullptr value stands for an unset variable, here and in the loop further down.
    EnvironmentSetting environment("SATNOGS_DB_TOKEN", nullptr);
    EXPECT_EQ(FindSatnogsDbKey(path).key, "from-file");
    const KeyLookup none = FindSatnogsDbKey(folder / "none");
    EXPECT_FALSE(none.key);
    // The operator / binds tighter than +, so folder / "none" is joined into a path first and then
    // appended to the message. The expected hint therefore names both the variable and the full
    // file path.
    EXPECT_NE(none.error.find("set SATNOGS_DB_TOKEN or put the key into " + folder / "none"), std::string::npos);
}

TEST(SatnogsDbKey, ConfigFolderFollowsXdgConfigHome) {
    {
        EnvironmentSetting xdg("XDG_CONFIG_HOME", "/somewhere/config");
        // An absolute XDG_CONFIG_HOME is used as given, and the key file sits two levels below it,
        // in zelvora/satnogs-db-token.
        EXPECT_EQ(SatnogsDbKeyPath(UserConfigHome()), "/somewhere/config/zelvora/satnogs-db-token");
    }
    EnvironmentSetting home("HOME", "/home/op");
    // The cast gives the braced list one element type, const char*, which a bare nullptr next to
    // string literals would not. Unset, empty and relative values all fall back to HOME plus
    // /.config.
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        EnvironmentSetting xdg("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(UserConfigHome(), "/home/op/.config") << (ignored ? ignored : "unset");
    }
}

TEST(SatnogsDbKey, SavedFileIsTheOwnersAloneInAFolderOfItsOwn) {
    TempFolder folder;
    const std::string path = folder / "config/zelvora/satnogs-db-token";
    std::string error;
    // The folders config and config/zelvora do not exist yet, so saving must create them. The
    // trailing newline in the saved value is dropped again on reading.
    ASSERT_TRUE(SaveKeyFile(path, "new-key\n", error)) << error;
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ModeOf(folder / "config/zelvora"), 0700u);
    EXPECT_EQ(ModeOf(folder / "config"), 0700u);
    EXPECT_EQ(ReadKeyFile(path).key, "new-key");
    // Replaced whole; a file made readable by others meanwhile is owner-only again.
    ::chmod(path.c_str(), 0644);
    // The value has no line end, and it reads back unchanged.
    ASSERT_TRUE(SaveKeyFile(path, "other-key", error)) << error;
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ReadKeyFile(path).key, "other-key");
    EXPECT_EQ(folder.Names().size(), 1u); // no temporary file left
    // A value holding a space is refused, and the previously saved key stays readable.
    EXPECT_FALSE(SaveKeyFile(path, "two words", error));
    EXPECT_EQ(ReadKeyFile(path).key, "other-key");
    // A folder below a regular file cannot be made, for root too.
    EXPECT_FALSE(SaveKeyFile(path + "/below/token", "key", error));
    // Only the word "cannot" is required, which leaves the exact system reason free.
    EXPECT_NE(error.find("cannot"), std::string::npos) << error;
}

} // namespace
} // namespace zelvora::net
