// The one place where an element of the HTML namespace gets its class: the
// generated table (HTMLElementTags.in) by local name, else an
// HTMLUnknownElement with an info log line.
#pragma once

#include <cstddef>

namespace Quendril {

class Document;
class HTMLElement;
class QualifiedName;

using HTMLElementConstructor = HTMLElement* (*)(Document*, const QualifiedName&);

struct HTMLElementFactoryEntry {
    const char* localName;
    HTMLElementConstructor construct;
};

extern const HTMLElementFactoryEntry htmlElementFactoryTable[];
extern const size_t htmlElementFactoryTableSize;

// The prefix and namespace of the name are kept as given.
HTMLElement* createHTMLElement(Document*, const QualifiedName&);
// The constructor of the class for an ASCII local name; null for a name
// without one (createHTMLElement makes an HTMLUnknownElement of it). A
// caller that makes many elements of few names may keep it.
HTMLElementConstructor htmlElementConstructor(const char* localName, size_t length);
// A new element of the HTML namespace without prefix.
HTMLElement* createHTMLElement(Document*, const char* localName);
// False for the attributes whose values attribute selectors compare
// without case in HTML documents (charset, color, dir, disabled, face,
// lang, rel, scope, type).
bool isCaseSensitiveAttributeValue(const QualifiedName&);

} // namespace Quendril
