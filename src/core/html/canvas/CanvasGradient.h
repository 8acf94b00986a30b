// A gradient of the 2D API (linear, radial or conic) over the platform's
// native gradient; set as fillStyle or strokeStyle it paints fills and
// strokes. Stops come from colour text (script) or from parsed colours
// (vector graphics painting).
#pragma once

#include "binding/ScriptWrappable.h"
#include "platform/canvas/Color.h"

#include <memory>

namespace Quendril {

class CanvasStyleSource;
class ExecutionContext;
class NativeGradient;
class String;

class CanvasGradient final : public ScriptWrappable {
public:
    CanvasGradient(ExecutionContext*, std::shared_ptr<NativeGradient>);

    QUENDRIL_WRAPPER_OF(CanvasGradient)
    ScriptBindingInstance* scriptBindingInstance() override;

    // Throws IndexSizeError for an offset outside 0 to 1 and SyntaxError
    // for text that is no colour.
    void addColorStop(double offset, String* color);
    // A stop of a colour already parsed, without checks.
    void addColorStopWithColor(double offset, const Color&);
    // Spans nothing: fills and strokes with it draw nothing.
    bool isZeroSize() const;

    CanvasStyleSource* source() const { return m_source; }
    NativeGradient* nativeGradient() const;

private:
    ExecutionContext* m_context;
    CanvasStyleSource* m_source;
};

} // namespace Quendril
