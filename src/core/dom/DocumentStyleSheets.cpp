#include "core/css/om/StyleSheetList.h"
#include "core/dom/Document.h"

namespace Quendril {

StyleSheetList* Document::styleSheets()
{
    if (!m_styleSheetList)
        m_styleSheetList = new StyleSheetList(this);
    return m_styleSheetList;
}

} // namespace Quendril
