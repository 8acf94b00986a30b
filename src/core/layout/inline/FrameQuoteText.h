// The text frame of a quote item of generated content: kind 0 open-quote,
// 1 close-quote, 2 no-open-quote, 3 no-close-quote. The counters and quotes
// pass sets its text from the quote depth.
#pragma once

#include "core/layout/inline/FrameText.h"

#include <cstdint>

namespace Quendril {

class FrameQuoteText final : public FrameText {
public:
    enum Kind : int32_t { OpenQuote = 0, CloseQuote = 1, NoOpenQuote = 2, NoCloseQuote = 3 };

    FrameQuoteText(Node* textNode, int32_t kind)
        : FrameText(FrameClass::FrameQuoteText, textNode, nullptr)
        , m_kind(kind)
    {
        makeGeneratedText();
    }

    int32_t kind() const { return m_kind; }

private:
    int32_t m_kind;
};

} // namespace Quendril
