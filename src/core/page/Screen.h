// window.screen: the view's screen record in CSS pixels.
#pragma once

#include "binding/ScriptWrappable.h"

#include <cstdint>

namespace Quendril {

class Document;
struct ScreenInfo;

// Keeps the document and no sizes: each getter asks the view again, so it reports what the view's
// record holds at that moment.
class Screen final : public ScriptWrappable {
public:
    explicit Screen(Document* document)
        : m_document(document)
    {
    }

    QUENDRIL_WRAPPER_OF(Screen)
    ScriptBindingInstance* scriptBindingInstance() override;

    // 0 without a view.
    uint32_t availWidth() const;
    uint32_t availHeight() const;
    uint32_t width() const;
    uint32_t height() const;
    uint32_t colorDepth() const;
    uint32_t pixelDepth() const { return colorDepth(); }

private:
    // Null when the document leads to no view, so getters must check it before reading.
    const ScreenInfo* info() const;

    Document* m_document;
};

} // namespace Quendril
