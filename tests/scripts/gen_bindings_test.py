#!/usr/bin/env python3
"""Self-test of scripts/gen_bindings.py: the checked-in list and dialect
files generate; each mode of the generator (unions, overloads, named and
indexed properties, reflection, reaction scopes, forwarded assignments,
stringifiers, unscopables) writes the code it documents; a list or dialect
file with a fault stops the generator with a message naming the file and
line."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPT = os.path.join(ROOT, "scripts", "gen_bindings.py")
LIST = os.path.join(ROOT, "src", "binding", "WebInterfaces.txt")
IDL = os.path.join(ROOT, "src", "binding", "idl")


class GenBindingsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="gen-bindings-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.idl = os.path.join(self.folder, "idl")
        shutil.copytree(IDL, self.idl)
        with open(LIST, encoding="ascii") as handle:
            self.rows = handle.read().splitlines(True)

    def run_generator(self, rows=None):
        path = os.path.join(self.folder, "WebInterfaces.txt")
        with open(path, "w", encoding="ascii") as handle:
            handle.writelines(rows if rows is not None else self.rows)
        result = subprocess.run([sys.executable, SCRIPT, path, self.idl, os.path.join(self.folder, "out")],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)
        return result.returncode, result.stdout, path

    def row_index(self, number):
        return next(i for i, row in enumerate(self.rows) if row.startswith("%d " % number))

    def plant(self, name, text):
        with open(os.path.join(self.idl, name), "w", encoding="utf-8") as handle:
            handle.write(text)

    def test_checked_in_files_generate(self):
        code, output, _ = self.run_generator()
        self.assertEqual(code, 0, output)
        with open(os.path.join(self.folder, "out", "binding", "WebInterfaceBrandChecks.h")) as handle:
            checks = [line for line in handle if line.startswith("virtual bool")]
        # The brand checks keep their order: slot 233 stays unnamed.
        self.assertEqual(checks[-1].split()[2], "isUnnamedInterface233()")
        self.assertEqual(checks[223].split()[2], "isWindow()")

    def test_an_enumeration_may_list_the_empty_string(self):
        self.plant("ScrollSetting.idl", 'enum ScrollSetting { "", "auto" };\n')
        code, output, _ = self.run_generator()
        self.assertEqual(code, 0, output)
        path = os.path.join(self.folder, "out", "binding", "generated", "ScrollSettingBinding.cpp")
        with open(path, encoding="utf-8") as handle:
            body = handle.read()
        self.assertIn('if (text->equals(""))\n        return ScrollSetting::Empty;', body)

    def generated(self, name):
        with open(os.path.join(self.folder, "out", "binding", "generated", name), encoding="utf-8") as handle:
            return handle.read()

    def test_modes_of_an_interface(self):
        # A planted unit in the place of a stub element interface.
        self.plant("HTMLDivElement.idl", """
[Serializable] interface HTMLDivElement : HTMLElement {
    const unsigned long ALL = 4294967295;
    [LegacyUnforgeable] readonly attribute DOMString place;
    [Reflect] attribute DOMString align;
    [Reflect=span, ReflectDefault=7] attribute unsigned long count;
    [Reflect] attribute boolean hidden;
    [CEReactions, LegacyNullToEmptyString] attribute DOMString label;
    [PutForwards=value] readonly attribute DOMTokenList tokens;
    [CEReactions] undefined pick(long index);
    [CEReactions] undefined pick(Node node, optional DOMString label);
    undefined spin(optional DOMString how);
    undefined spin(double x, double y);
    undefined mix((Node or DOMString or long)... values);
    sequence<DOMString> names();
    [Custom] undefined say(DOMString... words);
    boolean choose(DOMString name, optional boolean force);
    [ImplementedAs=lookup] getter DOMString? (DOMString name);
    [ImplementedAs=store] setter undefined (DOMString name, DOMString value);
    stringifier;
    [Default] object toJSON();
    [LegacyUnforgeable, CheckAccess] undefined stay();
    static DOMString tidy(DOMString text);
};
""")
        code, output, _ = self.run_generator()
        self.assertEqual(code, 0, output)
        unit = self.generated("HTMLDivElementBinding.cpp")
        expected = [
            # Reflection through the static names, with the default.
            'impl->getAttributeOrEmptyString(Bindings::staticAttributeName(state, &StaticNames::alignAttr, "align"))',
            'Bindings::reflectedUnsignedLong(impl, Bindings::staticAttributeName(state, &StaticNames::spanAttr, '
            '"span"), 7u)',
            'Bindings::setReflectedBoolean(impl, Bindings::staticAttributeName(state, &StaticNames::hiddenAttr, '
            '"hidden"), value)',
            # The scope, null as the empty string, the forwarded setter.
            "CustomElementReactionScope reactionScope;",
            "(argv[0]->isNull() ? String::emptyString : Bindings::toNativeString(state, argv[0]))",
            "auto* target = impl->tokens();\n        if (target)\n            target->setValue(value);",
            # Overloads: the strict tests, then the brand tests, then the error.
            "if (argc >= 1 && Bindings::hasBrand(argv[0], &ScriptWrappable::isNode))\n"
            "        return pick2HTMLDivElementFunction(state, thisValue, argc, argv, false);",
            "if (argc >= 1 && argv[0]->isNumber())\n        return pick1HTMLDivElementFunction",
            'Bindings::throwNoMatchingOverload(state, "pick", "HTMLDivElement");',
            # A form without required arguments takes every call the others
            # leave (no argument-count test).
            "if (true)\n        return spin1HTMLDivElementFunction(state, thisValue, argc, argv, false);",
            '{ "pick", pickHTMLDivElementFunction, 0, true, false, false },',
            # An unforgeable operation, whose caller must reach the receiver
            # before anything else.
            '{ "stay", stayHTMLDivElementFunction, 0, true, false, true },',
            "isHTMLDivElement);\n    if (!Bindings::mayAccess(state, impl))\n"
            "        return Kestrone::ValueRef::createUndefined();\n",
            # A variadic union, a string sequence result, a tri-state boolean.
            "argument0.append(toNodeOrDOMStringOrlongFromValueRef(state, argv[i]));",
            "impl->mix(argument0.begin(), static_cast<size_t>(argument0.size()))",
            "impl->names(result);\n        return Bindings::stringArrayResult(state, result.begin(), result.size());",
            # A constant beyond the int32 range; a variadic hook's strings.
            '{ "ALL", 4294967295 },',
            # A static operation calls the native class's function.
            "return Bindings::stringResult(HTMLDivElement::tidy(argument0));",
            "sayHTMLDivElementCustom(Kestrone::ExecutionStateRef*, HTMLDivElement*, String* const*, size_t);",
            "int argument1 = argument1Value->isUndefined() ? 0 : (argument1Value->toBoolean(state) ? 2 : 1);",
            # Named properties: the prototype's names win; no deleter, no
            # deletion; the names are enumerated.
            "if (Bindings::isInheritedProperty(state, self, key))",
            # ... and so do the wrapper's own unforgeable accessors.
            'if (key->isString() && Bindings::toNativeString(state, key)->equals("place"))',
            "auto item = impl->lookup(Bindings::toNativeString(state, key));",
            "impl->store(name, converted);\n        return true;",
            "impl->supportedPropertyNames(names);",
            "impl->toString()",
            '{ "toString", toStringHTMLDivElementFunction, 0, true, false, false },',
            "InterfaceFlagUnscopables",
            # The default toJSON reads the attributes through their getters.
            'result->set(state, Bindings::asciiString("align"), alignHTMLDivElementGetterFunction(state, thisValue, '
            '0, nullptr, false));',
            "bool HTMLDivElement::isSerializable() const\n{\n    return true;\n}",
        ]
        for text in expected:
            with self.subTest(text=text):
                self.assertIn(text, unit)
        deletion = unit[unit.index("bool HTMLDivElementDeleteOwnPropertyCallback"):]
        self.assertIn("return false;", deletion[:deletion.index("}")])
        # The union's unit: its record and both converters; numbers go to the
        # numeric member, everything else left to the string member.
        union = self.generated("NodeOrDOMStringOrlongBinding.cpp")
        self.assertIn("if (value->isNumber()) {\n        record.kind = 3;\n        record.number = value->toInt32(state);",
                      union)
        self.assertIn("toValueRefFromNodeOrDOMStringOrlong", union)
        header = self.generated("NodeOrDOMStringOrlongBinding.h")
        self.assertIn("struct NodeOrDOMStringOrlong {", header)
        self.assertIn("    Node* node;\n    String* string;\n    int32_t number;\n", header)

    def test_indexed_setter_unimplemented_members_and_url_reflection(self):
        self.plant("HTMLSpanElement.idl", """
interface HTMLSpanElement : HTMLElement {
    [Reflect, URL] attribute DOMString cite;
    [Reflect=crossorigin] attribute DOMString? crossOrigin;
    [Unimplemented] attribute DOMString shade;
    [Unimplemented, CEReactions] HTMLSpanElement? twin(long index, optional (HTMLElement or long)? before = null);
    getter Element? item(unsigned long index);
    [CEReactions, ImplementedAs=put] setter undefined (unsigned long index, HTMLSpanElement? span);
};
""")
        code, output, _ = self.run_generator()
        self.assertEqual(code, 0, output)
        unit = self.generated("HTMLSpanElementBinding.cpp")
        expected = [
            'Bindings::reflectedURL(impl, Bindings::staticAttributeName(state, &StaticNames::citeAttr, "cite"))',
            "Bindings::nullableStringResult(impl->getAttribute(",
            "Bindings::setReflectedNullableString(impl, ",
            # Unimplemented: receiver checked, arguments converted, then the
            # log line and the type's default.
            'Bindings::logUnimplemented("HTMLSpanElement.shade");\n    return Bindings::stringResult(String::emptyString);',
            'Bindings::logUnimplemented("HTMLSpanElement.shade");\n    return Kestrone::ValueRef::createUndefined();',
            "HTMLElementOrlong argument1 = argument1Value->isUndefined() ? HTMLElementOrlong {} : ",
            'Bindings::logUnimplemented("HTMLSpanElement.twin");\n    return Kestrone::ValueRef::createNull();',
            # The indexed setter takes array indexes; other keys are defined
            # ordinarily.
            "if (index != Bindings::notAnArrayIndex)\n        return HTMLSpanElementIndexedSetter(state, self, index, value);\n    return false;",
            "impl->put(index, converted);\n        return true;",
        ]
        for text in expected:
            with self.subTest(text=text):
                self.assertIn(text, unit)

    def test_string_fallback_of_a_union(self):
        cases = [
            ("All", True, True),
            ("Objects", True, False),
            ("None", False, False),
        ]
        for fallback, objects, primitives in cases:
            with self.subTest(fallback=fallback):
                self.plant("DOMStringOrNode.idl", "[StringFallback=%s] typedef (DOMString or Node) DOMStringOrNode;\n"
                           % fallback)
                code, output, _ = self.run_generator()
                self.assertEqual(code, 0, output)
                body = self.generated("DOMStringOrNodeBinding.cpp")
                objects_part = body[body.index("if (value->isObject())"):body.index("    return record;\n}") + 20]
                numbers_part = body[body.index("if (value->isNumber())"):body.index("if (value->isString())")]
                self.assertEqual("toNativeString" in objects_part[objects_part.index("return record;"):], objects)
                self.assertEqual("toNativeString" in numbers_part, primitives)
        os.remove(os.path.join(self.idl, "DOMStringOrNode.idl"))

    def test_dictionary_over_a_native_record_and_nested_unions(self):
        self.plant("Tone.idl", '[DictionaryOnly] enum Tone { "soft", "loud" };\n')
        self.plant("SoundInit.idl",
                   '[Header="core/dom/Sound.h"] dictionary SoundInit {\n'
                   '    [Present=hasName] DOMString name = "x";\n'
                   '    [AsNumber, Present=hasTone] Tone tone = "loud";\n'
                   '    Tone label;\n'
                   '    [Present=hasSize, EnforceRange] unsigned long size;\n'
                   '    [ConvertWith=toVolume, NativeType="std::vector<double>"] (double or sequence<double>) volume;\n'
                   '};\n')
        self.plant("Picture.idl", '[Handwritten, NativeRecord=PictureSource, Header="wrappers/Picture.h"]\n'
                   'typedef (HTMLImageElement or HTMLCanvasElement) Picture;\n')
        self.plant("PictureOrBlobOrBufferSource.idl",
                   "[StringFallback=None] typedef (Picture or Blob or BufferSource) PictureOrBlobOrBufferSource;\n")
        code, output, _ = self.run_generator()
        self.assertEqual(code, 0, output)
        body = self.generated("SoundInitBinding.cpp")
        # Every member is read before any is converted, in declaration order.
        reads = [body.index('asciiString("%s")' % name) for name in ("name", "tone", "label", "size", "volume")]
        self.assertEqual(reads, sorted(reads))
        self.assertLess(reads[-1], body.index("toNativeString"))
        # A default with a flag is stored when the member is undefined.
        self.assertIn('} else {\n        record.name = String::fromASCII("x");\n        record.hasName = true;', body)
        # An enumeration as a number (the empty string keeps the field), or
        # as its checked text.
        self.assertIn('if (text->equals("loud")) {\n            record.tone = static_cast<decltype(record.tone)>(1);'
                      '\n            record.hasTone = true;', body)
        self.assertIn('} else {\n        record.tone = static_cast<decltype(record.tone)>(1);', body)
        self.assertIn('if (!text->isEmpty() && !text->equals("soft") && !text->equals("loud"))\n'
                      '            Bindings::throwTypeError(state, "the provided value for Tone is not valid");\n'
                      '        record.label = text;', body)
        self.assertIn("record.size = Bindings::toEnforcedUint32(state, member3);\n        record.hasSize = true;", body)
        self.assertIn("std::vector<double> toVolume(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);", body)
        self.assertIn("record.volume = toVolume(state, member4);", body)
        # The enumeration has no unit; the union of the member has one.
        self.assertFalse(os.path.exists(os.path.join(self.folder, "out", "binding", "generated", "ToneBinding.cpp")))
        union = self.generated("doubleOrSequenceOfdoubleBinding.cpp")
        self.assertIn("record.number = value->toNumber(state);", union)
        # A hand-written union nests by its brand checks and its own
        # converters; a buffer source takes an ArrayBuffer or a view.
        body = self.generated("PictureOrBlobOrBufferSourceBinding.cpp")
        self.assertIn("if (native && (native->isHTMLImageElement() || native->isHTMLCanvasElement())) {\n"
                      "            record.kind = 1;\n"
                      "            record.picture = toHTMLImageElementOrHTMLCanvasElementFromValueRef(state, value);",
                      body)
        self.assertLess(body.index("record.kind = 1;"), body.index("record.kind = 2;"))
        self.assertIn("if (value->isArrayBufferObject() || value->isArrayBufferView()) {\n"
                      "            record.kind = 3;\n            record.bufferSource = value;", body)
        self.assertIn("return toValueRefFromHTMLImageElementOrHTMLCanvasElement(state, record.picture);", body)
        header = self.generated("PictureOrBlobOrBufferSourceBinding.h")
        self.assertIn('#include "wrappers/Picture.h"', header)
        self.assertIn("    PictureSource picture;\n", header)
        self.assertFalse(os.path.exists(os.path.join(
            self.folder, "out", "binding", "generated", "HTMLImageElementOrHTMLCanvasElementBinding.cpp")))

    def test_faults_of_the_list_name_their_line(self):
        index = self.row_index(12)
        duplicate = list(self.rows)
        duplicate[index + 1] = "12 Twelve\n"
        missing = list(self.rows)
        del missing[index]
        unknown_flag = list(self.rows)
        unknown_flag[index] = "12 DOMQuad sometimes\n"
        unmatched = list(self.rows)
        unmatched[self.row_index(228)] = "228 Unlisted\n"
        cases = [
            (duplicate, "WebInterfaces.txt:%d: number 12 is already used on line %d" % (index + 2, index + 1)),
            (missing, "WebInterfaces.txt:%d: number 12 is missing before this row" % (index + 1)),
            (unknown_flag, "WebInterfaces.txt:%d: unknown flag sometimes" % (index + 1)),
            (unmatched, "row 228 (Unlisted) has no dialect file Unlisted.idl"),
        ]
        for rows, message in cases:
            with self.subTest(message=message):
                code, output, _ = self.run_generator(rows)
                self.assertNotEqual(code, 0)
                self.assertIn(message, output)

    def test_faults_of_a_dialect_file_name_their_line(self):
        cases = [
            ("Stray.idl", "[Stub] interface Stray {};\n", "Stray.idl:1: interface Stray has no row in the list"),
            ("Broken.idl", "dictionary Broken {\n    boolean a = false\n};\n", "Broken.idl:3: expected ;, found }"),
            ("Orphan.idl", "dictionary Orphan : Nowhere {};\n", "Orphan.idl:1: unknown parent Nowhere"),
            ("HTMLDivElement.idl", "interface HTMLDivElement : HTMLElement {\n    [Sometimes] attribute long a;\n};\n",
             "HTMLDivElement.idl:2: unknown extended attribute [Sometimes] on an attribute"),
            ("HTMLDivElement.idl", "[Stub, Vague] interface HTMLDivElement : HTMLElement {};\n",
             "HTMLDivElement.idl:1: unknown extended attribute [Vague] on an interface"),
            ("HTMLDivElement.idl", "interface HTMLDivElement : HTMLElement {\n    undefined f(\n"
             "        [Loose] long a);\n};\n",
             "HTMLDivElement.idl:3: unknown extended attribute [Loose] on an argument"),
            ("HTMLDivElement.idl", "interface HTMLDivElement : HTMLElement {\n\n    [Reflect] DOMString align();\n};\n",
             "HTMLDivElement.idl:3: [Reflect] goes on an attribute, not on an operation"),
            ("HTMLDivElement.idl", "interface HTMLDivElement : HTMLElement {\n    [Reflect=\"no-such-name\"] attribute "
             "DOMString a;\n};\n",
             "HTMLDivElement.idl:2: [Reflect] names no-such-name, which src/core/dom/StaticNames.in lacks"),
            ("HTMLDivElement.idl", "interface HTMLDivElement : HTMLElement {\n    [PutForwards=value] attribute "
             "DOMTokenList a;\n};\n",
             "HTMLDivElement.idl:2: [PutForwards] goes on a readonly attribute"),
            ("HTMLDivElement.idl", "interface HTMLDivElement : HTMLElement {\n    const long BIG = 4294967296;\n};\n",
             "HTMLDivElement.idl:2: constant BIG is outside the 32-bit range"),
            ("Odd.idl", '[Header="core/dom/Odd.h"] dictionary Odd {\n    [AsNumber] boolean a;\n};\n',
             "Odd.idl:2: [AsNumber] goes on an enumeration member"),
            ("Odd.idl", "dictionary Odd {\n    [Present=hasA] boolean a;\n};\n",
             "Odd.idl:2: a member of a generated record takes no [Present]"),
        ]
        for name, text, message in cases:
            with self.subTest(message=message):
                original = os.path.join(IDL, name)
                self.plant(name, text)
                code, output, _ = self.run_generator()
                if os.path.exists(original):
                    shutil.copy(original, os.path.join(self.idl, name))
                else:
                    os.remove(os.path.join(self.idl, name))
                self.assertNotEqual(code, 0)
                self.assertIn(message, output)


if __name__ == "__main__":
    unittest.main()
