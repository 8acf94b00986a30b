// Turning a form data set into the query or body of a form submission. Only
// application/x-www-form-urlencoded is produced; the other two encodings are
// announced as unsupported and give an empty text.
#pragma once

#include "platform/text/String.h"

#include <cstddef>
#include <cstdint>

namespace Quendril {

class ResourceURL;
struct TextEncoding;

enum EncodeType : int32_t {
    EncodeTypeURLEncoded = 0, // "application/x-www-form-urlencoded"
    EncodeTypeMultipart = 1, // "multipart/form-data"
    EncodeTypeTextPlain = 2, // "text/plain"
    EncodeTypeNone = 3,
};

class Blob;

// One entry of a form data set, in tree order: the control's name, its value
// and its type (for example "text" or "hidden"). A file entry (of a FormData)
// also holds its File, whose name is the value.
struct FormDataSetItem : public gc {
    String* name;
    String* value;
    String* type;
    Blob* file;
    FormDataSetItem(String* itemName, String* itemValue, String* itemType, Blob* itemFile = nullptr)
        : name(itemName)
        , value(itemValue)
        , type(itemType)
        , file(itemFile)
    {
    }
    void* operator new(size_t size);
    // The partner of the typed operator new (a constructor that throws gives
    // the block back through it).
    void operator delete(void* block) noexcept;
};

// Exact, case-sensitive comparison with the three MIME texts.
EncodeType parseEncodeType(String* enctype);
String* encodeTypeToString(EncodeType type);
// Names and values are written in the encoding (null: UTF-8), as the page
// that submits them would write them (a character the encoding cannot write
// becomes "&#N;"), then escaped byte by byte.
String* encodeFormDataSet(FormDataSetItem* const* items, size_t count, EncodeType type,
    const TextEncoding* encoding = nullptr);
// The action URL with its query replaced by the urlencoded data set.
ResourceURL* formDataSetURL(ResourceURL* action, FormDataSetItem* const* items, size_t count,
    const TextEncoding* encoding = nullptr);

} // namespace Quendril
