// A host compiled against the frozen container declaration: calls the
// operations of a container by their virtual-table positions. The calling
// file sees only the frozen declaration.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace VexaDelegate {
class Settings;
class WebContainer;
} // namespace VexaDelegate

namespace VexaTest {

struct FrozenHostResults {
    size_t timeoutId { 0 };
    VexaDelegate::Settings* settings { nullptr };
    std::string url;
    bool canGoBack { true };
    bool canGoForward { true };
    std::string evaluated;
    std::string userAgent;
    int cacheMode { -1 };
    unsigned int defaultFontSize { 0 };
    void* userData { nullptr };
    std::string title { "unset" };
    int scrollX { -1 };
    int scrollY { -1 };
    size_t width { 0 };
    size_t height { 0 };
    float devicePixelRatio { 0 };
};

// Calls positions 0 to 76 in order, except Destroy (21), with fixed
// arguments (see the file), passing `settingsToGive` to SetSettings. Then
// Destroy when `destroy` is set, and finally deletes the container through
// its deleting destructor when `deleteAfter` is set.
FrozenHostResults callEveryOperationByPosition(VexaDelegate::WebContainer* container,
    VexaDelegate::Settings* settingsToGive, bool destroy, bool deleteAfter);

} // namespace VexaTest
