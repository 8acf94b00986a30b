// The script object that holds an ordered list of name/value entries (text
// only), built empty or from a form-data set.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/loader/FormSubmissionBody.h"

#include <vector>

namespace Quendril {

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
    // Removes every entry of the name, keeping the others' order.
    void remove(String* name);
    // remove, then append: the entry moves to the end.
    void set(String* name, String* value);
    // The first entry's value, or null.
    String* get(String* name) const;
    std::vector<String*> getAll(String* name) const;
    bool has(String* name) const;

    FormDataSet* formDataSet() const { return m_set; }

private:
    ExecutionContext* m_context;
    FormDataSet* m_set;
};

} // namespace Quendril
