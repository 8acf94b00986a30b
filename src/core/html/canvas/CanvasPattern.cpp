/*
 * Ties a native pattern to the script object through a CanvasStyleSource, which holds the native
 * pattern and points back to this object, so a context that stores only the source can find the
 * CanvasPattern again. The native pattern is read back from that source and treated as the Cairo
 * one.
 */
#include "core/html/canvas/CanvasPattern.h"

#include "core/dom/ExecutionContext.h"
#include "core/html/canvas/CanvasStyleSource.h"
#include "platform/canvas/NativePattern.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <cmath>

namespace Quendril {

CanvasPattern::CanvasPattern(
    ExecutionContext* context, std::shared_ptr<NativePattern> pattern, NativeImageData* image, bool originClean)
    : m_context(context)
    , m_source(CanvasStyleSource::create(std::move(pattern), this))
    , m_image(image)
    , m_originClean(originClean)
{
}

ScriptBindingInstance* CanvasPattern::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

NativePattern* CanvasPattern::nativePattern() const { return m_source->pattern().get(); }

bool CanvasPattern::hasImage() const
{
    auto* pattern = static_cast<NativePatternCairo*>(nativePattern());
    return pattern && pattern->pattern();
}

void CanvasPattern::setTransform(const SkMatrix& matrix)
{
    for (int i = 0; i < 9; ++i) {
        // Checked before anything is written, so one NaN or infinity leaves the earlier transform
        // in force.
        if (!std::isfinite(matrix.get(i)))
            return;
    }
    auto* pattern = static_cast<NativePatternCairo*>(nativePattern());
    if (!pattern)
        return;
    pattern->setTransform(matrix);
    pattern->applyTransform();
}

} // namespace Quendril
