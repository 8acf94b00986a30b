// The device plug-in of the tests, built as the "utils" plug-in (the page's
// `xwalk`) and, with TEST_PLUGIN_NAME set, as "corra" or "application",
// whose scripts only name themselves (and the application's sets
// corra.ApplicationControl). Its synchronous messages:
//   "echo:T"    replies T
//   "later:T"   posts T back from a thread of its own, replies nothing
//   "spam:N"    posts N messages from a thread of its own
//   "stored"    replies nothing (the page sees the previous reply kept)
// and its synchronous data: replies "n=<length>:<bytes in hex>" with a
// reply buffer holding the bytes reversed, not NUL-terminated.
#include "binding/deviceapi/XWalkExtensionInterface.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const XW_CoreInterface_1* core;
const XW_MessagingInterface_1* messaging;
const XW_InternalSyncMessagingInterface_1* syncMessaging;
const XW_InternalDataInterface_1* data;
std::mutex threadsMutex;
std::vector<std::thread> threads;
std::atomic<int> liveInstances { 0 };
std::atomic<int> created { 0 };

#ifndef TEST_PLUGIN_NAME
#define TEST_PLUGIN_NAME "utils"
#endif

const char* const pluginName = TEST_PLUGIN_NAME;

const char* const namingApi = R"JS(
exports.kind = extension.internal.sendSyncMessage('echo:' + 'named');
if (typeof corra === 'object' && corra.kind === 'named')
    corra.ApplicationControl = 'control';
)JS";

const char* const utilsApi = R"JS(
exports.echo = function(text) { return extension.internal.sendSyncMessage('echo:' + text); };
exports.later = function(text) { return extension.internal.sendSyncMessage('later:' + text); };
exports.spam = function(count) { return extension.internal.sendSyncMessage('spam:' + count); };
exports.stored = function() { return extension.internal.sendSyncMessage('stored'); };
exports.listen = function(listener) { return extension.setMessageListener(listener); };
exports.data = function() { return extension.sendSyncData.apply(extension, arguments); };
exports.chunk = function() { return extension.receiveChunkData.apply(extension, arguments); };
exports.hasPlainSyncMessage = 'sendSyncMessage' in extension;
exports.extension = extension;
)JS";

void startThread(XW_Instance instance, std::vector<std::string> messages)
{
    std::lock_guard<std::mutex> lock(threadsMutex);
    threads.emplace_back([instance, messages] {
        for (const std::string& message : messages)
            messaging->PostMessage(instance, message.c_str());
    });
}

void handleSyncMessage(XW_Instance instance, const char* message)
{
    std::string text(message);
    if (text.compare(0, 5, "echo:") == 0) {
        syncMessaging->SetSyncReply(instance, text.c_str() + 5);
    } else if (text.compare(0, 6, "later:") == 0) {
        startThread(instance, { text.substr(6) });
    } else if (text.compare(0, 5, "spam:") == 0) {
        std::vector<std::string> messages;
        int count = atoi(text.c_str() + 5);
        for (int i = 0; i < count; ++i)
            messages.push_back("m" + std::to_string(i));
        startThread(instance, messages);
        syncMessaging->SetSyncReply(instance, "started");
    }
}

void handleSyncData(XW_Instance instance, const char* message, uint8_t* buffer, size_t length)
{
    std::string reply = std::string(message) + " n=" + std::to_string(length) + ":";
    char hex[3];
    for (size_t i = 0; i < length; ++i) {
        snprintf(hex, sizeof(hex), "%02x", buffer[i]);
        reply += hex;
    }
    auto* reversed = static_cast<uint8_t*>(malloc(length ? length : 1));
    for (size_t i = 0; i < length; ++i)
        reversed[i] = buffer[length - 1 - i];
    data->SetSyncReply(instance, reply.c_str(), reversed, length);
}

void instanceCreated(XW_Instance) { ++liveInstances; ++created; }
void instanceDestroyed(XW_Instance instance)
{
    --liveInstances;
    // A post from the destroyed-instance callback finds no page any more.
    messaging->PostMessage(instance, "bye");
}

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t XW_Initialize(XW_Extension extension, XW_GetInterface get)
{
    core = static_cast<const XW_CoreInterface_1*>(get(XW_CORE_INTERFACE_1));
    messaging = static_cast<const XW_MessagingInterface_1*>(get(XW_MESSAGING_INTERFACE_1));
    syncMessaging = static_cast<const XW_InternalSyncMessagingInterface_1*>(get(XW_INTERNAL_SYNC_MESSAGING_INTERFACE_1));
    data = static_cast<const XW_InternalDataInterface_1*>(get(XW_INTERNAL_DATA_INTERFACE_1));
    if (!core || !messaging || !syncMessaging || !data)
        return 1;
    core->SetExtensionName(extension, pluginName);
    core->SetJavaScriptAPI(extension, std::string(pluginName) == "utils" ? utilsApi : namingApi);
    core->RegisterInstanceCallbacks(extension, instanceCreated, instanceDestroyed);
    syncMessaging->Register(extension, handleSyncMessage);
    data->RegisterSync(extension, handleSyncData);
    return 0;
}

// For the tests: waits for the posting threads.
extern "C" __attribute__((visibility("default"))) void testPluginJoinThreads()
{
    std::vector<std::thread> joining;
    {
        std::lock_guard<std::mutex> lock(threadsMutex);
        joining.swap(threads);
    }
    for (std::thread& thread : joining)
        thread.join();
}

extern "C" __attribute__((visibility("default"))) int testPluginLiveInstances() { return liveInstances; }
extern "C" __attribute__((visibility("default"))) int testPluginCreatedInstances() { return created; }
