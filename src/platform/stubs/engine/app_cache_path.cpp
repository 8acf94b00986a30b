/*
 * Picks a cache directory from the environment, accepting a variable only when it holds an
 * absolute path, and returns a copy made by strdup.
 */
#include "platform/stubs/engine/app_cache_path.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" char* app_get_cache_path(void)
{
    std::string path;
    const char* cacheHome = getenv("XDG_CACHE_HOME");
    const char* home = getenv("HOME");
    if (cacheHome && cacheHome[0] == '/') {
        path = cacheHome;
    } else if (home && home[0] == '/') {
        path = home;
        // HOME=/ gives /.cache, not //.cache.
        if (path.back() != '/')
            path += '/';
        path += ".cache";
    } else {
        const char* tmp = getenv("TMPDIR");
        path = (tmp && tmp[0] == '/') ? tmp : "/tmp";
    }
    return strdup(path.c_str());
}
