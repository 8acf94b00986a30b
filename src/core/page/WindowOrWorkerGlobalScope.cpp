#include "core/page/WindowOrWorkerGlobalScope.h"

#include "core/page/Serializer.h"
#include "core/util/Base64.h"
#include "platform/memory/GCVector.h"
#include "platform/text/String.h"

#include <string>

namespace Quendril {

String* WindowOrWorkerGlobalScope::btoa(String* data)
{
    std::string bytes = data ? data->toUTF8String() : std::string();
    return String::fromASCII(encodeBase64(bytes));
}

String* WindowOrWorkerGlobalScope::atob(String* data)
{
    std::string text = data ? data->toUTF8String() : std::string();
    std::string symbols;
    symbols.reserve(text.size());
    for (char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/')
            symbols.push_back(c);
    }
    std::string bytes = decodeBase64Prefix(symbols.data(), symbols.size());
    // Each byte is one character (Latin-1).
    std::u16string characters(bytes.begin(), bytes.end());
    for (size_t i = 0; i < bytes.size(); ++i)
        characters[i] = static_cast<unsigned char>(bytes[i]);
    return String::fromUTF16(characters);
}

Kestrone::ValueRef* WindowOrWorkerGlobalScope::structuredClone(ExecutionContext* context,
    Kestrone::ContextRef* scriptContext, Kestrone::ValueRef* value, Kestrone::ValueRef** transfer, size_t transferCount)
{
    // The list is kept where the collector sees it while the walk runs.
    GCVector<Kestrone::ValueRef*> list;
    for (size_t i = 0; i < transferCount; ++i)
        list.append(transfer[i]);
    SerializedTypedData* tree = Serializer::serializeWithTransfer(
        context, scriptContext, value, list.size() ? &list[0] : nullptr, list.size());
    return Serializer::deserialize(context, scriptContext, tree);
}

} // namespace Quendril
