// The rendering context of a canvas element: the base of the 2D context and
// of the bitmap rendering context. The element calls initialize when it
// makes the context and onResize when its size attributes change; its frame
// asks for the surface to paint and calls prepareForCompositing first.
#pragma once

#include "binding/ScriptWrappable.h"

#include <cstdint>

namespace Quendril {

class CanvasSurface;
class ExecutionContext;
class HTMLCanvasElement;

class CanvasRenderingContext : public ScriptWrappable {
public:
    // Creates or recreates the surface and the drawing state.
    virtual void initialize() = 0;
    // The pixel store, or null.
    virtual CanvasSurface* surface() = 0;
    // Finishes pending drawing.
    virtual void flush() = 0;
    // Makes the surface ready to be read; its pixels, or null.
    virtual uint8_t* prepareForCompositing() = 0;
    // The element's width or height changed.
    virtual void onResize() = 0;

    ScriptBindingInstance* scriptBindingInstance() override;

    HTMLCanvasElement* canvas() const { return m_element; }
    ExecutionContext* executionContext() const { return m_context; }
    // False once an image of another origin was drawn.
    bool originClean() const { return m_originClean; }
    void setOriginClean(bool clean) { m_originClean = clean; }

protected:
    CanvasRenderingContext(ExecutionContext* context, HTMLCanvasElement* element)
        : m_context(context)
        , m_element(element)
    {
    }

    ExecutionContext* m_context;
    bool m_originClean { false };
    HTMLCanvasElement* m_element;
};

} // namespace Quendril
