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

// The areas of one namespace: one per origin (all opaque origins share
// one), made on first request and kept.
class StorageNamespace : public Collected {
public:
    // path: the local storage file, null for memory areas.
    StorageNamespace(StorageInternal::Type type, String* path)
        : m_type(type)
        , m_path(path)
    {
    }

    StorageInternal* storageArea(SecurityOrigin*);

private:
    StorageInternal::Type m_type;
    String* m_path;
    std::vector<StorageInternal*, GCAllocator<StorageInternal*>> m_areas;
};

} // namespace Quendril
