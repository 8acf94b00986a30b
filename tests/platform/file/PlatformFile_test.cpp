/*
 * Exercises file and directory access against a real temporary folder that is created before each
 * test and deleted after it. The tests prepare entries with plain system calls and streams, run
 * the platform classes on them, then check return values, the entries left on disk and the
 * captured log lines. A stub file with short reads stands in where a real file would not fail on
 * demand.
 */
#include "platform/file/PlatformDirectory.h"
#include "platform/file/PlatformFile.h"
#include "support/GCTestEnvironment.h"
#include "support/LogCapture.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace Quendril;

namespace {

// Callback for nftw: a nonzero result stops the walk, so the first entry that cannot be removed
// ends the cleanup.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return std::remove(path);
}

class PlatformFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VexaTest::initializeCollectorForTests();
        root = VexaTest::makeTemporaryFolder("vexa-file");
        ASSERT_FALSE(root.empty());
    }
    void TearDown() override
    {
        // Restores the owner's access first, since the walk must be able to list the folder and
        // delete from it. FTW_DEPTH visits contents before their directory, which has to be empty
        // to be removed, and FTW_PHYS keeps the walk from following links out of the folder.
        chmod(root.c_str(), 0700);
        nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    std::string path(const std::string& name) const { return root + "/" + name; }
    void write(const std::string& name, const std::string& content) const
    {
        // The temporary stream closes at the end of the statement, so the content is on file
        // before the caller opens it. Parent directories must already exist.
        std::ofstream(path(name), std::ios::binary) << content;
    }
    // Uses lstat, which looks at a link itself. With stat, a link to a missing target would look
    // absent even while it is still there.
    bool exists(const std::string& name) const
    {
        struct stat status { };
        return lstat(path(name).c_str(), &status) == 0;
    }
    String* s(const std::string& text) const { return String::fromUTF8(text); }

    std::string root;
};

} // namespace

TEST_F(PlatformFileTest, OpenModes)
{
    write("data.txt", "hello\nworld\n");
    std::unique_ptr<PlatformFile> file(PlatformFile::open(path("data.txt"), PlatformFile::ReadExisting));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 12);
    // One byte longer than the read, and zeroed, so the five bytes end up as a terminated string.
    char buffer[6] = { 0 };
    EXPECT_EQ(file->read(buffer, 1, 5), 5u);
    EXPECT_EQ(std::string(buffer), "hello");
    // size() keeps the read position.
    EXPECT_EQ(file->size(), 12);
    // A null line with capacity 0 lets readLine allocate the buffer and reuse it on later calls;
    // the caller releases it with free.
    char* line = nullptr;
    size_t capacity = 0;
    // The read stopped just before the first newline, so this line is that single byte. The next
    // one is "world" plus its newline, 6 bytes.
    EXPECT_EQ(file->readLine(&line, &capacity), 1);
    EXPECT_EQ(file->readLine(&line, &capacity), 6);
    EXPECT_EQ(std::string(line), "world\n");
    EXPECT_EQ(file->readLine(&line, &capacity), -1);
    EXPECT_TRUE(file->isEOF());
    free(line);
    EXPECT_GT(file->modificationTime(), 0);
    EXPECT_GT(file->accessTime(), 0);
    EXPECT_GT(file->changeTime(), 0);

    // Missing files and directories are refused in every mode.
    EXPECT_EQ(PlatformFile::open(path("missing"), PlatformFile::ReadExisting), nullptr);
    for (int mode : { 0, 1, 2, 3, 7 })
        EXPECT_EQ(PlatformFile::open(root, mode), nullptr) << mode;

    // Mode 3 truncates and reads back what it wrote.
    std::unique_ptr<PlatformFile> rewrite(PlatformFile::open(path("data.txt"), PlatformFile::ReadWrite));
    ASSERT_TRUE(rewrite);
    EXPECT_EQ(rewrite->size(), 0);
    EXPECT_EQ(rewrite->write("abc", 1, 3), 3u);
    EXPECT_EQ(rewrite->flush(), 0);
    // Goes back to the start; otherwise the read would begin after the three bytes just written.
    EXPECT_EQ(rewrite->seek(0, SEEK_SET), 0);
    char back[4] = { 0 };
    EXPECT_EQ(rewrite->read(back, 1, 3), 3u);
    EXPECT_EQ(std::string(back), "abc");

    // Mode 2 creates.
    std::unique_ptr<PlatformFile> created(PlatformFile::open(path("new.txt"), PlatformFile::Write));
    ASSERT_TRUE(created);
    EXPECT_TRUE(exists("new.txt"));
    // Write creates the file but not the directories above it.
    EXPECT_EQ(PlatformFile::open(path("no/such/dir/x"), PlatformFile::Write), nullptr);
}

TEST_F(PlatformFileTest, ResolvesFileURLsToCanonicalPaths)
{
    write("x", "");
    std::pair<bool, std::string> resolved = PlatformFile::resolveFilePath("file://file://" + root + "/../" + root.substr(root.rfind('/') + 1) + "/x");
    EXPECT_TRUE(resolved.first);
    char canonical[PATH_MAX];
    // The expected value also goes through realpath, because the temporary folder may itself be
    // reached through a symbolic link.
    ASSERT_NE(realpath(path("x").c_str(), canonical), nullptr);
    EXPECT_EQ(resolved.second, canonical);
    EXPECT_EQ(PlatformFile::resolveFilePath(path("missing")), std::make_pair(false, std::string()));
    EXPECT_EQ(PlatformFile::joinPath("/data", "cookies.txt"), "/data/cookies.txt");
    // The free function adds its slash without looking for one already there, hence the double
    // slash.
    EXPECT_EQ(joinPath("/data/", "x"), "/data//x");
}

TEST_F(PlatformFileTest, CreateDirectoryMakesOneLevel)
{
    VexaTest::LogCapture log;
    write("keep", "");
    // An existing directory counts as success and its contents stay.
    EXPECT_TRUE(PlatformDirectory::createDirectory(s(root)));
    EXPECT_TRUE(exists("keep"));
    EXPECT_TRUE(PlatformDirectory::createDirectory(s(path("one"))));
    EXPECT_TRUE(exists("one"));
    EXPECT_TRUE(log.lines().empty());

    // Fails because "a" does not exist: only the last component is created. The failure must be
    // logged exactly once.
    EXPECT_FALSE(PlatformDirectory::createDirectory(s(path("a/b"))));
    auto lines = log.linesContaining("Failed to create directory(" + path("a/b") + ")");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, 6);
    EXPECT_NE(lines[0].message.find("PlatformDirectory.cpp: createDirectory("), std::string::npos);
}

TEST_F(PlatformFileTest, ClearAndRemoveLeaveDotNamesAlone)
{
    write(".keep", "");
    write("x.txt", "");
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    // Makes "sub" non-empty, so clearing has to empty it before it can be removed.
    write("sub/y.txt", "");
    // The target does not exist, so clearing has to remove the link itself without resolving it.
    ASSERT_EQ(symlink("/nonexistent", path("link").c_str()), 0);

    PlatformDirectory* directory = PlatformDirectory::create();
    EXPECT_FALSE(directory->isOpen());
    EXPECT_FALSE(directory->close());
    ASSERT_TRUE(directory->open(s(root)));
    EXPECT_TRUE(directory->isOpen());
    // x.txt, sub and link are counted; .keep is not.
    EXPECT_EQ(directory->entryCount(), 3u);
    directory->clearDirectory();
    EXPECT_TRUE(exists(".keep"));
    EXPECT_FALSE(exists("x.txt"));
    EXPECT_FALSE(exists("sub"));
    EXPECT_FALSE(exists("link"));
    EXPECT_EQ(directory->entryCount(), 0u);

    // The remaining ".keep" stops the directory itself from going.
    VexaTest::LogCapture log;
    directory->removeDirectory();
    EXPECT_EQ(log.linesContaining("Can`t remove a directory: " + root).size(), 1u);
    // Succeeds because the failed removal left the directory open.
    EXPECT_TRUE(directory->close());

    unlink(path(".keep").c_str());
    ASSERT_TRUE(directory->open(s(root)));
    directory->removeDirectory();
    struct stat status { };
    EXPECT_NE(stat(root.c_str(), &status), 0);
    // Puts the folder back so that TearDown has something to work on.
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
}

TEST_F(PlatformFileTest, MissingDirectoryIsLogged)
{
    VexaTest::LogCapture log;
    PlatformDirectory* directory = PlatformDirectory::create();
    EXPECT_FALSE(directory->open(s(path("missing"))));
    // Must do nothing after the failed open, and in particular not log the same message a second
    // time, as the count below checks.
    directory->clearDirectory();
    EXPECT_EQ(log.linesContaining("Can`t open directory : " + path("missing")).size(), 1u);
    // Takes no path, so the object has to remember the one given to the failed open.
    EXPECT_TRUE(directory->make());
    EXPECT_TRUE(exists("missing"));
}

namespace {

// A file whose reads come short (half of what is asked) before its end.
class ShortReadingFile final : public PlatformFile {
public:
    long size() override { return 1000000; }
    // Leaves the buffer untouched and reports half the count, while isEOF stays false and size
    // promises far more data.
    size_t read(void*, size_t, size_t count) override { return count / 2; }
    size_t write(const void*, size_t, size_t) override { return 0; }
    ssize_t readLine(char**, size_t*) override { return -1; }
    int seek(long, int) override { return 0; }
    int flush() override { return 0; }
    bool isEOF() override { return false; }
    int64_t accessTime() override { return 0; }
    int64_t modificationTime() override { return 0; }
    int64_t changeTime() override { return 0; }
};

} // namespace

TEST_F(PlatformFileTest, ReadAllAppendsTheRestOfTheFileAndFailsOnAShortRead)
{
    // Sizes around the chunk of 262,143 bytes, read from the start and from
    // an offset.
    for (size_t size : { size_t(0), size_t(1), size_t(262143), size_t(262144), size_t(524286), size_t(600001) }) {
        std::string content(size, '\0');
        // i * 7 alone repeats every 256 bytes; i / 251 shifts the pattern so that misplaced chunks
        // show. Byte 0 is 0, while byte 256 is 1793, which truncates to 1.
        for (size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>(i * 7 + i / 251);
        write("whole", content);
        for (long offset : { 0L, 3L }) {
            // Skips offset 3 for the sizes 0 and 1, where substr would throw.
            if (static_cast<size_t>(offset) > size)
                continue;
            std::unique_ptr<PlatformFile> file(PlatformFile::open(path("whole"), PlatformFile::ReadExisting));
            ASSERT_NE(file, nullptr);
            file->seek(offset, SEEK_SET);
            // Text already in the string must survive, since readAll appends.
            std::string text = "kept";
            EXPECT_TRUE(file->readAll(&text)) << size;
            // A plain comparison keeps a failure from printing both strings, which can be 600,000
            // bytes long.
            EXPECT_TRUE(text == "kept" + content.substr(static_cast<size_t>(offset))) << size << " from " << offset;
        }
    }
    ShortReadingFile shortFile;
    std::string text;
    EXPECT_FALSE(shortFile.readAll(&text));
    // A failed read must not leave the half that arrived in the output.
    EXPECT_TRUE(text.empty());
}
