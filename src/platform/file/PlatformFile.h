// One file of the file system behind a small interface with one POSIX
// implementation. Objects live on the process heap and belong to the caller;
// the destructor closes the file. Used on the engine thread and on network
// worker threads (never one object on two threads).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>
#include <utility>

namespace Quendril {

class PlatformFile {
public:
    enum Mode : int {
        ReadExisting = 1, // "rb"; a file that cannot be stat'ed is refused
        Write = 2, // "wb"
        ReadWrite = 3, // "wb+"
    };

    // Null for a missing or unreadable file, a directory, or a failed open.
    // Any mode other than 2 and 3 reads.
    static PlatformFile* open(const std::string& path, int mode);
    // Every leading "file://" removed, then canonicalised with realpath;
    // {false, ""} when realpath fails.
    static std::pair<bool, std::string> resolveFilePath(const std::string& path);
    static std::string joinPath(const std::string& directory, const std::string& name);

    virtual ~PlatformFile() = default;
    virtual long size() = 0;
    virtual size_t read(void* buffer, size_t size, size_t count) = 0;
    virtual size_t write(const void* data, size_t size, size_t count) = 0;
    // getdelim with a newline: the line stays in a malloc'd buffer that the
    // system library grows; returns its length or -1.
    virtual ssize_t readLine(char** line, size_t* capacity) = 0;
    virtual int seek(long offset, int whence) = 0;
    virtual int flush() = 0;
    virtual bool isEOF() = 0;
    // Seconds of the stored path's times, 0 when stat fails.
    virtual int64_t accessTime() = 0;
    virtual int64_t modificationTime() = 0;
    virtual int64_t changeTime() = 0;

    // Appends the rest of the file to text, in chunks of 262,143 bytes;
    // false when a read comes short before the end of the file.
    bool readAll(std::string* text);
};

class PlatformFilePosix final : public PlatformFile {
public:
    PlatformFilePosix(const std::string& path, FILE* file);
    ~PlatformFilePosix() override;
    long size() override;
    size_t read(void* buffer, size_t size, size_t count) override;
    size_t write(const void* data, size_t size, size_t count) override;
    ssize_t readLine(char** line, size_t* capacity) override;
    int seek(long offset, int whence) override;
    int flush() override;
    bool isEOF() override;
    int64_t accessTime() override;
    int64_t modificationTime() override;
    int64_t changeTime() override;

private:
    std::string m_path;
    FILE* m_file;
};

// realpath of a text that may start with "file://" (the engine core's name).
inline std::pair<bool, std::string> realPathForFileURL(const std::string& text)
{
    return PlatformFile::resolveFilePath(text);
}

inline std::string joinPath(const std::string& directory, const std::string& name)
{
    return PlatformFile::joinPath(directory, name);
}

} // namespace Quendril
