/*
 * Wraps a stdio stream for reading, writing and seeking, and resolves and joins path texts.
 * Opening checks the stream before an object is made around it, so an object from there starts
 * with a valid stream. Contents go through the stream, but the three time queries look the stored
 * path up afresh.
 */
#include "platform/file/PlatformFile.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

namespace Quendril {

PlatformFile* PlatformFile::open(const std::string& path, int mode)
{
    // Both writing modes empty an existing file as they open it.
    const char* fopenMode = mode == Write ? "wb" : mode == ReadWrite ? "wb+" : "rb";
    FILE* file = std::fopen(path.c_str(), fopenMode);
    if (!file)
        return nullptr;
    struct stat status { };
    if (fstat(fileno(file), &status) != 0) {
        if (mode == ReadExisting) {
            std::fclose(file);
            // fopen can succeed on a directory when reading, hence the check below on what was
            // actually opened.
            return nullptr;
        }
    } else if (S_ISDIR(status.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return new PlatformFilePosix(path, file);
}

std::pair<bool, std::string> PlatformFile::resolveFilePath(const std::string& path)
{
    std::string rest = path;
    while (rest.compare(0, 7, "file://") == 0)
        rest.erase(0, 7);
    char resolved[PATH_MAX];
    if (!realpath(rest.c_str(), resolved))
        return { false, std::string() };
    return { true, std::string(resolved) };
}

std::string PlatformFile::joinPath(const std::string& directory, const std::string& name)
{
    return directory + "/" + name;
}

bool PlatformFile::readAll(std::string* text)
{
    static constexpr size_t chunkSize = 262143;
    std::vector<char> chunk(chunkSize);
    while (!isEOF()) {
        size_t count = read(chunk.data(), 1, chunkSize);
        // A 600,000-byte file arrives as 262,143, 262,143 and 75,714 bytes, the last short read
        // having met the end. On failure the short chunk is dropped, but earlier chunks stay in
        // text.
        if (count < chunkSize && !isEOF())
            return false;
        if (!count)
            break;
        text->append(chunk.data(), count);
    }
    return true;
}

PlatformFilePosix::PlatformFilePosix(const std::string& path, FILE* file)
    : m_path(path)
    , m_file(file)
{
}

PlatformFilePosix::~PlatformFilePosix()
{
    if (m_file)
        std::fclose(m_file);
}

// Measures by seeking to the end and back. A successful seek clears the end-of-file mark, so isEOF
// answers false afterwards until another read meets the end.
long PlatformFilePosix::size()
{
    long position = std::ftell(m_file);
    std::fseek(m_file, 0, SEEK_END);
    long end = std::ftell(m_file);
    std::fseek(m_file, position, SEEK_SET);
    return end;
}

size_t PlatformFilePosix::read(void* buffer, size_t size, size_t count)
{
    return std::fread(buffer, size, count, m_file);
}

size_t PlatformFilePosix::write(const void* data, size_t size, size_t count)
{
    return std::fwrite(data, size, count, m_file);
}

ssize_t PlatformFilePosix::readLine(char** line, size_t* capacity)
{
    return getdelim(line, capacity, '\n', m_file);
}

int PlatformFilePosix::seek(long offset, int whence)
{
    return std::fseek(m_file, offset, whence);
}

int PlatformFilePosix::flush()
{
    return std::fflush(m_file);
}

// Becomes true only once a read has run into the end; a freshly opened empty file still answers
// false.
bool PlatformFilePosix::isEOF()
{
    return std::feof(m_file) != 0;
}

// Goes by path, not by the open stream: if the file is replaced under that name, the new file's
// time is returned.
int64_t PlatformFilePosix::accessTime()
{
    struct stat status { };
    return stat(m_path.c_str(), &status) == 0 ? static_cast<int64_t>(status.st_atime) : 0;
}

int64_t PlatformFilePosix::modificationTime()
{
    struct stat status { };
    return stat(m_path.c_str(), &status) == 0 ? static_cast<int64_t>(status.st_mtime) : 0;
}

int64_t PlatformFilePosix::changeTime()
{
    struct stat status { };
    return stat(m_path.c_str(), &status) == 0 ? static_cast<int64_t>(status.st_ctime) : 0;
}

} // namespace Quendril
