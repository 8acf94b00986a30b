#include "core/page/StorageArea.h"

#include "core/dom/SecurityOrigin.h"
#include "core/page/StorageDiskWriter.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

String* StorageInternal::key(uint64_t index) const
{
    if (index >= m_entries.size())
        return nullptr;
    auto entry = m_entries.begin();
    std::advance(entry, static_cast<std::ptrdiff_t>(index));
    return entry->first;
}

String* StorageInternal::getItem(String* key) const
{
    auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : found->second;
}

void StorageInternal::setItem(String* key, String* value) { m_entries[key] = value; }

void StorageInternal::removeItem(String* key) { m_entries.erase(key); }

void StorageInternal::clear() { m_entries.clear(); }

std::vector<String*, GCAllocator<String*>> StorageInternal::keys() const
{
    std::vector<String*, GCAllocator<String*>> result;
    result.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        result.push_back(entry.first);
    return result;
}

StoragePersistent::StoragePersistent(SecurityOrigin* origin, String* path)
    : StorageInternal(Local, origin)
    , m_writer(StorageDiskWriter::forPath(path->toUTF8String()))
{
    // The shared document takes in what other engines or a hand edit left
    // in the file since it was last read.
    for (const auto& item : m_writer->loadItems(originText())) {
        String* key = String::fromUTF8(item.first);
        // The first of duplicate keys wins.
        if (m_entries.find(key) == m_entries.end())
            m_entries[key] = String::fromUTF8(item.second);
    }
}

std::string StoragePersistent::originText() const
{
    String* text = m_origin ? m_origin->toString() : nullptr;
    return text ? text->toUTF8String() : std::string("null");
}

String* StoragePersistent::getItem(String* key) const
{
    if (String* value = StorageInternal::getItem(key))
        return value;
    std::string value;
    if (m_writer->getItem(originText(), key->toUTF8String(), &value))
        return String::fromUTF8(value);
    return nullptr;
}

void StoragePersistent::setItem(String* key, String* value)
{
    StorageInternal::setItem(key, value);
    m_writer->setItem(originText(), key->toUTF8String(), value->toUTF8String());
}

void StoragePersistent::removeItem(String* key)
{
    StorageInternal::removeItem(key);
    m_writer->removeItem(originText(), key->toUTF8String());
}

void StoragePersistent::clear()
{
    StorageInternal::clear();
    m_writer->clear(originText());
}

namespace {

// The documents opened from files (all of them: a file page's storage is
// kept across its pages and restarts, under "null" in the file).
bool isFileOrigin(const SecurityOrigin* origin)
{
    return origin->isOpaque() && origin->url() && origin->url()->kind() == ResourceURL::File;
}

} // namespace

size_t StorageNamespaceImpl::OriginHash::operator()(SecurityOrigin* origin) const
{
    // Origins that match have one host name; opaque ones all hash alike.
    String* text = origin && !origin->isOpaque() && origin->url() ? origin->url()->hostname() : nullptr;
    return static_cast<size_t>(text ? text->hash() : String::fromASCII("null")->hash());
}

bool StorageNamespaceImpl::OriginEqual::operator()(SecurityOrigin* a, SecurityOrigin* b) const
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    if (isFileOrigin(a) && isFileOrigin(b))
        return true;
    // Any other opaque origin (a data: document, an about: page of its own)
    // is only itself: no other document reads what it stores.
    return a->equalsOrigin(b);
}

StorageInternal* StorageNamespaceImpl::storageArea(SecurityOrigin* origin)
{
    auto found = m_areas.find(origin);
    if (found != m_areas.end())
        return found->second;
    // Only tuple origins and the file pages keep their storage in the file:
    // an opaque origin of its own has no key there that another document of
    // the same kind would not share.
    bool persistent = m_type == StorageInternal::Local && m_path && origin
        && (!origin->isOpaque() || isFileOrigin(origin));
    StorageInternal* area = persistent ? static_cast<StorageInternal*>(new StoragePersistent(origin, m_path))
                                       : new StorageMemory(m_type, origin);
    m_areas.emplace(origin, area);
    return area;
}

StorageNamespace* WebStorageNamespaceProvider::localStorageNamespace()
{
    if (!m_localStoragePath) {
        if (!m_localMemoryNamespace)
            m_localMemoryNamespace = new StorageNamespaceImpl(StorageInternal::Local, nullptr);
        return m_localMemoryNamespace;
    }
    auto found = m_localNamespaces.find(m_localStoragePath);
    if (found != m_localNamespaces.end())
        return found->second;
    auto* created = new StorageNamespaceImpl(StorageInternal::Local, m_localStoragePath);
    m_localNamespaces.emplace(m_localStoragePath, created);
    return created;
}

StorageNamespace* WebStorageNamespaceProvider::sessionStorageNamespace()
{
    return new StorageNamespaceImpl(StorageInternal::Session, nullptr);
}

} // namespace Quendril
