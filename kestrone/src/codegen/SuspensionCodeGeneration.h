// Code generation of the expressions that pause a body: `yield`, `yield*`
// and `await`, and the first stop of a generator body. Each suspension
// record carries behind it the {kind, position} pairs of the try, with and
// block runs around it, so that the body can open them again when it resumes.
#pragma once

#include <cstdint>

namespace Kestrone {

class Node;
struct ByteCodeGenerateContext;

namespace SuspensionCodeGeneration {

// The stop of a generator body after its parameters are bound.
void emitGeneratorStart(ByteCodeGenerateContext& context, Node* node);
void emitYield(Node* node, ByteCodeGenerateContext& context, uint16_t dst);
void emitAwait(Node* node, ByteCodeGenerateContext& context, uint16_t dst);
// Awaits the value in `reg` into `reg` (a rejection throws there).
void emitAwaitRegister(ByteCodeGenerateContext& context, Node* node, uint16_t reg);

} // namespace SuspensionCodeGeneration

} // namespace Kestrone
