// The handlers of object literals, class-body definitions, template sites,
// regular-expression literals and property enumeration; included inside the
// interpreter loop by ByteCodeInterpreterHandlers.h (same macros).

KESTRONE_DEFINE_OPCODE(BuildObjectLiteral)
{
    KESTRONE_PUBLISH();
    // Stores a member straight into a literal whose structure is remembered. Whatever it turns
    // down goes to the general step, chosen by the low two flag bits: 0 starts the builder, 1 adds
    // a data member, 2 an accessor, 3 converts a key in its register.
    if (!storeDirectObjectLiteralMember(*state, programCounter, registerFile))
        ByteCodeLiteralRoutines::objectLiteralStep(*state, block, programCounter, registerFile);
    // All step kinds advance by this one record type, so the entry records read at the same
    // address must match its size.
    KESTRONE_ADVANCE(BuildObjectLiteral);
}

KESTRONE_DEFINE_OPCODE(DefineComputedProperty)
{
    KESTRONE_RECORD(DefineComputedProperty);
    // The key is converted first because flag bit 0 also names the function value after it: a
    // symbol described as d gives "[d]".
    ByteCodeLiteralRoutines::defineComputedProperty(*state, KESTRONE_REGISTER(record->object),
        KESTRONE_REGISTER(record->key), KESTRONE_REGISTER(record->value), record->attributes, record->flags);
    KESTRONE_ADVANCE(DefineComputedProperty);
}

KESTRONE_DEFINE_OPCODE(DefineNamedPropertyCached)
{
    KESTRONE_RECORD(DefineNamedPropertyCached);
    ByteCodeLiteralRoutines::defineNamedProperty(
        *state, KESTRONE_REGISTER(record->object), record->name, KESTRONE_REGISTER(record->value), record->attributes);
    KESTRONE_ADVANCE(DefineNamedPropertyCached);
}

KESTRONE_DEFINE_OPCODE(DefineAccessorCached)
{
    KESTRONE_RECORD(DefineAccessorCached);
    // Defines one half of the pair: flag bit 0 set means getter, clear means setter, and the other
    // half is passed as empty.
    ByteCodeLiteralRoutines::defineAccessorProperty(*state, KESTRONE_REGISTER(record->object),
        KESTRONE_REGISTER(record->key), KESTRONE_REGISTER(record->function), record->attributes, record->flags);
    KESTRONE_ADVANCE(DefineAccessorCached);
}

// kind 0 loads the site's object and skips its construction when it exists;
// any other kind stores the object just built.
KESTRONE_DEFINE_OPCODE(CacheTemplateObject)
{
    KESTRONE_RECORD(CacheTemplateObject);
    if (!record->kind) {
        Value cached = ByteCodeLiteralRoutines::cachedTemplateObject(block, record->cacheIndex);
        if (!cached.isEmpty()) {
            KESTRONE_REGISTER(record->dst) = cached;
            // An absolute address, unlike the exitPosition of JumpIfEnumerationDone, which counts
            // from the start of the block's code.
            programCounter = reinterpret_cast<uint8_t*>(record->skipTarget);
            KESTRONE_NEXT_INSTRUCTION();
        }
        KESTRONE_ADVANCE(CacheTemplateObject);
    }
    auto* store = reinterpret_cast<Record::CacheTemplateObjectStore*>(programCounter);
    // Freezes the raw array, then the strings array, before caching. The cache is padded with
    // nulls: index 3 in an empty cache appends four.
    ByteCodeLiteralRoutines::cacheTemplateObject(*state, block, store->cacheIndex, KESTRONE_REGISTER(store->value));
    KESTRONE_ADVANCE(CacheTemplateObject);
}

KESTRONE_DEFINE_OPCODE(NewRegExp)
{
    KESTRONE_RECORD(NewRegExp);
    // The site field goes in by reference: the first evaluation fills it and later ones build from
    // it, each still making a new object.
    KESTRONE_REGISTER(record->dst) = ByteCodeLiteralRoutines::newRegExp(*state, block, record->site, record->source, record->flags);
    KESTRONE_ADVANCE(NewRegExp);
}

KESTRONE_DEFINE_OPCODE(StartPropertyEnumeration)
{
    KESTRONE_RECORD(StartPropertyEnumeration);
    // Flag bit 1 (rest keys) wins over bit 0 (own keys); with neither set the enumeration is
    // for-in.
    KESTRONE_REGISTER(record->enumerator)
        = ByteCodeLiteralRoutines::createPropertyEnumerator(*state, KESTRONE_REGISTER(record->object), record->flags);
    KESTRONE_ADVANCE(StartPropertyEnumeration);
}

KESTRONE_DEFINE_OPCODE(JumpIfEnumerationDone)
{
    KESTRONE_RECORD(JumpIfEnumerationDone);
    // A true answer has also released the enumerator, so the exit path must not take keys from it.
    if (ByteCodeLiteralRoutines::enumeratorDone(*state, KESTRONE_REGISTER(record->enumerator))) {
        programCounter = block->code() + record->exitPosition;
        KESTRONE_NEXT_INSTRUCTION();
    }
    KESTRONE_ADVANCE(JumpIfEnumerationDone);
}

KESTRONE_DEFINE_OPCODE(NextEnumeratedKey)
{
    KESTRONE_RECORD(NextEnumeratedKey);
    KESTRONE_REGISTER(record->dst) = ByteCodeLiteralRoutines::nextEnumeratedKey(KESTRONE_REGISTER(record->enumerator));
    KESTRONE_ADVANCE(NextEnumeratedKey);
}

KESTRONE_DEFINE_OPCODE(ExcludeEnumeratedKey)
{
    KESTRONE_RECORD(ExcludeEnumeratedKey);
    ByteCodeLiteralRoutines::enumeratorExcludeKey(
        *state, KESTRONE_REGISTER(record->enumerator), KESTRONE_REGISTER(record->key));
    KESTRONE_ADVANCE(ExcludeEnumeratedKey);
}

// The rest of an array pattern (an iterator record as source) or of an
// object pattern (an own-keys enumerator).
KESTRONE_DEFINE_OPCODE(CollectRestBinding)
{
    KESTRONE_RECORD(CollectRestBinding);
    KESTRONE_REGISTER(record->dst) = ByteCodeLiteralRoutines::collectRest(*state, KESTRONE_REGISTER(record->source));
    KESTRONE_ADVANCE(CollectRestBinding);
}

KESTRONE_DEFINE_OPCODE(IteratorAction)
{
    KESTRONE_PUBLISH();
    // The operation field decides how the record is read: 0 opens an iterator, 1 closes, 2 steps
    // (undefined once finished), 3 tests for done, 7 to 13 serve yield* and for await.
    ByteCodeLiteralRoutines::iteratorAction(*state, programCounter, registerFile);
    KESTRONE_ADVANCE(IteratorGetIterator);
}


KESTRONE_DEFINE_OPCODE(DefineArrayElementsWithSpread)
{
    KESTRONE_RECORD(DefineArrayElementsWithSpread);
    // The elements are register numbers, with noRegister for a hole. Appending a value, a hole and
    // a spread of three to an array of length 2 fills 2, skips 3, fills 4 to 6 and leaves length
    // 7.
    ByteCodeLiteralRoutines::arrayLiteralDefineWithSpread(
        *state, KESTRONE_REGISTER(record->array), record->count, record->elements, registerFile);
    KESTRONE_ADVANCE(DefineArrayElementsWithSpread);
}


KESTRONE_DEFINE_OPCODE(DefineClass)
{
    KESTRONE_PUBLISH();
    // The low four bits of kind pick the step. Kind 0 must come first, as it puts the constructor
    // in the register that the others read; only key conversion (12) works without it.
    ByteCodeLiteralRoutines::classStep(*state, block, programCounter, registerFile);
    KESTRONE_ADVANCE(DefineClass);
}


// kind 0 `super[key]` (the object register holds the super base, the
// receiver is the frame's this); otherwise `object.#name`.
KESTRONE_DEFINE_OPCODE(GetSuperOrPrivate)
{
    KESTRONE_RECORD(GetSuperOrPrivate);
    const Value& running = registerFile[block->requiredOperandRegisters() + 1];
    if (record->kind & 3) {
        // The same bytes in another layout; object and dst are still read through the first one,
        // so both layouts must agree on them.
        auto* privateRecord = reinterpret_cast<Record::GetPrivateMember*>(programCounter);
        KESTRONE_REGISTER(record->dst) = ByteCodeLiteralRoutines::readPrivateMember(
            *state, KESTRONE_REGISTER(record->object), privateRecord->privateName, running);
    } else {
        // The lookup starts at the super base, but a getter found there runs with the frame's
        // this.
        KESTRONE_REGISTER(record->dst) = ByteCodeLiteralRoutines::superGet(*state, KESTRONE_REGISTER(record->object),
            KESTRONE_REGISTER(record->key), registerFile[block->requiredOperandRegisters()]);
    }
    KESTRONE_ADVANCE(GetSuperOrPrivate);
}

KESTRONE_DEFINE_OPCODE(SetSuperOrPrivate)
{
    KESTRONE_RECORD(SetSuperOrPrivate);
    const Value& running = registerFile[block->requiredOperandRegisters() + 1];
    if (record->kind & 3) {
        auto* privateRecord = reinterpret_cast<Record::SetPrivateMember*>(programCounter);
        ByteCodeLiteralRoutines::writePrivateMember(*state, KESTRONE_REGISTER(record->object), privateRecord->privateName,
            KESTRONE_REGISTER(record->value), running);
    } else {
        ByteCodeLiteralRoutines::superSet(*state, KESTRONE_REGISTER(record->object), KESTRONE_REGISTER(record->key),
            KESTRONE_REGISTER(record->value), registerFile[block->requiredOperandRegisters()]);
    }
    KESTRONE_ADVANCE(SetSuperOrPrivate);
}

// The base of `super.name`.
KESTRONE_DEFINE_OPCODE(LoadSuperTarget)
{
    KESTRONE_RECORD(LoadSuperTarget);
    // Reads the current prototype of the running function's home object, so a later change of
    // prototype is seen. Without a home object it throws a ReferenceError; a null result is passed
    // on.
    KESTRONE_REGISTER(record->dst)
        = ByteCodeLiteralRoutines::superBase(*state, registerFile[block->requiredOperandRegisters() + 1]);
    KESTRONE_ADVANCE(LoadSuperTarget);
}
