// What a form submission's navigation URL carries: the form-data set, how
// it is encoded and the method, and the query text made from it.
#pragma once

#include "core/loader/FormDataEncoding.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCVector.h"

namespace Quendril {

// A form-data set: the items in tree (or append) order, in a collected
// record so that the vector's array is scanned.
class FormDataSet : public Collected, public GCVector<FormDataSetItem*> {
};

class FormSubmissionBody : public Collected {
public:
    FormSubmissionBody(FormDataSet* set, EncodeType type, String* method, const TextEncoding* encoding = nullptr)
        : m_set(set)
        , m_encodeType(type)
        , m_method(method)
        , m_encoding(encoding)
    {
    }

    FormDataSet* set() const { return m_set; }
    EncodeType encodeType() const { return m_encodeType; }
    String* method() const { return m_method; }
    // The character encoding the names and values are sent in (null: UTF-8).
    const TextEncoding* encoding() const { return m_encoding; }

    // "name=value" for each item, joined with "&", names and values escaped
    // as application/x-www-form-urlencoded escapes them (so that an "&" or
    // "=" of a value stays in that value); empty for an empty set.
    String* queryText() const;

private:
    FormDataSet* m_set;
    EncodeType m_encodeType;
    String* m_method;
    const TextEncoding* m_encoding; // a static table entry
};

} // namespace Quendril
