// The external scripts a document's text names, found by a quick search of
// the whole text before the parser starts and requested at once, so their
// bytes are on the way while the parser works through the page. A parsed
// script element whose URL matches one attaches to it instead of loading it
// again.
//
// The search is a plain character scan, not a parse: it sees "<script"
// (lower case) anywhere, comments included, and reads the tag's attributes
// by simple rules: a src value is the URL, a charset value the charset, and
// an async, defer or crossorigin attribute that has a value, or a type
// "module", keeps the script from being preloaded (a crossorigin script and
// every module load with CORS, by their element). A value must be quoted or
// end at white space; a name without a value runs on into the next name.
// Link tags are recognised but no style sheet is preloaded.
#pragma once

#include "platform/memory/Collected.h"
#include "platform/memory/GCVector.h"

namespace Quendril {

class Document;
class String;
class TextResource;

class PreloadedResources final : public Collected {
public:
    // Scans text and requests the scripts it names.
    PreloadedResources(Document*, String* text);

    Document* document() const { return m_document; }
    // The script resources requested, in text order.
    const GCVector<TextResource*>& scripts() const { return m_scripts; }
    const GCVector<TextResource*>& styleSheets() const { return m_styleSheets; }
    // The preloaded script whose URL string equals url, or null.
    TextResource* findScript(String* url) const;

private:
    void preload(String* url, String* charset, GCVector<TextResource*>&);

    Document* m_document;
    GCVector<TextResource*> m_scripts;
    GCVector<TextResource*> m_styleSheets;
};

} // namespace Quendril
