/*
 * Joins the entries of a form-data set into one query text, in set order. A missing set gives the
 * same empty text as an empty one, so callers need not tell them apart.
 */
#include "core/loader/FormSubmissionBody.h"

#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <string>

namespace Quendril {

String* FormSubmissionBody::queryText() const
{
    if (!m_set || m_set->isEmpty())
        return String::emptyString;
    std::string text;
    for (uint64_t i = 0; i < m_set->size(); ++i) {
        const FormDataSetItem* item = (*m_set)[i];
        if (i)
            text += '&';
        text += createPercentEncodingString(item->name, true)->toUTF8String();
        text += '=';
        text += createPercentEncodingString(item->value, true)->toUTF8String();
    }
    return String::fromUTF8(text);
}

} // namespace Quendril
