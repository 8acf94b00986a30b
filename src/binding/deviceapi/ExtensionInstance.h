// One plug-in instance in one JavaScript context: its id, the plug-in's
// own data, the reply of the last synchronous call and the listener that
// receives its messages. Its id is registered with the adapter from
// construction to destruction, and the plug-in hears of both through its
// callbacks. Engine thread.
#pragma once

#include "binding/deviceapi/XWalkExtensionInterface.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zeph {
namespace xwalk {

class Extension;
class PostMessageListener;

class ExtensionInstance {
public:
    ExtensionInstance(Extension*, XW_Instance);
    virtual ~ExtensionInstance();

    // The plug-in's synchronous handlers; without one nothing happens and
    // the reply keeps its old text.
    void HandleSyncMessage(const std::string& message);
    void HandleSyncData(const std::string& message, uint8_t* buffer, size_t length);
    void SetSyncReply(const std::string& reply);
    // Takes the buffer (from malloc); a buffer still held is freed first.
    void SetSyncReply(const std::string& reply, uint8_t* buffer, size_t length);
    // Hands the reply buffer over to the caller, who frees it.
    uint8_t* takeSyncReplyBuffer(size_t* length);
    // To the listener when there is one, else dropped.
    void PostMessageToJS(const std::string& message);
    // Nothing receives posted data: it is dropped.
    void PostDataToJS(const std::string& message, uint8_t* buffer, size_t length);

    Extension* extension;
    XW_Instance xwInstance;
    void* instanceData { nullptr };
    std::string syncReply;
    uint8_t* syncReplyBuffer { nullptr };
    size_t syncReplyBufferLength { 0 };
    PostMessageListener* postMessageListener { nullptr };
};

} // namespace xwalk
} // namespace zeph
