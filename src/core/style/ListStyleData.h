// The list-style part of a computed style: the counter style that
// list-style-type names (disc until set).
#pragma once

#include "core/style/CounterStyle.h"

namespace Quendril {

class String;

class ListStyleData {
public:
    ListStyleData();

    CounterStyle* counterStyle() const { return m_counterStyle; }
    void setCounterStyle(CounterStyle* style) { m_counterStyle = style; }
    // list-style-type given as a string: a cyclic style of its own whose
    // only symbol is the string and whose suffix is one space.
    void setStringCounterStyle(String* text);
    // The style's name, or "none" for the none style (getComputedStyle).
    String* listStyleTypeText() const;

private:
    CounterStyle* m_counterStyle;
};

} // namespace Quendril
