/*
 * Keeps form entries in one FormDataSet and offers list operations on it. The two append methods
 * build the entries, set is a remove followed by an append, and lookups walk the set from its
 * start, comparing names. A file entry also stores its file name as its text value, so get and
 * getAll serve both kinds of entry without looking at the File.
 */
#include "core/fetch/FormData.h"

#include "core/dom/ExecutionContext.h"
#include "core/fileapi/Blob.h"
#include "platform/text/String.h"

namespace Quendril {

FormData::FormData(ExecutionContext* context)
    : FormData(context, new FormDataSet())
{
}

// A null set is replaced by a new one, so the other methods use m_set without testing it.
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

bool FormData::append(String* name, Blob* file, String* filename)
{
    File* entry = nullptr;
    // The entry refers to the caller's own File object here; no new File is made.
    if (file->isFile() && !filename) {
        entry = static_cast<File*>(file);
    } else {
        String* entryName = filename;
        FilePropertyBag options;
        options.type = file->type();
        options.hasType = true;
        // Only a File has a modification time to carry over, so a renamed File keeps its own while
        // a plain Blob passes none.
        if (file->isFile()) {
            File* original = static_cast<File*>(file);
            if (!entryName)
                entryName = original->name();
            options.lastModified = original->lastModified();
            options.hasLastModified = true;
        }
        // Nothing has been added to the set yet, so a failure here leaves it as it was.
        entry = File::create(m_context, { BlobPart::fromBlob(file) }, entryName ? entryName : String::fromASCII("blob"), options);
        if (!entry)
            return false;
    }
    m_set->append(new FormDataSetItem(name, entry->name(), String::emptyString, entry));
    return true;
}

bool FormData::set(String* name, Blob* file, String* filename)
{
    remove(name);
    return append(name, file, filename);
}

void FormData::remove(String* name)
{
    // Runs from the end because removeAt shifts the entries behind the removed one: for the names
    // a, b, a it removes index 2, then index 0, and skips none. The counter is unsigned, so it
    // stays one above the index and stops at 0.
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

FormDataSetItem* FormData::entry(String* name) const
{
    for (FormDataSetItem* item : *m_set) {
        if (item->name->equals(name))
            return item;
    }
    return nullptr;
}

std::vector<FormDataSetItem*> FormData::entries(String* name) const
{
    std::vector<FormDataSetItem*> found;
    for (FormDataSetItem* item : *m_set) {
        if (item->name->equals(name))
            found.push_back(item);
    }
    return found;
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
    // An entry with an empty text still counts, since get signals absence by a null pointer.
    return get(name) != nullptr;
}

} // namespace Quendril
