/*
 * Keeps a JSON object that maps each origin to an object of string keys and values, both in memory
 * and in one file. Setting, removing and clearing edit the memory copy and then rewrite the whole
 * file through save; loadItems rereads the file first, while items and getItem answer from memory
 * alone. The m_unsaved flag ties the two together: a failed save sets it, and load then leaves the
 * memory copy alone until a save succeeds. Callers that give the same path string share one writer
 * and so one document.
 */
#include "core/page/StorageDiskWriter.h"

#include "platform/file/PlatformFile.h"
#include "platform/logging/Logging.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>

namespace Quendril {

// Defined here so that the class declaration needs no rapidjson type.
struct StorageDiskWriter::DocumentHolder {
    rapidjson::Document document;
};

namespace {

using Value = rapidjson::Value;

// Linear search that gives the first of duplicate names, and null for a value that is not an
// object.
Value* findMember(Value& object, const std::string& name)
{
    if (!object.IsObject())
        return nullptr;
    for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
        // Lengths are compared as well as bytes, so a name with an embedded zero byte is not cut
        // short at it.
        if (member->name.IsString() && member->name.GetStringLength() == name.size()
            && name.compare(0, name.size(), member->name.GetString(), member->name.GetStringLength()) == 0)
            return &member->value;
    }
    return nullptr;
}

const Value* findMember(const Value& object, const std::string& name)
{
    return findMember(const_cast<Value&>(object), name);
}

} // namespace

// Entries are never erased, so the pointer stays valid for the life of the process. Only the first
// request for a path loads the file here.
StorageDiskWriter* StorageDiskWriter::forPath(const std::string& path)
{
    // Writers hold no collected pointer: a process-heap table is enough.
    static auto* writers = new std::map<std::string, std::unique_ptr<StorageDiskWriter>>();
    auto found = writers->find(path);
    if (found != writers->end())
        return found->second.get();
    auto* writer = new StorageDiskWriter(path);
    (*writers)[path].reset(writer);
    writer->load();
    return writer;
}

StorageDiskWriter::StorageDiskWriter(const std::string& path)
    : m_path(path)
    , m_document(new DocumentHolder)
{
    m_document->document.SetObject();
}

StorageDiskWriter::~StorageDiskWriter() = default;

void StorageDiskWriter::load()
{
    // Memory holds changes the file lacks; reading now would lose them.
    if (m_unsaved)
        return;
    // A missing, unreadable or short-read file leaves the document as it is.
    std::unique_ptr<PlatformFile> file(PlatformFile::open(m_path, PlatformFile::ReadExisting));
    if (!file)
        return;
    std::string bytes;
    long size = file->size();
    if (size > 0)
        bytes.reserve(static_cast<size_t>(size));
    file->seek(0, SEEK_SET);
    if (!file->readAll(&bytes))
        return;
    // Parsed apart, so that the current document stays whole until the result is known to be an
    // object.
    rapidjson::Document parsed;
    parsed.Parse(bytes.c_str(), bytes.size());
    if (!parsed.HasParseError() && parsed.IsObject()) {
        // Swaps the allocator along with the values, so the parsed strings outlive this call.
        m_document->document.Swap(parsed);
        return;
    }
    // Not ours to read: kept aside for the user, and a fresh file begun.
    std::string aside = m_path + ".bad";
    // An empty file ends up here too, since empty text is a parse error, as does valid JSON with
    // an array at the top.
    if (rename(m_path.c_str(), aside.c_str()) == 0)
        QUENDRIL_LOG_WARN("local storage file %s could not be read; moved to %s and started anew", m_path.c_str(),
            aside.c_str());
    else
        QUENDRIL_LOG_WARN("local storage file %s could not be read; started anew", m_path.c_str());
    // Also drops the entries memory held from earlier reads.
    m_document->document.SetObject();
}

std::vector<std::pair<std::string, std::string>> StorageDiskWriter::loadItems(const std::string& origin)
{
    load();
    return items(origin);
}

std::vector<std::pair<std::string, std::string>> StorageDiskWriter::items(const std::string& origin) const
{
    std::vector<std::pair<std::string, std::string>> result;
    const Value* entries = findMember(m_document->document, origin);
    if (!entries || !entries->IsObject())
        return result;
    for (auto member = entries->MemberBegin(); member != entries->MemberEnd(); ++member) {
        // Only the shapes this writer makes are read: other values are left
        // alone in the file.
        if (!member->name.IsString() || !member->value.IsString())
            continue;
        result.emplace_back(std::string(member->name.GetString(), member->name.GetStringLength()),
            std::string(member->value.GetString(), member->value.GetStringLength()));
    }
    return result;
}

bool StorageDiskWriter::getItem(const std::string& origin, const std::string& key, std::string* value) const
{
    const Value* entries = findMember(m_document->document, origin);
    const Value* entry = entries ? findMember(*entries, key) : nullptr;
    // A value that is not a string counts as absent, and the output is left untouched.
    if (!entry || !entry->IsString())
        return false;
    value->assign(entry->GetString(), entry->GetStringLength());
    return true;
}

void StorageDiskWriter::setItem(const std::string& origin, const std::string& key, const std::string& value)
{
    rapidjson::Document& document = m_document->document;
    // Names and values are copied into the document's own allocator, so they live as long as it
    // does.
    auto& allocator = document.GetAllocator();
    Value* entries = findMember(document, origin);
    // AddMember needs an object, so any other value under the origin gives way to an empty one.
    if (entries && !entries->IsObject())
        entries->SetObject();
    if (!entries) {
        document.AddMember(Value(origin.data(), static_cast<rapidjson::SizeType>(origin.size()), allocator),
            Value(rapidjson::kObjectType), allocator);
        // AddMember appends, so the new origin is the last member; the pointer is taken only now
        // because adding may move the members.
        entries = &(document.MemberEnd() - 1)->value;
    }
    // Either branch below moves from text and leaves it null, so it can be used only once.
    Value text(value.data(), static_cast<rapidjson::SizeType>(value.size()), allocator);
    if (Value* entry = findMember(*entries, key))
        *entry = text;
    else
        entries->AddMember(Value(key.data(), static_cast<rapidjson::SizeType>(key.size()), allocator), text, allocator);
    save();
}

void StorageDiskWriter::removeItem(const std::string& origin, const std::string& key)
{
    Value* entries = findMember(m_document->document, origin);
    if (entries && entries->IsObject()) {
        for (auto member = entries->MemberBegin(); member != entries->MemberEnd(); ++member) {
            if (member->name.GetStringLength() == key.size()
                && key.compare(0, key.size(), member->name.GetString(), key.size()) == 0) {
                // The last member fills the gap: removing a from a, b, c leaves c, b. The loop
                // stops here because the positions have changed.
                entries->RemoveMember(member);
                break;
            }
        }
    }
    // Saves even when nothing matched, which also retries an earlier failed save.
    save();
}

void StorageDiskWriter::clear(const std::string& origin)
{
    // The origin's name stays in the file with an empty object; an unknown origin is not added.
    if (Value* entries = findMember(m_document->document, origin))
        entries->SetObject();
    save();
}

std::string StorageDiskWriter::serialize() const
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    m_document->document.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// On failure the change stays in memory, and the next save writes it along with everything else.
bool StorageDiskWriter::save()
{
    std::string text = serialize();
    // Written beside the file and renamed over it: an interruption leaves
    // either the old file or the new one, never a part of one.
    std::string temporary = m_path + ".tmp";
    FILE* file = fopen(temporary.c_str(), "wb");
    bool ok = file && fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file) {
        // Each call stands left of && so that it runs even after an earlier failure; otherwise the
        // file could stay open.
        ok = fflush(file) == 0 && ok;
        // The bytes must reach the disk before the rename, or a crash could leave the new name on
        // incomplete data.
        ok = fsync(fileno(file)) == 0 && ok;
        ok = fclose(file) == 0 && ok;
    }
    ok = ok && rename(temporary.c_str(), m_path.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        QUENDRIL_LOG_WARN("local storage file %s could not be written", m_path.c_str());
    }
    m_unsaved = !ok;
    return ok;
}

} // namespace Quendril
