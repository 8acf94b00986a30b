/*
 * Ties a plug-in instance's id to this object and passes synchronous calls to the plug-in. A
 * handler does not return its answer: it calls back through the adapter into SetSyncReply, which
 * stores text and possibly a buffer here for the caller to collect. The owning Extension must
 * outlive the instance, since its callbacks are read up to the destructor.
 */
#include "binding/deviceapi/ExtensionInstance.h"

#include "binding/deviceapi/DeviceAPILog.h"
#include "binding/deviceapi/Extension.h"
#include "binding/deviceapi/ExtensionAdapter.h"
#include "binding/deviceapi/PostMessageListener.h"

#include <cstdlib>

namespace zeph {
namespace xwalk {

namespace {

constexpr const char* kInstanceFile = "Extension";

} // namespace

ExtensionInstance::ExtensionInstance(Extension* owner, XW_Instance id)
    : extension(owner)
    , xwInstance(id)
{
    DEVICEAPI_LOG_IN(4, kInstanceFile, "ExtensionInstance", "Enter: name: %s", extension->name.c_str());
    // Registered before the callback, so the plug-in can already use the id there, for example to
    // attach its instance data.
    ExtensionAdapter::GetInstance().RegisterInstance(this);
    if (extension->createdInstanceCallback)
        extension->createdInstanceCallback(xwInstance);
}

ExtensionInstance::~ExtensionInstance()
{
    DEVICEAPI_LOG_IN(4, kInstanceFile, "~ExtensionInstance", "Enter");
    // The id still resolves during this callback, so the plug-in can fetch its instance data; it
    // is removed afterwards.
    if (extension->destroyedInstanceCallback)
        extension->destroyedInstanceCallback(xwInstance);
    ExtensionAdapter::GetInstance().UnregisterInstance(this);
    free(syncReplyBuffer);
}

void ExtensionInstance::HandleSyncMessage(const std::string& message)
{
    if (!extension->handleSyncMessageCallback)
        return;
    // Cleared first, so a handler that sets no reply leaves an empty text and not the previous
    // answer.
    syncReply.clear();
    extension->handleSyncMessageCallback(xwInstance, message.c_str());
}

void ExtensionInstance::HandleSyncData(const std::string& message, uint8_t* buffer, size_t length)
{
    if (!extension->handleSyncDataCallback)
        return;
    syncReply.clear();
    free(syncReplyBuffer);
    syncReplyBuffer = nullptr;
    syncReplyBufferLength = 0;
    extension->handleSyncDataCallback(xwInstance, message.c_str(), buffer, length);
}

void ExtensionInstance::SetSyncReply(const std::string& reply) { syncReply = reply; }

void ExtensionInstance::SetSyncReply(const std::string& reply, uint8_t* buffer, size_t length)
{
    syncReply = reply;
    // Passing the buffer already held keeps it; freeing it would leave the stored pointer
    // dangling.
    if (syncReplyBuffer != buffer)
        free(syncReplyBuffer);
    syncReplyBuffer = buffer;
    // A null buffer has length 0 whatever the caller passed: null with 16 stores 0.
    syncReplyBufferLength = buffer ? length : 0;
}

uint8_t* ExtensionInstance::takeSyncReplyBuffer(size_t* length)
{
    uint8_t* buffer = syncReplyBuffer;
    *length = syncReplyBufferLength;
    // Forgetting the buffer here keeps the destructor from freeing memory the caller now owns.
    syncReplyBuffer = nullptr;
    syncReplyBufferLength = 0;
    return buffer;
}

void ExtensionInstance::PostMessageToJS(const std::string& message)
{
    if (postMessageListener)
        postMessageListener->PostMessageToJS(message);
}

void ExtensionInstance::PostDataToJS(const std::string&, uint8_t*, size_t) { }

} // namespace xwalk
} // namespace zeph
