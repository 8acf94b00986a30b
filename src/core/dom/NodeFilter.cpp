/*
 * Decides by node type whether a traversal shows a node, runs the script filter on it and converts
 * numeric results, while the caller interprets the returned value.
 */
#include "core/dom/NodeFilter.h"

#include "core/dom/Node.h"

#include <cmath>

namespace Quendril {

bool NodeFilter::shows(uint32_t whatToShow, const Node* node)
{
    unsigned type = node->nodeType();
    if (type == Node::CDATASectionNode)
        type = Node::TextNode;
    // Node types count from 1, so type n is bit n - 1: text, type 3, is shown when whatToShow has
    // 4 set.
    return (whatToShow >> (type - 1)) & 1;
}

Kestrone::ValueRef* NodeFilter::call(
    ScriptBindingInstance* instance, Kestrone::ValueRef* filter, ScriptBindingInstance::ValueKind kind, Node* node)
{
    Kestrone::ValueRef* argument = instance->valueOf(node->scriptObject());
    ScriptBindingInstance::CallOutcome outcome = kind == ScriptBindingInstance::ValueKind::Callable
        ? instance->callFunctionHandingBackThrow(filter, nullptr, 1, &argument)
        : instance->callAcceptNode(filter, argument);
    if (outcome.threw)
        throw new ScriptExceptionValue(outcome.value);
    return outcome.value;
}

uint32_t NodeFilter::toUint32(Kestrone::ValueRef* number)
{
    if (number->isInt32())
        return static_cast<uint32_t>(number->asInt32());
    double value = number->asNumber();
    if (!std::isfinite(value))
        return 0;
    // The remainder keeps the sign of the value, so negatives are shifted up: -1 becomes
    // 4294967295.
    double wrapped = std::fmod(std::trunc(value), 4294967296.0);
    if (wrapped < 0)
        wrapped += 4294967296.0;
    return static_cast<uint32_t>(wrapped);
}

} // namespace Quendril
