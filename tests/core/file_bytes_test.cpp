#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "core/file_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged_child.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;

class FileBytesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("zelvora_file_bytes_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    fs::path dir_;
};

TEST_F(FileBytesTest, MapsARegularFileByteForByte) {
    const std::string content("\xC0\x00\xDB\xFF\nzelvora", 12);
    FileBytes file;
    ASSERT_TRUE(file.Open(Write("log.kss", content)));
    ASSERT_EQ(file.size(), content.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()), content);
}

TEST_F(FileBytesTest, AnEmptyFileIsReadableAndEmpty) {
    FileBytes file;
    ASSERT_TRUE(file.Open(Write("empty.kss", "")));
    EXPECT_EQ(file.size(), 0u);
}

TEST_F(FileBytesTest, AFileThatReportsNoSizeIsReadToItsEnd) {
    FileBytes file;
    ASSERT_TRUE(file.Open("/proc/self/status")); // size 0 in stat, content on read
    EXPECT_GT(file.size(), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), 5), "Name:");
}

// An input of unknown size is collected up to the bound, and past it is an
// error that names the bound, not an endless read or an exhausted memory.
TEST_F(FileBytesTest, AnUnsizedInputPastTheBoundIsAnError) {
    FileBytes file;
    EXPECT_FALSE(file.Open("/dev/zero", 1 << 20)); // never ends
    EXPECT_EQ(file.error(), "a pipe or a file of unknown size longer than 1048576 bytes is more than is collected "
                            "in memory");
    EXPECT_EQ(file.size(), 0u);
    // Within the bound it is read whole; a regular file knows its size and has no bound.
    ASSERT_TRUE(file.Open("/proc/self/status", 1 << 20));
    ASSERT_TRUE(file.Open(Write("sized", std::string(5000, 'x')), 100));
    EXPECT_EQ(file.size(), 5000u);
}

TEST_F(FileBytesTest, ReopeningReplacesTheBytes) {
    FileBytes file;
    ASSERT_TRUE(file.Open(Write("a", "first")));
    ASSERT_FALSE(file.Open((dir_ / "missing").string()));
    EXPECT_EQ(file.size(), 0u);
    ASSERT_TRUE(file.Open(Write("b", "second!")));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()), "second!");
}

// Regular files and inputs of unknown size are held in buffers of two kinds
// (mapped memory and a growing heap block); one object going from one kind to
// the other releases each as it was taken.
TEST_F(FileBytesTest, ReopeningSwitchesBetweenSizedAndUnsizedInputs) {
    // Past two large pages, so that the last bytes lie in a page of their own.
    std::string large(std::size_t{4} << 20, 'z');
    large += "end\n";
    const std::string largePath = Write("large", large);
    FileBytes file;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(file.Open(largePath));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()), large);
        ASSERT_TRUE(file.Open("/proc/self/status"));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), 5), "Name:");
        ASSERT_TRUE(file.Open(Write("small", "small")));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()), "small");
    }
}

TEST_F(FileBytesTest, UnreadableInputsAreErrorsWithAReason) {
    FileBytes file;
    EXPECT_FALSE(file.Open((dir_ / "missing.kss").string()));
    EXPECT_EQ(file.error(), "No such file or directory");
    EXPECT_FALSE(file.Open(dir_.string()));
    EXPECT_EQ(file.error(), "Is a directory");
    EXPECT_FALSE(file.Open(Write("a file", "x") + "/log.kss"));
    EXPECT_EQ(file.error(), "Not a directory");
    EXPECT_FALSE(file.Open(""));
    EXPECT_FALSE(file.error().empty());
}

// Opens, but the first read fails (address 0 of the process is not mapped):
// an error, not an empty input.
TEST_F(FileBytesTest, AReadErrorIsAnErrorNotAnEmptyFile) {
    FileBytes file;
    ASSERT_FALSE(file.Open("/proc/self/mem"));
    EXPECT_EQ(file.error(), "Input/output error");
    EXPECT_EQ(file.size(), 0u);
}

TEST_F(FileBytesTest, AFileWithoutReadPermissionIsAnError) {
    zelvora::testing::RunAsUnprivilegedUser([] {
        zelvora::testing::TempFolder folder;
        zelvora::testing::WriteBytes(folder / "locked.kss", "x");
        ASSERT_EQ(::chmod((folder / "locked.kss").c_str(), 0), 0);
        FileBytes file;
        EXPECT_FALSE(file.Open(folder / "locked.kss"));
        EXPECT_EQ(file.error(), "Permission denied");
    });
}

} // namespace
} // namespace zelvora
