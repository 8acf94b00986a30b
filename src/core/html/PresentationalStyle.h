// The pieces presentational attributes are turned into declarations with:
// a text handed as the only token to a property's longhand value parser and
// put into the declarations once per property, colours, inherited values,
// and the "px" that plain numbers of attributes get.
#pragma once

#include "core/css/values/CSSStyleValuePair.h"

#include <string>

namespace Quendril {

class CSSStyleDeclaration;
class Document;
class QualifiedName;
class String;

namespace PresentationalStyle {

    using KeyKind = CSSStyleValuePair::KeyKind;

    // True when property's parser took the text.
    bool declare(CSSStyleDeclaration&, KeyKind, const std::string& text);
    // A colour by the colour parser (names, #hex, rgb()).
    bool declareColor(CSSStyleDeclaration&, KeyKind, const std::string& text);
    void declareInherit(CSSStyleDeclaration&, KeyKind);
    // The attribute's text, or the empty text.
    std::string text(String*);
    // Whether an attribute's name is localName.
    bool isAttribute(const QualifiedName&, const char* localName);
    // A present attribute with a non-empty text.
    bool hasText(String*);
    // The text-align keyword of an align text ("left", "right", "center"
    // for middle and center, "-webkit-center", in any case), or null.
    const char* textAlignKeyword(String*);
    // The text with "px" appended when it holds no "px" (and, when
    // percentCounts, no "%" either).
    std::string withPixelUnit(const std::string&, bool percentCounts);

} // namespace PresentationalStyle

} // namespace Quendril
