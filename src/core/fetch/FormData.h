// The script object that holds an ordered list of entries, each a name with
// a text or a File, built empty or from a form-data set.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/loader/FormSubmissionBody.h"

#include <vector>

namespace Quendril {

class Blob;
class ExecutionContext;
class String;

class FormData final : public ScriptWrappable {
public:
    explicit FormData(ExecutionContext*);
    // Takes the set over: later changes of either side do not reach the
    // form.
    FormData(ExecutionContext*, FormDataSet*);

    QUENDRIL_WRAPPER_OF(FormData)
    ScriptBindingInstance* scriptBindingInstance() override;

    // Names compare by exact equality of their characters.
    void append(String* name, String* value);
    // A file entry: the File itself when file is one and no name is given,
    // else a File of its bytes and type named filename (or the File's own
    // name, or "blob"). False when the bytes cannot be copied.
    bool append(String* name, Blob* file, String* filename);
    // Removes every entry of the name, keeping the others' order.
    void remove(String* name);
    // remove, then append: the entry moves to the end.
    void set(String* name, String* value);
    bool set(String* name, Blob* file, String* filename);
    // The first entry's value (a file entry's file name), or null.
    String* get(String* name) const;
    // The first entry of the name, or null.
    FormDataSetItem* entry(String* name) const;
    // The entries of the name, in order.
    std::vector<FormDataSetItem*> entries(String* name) const;
    std::vector<String*> getAll(String* name) const;
    bool has(String* name) const;

    FormDataSet* formDataSet() const { return m_set; }

private:
    ExecutionContext* m_context;
    FormDataSet* m_set;
};

} // namespace Quendril
