// The storage areas behind localStorage and sessionStorage: the key/value
// pairs of one origin in one namespace. A memory area keeps them for the
// life of its namespace; a persistent area (local storage with a file)
// also mirrors every change into the shared file document.
#pragma once

#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"
#include "platform/text/String.h"

#include <tsl/robin_map.h>

#include <cstdint>
#include <vector>

namespace Quendril {

class SecurityOrigin;
class StorageDiskWriter;

class StorageInternal : public Collected {
public:
    enum Type : int32_t { Session = 0, Local = 1 };

    StorageInternal(Type type, SecurityOrigin* origin)
        : m_type(type)
        , m_origin(origin)
    {
    }
    virtual ~StorageInternal() = default;

    Type type() const { return m_type; }
    SecurityOrigin* origin() const { return m_origin; }

    uint64_t length() const { return m_entries.size(); }
    // The n-th key in the map's order (stable while the area is
    // unchanged); null past the end.
    String* key(uint64_t index) const;
    virtual String* getItem(String* key) const;
    virtual void setItem(String* key, String* value);
    virtual void removeItem(String* key);
    virtual void clear();
    // Every key, in key(n) order.
    std::vector<String*, GCAllocator<String*>> keys() const;

protected:
    struct KeyHash {
        size_t operator()(String* key) const { return static_cast<size_t>(key->hash()); }
    };
    struct KeyEqual {
        bool operator()(String* a, String* b) const { return a->equals(b); }
    };
    using EntryMap = tsl::robin_map<String*, String*, KeyHash, KeyEqual, GCAllocator<std::pair<String*, String*>>>;

    Type m_type;
    SecurityOrigin* m_origin;
    EntryMap m_entries;
};

using StorageMemory = StorageInternal;

class StoragePersistent final : public StorageInternal {
public:
    // Reads the origin's entries from the file (through the path's shared
    // writer).
    StoragePersistent(SecurityOrigin*, String* path);

    String* getItem(String* key) const override;
    void setItem(String* key, String* value) override;
    void removeItem(String* key) override;
    void clear() override;

private:
    std::string originText() const;

    StorageDiskWriter* m_writer;
};

// The areas of one namespace: one per origin (one for all the documents
// opened from files; a memory area of its own for each other opaque
// origin), made on first request and kept.
class StorageNamespace : public Collected {
public:
    virtual ~StorageNamespace() = default;
    virtual StorageInternal* storageArea(SecurityOrigin*) = 0;
};

class StorageNamespaceImpl final : public StorageNamespace {
public:
    // path: the local storage file, null for memory areas.
    StorageNamespaceImpl(StorageInternal::Type type, String* path)
        : m_type(type)
        , m_path(path)
    {
    }

    StorageInternal* storageArea(SecurityOrigin*) override;
    StorageInternal::Type type() const { return m_type; }

private:
    // Origins match when they are one object or the same origin
    // (SecurityOrigin::equalsOrigin); the documents opened from files all
    // match one another, and every other opaque origin only itself.
    struct OriginHash {
        size_t operator()(SecurityOrigin*) const;
    };
    struct OriginEqual {
        bool operator()(SecurityOrigin*, SecurityOrigin*) const;
    };
    using AreaMap = tsl::robin_map<SecurityOrigin*, StorageInternal*, OriginHash, OriginEqual,
        GCAllocator<std::pair<SecurityOrigin*, StorageInternal*>>>;

    StorageInternal::Type m_type;
    String* m_path;
    AreaMap m_areas;
};

// Hands a web view its namespaces: the local one of a file path is made once
// and given again for that path; each session namespace is new.
class StorageNamespaceProvider : public Collected {
public:
    virtual ~StorageNamespaceProvider() = default;
    virtual StorageNamespace* localStorageNamespace() = 0;
    virtual StorageNamespace* sessionStorageNamespace() = 0;
};

class WebStorageNamespaceProvider final : public StorageNamespaceProvider {
public:
    // localStoragePath: the local storage file, null for memory areas.
    explicit WebStorageNamespaceProvider(String* localStoragePath)
        : m_localStoragePath(localStoragePath)
    {
    }

    StorageNamespace* localStorageNamespace() override;
    StorageNamespace* sessionStorageNamespace() override;

private:
    struct PathHash {
        size_t operator()(String* path) const { return static_cast<size_t>(path->hash()); }
    };
    struct PathEqual {
        bool operator()(String* a, String* b) const { return a->equals(b); }
    };
    using NamespaceMap = tsl::robin_map<String*, StorageNamespaceImpl*, PathHash, PathEqual,
        GCAllocator<std::pair<String*, StorageNamespaceImpl*>>>;

    String* m_localStoragePath;
    NamespaceMap m_localNamespaces;
    // The namespace of a provider without a path.
    StorageNamespaceImpl* m_localMemoryNamespace { nullptr };
};

} // namespace Quendril
