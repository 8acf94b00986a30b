// navigator.geolocation: the options are read (maximumAge, timeout, then
// enableHighAccuracy, each converted before the next is read) and the error
// callback, when callable, gets the PositionError the native schedules.
// Missing callbacks count as absent.
#include "binding/ScriptBindingInstance.h"
#include "core/page/Geolocation.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "wrappers/BindingSupport.h"

#include <cmath>

namespace Quendril {

namespace {

// Adapts a script function to the native error callback. It is made per request and keeps the
// instance, because the error arrives when no script call is there to supply a state.
class ScriptPositionErrorCallback final : public PositionErrorCallback {
public:
    ScriptPositionErrorCallback(ScriptBindingInstance* instance, Kestrone::ValueRef* callback)
        : m_instance(instance)
        , m_callback(callback)
    {
    }
    void handleError(PositionError* error) override
    {
        // The script function receives the error's wrapper as its single argument, with undefined
        // as its this value.
        Kestrone::ValueRef* argument = m_instance->valueOf(error->scriptObject());
        m_instance->callFunction(m_callback, Kestrone::ValueRef::createUndefined(), 1, &argument);
    }

private:
    ScriptBindingInstance* m_instance;
    Kestrone::ValueRef* m_callback;
};

// NaN gives nanValue, a negative number 0, anything else its whole part up
// to 2147483647.
uint32_t toMilliseconds(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value, uint32_t nanValue)
{
    double number = value->toNumber(state);
    if (std::isnan(number))
        return nanValue;
    if (number <= 0)
        return 0;
    // The bound is tested before the cast, so Infinity gives 2147483647 and does not overflow;
    // 1500.9 gives 1500.
    return number >= 2147483647.0 ? 2147483647u : static_cast<uint32_t>(number);
}

PositionOptions readOptions(Kestrone::ExecutionStateRef* state, size_t argc, Kestrone::ValueRef** argv)
{
    PositionOptions options;
    // Without an object as third argument the defaults of PositionOptions stand, and no script
    // runs.
    if (argc < 3 || !argv[2]->isObject())
        return options;
    Kestrone::ObjectRef* object = argv[2]->asObject();
    // A missing member reads as undefined, which ToNumber makes NaN. The last argument therefore
    // serves as the default: no cached age for maximumAge, the largest wait for timeout.
    options.maximumAge = toMilliseconds(state, object->get(state, Bindings::asciiString("maximumAge")), 0);
    options.timeout = toMilliseconds(state, object->get(state, Bindings::asciiString("timeout")), 2147483647u);
    options.enableHighAccuracy = object->get(state, Bindings::asciiString("enableHighAccuracy"))->toBoolean(state);
    return options;
}

PositionErrorCallback* errorCallback(
    Kestrone::ExecutionStateRef* state, Geolocation* geolocation, size_t argc, Kestrone::ValueRef** argv)
{
    // The count is tested before argv[1] is touched. A value that cannot be called is treated like
    // a missing callback and raises no error.
    if (argc < 2 || !argv[1]->isCallable())
        return nullptr;
    ScriptBindingInstance* instance = geolocation->scriptBindingInstance();
    (void)state;
    // Without a binding instance there is nothing to call the function with, so the request goes
    // on with no error callback.
    return instance ? new ScriptPositionErrorCallback(instance, argv[1]) : nullptr;
}

} // namespace

Kestrone::ValueRef* getCurrentPositionGeolocationCustom(Kestrone::ExecutionStateRef* state, Geolocation* geolocation,
    size_t argc, Kestrone::ValueRef** argv)
{
    // Options come first, so script run by their getters has finished before the native request
    // starts.
    PositionOptions options = readOptions(state, argc, argv);
    geolocation->getCurrentPosition(errorCallback(state, geolocation, argc, argv), options);
    return Kestrone::ValueRef::createUndefined();
}

Kestrone::ValueRef* watchPositionGeolocationCustom(Kestrone::ExecutionStateRef* state, Geolocation* geolocation,
    size_t argc, Kestrone::ValueRef** argv)
{
    PositionOptions options = readOptions(state, argc, argv);
    int32_t id = geolocation->watchPosition(errorCallback(state, geolocation, argc, argv), options);
    // The id goes out as unsigned and clearWatch casts it back, so the bits survive the round
    // trip: -1 would leave as 4294967295 and return as -1.
    return Kestrone::ValueRef::createUint32(static_cast<uint32_t>(id));
}

Kestrone::ValueRef* clearWatchGeolocationCustom(Kestrone::ExecutionStateRef* state, Geolocation* geolocation,
    size_t argc, Kestrone::ValueRef** argv)
{
    // Undefined and null are ignored here because ToUint32 would make them 0 and so name a watch
    // the script never gave.
    if (argc && !argv[0]->isUndefinedOrNull())
        geolocation->clearWatch(static_cast<int32_t>(argv[0]->toUint32(state)));
    return Kestrone::ValueRef::createUndefined();
}

} // namespace Quendril
