#include "support/TemporaryFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace VexaTest {

namespace {

// The folders this process made, removed when its static objects are
// destroyed at exit. Only the process that made them removes them: a child
// forked by a test (a death test, a helper process) shares the list.
class FolderList {
public:
    ~FolderList()
    {
        if (getpid() != m_owner)
            return;
        for (const std::string& path : m_paths)
            removeFolder(path);
    }

    void add(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_paths.push_back(path);
    }

private:
    const pid_t m_owner = getpid();
    std::mutex m_lock;
    std::vector<std::string> m_paths;
};

FolderList& folders()
{
    static FolderList list;
    return list;
}

} // namespace

std::string makeTemporaryFolder(const char* prefix)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    FolderList& list = folders();
    if (!mkdtemp(&pattern[0])) {
        perror(("cannot make a folder like " + pattern).c_str());
        return std::string();
    }
    list.add(pattern);
    return pattern;
}

void removeFolder(const std::string& path)
{
    if (path.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

} // namespace VexaTest
