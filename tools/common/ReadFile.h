// Reads a whole file into a string (bytes as they are); false when it cannot
// be opened or read. A directory is refused: opening one succeeds, reading it
// fails, and it must not pass for an empty file.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <unistd.h>

namespace KestroneTools {

inline bool readFile(const std::string& path, std::string& contents)
{
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // Read in place into a string of the file's size: a buffer on the stack
    // between the file and the string kept up to its 64 KiB resident for
    // the rest of the run and held every byte twice. The string has one byte
    // more than the file, so that the read that finds the end needs no
    // growth; other files (a pipe) and one that has grown meanwhile grow the
    // string as they are read.
    std::string text;
    struct stat status;
    if (!::fstat(descriptor, &status) && S_ISREG(status.st_mode))
        text.resize(static_cast<size_t>(status.st_size) + 1);
    size_t used = 0;
    for (;;) {
        if (used == text.size())
            text.resize(text.size() < 4096 ? 4096 : text.size() * 2);
        ssize_t count = ::read(descriptor, &text[used], text.size() - used);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            ::close(descriptor);
            return false;
        }
        if (!count)
            break;
        used += static_cast<size_t>(count);
    }
    ::close(descriptor);
    text.resize(used);
    contents = std::move(text);
    return true;
}

} // namespace KestroneTools
