/*
 * Opens, makes, counts and empties directories through POSIX calls. The object remembers the path
 * of its last open, even a failed one, and making, clearing and removing work from that path,
 * while counting needs the open handle. Clearing and removing share two helpers that call each
 * other to walk down the tree, each level holding its own directory stream open until its entries
 * are done.
 */
#include "platform/file/PlatformDirectory.h"

#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"

#include <fcntl.h>
#include <gc.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Quendril {

namespace {

#define DIRECTORY_LOG_ERROR(function, ...) \
    ::Quendril::logWithLocation(::Quendril::LogPriorityError, "PlatformDirectory.cpp", function, __LINE__, __VA_ARGS__)

void removeDirectoryAt(const std::string& path);

// Removes everything in path except names starting with "."; failures are
// logged and the walk goes on.
void removeContents(const std::string& path)
{
    DIR* directory = opendir(path.c_str());
    if (!directory) {
        DIRECTORY_LOG_ERROR("clearDirectory", "Can`t open directory : %s", path.c_str());
        return;
    }
    int descriptor = dirfd(directory);
    while (struct dirent* entry = readdir(directory)) {
        // This also skips "." and "..", without which the walk would recurse into itself and its
        // parent.
        if (entry->d_name[0] == '.')
            continue;
        struct stat status { };
        // Links are not followed, so a link to a directory is unlinked below and its target keeps
        // its contents.
        if (fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(status.st_mode)) {
            removeDirectoryAt(path + "/" + entry->d_name);
        } else if (unlinkat(descriptor, entry->d_name, 0) != 0) {
            DIRECTORY_LOG_ERROR("clearDirectory", "Can`t remove a file: %s", entry->d_name);
        }
    }
    closedir(directory);
}

void removeDirectoryAt(const std::string& path)
{
    removeContents(path);
    // rmdir takes only an empty directory, so an entry left behind by the walk makes this fail.
    if (rmdir(path.c_str()) != 0)
        DIRECTORY_LOG_ERROR("removeDirectory", "Can`t remove a directory: %s", path.c_str());
}

} // namespace

void* PlatformDirectory::operator new(size_t size)
{
    // Collector memory is scanned for pointers, which keeps the string behind m_path alive as long
    // as the object is.
    void* object = GC_MALLOC(size);
    RELEASE_ASSERT(object);
    return object;
}

PlatformDirectory* PlatformDirectory::create()
{
    return new PlatformDirectoryPosix();
}

bool PlatformDirectory::createDirectory(String* path)
{
    PlatformDirectory* directory = create();
    if (directory->open(path)) {
        directory->close();
        return true;
    }
    // Relies on the failed open having stored the path. If a regular file has that name, both
    // opendir and mkdir fail and the answer is false.
    if (directory->make())
        return true;
    std::string text = path ? path->toUTF8String() : std::string();
    DIRECTORY_LOG_ERROR("createDirectory", "Failed to create directory(%s)", text.c_str());
    return false;
}

PlatformDirectoryPosix::PlatformDirectoryPosix()
    : m_path(String::emptyString)
{
}

PlatformDirectoryPosix::~PlatformDirectoryPosix()
{
    if (m_directory)
        closedir(m_directory);
    m_directory = nullptr;
}

bool PlatformDirectoryPosix::open(String* path)
{
    // Releases the earlier stream first, since m_directory is about to be overwritten.
    close();
    m_path = path ? path : String::emptyString;
    std::string text = m_path->toUTF8String();
    m_directory = opendir(text.c_str());
    m_isOpen = m_directory != nullptr;
    return m_isOpen;
}

bool PlatformDirectoryPosix::make()
{
    std::string text = m_path->toUTF8String();
    return mkdir(text.c_str(), 0755) == 0;
}

bool PlatformDirectoryPosix::close()
{
    if (!m_directory)
        return false;
    bool closed = closedir(m_directory) == 0;
    // Cleared even when closedir fails, so the destructor cannot close the same stream twice.
    m_directory = nullptr;
    m_isOpen = false;
    return closed;
}

void PlatformDirectoryPosix::removeDirectory()
{
    removeDirectoryAt(m_path->toUTF8String());
}

void PlatformDirectoryPosix::clearDirectory()
{
    removeContents(m_path->toUTF8String());
}

size_t PlatformDirectoryPosix::entryCount()
{
    if (!m_directory)
        return 0;
    // Starts from the first entry each time, so repeated calls do not continue from where the last
    // one stopped.
    rewinddir(m_directory);
    size_t count = 0;
    while (struct dirent* entry = readdir(m_directory)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    return count;
}

} // namespace Quendril
