// The script side of the device plug-ins: the lazy globals `corra` and
// `xwalk`, the sub-APIs on `corra`, loading a plug-in's JavaScript API into
// a context through a fixed wrapper function, and the extension object the
// API text talks to its plug-in through.
#include "binding/deviceapi/ExtensionManagerInstance.h"

#include "binding/deviceapi/DeviceAPILog.h"
#include "binding/deviceapi/DevicePluginDirectory.h"
#include "binding/deviceapi/ESPostMessageListener.h"
#include "binding/deviceapi/Extension.h"
#include "binding/deviceapi/ExtensionAdapter.h"
#include "binding/deviceapi/ExtensionInstance.h"
#include "binding/deviceapi/ExtensionManager.h"
#include "kestrone/Evaluator.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/ScriptRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"
#include "platform/logging/Logging.h"

#include <cstdlib>
#include <cstring>
#include <gc.h>
#include <memory>

namespace DeviceAPI {

namespace {

using Kestrone::ExecutionStateRef;
using Kestrone::ObjectRef;
using Kestrone::StringRef;
using Kestrone::ValueRef;

constexpr const char* kLoaderFile = "CorraDeviceAPILoaderForKestrone";
constexpr int kInfo = 4;
constexpr int kWarn = 5;
constexpr int kError = 6;
// The most bytes sendSyncData copies for a plug-in.
constexpr double kMaxSyncDataLength = 16.0 * 1024 * 1024;

// Returned by reference so that setPluginLibraryDirectory can assign through it. The value starts
// as the build-time directory and is shared by the whole process, not kept per context.
std::string& configuredDirectory()
{
    // Allocated once and never deleted, so no destructor runs at exit and references to it stay
    // valid during static teardown.
    static std::string* directory = new std::string(VEXA_DEVICE_PLUGIN_LIBDIR);
    return *directory;
}

Kestrone::AtomicStringRef* atom(Kestrone::ContextRef* context, const char* text)
{
    return Kestrone::AtomicStringRef::create(context, text);
}

ValueRef* key(Kestrone::AtomicStringRef* name) { return name->string(); }

// toString follows the ECMAScript conversion: an object argument can run script here and a Symbol
// throws, so call this only inside a running execution.
std::string utf8Of(ExecutionStateRef* state, ValueRef* value) { return value->toString(state)->toStdUTF8String(); }

// The context's state; every getter and method of a live context has one.
ExtensionManagerInstance* stateOf(ExecutionStateRef* state) { return ExtensionManagerInstance::get(state->context()); }

// ECMAScript number to an unsigned integer: truncated toward zero,
// negative numbers and NaN 0, numbers from 2^bits on the maximum.
uint32_t saturatingUint32(double number)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also gives
    // 0. Converting NaN or a number of -1 or below to an unsigned type would be undefined in C++.
    if (!(number > 0))
        return 0;
    // The limit is 2^32, not UINT32_MAX: 4294967295.5 is below it and truncates to 4294967295,
    // while 4294967296 would not fit and gives the maximum.
    return number >= 4294967296.0 ? UINT32_MAX : static_cast<uint32_t>(number);
}

uint64_t saturatingUint64(double number)
{
    if (!(number > 0))
        return 0;
    // The limit is 2^64, which a double holds exactly. UINT64_MAX itself has no exact double and
    // would round up to this same number.
    return number >= 18446744073709551616.0 ? UINT64_MAX : static_cast<uint64_t>(number);
}

// Logs the arguments as text. The conversion runs in an execution of its own, so an argument whose
// toString throws ends the logging and not the method that was called.
void printArguments(ExtensionManagerInstance* manager, size_t argc, ValueRef** argv)
{
    DEVICEAPI_LOG(kInfo, kLoaderFile, "printing %zu arguments", argc);
    // The unary plus turns the captureless lambda into a plain function pointer. It can capture
    // nothing, so what it needs travels as the trailing arguments of execute; the other execute
    // calls below work the same way.
    Kestrone::Evaluator::execute(
        manager->context,
        +[](ExecutionStateRef* state, size_t count, ValueRef** values) -> ValueRef* {
            for (size_t i = 0; i < count; ++i)
                DEVICEAPI_LOG_IN(kInfo, kLoaderFile, "printArguments", "argument %zu : %s", i,
                    utf8Of(state, values[i]).c_str());
            return ValueRef::createUndefined();
        },
        argc, argv);
}

// The start of every extension-object method: its entry line, the
// arguments, then the instance behind the this value (null for none).
zeph::xwalk::ExtensionInstance* enterMethod(ExecutionStateRef* state, ValueRef* thisValue, size_t argc,
    ValueRef** argv, int priority, const char* function, const char* entryLine)
{
    DEVICEAPI_LOG_IN(priority, kLoaderFile, function, "%s", entryLine);
    ExtensionManagerInstance* manager = stateOf(state);
    if (!manager)
        return nullptr;
    // The arguments are logged before the instance is looked up, so a call on a wrong this value
    // still shows up in the log with what it was given.
    printArguments(manager, argc, argv);
    return manager->getExtensionInstance(thisValue);
}

// Shared body of the four message methods that have no implementation: it logs the call and its
// arguments at error priority, ignores the instance and returns undefined, so the API text sees no
// exception.
ValueRef* unimplementedMethod(ExecutionStateRef* state, ValueRef* thisValue, size_t argc, ValueRef** argv,
    const char* function, const char* entryLine)
{
    enterMethod(state, thisValue, argc, argv, kError, function, entryLine);
    QUENDRIL_LOG_WARN("UNIMPLEMENTED! ");
    return ValueRef::createUndefined();
}

ValueRef* postMessageMethod(ExecutionStateRef* state, ValueRef* thisValue, size_t argc, ValueRef** argv, bool)
{
    return unimplementedMethod(state, thisValue, argc, argv, "postMessage", "Error: extension.postMessage UNIMPLEMENTED");
}

ValueRef* sendRuntimeMessageMethod(ExecutionStateRef* state, ValueRef* thisValue, size_t argc, ValueRef** argv, bool)
{
    return unimplementedMethod(
        state, thisValue, argc, argv, "sendRuntimeMessage", "Error: extension.sendRuntimeMessage UNIMPLEMENTED");
}

ValueRef* sendRuntimeAsyncMessageMethod(ExecutionStateRef* state, ValueRef* thisValue, size_t argc, ValueRef** argv, bool)
{
    return unimplementedMethod(state, thisValue, argc, argv, "sendRuntimeAsyncMessage",
        "Error: extension.sendRuntimeAsyncMessage UNIMPLEMENTED");
}

ValueRef* sendRuntimeSyncMessageMethod(ExecutionStateRef* state, ValueRef* thisValue, size_t argc, ValueRef** argv, bool)
{
    return unimplementedMethod(state, thisValue, argc, argv, "sendRuntimeSyncMessage",
        "Error: extension.sendRuntimeSyncMessage UNIMPLEMENTED");
}

// Hands one text message to the plug-in and returns its reply in the same call. False means the
// call was refused (no instance, or not exactly one argument), null means the plug-in left an
// empty reply.
ValueRef* sendSyncMessageMethod(ExecutionStateRef* state, ValueRef* thisValue, size_t argc, ValueRef** argv, bool)
{
    zeph::xwalk::ExtensionInstance* instance
        = enterMethod(state, thisValue, argc, argv, kInfo, "sendSyncMessage", "extension.sendSyncMessage");
    if (!instance || argc != 1)
        return ValueRef::createBoolean(false);
    // The plug-in's answer is not a return value: it is read from the instance's syncReply once
    // this call is back.
    instance->HandleSyncMessage(utf8Of(state, argv[0]));
    std::string reply = instance->syncReply;
    DEVICEAPI_LOG(kInfo, kLoaderFile, "extension.sendSyncMessage Done with reply %s", reply.c_str());
    if (reply.empty())
        return ValueRef::createNull();
    return StringRef::createFromUTF8(reply.data(), reply.size());
}

// Buffers exchanged with plug-ins and the chunk store are released with free, matching the malloc
// below, so the default delete of unique_ptr must not be used on them.
struct FreeDeleter {
    void operator()(uint8_t* buffer) const { free(buffer); }
};
using MallocBuffer = std::unique_ptr<uint8_t, FreeDeleter>;

// Like sendSyncMessage, but with bytes beside the message. An object is read as an array of
// numbers, a string is sent as its UTF-8 bytes, and other values give a null buffer of length 0.
// The result is an object with the reply text and, when the plug-in also answered with bytes, a
// chunk_id that receiveChunkData exchanges for them.
ValueRef* sendSyncDataMethod(ExecutionStateRef* state, ValueRef* thisValue, size_t argc, ValueRef** argv, bool)
{
    zeph::xwalk::ExtensionInstance* instance
        = enterMethod(state, thisValue, argc, argv, kInfo, "sendSyncData", "extension.sendSyncData");
    if (!instance || !argc)
        return ValueRef::createBoolean(false);
    ExtensionManagerInstance* manager = stateOf(state);
    MallocBuffer bytes;
    std::string text;
    uint8_t* buffer = nullptr;
    size_t length = 0;
    ValueRef* data = argc >= 2 ? argv[1] : ValueRef::createUndefined();
    if (data->isObject()) {
        ObjectRef* object = data->toObject(state);
        // toLength yields an integer from 0 to 2^53 - 1, with NaN and negative lengths becoming 0,
        // so after the limit check the cast to size_t loses nothing.
        double count = object->get(state, atom(state->context(), "length")->string())->toLength(state);
        // Checked before allocating, because script chooses the length freely. Exactly 16777216
        // bytes still pass; one more is refused with false.
        if (count > kMaxSyncDataLength) {
            DEVICEAPI_LOG(kError, kLoaderFile, "Error: data of %.0f bytes is over the limit", count);
            return ValueRef::createBoolean(false);
        }
        length = static_cast<size_t>(count);
        // At least one byte is requested, since malloc(0) may return null and an empty array would
        // then be mistaken for a failed allocation.
        bytes.reset(static_cast<uint8_t*>(malloc(length ? length : 1)));
        if (!bytes) {
            DEVICEAPI_LOG(kError, kLoaderFile, "Error: no memory for %zu bytes", length);
            return ValueRef::createBoolean(false);
        }
        buffer = bytes.get();
        for (size_t i = 0; i < length; ++i) {
            // Reading and converting an element can run script. The buffer is filled from the
            // length read earlier, so an array that shrinks meanwhile yields undefined elements,
            // which become NaN and then 0.
            double number = object->get(state, ValueRef::createUint64(i))->toNumber(state);
            // Saturates first and then keeps the low byte: 300 becomes 44, -1 becomes 0 (not 255
            // as in a Uint8Array), and anything from 2^32 on becomes 255.
            buffer[i] = static_cast<uint8_t>(saturatingUint32(number) & 0xff);
        }
    } else if (data->isString()) {
        // The string lives in the function's scope because buffer points into it until
        // HandleSyncData has returned. An empty string gives a non-null buffer with length 0.
        text = data->asString()->toStdUTF8String();
        buffer = reinterpret_cast<uint8_t*>(&text[0]);
        length = text.size();
    }
    std::string message = utf8Of(state, argv[0]);
    instance->HandleSyncData(message, buffer, length);
    std::string reply = instance->syncReply;
    size_t replyLength = 0;
    // Taken before the empty-reply check on purpose: if the reply text is empty, the bytes are
    // freed on return instead of staying with the instance.
    MallocBuffer replyBuffer(instance->takeSyncReplyBuffer(&replyLength));
    if (reply.empty())
        return ValueRef::createNull();
    ObjectRef* result = ObjectRef::create(state);
    result->defineDataProperty(state, key(manager->names->reply), StringRef::createFromUTF8(reply.data(), reply.size()),
        true, true, true);
    if (replyBuffer || replyLength) {
        // release passes ownership to the manager's chunk store, so the bytes outlive this call
        // and wait under the id until script asks for them.
        uint64_t id = manager->addChunk(replyBuffer.release(), replyLength);
        result->defineDataProperty(state, key(manager->names->chunkId), ValueRef::createUint64(id), true, true, true);
    }
    return result;
}

// Sets, replaces or clears the function that receives the plug-in's messages. It returns true when
// the listener was changed and false when the call was refused, in which case the current listener
// stays.
ValueRef* setMessageListenerMethod(ExecutionStateRef* state, ValueRef* thisValue, size_t argc, ValueRef** argv, bool)
{
    zeph::xwalk::ExtensionInstance* instance
        = enterMethod(state, thisValue, argc, argv, kInfo, "setMessageListener", "extension.setMessageListener");
    if (!instance || argc != 1) {
        DEVICEAPI_LOG(kError, kLoaderFile, "Error: extensionInstance == nullptr");
        return ValueRef::createBoolean(false);
    }
    ValueRef* listener = argv[0];
    // Only undefined clears the listener. Null is not callable, so it falls through to the refusal
    // below and leaves the old listener in place.
    if (listener->isUndefined()) {
        DEVICEAPI_LOG(kError, kLoaderFile, "Error: listenerValue == undefined");
        instance->postMessageListener = nullptr;
        return ValueRef::createBoolean(true);
    }
    if (!listener->isCallable()) {
        DEVICEAPI_LOG(kError, kLoaderFile, "Error: Invalid message listener.");
        return ValueRef::createBoolean(false);
    }
    auto* created = new ESPostMessageListener(state->context(), listener->asObject());
    // The instance keeps only a pointer to the current listener, while the manager is told of each
    // one created. Replacing or clearing a listener does not delete the earlier object here.
    stateOf(state)->addListener(created);
    instance->postMessageListener = created;
    return ValueRef::createBoolean(true);
}

// Second half of the exchange begun by sendSyncData: the chunk_id from its result is turned back
// into data. The type "octet" gives an array of byte values, any other type a string, and an id
// without a buffer gives null.
ValueRef* receiveChunkDataMethod(ExecutionStateRef* state, ValueRef* thisValue, size_t argc, ValueRef** argv, bool)
{
    zeph::xwalk::ExtensionInstance* instance
        = enterMethod(state, thisValue, argc, argv, kError, "receiveChunkData", "Error: extension.receiveChunkData");
    if (!instance || !argc)
        return ValueRef::createBoolean(false);
    ExtensionManagerInstance* manager = stateOf(state);
    // The id comes back from script as an ordinary value, so it is converted as a number: "7"
    // gives 7, while NaN or a negative number gives 0.
    uint64_t id = saturatingUint64(argv[0]->toNumber(state));
    std::pair<uint8_t*, size_t> chunk = manager->getChunk(id);
    // The buffer is owned from here on, so each return below frees it. What script receives is a
    // copy of the bytes.
    MallocBuffer buffer(chunk.first);
    if (!buffer)
        return ValueRef::createNull();
    ValueRef* type = argc >= 2 ? argv[1] : ValueRef::createUndefined();
    // A missing type converts to the text "undefined", which is not "octet", so the chunk is read
    // as text by default.
    std::string kind = utf8Of(state, type);
    if (kind == "octet") {
        ObjectRef* array = Kestrone::ArrayObjectRef::create(state);
        for (size_t i = 0; i < chunk.second; ++i)
            array->set(state, ValueRef::createUint64(i), ValueRef::createInt32(buffer.get()[i]));
        return array;
    }
    // The text ends at its first NUL byte or at the buffer's end.
    const char* characters = reinterpret_cast<const char*>(buffer.get());
    // The search is bounded by the chunk's size, as the bytes need not end in a NUL. The bytes
    // 'a', 'b', 0, 'c' give "ab"; without a NUL the whole chunk is used.
    const void* nul = memchr(characters, 0, chunk.second);
    size_t textLength = nul ? static_cast<size_t>(static_cast<const char*>(nul) - characters) : chunk.second;
    return StringRef::createFromUTF8(characters, textLength);
}

// Defines the result of a sub-API's load on the receiver as a read-only
// data property; where the property cannot be redefined (the accessor on
// the global object or on `corra`) this fails silently.
void pinProperty(ExecutionStateRef* state, ValueRef* thisValue, const char* name, ValueRef* value)
{
    // The nested execution keeps a failure here, such as a receiver that cannot become an object,
    // away from the getter, which still returns the exports.
    Kestrone::Evaluator::execute(
        state->context(),
        +[](ExecutionStateRef* inner, ValueRef* receiver, const char* property, ValueRef* exports) -> ValueRef* {
            receiver->toObject(inner)->defineDataProperty(
                inner, atom(inner->context(), property)->string(), exports, false, true, false);
            return ValueRef::createUndefined();
        },
        thisValue, name, value);
}

// Loads the "utils" plug-in the first time script reads `xwalk` and answers later reads from the
// manager's cache.
ValueRef* xwalkGetter(ExecutionStateRef* state, ValueRef* thisValue, size_t, ValueRef**, bool)
{
    DEVICEAPI_LOG(kInfo, kLoaderFile, "xwalkGetter Enter");
    ExtensionManagerInstance* manager = stateOf(state);
    if (!manager)
        return ValueRef::createUndefined();
    // A null cache means loading was never tried. Undefined is a cached answer as well, so a
    // plug-in that failed to load is not tried again in this context.
    if (manager->xwalkObject)
        return manager->xwalkObject;
    DEVICEAPI_LOG(kInfo, kLoaderFile, "Loading plugin for xwalk.utils");
    // Must come before the load, because createExtensionObject names its methods with these
    // strings. `xwalk` may be read before `corra`, so both getters make this call.
    initializeLazyStrings(manager->names);
    // Filled in before loading so that plug-in script reading `xwalk` while it is being loaded
    // gets undefined instead of starting the same load again.
    manager->xwalkObject = ValueRef::createUndefined();
    ValueRef* exports = manager->initializeExtensionInstance("utils");
    manager->xwalkObject = exports;
    if (exports->isObject())
        pinProperty(state, thisValue, "xwalk", exports);
    return exports;
}

// "application" and "messageport" on the `corra` object.
ValueRef* subAPIGetter(ExecutionStateRef* state, ValueRef* thisValue, const char* name, ValueRef* ExtensionManagerInstance::*cache)
{
    ExtensionManagerInstance* manager = stateOf(state);
    if (!manager)
        return ValueRef::createUndefined();
    // The member pointer selects which field of the manager is the cache, so both sub-APIs share
    // this code. The lazy strings are not initialised here, because these getters are installed by
    // corraGetter, which has already done it.
    if (manager->*cache)
        return manager->*cache;
    DEVICEAPI_LOG(kInfo, kLoaderFile, "Loading plugin for %s", name);
    // Marks the load as begun, so a plug-in that reads its own sub-API while loading gets
    // undefined rather than recursing.
    manager->*cache = ValueRef::createUndefined();
    ValueRef* exports = manager->initializeExtensionInstance(name);
    manager->*cache = exports;
    if (exports->isObject())
        pinProperty(state, thisValue, name, exports);
    return exports;
}

ValueRef* applicationGetter(ExecutionStateRef* state, ValueRef* thisValue, size_t, ValueRef**, bool)
{
    return subAPIGetter(state, thisValue, "application", &ExtensionManagerInstance::applicationObject);
}

ValueRef* messageportGetter(ExecutionStateRef* state, ValueRef* thisValue, size_t, ValueRef**, bool)
{
    return subAPIGetter(state, thisValue, "messageport", &ExtensionManagerInstance::messageportObject);
}

// The record behind "ApplicationControl" or "ApplicationControlData": the
// value the application plug-in's script stores there.
struct ControlRecord : Kestrone::NativeDataAccessorPropertyData {
    ValueRef* storedValue;
    // Kept as a bare pointer and used only for logging, so it must be a string that outlives the
    // record, such as the literals passed by corraGetter.
    const char* name;
};

// On the first read, makes sure the application plug-in has run, then returns what its script
// assigned to this property. Without a manager it can load nothing and returns the stored value as
// it is.
ValueRef* controlGetter(ExecutionStateRef* state, ObjectRef*, ValueRef*, Kestrone::NativeDataAccessorPropertyData* data)
{
    auto* record = static_cast<ControlRecord*>(data);
    ExtensionManagerInstance* manager = stateOf(state);
    if (!manager)
        return record->storedValue;
    // The record's address decides which cache applies: the manager keeps both records, and any
    // record other than applicationControlData is taken to be the second one.
    ValueRef*& cache = record == manager->applicationControlData ? manager->applicationControlValue
                                                                  : manager->applicationControlDataValue;
    if (cache)
        return cache;
    DEVICEAPI_LOG(kInfo, kLoaderFile, "Loading plugin for %s", record->name);
    // Set before the load below, so that application script reading this property while it runs
    // gets undefined and does not come back in here.
    cache = ValueRef::createUndefined();
    // The value read is dropped; the read matters for its effect. It goes through
    // applicationGetter, whose plug-in script assigns to this property and so reaches
    // controlSetter, which fills storedValue. If the application plug-in is already loaded, its
    // cached object is returned and storedValue stands as it was.
    if (manager->corraObject && manager->corraObject->isObject())
        manager->corraObject->toObject(state)->get(state, atom(state->context(), "application")->string());
    cache = record->storedValue;
    return cache;
}

// The receiver and property name are ignored, since the record passed by the engine already
// identifies which of the two properties is written.
bool controlSetter(ExecutionStateRef*, ObjectRef*, ValueRef*, Kestrone::NativeDataAccessorPropertyData* data, ValueRef* value)
{
    static_cast<ControlRecord*>(data)->storedValue = value;
    return true;
}

ControlRecord* createControlRecord(const char* name)
{
    // Collector memory, so that the script value held in the record is seen by the collector. No
    // constructor runs, which is why each field is assigned by hand; a new field needs its own
    // line here.
    auto* record = static_cast<ControlRecord*>(GC_MALLOC(sizeof(ControlRecord)));
    if (!record)
        return nullptr;
    record->isWritable = true;
    record->isEnumerable = true;
    record->isConfigurable = true;
    record->getter = controlGetter;
    record->setter = controlSetter;
    record->storedValue = ValueRef::createUndefined();
    record->name = name;
    return record;
}

// An accessor with a getter only, enumerable and not configurable; the
// getter is a native function named like the property.
void defineGetterOnly(ExecutionStateRef* state, ObjectRef* target, Kestrone::AtomicStringRef* propertyName,
    Kestrone::FunctionObjectRef::NativeFunctionPointer getter)
{
    // The engine's descriptor flags: 4 enumerable (configurable, 8, absent).
    Kestrone::AccessorPropertyDescriptor descriptor {
        Kestrone::FunctionObjectRef::create(
            state, Kestrone::FunctionObjectRef::NativeFunctionInfo(propertyName, getter, 0, true, false)),
        nullptr,
        4u,
    };
    target->defineAccessorProperty(state, propertyName->string(), descriptor);
}

// Loads the "corra" plug-in the first time script reads `corra`, then adds the sub-API properties
// to the object it exported. Those are getters too, so reading `corra` alone does not load the
// application or messageport plug-in.
ValueRef* corraGetter(ExecutionStateRef* state, ValueRef*, size_t, ValueRef**, bool)
{
    DEVICEAPI_LOG(kInfo, kLoaderFile, "Enter");
    ExtensionManagerInstance* manager = stateOf(state);
    if (!manager)
        return ValueRef::createUndefined();
    if (manager->corraObject)
        return manager->corraObject;
    initializeLazyStrings(manager->names);
    // Guards against recursion as in xwalkGetter: plug-in script reading `corra` during its own
    // load sees undefined.
    manager->corraObject = ValueRef::createUndefined();
    ValueRef* exports = manager->initializeExtensionInstance("corra");
    // Stored before the properties are added, since controlGetter reaches the application plug-in
    // through corraObject. A failed load is cached too, and then no sub-APIs are defined.
    manager->corraObject = exports;
    if (!exports->isObject())
        return exports;
    ObjectRef* corra = exports->asObject();
    Kestrone::Evaluator::execute(
        state->context(),
        +[](ExecutionStateRef* inner, ObjectRef* target, ExtensionManagerInstance* owner) -> ValueRef* {
            defineGetterOnly(inner, target, atom(inner->context(), "application"), applicationGetter);
            defineGetterOnly(inner, target, atom(inner->context(), "messageport"), messageportGetter);
            // The manager must hold the records before the properties can be read, because
            // controlGetter compares addresses with them. If an allocation fails, the property
            // concerned is left out.
            owner->applicationControlData = createControlRecord("ApplicationControl");
            owner->applicationControlDataData = createControlRecord("ApplicationControlData");
            if (owner->applicationControlData)
                target->defineNativeDataAccessorProperty(
                    inner, atom(inner->context(), "ApplicationControl")->string(), owner->applicationControlData);
            if (owner->applicationControlDataData)
                target->defineNativeDataAccessorProperty(inner,
                    atom(inner->context(), "ApplicationControlData")->string(), owner->applicationControlDataData);
            return ValueRef::createUndefined();
        },
        corra, manager);
    return exports;
}

Kestrone::FunctionObjectRef* method(ExecutionStateRef* state, Kestrone::AtomicStringRef* name,
    Kestrone::FunctionObjectRef::NativeFunctionPointer callback)
{
    return Kestrone::FunctionObjectRef::create(
        state, Kestrone::FunctionObjectRef::NativeFunctionInfo(name, callback, 0, true, true));
}

} // namespace

// Interns just the two names that the globals need, so a context that never touches the device
// APIs does not pay for the others.
void initializeEarlyStrings(LoaderNames* names)
{
    DEVICEAPI_LOG(kInfo, kLoaderFile, "Enter");
    names->corra = atom(names->context, "corra");
    names->xwalk = atom(names->context, "xwalk");
}

// Interns the names used by the extension objects and their results. Repeated calls return at
// once; the flag is set last, after each name is in place.
void initializeLazyStrings(LoaderNames* names)
{
    if (names->lazyInitialized)
        return;
    Kestrone::ContextRef* context = names->context;
    names->postMessage = atom(context, "postMessage");
    names->sendSyncMessage = atom(context, "sendSyncMessage");
    names->sendSyncData = atom(context, "sendSyncData");
    names->sendRuntimeMessage = atom(context, "sendRuntimeMessage");
    names->sendRuntimeSyncMessage = atom(context, "sendRuntimeSyncMessage");
    names->sendRuntimeAsyncMessage = atom(context, "sendRuntimeAsyncMessage");
    names->setMessageListener = atom(context, "setMessageListener");
    names->receiveChunkData = atom(context, "receiveChunkData");
    names->reply = atom(context, "reply");
    names->chunkId = atom(context, "chunk_id");
    names->octet = atom(context, "octet");
    names->lazyInitialized = true;
}

const std::string& pluginLibraryDirectory() { return configuredDirectory(); }

// Accepts absolute paths only and leaves the old directory in place when it returns false. The
// change affects libraries looked up later; extensions already stored are found by name without
// using the path.
bool setPluginLibraryDirectory(const std::string& directory)
{
    if (directory.empty() || directory[0] != '/')
        return false;
    configuredDirectory() = directory;
    return true;
}

// Maps a plug-in name to its library file, or to an empty string when the name is not acceptable.
// For example "messageport" gives libcorra_messageport.so in the crosswalk folder, while
// "sensorservice" is one of the names with a file name of its own.
std::string pluginLibraryPath(const std::string& name)
{
    if (name.empty())
        return std::string();
    // Only ASCII letters, digits, '_' and '-' may appear. A name such as "../x" contains '.' and
    // '/', so it is refused and the result stays a file directly inside the folder.
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain)
            return std::string();
    }
    std::string folder = pluginLibraryDirectory() + "/corra-extensions-crosswalk/";
    if (name == "corra")
        return folder + "libcorra.so";
    if (name == "sensorservice")
        return folder + "libcorra_sensor.so";
    if (name == "halapis")
        return folder + "libhalapis.so";
    if (name == "sa")
        return folder + "libhalapis_sa.so";
    return folder + "libcorra_" + name + ".so";
}

// Returns the process-wide extension for a name, loading it on first use. Contexts share the
// extension, while each load into a context creates its own instance from it. Null means a bad
// name or a library that could not be initialised.
zeph::xwalk::Extension* getExtension(const char* name)
{
    DEVICEAPI_LOG(kInfo, kLoaderFile, "Enter");
    zeph::xwalk::ExtensionManager& manager = zeph::xwalk::ExtensionManager::GetInstance();
    if (zeph::xwalk::Extension* loaded = manager.find(name))
        return loaded;
    DEVICEAPI_LOG(kInfo, kLoaderFile, "Creating a new extension: %s", name);
    std::string path = pluginLibraryPath(name);
    if (path.empty()) {
        DEVICEAPI_LOG(kError, kLoaderFile, "Error: '%s' is not a plug-in name", name);
        return nullptr;
    }
    auto* extension = new zeph::xwalk::Extension(path);
    if (!extension->EnsureInitialized()) {
        DEVICEAPI_LOG(kInfo, kLoaderFile, "Cannot initialize extension %s", name);
        // Nothing is kept: a later request tries again.
        if (extension->xwExtension)
            zeph::xwalk::ExtensionAdapter::GetInstance().UnregisterExtension(extension);
        delete extension;
        return nullptr;
    }
    manager.RegisterExtension(extension);
    // Stored only after successful initialisation, so find does not return a half-loaded
    // extension.
    manager.store(name, extension);
    return extension;
}

// Creates a context's device state and defines the `corra` and `xwalk` getters on its global
// object. No plug-in is loaded here; that waits for the first read. Null means an allocation
// failed.
ExtensionManagerInstance* ExtensionManagerInstance::initialize(Kestrone::ContextRef* context, Quendril::MessageLoop* loop)
{
    DEVICEAPI_LOG(kInfo, kLoaderFile, "ExtensionManagerInstance Enter with context %p", static_cast<void*>(context));
    ExtensionManagerInstance* state = create(context, loop);
    if (!state)
        return nullptr;
    DEVICEAPI_LOG(kInfo, kLoaderFile, "new ExtensionManagerInstance %p", static_cast<void*>(state));
    // GC_MALLOC returns zeroed memory, and initializeLazyStrings relies on that: lazyInitialized
    // starts out false without being set here.
    auto* names = static_cast<LoaderNames*>(GC_MALLOC(sizeof(LoaderNames)));
    if (!names) {
        // The state lives in collector memory, so it is destroyed with an explicit destructor call
        // followed by GC_FREE; delete would hand the memory to the wrong allocator.
        state->~ExtensionManagerInstance();
        GC_FREE(state);
        return nullptr;
    }
    // Must be set first, since initializeEarlyStrings takes the context from names.
    names->context = context;
    state->names = names;
    initializeEarlyStrings(names);
    Kestrone::Evaluator::EvaluatorResult result = Kestrone::Evaluator::execute(
        context,
        +[](ExecutionStateRef* inner, LoaderNames* interned) -> ValueRef* {
            Kestrone::GlobalObjectRef* global = inner->context()->globalObject();
            defineGetterOnly(inner, global, interned->corra, corraGetter);
            defineGetterOnly(inner, global, interned->xwalk, xwalkGetter);
            return ValueRef::createUndefined();
        },
        names);
    // Not fatal: the failure is logged, and the state is still registered and returned.
    if (!result.isSuccessful())
        DEVICEAPI_LOG(kError, kLoaderFile, "Error: the device globals could not be defined");
    registerState(state);
    return state;
}

// Builds the object that the API text receives as `extension`. The lazy strings must already be
// initialised, as they supply the method names. The object works only once
// initializeExtensionInstance has entered it in instances.
ObjectRef* ExtensionManagerInstance::createExtensionObject(ExecutionStateRef* state)
{
    DEVICEAPI_LOG(kInfo, kLoaderFile, "<createExtensionObject>");
    ObjectRef* object = ObjectRef::create(state);
    struct Entry {
        Kestrone::AtomicStringRef* name;
        Kestrone::FunctionObjectRef::NativeFunctionPointer callback;
    };
    const Entry entries[] = {
        { names->postMessage, postMessageMethod },
        { names->sendSyncMessage, sendSyncMessageMethod },
        { names->sendSyncData, sendSyncDataMethod },
        { names->sendRuntimeMessage, sendRuntimeMessageMethod },
        { names->sendRuntimeAsyncMessage, sendRuntimeAsyncMessageMethod },
        { names->sendRuntimeSyncMessage, sendRuntimeSyncMessageMethod },
        { names->setMessageListener, setMessageListenerMethod },
        { names->receiveChunkData, receiveChunkDataMethod },
    };
    // The properties are configurable because the wrapper script moves sendSyncMessage elsewhere
    // and deletes it from this object.
    for (const Entry& entry : entries)
        object->defineDataProperty(state, key(entry.name), method(state, entry.name, entry.callback), true, true, true);
    DEVICEAPI_LOG(kInfo, kLoaderFile, "</createExtensionObject>");
    return object;
}

zeph::xwalk::ExtensionInstance* ExtensionManagerInstance::getExtensionInstance(ValueRef* thisValue)
{
    // toObject throws a TypeError for these two, so they are answered before the conversion.
    if (thisValue->isUndefinedOrNull())
        return nullptr;
    Kestrone::Evaluator::EvaluatorResult result = Kestrone::Evaluator::execute(
        context, +[](ExecutionStateRef* state, ValueRef* value) -> ValueRef* { return value->toObject(state); },
        thisValue);
    if (!result.isSuccessful() || !result.result->isObject())
        return nullptr;
    // The lookup goes by object identity. toObject returns an object unchanged, so only the very
    // extension object matches; a primitive gets a fresh wrapper object, and an object merely
    // inheriting from the extension object is a different key, so both give null.
    auto found = instances.find(result.result->asObject());
    return found == instances.end() ? nullptr : found->second;
}

// Runs a plug-in's JavaScript API in this context and returns the exports object it filled.
// Failures of loading, parsing or running are logged and come back as undefined, so the getters
// need no error handling of their own.
ValueRef* ExtensionManagerInstance::initializeExtensionInstance(const char* name)
{
    DEVICEAPI_LOG(kInfo, kLoaderFile, "Enter");
    zeph::xwalk::Extension* extension = getExtension(name);
    if (!extension) {
        DEVICEAPI_LOG(kWarn, kLoaderFile, "Cannot load extension %s", name);
        return ValueRef::createUndefined();
    }
    // The text evaluates to a function that takes the extension object and returns `exports`. The
    // API text sits in an inner strict function, so its declarations stay local while `extension`
    // and `exports` remain visible to it.
    std::string wrapper;
    wrapper += "(function(extension){";
    wrapper += "extension.internal = {};";
    wrapper += "extension.internal.sendSyncMessage_ = extension.sendSyncMessage;";
    // The forwarding function passes `extension` as this explicitly. Called as
    // extension.internal.sendSyncMessage, the native method would otherwise get `internal` as its
    // this value, which is not in instances, and would answer false.
    wrapper += "extension.internal.sendSyncMessage = function(){ return "
               "extension.internal.sendSyncMessage_.apply(extension, arguments); };";
    wrapper += "delete extension.sendSyncMessage;";
    wrapper += "var exports = {};";
    // The name goes into a quoted script string without escaping, which relies on plug-in names
    // holding only letters, digits, '_' and '-'.
    wrapper += std::string("console.log('Start loading ") + name + "');";
    wrapper += "(function() {'use strict';";
    wrapper += extension->javascriptAPI.c_str();
    wrapper += "})();";
    wrapper += std::string("console.log('Loading ") + name + " done ');";
    wrapper += "return exports;})";
    std::string sourceName = std::string("corra_api_internal_") + name + ".js";

    // Carries the locals into the captureless lambda. Pointers to them are enough, because execute
    // finishes before this function returns.
    struct Load {
        ExtensionManagerInstance* manager;
        zeph::xwalk::Extension* extension;
        const std::string* wrapper;
        const std::string* sourceName;
    } load { this, extension, &wrapper, &sourceName };
    Kestrone::Evaluator::EvaluatorResult result = Kestrone::Evaluator::execute(
        context,
        +[](ExecutionStateRef* state, Load* job) -> ValueRef* {
            Kestrone::ContextRef* context = state->context();
            StringRef* source = StringRef::createFromUTF8(job->wrapper->data(), job->wrapper->size());
            StringRef* sourceName = StringRef::createFromUTF8(job->sourceName->data(), job->sourceName->size());
            Kestrone::InitializeScriptResult parsed = context->scriptParser()->initializeScript(source, sourceName);
            // A parse error is not thrown, so it is logged here and the execution still counts as
            // successful, with undefined as its result.
            if (!parsed.script) {
                DEVICEAPI_LOG_IN(kError, kLoaderFile, "initializeExtensionInstance", "Error: %s does not parse: %s",
                    job->sourceName->c_str(), parsed.parseErrorMessage->toStdUTF8String().c_str());
                return ValueRef::createUndefined();
            }
            // This only evaluates the function expression; the plug-in's API text does not run
            // until the call at the end.
            ValueRef* function = parsed.script->execute(state);
            if (!function->isCallable())
                return ValueRef::createUndefined();
            ObjectRef* extensionObject = job->manager->createExtensionObject(state);
            // Created only after the script has parsed and yielded a function, so a broken API
            // text leaves no instance behind.
            zeph::xwalk::ExtensionInstance* instance = job->extension->CreateInstance();
            // Must precede the call below: the API text may use extension methods while it loads,
            // and they find their instance through this map.
            job->manager->instances[extensionObject] = instance;
            job->manager->extensionObjects.append(extensionObject);
            job->manager->routeInstance(instance->xwInstance);
            ValueRef* argument = extensionObject;
            // API text can reassign `exports`. If it leaves null or undefined there, toObject
            // throws, and the load is reported as failed below.
            return function->call(state, ValueRef::createNull(), 1, &argument)->toObject(state);
        },
        &load);
    // Reached when the API text throws. The instance entered above stays in the map, and only the
    // exports are given up.
    if (!result.isSuccessful()) {
        DEVICEAPI_LOG(kError, kLoaderFile, "Error: loading %s threw %s", name,
            result.resultOrErrorToString(context)->toStdUTF8String().c_str());
        return ValueRef::createUndefined();
    }
    return result.result->isObject() ? result.result : ValueRef::createUndefined();
}

} // namespace DeviceAPI
