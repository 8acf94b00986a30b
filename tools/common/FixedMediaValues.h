// A media-values source of a fixed 1280×720 view on a 1920×1080, 24-bit,
// device-pixel-ratio 2 screen, for benchmarks and fuzz targets that evaluate
// media queries without a document.
#pragma once

#include "core/css/media/MediaQueryEvaluator.h"

namespace VexaTools {

class FixedMediaValues final : public Quendril::MediaValuesSource {
public:
    Quendril::MediaValues mediaValues() const override
    {
        Quendril::MediaValues values;
        values.viewportWidth = 1280;
        values.viewportHeight = 720;
        values.screenWidth = 1920;
        values.screenHeight = 1080;
        values.colorDepth = 24;
        values.devicePixelRatio = 2;
        return values;
    }
};

} // namespace VexaTools
