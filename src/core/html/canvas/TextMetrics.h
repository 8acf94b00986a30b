// What measureText answers: the advance width of the text in the canvas
// font (the other metrics are 0).
#pragma once

#include "binding/ScriptWrappable.h"

namespace Quendril {

class ExecutionContext;

// A result holder: it measures nothing itself, and its width has no setter.
class TextMetrics final : public ScriptWrappable {
public:
    // The caller supplies a finished advance width; it is stored without a check or conversion.
    TextMetrics(ExecutionContext* context, double width)
        : m_context(context)
        , m_width(width)
    {
    }

    QUENDRIL_WRAPPER_OF(TextMetrics)
    ScriptBindingInstance* scriptBindingInstance() override;

    double width() const { return m_width; }
    // This and the getters below return constants, not measurements, so a script that adds ascent
    // and descent to get a line height receives 0 for any text and font.
    double actualBoundingBoxLeft() const { return 0; }
    double actualBoundingBoxRight() const { return 0; }
    double fontBoundingBoxAscent() const { return 0; }
    double fontBoundingBoxDescent() const { return 0; }
    double actualBoundingBoxAscent() const { return 0; }
    double actualBoundingBoxDescent() const { return 0; }
    double emHeightAscent() const { return 0; }
    double emHeightDescent() const { return 0; }
    double hangingBaseline() const { return 0; }
    double alphabeticBaseline() const { return 0; }
    double ideographicBaseline() const { return 0; }

private:
    ExecutionContext* m_context;
    double m_width;
};

} // namespace Quendril
