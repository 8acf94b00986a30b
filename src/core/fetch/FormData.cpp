#include "core/fetch/FormData.h"

#include "core/dom/ExecutionContext.h"
#include "platform/text/String.h"

namespace Quendril {

FormData::FormData(ExecutionContext* context)
    : FormData(context, new FormDataSet())
{
}

FormData::FormData(ExecutionContext* context, FormDataSet* set)
    : ScriptWrappable()
    , m_context(context)
    , m_set(set ? set : new FormDataSet())
{
}

ScriptBindingInstance* FormData::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

void FormData::append(String* name, String* value)
{
    m_set->append(new FormDataSetItem(name, value, String::emptyString));
}

void FormData::remove(String* name)
{
    for (uint64_t i = m_set->size(); i > 0; --i) {
        if ((*m_set)[i - 1]->name->equals(name))
            m_set->removeAt(i - 1);
    }
}

void FormData::set(String* name, String* value)
{
    remove(name);
    append(name, value);
}

String* FormData::get(String* name) const
{
    for (FormDataSetItem* item : *m_set) {
        if (item->name->equals(name))
            return item->value;
    }
    return nullptr;
}

std::vector<String*> FormData::getAll(String* name) const
{
    std::vector<String*> values;
    for (FormDataSetItem* item : *m_set) {
        if (item->name->equals(name))
            values.push_back(item->value);
    }
    return values;
}

bool FormData::has(String* name) const
{
    return get(name) != nullptr;
}

} // namespace Quendril
