// The step every container factory shares: builds the engine's web view.
#pragma once

#include <cstdint>

namespace Quendril {
class WebView;
}

namespace VexaDelegate {

// A device-pixel length as the view's viewport in layout units (1/64 CSS
// pixel): value / ratio CSS pixels rounded up to a whole pixel, limited to
// the largest whole pixel the 32-bit layout units can hold.
int32_t viewportLayoutUnits(unsigned int devicePixels, float devicePixelRatio);

// Engine thread (the calling thread for headless containers). Aborts when
// the engine is not initialised or a text is null. With switchToSoftware
// every view made from now on renders in software.
Quendril::WebView* createQuendrilWebViewInstance(unsigned int width, unsigned int height,
    float devicePixelRatio, const char* defaultFontName, const char* locale,
    const char* timezoneID, bool switchToSoftware, bool glRenderer = false);

} // namespace VexaDelegate
