// The option records of the scrolling operations of elements and windows.
// behavior is read and checked but not used: every scroll is instant.
#pragma once

#include <cstdint>

namespace Quendril {

// The target of scrollTo and scrollBy, each coordinate with a presence flag.
struct ScrollToOptions {
    double left { 0 };
    double top { 0 };
    bool hasLeft { false };
    bool hasTop { false };
    // "auto" 0, "instant" 1, "smooth" 2.
    uint8_t behavior { 0 };
};

// The alignments of scrollIntoView on the block and inline axes.
struct ScrollIntoViewOptions {
    enum Alignment : uint8_t { Start = 0, Center = 1, End = 2, Nearest = 3 };
    uint8_t block { Start };
    uint8_t inlineAlignment { Nearest };
};

} // namespace Quendril
