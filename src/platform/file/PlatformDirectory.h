// A directory of the file system: open, make, clear or remove it. Collected
// (engine thread only); the collector runs the destructor, which closes the
// directory handle, before it reclaims the object.
#pragma once

#include "platform/text/String.h"

#include <dirent.h>
#include <gc/gc_cpp.h>

namespace Quendril {

class PlatformDirectory : public gc_cleanup {
public:
    static PlatformDirectory* create();
    // True when the path opens as a directory (it is closed again at once)
    // or when it can be made (one level, mode 0755); otherwise logged.
    static bool createDirectory(String* path);

    virtual ~PlatformDirectory() { }
    // Closes the current directory, opens path and remembers it.
    virtual bool open(String* path) = 0;
    virtual bool make() = 0;
    virtual bool close() = 0;
    // Removes the contents (entries whose names start with "." are left
    // alone), then the directory itself.
    virtual void removeDirectory() = 0;
    // Removes the contents only.
    virtual void clearDirectory() = 0;
    virtual bool isOpen() const = 0;
    // Entries whose names do not start with ".".
    virtual size_t entryCount() = 0;

    void* operator new(size_t size);
};

class PlatformDirectoryPosix final : public PlatformDirectory {
public:
    PlatformDirectoryPosix();
    ~PlatformDirectoryPosix() override;
    bool open(String* path) override;
    bool make() override;
    bool close() override;
    void removeDirectory() override;
    void clearDirectory() override;
    bool isOpen() const override { return m_isOpen; }
    size_t entryCount() override;

private:
    String* m_path;
    bool m_isOpen = false;
    DIR* m_directory = nullptr;
};

} // namespace Quendril
