// Nodes that hold text: text, CDATA sections, comments and processing
// instructions. Offsets and counts are UTF-16 code units whatever the
// storage width of the data; every change goes through setData. The data
// is kept in the node's script-wrapper word, or in its side record once it
// has one (see Node), so a text node pays no word of its own for it.
#pragma once

#include "core/dom/Node.h"
#include "platform/text/String.h"

namespace Quendril {

class CharacterData : public Node {
public:
    bool isCharacterData() const override { return true; }
    bool canHaveChildren() const override { return false; }

    String* data() const
    {
        if (void* own = ownValue())
            return static_cast<String*>(own);
        return static_cast<CharacterDataSideRecord*>(wrapperRecord())->data;
    }
    // Replaces the whole data (the ranges in the node go to its start),
    // marks the frames for rebuilding and tells every ancestor (style and
    // script elements react to their text changing).
    void setData(String*);
    // The parser's merge of adjacent text: stores without any notification.
    void setDataWithoutNotification(String* data) { storeData(data ? data : String::emptyString); }
    // The number of UTF-16 code units of the data.
    unsigned length() const;
    // The editing operations throw IndexSizeError (1) for an offset beyond
    // the length; counts reaching past the end are clamped.
    String* substringData(uint64_t offset, uint64_t count) const;
    void appendData(String*);
    void insertData(uint64_t offset, String*);
    void deleteData(uint64_t offset, uint64_t count);
    void replaceData(uint64_t offset, uint64_t count, String*);

protected:
    CharacterData(Document*, String* data);

private:
    // Checks the offset and clamps the count.
    void checkRange(uint64_t offset, uint64_t& count) const;
    // Stores the data, with its mutation record, the frames and ancestors
    // told (the ranges are the caller's).
    void storeReplacedData(String*);
    // Keeps data (never null) in the word or the record.
    void storeData(String* data)
    {
        if (NodeSideRecord* record = static_cast<NodeSideRecord*>(wrapperRecord()))
            static_cast<CharacterDataSideRecord*>(record)->data = data;
        else
            setOwnValue(data);
    }
};

} // namespace Quendril
