/*
 * Holds the process-wide platform bridge and class tags, and reports failed release assertions.
 * Initializing and finalizing must alternate, which the flag enforces. A failed assertion shortens
 * its file path, logs it through the bridge, or to stderr when there is none, and aborts.
 */
#include "runtime/Global.h"

#include "runtime/KestroneAssert.h"
#include "runtime/Object.h"
#include "runtime/PrototypeObject.h"
#include "runtime/PlatformBridge.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Kestrone {

bool Global::s_isInitialized = false;
PlatformBridge* Global::s_platform = nullptr;
Global::ClassTags Global::s_classTags;

void Global::initialize(PlatformBridge* platform)
{
    KESTRONE_RELEASE_ASSERT(!s_isInitialized);
    // Ownership passes to Global here: finalize() deletes the bridge.
    s_platform = platform;
    s_classTags.object = Object::classTag();
    s_classTags.prototypeObject = PrototypeObject::classTag();
    s_classTags.objectPrototypeObject = ObjectPrototypeObject::classTag();
    s_classTags.objectRareData = ObjectRareData::classTag();
    // Arrays and script functions register their tags here once they exist.
    s_isInitialized = true;
}

void Global::finalize()
{
    KESTRONE_RELEASE_ASSERT(s_isInitialized);
    delete s_platform;
    // Cleared so that a later logError goes to stderr instead of the deleted bridge.
    s_platform = nullptr;
    s_isInitialized = false;
}

void logError(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    if (PlatformBridge* platform = Global::platform())
        platform->customErrorLogger(format, arguments);
    else
        vfprintf(stderr, format, arguments);
    va_end(arguments);
}

namespace {

// "/src/tree/kestrone/src/runtime/Global.cpp" -> "kestrone/src/runtime/Global". The
// last match counts, so a checkout inside a folder named "kestrone" reports the
// same path.
void reportedPath(const char* file, char* out, size_t size)
{
    const char* start = file;
    // Each search resumes one character past the last match; with no match the whole path is kept.
    for (const char* found = strstr(file, "kestrone/src/"); found; found = strstr(found + 1, "kestrone/src/"))
        start = found;
    // A path too long for the buffer is cut to size - 1 characters and still terminated.
    snprintf(out, size, "%s", start);
    char* dot = strrchr(out, '.');
    char* slash = strrchr(out, '/');
    // A dot before the last slash belongs to a folder name: "a.b/Global" stays whole,
    // "a.b/Global.cpp" loses ".cpp".
    if (dot && (!slash || dot > slash))
        *dot = '\0';
}

} // namespace

void releaseAssertFailure(const char* file, int line)
{
    char path[512];
    reportedPath(file, path, sizeof(path));
    logError("RELEASE_ASSERT at %s (%d)\n", path, line);
    abort();
}

void releaseAssertNotReachedFailure(const char* file, int line)
{
    char path[512];
    reportedPath(file, path, sizeof(path));
    logError("RELEASE_ASSERT_NOT_REACHED at %s (%d)\n", path, line);
    abort();
}

} // namespace Kestrone
