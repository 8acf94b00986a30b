/*
 * Builds the paint source for a gradient or a pattern: each overload fills one of the two shared
 * pointers, records the owning script object and registers a finalizer before handing the object
 * out.
 */
#include "core/html/canvas/CanvasStyleSource.h"

namespace Quendril {

CanvasStyleSource* CanvasStyleSource::create(std::shared_ptr<NativeGradient> gradient, ScriptWrappable* owner)
{
    auto* source = new CanvasStyleSource;
    source->m_gradient = std::move(gradient);
    source->m_owner = owner;
    source->registerFinalizer();
    return source;
}

CanvasStyleSource* CanvasStyleSource::create(std::shared_ptr<NativePattern> pattern, ScriptWrappable* owner)
{
    auto* source = new CanvasStyleSource;
    source->m_pattern = std::move(pattern);
    source->m_owner = owner;
    source->registerFinalizer();
    return source;
}

} // namespace Quendril
