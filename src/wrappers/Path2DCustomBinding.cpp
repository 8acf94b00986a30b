// The Path2D constructor: no argument or undefined gives an empty path, a
// Path2D a copy of its segments, a string (null as "null") the segments of
// its path data; any other value an empty path.
#include "core/html/canvas/Path2D.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

ScriptWrappable* path2dConstructorCustom(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* path)
{
    ExecutionContext* context = Bindings::executionContextOf(state);
    if (path->isUndefined())
        return new Path2D(context);
    if (Bindings::hasBrand(path, &ScriptWrappable::isPath2D))
        return new Path2D(context, static_cast<Path2D*>(nativeObjectFromValue(path)));
    if (path->isString() || path->isNull())
        return new Path2D(context, Bindings::toNativeString(state, path));
    return new Path2D(context);
}

} // namespace Quendril
