// Immutable bytes with a MIME type, the data behind blob: URLs. The
// script-facing interface (slicing, streams, File) builds on this record.
#pragma once

#include "platform/memory/Collected.h"

#include <string>

namespace Quendril {

class String;

class Blob : public Collected {
public:
    // A new blob; the collector frees the bytes with it.
    static Blob* create(const std::string& bytes, String* type);

    const std::string& bytes() const { return m_bytes; }
    String* type() const { return m_type; }
    uint64_t size() const { return m_bytes.size(); }

private:
    Blob(const std::string& bytes, String* type);
    static void finalize(void* object, void*);

    std::string m_bytes;
    String* m_type;
};

} // namespace Quendril
