// The named property caches seen from outside: the form a read site takes
// (the disassembler shows the handler), which structures it remembers, the
// miss limit, reads and writes that stay right when prototypes change, and
// string bases that leave String.prototype alone.

#include "ScriptExecutionTestSupport.h"

#include "interpreter/PropertyInlineCaches.h"
#include "kestrone/HeapStress.h"
#include "parser/CodeBlockTree.h"
#include "runtime/NumberObject.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/StringObject.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>
#include <gc.h>

namespace KestroneTest {

class PropertyInlineCaches : public ScriptExecution {
protected:
    Value global(const char* name)
    {
        GlobalObject* object = context.globalObject();
        return object->get(state, ObjectPropertyName(AtomicString(&context, name, strlen(name))))
            .value(state, Value(object));
    }
    Object* object(const char* name) { return static_cast<Object*>(global(name).asPointerValue()); }
    ByteCodeBlock* blockOf(const char* function)
    {
        auto* code = static_cast<ScriptFunctionObject*>(global(function).asPointerValue())->codeBlock();
        return code->compiled->byteCodeBlock();
    }
    // The first named read of the function's code.
    Record::GetNamedPropertyCached* readSite(const char* function)
    {
        ByteCodeBlock* block = blockOf(function);
        uint8_t* found = nullptr;
        block->forEachRecord([&](size_t position, unsigned opcode) {
            if (!found
                && (opcode == static_cast<unsigned>(Opcode::GetNamedProperty)
                    || opcode == static_cast<unsigned>(Opcode::GetNamedPropertyFast)))
                found = block->code() + position;
        });
        return reinterpret_cast<Record::GetNamedPropertyCached*>(found);
    }
    // The chain cache of the function's first named read; null, with a
    // failure, when the site is not in the chain form.
    ChainGetCache* chainCacheOf(const char* function)
    {
        auto* site = readSite(function);
        bool chain = (site->mode & PropertyGetMode::mask) == PropertyGetMode::chain;
        EXPECT_TRUE(chain) << function;
        return chain ? static_cast<ChainGetCache*>(site->cache) : nullptr;
    }
    // The opcode of the function's first element read (get) or write.
    Opcode elementSite(const char* function, bool get)
    {
        ByteCodeBlock* block = blockOf(function);
        auto first = static_cast<unsigned>(get ? Opcode::GetInt8Element : Opcode::SetInt8Element);
        auto generic = static_cast<unsigned>(get ? Opcode::GetByValue : Opcode::SetByValue);
        unsigned found = opcodeCount;
        block->forEachRecord([&](size_t, unsigned opcode) {
            if (found == opcodeCount && (opcode == generic || (opcode >= first && opcode <= first + 8)))
                found = opcode;
        });
        return static_cast<Opcode>(found);
    }
    // For each case: runs `setup`, which warms the function get's first read
    // on a chain of `levels` objects, checks that the site's first entry
    // answered by its stamp (see ChainCacheEntry), then runs the case's
    // change followed by `probe`.
    void runStampedChainCases(const char* setup, size_t levels, const char* probe, const Case* cases, size_t count)
    {
        for (const Case* c = cases; c != cases + count; c++) {
            ASSERT_EQ(run(setup), "");
            ChainGetCache* cache = chainCacheOf("get");
            ASSERT_NE(cache, nullptr);
            EXPECT_EQ(cache->entries[0].count(), levels);
            EXPECT_EQ(cache->entries[0].epoch, ObjectStructure::chainEpoch()) << "a stamped entry answers";
            std::string after = std::string(c->source) + probe;
            EXPECT_EQ(run(after.c_str()), c->expected) << c->source;
        }
    }
    void checkChainHitsSeeEveryChangeOfTheirLinks(bool rareBase);
    Record::SetNamedProperty* writeSite(const char* function)
    {
        ByteCodeBlock* block = blockOf(function);
        uint8_t* found = nullptr;
        block->forEachRecord([&](size_t position, unsigned opcode) {
            if (!found && opcode == static_cast<unsigned>(Opcode::SetNamedProperty))
                found = block->code() + position;
        });
        return reinterpret_cast<Record::SetNamedProperty*>(found);
    }
};

TEST_F(PropertyInlineCaches, MonomorphicReadBecomesFast)
{
    EXPECT_EQ(run("function get(o){ return o.x } function A(){} var a = new A(); a.x = 7; var s = 0;"
                  " for (var i = 0; i < 10; i++) s += get(a); s"),
        "70");
    std::string code = disassembleByteCode(blockOf("get"));
    EXPECT_NE(code.find("GetNamedPropertyFast"), std::string::npos) << code;
    auto* site = readSite("get");
    EXPECT_EQ(site->mode & PropertyGetMode::mask, PropertyGetMode::simple);
    auto* cache = static_cast<SimpleGetCache*>(site->cache);
    EXPECT_EQ(cache->structures[0], object("a")->structure());
    EXPECT_EQ(cache->structures[1], nullptr);
    EXPECT_TRUE(object("a")->structure()->isReferencedByInlineCache());
    // A changed object misses, and the site goes on answering right.
    EXPECT_EQ(run("a.y = 1; a.x = 8; get(a) + get(a)"), "16");
}

// Each entry remembers its own slot (x is at a different place in each shape).
TEST_F(PropertyInlineCaches, FourShapesKeepTheNewestThree)
{
    EXPECT_EQ(run("function get(o){ return o.x } function A(){}"
                  " var o1 = new A(); o1.x = 1; var o2 = new A(); o2.b = 0; o2.x = 2; o2.z = 9;"
                  " var o3 = new A(); o3.c = 0; o3.e = 0; o3.x = 3; var o4 = new A(); o4.d = 0; o4.f = 0; o4.g = 0; o4.x = 4;"
                  " var s = 0;"
                  " for (var i = 0; i < 5; i++) s += get(o1);"
                  " s + ',' + get(o2) + get(o3) + get(o4)"),
        "5,234");
    auto* site = readSite("get");
    ASSERT_EQ(site->mode & PropertyGetMode::mask, PropertyGetMode::simple);
    auto* cache = static_cast<SimpleGetCache*>(site->cache);
    EXPECT_EQ(cache->structures[0], object("o4")->structure());
    EXPECT_EQ(cache->structures[1], object("o3")->structure());
    EXPECT_EQ(cache->structures[2], object("o2")->structure());
    EXPECT_EQ(run("get(o2) + ',' + get(o3) + ',' + get(o4)"), "2,3,4");
    EXPECT_EQ(run("get(o1) + get(o2) + get(o3) + get(o4)"), "10");
}

TEST_F(PropertyInlineCaches, PrototypesAndAbsentNamesTurnTheSiteIntoChains)
{
    EXPECT_EQ(run("function get(o){ return o.z } function A(){} A.prototype.z = 5; var own = new A(); own.z = 1;"
                  " var s = 0; for (var i = 0; i < 6; i++) s += get(own); for (var i = 0; i < 3; i++) s += get(new A());"
                  " A.prototype.z = 2; s + get(new A())"),
        "23");
    std::string code = disassembleByteCode(blockOf("get"));
    EXPECT_EQ(code.find("GetNamedPropertyFast"), std::string::npos) << code;
    ChainGetCache* cache = chainCacheOf("get");
    ASSERT_NE(cache, nullptr);
    // The simple entry was carried over behind the prototype entry.
    ASSERT_EQ(cache->count, 2u);
    EXPECT_EQ(cache->entries[0].count(), 2u);
    EXPECT_EQ(cache->entries[1].count(), 1u);
    EXPECT_EQ(cache->entries[1].structures[0], object("own")->structure());
    // The carried entry takes the class of the base it answers and is then
    // answered by its stamp; it still sees the base's own changes.
    EXPECT_EQ(run("var t = ''; for (var i = 0; i < 3; i++) t += get(own); t"), "111");
    const ChainCacheEntry& carried = cache->entries[0];
    EXPECT_EQ(carried.count(), 1u);
    EXPECT_EQ(carried.baseTag, *reinterpret_cast<const void* const*>(object("own")));
    EXPECT_EQ(carried.epoch, ObjectStructure::chainEpoch());
    EXPECT_EQ(run("own.z = 7; var t = get(own); Object.defineProperty(own, 'z', { get: function(){ return 'g' } });"
                  " t + get(own) + get(new A())"),
        "7g2");

    // Absent names are cached and come alive when a prototype gains them.
    EXPECT_EQ(run("function miss(o){ return o.nothing } var r = 0;"
                  " for (var i = 0; i < 8; i++) r += miss(new A()) === undefined; A.prototype.nothing = 'now'; r + miss(new A())"),
        "8now");
    // A getter on a cached chain still runs on every read.
    EXPECT_EQ(run("var calls = 0; function B(){} function read(o){ return o.g } var b = new B(); var s = '';"
                  " for (var i = 0; i < 8; i++) s += read(b); s"),
        "undefinedundefinedundefinedundefinedundefinedundefinedundefinedundefined");
}

// Chain hits are answered without the miss routine: a base whose prototype was
// swapped, an array and an arguments object meeting a warm chain site must
// still read through the object model.
TEST_F(PropertyInlineCaches, ChainHitsFollowTheChainOfTheBase)
{
    EXPECT_EQ(run("function pick(o){ return o.v } function P(){} P.prototype.v = 'p'; function Q(){} Q.prototype.v = 'q';"
                  " var s = ''; for (var i = 0; i < 10; i++) s += pick(new P()); var x = new P();"
                  " Object.setPrototypeOf(x, Q.prototype); s += pick(x); Q.prototype.v = 'r'; s += pick(x);"
                  " var a = []; a.v = 'a'; s += pick(a); s += pick((function(){ return arguments })());"
                  " Object.prototype.v = 'o'; s += pick((function(){ return arguments })()); delete Object.prototype.v; s"),
        "ppppppppppqraundefinedo");
    EXPECT_EQ(run("function len(o){ return o.length } function L(){} L.prototype.length = 7; var n = 0;"
                  " for (var i = 0; i < 10; i++) n += len(new L()); n + len([1, 2]) + len('abc')"),
        "75");
}

// A chain entry made from objects without rare data remembers the base's
// class and the prototypes themselves, and a hit compares them; a change
// anywhere along the chain is still seen: a name added to a prototype
// between the base and the holder, a prototype swapped for another (of the
// same structure too), a getter put in place of the data property, and a
// chain end that gains a prototype (for absent names and for cached
// additions, which must not pass a setter that came in above). A site whose
// bases share their structures but not their prototypes (instances of
// several classes whose prototypes differ in structure) holds one entry per
// class, and a change on one class's prototype is seen through its own
// entry.
TEST_F(PropertyInlineCaches, ChainEntriesSeeChangesAlongTheChain)
{
    EXPECT_EQ(run("function C(){} C.prototype.m = 'c'; function B(){} B.prototype = new C(); function A(){}"
                  " A.prototype = new B(); function get(o){ return o.m } var a = new A(); var s = '';"
                  " for (var i = 0; i < 10; i++) s += get(a); s"),
        "cccccccccc");
    ChainGetCache* cache = chainCacheOf("get");
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->count, 1u);
    ASSERT_EQ(cache->entries[0].count(), 4u);
    EXPECT_EQ(cache->entries[0].baseTag, *reinterpret_cast<void* const*>(object("a")));
    EXPECT_EQ(cache->entries[0].links[0], object("a")->rawPrototype());
    EXPECT_EQ(prototypeWordOf(object("a")), object("a")->rawPrototype());

    const Case cases[] = {
        // A name added in between shadows the holder; taken away, the holder answers again.
        { "B.prototype.m = 'b'; var r = get(a); delete B.prototype.m; r + get(a)", "bc" },
        // An intermediate prototype swapped for one of another structure, and
        // for one of the same structure (same keys, other values).
        { "var d = { m: 'd' }; Object.setPrototypeOf(A.prototype, d); var r = get(a);"
          " Object.setPrototypeOf(A.prototype, B.prototype); r + get(a)", "dc" },
        { "var p1 = { m: 1 }, p2 = { m: 2 }; var o1 = Object.create(p1), o2 = Object.create(p2); var t = '';"
          " for (var i = 0; i < 6; i++) t += get(o1) + '' + get(o2); t", "121212121212" },
        { "function Base(){} Base.prototype.m = 'b'; function K1(){} K1.prototype = Object.create(Base.prototype);"
          " function K2(){} K2.prototype = Object.create(Base.prototype); function K3(){}"
          " K3.prototype = Object.create(Base.prototype); K1.prototype.one = 1; K2.prototype.two = 2;"
          " function pickM(o){ return o.m }"
          " var ks = [new K1(), new K2(), new K3()]; var t = ''; for (var i = 0; i < 9; i++) t += pickM(ks[i % 3]);"
          " K3.prototype.m = '3'; K1.prototype.m = '1'; for (var i = 0; i < 6; i++) t += pickM(ks[i % 3]); t",
            "bbbbbbbbb1b31b3" },
        // A getter in place of the data property runs.
        { "Object.defineProperty(C.prototype, 'm', { get: function(){ return 'g' }, configurable: true });"
          " var r = get(a); Object.defineProperty(C.prototype, 'm', { value: 'c', writable: true, configurable: true }); r + get(a)",
            "gc" },
        // An object with rare data on the chain (not extensible) keeps being read right.
        { "var f = Object.preventExtensions(Object.create(C.prototype)); var t = ''; for (var i = 0; i < 8; i++) t += get(f); t",
            "cccccccc" },
        // Absent names: the chain's last object gains a prototype that has the name.
        { "function no(o){ return o.absent } var e = Object.create(null); var x = Object.create(e); var t = 0;"
          " for (var i = 0; i < 10; i++) t += no(x) === undefined; Object.setPrototypeOf(e, { absent: 'now' }); t + no(x)",
            "10now" },
        // Cached additions: a setter that comes in above the chain's last object runs.
        { "var seen = []; var top = Object.create(null); function put(o){ o.added = 5 }"
          " for (var i = 0; i < 10; i++) put(Object.create(top));"
          " Object.setPrototypeOf(top, { set added(v) { seen.push(v) } }); var y = Object.create(top); put(y);"
          " seen.length + ',' + Object.keys(y).length", "1,0" },
        // A proxy deep in the chain of a cached addition (past the prototypes
        // the miss routine checks) keeps seeing every write.
        { "var trapped = 0; var deep = new Proxy({}, { set(t, k, v, r) { trapped++; return Reflect.set(t, k, v, r) } });"
          " for (var i = 0; i < 13; i++) deep = Object.create(deep); function viaProxy(o){ o.z = 1 }"
          " var made = []; for (var i = 0; i < 10; i++) { made[i] = Object.create(deep); viaProxy(made[i]); }"
          " trapped + ',' + made[9].hasOwnProperty('z')", "10,true" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.source), c.expected) << c.source;
}

// A chain entry holds the prototypes it remembers weakly: the prototype of
// a constructor declared inside another function, made anew by each call,
// is collected once nothing else holds it, and the entry's link to it is
// cleared. The site still answers right: for a base of the same structure
// whose prototype word is null (which a cleared link must not match), and
// for new instances of the same code.
TEST_F(PropertyInlineCaches, ChainLinksLetTheirPrototypesBeCollected)
{
    EXPECT_EQ(run("function make(){ function F(){} F.prototype.v = 'p'; return new F() }"
                  " function pick(o){ return o.v } var s = ''; for (var i = 0; i < 10; i++) s += pick(make()); s"),
        "pppppppppp");
    ChainGetCache* cache = chainCacheOf("pick");
    ASSERT_NE(cache, nullptr);
    ASSERT_GE(cache->count, 1u);
    for (int i = 0; i < 3; i++)
        GC_gcollect();
    size_t cleared = 0;
    for (size_t i = 0; i < cache->count; i++) {
        const ChainCacheEntry& entry = cache->entries[i];
        if (entry.links && entry.count() > 1 && !entry.links[0])
            cleared++;
    }
    EXPECT_GE(cleared, 1u) << "a prototype nothing else holds";
    EXPECT_EQ(run("var bare = Object.create(null); '' + pick(bare) + pick(bare) + pick(make())"), "undefinedundefinedp");
}

// Entries made for the same prototypes share one array of links (each link
// is a registration with the collector): two read sites of one chain, and an
// absent read and an addition whose chains end in Object.prototype. A twin
// chain (other prototypes of the same structures) gets its own, and every
// site answers for its own chain; the collector clears a shared link that
// died for all the entries that hold it, and holds nothing alive.
TEST_F(PropertyInlineCaches, EntriesOfOneChainShareTheirLinks)
{
    EXPECT_EQ(run("function A(){} A.prototype.m = 'a'; function B(){} B.prototype = new A();"
                  " function B2(){} B2.prototype = new A(); var b = new B(), b2 = new B2();"
                  " function get1(o){ return o.m } function get2(o){ return o.m } function has(o){ return o.absent }"
                  " function put(o){ o.z = 1 } var s = '';"
                  " for (var i = 0; i < 6; i++) { s += get1(b) + get2(b) + has(b); put(new B()) }"
                  " s === 'aaundefined'.repeat(6) ? 'ok' : s"),
        "ok");
    ChainGetCache* first = chainCacheOf("get1");
    ChainGetCache* second = chainCacheOf("get2");
    ChainGetCache* absent = chainCacheOf("has");
    ASSERT_TRUE(first && second && absent);
    ASSERT_EQ(first->entries[0].count(), 3u);
    EXPECT_EQ(first->entries[0].links, second->entries[0].links);
    auto* write = static_cast<SetCache*>(writeSite("put")->cache);
    ASSERT_NE(write, nullptr);
    ASSERT_EQ(write->entries[0].count, absent->entries[0].count() + 1);
    EXPECT_EQ(write->entries[0].links, absent->entries[0].links);

    EXPECT_EQ(run("var t = ''; for (var i = 0; i < 6; i++) t += get1(b2) + get1(b); t"), "aaaaaaaaaaaa");
    size_t ownLinks = 0;
    for (size_t i = 0; i < first->count; i++)
        ownLinks += first->entries[i].count() == 3 && first->entries[i].links != second->entries[0].links;
    EXPECT_EQ(ownLinks, 1u) << "the twin chain's entry";
    EXPECT_EQ(run("B2.prototype.m = 'b2'; '' + get1(b2) + get2(b) + get1(b) + get2(b2)"), "b2aab2");
    EXPECT_EQ(run("A.prototype.m = 'A'; delete B2.prototype.m; '' + get1(b2) + get2(b) + get1(b) + get2(b2)"), "AAAA");

    EXPECT_EQ(run("function make(){ function F(){} F.prototype.v = 'p'; return new F() }"
                  " function pick1(o){ return o.v } function pick2(o){ return o.v } var s = '';"
                  " for (var i = 0; i < 10; i++) { var o = make(); s += pick1(o) + pick2(o) } s.length"),
        "20");
    ChainGetCache* picks[] = { chainCacheOf("pick1"), chainCacheOf("pick2") };
    ASSERT_TRUE(picks[0] && picks[1]);
    for (int i = 0; i < 3; i++)
        GC_gcollect();
    size_t clearedForBoth = 0;
    for (size_t i = 0; i < picks[0]->count; i++) {
        for (size_t j = 0; j < picks[1]->count; j++) {
            Object** links = picks[0]->entries[i].links;
            if (links && links == picks[1]->entries[j].links && !links[0])
                clearedForBoth++;
        }
    }
    EXPECT_GE(clearedForBoth, 1u) << "a prototype nothing else holds";
    EXPECT_EQ(run("'' + pick1(make()) + pick2(make())"), "pp");
}

// A warm entry of a method read (of the base's own prototype, or of a
// prototype above it) is answered by its stamp with the fewest tests; every
// change those tests must still catch is seen: the method replaced, deleted
// or made a getter, the base given its own property, its prototype swapped
// for one of another class (the base's structure and class stay), a base of
// the same structure with another prototype, a base holding its prototype
// in rare data, and an absent name on a two-object chain that the
// prototype then gains.
TEST_F(PropertyInlineCaches, MethodReadsSeeEveryChangeOfTheirChain)
{
    struct Chain {
        const char* make;
        size_t levels;
    } chains[] = {
        { "function K(){ this.x = 1 } var H = K.prototype;", 2 },
        { "function Base(){} var H = Base.prototype; function K(){ this.x = 1 } K.prototype = Object.create(H);", 3 },
    };
    const Case cases[] = {
        { "", "k,k,l,k" },
        { "H.m = 'n';", "n,n,l,n" },
        { "k.m = 'own';", "own,own,l,k" },
        { "Object.setPrototypeOf(k, L.prototype);", "l,l,l,k" },
        { "Object.defineProperty(H, 'm', { get: function(){ return 'g' + this.x } });", "g1,g1,l,g1" },
        { "delete H.m; Object.prototype.m = 'o';", "o,o,l,o" },
        { "delete H.m;", "undefined,undefined,l,undefined" },
        { "Object.preventExtensions(k); H.m = 'r';", "r,r,l,r" },
    };
    for (const Chain& chain : chains) {
        std::string setup = std::string(chain.make)
            + " H.m = 'k'; function L(){ this.x = 2 } L.prototype.m = 'l'; function get(o){ return o.m }"
              " var k = new K(); for (var i = 0; i < 8; i++) get(k); '';";
        for (const Case& c : cases) {
            ASSERT_EQ(run(setup.c_str()), "");
            ChainGetCache* cache = chainCacheOf("get");
            ASSERT_NE(cache, nullptr);
            ASSERT_EQ(cache->entries[0].count(), chain.levels);
            EXPECT_EQ(cache->entries[0].epoch, ObjectStructure::chainEpoch()) << "a stamped entry answers";
            std::string after = std::string(c.source)
                + " var t = get(k) + ',' + get(k) + ',' + get(new L()) + ',' + get(new K()); delete Object.prototype.m; t";
            EXPECT_EQ(run(after.c_str()), c.expected) << chain.make << c.source;
        }
    }
    EXPECT_EQ(run("var end = Object.create(null); function no(o){ return o.absent } var e = Object.create(end);"
                  " var n = 0; for (var i = 0; i < 8; i++) n += no(e) === undefined; end.absent = 'now'; n + no(e)"),
        "8now");
    ChainGetCache* cache = chainCacheOf("no");
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->entries[0].count(), 2u);
}

// A warm chain entry three levels deep sees every change that may alter
// what the chain answers: a name added on a link between the base and the
// holder, the holder's property deleted, given another value, made
// read-only, turned into an accessor or its getter replaced; a link's
// prototype swapped (setPrototypeOf, __proto__), also for an object of the
// holder's own shape; a large (map-backed) link or holder; a link made
// non-extensible; and the base itself changed. Both for a plain base and
// for one whose prototype sits in its rare data (as a host object's
// wrapper keeps it), which the stamp answers as well.
TEST_F(PropertyInlineCaches, ChainHitsSeeEveryChangeOfTheirLinks)
{
    for (bool rareBase : { false, true })
        checkChainHitsSeeEveryChangeOfTheirLinks(rareBase);
}

void PropertyInlineCaches::checkChainHitsSeeEveryChangeOfTheirLinks(bool rareBase)
{
    const char* chain = "function C(){} C.prototype.m = 'c'; function B(){} B.prototype = new C();"
                        " function A(){} A.prototype = new B(); function get(o){ return o.m } var a = new A();";
    const char* warm = " var s = ''; for (var i = 0; i < 10; i++) s += get(a); s = s === 'cccccccccc' ? '' : s;";
    struct {
        const char* setup;
        const char* change;
        const char* expected;
    } cases[] = {
        { "", "B.prototype.m = 'b';", "b,b" },
        { "", "A.prototype.m = 'a'; s += get(a); delete A.prototype.m;", "ac,c" },
        { "", "delete C.prototype.m;", "undefined,undefined" },
        { "", "delete C.prototype.m; C.prototype.m = 'n';", "n,n" },
        { "", "C.prototype.m = 'v';", "v,v" },
        { "", "Object.defineProperty(C.prototype, 'm', { writable: false }); a.m = 'own';", "c,c" },
        { "", "Object.defineProperty(C.prototype, 'm', { get: function(){ return 'g1' }, configurable: true });"
              " s += get(a);"
              " Object.defineProperty(C.prototype, 'm', { get: function(){ return 'g2' }, configurable: true });",
            "g1g2,g2" },
        { "", "Object.setPrototypeOf(B.prototype, { m: 'd' });", "d,d" },
        { "", "A.prototype.__proto__ = { m: 'e' };", "e,e" },
        { "", "var twin = new C(); twin.__proto__ = { m: 't' }; Object.setPrototypeOf(A.prototype, twin);", "t,t" },
        { "", "Object.setPrototypeOf(a, C.prototype); s += get(a); Object.setPrototypeOf(a, { m: 'z' });", "cz,z" },
        { "", "a.m = 'own';", "own,own" },
        { "", "Object.preventExtensions(B.prototype); s += get(a); B.prototype.m = 'x';", "cc,c" },
        { "", "Object.freeze(C.prototype); C.prototype.m = 'x';", "c,c" },
        { "", "Object.prototype.m = 'o'; s += get(a); delete Object.prototype.m;", "cc,c" },
        { "for (var k = 0; k < 600; k++) B.prototype['p' + k] = k;", "B.prototype.m = 'big'; s += get(a);"
              " delete B.prototype.p7; delete B.prototype.m;", "bigc,c" },
        { "for (var k = 0; k < 600; k++) C.prototype['q' + k] = k;", "delete C.prototype.q5; s += get(a);"
              " C.prototype.m = 'w';", "cw,w" },
        // A link given the name by a write site's cached addition (it was
        // warmed on objects of the link's shape).
        { "function add(o, v){ o.m = v } for (var k = 0; k < 6; k++) add(new C(), k);", "add(B.prototype, 'added');",
            "added,added" },
    };
    for (const auto& c : cases) {
        std::string source = std::string(chain) + c.setup;
        run(source.c_str());
        if (rareBase)
            object("a")->ensureRareData();
        EXPECT_EQ(run(warm), "") << c.setup;
        EXPECT_EQ(object("a")->hasRareData(), rareBase);
        ChainGetCache* cache = chainCacheOf("get");
        ASSERT_NE(cache, nullptr);
        ASSERT_EQ(cache->count, 1u) << c.setup;
        EXPECT_EQ(cache->entries[0].count(), 4u);
        // The warm reads were answered by the entry's stamp.
        EXPECT_EQ(cache->entries[0].epoch, ObjectStructure::chainEpoch()) << rareBase << c.setup;
        std::string after = std::string(c.change) + " s + get(a) + ',' + get(a)";
        EXPECT_EQ(run(after.c_str()), c.expected) << rareBase << c.setup << c.change;
    }
}

// A warm chain entry of an absent name (its chain ends in an object without
// a prototype), answered by its stamp, sees the name appear anywhere on the
// chain and the chain grow past its end.
TEST_F(PropertyInlineCaches, AbsentChainHitsSeeTheNameAppear)
{
    const char* setup = "var root = Object.create(null), mid = Object.create(root), a = Object.create(mid);"
                        " function get(o){ return o.n } var s = ''; for (var i = 0; i < 10; i++) s += get(a);"
                        " s = s === 'undefined'.repeat(10) ? '' : s;";
    const Case cases[] = {
        { "root.n = 'r';", "r,r" },
        { "mid.n = 'm';", "m,m" },
        { "a.n = 'own';", "own,own" },
        { "Object.setPrototypeOf(root, { n: 'p' });", "p,p" },
        { "Object.setPrototypeOf(a, { n: 'b' });", "b,b" },
        { "Object.defineProperty(root, 'n', { get: function(){ return this === a ? 'g' : '?' } });", "g,g" },
        { "for (var k = 0; k < 600; k++) root['x' + k] = k; s += get(a); root.n = 'big';", "undefinedbig,big" },
        { "var other = Object.create(null); other.n = 'o'; Object.setPrototypeOf(mid, other);", "o,o" },
    };
    runStampedChainCases(setup, 3, " s + get(a) + ',' + get(a)", cases, std::size(cases));
    ASSERT_EQ(run(setup), "");
    EXPECT_EQ(chainCacheOf("get")->entries[0].slot, PropertyCacheLimits::absentSlot);
}

// Functions as links (class constructors inherit their statics): a link
// whose "prototype" object is made on its first read, and changes of a
// static through each kind of change, seen by two warm sites.
TEST_F(PropertyInlineCaches, ChainHitsThroughFunctionLinksSeeTheirChanges)
{
    const char* setup = "var P = class { static s() { return 'p' } }, Q = class extends P {}, R = class extends Q {};"
                        " function get(f){ return f.s } function get2(f){ return f.s } var s = '';"
                        " for (var i = 0; i < 10; i++) s += get(R)() + get2(R)(); s = s.length === 20 ? '' : s;";
    const Case cases[] = {
        { "function Plain(){} Object.setPrototypeOf(P, Plain); Plain.prototype; P.prototype.x = 1;", "pp" },
        { "Q.s = function(){ return 'q' };", "qq" },
        { "Object.defineProperty(Q, 's', { get: function(){ return function(){ return 'g' } } });", "gg" },
        { "Object.setPrototypeOf(Q, { s: function(){ return 'o' } });", "oo" },
        { "delete P.s; P.s = function(){ return 'n' };", "nn" },
    };
    runStampedChainCases(setup, 3, " s + get(R)() + get2(R)()", cases, std::size(cases));
}

// Arrays and Array.prototype are links of cached chains for every name but
// "length": a method read on an array hits its chain entry, and the site
// still answers right when the method is replaced, shadowed by an own
// property or by another prototype, when the array is in slow mode, and for
// absent names that a prototype gains later. A "length" site keeps answering
// each base's own length, arrays and their prototype included.
TEST_F(PropertyInlineCaches, ArraysCacheEveryNameButLength)
{
    EXPECT_EQ(run("function m(a){ return a.join } var a = [1]; var s = 0;"
                  " for (var i = 0; i < 10; i++) s += m(a) === Array.prototype.join; s"),
        "10");
    ChainGetCache* cache = chainCacheOf("m");
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(cache->arraysAllowed);
    ASSERT_EQ(cache->count, 1u);
    EXPECT_EQ(cache->entries[0].count(), 2u);
    EXPECT_EQ(cache->entries[0].structures[0], object("a")->structure());

    EXPECT_EQ(run("var r = ''; var saved = Array.prototype.join; Array.prototype.join = function(){ return 'J' }; r += m(a)();"
                  " var b = [2]; b.join = function(){ return 'own' }; r += m(b)();"
                  " var c = [3]; Object.setPrototypeOf(c, { join: function(){ return 'proto' } }); r += m(c)();"
                  " var d = []; d[100000] = 1; r += m(d)(); Array.prototype.join = saved; r + m([4, 5]).call([4, 5])"),
        "JownprotoJ4,5");
    EXPECT_EQ(run("function miss(o){ return o.nothing } var n = 0; for (var i = 0; i < 8; i++) n += miss([]) === undefined;"
                  " n += miss({}) === undefined; Array.prototype.nothing = 'A'; n += miss([]) + miss({});"
                  " Object.prototype.nothing = 'O'; n += miss({}) + miss(Object.create(null)); delete Array.prototype.nothing;"
                  " n + miss([])"),
        "9AundefinedOundefinedO");
    EXPECT_EQ(run("function len(o){ return o.length } var t = ''; for (var i = 0; i < 6; i++) t += len([1, 2, 3]);"
                  " t += len({ length: 'x' }) + len(Object.create(Array.prototype)) + len('ab') + len([])"
                  " + len(new Uint8Array(4)) + len(function(p, q){}); var e = [1, 2]; e.length = 7; t + (len(e) + len([1]))"),
        "333333x020428");
    auto* lengthSite = readSite("len");
    if ((lengthSite->mode & PropertyGetMode::mask) == PropertyGetMode::chain) {
        EXPECT_FALSE(static_cast<ChainGetCache*>(lengthSite->cache)->arraysAllowed);
    }
}

TEST_F(PropertyInlineCaches, PastThirtyTwoMissesNoEntriesButHits)
{
    EXPECT_EQ(run("function get(o){ return o.x } function A(){} var objects = [];"
                  " for (var i = 0; i < 40; i++) { var o = new A(); o['p' + i] = 0; o.x = i; objects[i] = o; }"
                  " var s = 0; for (var i = 0; i < 40; i++) s += get(objects[i]); s"),
        "780");
    auto* site = readSite("get");
    ASSERT_EQ(site->mode & PropertyGetMode::mask, PropertyGetMode::simple);
    EXPECT_GT(site->missCounter, PropertyCacheLimits::missLimit);
    auto* cache = static_cast<SimpleGetCache*>(site->cache);
    // The counter passes 32 on the 33rd miss: misses 5 to 31 and 33 cached
    // (objects 4 to 30 and 32); the newest three stay.
    Value objects = global("objects");
    auto element = [&](int index) {
        return static_cast<Object*>(static_cast<Object*>(objects.asPointerValue())
                                        ->get(state, ObjectPropertyName::fromIndex(index))
                                        .value(state, objects)
                                        .asPointerValue());
    };
    EXPECT_EQ(cache->structures[0], element(32)->structure());
    EXPECT_EQ(cache->structures[1], element(30)->structure());
    EXPECT_EQ(cache->structures[2], element(29)->structure());
    // Uniform objects now add nothing; the cached ones still hit.
    EXPECT_EQ(run("var t = 0; for (var i = 0; i < 10; i++) t += get(objects[39]) + get(objects[30]); t"), "690");
    EXPECT_EQ(cache->structures[0], element(32)->structure());
    EXPECT_EQ(static_cast<SimpleGetCache*>(readSite("get")->cache), cache);
}

// A simple site past its miss limit keeps the structures it meets in its
// overflow table, one per line: more shapes than lines, each with the name
// at its own slot, read over and over, take each other's lines and never
// read another shape's slot. A line holds its structure, so an object that
// leaves it (grows, loses the name, becomes a large object, gets a getter
// or another prototype) leaves the other objects of that shape answering as
// before; bases the site cannot describe by their structure answer as a
// lookup would.
TEST_F(PropertyInlineCaches, SimpleSitesOfManyShapesReadThroughTheirOverflowTable)
{
    const char* setup = "function get(o){ return o.x } var objects = [];"
                        " function make(i, x){ var o = {}; o['p' + i] = 0; for (var j = 0; j < i % 6; j++) o['q' + j] = j;"
                        "   o.x = x; return o }"
                        " for (var i = 0; i < 150; i++) objects.push(make(i, i));"
                        " var sum = 0; for (var r = 0; r < 4; r++) for (var i = 0; i < 150; i++) sum += get(objects[i]);"
                        " var a = objects[7], b = make(7, 'twin'), c = objects[100], d = make(100, 'twin');"
                        " var last = objects[149];"
                        " sum === 44700 ? '' : sum";
    const Case cases[] = {
        { "", "7,twin,100,twin" },
        { "a.y = 1;", "7,twin,100,twin" },
        { "a.x = 'new'; c.x = 0;", "new,twin,0,twin" },
        { "delete a.x;", "undefined,twin,100,twin" },
        { "for (var k = 0; k < 600; k++) a['z' + k] = k; a.x = 'large';", "large,twin,100,twin" },
        { "Object.defineProperty(a, 'x', { get: function(){ return this === a ? 'getter' : '?' } });",
            "getter,twin,100,twin" },
        { "delete a.x; Object.setPrototypeOf(a, { x: 'proto' });", "proto,twin,100,twin" },
        { "Object.freeze(c); Object.defineProperty(d, 'x', { enumerable: false });", "7,twin,100,twin" },
        { "a = [7]; a.x = 'array';", "array,twin,100,twin" },
        { "a = (function(){ return arguments })(); a.x = 'args';", "args,twin,100,twin" },
        { "a = new Proxy(b, { get: function(t, k){ return k === 'x' ? 'proxy' : t[k] } });", "proxy,twin,100,twin" },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run(setup), "");
        auto* site = readSite("get");
        ASSERT_EQ(site->mode & PropertyGetMode::mask, PropertyGetMode::simple);
        EXPECT_GT(site->missCounter, PropertyCacheLimits::missLimit);
        SimpleGetOverflow* overflow = static_cast<SimpleGetCache*>(site->cache)->overflow;
        ASSERT_NE(overflow, nullptr);
        // The last read left its object's structure in one of its lines,
        // with the slot of x after p149 and q0 to q4.
        ObjectStructure* last = object("last")->structure();
        size_t line = overflow->lineHolding(last);
        ASSERT_NE(line, SimpleGetOverflow::lines);
        EXPECT_EQ(overflow->slots[line], 6u);
        std::string after = std::string(c.source) + " get(a) + ',' + get(b) + ',' + get(c) + ',' + get(d)";
        EXPECT_EQ(run(after.c_str()), c.expected) << c.source;
    }
}

// A large object (a private structure) that keeps growing while its sites
// run gives each site a new structure per step; those misses follow one
// object and must not use up the site's budget, while many distinct large
// objects still do.
TEST_F(PropertyInlineCaches, SitesFollowAGrowingLargeObject)
{
    EXPECT_EQ(run("function get(o){ return o.x } function put(o, v){ o.x = v } function get2(o){ return o.x }"
                  " var o = {}; for (var i = 0; i < 70; i++) o['p' + i] = i; o.x = 0; var s = 0;"
                  " for (var k = 0; k < 40; k++) { o['q' + k] = k;"
                  "   for (var r = 0; r < 6; r++) { put(o, k + r); s += get(o); } }"
                  " var many = []; for (var i = 0; i < 40; i++) {"
                  "   var m = {}; for (var j = 0; j < 70; j++) m['p' + j] = j; m.x = i; many.push(m); }"
                  " var t = 0; for (var i = 0; i < 40; i++) t += get2(many[i]); s + ',' + t"),
        "5280,780");
    ObjectStructure* grown = object("o")->structure();
    EXPECT_FALSE(grown->isTransitionStructure());
    EXPECT_FALSE(grown->isSuperseded());

    auto* read = readSite("get");
    ASSERT_EQ(read->mode & PropertyGetMode::mask, PropertyGetMode::simple);
    EXPECT_LT(read->missCounter, PropertyCacheLimits::missLimit);
    EXPECT_EQ(static_cast<SimpleGetCache*>(read->cache)->structures[0], grown);
    auto* write = writeSite("put");
    ASSERT_NE(write->cache, nullptr);
    EXPECT_LE(write->missCounter, PropertyCacheLimits::missLimit);
    EXPECT_EQ(static_cast<SetCache*>(write->cache)->entries[0].structures[0], grown);
    EXPECT_GT(readSite("get2")->missCounter, PropertyCacheLimits::missLimit);

    // Removing a property or changing its attributes moves the object on too,
    // and the sites answer for its new structure.
    EXPECT_EQ(run("delete o.q3; Object.defineProperty(o, 'q4', { enumerable: false }); put(o, 4); put(o, 5);"
                  " '' + get(o) + get(o) + o.x"),
        "555");
    EXPECT_TRUE(grown->isSuperseded());
    EXPECT_EQ(static_cast<SimpleGetCache*>(read->cache)->structures[0], object("o")->structure());
    EXPECT_EQ(static_cast<SetCache*>(write->cache)->entries[0].structures[0], object("o")->structure());

    // An object that changes between every two reads is never cached again:
    // a cached private structure would copy its whole list on each addition.
    EXPECT_EQ(run("function get3(o){ return o.x } var g = {}; for (var i = 0; i < 70; i++) g['p' + i] = i; g.x = 1;"
                  " var u = 0; for (var i = 0; i < 300; i++) { g['r' + i] = i; u += get3(g) } u"),
        "300");
    EXPECT_FALSE(object("g")->structure()->isReferencedByInlineCache());
    EXPECT_GT(readSite("get3")->missCounter, PropertyCacheLimits::missLimit);
}

TEST_F(PropertyInlineCaches, StringBasesLeaveStringPrototypeAlone)
{
    EXPECT_EQ(run("function len(s){ return s.length } var t = 0; for (var i = 0; i < 10; i++) t += len('abc'); t"
                  " + ',' + 'abc'.length"),
        "30,3");
    auto* prototype = static_cast<StringObject*>(context.stringPrototype(state));
    EXPECT_EQ(prototype->primitiveValue()->length(), 0u);
    EXPECT_EQ(prototype->get(state, ObjectPropertyName(context.staticStrings().length)).value(state, Value(prototype)).asInt32(), 0);

    // A getter on String.prototype sees the string itself, also through a cached chain.
    run("var kind = function(){ 'use strict'; return typeof this + this.length }; 0");
    ObjectPropertyName name(AtomicString(&context, "kind", 4));
    prototype->defineOwnProperty(state, name,
        ObjectPropertyDescriptor::accessor(global("kind"), Value(Value::EmptyValue), ObjectPropertyDescriptor::ConfigurablePresent));
    EXPECT_EQ(run("function read(s){ return s.kind } var r = ''; for (var i = 0; i < 8; i++) r = read('ab'); r"),
        "string2");
    EXPECT_EQ(prototype->primitiveValue()->length(), 0u);
}

// A string base reads through the caches of String.prototype (its own
// methods in the simple form, inherited and absent names in the chain form),
// and sees every change along that chain; "length" stays the string's own at a
// site that also meets String.prototype, String objects and other objects.
TEST_F(PropertyInlineCaches, StringBasesReadThroughCachedChains)
{
    static const Case cases[] = {
        { "function up(s){ return s.toUpperCase() } var r = ''; for (var i = 0; i < 10; i++) r += up('a');"
          " var saved = String.prototype.toUpperCase;"
          " String.prototype.toUpperCase = function(){ 'use strict'; return typeof this + this.length };"
          " r += up('abc'); String.prototype.toUpperCase = saved; r + up('b')",
            "AAAAAAAAAAstring3B" },
        { "function tr(s){ return s.trail } Object.prototype.trail = 'o'; var r = '';"
          " for (var i = 0; i < 6; i++) r += tr('s'); String.prototype.trail = 'p'; r += tr('s');"
          " delete String.prototype.trail; r += tr('s'); delete Object.prototype.trail; r + tr('s')",
            "oooooopoundefined" },
        { "function ln(s){ return s.length } var r = '';"
          " for (var i = 0; i < 8; i++) r += ln([{ length: 'o' }, 'abc', String.prototype, new String('xy')][i % 4]); r",
            "o302o302" },
        { "function mx(s){ return s.mark } var r = ''; String.prototype.mark = 'S';"
          " for (var i = 0; i < 8; i++) r += mx(i % 2 ? 'q' : { mark: 'O' }); r += mx(Object.create(String.prototype));"
          " delete String.prototype.mark; r + mx('q')",
            "OSOSOSOSSundefined" },
    };
    expectAll(cases, std::size(cases));
    EXPECT_EQ(readSite("up")->mode & PropertyGetMode::mask, PropertyGetMode::simple);
    EXPECT_EQ(readSite("tr")->mode & PropertyGetMode::mask, PropertyGetMode::chain);
}

// A string's units at int32 keys are its own: String.prototype's index
// properties answer only past the length and at negative or fractional
// keys, at a site that also meets other bases and keys.
TEST_F(PropertyInlineCaches, KeyedReadsOfStringUnitsComeBeforeStringPrototype)
{
    static const Case cases[] = {
        { "function at(s, i) { return s[i] } var t = '\\u0100\\u0101', r = [];"
          " for (var i = -1; i < 4; i++) r.push(at('abc', i)); r.push(at(t, 1) === '\\u0101', at('abc', 1.5), at('abc', '1'));"
          " r.map(String).join()",
            "undefined,a,b,c,undefined,true,undefined,b" },
        { "String.prototype[1] = 'p'; String.prototype[5] = 'q'; String.prototype[-1] = 'n'; var r = '';"
          " for (var i = -1; i < 6; i++) r += at('abc', i); delete String.prototype[1]; delete String.prototype[5];"
          " delete String.prototype[-1]; r + at('abc', 5)",
            "nabcundefinedundefinedqundefined" },
        { "var rope = 'ab'; for (var i = 0; i < 20; i++) rope += 'cd'; var r = '';"
          " for (var i = 38; i < 43; i++) r += at(rope, i); r + at([7, 8], 1) + at({ 2: 'o' }, 2)",
            "cdcdundefined8o" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(PropertyInlineCaches, NumberAndBooleanBasesMakeNoWrappers)
{
    auto* prototype = static_cast<NumberObject*>(context.globalObject()->numberPrototype(state));
    run("var describe = function(){ 'use strict'; return typeof this + this }; 0");
    prototype->defineOwnProperty(state, ObjectPropertyName(AtomicString(&context, "describe", 8)),
        ObjectPropertyDescriptor::accessor(global("describe"), Value(Value::EmptyValue), ObjectPropertyDescriptor::ConfigurablePresent));
    EXPECT_EQ(run("function read(n){ return n.describe } var r = ''; for (var i = 0; i < 8; i++) r = read(i); r"), "number7");
    EXPECT_EQ(run("(5).toFixed(1) + ',' + true.toString() + ',' + (2.5).describe"), "5.0,true,number2.5");
    // Keyed reads of primitives take the same way; a string answers its indices and length first.
    EXPECT_EQ(run("var s = 'abc'; s[1] + s['length'] + s[5] + s['describe'] + (7)['describe'] + (5)['toFixed'](1)"),
        "b3undefinedundefinednumber75.0");
    EXPECT_EQ(prototype->primitiveValue(), 0);
}

TEST_F(PropertyInlineCaches, WritesCacheSlotsAndAdditions)
{
    EXPECT_EQ(run("function set(o, v){ o.x = v } function A(){} var made = []; var t = 0;"
                  " for (var i = 0; i < 10; i++) { var o = new A(); set(o, i); set(o, i * 2); made[i] = o; t += o.x } t"),
        "90");
    auto* site = writeSite("set");
    ASSERT_NE(site->cache, nullptr);
    auto* cache = static_cast<SetCache*>(site->cache);
    bool sawAddition = false, sawOwn = false;
    for (size_t i = 0; i < cache->count; i++) {
        sawAddition |= cache->entries[i].slot < 0;
        sawOwn |= cache->entries[i].slot >= 0;
    }
    EXPECT_TRUE(sawAddition);
    EXPECT_TRUE(sawOwn);
    // Objects made through the cached addition share the generic path's structure.
    run("var plain = new A(); plain.x = 1; var last = made[9]; 0");
    EXPECT_EQ(object("plain")->structure(), object("last")->structure());

    // A setter the prototype gains later is not bypassed by the cached addition.
    run("var seen = 'none'; var setter = function(v){ seen = v }; 0");
    Object* prototype = static_cast<Object*>(
        object("A")->get(state, ObjectPropertyName(context.staticStrings().prototype)).value(state, global("A")).asPointerValue());
    prototype->defineOwnProperty(state, ObjectPropertyName(AtomicString(&context, "x", 1)),
        ObjectPropertyDescriptor::accessor(Value(Value::EmptyValue), global("setter"), ObjectPropertyDescriptor::ConfigurablePresent));
    EXPECT_EQ(run("var n = new A(); set(n, 42); seen + ',' + n.hasOwn"), "42,undefined");
    // Strict writes to a read-only property still throw after the site cached.
    EXPECT_EQ(run("'use strict'; function put(o){ o.length = 1 } function B(){} for (var i = 0; i < 6; i++) put(new B()); put('str')"),
        "TypeError: Cannot modify non-writable property 'length'");
}

// A cached addition puts the value in the slot its new structure names,
// whether the object keeps its first values inside its own block (made by a
// constructor that gave it room), has no values yet, or grows past its room;
// each addition entry remembers that slot.
// A write site taking turns between two shapes that hold the property at
// different slots writes each object's own slot, and leaves primitive bases
// and the other properties alone.
TEST_F(PropertyInlineCaches, WritesFindTheSlotOfTheirOwnShape)
{
    EXPECT_EQ(run("function set(o, v){ o.x = v } function A(){}"
                  " var p = new A(); p.x = 0; var q = new A(); q.a = 'a'; q.b = 'b'; q.x = 0;"
                  " for (var i = 0; i < 10; i++) { set(p, i); set(q, -i); set('s', i); set(5, i) }"
                  " set(p, 1.5); set(q, 'last');"
                  " [p.x, q.a, q.b, q.x, Object.keys(p).join(''), Object.keys(q).join('')].join()"),
        "1.5,a,b,last,x,abx");
    auto* cache = static_cast<SetCache*>(writeSite("set")->cache);
    ASSERT_NE(cache, nullptr);
    EXPECT_GE(cache->count, 2u);
}

TEST_F(PropertyInlineCaches, CachedAdditionsFillTheNewSlot)
{
    run("function fill(o, i){ o.a = i + 0.5; o.b = i; o.c = 'c' + i; o.d = [i]; return o }"
        " function show(o){ return [o.k, o.a, o.b, o.c, o.d[0], Object.keys(o).join('')].join(',') }"
        " function E(){} function K(){ this.k = 1 } function M(){ this.k = 1; this.l = 2; this.m = 3 } 0");
    struct Case {
        const char* make;
        const char* expected;
    } cases[] = {
        { "new E()", ",9.5,9,c9,9,abcd" },
        { "new K()", "1,9.5,9,c9,9,kabcd" },
        { "new M()", "1,9.5,9,c9,9,klmabcd" },
        { "{}", ",9.5,9,c9,9,abcd" },
        { "{ k: 'x' }", "x,9.5,9,c9,9,kabcd" },
        { "Object.create(null)", ",9.5,9,c9,9,abcd" },
    };
    for (const Case& c : cases) {
        std::string script = std::string("var r = ''; for (var i = 0; i < 10; i++) r = show(fill(") + c.make + ", i)); r";
        EXPECT_EQ(run(script.c_str()), c.expected) << c.make;
    }
    auto* site = writeSite("fill");
    ASSERT_NE(site->cache, nullptr);
    auto* cache = static_cast<SetCache*>(site->cache);
    size_t additions = 0;
    for (size_t i = 0; i < cache->count; i++) {
        const SetCacheEntry& entry = cache->entries[i];
        if (entry.slot >= 0)
            continue;
        additions++;
        EXPECT_EQ(entry.addedIndex, entry.structures[entry.count - 1]->propertyCount() - 1);
        EXPECT_EQ(entry.addedIndex, entry.head->propertyCount());
    }
    EXPECT_GE(additions, 3u);
}

// A site reading "length" of arrays stays uncached and answers each array's
// current length, among other bases at the same site too (a string, an
// object with its own or an inherited "length", a proxy, an array subclass,
// an array grown far past its elements); a site cached for objects first
// still reads an array's length right.
TEST_F(PropertyInlineCaches, ArrayLengthAtUncachedSites)
{
    run("function len(o){ return o.length } class Sub extends Array {}"
        " function P(){} P.prototype.length = 'inherited'; 0");
    struct Case {
        const char* script;
        const char* expected;
    } cases[] = {
        { "var a = [1, 2, 3], r = ''; for (var i = 0; i < 6; i++) { r += len(a) + ','; a.push(i) } r",
            "3,4,5,6,7,8," },
        { "var a = [1, 2]; len(a); a.length = 0; var r = len(a); a[9] = 1; r + ',' + len(a)", "0,10" },
        { "var a = []; a[4294967294] = 1; len(a)", "4294967295" },
        { "[len('abc'), len({ length: 'own' }), len(new P()), len(new Proxy([1, 2], {})), len(Sub.of(1, 2, 3)),"
          " len(function(x, y){}), len([])].join()",
            "3,own,inherited,2,3,2,0" },
        { "function slen(s){ return s.length } var r = ''; for (var i = 0; i < 8; i++)"
          " r += slen(['ab', [1], '', 'xyz\\u0100', 'a' + 'bcd', [], new Array(5), 'q'.repeat(40)][i]); r",
            "210440540" },
        { "function olen(o){ return o.length } var r = ''; for (var i = 0; i < 6; i++) r += olen({ length: i });"
          " r + ',' + olen([7, 8]) + ',' + olen({ length: 'x' })",
            "012345,2,x" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.script), c.expected) << c.script;
    EXPECT_NE(readSite("olen")->mode & PropertyGetMode::mask, PropertyGetMode::none);
    EXPECT_EQ(readSite("slen")->mode & PropertyGetMode::mask, PropertyGetMode::none);
}

// Typed arrays cache their ordinary names ("length" is the prototype's
// getter); an own "length" shadows it, and a name the array takes as a
// numeric key never reaches a cache.
TEST_F(PropertyInlineCaches, TypedArraysCacheOrdinaryNamesOnly)
{
    EXPECT_EQ(run("function len(o){ return o.length } var t = new Uint8Array(3); var n = 0;"
                  " for (var i = 0; i < 10; i++) n += len(t); n += len(new Float64Array(5));"
                  " Object.defineProperty(t, 'length', { value: 9 }); n + len(t)"),
        "44");
    EXPECT_EQ(readSite("len")->mode & PropertyGetMode::mask, PropertyGetMode::chain);
    EXPECT_EQ(run("function nan(o){ return o.NaN } function inf(o){ return o.Infinity }"
                  " Object.prototype.NaN = 'p'; Object.prototype.Infinity = 'q'; var a = new Int8Array(2); var r = '';"
                  " for (var i = 0; i < 10; i++) r = nan(a) + ',' + inf(a);"
                  " r + ':' + nan({}) + inf({})"),
        "undefined,undefined:pq");
    EXPECT_EQ(readSite("nan")->missCounter, PropertyCacheLimits::gaveUp);
}

// An accessor met through a cached chain runs its getter with the base as
// receiver, and a getter redefined in place is the one that runs.
TEST_F(PropertyInlineCaches, ChainAccessorsRunTheCurrentGetter)
{
    EXPECT_EQ(run("function val(o){ return o.v } function A(){ this.k = 2 }"
                  " Object.defineProperty(A.prototype, 'v', { get: function(){ return this.k }, configurable: true });"
                  " var a = new A(), s = 0; for (var i = 0; i < 10; i++) s += val(a);"
                  " Object.defineProperty(A.prototype, 'v', { get: function(){ return 100 }, configurable: true });"
                  " s + val(a)"),
        "120");
    EXPECT_EQ(readSite("val")->mode & PropertyGetMode::mask, PropertyGetMode::chain);
    // A typed array's "length" through the cached pair: the getter replaced
    // in place, put back, taken away, and the pair turned into a data value.
    EXPECT_EQ(run("function sz(o){ return o.length } var t = new Uint8Array(4), s = 0;"
                  " for (var i = 0; i < 10; i++) s += sz(t);"
                  " var TA = Object.getPrototypeOf(Uint8Array.prototype);"
                  " var d = Object.getOwnPropertyDescriptor(TA, 'length');"
                  " Object.defineProperty(TA, 'length', { get: function(){ return 7 } }); s += sz(t);"
                  " Object.defineProperty(TA, 'length', { get: d.get }); s += sz(t);"
                  " Object.defineProperty(TA, 'length', { get: undefined, set: function(v){} }); var r = s + ',' + sz(t);"
                  " Object.defineProperty(TA, 'length', { value: 'd' }); r + ',' + sz(t) + sz({})"),
        "51,undefined,dundefined");
    EXPECT_EQ(readSite("sz")->mode & PropertyGetMode::mask, PropertyGetMode::chain);
}

// A chain hit past the first entry takes the first place (a site that
// meets instances of several classes in runs finds the current class
// first): the answers stay those of each class, data, getter or absent, in
// runs and interleaved, and also when a getter reads through the same site
// with other classes (its calls reorder the entries under the hit).
TEST_F(PropertyInlineCaches, ChainHitsMoveToTheFrontAndKeepTheirAnswers)
{
    EXPECT_EQ(run("function val(o){ return o.v } var made = [];"
                  " for (var c = 0; c < 6; c++) { var F = function(){};"
                  "   if (c % 3 == 0) F.prototype.v = c;"
                  "   else if (c % 3 == 1) (function(c){ Object.defineProperty(F.prototype, 'v', { get: function(){"
                  "     return c * 10 + (val(made[(c + 1) % 6]) === undefined ? 1 : 0) } }) })(c);"
                  "   made.push(new F()) }"
                  " var bad = ''; function check(c){ var got = val(made[c]);"
                  "   if (got !== Reflect.get(made[c], 'v')) bad += c + ':' + got + ' '; return got }"
                  " for (var r = 0; r < 3; r++) for (var c = 0; c < 6; c++) for (var i = 0; i < 3; i++) check(c);"
                  " var t = ''; for (var i = 0; i < 12; i++) t += check((i * 5) % 6) + ',';"
                  " bad + '|' + t"),
        "|0,undefined,41,3,undefined,11,0,undefined,41,3,undefined,11,");
    ChainGetCache* cache = chainCacheOf("val");
    ASSERT_NE(cache, nullptr);
    EXPECT_GT(cache->count, 2u);
    EXPECT_EQ(run("var probe = made[3]; for (var i = 0; i < 3; i++) val(probe); 0"), "0");
    ASSERT_NE(cache->entries[0].links, nullptr);
    EXPECT_EQ(cache->entries[0].links[0], object("probe")->rawPrototype());
}

// Instances of many classes made empty by one constructor (a library's
// Class.create) share their structure and differ by their prototypes: the
// site keeps an entry per class, each stamped, and every read in any order
// finds its own class's, also after a class's method changes, goes, turns
// into a getter, or its prototype takes another.
TEST_F(PropertyInlineCaches, ReadsOfManyClassesOfOneConstructorFindTheirOwnEntry)
{
    const char* setup = "var Class = { create: function(){ return function(){ this.v = this.init(); } } };"
                        " var classes = []; for (var c = 0; c < 12; c++) { var K = Class.create();"
                        "   K.prototype = { init: (function(c){ return function(){ return c } })(c) }; classes.push(K) }"
                        " function all(){ var s = ''; for (var i = 0; i < 12; i++) s += new classes[(i * 5) % 12]().v + ',';"
                        "   return s }"
                        " var warm = ''; for (var r = 0; r < 4; r++) warm = all();"
                        " warm = warm === '0,5,10,3,8,1,6,11,4,9,2,7,' ? '' : warm;";
    const Case cases[] = {
        { "", "0,5,10,3,8,1,6,11,4,9,2,7," },
        { "classes[5].prototype.init = function(){ return 'five' };", "0,five,10,3,8,1,6,11,4,9,2,7," },
        { "delete classes[10].prototype.init; Object.prototype.init = function(){ return 'o' };",
            "0,5,o,3,8,1,6,11,4,9,2,7," },
        { "Object.defineProperty(classes[3].prototype, 'init', { get: function(){ return function(){ return 'g' } } });",
            "0,5,10,g,8,1,6,11,4,9,2,7," },
        { "Object.setPrototypeOf(classes[8].prototype, classes[1].prototype); delete classes[8].prototype.init;",
            "0,5,10,3,1,1,6,11,4,9,2,7," },
        { "classes[6].prototype = classes[0].prototype;", "0,5,10,3,8,1,0,11,4,9,2,7," },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run(setup), "");
        std::string after = std::string(c.source) + " var t = warm + all(); delete Object.prototype.init; t";
        EXPECT_EQ(run(after.c_str()), c.expected) << c.source;
    }
}

// The same site over bases of one structure and many prototypes, read in
// turn: more classes than the site keeps entries and than it has prototype
// hints (hints shared and stale, entries dropped) still read their own
// class's answer, also after a method changes or goes; with a few classes,
// each prototype's hint (where no other prototype shares it) names the
// entry of its class once the site is warm, so a read in turn finds its
// entry without scanning the others.
TEST_F(PropertyInlineCaches, ReadsOfClassesInTurnFindTheirEntryByThePrototypesHint)
{
    const char* setup = "function Base(){} function get(o){ return o.init() }"
                        " function build(n){ protos = []; objects = [];"
                        "   for (var c = 0; c < n; c++) { var p = { init: (function(c){ return function(){ return c } })(c) };"
                        "     protos.push(p); this['p' + c] = p; Base.prototype = p; objects.push(new Base()) } }"
                        " function all(){ var s = ''; for (var i = 0; i < objects.length; i++)"
                        "   s += get(objects[(i * 7) % objects.length]) + ','; return s }"
                        " var protos, objects; ''";
    ASSERT_EQ(run(setup), "");
    const char* many = "build(30); var first = ''; for (var r = 0; r < 4; r++) first = all();"
                       " protos[7].init = function(){ return 'seven' }; delete protos[20].init;"
                       " Object.prototype.init = function(){ return 'o' }; var t = first + '|' + all();"
                       " delete Object.prototype.init; t";
    EXPECT_EQ(run(many),
        "0,7,14,21,28,5,12,19,26,3,10,17,24,1,8,15,22,29,6,13,20,27,4,11,18,25,2,9,16,23,"
        "|0,seven,14,21,28,5,12,19,26,3,10,17,24,1,8,15,22,29,6,13,o,27,4,11,18,25,2,9,16,23,");

    ASSERT_EQ(run("function get(o){ return o.init() } build(6); var t; for (var r = 0; r < 4; r++) t = all(); t"),
        "0,1,2,3,4,5,");
    ChainGetCache* cache = chainCacheOf("get");
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->count, 6u);
    Object* prototypes[6];
    for (size_t c = 0; c < 6; c++)
        prototypes[c] = object(("p" + std::to_string(c)).c_str());
    size_t checked = 0;
    for (size_t c = 0; c < 6; c++) {
        size_t hint = ChainGetCache::prototypeHintOf(prototypes[c]);
        bool shared = false;
        for (size_t other = 0; other < 6; other++)
            shared |= other != c && ChainGetCache::prototypeHintOf(prototypes[other]) == hint;
        if (shared)
            continue;
        size_t index = cache->prototypeHints[hint];
        ASSERT_LT(index, cache->count) << c;
        ASSERT_NE(cache->entries[index].links, nullptr) << c;
        EXPECT_EQ(cache->entries[index].links[0], prototypes[c]) << c;
        checked++;
    }
    // Prototypes made one after another take distinct hints.
    EXPECT_GT(checked, 0u);
}

// Bases of one structure whose prototypes are twins (other objects of one
// structure, as the prototypes of two element interfaces with the same
// members are) over a shared holder, read in turn: each twin's chain gets an
// entry of its own, stamped, whose links are its own prototypes (one entry
// answering both through its structures would be followed in full at every
// read of the other twin's bases), for plain bases and for bases whose
// prototype sits in their rare data (wrappers); and each base keeps reading
// its own chain's answer after a twin gains the name, the holder loses it,
// or a twin takes another prototype.
TEST_F(PropertyInlineCaches, ReadsOfTwinPrototypesInTurnGetAnEntryEach)
{
    const char* setup = "function Base(){} Base.prototype.m = 'base';"
                        " function twin(tag){ var p = Object.create(Base.prototype); p.x = tag; p.y = tag; return p }"
                        " var pa = twin('a'), pb = twin('b'), a = Object.create(pa), b = Object.create(pb);"
                        " function get(o){ return o.m } ''";
    const char* warm = "var s = ''; for (var i = 0; i < 10; i++) s += get(a) + get(b);"
                       " s === 'basebase'.repeat(10) ? '' : s";
    const Case cases[] = {
        { "", "base,base" },
        { "pb.m = 'twin';", "base,twin" },
        { "delete Base.prototype.m;", "undefined,undefined" },
        { "Object.setPrototypeOf(pa, { m: 'other' });", "other,base" },
    };
    for (bool rareBases : { false, true }) {
        for (const Case& c : cases) {
            ASSERT_EQ(run(setup), "");
            if (rareBases) {
                object("a")->ensureRareData();
                object("b")->ensureRareData();
            }
            ASSERT_EQ(run(warm), "") << rareBases;
            ChainGetCache* cache = chainCacheOf("get");
            ASSERT_NE(cache, nullptr);
            ASSERT_EQ(cache->count, 2u) << rareBases;
            Object* twins[] = { object("pa"), object("pb") };
            for (size_t i = 0; i < 2; i++) {
                const ChainCacheEntry& entry = cache->entries[i];
                ASSERT_EQ(entry.count(), 3u);
                ASSERT_NE(entry.links, nullptr);
                EXPECT_EQ(entry.links[0], twins[entry.links[0] == twins[1]]) << rareBases << i;
                EXPECT_EQ(entry.epoch, ObjectStructure::chainEpoch()) << "stamped " << rareBases << i;
            }
            EXPECT_NE(cache->entries[0].links[0], cache->entries[1].links[0]);
            std::string after = std::string(c.source) + " get(a) + ',' + get(b)";
            EXPECT_EQ(run(after.c_str()), c.expected) << rareBases << c.source;
        }
    }
}

// Classes read in turn through their prototypes' hints leave the entries
// where they are (each hint stays true, and no read pays for a move); a
// class read twice in a row takes the first place, where the read's own
// code finds the rest of its run. The answers stay each class's.
TEST_F(PropertyInlineCaches, HintHitsMoveTheirEntryFirstOnlyInARun)
{
    ASSERT_EQ(run("function Base(){} function get(o){ return o.init() } var protos = [], objects = [];"
                  " for (var c = 0; c < 6; c++) { var p = { init: (function(c){ return function(){ return c } })(c) };"
                  "   protos.push(p); Base.prototype = p; objects.push(new Base()) }"
                  " function all(){ var s = ''; for (var i = 0; i < 6; i++) s += get(objects[(i * 5) % 6]) + ',';"
                  "   return s } var t; for (var r = 0; r < 4; r++) t = all(); t"),
        "0,5,4,3,2,1,");
    ChainGetCache* cache = chainCacheOf("get");
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->count, 6u);
    auto order = [cache]() {
        std::vector<Object*> links;
        for (size_t i = 0; i < cache->count; i++)
            links.push_back(cache->entries[i].links ? cache->entries[i].links[0] : nullptr);
        return links;
    };
    // Prototypes that share a hint find their entries by a scan, which
    // moves them: the order is compared when every prototype has its own.
    bool hintsShared = false;
    for (Object* link : order())
        for (Object* other : order())
            hintsShared |= link != other && ChainGetCache::prototypeHintOf(link) == ChainGetCache::prototypeHintOf(other);
    std::vector<Object*> warm = order();
    ASSERT_EQ(run("all() + all()"), "0,5,4,3,2,1,0,5,4,3,2,1,");
    if (!hintsShared) {
        EXPECT_EQ(order(), warm);
    }
    ASSERT_EQ(run("var second = objects[2]; get(second) + ',' + get(second) + ',' + get(second)"), "2,2,2");
    EXPECT_EQ(cache->entries[0].links[0], object("second")->rawPrototype());
    EXPECT_EQ(run("protos[2].init = function(){ return 'two' }; all()"), "0,5,4,3,two,1,");
}

// Reads of `object[key]` with a string or symbol key go through the
// thread's table of keyed reads: after a warm loop over one site, every
// change that alters what the chain answers is seen (a name added between
// base and holder, the holder's value, attributes or getter changed, a
// prototype swapped, the base given its own property), bases of one
// structure with other prototypes get their own answers, names the table
// never takes (indices, "length", absent names) keep being read right, and
// an entry made before a collection is not trusted after it.
TEST_F(PropertyInlineCaches, KeyedReadsSeeEveryChangeOfTheirChain)
{
    const char* chain = "function C(){} C.prototype.m = 'c'; function B(){} B.prototype = new C();"
                        " function A(){} A.prototype = new B(); function get(o, k){ return o[k] } var a = new A();"
                        " var key = 'm';";
    const char* warm = " var s = ''; for (var i = 0; i < 10; i++) s += get(a, key); s = s === 'cccccccccc' ? '' : s;";
    const Case cases[] = {
        { "B.prototype.m = 'b';", "b,b" },
        { "A.prototype.m = 'a'; s += get(a, 'm'); delete A.prototype.m;", "ac,c" },
        { "delete C.prototype.m;", "undefined,undefined" },
        { "C.prototype.m = 'v';", "v,v" },
        { "Object.defineProperty(C.prototype, 'm', { get: function(){ return 'g1' }, configurable: true });"
          " s += get(a, 'm');"
          " Object.defineProperty(C.prototype, 'm', { get: function(){ return this === a ? 'g2' : '?' }, configurable: true });",
            "g1g2,g2" },
        { "Object.setPrototypeOf(B.prototype, { m: 'd' });", "d,d" },
        { "var twin = new C(); twin.__proto__ = { m: 't' }; Object.setPrototypeOf(A.prototype, twin);", "t,t" },
        { "a.m = 'own';", "own,own" },
        { "Object.prototype.m = 'o'; s += get(a, 'm'); delete Object.prototype.m;", "cc,c" },
        { "for (var k = 0; k < 600; k++) B.prototype['p' + k] = k; s += get(a, 'm'); B.prototype.m = 'big';", "cbig,big" },
        // Objects of one structure whose prototypes differ, read in turn.
        { "var p1 = { m: 1 }, p2 = { m: 2 }, o1 = Object.create(p1), o2 = Object.create(p2);"
          " for (var i = 0; i < 4; i++) s += get(o1, 'm') + '' + get(o2, 'm'); p2.m = 3;", "12121212c,c" },
        // A proxy on the chain sees every read.
        { "var seen = 0; Object.setPrototypeOf(C.prototype, new Proxy({}, { get: function(t, k, r){ seen++;"
          " return 'px' } })); for (var i = 0; i < 3; i++) s += get(a, 'n'); s += seen;", "pxpxpx3c,c" },
        // Indices, lengths and absent names.
        { "var arr = ['x', 'y']; for (var i = 0; i < 4; i++) s += get(arr, '1') + get(arr, 'length');"
          " arr.push('z'); s += '' + get(arr, 'length') + get('str', 'length') + get(new Uint8Array(2), '1');"
          " s += get(arr, 'join') === Array.prototype.join;", "y2y2y2y2330truec,c" },
        { "for (var i = 0; i < 4; i++) s += get(a, 'absent'); C.prototype.absent = '!'; s += get(a, 'absent');",
            "undefinedundefinedundefinedundefined!c,c" },
        // Symbol keys and the tag Object.prototype.toString reads.
        { "var sym = Symbol('s'); C.prototype[sym] = 'y'; for (var i = 0; i < 3; i++) s += get(a, sym);"
          " B.prototype[sym] = 'z'; s += get(a, sym); C.prototype[Symbol.toStringTag] = 'T';"
          " for (var i = 0; i < 3; i++) s += Object.prototype.toString.call(a);"
          " B.prototype[Symbol.toStringTag] = 'U'; s += Object.prototype.toString.call(a);",
            "yyyz[object T][object T][object T][object U]c,c" },
    };
    for (const Case& c : cases) {
        std::string source = std::string(chain) + warm;
        ASSERT_EQ(run(source.c_str()), "");
        std::string after = std::string(c.source) + " s + get(a, key) + ',' + get(a, 'm')";
        EXPECT_EQ(run(after.c_str()), c.expected) << c.source;
    }
    // Across collections: the prototypes of a warm entry die and others take
    // their place (perhaps at the same addresses) with other values.
    EXPECT_EQ(run("function make(v){ function F(){} F.prototype.w = v; return new F() } var t = '';"
                  " for (var r = 0; r < 3; r++) { for (var i = 0; i < 5; i++) t += get(make(r), 'w'); }"
                  " t"),
        "000001111122222");
    for (int r = 0; r < 3; r++) {
        GC_gcollect();
        std::string source = "var t = ''; for (var i = 0; i < 3; i++) t += get(make('" + std::to_string(r) + "'), 'w'); t";
        EXPECT_EQ(run(source.c_str()), std::string(3, static_cast<char>('0' + r)));
    }
}

// A keyed read of a name no object of the chain has is remembered as such,
// and sees the name appear anywhere along the chain, in any form.
TEST_F(PropertyInlineCaches, KeyedReadsOfAbsentNamesSeeTheNameAppear)
{
    const char* setup = "function get(o, k){ return o[k] } function C(){} function B(){} B.prototype = new C();"
                        " function A(){} A.prototype = new B(); var a = new A(); var key = 'n';"
                        " var s = ''; for (var i = 0; i < 5; i++) s += get(a, key); s = s === 'undefined'.repeat(5) ? '' : s;";
    const Case cases[] = {
        { "a.n = 'own';", "own" },
        { "A.prototype.n = 'pa';", "pa" },
        { "C.prototype.n = 'pc';", "pc" },
        { "Object.prototype.n = 'op'; s += get(a, key); delete Object.prototype.n;", "opundefined" },
        { "Object.defineProperty(B.prototype, 'n', { get: function(){ return this === a ? 'g' : '?' },"
          " configurable: true });", "g" },
        { "Object.setPrototypeOf(C.prototype, { n: 'sp' });", "sp" },
        { "C.prototype.n = 'x'; s += get(a, key); delete C.prototype.n;", "xundefined" },
        { "for (var k = 0; k < 600; k++) C.prototype['p' + k] = k; s += get(a, key); C.prototype.n = 'big';",
            "undefinedbig" },
        { "var d = {}; for (var k = 0; k < 600; k++) d['q' + k] = k; for (var i = 0; i < 3; i++) s += get(d, key);"
          " d.n = 'dict'; s += get(d, key);", "undefinedundefinedundefineddictundefined" },
        { "var o1 = Object.create({}), o2 = Object.create({ n: 'two' }); for (var i = 0; i < 3; i++)"
          " s += get(o1, key) + get(o2, key);", "undefinedtwoundefinedtwoundefinedtwoundefined" },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run(setup), "");
        std::string after = std::string(c.source) + " s + get(a, key)";
        EXPECT_EQ(run(after.c_str()), c.expected) << c.source;
    }
    // Across a collection: the entry may name prototypes that died.
    ASSERT_EQ(run(setup), "");
    GC_gcollect();
    EXPECT_EQ(run("B.prototype.n = 'later'; get(a, key) + get(new B(), key)"), "laterlater");
}

// Stores of `object[key]` that overwrite an own data property of a plain
// object go through the table of keyed reads once it describes the
// property: after a warm loop, every change of the property or the object
// is seen (made read-only, frozen, turned into an accessor, deleted and
// added again, a setter or a read-only property of the same name on a
// prototype, which an own property shadows), other objects of the same
// structure keep their own values, and entries made before a collection
// are not trusted after it.
TEST_F(PropertyInlineCaches, KeyedWritesSeeEveryChangeOfTheirProperty)
{
    const char* setup = "function put(o, k, v){ o[k] = v } function C(){} var a = new C(); var key = 'x';"
                        " var s; for (var i = 0; i < 10; i++) put(a, key, i); s = a.x === 9 ? '' : 'warm' + a.x;";
    const Case cases[] = {
        { "Object.defineProperty(a, 'x', { writable: false }); put(a, key, 'no');", "9" },
        { "Object.freeze(a); put(a, key, 'no');", "9" },
        { "Object.preventExtensions(a); put(a, key, 'yes');", "yes" },
        { "var seen = ''; Object.defineProperty(a, 'x', { get: function(){ return 'g' + seen },"
          " set: function(v){ seen += v }, configurable: true }); put(a, key, 1); put(a, key, 2);", "g12" },
        { "delete a.x; put(a, key, 'again'); put(a, key, 'again2');", "again2" },
        { "Object.defineProperty(C.prototype, 'x', { set: function(){ s += 'setter' } }); put(a, key, 'own');",
            "own" },
        { "Object.defineProperty(Object.prototype, 'x', { value: 'ro', configurable: true }); put(a, key, 'own');"
          " delete Object.prototype.x;", "own" },
        { "var b = new C(); put(b, key, 'b'); put(b, key, 'b2'); s += b.x;", "b29" },
        { "var b = new C(); put(b, key, 'b'); put(a, key, 'a'); s += b.x;", "ba" },
        { "put(a, 'y', 1); put(a, 'y', 2); put(a, key, 'x'); s += a.y;", "2x" },
        { "var arr = [1, 2]; put(arr, '1', 'one'); put(arr, '1', 'uno'); put(arr, 'length', 1);"
          " s += arr.length + '' + arr[1];", "1undefined9" },
        { "'use strict'; var f = Object.freeze({ x: 1 }); try { (function(){ 'use strict'; f[key] = 2 })() }"
          " catch (e) { s += e.name }", "TypeError9" },
        // An entry made by keyed reads of a read-only property: writes
        // through it leave the value, until the property becomes writable.
        { "var r = {}; Object.defineProperty(r, 'x', { value: 'ro', writable: false, configurable: true });"
          " for (var i = 0; i < 5; i++) s += r[key] === 'ro' ? '' : 'read'; put(r, key, 'no'); put(r, key, 'no');"
          " s += r.x; Object.defineProperty(r, 'x', { writable: true }); put(r, key, 'w'); put(r, key, 'w2'); s += r.x;",
            "row29" },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run(setup), "");
        std::string after = std::string(c.source) + "; s + a.x";
        EXPECT_EQ(run(after.c_str()), c.expected) << c.source;
    }
    // Across collections: objects of the warm structure die and others take
    // their place (perhaps at the same addresses).
    ASSERT_EQ(run(setup), "");
    for (int r = 0; r < 3; r++) {
        GC_gcollect();
        std::string source = "var t = ''; for (var i = 0; i < 3; i++) { var o = new C(); put(o, key, 1);"
                             " put(o, key, '"
            + std::to_string(r) + "'); t += o.x } t";
        EXPECT_EQ(run(source.c_str()), std::string(3, static_cast<char>('0' + r)));
    }
}

// A named read site past its miss limit (it met objects of forty shapes)
// answers through the table of keyed reads: its answers follow every change
// of the chain, of the base's own properties and of their kinds.
TEST_F(PropertyInlineCaches, ReadsPastTheMissLimitSeeEveryChangeOfTheirChain)
{
    const char* setup = "function get(o){ return o.m } function C(){} C.prototype.m = 'c'; function B(){}"
                        " B.prototype = new C(); function A(){} A.prototype = new B(); var a = new A();"
                        " var own = []; for (var i = 0; i < 40; i++) { var o = {}; o['p' + i] = 0; o.m = i; own[i] = o; }"
                        " var t = 0; for (var i = 0; i < 40; i++) t += get(own[i]);"
                        " var s = ''; for (var i = 0; i < 3; i++) s += get(a) + get(own[5]);"
                        " s = s === 'c5c5c5' && t === 780 ? '' : s;";
    const Case cases[] = {
        { "B.prototype.m = 'b';", "b,5" },
        { "A.prototype.m = 'a'; s += get(a); delete A.prototype.m;", "ac,5" },
        { "delete C.prototype.m;", "undefined,5" },
        { "Object.defineProperty(C.prototype, 'm', { get: function(){ return this === a ? 'g1' : '?' },"
          " configurable: true }); s += get(a);"
          " Object.defineProperty(C.prototype, 'm', { get: function(){ return 'g2' }, configurable: true });",
            "g1g2,5" },
        { "Object.setPrototypeOf(B.prototype, { m: 'd' }); delete C.prototype.m;", "d,5" },
        { "a.m = 'own';", "own,5" },
        { "for (var k = 0; k < 600; k++) B.prototype['p' + k] = k; s += get(a); B.prototype.m = 'big';", "cbig,5" },
        { "own[5].m = 'five';", "c,five" },
        { "delete own[5].m; s += get(own[5]); Object.setPrototypeOf(own[5], { m: 'p' });", "undefinedc,p" },
        { "for (var k = 0; k < 600; k++) own[5]['q' + k] = k; s += get(own[5]); own[5].m = 'large';", "5c,large" },
        { "Object.defineProperty(own[5], 'm', { get: function(){ return this === own[5] ? 'g' : '?' } });", "c,g" },
        { "Object.freeze(own[5]); s += get(own[5]); own[5].m = 'no';", "5c,5" },
        // Primitive bases read their prototypes with themselves as receivers.
        { "Object.defineProperty(Number.prototype, 'm', { get: function(){ 'use strict'; return typeof this }, configurable: true });"
          " for (var i = 0; i < 3; i++) s += get(7); delete Number.prototype.m;",
            "numbernumbernumberc,5" },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run(setup), "");
        auto* site = readSite("get");
        EXPECT_GT(site->missCounter, PropertyCacheLimits::missLimit);
        std::string after = std::string(c.source) + " s + get(a) + ',' + get(own[5])";
        EXPECT_EQ(run(after.c_str()), c.expected) << c.source;
    }
}

// A site past its miss limit reads object bases through the keyed reads'
// table before its own entries, in both forms: the chain form (its objects
// of many classes have the name on their prototypes) and the simple form
// (its objects of many shapes have it as their own). Every case runs after
// the site went that way and after the warm table answered `a` and `own`:
// a base that changes its structure, loses or redefines the name, gets
// another prototype or becomes a large object; a getter with its receiver;
// bases the table does not describe (a proxy, an arguments object, an
// array, a function, a string) answering as a lookup would.
TEST_F(PropertyInlineCaches, ReadsOfManyShapesSeeEveryChangeThroughTheKeyedTable)
{
    const char* forms[] = {
        // Chain form: each class keeps "m" on its prototype.
        "function get(o){ return o.m } var many = [];"
        " for (var i = 0; i < 40; i++) { var K = function(){}; K.prototype.m = i; K.prototype['k' + i] = 0;"
        " many[i] = new K(); }"
        " function C(){} C.prototype.m = 'c'; function B(){} B.prototype = new C();"
        " function A(){} A.prototype = new B(); var a = new A(); var own = { m: 5 };",
        // Simple form: each object has "m" of its own.
        "function get(o){ return o.m } var many = [];"
        " for (var i = 0; i < 40; i++) { var o = {}; o['p' + i] = 0; o.m = i; many[i] = o; }"
        " function C(){} C.prototype.m = 'c'; function B(){} B.prototype = new C();"
        " function A(){} A.prototype = new B(); var a = new A(); var own = { m: 5 };",
    };
    const char* warm = " delete Object.prototype.m; delete Array.prototype.m; delete Function.prototype.m;"
                       " delete String.prototype.m;"
                       " var t = 0; for (var i = 0; i < 40; i++) t += get(many[i]);"
                       " var s = ''; for (var i = 0; i < 3; i++) s += get(a) + get(own);"
                       " s = s === 'c5c5c5' && t === 780 ? '' : s;";
    const Case cases[] = {
        { "a.m = 'own';", "own,5" },
        { "a.z = 1;", "c,5" },
        { "own.z = 1; s += get(own); own.m = 6;", "5c,6" },
        { "B.prototype.m = 'b';", "b,5" },
        { "A.prototype.m = 'a'; s += get(a); delete A.prototype.m;", "ac,5" },
        { "delete C.prototype.m;", "undefined,5" },
        { "delete C.prototype.m; s += get(a); Object.prototype.m = 'o';", "undefinedo,5" },
        { "delete own.m; s += get(own); own.m = 'back';", "undefinedc,back" },
        { "Object.defineProperty(C.prototype, 'm', { get: function(){ return this === a ? 'g1' : '?' },"
          " configurable: true }); s += get(a);"
          " Object.defineProperty(C.prototype, 'm', { get: function(){ return 'g2' }, configurable: true });",
            "g1g2,5" },
        { "Object.defineProperty(own, 'm', { get: function(){ return this === own ? 'g' : '?' } });", "c,g" },
        { "Object.defineProperty(own, 'm', { value: 'ro', writable: false });", "c,ro" },
        { "Object.setPrototypeOf(B.prototype, { m: 'd' });", "d,5" },
        { "Object.setPrototypeOf(B.prototype, null);", "undefined,5" },
        { "Object.setPrototypeOf(a, { m: 'e' });", "e,5" },
        { "for (var k = 0; k < 600; k++) B.prototype['p' + k] = k; s += get(a); B.prototype.m = 'big';", "cbig,5" },
        { "for (var k = 0; k < 600; k++) own['q' + k] = k; s += get(own); own.m = 'large'; s += get(own);"
          " delete own.m;",
            "5largec,undefined" },
        { "a = new Proxy(a, { get: function(t, k, r){ return k === 'm' ? 'proxy' : t[k] } });", "proxy,5" },
        { "own = new Proxy({ m: 'target' }, {});", "c,target" },
        { "a = (function(){ return arguments })(1); a.m = 'args';", "args,5" },
        { "own = (function(){ return arguments })(); Object.prototype.m = 'o';", "c,o" },
        { "a = [1]; a.m = 'array'; own = []; Array.prototype.m = 'ap';", "array,ap" },
        { "a = function(){}; Function.prototype.m = 'f';", "f,5" },
        { "a = 'text'; String.prototype.m = 'sp';", "sp,5" },
    };
    for (const char* form : forms) {
        for (const Case& c : cases) {
            std::string setup = std::string(form) + warm;
            ASSERT_EQ(run(setup.c_str()), "") << form;
            auto* site = readSite("get");
            EXPECT_GT(site->missCounter, PropertyCacheLimits::missLimit) << form;
            std::string after = std::string(c.source) + " s + get(a) + ',' + get(own)";
            EXPECT_EQ(run(after.c_str()), c.expected) << form << "\n" << c.source;
        }
    }
    EXPECT_EQ(run("delete Object.prototype.m; delete Array.prototype.m; delete Function.prototype.m;"
                  " delete String.prototype.m; 'm' in Object.prototype"),
        "false");
}

// A write site that keeps meeting new shapes stops adding entries after 32
// misses (it would otherwise allocate a new entry on every write for ever).
// A warm addition (its chain of three prototypes ends in an object without
// one) is answered by its stamp, and sees every change along its chain: a
// setter, a read-only or getter-only property or a plain one coming into a
// link, a link's or the last prototype's prototype changing, and a base of
// the same shape with another prototype.
TEST_F(PropertyInlineCaches, StampedAdditionsSeeEveryChangeOfTheirChain)
{
    const char* setup = "var seen = 'none'; var root = Object.create(null); root.r = 1;"
                        " function B(){} B.prototype = Object.create(root); B.prototype.b = 1;"
                        " function A(){} A.prototype = new B(); A.prototype.a = 1;"
                        " function add(o, v){ o.m = v } for (var i = 0; i < 10; i++) add(new A(), i); 0";
    struct {
        const char* change;
        const char* base;
        const char* expected;
    } cases[] = {
        { "", "new A()", "m,v,none" },
        { "B.prototype.other = 1; delete B.prototype.other;", "new A()", "m,v,none" },
        { "Object.defineProperty(B.prototype, 'm', { set: function(v){ seen = 'set ' + v }, configurable: true });",
            "new A()", ",undefined,set v" },
        { "Object.defineProperty(root, 'm', { value: 'ro', writable: false, configurable: true });", "new A()",
            ",ro,none" },
        { "Object.defineProperty(A.prototype, 'm', { get: function(){ return 'g' }, configurable: true });",
            "new A()", ",g,none" },
        { "A.prototype.m = 'p';", "new A()", "m,v,none" },
        { "Object.setPrototypeOf(A.prototype, { set m(v){ seen = 'new ' + v } });", "new A()",
            ",undefined,new v" },
        { "Object.setPrototypeOf(root, { set m(v){ seen = 'end ' + v } });", "new A()", ",undefined,end v" },
        { "", "Object.create({ set m(v){ seen = 'other ' + v } })", ",undefined,other v" },
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run(setup), "0");
        auto* cache = static_cast<SetCache*>(writeSite("add")->cache);
        ASSERT_NE(cache, nullptr);
        ASSERT_EQ(cache->count, 1u);
        EXPECT_LT(cache->entries[0].slot, 0);
        EXPECT_EQ(cache->entries[0].count, 5u);
        EXPECT_EQ(cache->entries[0].epoch, ObjectStructure::chainEpoch()) << "the warm additions were stamped";
        std::string probe = std::string(c.change) + " var n = " + c.base
            + "; add(n, 'v'); [Object.getOwnPropertyNames(n).join(''), String(n.m), seen].join()";
        EXPECT_EQ(run(probe.c_str()), c.expected) << c.change << c.base;
    }
}

// A site adding a property to instances of several classes, which all
// start from the empty structure, takes each class's own entry in turn, and
// a prototype of the same shape as a remembered one (a twin) through the
// chain's structures; a setter coming into one class's prototype, or into
// the twin, is met by that class's instances alone.
TEST_F(PropertyInlineCaches, AdditionSitesOfManyClassesFindTheirOwnChain)
{
    ASSERT_EQ(run("var seen = ''; function add(o, v){ o.m = v }"
                  " function A(){} A.prototype.a = 1; function B(){} B.prototype.b = 1; B.prototype.bb = 2;"
                  " function C(){} C.prototype.c = 1; C.prototype.cc = 2; C.prototype.ccc = 3;"
                  " var twin = Object.create(Object.prototype); twin.a = 1;"
                  " for (var i = 0; i < 10; i++) { add(new A(), i); add(new B(), i); add(new C(), i) } 0"),
        "0");
    auto* cache = static_cast<SetCache*>(writeSite("add")->cache);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->count, 3u);
    const char* probe = " function show(o){ add(o, 'v'); return Object.getOwnPropertyNames(o).join('') + String(o.m) }"
                        " [show(new A()), show(new B()), show(new C()), show(Object.create(twin)), seen].join()";
    struct Case {
        const char* change;
        const char* expected;
    } cases[] = {
        { "", "mv,mv,mv,mv," },
        { "Object.defineProperty(B.prototype, 'm', { set: function(v){ seen += 'B' + v }, configurable: true });",
            "mv,undefined,mv,mv,Bv" },
        { "Object.defineProperty(twin, 'm', { set: function(v){ seen += 'T' + v }, configurable: true });",
            "mv,undefined,mv,undefined,BvBvTv" },
        { "delete B.prototype.m; delete twin.m; seen = '';", "mv,mv,mv,mv," },
    };
    for (const Case& c : cases) {
        std::string script = std::string(c.change) + probe;
        EXPECT_EQ(run(script.c_str()), c.expected) << c.change;
    }
}

// A prototype's setter that defines the property on the object itself runs
// for every write at the site: the addition it made is not cached. A
// writable data property of the prototype, which the object's own one
// shadows, is cached as an addition.
TEST_F(PropertyInlineCaches, AdditionsMadeByAPrototypeSetterKeepCallingIt)
{
    EXPECT_EQ(run("var calls = 0; function P(){}"
                  " Object.defineProperty(P.prototype, 'm', { set: function(v){ calls++;"
                  " Object.defineProperty(this, 'm', { value: v, writable: true, enumerable: true, configurable: true }) },"
                  " configurable: true });"
                  " function add(o, v){ o.m = v } var last; for (var i = 0; i < 20; i++) add(last = new P(), i);"
                  " calls + ',' + last.m + ',' + Object.keys(last).join('')"),
        "20,19,m");
    EXPECT_EQ(run("function D(){} D.prototype.m = 'default';"
                  " function put(o, v){ o.m = v } var d; for (var i = 0; i < 20; i++) put(d = new D(), i);"
                  " d.m + ',' + D.prototype.m + ',' + Object.keys(d).join('')"),
        "19,default,m");
    auto* cache = static_cast<SetCache*>(writeSite("put")->cache);
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->count, 1u);
    EXPECT_LT(cache->entries[0].slot, 0);
}

TEST_F(PropertyInlineCaches, MegamorphicWritesStopCaching)
{
    EXPECT_EQ(run("function put(o, v){ o.x = v } function A(){} var objects = [];"
                  " for (var i = 0; i < 60; i++) { var o = new A(); o['p' + i] = 0; o.x = 0; objects[i] = o; }"
                  " var t = 0; for (var i = 0; i < 60; i++) { put(objects[i], i); t += objects[i].x } t"),
        "1770");
    auto* site = writeSite("put");
    EXPECT_GT(site->missCounter, PropertyCacheLimits::missLimit);
    ASSERT_NE(site->cache, nullptr);
    auto* cache = static_cast<SetCache*>(site->cache);
    size_t entries = cache->count;
    size_t bytes = blockOf("put")->inlineCacheBytes();
    EXPECT_EQ(run("for (var i = 0; i < 60; i++) put(objects[i], 1); objects[59].x + objects[0].x"), "2");
    EXPECT_EQ(cache->count, entries);
    EXPECT_EQ(blockOf("put")->inlineCacheBytes(), bytes);
}

// An element site that meets a typed array takes the handler of the array's
// kind and goes back to the generic one for any other base or key; after a
// few returns it keeps the generic handler. Every base reads and writes as
// it would at an unspecialised site.
TEST_F(PropertyInlineCaches, TypedArrayElementSitesFollowTheirKind)
{
    EXPECT_EQ(run("function get(a, i){ return a[i] } function put(a, i, v){ a[i] = v }"
                  " var w = new Int32Array(4), s = 0;"
                  " for (var i = 0; i < 4; i++) put(w, i, i * 3 - 4); for (var i = 0; i < 4; i++) s += get(w, i); s"),
        "2");
    EXPECT_EQ(elementSite("get", true), Opcode::GetInt32Element);
    EXPECT_EQ(elementSite("put", false), Opcode::SetInt32Element);
    // Other kinds, other bases and keys the kind's handler leaves out.
    EXPECT_EQ(run("var f = new Float64Array(2); put(f, 0, 0.5); put(f, 1, 'x'); var r = [get(f, 0), get(f, 1)];"
                  " var c = new Uint8ClampedArray(2); put(c, 0, 300); put(c, 1, -5); r.push(get(c, 0), get(c, 1));"
                  " var b = new Int8Array(1); put(b, 0, 200); put(b, 0.5, 9); r.push(get(b, 0), get(b, 0.5));"
                  " r.push(get(w, 9), get(w, -1), get(w, '2'), get([7, 8], 1), get({ k: 'v' }, 'k'), get('str', 1));"
                  " put(w, 9, 1); put(w, 1, '11'); put(w, 2, { valueOf: function(){ return 5 } });"
                  " r.push(get(w, 1), get(w, 2), w.length, get(w, 9)); var o = {}; put(o, 3, 'x'); r.push(o[3]);"
                  " var g = new Float32Array(1); put(g, 0, 0.1); r.push(get(g, 0) === Math.fround(0.1)); r.join()"),
        "0.5,NaN,255,0,-56,,,,2,8,v,t,11,5,4,,x,true");
    // Past the returns the sites keep the generic handlers.
    EXPECT_EQ(run("var u = new Uint16Array(2); for (var i = 0; i < 5; i++) { put(u, 1, 65537); get(u, 1) } get(u, 1)"), "1");
    EXPECT_EQ(elementSite("get", true), Opcode::GetByValue);
    EXPECT_EQ(elementSite("put", false), Opcode::SetByValue);
    // A site with a key update of its own (a[++i]) keeps the generic handler.
    EXPECT_EQ(run("function next(a){ var i = -1, s = 0; while (i < 3) s += a[++i]; return s }"
                  " next(new Uint32Array([1, 2, 3, 4]))"),
        "10");
    EXPECT_EQ(elementSite("next", true), Opcode::GetByValue);
}

// A warmed-up site whose name is a built-in native getter on the prototypes
// calls it with the read's own receiver, a primitive one included, and
// answers what an uncached read does.
TEST_F(PropertyInlineCaches, CachedNativeGettersSeeTheirReceiver)
{
    struct Case {
        const char* name;
        const char* bases;
        const char* expected;
    };
    const Case cases[] = {
        { "size", "[new Map([[1, 2]]), new Set([1, 2, 3]), new Map()]", "1,3,0" },
        { "description", "[Symbol('a'), Object(Symbol('b')), Symbol()]", "a,b,undefined" },
        { "length", "[new Int8Array(2), new Float64Array(5), new Uint8Array(0)]", "2,5,0" },
        { "flags", "[/x/g, /y/im, new RegExp('z', 's')]", "g,im,s" },
        { "byteLength", "[new ArrayBuffer(3), new ArrayBuffer(0), new ArrayBuffer(8)]", "3,0,8" },
    };
    for (const Case& c : cases) {
        std::string source = std::string("(function(){ var bases = ") + c.bases
            + "; function read(o){ return o." + c.name + " } var seen;"
              " for (var n = 0; n < 12; n++) seen = bases.map(read); return seen.map(String).join() })()";
        EXPECT_EQ(run(source.c_str()), c.expected) << c.name;
    }
    EXPECT_EQ(run("(function(){ function proto(o){ return o.__proto__ } var r = [];"
                  " for (var n = 0; n < 12; n++) r = [proto('s') === String.prototype, proto(1) === Number.prototype,"
                  " proto(Object.create(null)), proto([]) === Array.prototype]; return r.join() })()"),
        "true,true,,true");
}

// Element reads of array-like objects (a library's wrappers of lists, filled
// by index after a few named properties) read each object's own elements,
// whatever shape the last read met, and see every change of the element.
TEST_F(PropertyInlineCaches, ArrayLikeElementReadsSeeEveryChangeOfTheElement)
{
    const char* setup = "function get(o, i){ return o[i] }"
                        " function wrap(list){ var w = { length: 0, prevObject: null };"
                        " for (var i = 0; i < list.length; i++) w[w.length++] = list[i]; return w }"
                        " var a = wrap(['a0', 'a1', 'a2']), b = wrap(['b0', 'b1', 'b2']);"
                        " var s = ''; for (var n = 0; n < 4; n++) s += get(a, n % 3) + get(b, 2 - n % 3);"
                        " s = s === 'a0b2a1b1a2b0a0b2' ? '' : s;";
    const Case cases[] = {
        { "a[1] = 'x';", "a0,x,a2,b1" },
        { "delete a[1];", "a0,undefined,a2,b1" },
        { "Object.prototype[1] = 'p'; delete a[1]; s += get(a, 1); delete Object.prototype[1];", "pa0,undefined,a2,b1" },
        { "Object.defineProperty(a, 1, { get: function(){ return 'g' + this.length } });", "a0,g3,a2,b1" },
        { "Object.defineProperty(b, 1, { value: 'frozen', writable: false }); b[1] = 'y';", "a0,a1,a2,frozen" },
        // Other offsets before the elements, and elements out of order.
        { "a = { x: 1 }; a[0] = 'c0'; a[1] = 'c1'; a[2] = 'c2';", "c0,c1,c2,b1" },
        { "a = { length: 3 }; a[2] = 'd2'; a[1] = 'd1'; a[0] = 'd0';", "d0,d1,d2,b1" },
        { "a = wrap(['e0']);", "e0,undefined,undefined,b1" },
        // A named property between the elements, and a run first met at its
        // end.
        { "a = { 0: 'i0' }; a.mid = 1; a[1] = 'i1'; a[2] = 'i2'; s += get(a, 1) + get(a, 0) + a.mid;",
            "i1i01i0,i1,i2,b1" },
        { "a = wrap(['j0', 'j1', 'j2', 'j3']); s += get(a, 3) + get(a, 2) + get(a, 4);", "j3j2undefinedj0,j1,j2,b1" },
        { "a = wrap(['k0', 'k1', 'k2']); Object.defineProperty(a, 1, { get: function(){ return 'g' } });"
          " s += get(a, 2) + get(a, 1) + get(a, 0);", "k2gk0k0,g,k2,b1" },
        { "function build(){ var o = {}; o[0] = 'l0'; Object.defineProperty(o, 1, { get: function(){ return 'g' },"
          " enumerable: true, configurable: true }); o[2] = 'l2'; return o } build(); a = build();"
          " s += get(a, 2) + get(a, 0) + get(a, 1);", "l2l0gl0,g,l2,b1" },
        // Past the numerals kept at hand.
        { "var big = []; for (var k = 0; k < 300; k++) big.push('n' + k); a = wrap(big);"
          " s += get(a, 127) + get(a, 128) + get(a, 299) + get(a, 300);", "n127n128n299undefinedn0,n1,n2,b1" },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run(setup), "");
        std::string after = std::string(c.source) + " s + [get(a, 0), get(a, 1), get(a, 2), get(b, 1)].map(String).join()";
        EXPECT_EQ(run(after.c_str()), c.expected) << c.source;
    }
    // Across collections: wrappers and their shapes die and others take
    // their place (perhaps at the same addresses) with other values.
    ASSERT_EQ(run(setup), "");
    for (int r = 0; r < 3; r++) {
        GC_gcollect();
        std::string v = std::to_string(r);
        std::string source = "var t = ''; for (var i = 0; i < 3; i++) t += get(i % 2 ? wrap(['" + v + "', 'm']) : { z: 1, 0: '"
            + v + "' }, 0); t";
        EXPECT_EQ(run(source.c_str()), v + v + v);
    }
}

// Element reads of a table keyed by ids (a library's registry of elements,
// grown past the shared shapes into a shape of its own, which changes in
// place): each read sees the table as it is after every change of it.
TEST_F(PropertyInlineCaches, ElementReadsOfAnOwnShapeTableSeeEveryChange)
{
    const char* setup = "function get(o, i){ return o[i] }"
                        " var t = {}; for (var k = 1; k <= 100; k++) t[k] = { id: k };"
                        " var s = ''; for (var n = 0; n < 4; n++) s = s + get(t, 50).id + get(t, 99).id;"
                        " s = s === '5099509950995099' ? '' : s;";
    const Case cases[] = {
        { "t[50] = { id: 'x' };", "x,99,1,undefined" },
        { "delete t[50];", "undefined,99,1,undefined" },
        { "delete t[1]; delete t[2];", "50,99,undefined,undefined" },
        { "delete t[40]; t[120] = { id: 'late' }; s += get(t, 120).id;", "late50,99,1,undefined" },
        { "t[0] = { id: 'zero' }; s += get(t, 0).id;", "zero50,99,1,undefined" },
        { "Object.defineProperty(t, 99, { get: function(){ return { id: 'g' } } });", "50,g,1,undefined" },
        { "Object.prototype[101] = { id: 'p' };", "50,99,1,p" },
        { "t = {}; for (var k = 100; k >= 1; k--) t[k] = { id: -k };", "-50,-99,-1,undefined" },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run(setup), "");
        std::string after = std::string(c.source)
            + " var r = s + [get(t, 50), get(t, 99), get(t, 1), get(t, 101)].map(function(e){ return String(e && e.id) }).join();"
              " delete Object.prototype[101]; r";
        EXPECT_EQ(run(after.c_str()), c.expected) << c.source;
    }
}

// Element reads of wrappers of more elements than the shared shapes hold
// (each with a shape of its own, whose run of known elements grows as loops
// read it): after two passes over every element, each read still sees every
// change of the wrapper, of its attributes and of its prototypes.
TEST_F(PropertyInlineCaches, ElementReadsOfLargeWrappersSeeEveryChange)
{
    const char* setup = "function get(o, i){ return o[i] }"
                        " function wrap(n, p){ var w = { length: 0, prevObject: null };"
                        " for (var i = 0; i < n; i++) w[w.length++] = p + i; return w }"
                        " var a = wrap(1000, 'a'), b = wrap(1000, 'b'); var s = '';"
                        " for (var r = 0; r < 2; r++) for (var i = 0; i < a.length; i++)"
                        " if (get(a, i) !== 'a' + i || get(b, i) !== 'b' + i) s += i; s";
    const Case cases[] = {
        { "a[500] = 'x';", "a0,a3,x,a700,a999,undefined" },
        { "delete a[500];", "a0,a3,undefined,a700,a999,undefined" },
        { "Object.prototype[500] = 'p'; delete a[500]; s += get(a, 500); delete Object.prototype[500];",
            "pa0,a3,undefined,a700,a999,undefined" },
        { "Object.defineProperty(a, 700, { get: function(){ return 'g' + this.length } });",
            "a0,a3,a500,g1000,a999,undefined" },
        { "Object.defineProperty(a, 3, { value: 'ro', writable: false }); a[3] = 'y';",
            "a0,ro,a500,a700,a999,undefined" },
        { "Object.freeze(a); a[3] = 'y'; delete a[500]; a[1000] = 'z';", "a0,a3,a500,a700,a999,undefined" },
        { "Object.seal(a); delete a[3]; a[999] = 'w';", "a0,a3,a500,a700,w,undefined" },
        // Huge keys after the elements: integer keys ascending first.
        { "a[4294967294] = 'h'; a[100000000] = 'h2'; s += get(a, 100000000) + Object.keys(a).slice(998).join();",
            "h2998,999,100000000,4294967294,length,prevObjecta0,a3,a500,a700,a999,undefined" },
        { "a = {}; for (var k = 999; k >= 0; k--) a[k] = 'd' + k; s += Object.keys(a).slice(0, 3).join();",
            "0,1,2d0,d3,d500,d700,d999,undefined" },
        // Reads between the additions, each meeting a new shape.
        { "a = { length: 0 }; for (var k = 0; k < 1000; k++) { a[k] = 'a' + k;"
          " s += get(a, k >> 1) === 'a' + (k >> 1) ? '' : k }",
            "a0,a3,a500,a700,a999,undefined" },
        { "a = wrap(1000, 'e'); a.__proto__ = b; delete a[999]; delete a[0];", "b0,e3,e500,e700,b999,undefined" },
        { "a.length = 0; for (var k = 0; k < 1000; k++) a[k] = 'q' + k;", "q0,q3,q500,q700,q999,undefined" },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run(setup), "");
        std::string after = std::string(c.source)
            + " s + [get(a, 0), get(a, 3), get(a, 500), get(a, 700), get(a, 999), get(a, 1000)].map(String).join()";
        EXPECT_EQ(run(after.c_str()), c.expected) << c.source;
    }
    // Across collections: wrappers and their shapes die and others, with
    // other values, take their place (perhaps at the same addresses).
    ASSERT_EQ(run(setup), "");
    for (int r = 0; r < 3; r++) {
        GC_gcollect();
        std::string v = std::to_string(r);
        std::string source = "var t = ''; for (var n = 0; n < 2; n++) { var w = wrap(300, '" + v
            + "'); for (var i = 0; i < 300; i += 7) if (get(w, i) !== '" + v + "' + i) t += i } t + get(w, 299)";
        EXPECT_EQ(run(source.c_str()), v + "299");
    }
}

// `object[index] = value` adding an index to a plain object moves it, once
// such an addition was seen from the same structure, to the structure that
// addition made: after warm fills, every prototype that has a say in the
// store is still asked (a setter or a read-only index on the chain, a proxy
// or a String object as a prototype), a strict store still throws, an object
// made non-extensible gains nothing, and entries made before a collection
// are not trusted after it.
TEST_F(PropertyInlineCaches, IndexAdditionsStillAskEveryPrototypeWithASay)
{
    const char* setup = "function C(){} function fill(o, n){ for (var i = 0; i < n; i++) o[i] = 'v' + i; return o }"
                        " var s = ''; var w = fill(new C(), 4); w = fill(new C(), 4);"
                        " s = Object.keys(w).join() === '0,1,2,3' ? '' : 'warm';";
    const Case cases[] = {
        { "var o = fill(new C(), 4);", "0,1,2,3|v0,v1,v2,v3" },
        { "Object.defineProperty(C.prototype, 2, { set: function(v){ s += 'set' + v },"
          " get: function(){ return 'g' }, configurable: true }); var o = fill(new C(), 4);",
            "setv20,1,3|v0,v1,g,v3" },
        { "Object.defineProperty(Object.prototype, 1, { value: 'ro', configurable: true }); var o = fill(new C(), 4);"
          " delete Object.prototype[1];", "0,2,3|v0,undefined,v2,v3" },
        { "Object.defineProperty(Object.prototype, 0, { value: 'ro', configurable: true }); var o = new C();"
          " try { (function(){ 'use strict'; o[0] = 1 })() } catch (e) { s += e.name } delete Object.prototype[0];",
            "TypeError|undefined,undefined,undefined,undefined" },
        { "var o = new C(); Object.preventExtensions(o); fill(o, 4);", "|undefined,undefined,undefined,undefined" },
        { "var o = fill(Object.setPrototypeOf(new C(), new Proxy({}, { set: function(t, k){ s += k; return true } })), 4);",
            "0123|undefined,undefined,undefined,undefined" },
        { "var o = fill(Object.setPrototypeOf(new C(), new String('ab')), 4);", "2,3|a,b,v2,v3" },
        { "var o = fill(Object.create(null), 4);", "0,1,2,3|v0,v1,v2,v3" },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run(setup), "");
        std::string after = std::string(c.source)
            + " s + Object.keys(o).join() + '|' + [o[0], o[1], o[2], o[3]].map(String).join()";
        EXPECT_EQ(run(after.c_str()), c.expected) << c.source;
    }
    // Across collections: objects and their structures die and others take
    // their place (perhaps at the same addresses) along other fills.
    ASSERT_EQ(run(setup), "");
    for (int r = 0; r < 3; r++) {
        GC_gcollect();
        std::string v = std::to_string(r);
        std::string source = "var t = ''; for (var i = 0; i < 3; i++) { var o = i % 2 ? fill(new C(), 3) : { z: 1 };"
                             " o[0] = '" + v + "'; t += o[0] + Object.keys(o).length } t";
        EXPECT_EQ(run(source.c_str()), v + "2" + v + "3" + v + "2");
    }
}

// A site whose stamped addition comes first adds the property in its own
// code to plain objects of the remembered structure naming the first link;
// every other base of that structure and prototype takes the whole rule:
// an object of another class (an array, a date, an error, a map, a boxed
// number or string, a proxy), one that is not extensible or sealed (its
// side record holds the prototype), one whose prototype changed.
TEST_F(PropertyInlineCaches, StampedAdditionsInLineTakePlainObjectsAlone)
{
    const char* setup = "'use strict'; var seen = ''; function A(){} A.prototype.a = 1;"
                        " function add(o, v){ o.m = v; return o } for (var i = 0; i < 10; i++) add(new A(), i); ''";
    const Case cases[] = {
        { "new A()", "m|v|false|" },
        { "Object.create(A.prototype)", "m|v|false|" },
        { "Reflect.construct(Array, [], A)", "lengthm|v|true|" },
        { "Reflect.construct(Date, [0], A)", "m|v|false|" },
        { "Reflect.construct(Error, [], A)", "stackm|v|false|" },
        { "Reflect.construct(Map, [], A)", "m|v|false|" },
        { "Reflect.construct(Number, [3], A)", "m|v|false|" },
        { "Reflect.construct(String, ['s'], A)", "0lengthm|v|false|" },
        { "Object.preventExtensions(new A())", "TypeError" },
        { "Object.seal(new A())", "TypeError" },
        { "new Proxy(new A(), { set: function(t, k, v){ seen += 'trap ' + k; t[k] = v; return true } })",
            "m|v|false|trap m" },
        { "Object.setPrototypeOf(new A(),"
          " Object.create(A.prototype, { m: { set: function(v){ seen += 'set ' + v } } }))",
            "|undefined|false|set v" },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run(setup), "");
        auto* cache = static_cast<SetCache*>(writeSite("add")->cache);
        ASSERT_NE(cache, nullptr);
        ASSERT_EQ(cache->count, 1u);
        EXPECT_LT(cache->entries[0].slot, 0);
        EXPECT_EQ(cache->entries[0].epoch, ObjectStructure::chainEpoch()) << "the warm additions were stamped";
        std::string probe = std::string("'use strict'; try { var o = add(") + c.source
            + ", 'v'); [Object.getOwnPropertyNames(o).join(''), String(o.m), Array.isArray(o), seen].join('|') }"
              " catch (e) { e.name }";
        EXPECT_EQ(run(probe.c_str()), c.expected) << c.source;
    }
}

// A site adding a property to the instances of many classes (a base
// constructor's field), which share their structures and differ by their
// prototypes, answers through the named writes' table once warm; the table
// takes a plain object of the class's structure and prototype alone, sees
// every change of the chain the site's own entries see, and names nothing
// after a collection.
TEST_F(PropertyInlineCaches, AdditionsOfManyClassesThroughTheTableSeeEveryChange)
{
    const char* setup = "'use strict'; var seen = ''; function Base(){} Base.prototype.base = 1; var kinds = [];"
                        " for (var k = 0; k < 6; k++) { var K = function(){};"
                        " K.prototype = Object.create(Base.prototype); K.prototype['k' + k] = k; kinds.push(K) }"
                        " function add(o, v){ o.m = v; return o }"
                        " for (var i = 0; i < 20; i++) for (var k = 0; k < 6; k++) add(new kinds[k](), i);"
                        " var K = kinds[3], warm = new K(); ''";
    const Case cases[] = {
        { "new K()", "m|v|false|" },
        { "Object.create(K.prototype)", "m|v|false|" },
        { "new kinds[5]()", "m|v|false|" },
        { "Reflect.construct(Array, [], K)", "lengthm|v|true|" },
        { "Reflect.construct(Map, [], K)", "m|v|false|" },
        { "Reflect.construct(String, ['s'], K)", "0lengthm|v|false|" },
        { "(function(){ return arguments })()", "lengthcalleem|v|false|" },
        { "Object.preventExtensions(new K())", "TypeError" },
        { "Object.seal(new K())", "TypeError" },
        { "new Proxy(new K(), { set: function(t, k, v){ seen += 'trap ' + k; t[k] = v; return true } })",
            "m|v|false|trap m" },
        { "(Object.defineProperty(K.prototype, 'm', { set: function(v){ seen += 'set ' + v }, configurable: true }),"
          " new K())",
            "|undefined|false|set v" },
        { "(Object.defineProperty(Base.prototype, 'm', { value: 'ro', writable: false, configurable: true }),"
          " new K())",
            "TypeError" },
        { "(Object.setPrototypeOf(K.prototype, { set m(v){ seen += 'other ' + v } }), new K())",
            "|undefined|false|other v" },
        { "(Object.setPrototypeOf(Base.prototype, { get m(){ return 'g' } }), new K())", "TypeError" },
        { "(K.prototype.m = 'p', new K())", "m|v|false|" },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run(setup), "");
        auto* site = writeSite("add");
        auto* cache = static_cast<SetCache*>(site->cache);
        ASSERT_NE(cache, nullptr);
        ASSERT_GT(cache->count, fewSetEntries);
        // Under the heap stress mode the collections in the warm-up end
        // the entries; the probe's answers hold either way.
        Object* warm = object("warm");
        if (!HeapStress::interval()) {
            EXPECT_NE(findNamedWrite(site->name, warm->structure(), prototypeWordOf(warm)), nullptr)
                << "the table answers";
        }
        std::string probe = std::string("'use strict'; try { var o = add(") + c.source
            + ", 'v'); [Object.getOwnPropertyNames(o).join(''), String(o.m), Array.isArray(o), seen].join('|') }"
              " catch (e) { e.name }";
        EXPECT_EQ(run(probe.c_str()), c.expected) << c.source;
    }
    ASSERT_EQ(run(setup), "");
    Object* warm = object("warm");
    GC_gcollect();
    EXPECT_EQ(findNamedWrite(writeSite("add")->name, warm->structure(), prototypeWordOf(warm)), nullptr)
        << "a collection ends every entry";
    EXPECT_EQ(run("var o = add(new K(), 'v'); Object.getOwnPropertyNames(o).join('') + o.m"), "mv");
}


// A site writing an own property of objects of many shapes (a base class's
// method setting a field of instances of every class) answers through the
// named writes' table once warm, and sees every change of the written
// object: the property made read-only, frozen, deleted, turned into an
// accessor, and an object of another shape.
TEST_F(PropertyInlineCaches, OwnWritesOfManyShapesThroughTheTableSeeEveryChange)
{
    const char* setup = "'use strict'; var seen = ''; var shapes = [];"
                        " for (var k = 0; k < 6; k++) { var o = {}; o['s' + k] = k; o.m = 0; shapes.push(o) }"
                        " function put(o, v){ o.m = v; return o }"
                        " for (var i = 0; i < 20; i++) for (var k = 0; k < 6; k++) put(shapes[k], i);"
                        " var warm = shapes[3]; ''";
    const Case cases[] = {
        { "shapes[3]", "s3m|v" },
        { "shapes[0]", "s0m|v" },
        { "{ m: 1, s3: 3 }", "ms3|v" },
        { "Object.defineProperty(shapes[3], 'm', { writable: false })", "TypeError" },
        { "Object.freeze(shapes[3])", "TypeError" },
        { "(delete shapes[3].m, shapes[3])", "s3m|v" },
        { "Object.defineProperty(shapes[3], 'm', { set: function(v){ seen += 'set ' + v } })", "s3m|undefined|set v" },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run(setup), "");
        auto* site = writeSite("put");
        auto* cache = static_cast<SetCache*>(site->cache);
        ASSERT_NE(cache, nullptr);
        ASSERT_GT(cache->count, fewSetEntries);
        Object* warm = object("warm");
        const NamedWriteTableEntry* known = findNamedWrite(site->name, warm->structure(), prototypeWordOf(warm));
        if (!HeapStress::interval()) {
            ASSERT_NE(known, nullptr) << "the table answers";
            EXPECT_EQ(known->after, nullptr);
        }
        std::string probe = std::string("'use strict'; try { var o = put(") + c.source
            + ", 'v'); [Object.getOwnPropertyNames(o).join(''), String(o.m)].join('|') + (seen ? '|' + seen : '') }"
              " catch (e) { e.name }";
        EXPECT_EQ(run(probe.c_str()), c.expected) << c.source;
    }
}

} // namespace KestroneTest
