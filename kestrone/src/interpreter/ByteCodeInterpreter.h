// The direct-threaded interpreter: every relocated record's header word is
// the address of its handler, and each handler ends with one indirect jump to
// the handler of the next record. Common cases run inline in the handlers;
// the rest goes to the routines below. The loop never catches exceptions.
#pragma once

#include "bytecode/ByteCodeOpcodes.h"
#include "runtime/Object.h"
#include "kestrone/Value.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class ByteCodeBlock;
class ExecutionState;
class LexicalEnvironment;
class Object;
class ScriptFunctionObject;
struct GlobalVariableCacheRecord;

// Handler addresses by opcode number, filled once while the library loads
// (entry PopulateHandlerTable holds the address of the filling code itself);
// read by relocation and by everything that writes records at run time.
extern void* opcodeHandlerTable[opcodeCount];

class ByteCodeInterpreter {
public:
    // Runs from `startRecord` with `registerFile` until a Return (its value),
    // a suspension (undefined) or the end of a nested body (the empty value).
    // A start record whose header word is 0 fills the handler table instead
    // and returns undefined.
    static Value interpret(ExecutionState* state, ByteCodeBlock* block, uint8_t* startRecord, Value* registerFile);

    // What a run shows of itself through its state's program-counter slot
    // (the slot is the address of `record`): the record it runs and the
    // block that holds it. Stack traces read it.
    struct RunningCode {
        uint8_t* record;
        ByteCodeBlock* block;
    };
    // The run active on a script state, or null (native frames, states no
    // loop runs on).
    static const RunningCode* runningCode(const ExecutionState& state);

    // Shows a run's program counter in its state while the run is active; a
    // nested run on the same state puts the outer one back when it leaves,
    // also when an exception passes.
    class ProgramCounterScope {
    public:
        ProgramCounterScope(ExecutionState* state, uint8_t** slot);
        ~ProgramCounterScope();
        uint8_t** previous() const { return m_previous; }
        // The state the run started on (calls the run goes on with itself
        // run on states of their own).
        ExecutionState* state() const { return m_state; }

    private:
        ExecutionState* m_state;
        uint8_t** m_previous;
    };

    // The try or catch part that a nested run of a try statement runs: a
    // `throw` in that run itself (not in a nested block, a called function
    // or the finally part) ends the run and hands the value over here
    // instead of unwinding the native stack, which costs far more than the
    // rest of a throw. `callerSlot` is the program-counter slot of the run
    // that holds the try statement, the run's previous slot.
    // `caught`: the run is the try block of a statement with a catch
    // clause, which takes the value: a throw handed over here never
    // reaches the sandbox, and its stack trace is not taken.
    struct DirectCatch {
        ExecutionState* state;
        uint8_t** callerSlot;
        Value* thrown;
        bool threw;
        bool caught;
    };
    // The innermost such part being run, or null (one engine thread).
    static DirectCatch* s_directCatch;

    // A throw leaving a script function called straight from such a part
    // comes back the same way: the part's call hands its state over here
    // (`s_throwTaker`, taken by the callee's call as it starts), and the
    // callee's outermost run then gives a throw of its own to the part's
    // DirectCatch and ends with the empty value (`s_throwGiver` is the
    // state of the innermost such callee). A giver's own calls of script
    // functions take their throws the same way, so a throw goes up a chain
    // of plain calls with no native unwinding.
    static ExecutionState* s_throwTaker;
    static ExecutionState* s_throwGiver;
    // Whether the run that started on `state` with the previous
    // program-counter slot `previousSlot` takes the throws of the script
    // functions it calls as values. Such a run gives a throw in any of the
    // calls it goes on with itself to the part's DirectCatch too.
    static bool takesCalleeThrows(ExecutionState* state, uint8_t** previousSlot)
    {
        if (s_throwGiver == state && !previousSlot)
            return true;
        DirectCatch* directCatch = s_directCatch;
        return directCatch && directCatch->state == state && directCatch->callerSlot == previousSlot;
    }
    // Marks the callee state of a call that gives its throws back while its
    // outermost run is active; puts the outer giver back on the way out,
    // also when an exception passes.
    class ThrowGiverScope {
    public:
        explicit ThrowGiverScope(ExecutionState* callee)
            : m_outer(s_throwGiver)
        {
            s_throwGiver = callee;
        }
        ~ThrowGiverScope() { s_throwGiver = m_outer; }
        ThrowGiverScope(const ThrowGiverScope&) = delete;
        ThrowGiverScope& operator=(const ThrowGiverScope&) = delete;

    private:
        ExecutionState* m_outer;
    };

    // The routine behind an opcode whose semantics are not built yet: logs
    // "<opcode> is not yet supported (<routine>)" and stops the process.
    [[noreturn]] static void notYetSupported(const char* opcode, const char* routine);

    // Typed-array element sites: a GetByValue or SetByValue record that
    // took its kind's own handler goes back to the generic one (`generic`)
    // at most this many times before it keeps it.
    static constexpr uint8_t elementSiteReturns = 4;
    // Where a fused record that reads an element keeps the element record's
    // key shift (its keyShift field).
    static constexpr size_t fusedKeyShiftOffset = 15;
    static void leaveElementSite(uint8_t* record, uint8_t& returns, Opcode generic);
    // A once read's record that took LoadEnvironmentOnceGetInt32Element
    // takes LoadEnvironmentOnceGetInt32ElementPair when the records after
    // its element record read an Int32 element of the same name as well.
    static void chooseOnceInt32ElementPair(uint8_t* nameRecord);
    // Writes the record's header for `opcode` in the form the buffer uses:
    // handler addresses after relocation, opcode numbers before (and in
    // buffers relocated with opcode numbers as headers).
    static void rewriteOpcode(uint8_t* record, Opcode opcode)
    {
        uint64_t& header = *reinterpret_cast<uint64_t*>(record);
        if (header < opcodeCount)
            header = static_cast<uint64_t>(opcode);
        else
            header = reinterpret_cast<uint64_t>(opcodeHandlerTable[static_cast<size_t>(opcode)]);
    }
    // Whether the record's header is that of `opcode`, in either form.
    static bool hasOpcode(const uint8_t* record, Opcode opcode)
    {
        uint64_t header = *reinterpret_cast<const uint64_t*>(record);
        return header < opcodeCount ? header == static_cast<uint64_t>(opcode)
                                    : header == reinterpret_cast<uint64_t>(opcodeHandlerTable[static_cast<size_t>(opcode)]);
    }

    // Operator slow paths: every operand kind the inline paths leave out.
    static Value slowAdd(ExecutionState& state, const Value& left, const Value& right);
    static Value slowSubtract(ExecutionState& state, const Value& left, const Value& right);
    static Value slowMultiply(ExecutionState& state, const Value& left, const Value& right);
    static Value slowDivide(ExecutionState& state, const Value& left, const Value& right);
    static Value slowPower(ExecutionState& state, const Value& left, const Value& right);
    static Value slowRemainder(ExecutionState& state, const Value& left, const Value& right);
    // kind 0 and, 1 or, 2 xor.
    static Value slowBitwise(ExecutionState& state, const Value& left, const Value& right, unsigned kind);
    // kind 0 <<, 1 >>, 2 >>>.
    static Value slowShift(ExecutionState& state, const Value& left, const Value& right, unsigned kind);
    // first < second and first <= second; `swapped` converts second first
    // (the operands of > and >= arrive swapped).
    static bool slowLessThan(ExecutionState& state, const Value& first, const Value& second, bool swapped);
    static bool slowLessThanOrEqual(ExecutionState& state, const Value& first, const Value& second, bool swapped);
    static Value slowIncrement(ExecutionState& state, const Value& value);
    static Value slowDecrement(ExecutionState& state, const Value& value);
    static Value slowNegate(ExecutionState& state, const Value& value);
    static Value slowBitNot(ExecutionState& state, const Value& value);
    static Value slowInstanceof(ExecutionState& state, const Value& value, const Value& constructor);
    // The most common test, decided without calling out (defined in
    // PlainInstanceof.h, inline in the loop): a plain script function with
    // its realm's settled constructor structure and a value whose chain is of
    // plain objects. Answers false, deciding nothing, for every other test.
    static bool plainInstanceof(ExecutionState& state, const Value& value, const Value& constructor, bool& holds);
    // `key in object`; with `privateName` set, the key is the text of a
    // private name and the answer is the brand check of the running class.
    static Value slowIn(ExecutionState& state, const Value& key, const Value& object, bool privateName,
        const Value& runningFunction);
    static Value typeOfValue(ExecutionState& state, const Value& value);
    // `delete base.name` (name given) or `delete base[key]`: false when the
    // property stays; strict code throws instead.
    static bool slowDelete(ExecutionState& state, const Value& base, String* name, const Value& key);
    // `delete name`: false when the record holding the name keeps it, true
    // when no record has it.
    static bool deleteNameSlow(ExecutionState& state, String* name);
    // The key of `base[key] op= value` and `base[key]++` converted once, for
    // both the read and the write (the base is checked first).
    static Value toPropertyKeyForMember(ExecutionState& state, const Value& base, const Value& key);
    static Value concatToStrings(ExecutionState& state, const Value& left, const Value& right);
    // ToNumeric for the postfix operators: a Number or a BigInt.
    static Value toNumeric(ExecutionState& state, const Value& value);

    // The closure of a function expression or arrow whose code block is
    // `codeBlock` (a child of the running block's), over the running
    // state's environment; arrows keep `thisValue`.
    static Value createClosure(ExecutionState& state, void* codeBlock, const Value& thisValue);

    // Array literals: an empty array with room for `length` elements, and
    // the elements of one group (registers; noRegister for a hole).
    static Value createArrayOfLength(ExecutionState& state, uint64_t length);
    // The rest parameter of the running function: the arguments from the
    // rest parameter's position on.
    static Value createRestArray(ExecutionState& state, ByteCodeBlock* block);
    // The running call's arguments object, for code that makes it as it
    // starts (see InterpretedCodeBlock::argumentsMadeByCode).
    static Value createArgumentsObject(ExecutionState& state, ByteCodeBlock* block, Value* registerFile);
    static void arrayLiteralDefine(
        ExecutionState& state, const Value& array, uint32_t firstIndex, size_t count, const uint16_t* elements, Value* registerFile);

    // Named reads and writes through the records' inline caches: the read
    // miss answers the value (and may rewrite the record's handler); the
    // write probe answers whether a cached entry stored the value; the write
    // miss stores it.
    static Value propertyGetCacheMiss(ExecutionState& state, ByteCodeBlock* block, uint8_t* record, Value* registerFile);
    // The read miss past the keyed reads' table (`asked`: the object it was
    // asked of, or null): the full lookup, which caches what it finds.
    static Value propertyGetFullLookup(
        ExecutionState& state, ByteCodeBlock* block, uint8_t* record, Value* registerFile, Object* asked);
    static bool propertySetCacheProbe(
        ExecutionState& state, Object* object, const Value& value, Record::SetNamedProperty* record);
    static void propertySetCacheMiss(
        ExecutionState& state, ByteCodeBlock* block, Record::SetNamedProperty* record, Value* registerFile);
    // Where a read of a primitive base starts: String.prototype,
    // Number.prototype or Boolean.prototype (looked up with the primitive as
    // receiver, no wrapper made), a wrapper for symbols and BigInts; null and
    // undefined throw.
    static Object* lookupStartOfPrimitive(ExecutionState& state, const Value& base);
    // `primitive[key]`: a string's own indices and length, else the lookup
    // from lookupStartOfPrimitive.
    static Value readKeyOfPrimitive(ExecutionState& state, const Value& base, const Value& key);
    // Switches caching on or off for records that have not cached yet (the
    // benchmark compares both); on by default.
    static void setInlineCachesEnabled(bool enabled);
    static bool inlineCachesEnabled() { return s_inlineCachesEnabled; }

    // Property access without inline caches.
    static Value getByValueSlow(ExecutionState& state, const Value& base, const Value& key);
    static void setByValueSlow(ExecutionState& state, const Value& base, const Value& key, const Value& value);
    static Value getNamedSlow(ExecutionState& state, const Value& base, String* name);
    static void setNamedSlow(ExecutionState& state, const Value& base, String* name, const Value& value);

    // Global variables through the realm's cache of the name.
    static Value readGlobalSlow(ExecutionState& state, Object* globalObject, GlobalVariableCacheRecord* cache);
    static void writeGlobalSlow(
        ExecutionState& state, Object* globalObject, GlobalVariableCacheRecord* cache, const Value& value);
    static void initializeGlobalLexical(ExecutionState& state, String* name, const Value& value);
    [[noreturn]] static void throwUninitializedGlobal(ExecutionState& state, String* name);

    // Names resolved at run time through the state's scope chain (the
    // realm's global record when the state has none): a read (an unresolvable
    // name throws "%s is not defined" only with `throwIfMissing`), a write (an
    // unresolvable name is a ReferenceError in strict code and a new global
    // property otherwise), an initialisation (lexical: the innermost record;
    // otherwise the nearest record that takes var declarations), the depth of
    // the record that holds a name (-1 when none), and a write at that depth.
    static Value readNameSlow(ExecutionState& state, String* name, bool throwIfMissing);
    // The innermost environment of the running code: the nearest state that
    // has one; a state chain without any gets the realm's global record alone.
    static LexicalEnvironment* runningEnvironment(ExecutionState& state);
    static void writeNameSlow(ExecutionState& state, String* name, const Value& value);
    static void initializeNameSlow(ExecutionState& state, String* name, const Value& value, bool isLexical);
    // A sloppy block function's var: the binding of the name in the var
    // scope (the nearest function or global record), when there is one and
    // it is not a global lexical declaration.
    static void writeVarScopeName(ExecutionState& state, String* name, const Value& value);
    static Value findNameDepth(ExecutionState& state, String* name);
    // Reads the name from the record findNameDepth chose (a with object's
    // Symbol.unscopables is not consulted again).
    static Value readNameAtDepth(ExecutionState& state, const Value& depth, String* name);
    // Names of closures in code whose scopes are all known (no eval, no
    // with): the record remembers at which depth and binding position of a
    // declarative record the name was found, and reads or writes it there
    // while the binding at that place still has that name; otherwise it
    // takes the by-name path and remembers the place again.
    static Value readNameAtSlot(ExecutionState& state, Record::LoadFromEnvironment* record);
    // The same for a record that keeps the place in other fields.
    static Value readNameAtPlace(ExecutionState& state, String* name, uint16_t& depth, uint16_t& slot);
    static void writeNameAtSlot(ExecutionState& state, Record::StoreToEnvironment* record, const Value& value);
    static void writeNameAtDepth(ExecutionState& state, const Value& depth, String* name, const Value& value);
    [[noreturn]] static void throwConstantAssignment(ExecutionState& state, String* name);

    // The ends of nested bodies: LeaveNestedBody empties the innermost
    // completion slot; ReturnOutOfNested (when there is a slot) and
    // JumpOutOfNested (the block's jump-out record at `index`) leave a
    // pending completion in it.
    static void leaveNestedBody(ExecutionState* state);
    static void recordReturnOutOfNested(ExecutionState* state, const Value& value);
    // How a statement that opened nested runs goes on: at `position` of the
    // block, or (leavesRun) by ending the running loop with `value`.
    struct NestedOutcome {
        bool leavesRun = false;
        // The statement ends by throwing `value` on (a try statement whose
        // finally part ran after its try or catch part threw): the run throws
        // it as a throw instruction would.
        bool throws = false;
        Value value;
        size_t position = 0;
    };
    // flags: bit 0 a catch part, bit 1 a finally part. Only script
    // exceptions are caught; allocation failures and internal errors pass.
    static NestedOutcome runTryStatement(ExecutionState* state, ByteCodeBlock* block, Record::RunTry* record, Value* registerFile);
    // `scope` is the block's CodeBlockBlock: its names, uninitialised, make
    // the record the body runs under.
    static NestedOutcome runBlockWithEnvironment(
        ExecutionState* state, ByteCodeBlock* block, Record::RunBlockScope* record, Value* registerFile);
    static void renewBlockEnvironment(ExecutionState* state, void* scope);
    // The object (converted with ToObject: null and undefined throw) becomes
    // the record the body runs under.
    static NestedOutcome runWithStatement(
        ExecutionState* state, ByteCodeBlock* block, Record::RunWithStatement* record, Value* registerFile);
    static void recordJumpOutOfNested(ExecutionState* state, ByteCodeBlock* block, uint64_t index);

    // SuspendExecution: a yield, an await or a generator's first stop
    // records the pause in the body's pauser; the handler then returns.
    static void pauseExecution(ExecutionState* state, ByteCodeBlock* block, uint8_t* record, Value* registerFile);
    // ResumeExecution at the end of a pauser's tail code: the position in
    // the body to go on at, or SIZE_MAX when the run ends here with
    // `returned` (a return resumption). A throw resumption throws.
    static size_t resumeExecution(ExecutionState* state, Record::ResumeExecution* record, Value& returned);

    // new callee(...arguments) with new.target the callee.
    static Value constructSlow(ExecutionState& state, const Value& callee, size_t argc, Value* argv);
    // new with spread arguments: the spread-marker arrays are expanded first.
    static Value constructWithSpread(ExecutionState& state, const Value& callee, size_t argc, Value* argv);
    // `...iterable` of an argument list: a spread-marker array (a null
    // prototype, the side record's spread flag) of the iterated values.
    static Value collectSpreadElements(ExecutionState& state, const Value& iterable);
    // The arguments with every spread-marker array replaced by its elements.
    static void expandSpreadArguments(ExecutionState& state, Value* first, size_t count, ValueVector& out);
    // CallSpecial: spread calls, calls that may be a direct eval, and calls
    // through a name inside with (a with object is the this value).
    static Value callSlow(ExecutionState& state, ByteCodeBlock* block, uint8_t* record, Value* registerFile);
    // The script function a CallSpecial record's `target.apply(thisArgument,
    // arguments)` calls with the running call's own arguments (no arguments
    // object made, the built-in apply: see callSlow), or null when the call
    // takes another way.
    static ScriptFunctionObject* forwardedApplyTarget(ExecutionState& state, uint8_t* record, Value* registerFile);
    // eval(argument) called directly by the code of `callerBlock`: a string
    // runs as eval code in the caller's scope with its this value (sloppy
    // vars and functions join the caller's var scope); anything else is the
    // answer itself. `inParameters`: the call is in a parameter initializer,
    // where the eval code may not repeat a parameter nor (unless the caller
    // is an arrow) declare arguments.
    static Value directEval(ExecutionState& state, ByteCodeBlock* callerBlock, Value* callerRegisters,
        const Value& argument, bool insideWith, bool inParameters);
    // kind 0: new.target of the nearest non-arrow function call around the
    // running code (undefined for a plain call and outside functions).
    // kind 1: the this value of that call, read from its record (a
    // ReferenceError in a derived constructor before `super(...)`).
    static Value readMetaProperty(ExecutionState& state, uint8_t kind);

    [[noreturn]] static void throwCalleeIsNotAFunction(ExecutionState& state);

private:
    static bool s_inlineCachesEnabled;

public:
    [[noreturn]] static void throwError(ExecutionState& state, uint8_t code, const char* message, String* argument);
};

} // namespace Kestrone
