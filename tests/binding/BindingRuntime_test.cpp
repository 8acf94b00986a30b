// The binding runtime over one JavaScript context, without a page: string
// conversion, JSON and dates, script objects, promises and the host's
// interfaces.
#include "binding/Console.h"
#include "binding/JavaScriptNativeHandler.h"
#include "binding/KestroneBindingInstance.h"
#include "binding/KestroneQuendrilPlatform.h"
#include "binding/Promise.h"
#include "binding/ScriptStringConversion.h"
#include "binding/generated/DOMStringOrCanvasGradientOrCanvasPatternBinding.h"
#include "binding/generated/DOMStringOrSequenceOfdoubleBinding.h"
#include "kestrone/ArrayBufferObjectRef.h"
#include "kestrone/Evaluator.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/PromiseObjectRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"
#include "support/LogCapture.h"
#include "wrappers/CanvasImageSourceConversions.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace Quendril;
using Kestrone::ValueRef;

// Stands in for a page's binding instance: error reports are counted here instead of reaching a
// host, so a test can tell a quiet failure (count unchanged) from a reported one.
class RecordingInstance final : public KestroneBindingInstance {
public:
    explicit RecordingInstance(Kestrone::VMInstanceRef* vm)
        : KestroneBindingInstance(vm)
    {
    }
    void reportError(const ScriptErrorReport& report) override
    {
        // The count is compared across calls within one test, for example 0 after parseJSONQuietly
        // fails and 1 after parseJSON fails on the same text.
        ++reports;
        lastMessage = report.message;
    }
    // There is no page here, so the instance gets neither a console nor a message loop. What the
    // tests read of logging comes through LogCapture instead.
    Console* console() override { return nullptr; }
    MessageLoop* messageLoop() override { return nullptr; }

    // Starts at zero in each test, because SetUp builds a new instance.
    int reports { 0 };
    String* lastMessage { nullptr };
};

// The fixture's pointers into the collected heap. They live in a block the collector scans but
// does not reclaim, since it does not scan the ordinary heap that holds the fixture object itself.
struct Roots {
    Kestrone::VMInstanceRef* vm;
    RecordingInstance* instance;
};

// Gives each test its own VM and instance, so globals, interfaces and report counts of one test
// cannot show up in another. Only the platform is shared, and it is started once per process.
class BindingRuntime : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Comes first because SetUp allocates from the collector.
        VexaTest::initializeCollectorForTests();
        // Static, so that a second run of the suite in one process does not start the platform
        // again. A failed start leaves it false and is tried again.
        static bool started = false;
        if (!started)
            started = KestroneQuendrilPlatform::initialize();
    }
    void SetUp() override
    {
        // The block must be stored before the VM and the instance are made, as both are kept alive
        // through it.
        roots = static_cast<Roots*>(GC_MALLOC_UNCOLLECTABLE(sizeof(Roots)));
        // This holder ends with SetUp; from then on the plain pointer in the block is what keeps
        // the VM reachable.
        Kestrone::PersistentHolder<Kestrone::VMInstanceRef> vm = Kestrone::VMInstanceRef::create("en-US", "UTC");
        roots->vm = vm.get();
        roots->instance = new RecordingInstance(roots->vm);
        // Has to run after construction and before any script is evaluated.
        roots->instance->initialize();
    }
    // Uncollectable memory is not reclaimed by itself, so it is freed by hand. The VM and the
    // instance are not deleted: without this block they are left to the collector.
    void TearDown() override { GC_FREE(roots); }

    RecordingInstance* instance() { return roots->instance; }
    // Evaluates the source under the name "t" and returns its completion value as text, so a
    // number comes back as "-1" and an undefined value as "undefined".
    std::string run(const char* source)
    {
        return instance()->valueToString(instance()->evaluateString(String::fromUTF8(source), String::fromUTF8("t")))
            ->toUTF8String();
    }

    // Allocated in SetUp and freed in TearDown; valid only between the two.
    Roots* roots { nullptr };
};

// Goes from native to script, compares the UTF-16 units one by one, then goes back and compares
// with the native string it started from.
TEST_F(BindingRuntime, StringsCrossBothWays)
{
    struct Case {
        const char* name;
        String* string;
        std::u16string units;
    };
    // Storage sizes differ on purpose: U+00E9 is two UTF-8 bytes but one script unit, while
    // U+1F600 is one code point but two script units, 0xD83D and 0xDE00.
    const Case cases[] = {
        { "ASCII", String::fromUTF8("abc"), u"abc" },
        { "U+00E9", String::fromUTF8("\xC3\xA9"), u"\u00e9" },
        { "surrogate pair", String::fromCodePoint(0x1F600), u"\U0001F600" },
        { "empty", String::fromUTF8(""), u"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kestrone::StringRef* script = createScriptString(c.string);
        // Must stop the test on a mismatch, because the loop below indexes the script string by
        // the expected length.
        ASSERT_EQ(script->length(), c.units.size());
        for (size_t i = 0; i < c.units.size(); ++i)
            EXPECT_EQ(script->charAt(i), c.units[i]);
        String* back = stringFromScriptString(script);
        EXPECT_TRUE(back->equals(c.string));
        EXPECT_EQ(back->length(), c.string->length());
    }
    // Latin-1 storage above ASCII comes back through UTF-8.
    Kestrone::StringRef* latin1 = Kestrone::StringRef::createFromUTF8("\xC3\xA9", 2);
    // The first character must be U+00E9 itself and not 0xC3, the first byte of its encoding.
    EXPECT_EQ(stringFromScriptString(latin1)->charAt(0), U'\u00e9');
}

// Fresh script strings with one short ASCII text share one native string;
// another text, and Latin-1 characters whose codes are another text's UTF-8
// bytes, come back as their own text.
TEST_F(BindingRuntime, FreshScriptStringsOfOneTextShareANativeString)
{
    // Kept in a local so that the native string stays reachable while the next line asks for it
    // again.
    String* first = stringFromScriptString(Kestrone::StringRef::createFromASCII("testA40", 7));
    // Compares pointers, not text: a second script string made from the same characters has to
    // give the very same native object.
    EXPECT_EQ(stringFromScriptString(Kestrone::StringRef::createFromASCII("testA40", 7)), first);
    EXPECT_TRUE(first->equals(String::fromUTF8("testA40")));
    // Same length and one different character in the middle, then a text that is a prefix of the
    // first: neither equal length nor an equal beginning may count as a match.
    EXPECT_TRUE(stringFromScriptString(Kestrone::StringRef::createFromASCII("testB40", 7))->equals(String::fromUTF8("testB40")));
    EXPECT_TRUE(stringFromScriptString(Kestrone::StringRef::createFromASCII("testA4", 6))->equals(String::fromUTF8("testA4")));

    // Converted before the pair below, so that a lookup going by raw bytes alone would find this
    // string and return it for the pair.
    String* accented = stringFromScriptString(Kestrone::StringRef::createFromUTF8("\xC3\xA9", 2));
    EXPECT_EQ(accented->charAt(0), U'\u00e9');
    // U+00C3 U+00A9: the two bytes of the UTF-8 above, as characters.
    String* pair = stringFromScriptString(Kestrone::StringRef::createFromUTF8("\xC3\x83\xC2\xA9", 4));
    // The four bytes decode to two characters whose codes are 0xC3 and 0xA9. The result must be
    // those two characters, not the single U+00E9 that the same two codes spell as UTF-8.
    EXPECT_TRUE(pair->equals(String::fromUTF8("\xC3\x83\xC2\xA9")));
    EXPECT_FALSE(pair->equals(accented));
}

// Contrasts the two JSON entry points on the same broken text: the quiet one returns null and
// leaves no trace, the other returns undefined, reports once and logs the SyntaxError.
TEST_F(BindingRuntime, JSONAndDates)
{
    // Opened before the quiet parse, so that an empty capture proves that parse logged nothing.
    VexaTest::LogCapture log;
    EXPECT_TRUE(instance()->parseJSONQuietly(String::fromUTF8("{"))->isNull());
    EXPECT_EQ(instance()->reports, 0);
    EXPECT_TRUE(log.lines().empty());
    ValueRef* parsed = instance()->parseJSONQuietly(String::fromUTF8("[1,2]"));
    ASSERT_TRUE(parsed->isObject());

    // Undefined marks the failure here, which sets it apart from the valid JSON text null.
    EXPECT_TRUE(instance()->parseJSON(String::fromUTF8("{"))->isUndefined());
    EXPECT_EQ(instance()->reports, 1);
    EXPECT_EQ(log.linesContaining("Uncaught SyntaxError").size(), 1u);

    // The time value counts milliseconds from this very instant, hence 0. Text that is no date
    // gives NaN, which compares unequal to itself and so needs isnan.
    EXPECT_EQ(instance()->parseDate(String::fromUTF8("Thu, 01 Jan 1970 00:00:00 GMT")), 0);
    EXPECT_TRUE(std::isnan(instance()->parseDate(String::fromUTF8("x"))));
}

// The log lines of an uncaught exception whose innermost frame failed at
// `position` of `source`: the frame line, then an excerpt of at most 40
// characters each side within the line, and a caret under the position.
TEST_F(BindingRuntime, ErrorReportsShowAnExcerptOfTheFailingLine)
{
    // 59 spaces put the "t" of throw at index 59, column 60. The statement is 8 characters long,
    // so 53 more spaces bring the line to 120 and leave more than 40 characters on both sides.
    std::string longLine = std::string(59, ' ') + "throw 1;";
    longLine += std::string(120 - longLine.size(), ' ');
    struct Case {
        const char* name;
        std::string source;
        // Zero-based index into the whole source, not into the failing line.
        int64_t position;
        std::string excerpt;
        // The number of spaces before the caret, that is the position minus where the excerpt
        // begins.
        size_t caretColumn;
    };
    // In the first case the excerpt runs from 59 - 40 = 19 for 80 characters, with the caret at
    // 40. In the third the line begins at index 3, after the line feed, so position 5 gives caret
    // 2. In the last, position 4 on a line that begins at 3 gives caret 1, and the line ends with
    // the source.
    const Case cases[] = {
        { "column 60 of 120", longLine, 59, longLine.substr(19, 80), 40 },
        { "the source's last character belongs to it", "throw 1", 0, "throw 1", 0 },
        { "within its line", "a;\nb throw 1\nc", 5, "b throw 1", 2 },
        { "on the last line", "ab\ncd", 4, "cd", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives on the stack and is only pointed to by the result, so it must outlast the logging
        // call below.
        Kestrone::Evaluator::StackTraceData frame {};
        frame.srcName = Kestrone::StringRef::createFromASCII("s.js", 4);
        frame.sourceCode = Kestrone::StringRef::createFromASCII(c.source.data(), c.source.size());
        // Stays 1 even where the failing text is on the second line. The frame line prints it as
        // given, while the expected excerpt follows sourceIndex alone.
        frame.line = 1;
        frame.column = c.position + 1;
        frame.sourceIndex = c.position;
        Kestrone::Evaluator::EvaluatorResult result;
        // A thrown number rather than an Error object, so the first log line reads "Uncaught 1"
        // with no error name.
        result.error = ValueRef::createInt32(1);
        result.stackTraceData.data = &frame;
        result.stackTraceData.count = 1;
        VexaTest::LogCapture log;
        instance()->loggingJSErrorInfo(result);
        std::vector<VexaTest::LogLine> lines = log.lines();
        // Message, frame, excerpt and caret. The test must stop on any other count, as the lines
        // are read by index below.
        ASSERT_EQ(lines.size(), 4u);
        // Cuts off the log prefix, which ends in this nine-character marker, and leaves the part
        // that the cases describe.
        auto text = [&](size_t i) { return lines[i].message.substr(lines[i].message.find("> 1.3.7: ") + 9); };
        EXPECT_EQ(text(0), "Uncaught 1");
        EXPECT_EQ(text(1), "at s.js(1:" + std::to_string(c.position + 1) + ")");
        EXPECT_EQ(text(2), c.excerpt);
        // The caret line ends in a line feed, which the log takes as its end.
        EXPECT_EQ(text(3), std::string(c.caretColumn, ' ') + "^");
        EXPECT_EQ(lines[2].priority, 4);
        EXPECT_EQ(lines[3].priority, 4);
    }
}

// Native code gets zero-filled buffers, typed arrays laid over memory it already has, and empty
// arrays.
TEST_F(BindingRuntime, BuffersAndViewsForNativeCode)
{
    Kestrone::ArrayBufferObjectRef* buffer = instance()->createArrayBuffer(16);
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer->byteLength(), 16u);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(buffer->rawBuffer()[i], 0);

    // Allocated with malloc and not freed here, because the array is built on this memory itself
    // instead of a copy.
    auto* bytes = static_cast<uint8_t*>(malloc(3));
    bytes[0] = 7;
    bytes[1] = 8;
    bytes[2] = 9;
    Kestrone::Uint8ArrayObjectRef* array = instance()->createUint8ArrayFromMemory(bytes, 3);
    ASSERT_TRUE(array);
    // Pointer equality shows that nothing was copied.
    EXPECT_EQ(array->rawBuffer(), bytes);
    EXPECT_EQ(array->arrayLength(), 3u);
    EXPECT_EQ(array->byteOffset(), 0u);
    // With a byte offset of 0 the view and the buffer beneath it start at the same address.
    EXPECT_EQ(array->buffer()->rawBuffer(), bytes);

    Kestrone::Float64ArrayObjectRef* empty = instance()->createFloat64Array();
    ASSERT_TRUE(empty);
    // Checks the element type as well, since an array of another type could also have length 0.
    EXPECT_TRUE(static_cast<ValueRef*>(empty)->isFloat64ArrayObject());
    EXPECT_EQ(empty->arrayLength(), 0u);
}

// A script promise leads back to its native Promise, yet that native object claims no interface
// number, so code that asks for a DOM interface will not accept it.
TEST_F(BindingRuntime, APromiseIsNoPlatformObject)
{
    auto* promise = new Promise(instance());
    ASSERT_TRUE(promise->promise()->isPromiseObject());
    EXPECT_EQ(nativeObjectFromValue(promise->promise()), promise);
    // A value that is no object gives null and does not fail.
    EXPECT_EQ(nativeObjectFromValue(ValueRef::createInt32(1)), nullptr);
    // Covers the interface numbers 0 to 233, one by one.
    for (unsigned number = 0; number < 234; ++number)
        EXPECT_FALSE(promise->implementsInterface(number)) << number;
    // Resolving takes effect at once: the state is read as fulfilled on the next line, with no
    // script or job run in between.
    promise->resolve(ValueRef::createInt32(3));
    EXPECT_EQ(promise->promise()->asPromiseObject()->state(), Kestrone::PromiseObjectRef::PromiseState::FulFilled);
}

// Methods added under one host name share one script object, which can be taken apart method by
// method or removed whole.
TEST_F(BindingRuntime, HostInterfacesAreHiddenAndRemovable)
{
    // The brackets show that the call went through the handler and that its return value came back
    // to script.
    auto* handler = new JavaScriptNativeHandler(
        String::fromUTF8("m"), [](const std::string& text) { return "[" + text + "]"; });
    String* host = String::fromUTF8("host");
    instance()->addJavaScriptInterface(host, String::fromUTF8("m"), handler, invokeJavaScriptNativeHandler);
    // A repeated registration must not add a second property; the list of own names below still
    // has "m" once.
    instance()->addJavaScriptInterface(host, String::fromUTF8("m"), handler, invokeJavaScriptNativeHandler);
    instance()->addJavaScriptInterface(host, String::fromUTF8("n"), handler, invokeJavaScriptNativeHandler);
    // The handler receives the first argument only, so 'b' leaves no trace in the result.
    EXPECT_EQ(run("host.m('a', 'b')"), "[a]");
    EXPECT_EQ(run("Object.getOwnPropertyNames(host).join()"), "m,n");
    // At top level `this` is the global object. Being absent from its keys means the property is
    // not enumerable, though the name still resolves.
    EXPECT_EQ(run("Object.keys(this).indexOf('host')"), "-1");
    instance()->removeJavaScriptInterfaceMethod(host, String::fromUTF8("m"));
    EXPECT_EQ(run("Object.getOwnPropertyNames(host).join()"), "n");
    instance()->removeJavaScriptInterface(host);
    // typeof is used because it does not throw for a name that no longer exists.
    EXPECT_EQ(run("typeof host"), "undefined");
}

// Checks the helpers in turn: iteration, truth values, globals defined once, and then accessors
// and constructors defined from native code.
TEST_F(BindingRuntime, HelpersOfTheGeneratedBindings)
{
    // Unlike run, keeps the script value itself, which the helpers take as their argument.
    auto evaluate = [&](const char* source) {
        return instance()->evaluateString(String::fromUTF8(source), String::fromUTF8("t"));
    };
    struct IterationCase {
        const char* source;
        bool ok;
        const char* values;
    };
    // The two failures differ: a plain object has no iterator at all, while the last one has an
    // iterator whose next throws. Both end with ok false and no values.
    const IterationCase iterations[] = {
        { "[1, 2]", true, "1,2" },
        { "new Set('ab')", true, "a,b" },
        { "(function* () { yield 3 })()", true, "3" },
        { "({})", false, "" },
        { "({ [Symbol.iterator]() { return { next() { throw 1 } } } })", false, "" },
    };
    for (const IterationCase& c : iterations) {
        SCOPED_TRACE(c.source);
        // Starts as the opposite of what is expected, so the check fails if the helper leaves it
        // unwritten.
        bool ok = !c.ok;
        GCVector<ValueRef*> values = instance()->iterateToVector(evaluate(c.source), false, &ok);
        EXPECT_EQ(ok, c.ok);
        std::string text;
        for (ValueRef* value : values)
            text += (text.empty() ? "" : ",") + instance()->valueToString(value)->toUTF8String();
        EXPECT_EQ(text, c.values);
    }
    // Without rethrow nothing is reported.
    EXPECT_EQ(instance()->reports, 0);

    bool ok = false;
    // An object is true even without properties. The call below leaves out the flag, which is
    // optional.
    EXPECT_TRUE(instance()->toBooleanOrThrow(evaluate("({})"), false, &ok));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(instance()->toBooleanOrThrow(evaluate("''"), false));

    // Returns whether it defined the name. The second call finds "g" and must leave it at 5, as
    // the descriptor below confirms; a built-in such as Math counts as present too.
    EXPECT_TRUE(instance()->defineGlobalIfAbsent(String::fromUTF8("g"), ValueRef::createInt32(5)));
    EXPECT_FALSE(instance()->defineGlobalIfAbsent(String::fromUTF8("g"), ValueRef::createInt32(6)));
    EXPECT_FALSE(instance()->defineGlobalIfAbsent(String::fromUTF8("Math"), ValueRef::createInt32(6)));
    EXPECT_EQ(run("(d => [d.value, d.writable, d.enumerable, d.configurable].join())("
                  "Object.getOwnPropertyDescriptor(this, 'g'))"),
        "5,false,false,true");

    // Defining properties needs an execution state, which exists only inside execute. The unary
    // plus turns the lambda, which captures nothing, into a plain function pointer.
    Kestrone::Evaluator::EvaluatorResult result = Kestrone::Evaluator::execute(
        instance()->context(), +[](Kestrone::ExecutionStateRef* state) -> ValueRef* {
            Kestrone::GlobalObjectRef* global = state->context()->globalObject();
            // The two last arguments are enumerable and then configurable: true, false here must
            // read back as "true,false" in the descriptor, and false, true for getterOnly as
            // "false,true".
            KestroneBindingInstance::defineAccessorProperty(state, global,
                Kestrone::StringRef::createFromASCII("acc", 3),
                [](Kestrone::ExecutionStateRef*, ValueRef*, size_t, ValueRef**, bool) -> ValueRef* {
                    return ValueRef::createInt32(7);
                },
                [](Kestrone::ExecutionStateRef* state, ValueRef*, size_t, ValueRef**, bool) -> ValueRef* {
                    // Throws the string itself and not an Error around it, so the script's catch
                    // sees typeof "string". It does not come back, hence no return statement.
                    KestroneBindingInstance::throwString(state, String::fromUTF8("refused"));
                },
                true, false);
            // Without a setter the descriptor's set is undefined, which join writes as nothing
            // between two commas.
            KestroneBindingInstance::defineAccessorProperty(state, global,
                Kestrone::StringRef::createFromASCII("getterOnly", 10),
                [](Kestrone::ExecutionStateRef*, ValueRef*, size_t, ValueRef**, bool) -> ValueRef* {
                    return ValueRef::createInt32(8);
                },
                nullptr, false, true);
            Kestrone::FunctionObjectRef* closed = Kestrone::FunctionObjectRef::create(state,
                Kestrone::FunctionObjectRef::NativeFunctionInfo(Kestrone::AtomicStringRef::create(state->context(), "Closed"),
                    [](Kestrone::ExecutionStateRef* state, ValueRef*, size_t, ValueRef**, bool) -> ValueRef* {
                        // The call must get as far as this function: the expected message is
                        // "Illegal constructor", not the engine's own complaint about something
                        // that cannot be constructed.
                        KestroneBindingInstance::throwIllegalConstructor(state);
                    },
                    0));
            global->defineDataProperty(state, Kestrone::StringRef::createFromASCII("Closed", 6), closed, true, false, true);
            return ValueRef::createUndefined();
        });
    // An exception while defining the properties stops the test here, before the cases could fail
    // for a less clear reason.
    ASSERT_TRUE(result.isSuccessful());
    // The accessor functions must look like ordinary ones to script: the getter's length is 0, the
    // setter's is 1 and the getter's name is empty.
    const std::pair<const char*, const char*> cases[] = {
        { "acc", "7" },
        { "(d => [d.get.length, d.set.length, d.get.name === '', d.enumerable, d.configurable].join())("
          "Object.getOwnPropertyDescriptor(this, 'acc'))",
            "0,1,true,true,false" },
        { "try { acc = 1 } catch (e) { typeof e + ' ' + e }", "string refused" },
        { "(d => [getterOnly, d.set, d.enumerable, d.configurable].join())("
          "Object.getOwnPropertyDescriptor(this, 'getterOnly'))",
            "8,,false,true" },
        { "try { new Closed() } catch (e) { e.name + ': ' + e.message }", "TypeError: Illegal constructor" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.first), c.second) << c.first;
}

// The union converters never refuse a value: what no member takes is kind
// 0. A string member takes undefined and null as their text, and, as each
// union says, the objects (and primitives) that no other member takes.
TEST_F(BindingRuntime, UnionConvertersSortValuesByKind)
{
    // Each converter below puts its record into one script string, so that records of different
    // types fit one table and the conversion can run inside execute.
    typedef ValueRef* (*Converter)(Kestrone::ExecutionStateRef*, ValueRef*);
    // The kind, then the string or the numbers of the record.
    Converter sequenceUnion = [](Kestrone::ExecutionStateRef* state, ValueRef* value) -> ValueRef* {
        DOMStringOrSequenceOfdouble record = toDOMStringOrSequenceOfdoubleFromValueRef(state, value);
        std::string text = std::to_string(record.kind);
        if (record.kind == 1)
            text += " " + record.string->toUTF8String();
        // Reads the sequence only for kind 2. The numbers are cut to integers so that 1.0 prints
        // as "1"; an empty sequence leaves the bare "2".
        for (uint64_t i = 0; record.kind == 2 && i < record.sequence.size(); ++i)
            text += " " + std::to_string(static_cast<int>(record.sequence[i]));
        return Kestrone::StringRef::createFromUTF8(text.data(), text.size());
    };
    // Unlike the sequence union, this one does not turn a plain object into text: ({}) is kind 0
    // here but "1 [object Object]" there.
    Converter canvasUnion = [](Kestrone::ExecutionStateRef* state, ValueRef* value) -> ValueRef* {
        DOMStringOrCanvasGradientOrCanvasPattern record
            = toDOMStringOrCanvasGradientOrCanvasPatternFromValueRef(state, value);
        std::string text = std::to_string(record.kind);
        if (record.kind == 1)
            text += " " + record.string->toUTF8String();
        return Kestrone::StringRef::createFromUTF8(text.data(), text.size());
    };
    // The kind and the type test; values without a native object are none
    // of the four kinds.
    Converter imageSource = [](Kestrone::ExecutionStateRef* state, ValueRef* value) -> ValueRef* {
        CanvasImageSource record = toHTMLImageElementOrSVGImageElementOrHTMLCanvasElementOrImageBitmapFromValueRef(
            state, value);
        // Shows the record's kind, whether it holds an object, and the separate type test, so a
        // disagreement between converter and test would be visible in one string.
        std::string text = std::to_string(record.kind) + (record.object ? " object" : "")
            + (isHTMLImageElementOrSVGImageElementOrHTMLCanvasElementOrImageBitmap(state, value) ? " yes" : " no");
        return Kestrone::StringRef::createFromUTF8(text.data(), text.size());
    };
    struct Case {
        Converter converter;
        const char* source;
        const char* expected;
    };
    // An array-like with only a length is no sequence and becomes text. So does an instance of an
    // Array subclass, whose single hole joins to an empty text, hence "1 " with nothing after the
    // space. A Float64Array does count as a sequence.
    const Case cases[] = {
        { imageSource, "undefined", "0 no" },
        { imageSource, "null", "0 no" },
        { imageSource, "5", "0 no" },
        { imageSource, "({})", "0 no" },
        { imageSource, "globalThis", "0 no" },
        { sequenceUnion, "[1, 2, 3, 4, 5, 6]", "2 1 2 3 4 5 6" },
        { sequenceUnion, "new Float64Array([7, 8])", "2 7 8" },
        { sequenceUnion, "[]", "2" },
        { sequenceUnion, "'m'", "1 m" },
        { sequenceUnion, "undefined", "1 undefined" },
        { sequenceUnion, "null", "1 null" },
        { sequenceUnion, "({length: 2})", "1 [object Object]" },
        { sequenceUnion, "new (class extends Array {})(1)", "1 " },
        { sequenceUnion, "5", "0" },
        { sequenceUnion, "true", "0" },
        { canvasUnion, "'red'", "1 red" },
        { canvasUnion, "null", "1 null" },
        { canvasUnion, "5", "0" },
        { canvasUnion, "({})", "0" },
        { canvasUnion, "[1]", "0" },
    };
    for (const Case& c : cases) {
        ValueRef* value = instance()->evaluateString(String::fromUTF8(c.source), String::fromUTF8("t"));
        // Run directly through the evaluator, so that an exception from a converter comes back in
        // the result instead of being reported by the instance.
        Kestrone::Evaluator::EvaluatorResult result = Kestrone::Evaluator::execute(instance()->context(),
            c.converter, value);
        ASSERT_TRUE(result.isSuccessful()) << c.source;
        EXPECT_EQ(instance()->valueToString(result.result)->toUTF8String(), c.expected) << c.source;
    }
    // A sequence longer than the conversions read throws a RangeError before
    // anything is allocated; so does one whose length getter reports it.
    for (const char* source : { "new Array(2 ** 21)", "Object.setPrototypeOf({length: 2 ** 31 - 1}, Array.prototype)" }) {
        // The limit is 2 ** 20 = 1048576 elements; the first source asks for 2097152. The second
        // is no real array, but with Array.prototype as its prototype it is still read as a
        // sequence.
        ValueRef* value = instance()->evaluateString(String::fromUTF8(source), String::fromUTF8("t"));
        Kestrone::Evaluator::EvaluatorResult result = Kestrone::Evaluator::execute(
            instance()->context(), sequenceUnion,
            value);
        ASSERT_FALSE(result.isSuccessful()) << source;
        EXPECT_EQ(instance()->valueToString(result.error)->toUTF8String(),
            "RangeError: The sequence has more than 1048576 elements.")
            << source;
        // A failed run may carry a stack trace array, which is the caller's to free; it is null
        // when there is none.
        if (result.stackTraceData.data)
            GC_FREE(result.stackTraceData.data);
    }
}

} // namespace
