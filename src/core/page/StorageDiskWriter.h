// The file behind persistent local storage: one JSON document per file
// path, {origin: {key: value}}, shared by every area of every view that
// uses that path, so that one origin's save never drops another's entries.
// Every change rewrites the whole file through a temporary file renamed
// over the old one, so an interrupted save leaves the previous file whole.
// A file that cannot be parsed is set aside (renamed with ".bad" appended)
// with a warning, and an empty document is begun.
//
// Writers live on the process heap (a document holds no collected
// pointer) for the life of the process, one per path; engine thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Quendril {

class StorageDiskWriter {
public:
    // The writer of the file at path (UTF-8), made on first request.
    static StorageDiskWriter* forPath(const std::string& path);

    const std::string& path() const { return m_path; }
    // Reads the file again, unless a save failed since the last read (the
    // document then holds changes the file lacks).
    void load();
    // The origin's entries in document order (after load).
    std::vector<std::pair<std::string, std::string>> items(const std::string& origin) const;
    // load, then the origin's entries.
    std::vector<std::pair<std::string, std::string>> loadItems(const std::string& origin);
    // The value, or false when the origin or key is absent.
    bool getItem(const std::string& origin, const std::string& key, std::string* value) const;
    // Each change saves the whole document.
    void setItem(const std::string& origin, const std::string& key, const std::string& value);
    void removeItem(const std::string& origin, const std::string& key);
    void clear(const std::string& origin);
    // The document in its compact JSON form.
    std::string serialize() const;
    bool save();

    ~StorageDiskWriter();

private:
    explicit StorageDiskWriter(const std::string& path);
    struct DocumentHolder;

    std::string m_path;
    std::unique_ptr<DocumentHolder> m_document;
    bool m_unsaved { false };
};

} // namespace Quendril
