// Folders for the files a test writes: under TMPDIR (or /tmp), and removed
// with everything in them when the test process ends, so that repeated test
// runs leave nothing behind.
#pragma once

#include <string>

namespace VexaTest {

// A new empty folder named prefix-XXXXXX, or an empty string (and a message
// on standard error) when none can be made. It lives until the process that made it
// exits; a forked child that exits does not remove it.
std::string makeTemporaryFolder(const char* prefix);

// Removes a folder and everything in it now; an empty path does nothing.
void removeFolder(const std::string& path);

} // namespace VexaTest
