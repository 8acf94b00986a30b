// An image pattern of the 2D API over the platform's native pattern: the
// image repeated along the axes the repetition names, under a transform the
// script may set. A pattern without an image paints nothing.
#pragma once

#include "binding/ScriptWrappable.h"

#include <memory>

class SkMatrix;

namespace Quendril {

class CanvasStyleSource;
class ExecutionContext;
class NativeImageData;
class NativePattern;

class CanvasPattern final : public ScriptWrappable {
public:
    // image: kept alive as long as the pattern (the native pattern may
    // read it). originClean: whether the scripts may read the image's
    // pixels; a context whose fill or stroke style becomes a pattern that is
    // not origin-clean is no longer origin-clean itself.
    CanvasPattern(ExecutionContext*, std::shared_ptr<NativePattern>, NativeImageData* image, bool originClean);

    QUENDRIL_WRAPPER_OF(CanvasPattern)
    ScriptBindingInstance* scriptBindingInstance() override;

    // The pattern space is mapped through the matrix (a matrix with a
    // non-finite member is ignored).
    void setTransform(const SkMatrix&);
    bool hasImage() const;

    CanvasStyleSource* source() const { return m_source; }
    NativePattern* nativePattern() const;
    // The image the pattern was made from; null for none.
    NativeImageData* image() const { return m_image; }
    bool originClean() const { return m_originClean; }

private:
    ExecutionContext* m_context;
    CanvasStyleSource* m_source;
    NativeImageData* m_image;
    bool m_originClean;
};

} // namespace Quendril
