// Hears the end of an @import's load and hands it to its rule. It holds one
// pending style sheet of the page's document from the load's start
// and gives it back exactly once, at the load's end or cancel.
#pragma once

#include "core/loader/Resource.h"

namespace Quendril {

class Document;
class StyleRuleImport;
class TextResource;

class ImportedStyleSheetDownloadClient final : public ResourceClient {
public:
    ImportedStyleSheetDownloadClient(TextResource*, StyleRuleImport*, Document*);

    void didLoadFinished(Resource*) override;
    void didLoadFailed(Resource*) override;
    void didLoadCanceled(Resource*) override { release(); }

private:
    void release();

    TextResource* m_resource;
    StyleRuleImport* m_importRule;
    Document* m_document;
    bool m_counted { true };
};

} // namespace Quendril
