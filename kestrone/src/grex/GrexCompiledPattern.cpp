/*
 * Turns the compiler's lists into one collected record and tears that record down again. Creation
 * moves the lists in, then derives the search shortcuts from the finished body. Teardown happens
 * either at once through release or later through the finalizer, and each path runs the destructor
 * once.
 */
#include "grex/GrexCompiledPattern.h"

#include "grex/GrexPattern.h"
#include "runtime/RegExpObject.h"

#include <gc.h>

#include <new>

namespace RUZ {
namespace Grex {

using Kestrone::RegExpObject;

CompiledPattern* CompiledPattern::create(std::unique_ptr<CompiledDisjunction> body,
    std::vector<std::unique_ptr<CompiledDisjunction>>& groupBlocks, GrexPattern& pattern,
    Kestrone::RegExpMemoryRegion* scratch, uint32_t duplicateSlotBase, uint32_t outputSize)
{
    void* memory = GC_MALLOC(sizeof(CompiledPattern));
    if (!memory)
        throw std::bad_alloc();
    CompiledPattern* result = new (memory) CompiledPattern;
    try {
        result->body = std::move(body);
        result->flags = pattern.flags;
        result->scratch = scratch;
        result->duplicateSlotBase = duplicateSlotBase;
        result->outputSize = outputSize;
        result->duplicateNameOf = pattern.duplicateNameOf;
        result->body->terms.shrink_to_fit();
        // This call and the word class below come before the move of pattern.classes, since the
        // classes they add must be owned by the record.
        result->lineTerminatorClass = pattern.lineTerminatorClass();
        bool caseFoldedWords = (pattern.flags & RegExpObject::IgnoreCase)
            && (pattern.flags & (RegExpObject::Unicode | RegExpObject::UnicodeSets));
        // The i flag alone keeps the plain word class; i with u or v selects the case-folded one.
        result->wordClass = caseFoldedWords ? pattern.wordIgnoreCaseClass() : pattern.wordClass();
        result->groupBlocks = std::move(groupBlocks);
        groupBlocks.clear();
        // Moves only the owning pointers, so class addresses held by terms stay valid.
        result->classes = std::move(pattern.classes);
        pattern.classes.clear();
        result->groupBlocks.shrink_to_fit();
        result->classes.shrink_to_fit();
        result->duplicateNameCount = pattern.duplicateNameCount;
        result->startFilter.build(*result->body, result->flags,
            pattern.has(GrexPattern::HasBackReferences) || pattern.has(GrexPattern::SavesStartPosition));
        result->requiredLiteral.build(pattern);
        result->endAnchoredWidth = RUZ::Grex::endAnchoredWidth(pattern);
        result->anchoredLiterals.build(*result->body, result->flags);
        // Needs wordClass already set: the run compares its class with it by address.
        result->classRun.build(*result->body, result->flags, result->wordClass);
    } catch (...) {
        // No finalizer is registered yet, so the lists already moved in are freed here.
        result->~CompiledPattern();
        GC_FREE(memory);
        throw;
    }
    GC_REGISTER_FINALIZER_NO_ORDER(result, compiledPatternFinalizer, nullptr, nullptr, nullptr);
    return result;
}

void CompiledPattern::release(CompiledPattern* pattern)
{
    // Unregistered first, or the finalizer could run on a destroyed record.
    GC_REGISTER_FINALIZER_NO_ORDER(pattern, nullptr, nullptr, nullptr, nullptr);
    pattern->~CompiledPattern();
    GC_FREE(pattern);
}

void compiledPatternFinalizer(void* record, void*)
{
    // The classes first, then the blocks, the name table and the body.
    CompiledPattern* pattern = static_cast<CompiledPattern*>(record);
    pattern->classes.clear();
    pattern->groupBlocks.clear();
    pattern->~CompiledPattern();
}

} // namespace Grex
} // namespace RUZ
