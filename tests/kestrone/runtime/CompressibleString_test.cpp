/*
 * Checks strings whose characters can be compressed in place and come back on the next read.
 * Strings are made through the public StringRef API and then driven through the engine's own
 * class, either by calling compress() directly or by asking the VM to release memory. Reads in
 * between restore the text, so a test that needs the compressed state again has to compress again.
 * The VM's byte count, held buffers and lazy function compilation are checked against those
 * changes of state.
 */
#include "RuntimeTestSupport.h"

#include "api/HandleConversion.h"
#include "kestrone/ScriptRef.h"
#include "kestrone/StringRef.h"
#include "runtime/CompressibleString.h"

#include <string>
#include <vector>

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

class CompressibleStringTest : public RuntimeTest {
protected:
    VMInstanceRef* vmRef() { return toRef<VMInstanceRef>(vm); }
    CompressibleString* latin1(const std::string& text)
    {
        StringRef* string = StringRef::createCompressibleFromLatin1(
            vmRef(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
        // The cast is unchecked; it holds because the string comes from a createCompressible call.
        return static_cast<CompressibleString*>(toImpl(string));
    }
};

TEST_F(CompressibleStringTest, EmptyStringsNeverCompress)
{
    CompressibleString* empty = latin1("");
    EXPECT_FALSE(empty->compress());
    EXPECT_FALSE(empty->isCompressed());
}

TEST_F(CompressibleStringTest, ReadsRestoreTheTextAndTheVMsCount)
{
    std::string text(300000, 'a');
    for (size_t i = 0; i < text.size(); i += 7)
        text[i] = static_cast<char>('b' + i % 13);
    // Taken before the string exists, so the checks below measure this string's 300000 bytes
    // alone, whatever else the VM counts.
    size_t before = vm->compressibleStringBytes();
    CompressibleString* string = latin1(text);
    EXPECT_EQ(vm->compressibleStringBytes(), before + text.size());
    ASSERT_TRUE(string->compress());
    EXPECT_TRUE(string->isCompressed());
    EXPECT_EQ(vm->compressibleStringBytes(), before);
    // Reading one character restores the whole text, and the count rises by all 300000 bytes
    // again. Index 7 holds 'i' ('b' + 7), not the filler 'a'.
    EXPECT_EQ(string->charAt(7), text[7]);
    EXPECT_FALSE(string->isCompressed());
    EXPECT_EQ(vm->compressibleStringBytes(), before + text.size());
    EXPECT_EQ(string->toUTF8StdString(), text);
    ASSERT_TRUE(string->compress());
    EXPECT_EQ(toRef<StringRef>(string)->toStdUTF8String(), text);
}

TEST_F(CompressibleStringTest, SixteenBitTextSplitsIntoBlocks)
{
    std::u16string source(600000, u'\u0101');
    for (size_t i = 0; i < source.size(); i += 5)
        source[i] = static_cast<char16_t>(0x400 + i % 97);
    auto* string = static_cast<CompressibleString*>(
        toImpl(StringRef::createCompressibleFromUTF16(vmRef(), source.data(), source.size())));
    ASSERT_TRUE(string->compress());
    // 600000 units are 1200000 bytes, the sum of both blocks. The first size is odd, so unit
    // 522232 has one byte in each block, and the full comparison below covers that seam.
    EXPECT_EQ(string->compressedBlockInputSizes(), (std::vector<size_t> { 1044465, 155535 }));
    EXPECT_EQ(string->charAt(599999), source[599999]);
    EXPECT_EQ(units(string), source);
}

TEST_F(CompressibleStringTest, AHeldBufferBlocksCompressionUntilReleased)
{
    std::string text(200000, 'q');
    CompressibleString* string = latin1(text);
    {
        // The inner scope sets how long the buffer is held: its end releases the buffer, and only
        // then can the second releaseMemory() compress the string.
        StringRef::StringBufferAccessData held = toRef<StringRef>(string)->stringBufferAccessData();
        ASSERT_TRUE(held.has8BitContent);
        EXPECT_EQ(held.length, text.size());
        vm->releaseMemory();
        GC_gcollect();
        EXPECT_FALSE(string->isCompressed());
        // The buffer stays readable while it is held.
        EXPECT_EQ(held.charAt(199999), 'q');
    }
    vm->releaseMemory();
    EXPECT_TRUE(string->isCompressed());
    EXPECT_EQ(string->charAt(0), 'q');
}

TEST_F(CompressibleStringTest, ReleaseMemoryCompressesEveryIdleString)
{
    CompressibleString* small = latin1(std::string(100, 's'));
    CompressibleString* large = latin1(std::string(200000, 'l'));
    vm->releaseMemory();
    EXPECT_TRUE(small->isCompressed());
    EXPECT_TRUE(large->isCompressed());
    // The collector's pass takes only large strings idle for a second.
    EXPECT_EQ(small->charAt(0), 's');
    EXPECT_EQ(large->charAt(0), 'l');
    // Nothing qualifies: the small string is too short, and the large one was read just now.
    EXPECT_FALSE(vm->compressOneIdleString());
}

TEST_F(CompressibleStringTest, ACompressedScriptSourceStillCompilesItsFunctions)
{
    std::string text = "function later() { return 'body ' + 42 }\n(function () { return later })()";
    text += std::string(1000, ' ');
    StringRef* source = StringRef::createCompressibleFromLatin1(
        vmRef(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
    ExecutionStateRef* es = toRef<ExecutionStateRef>(&state);
    InitializeScriptResult parsed
        = toRef<ContextRef>(&context)->scriptParser()->initializeScript(source, StringRef::createFromASCII("big.js", 6));
    ASSERT_TRUE(parsed.script);
    // The script's value is the function itself, returned without being called, so its body is
    // still uncompiled when the source is compressed.
    ValueRef* later = parsed.script->execute(es);
    ASSERT_TRUE(later->isFunctionObject());
    vm->releaseMemory();
    EXPECT_TRUE(static_cast<CompressibleString*>(toImpl(source))->isCompressed());
    // The first call compiles the body from the (compressed) source.
    EXPECT_EQ(later->call(es, ValueRef::createUndefined(), 0, nullptr)->toString(es)->toStdUTF8String(), "body 42");
}

} // namespace
