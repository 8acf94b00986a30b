#!/usr/bin/env python3
"""Generates the script bindings from the list of web interfaces and one
dialect file per interface, dictionary, enumeration or union.

Usage: gen_bindings.py WebInterfaces.txt IDL_DIR OUTPUT_DIR
       gen_bindings.py --list-units WebInterfaces.txt IDL_DIR

The list gives every interface its number: the position of its brand check
among ScriptWrappable's virtual operations and the index of its interface
object in a binding instance's cache. A row is "NUMBER NAME [*] [noglobal]
[factory]" or "NUMBER -": * marks an interface without a native class,
noglobal one that has no window global, factory a legacy factory (a cache
entry and a global, no brand check).

A dialect file is a small subset of Web IDL: interface, dictionary, enum and
typedef definitions with extended attributes. An interface holds constants,
attributes, operations, a constructor, iterable<T> (values read through the
indexed getter) or iterable<K, V> (pairs a hook hands out), special
operations and stringifiers. Types are the Web IDL names, T? for nullable,
sequence<T>, and unions (A or B ...), optionally nullable.

Members and their modes:

- attribute: a getter and, unless readonly, a setter, over the native
  accessors NAME() and setNAME() ([ImplementedAs=other] renames both).
  An EventHandler attribute reads and writes the target's attribute listener
  of the event type NAME without "on" ([EventType=type] names another;
  [NativeAccessors] calls the native's own NAME()/setNAME() instead).
- [Reflect] or [Reflect=content-attribute] attribute: the callbacks read and
  write the content attribute themselves, through the engine's static
  qualified name of it (scripts fail on a name src/core/dom/StaticNames.in
  lacks). DOMString: the value, "" when absent; setting sets it. boolean:
  presence; true sets "", false removes. long: the attribute parsed as an
  HTML integer, [ReflectDefault=N] (0 unless given) when absent or not a
  number; setting writes the number. unsigned long: as long, but a value
  outside 0 ... 2147483647 reads as the default, and setting such a value
  writes the default. DOMString?: null when absent; setting null or
  undefined removes it. [Reflect, URL] DOMString: "" when absent, else the
  value resolved against the document's base URL. An operation marked
  [Reflect] stops the generator.
- [PutForwards=name] attribute (readonly in the dialect): its setter
  converts the value as the forwarded attribute of the attribute's own
  interface declares it, takes the object from the native getter and, when
  there is one, calls that object's setter of the forwarded attribute.
- [Replaceable] attribute (readonly in the dialect): its setter defines an
  own data property of the attribute's name on the receiver, which then
  hides the attribute (Bindings::replaceAttribute).
- [CEReactions] attribute or operation: a CustomElementReactionScope lives on
  the callback's stack (before the receiver check of an operation, after it
  in accessors; a getter and a setter each open their own); it ends on every
  exit, also when an exception leaves the callback.
- [CheckAccess] attribute or operation: after the receiver,
  Bindings::mayAccess(state, impl) asks whether the calling script's window
  may reach the receiver (a window, a location); a refusal answers undefined
  with no effect, or the SecurityError, before any argument is counted or
  converted. [CheckAccess=Getter] leaves the setter unchecked.
- [SameObject] attribute: documentation; the native returns the same object.
- [LegacyNullToEmptyString] DOMString attribute or argument: null becomes
  the empty string, anything else goes through ToString.
- [LegacyUnforgeable] attribute: defined on each wrapper, not on the
  prototype. A [LegacyUnforgeable] operation is a data property of each
  wrapper too (not writable, enumerable, not configurable).
- [Unscopable] attribute or operation: named in the prototype's
  Symbol.unscopables object. Every interface derived from Element (and
  Element itself) gets that object, empty when no member is unscopable;
  [Stub] interfaces included.
- operation: NAME(converted arguments) on the native ([ImplementedAs] as
  above). Arguments are converted from the last to the first; an optional
  argument with a default takes it when absent or undefined; without a
  default an absent or undefined optional argument gives a null string or
  object, and an optional boolean becomes a tri-state int (0 absent or
  undefined, 1 false, 2 true). A variadic last argument (T... name) takes
  every argument from its position on, converted first to last before the
  others, into a GCVector; the native receives the vector's items and count
  as two arguments. A sequence<DOMString> result is filled by the native
  into a CollectedArray<String*>& handed as its last argument; a
  sequence<Interface> result is returned as a GCVector of natives.
- overloads: operations sharing a name get one callback each
  (NAME1, NAME2 ... before the interface name and Function) and a
  dispatcher of length 0 under the name. The dispatcher takes the forms
  whose required arguments are all present, longest declaration first, and
  runs the first whose required arguments pass the strict type tests
  (numbers are numbers, strings strings, booleans booleans, interface
  arguments pass their brand check or are null where nullable); failing that,
  the first whose interface arguments pass their brand checks; failing that
  it throws "Failed to execute 'NAME' on 'INTERFACE': No function was found
  that matched the signature provided." ([UnnamedOverloadError] on any form
  leaves the name empty). The chosen form checks its receiver.
- getter/setter/deleter: special operations. A getter taking unsigned long is
  the indexed getter (with the native length()), one taking DOMString the
  named getter; either may also be an ordinary operation when named. A
  setter taking unsigned long is the indexed setter: the definition of an
  array index converts the value and calls it with the index (its boolean
  result or true); other keys go on as below. Such
  interfaces get exposable wrappers with four callbacks: lookup (an array
  index goes to the indexed getter only, below the length; a name that an
  object on the wrapper's prototype chain has as an own property is left to
  the prototype; otherwise the named getter; null answers nothing; found
  entries are writable, not enumerable, not configurable; the names of the
  [LegacyUnforgeable] attributes of the interface and its ancestors, own
  properties of each wrapper, are left to the wrapper), definition (the
  named setter, value converted before the name, its boolean result or true;
  without one the engine defines an ordinary property), deletion (asked only
  for entries the lookup answers: indexed entries stay and answer false, named
  ones go to the named deleter, else stay and answer false), enumeration
  (the indexes, then the names of the native's
  supportedPropertyNames(CollectedArray<String*>&) unless the interface is
  [LegacyUnenumerableNamedProperties]). Anonymous special operations name
  their native with [ImplementedAs].
- stringifier: "stringifier attribute T name;" adds toString after the
  operations, answering the attribute's getter; "stringifier;" adds toString
  there calling the native's toString().
- [Default] object toJSON(): a new plain object with the value of every
  attribute (event handlers aside) of the interface and of each ancestor
  that has a [Default] toJSON too, ancestors first, read through the
  attributes' getters.
- [Serializable] and [Transferable] interfaces: the unit defines the native
  class's isSerializable/asSerializable (isTransferable/asTransferable)
  overrides, which the class declares; structured clone asks them.
- [Unimplemented] attribute or operation: a member whose native is still
  missing. After the receiver check (and an operation's argument count and
  conversions) the callback logs "UNIMPLEMENTED! INTERFACE.NAME" as a
  warning and answers its type's default: "" for strings, 0, false, null
  for objects and nullable types, undefined; a setter changes nothing.
- [Custom] members call a hand-written hook (named after the member, the
  interface and Custom) that src/wrappers/<Interface>CustomBinding.cpp
  defines; a missing hook fails the link. A [Custom, NewTarget] constructor's
  hook also receives new.target, after the execution state. [RawArguments]
  hooks read argc and argv themselves. Arguments marked [ConvertWith=f, NativeType=T] are
  converted by a hand-written function.
- union types: each distinct union gets a unit named after it
  (A, Or, B ...: (Node or DOMString) is NodeOrDOMString; WindowProxy is
  the type Window, named as written) with a record
  {kind: 0 for none, then one number per member in declaration order; one
  field per member: node for an interface Node, string, number, boolean,
  sequence, object} and two converters that never reject a value:
  to<Union>FromValueRef (undefined and null go to the string member; numbers
  to a numeric member, strings to the string member, booleans to a boolean
  member, objects to the first interface member whose brand check passes,
  then to a sequence member when their prototype is Array.prototype or a
  typed-array prototype, then to a dictionary, ArrayBuffer or object member;
  what is left goes to the string member through ToString, else kind 0) and
  toValueRefFrom<Union>. A typedef dialect file of the union's name may
  adjust it: [StringFallback=Objects] sends only objects that are left to the
  string member, [StringFallback=None] nothing beyond undefined, null and
  strings; [NativeRecord=Type, Header=...] uses a native record with those
  field names instead of a generated one.
  A BufferSource member takes an ArrayBuffer or a view (the value itself);
  a double member takes a number as it is. A member may name a
  [Handwritten, NativeRecord=Type, Header=...] typedef, whose name is the
  type's own (typedef (A or B) Name): the header declares its record and
  to<AOrB>FromValueRef/toValueRefFrom<AOrB>; such a member is tried with the
  interfaces, by their brand checks, and the typedef gets no unit.
- dictionaries: to<Name>FromValueRef gives the record: undefined and null
  the defaults, another primitive "Failed to generate NAME from
  non-object"; otherwise every member (a parent's after the child's) is read
  in declaration order before any is converted, and an undefined member
  keeps the record's value. Without [Header] or [NativeRecord] the unit
  declares the record (a member without default with a has<Name> flag).
  Over a native record the member fills the field of its name, and may say:
  [Present=flag] sets that field too, and an undefined member with a
  default then stores the default with the flag; [ConvertWith=f,
  NativeType=T] converts through a hand-written f; [EnforceRange] (unsigned
  long) throws "Value is not of type 'unsigned long'." or "Value is outside
  the 'unsigned long' value range." for a non-finite or out-of-range
  number. An enumeration member goes through ToString and must be one of
  the values or the empty string, else "the provided value for ENUM is not
  valid"; it stores the text, or with [AsNumber] the number of its value in
  declaration order (the empty string leaves the field). A
  [DictionaryOnly] enumeration has no unit of its own.
- sequences read a "length" and the elements in order; more than 1048576
  elements throw a RangeError before anything is allocated.

Every extended attribute is checked against the ones its place allows; an
unknown one stops the generator with the file and line. A value that is not
a plain name or number is quoted ([Reflect="accept-charset"]).

Writes into OUTPUT_DIR/binding: WebInterfaceBrandChecks.h (included inside
ScriptWrappable's class body), WebInterfaceIds.h, WebInterfaceTable.cpp
(names, globals, descriptors by number), StubBindings.cpp (the descriptors
of [Stub] interfaces), generated/<Name>Binding.cpp and .h for every full
interface, dictionary, enumeration and union, and generated/BindingMembers.inc
(every member of the full units, for the tests' sweep).
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from generator_support import fail, write_if_changed  # noqa: E402

BANNER = "// Generated by scripts/gen_bindings.py; do not edit.\n"
CACHE_SIZE = 236
BRAND_CHECKS = 234
SEQUENCE_LIMIT = 1 << 20


# ---------------------------------------------------------------- the list

class Row:
    def __init__(self, number, name, native, noglobal, factory, line):
        self.number = number
        self.name = name
        self.native = native
        self.noglobal = noglobal
        self.factory = factory
        self.line = line


def read_list(path):
    rows = []
    seen_numbers = {}
    seen_names = {}
    with open(path, encoding="ascii") as f:
        for line_number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            where = "%s:%d" % (path, line_number)
            fields = line.split()
            if not fields[0].isdigit():
                fail("%s: a row starts with its number: %s" % (where, line))
            number = int(fields[0])
            if number in seen_numbers:
                fail("%s: number %d is already used on line %d" % (where, number, seen_numbers[number]))
            if number != len(rows):
                fail("%s: number %d is missing before this row" % (where, len(rows)))
            seen_numbers[number] = line_number
            if len(fields) < 2:
                fail("%s: a row needs a name or -" % where)
            name = fields[1]
            flags = fields[2:]
            if name == "-":
                if flags:
                    fail("%s: an unused number takes no flags" % where)
                rows.append(Row(number, None, False, True, False, line_number))
                continue
            if not re.match(r"^[A-Za-z][A-Za-z0-9]*$", name):
                fail("%s: bad interface name %s" % (where, name))
            if name in seen_names:
                fail("%s: %s is already listed on line %d" % (where, name, seen_names[name]))
            seen_names[name] = line_number
            for flag in flags:
                if flag not in ("*", "noglobal", "factory"):
                    fail("%s: unknown flag %s" % (where, flag))
            factory = "factory" in flags
            rows.append(Row(number, name, "*" not in flags and not factory, "noglobal" in flags, factory,
                            line_number))
    if len(rows) != CACHE_SIZE:
        fail("%s: the list has %d numbers, the cache %d" % (path, len(rows), CACHE_SIZE))
    for row in rows[BRAND_CHECKS:]:
        if row.name and not row.factory:
            fail("%s:%d: numbers from %d on have no brand check: only factories go there"
                 % (path, row.line, BRAND_CHECKS))
    return rows


# ---------------------------------------------------------- the dialect

TOKEN = re.compile(r'\s*(?:(//[^\n]*)|("[^"]*")|(-?0x[0-9A-Fa-f]+|-?[0-9]+(?:\.[0-9]+)?)|([A-Za-z_][A-Za-z0-9_]*)'
                   r'|(\.\.\.|[{}()\[\];:,=<>?]))')

# The extended attributes each place allows.
EXTENDED_ATTRIBUTES = {
    "interface": {"Stub", "Incomplete", "Header", "Include", "NativeClass", "CustomConstructor", "ErrorPrototype",
                  "Global", "LegacyFactory", "LegacyUnenumerableNamedProperties", "Serializable", "Transferable"},
    "dictionary": {"Header", "NativeRecord"},
    "enum": {"DictionaryOnly"},
    "typedef": {"Header", "NativeRecord", "StringFallback", "Handwritten"},
    "attribute": {"Custom", "CustomGetter", "CustomSetter", "ImplementedAs", "LegacyUnforgeable", "NativeAccessors",
                  "EventType", "Reflect", "ReflectDefault", "CEReactions", "PutForwards", "Replaceable", "SameObject",
                  "LegacyNullToEmptyString", "Unscopable", "CheckAccess", "Unimplemented", "URL"},
    "operation": {"Custom", "RawArguments", "ImplementedAs", "NonStrict", "CEReactions", "Unscopable",
                  "UnnamedOverloadError", "Default", "CheckAccess", "LegacyUnforgeable", "Unimplemented"},
    "constructor": {"Custom", "NewTarget"},
    "const": set(),
    "iterable": set(),
    "stringifier": set(),
    "argument": {"ConvertWith", "NativeType", "LegacyNullToEmptyString"},
    "member": {"Present", "AsNumber", "ConvertWith", "NativeType", "EnforceRange"},
}


class Tokens:
    def __init__(self, path, text):
        self.path = path
        self.items = []
        position = 0
        while position < len(text):
            match = TOKEN.match(text, position)
            if not match or match.end() == position:
                if not text[position:].strip():
                    break
                fail("%s:%d: cannot read %r" % (path, text.count("\n", 0, position) + 1,
                                                text[position:].strip()[:20]))
            position = match.end()
            if match.group(1):
                continue
            group = next(index for index in range(2, 6) if match.group(index) is not None)
            token_line = text.count("\n", 0, match.start(group)) + 1
            self.items.append((match.group(group), token_line))
        self.index = 0

    def peek(self, offset=0):
        index = self.index + offset
        return self.items[index][0] if index < len(self.items) else None

    def line(self):
        index = min(self.index, len(self.items) - 1)
        return self.items[index][1] if self.items else 1

    def error(self, message, line=None):
        fail("%s:%d: %s" % (self.path, line if line is not None else self.line(), message))

    def next(self):
        if self.index >= len(self.items):
            self.error("unexpected end of file")
        value = self.items[self.index][0]
        self.index += 1
        return value

    def expect(self, value):
        got = self.next()
        if got != value:
            self.index -= 1
            self.error("expected %s, found %s" % (value, got))

    def accept(self, value):
        if self.peek() == value:
            self.index += 1
            return True
        return False

    def name(self):
        value = self.next()
        if not re.match(r"^[A-Za-z_][A-Za-z0-9_]*$", value):
            self.index -= 1
            self.error("expected a name, found %s" % value)
        return value


class Type:
    def __init__(self, name, nullable=False, inner=None, members=None):
        self.name = name
        self.nullable = nullable
        self.inner = inner
        self.members = members  # the member types of a union
        self.spelling = None  # the name as written, when it differs (WindowProxy)

    def is_union(self):
        return self.members is not None

    def __str__(self):
        if self.is_union():
            text = "(%s)" % " or ".join(str(member) for member in self.members)
        else:
            text = self.name + ("<%s>" % self.inner if self.inner else "")
        return text + ("?" if self.nullable else "")


def union_part_name(type_):
    if type_.name == "sequence":
        return "SequenceOf" + union_part_name(type_.inner)
    return (type_.spelling or type_.name).replace(" ", "")


class Argument:
    def __init__(self, name, type_, optional, default, attributes, variadic):
        self.name = name
        self.type = type_
        self.optional = optional
        self.default = default
        self.attributes = attributes
        self.variadic = variadic


class Member:
    def __init__(self, kind, name, type_=None, arguments=None, attributes=None, readonly=False, value=None,
                 line=0, static=False):
        self.kind = kind  # const, attribute, operation, constructor, iterable, stringifier
        self.name = name
        self.type = type_
        self.arguments = arguments or []
        self.attributes = attributes or {}
        self.readonly = readonly
        self.value = value
        self.line = line
        self.static = static
        self.special = None  # getter, setter or deleter
        self.stringifier = False

    def required(self):
        return sum(1 for argument in self.arguments if not argument.optional and not argument.variadic)


class Definition:
    def __init__(self, kind, name, parent, attributes, path, line):
        self.kind = kind  # interface, dictionary, enum, typedef
        self.name = name
        self.parent = parent
        self.attributes = attributes
        self.members = []
        self.values = []
        self.path = path
        self.line = line
        self.type = None  # the union of a typedef


def parse_attributes(tokens, place):
    attributes = {}
    if tokens.peek() != "[":
        return attributes
    line = tokens.line()
    tokens.expect("[")
    while True:
        name = tokens.name()
        value = True
        if tokens.accept("="):
            value = tokens.next().strip('"')
        allowed = EXTENDED_ATTRIBUTES[place]
        if name not in allowed:
            if name == "Reflect" and place == "operation":
                tokens.error("[Reflect] goes on an attribute, not on an operation", line)
            tokens.error("unknown extended attribute [%s] on %s %s" % (
                name, "an" if place[0] in "aeiou" else "a", place), line)
        attributes[name] = value
        if tokens.accept("]"):
            return attributes
        tokens.expect(",")


def parse_type(tokens):
    if tokens.accept("("):
        members = [parse_type(tokens)]
        while tokens.accept("or"):
            members.append(parse_type(tokens))
        tokens.expect(")")
        if len(members) < 2:
            tokens.error("a union has two member types or more")
        nullable = tokens.accept("?")
        name = "Or".join(union_part_name(member) for member in members)
        return Type(name, nullable, members=members)
    words = [tokens.name()]
    if words[0] in ("unsigned", "unrestricted"):
        words.append(tokens.name())
    if words[-1] == "long" and tokens.peek() == "long":
        words.append(tokens.next())
    inner = None
    if words == ["sequence"]:
        tokens.expect("<")
        inner = parse_type(tokens)
        tokens.expect(">")
    nullable = tokens.accept("?")
    if words == ["WindowProxy"]:
        # What scripts hold of a window: converted as the window itself, but
        # a union names it as written.
        type_ = Type("Window", nullable, inner)
        type_.spelling = "WindowProxy"
        return type_
    return Type(" ".join(words), nullable, inner)


def parse_arguments(tokens):
    arguments = []
    tokens.expect("(")
    if tokens.accept(")"):
        return arguments
    while True:
        attributes = parse_attributes(tokens, "argument")
        optional = tokens.accept("optional")
        type_ = parse_type(tokens)
        variadic = tokens.accept("...")
        name = tokens.name()
        default = None
        if tokens.accept("="):
            default = tokens.next()
            if default == "{":
                tokens.expect("}")
                default = "{}"
        if arguments and arguments[-1].variadic:
            tokens.error("a variadic argument comes last")
        arguments.append(Argument(name, type_, optional, default, attributes, variadic))
        if tokens.accept(")"):
            return arguments
        tokens.expect(",")


def member_place(tokens):
    """The place that the extended attributes before a member belong to."""
    offset = 0
    if tokens.peek() == "[":
        depth = 0
        while True:
            token = tokens.peek(offset)
            if token is None:
                return "operation"
            offset += 1
            if token == "[":
                depth += 1
            elif token == "]":
                depth -= 1
                if not depth:
                    break
    word = tokens.peek(offset)
    if word in ("const", "constructor", "iterable"):
        return word
    if word == "stringifier":
        following = tokens.peek(offset + 1)
        return "attribute" if following in ("attribute", "readonly") else "stringifier"
    if word in ("readonly", "attribute"):
        return "attribute"
    return "operation"


def parse_member(tokens):
    line = tokens.line()
    attributes = parse_attributes(tokens, member_place(tokens))
    if tokens.accept("const"):
        type_ = parse_type(tokens)
        name = tokens.name()
        tokens.expect("=")
        value = int(tokens.next(), 0)
        if not -(1 << 31) <= value < (1 << 32):
            tokens.error("constant %s is outside the 32-bit range" % name, line)
        tokens.expect(";")
        return Member("const", name, type_, value=value, attributes=attributes, line=line)
    if tokens.accept("constructor"):
        arguments = parse_arguments(tokens)
        tokens.expect(";")
        return Member("constructor", "constructor", arguments=arguments, attributes=attributes, line=line)
    if tokens.accept("iterable"):
        tokens.expect("<")
        type_ = parse_type(tokens)
        value_type = None
        if tokens.accept(","):
            value_type = parse_type(tokens)
        tokens.expect(">")
        tokens.expect(";")
        member = Member("iterable", "iterable", type_, attributes=attributes, line=line)
        member.value_type = value_type
        return member
    stringifier = tokens.accept("stringifier")
    if stringifier and tokens.accept(";"):
        member = Member("stringifier", "toString", Type("DOMString"), attributes=attributes, line=line)
        return member
    readonly = tokens.accept("readonly")
    if tokens.accept("attribute"):
        type_ = parse_type(tokens)
        name = tokens.name()
        tokens.expect(";")
        member = Member("attribute", name, type_, attributes=attributes, readonly=readonly, line=line)
        member.stringifier = stringifier
        if "PutForwards" in attributes and not readonly:
            tokens.error("[PutForwards] goes on a readonly attribute", line)
        return member
    if readonly:
        tokens.error("readonly belongs to an attribute")
    if stringifier:
        tokens.error("a stringifier is an attribute or stands alone")
    special = None
    for word in ("getter", "setter", "deleter"):
        if tokens.accept(word):
            special = word
            break
    static = tokens.accept("static")
    type_ = parse_type(tokens)
    if special and tokens.peek() == "(":
        name = None
    else:
        name = tokens.name()
    arguments = parse_arguments(tokens)
    tokens.expect(";")
    member = Member("operation", name, type_, arguments, attributes, line=line, static=static)
    member.special = special
    if special:
        key = arguments[0].type.name if arguments else None
        expected = {"getter": 1, "deleter": 1, "setter": 2}[special]
        if len(arguments) != expected or key not in ("DOMString", "unsigned long"):
            tokens.error("a %s takes %s" % (special, "a key" if expected == 1 else "a key and a value"), line)
        if special == "deleter" and key != "DOMString":
            tokens.error("only named deleters are supported", line)
        if name is None and "ImplementedAs" not in attributes:
            tokens.error("an anonymous %s names its native with [ImplementedAs]" % special, line)
    return member


def parse_file(path):
    with open(path, encoding="utf-8") as f:
        tokens = Tokens(path, f.read())
    definitions = []
    while tokens.peek() is not None:
        line = tokens.line()
        offset = 0
        if tokens.peek() == "[":
            while tokens.peek(offset) not in ("]", None):
                offset += 1
            offset += 1
        kind = tokens.peek(offset)
        if kind not in ("interface", "dictionary", "enum", "typedef"):
            tokens.index += offset
            tokens.error("expected interface, dictionary, enum or typedef, found %s" % kind)
        attributes = parse_attributes(tokens, kind)
        tokens.next()
        if kind == "typedef":
            type_ = parse_type(tokens)
            name = tokens.name()
            tokens.expect(";")
            if not type_.is_union():
                tokens.error("a typedef names a union", line)
            definition = Definition(kind, name, None, attributes, path, line)
            definition.type = type_
            definitions.append(definition)
            continue
        name = tokens.name()
        parent = None
        if kind != "enum" and tokens.accept(":"):
            parent = tokens.name()
        definition = Definition(kind, name, parent, attributes, path, line)
        tokens.expect("{")
        if kind == "enum":
            while not tokens.accept("}"):
                value = tokens.next()
                if not value.startswith('"'):
                    tokens.error("an enumeration lists strings")
                definition.values.append(value.strip('"'))
                if not tokens.accept(","):
                    tokens.expect("}")
                    break
        elif kind == "dictionary":
            while not tokens.accept("}"):
                member_line = tokens.line()
                member_attributes = parse_attributes(tokens, "member")
                required = tokens.accept("required")
                type_ = parse_type(tokens)
                member_name = tokens.name()
                default = None
                if tokens.accept("="):
                    default = tokens.next()
                tokens.expect(";")
                member = Member("member", member_name, type_, attributes=member_attributes, line=member_line)
                member.required_member = required
                member.default = default
                definition.members.append(member)
        else:
            while not tokens.accept("}"):
                definition.members.append(parse_member(tokens))
        tokens.expect(";")
        definitions.append(definition)
    return definitions


def read_dialect(idl_dir, rows):
    definitions = {}
    files = sorted(name for name in os.listdir(idl_dir) if name.endswith(".idl"))
    for file_name in files:
        path = os.path.join(idl_dir, file_name)
        found = parse_file(path)
        if len(found) != 1:
            fail("%s: one definition per file" % path)
        definition = found[0]
        if definition.name + ".idl" != file_name:
            fail("%s: the file of %s is %s.idl" % (path, definition.name, definition.name))
        definitions[definition.name] = definition
    by_name = {row.name: row for row in rows if row.name}
    for definition in definitions.values():
        if definition.kind == "interface":
            row = by_name.get(definition.name)
            if not row:
                fail("%s:%d: interface %s has no row in the list" % (definition.path, definition.line, definition.name))
            definition.number = row.number
            definition.row = row
        if definition.kind == "typedef" and definition.type.name != definition.name \
                and not definition.attributes.get("Handwritten"):
            fail("%s:%d: the union %s is named %s" % (definition.path, definition.line, definition.type,
                                                     definition.type.name))
    for row in rows:
        if row.name and (row.name not in definitions or definitions[row.name].kind != "interface"):
            fail("row %d (%s) has no dialect file %s.idl" % (row.number, row.name, row.name))
    for definition in definitions.values():
        if definition.parent and definition.parent not in definitions:
            fail("%s:%d: unknown parent %s" % (definition.path, definition.line, definition.parent))
        if definition.kind == "interface" and definition.parent \
                and definitions[definition.parent].kind != "interface":
            fail("%s:%d: %s is not an interface" % (definition.path, definition.line, definition.parent))
    for definition in definitions.values():
        if definition.kind == "interface":
            check_overloads(definition)
    return definitions


def check_overloads(interface):
    """Overloads of one name: the same static-ness, no special operation
    among them."""
    seen = {}
    for member in interface.members:
        if member.kind != "operation" or member.name is None:
            continue
        if member.name in seen:
            first = seen[member.name]
            if first.static != member.static or first.special or member.special:
                fail("%s:%d: overloads of %s differ in kind" % (interface.path, member.line, member.name))
        else:
            seen[member.name] = member


# ------------------------------------------------------------ conversions

INTEGERS = {
    "short": ("int16_t", "static_cast<int16_t>(%s->toInt32(state))", "Kestrone::ValueRef::createInt32(%s)"),
    "long": ("int32_t", "%s->toInt32(state)", "Kestrone::ValueRef::createInt32(%s)"),
    "unsigned short": ("uint16_t", "static_cast<uint16_t>(%s->toUint32(state))",
                       "Kestrone::ValueRef::createUint32(%s)"),
    "unsigned long": ("uint32_t", "%s->toUint32(state)", "Kestrone::ValueRef::createUint32(%s)"),
    "unsigned long long": ("uint64_t", "Bindings::toUnsignedLongLong(state, %s)",
                           "Kestrone::ValueRef::createUint64(%s)"),
    "long long": ("int64_t", "Bindings::toLongLong(state, %s)", "Kestrone::ValueRef::createInt64(%s)"),
}
NUMBERS = set(INTEGERS) | {"double", "unrestricted double", "float", "unrestricted float"}
STRINGS = ("DOMString", "USVString")


# The engine's sources, and the folders searched for a native class's header
# when its dialect file names none.
SOURCE_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "src")
NATIVE_CLASS_FOLDERS = ("core/dom", "core/html", "core/svg", "core/messaging", "core/css/om")
STATIC_NAMES = os.path.join(SOURCE_ROOT, "core", "dom", "StaticNames.in")


def static_attribute_names():
    """The texts of the static qualified names of attributes without a
    namespace (qname attr lines), with their member names."""
    names = {}
    with open(STATIC_NAMES, encoding="utf-8") as f:
        for raw in f:
            fields = raw.split()
            if len(fields) == 3 and fields[0] == "qname" and fields[1] == "attr":
                parts = re.split(r"[-:]", fields[2])
                names[fields[2]] = parts[0] + "".join(part[:1].upper() + part[1:] for part in parts[1:]) + "Attr"
    return names


def lower_first(name):
    return name[:1].lower() + name[1:]


class Generator:
    def __init__(self, rows, definitions):
        self.rows = rows
        self.definitions = definitions
        self.static_names = static_attribute_names()
        self.unions = {}
        for name in sorted(definitions):
            self.collect_unions(definitions[name])

    def definition(self, name):
        return self.definitions.get(name)

    def is_interface(self, name):
        definition = self.definition(name)
        return definition is not None and definition.kind == "interface"

    def native_class(self, interface):
        return interface.attributes.get("NativeClass", interface.name)

    def derives_from(self, interface, ancestor):
        return any(definition.name == ancestor for definition in self.chain(interface))

    def where(self, definition, member):
        return "%s:%d" % (definition.path, member.line if member else definition.line)

    # -------------------------------------------------------------- unions

    def handwritten(self, name):
        """The typedef of a union whose converters are hand-written (its
        Header declares them), when `name` names one."""
        definition = self.definition(name)
        if definition is not None and definition.kind == "typedef" and definition.attributes.get("Handwritten"):
            return definition
        return None

    def collect_unions(self, definition):
        types = []
        if definition.kind == "typedef":
            if definition.attributes.get("Handwritten"):
                if "NativeRecord" not in definition.attributes or "Header" not in definition.attributes:
                    fail("%s:%d: [Handwritten] needs [NativeRecord] and [Header]" % (definition.path, definition.line))
                return
            types.append(definition.type)
        elif definition.kind == "dictionary":
            types.extend(member.type for member in definition.members)
        elif definition.kind == "interface" and not definition.attributes.get("Stub"):
            for member in definition.members:
                if member.type is not None:
                    types.append(member.type)
                types.extend(argument.type for argument in member.arguments)
        for type_ in types:
            self.note_union(type_, definition)

    def note_union(self, type_, where):
        if type_.inner is not None:
            self.note_union(type_.inner, where)
        if not type_.is_union():
            return
        for member in type_.members:
            self.note_union(member, where)
        if type_.name not in self.unions:
            self.unions[type_.name] = type_

    def union_field(self, type_):
        """The record field of one union member."""
        name = type_.name
        if name in STRINGS:
            return "string"
        if name in NUMBERS:
            return "number"
        if name == "boolean":
            return "boolean"
        if name == "sequence":
            return "sequence"
        if name in ("any", "object", "ArrayBuffer", "BufferSource"):
            return lower_first(name) if name != "any" else "object"
        return lower_first(name)

    def union_field_type(self, type_, used):
        name = type_.name
        if name in ("any", "object", "ArrayBuffer", "BufferSource"):
            return "Kestrone::ValueRef*"
        if self.is_interface(name) and not self.has_native_class(self.definition(name)):
            return "ScriptWrappable*"
        return self.native_type(type_, used)

    def has_native_class(self, interface):
        """Whether the interface's native class has a header to include."""
        if "Header" in interface.attributes or "NativeClass" in interface.attributes:
            return True
        name = "%s.h" % interface.name
        return any(os.path.isfile(os.path.join(SOURCE_ROOT, folder, name)) for folder in NATIVE_CLASS_FOLDERS)

    def union_record(self, union):
        typedef = self.definition(union.name)
        if typedef is not None and typedef.kind == "typedef":
            return typedef.attributes.get("NativeRecord", union.name)
        return union.name

    def union_unit(self, union):
        typedef = self.definition(union.name)
        attributes = typedef.attributes if typedef is not None and typedef.kind == "typedef" else {}
        where = "%s:%d" % (typedef.path, typedef.line) if typedef is not None else union.name
        fallback = attributes.get("StringFallback", "All")
        if fallback not in ("All", "Objects", "None"):
            fail("%s: [StringFallback] is All, Objects or None" % where)
        used = set()
        fields = []
        for kind, member in enumerate(union.members, 1):
            if member.nullable or member.is_union():
                fail("%s: a member of %s is nullable or a union" % (where, union))
            field = self.union_field(member)
            if any(field == other[1] for other in fields):
                fail("%s: two members of %s share the field %s" % (where, union, field))
            fields.append((kind, field, member))
        record = attributes.get("NativeRecord", union.name)
        name = union.name

        def member_of(test):
            return next(((kind, field, member) for kind, field, member in fields if test(member)), None)

        string = member_of(lambda member: member.name in STRINGS)
        numeric = member_of(lambda member: member.name in NUMBERS)
        boolean = member_of(lambda member: member.name == "boolean")
        sequence = member_of(lambda member: member.name == "sequence")
        # Interface members and hand-written unions of interfaces, tried in
        # declaration order by their brand checks.
        interfaces = [entry for entry in fields
                      if self.is_interface(entry[2].name) or self.handwritten(entry[2].name)]
        dictionary = member_of(lambda member: (self.definition(member.name) is not None
                                               and self.definition(member.name).kind == "dictionary"))
        array_buffer = member_of(lambda member: member.name == "ArrayBuffer")
        buffer_source = member_of(lambda member: member.name == "BufferSource")
        any_object = member_of(lambda member: member.name in ("object", "any"))

        def take(entry, expression, indent="    "):
            kind, field, _ = entry
            return "%srecord.kind = %d;\n%srecord.%s = %s;\n%sreturn record;\n" % (
                indent, kind, indent, field, expression, indent)

        def to_string(indent="    "):
            return take(string, "Bindings::toNativeString(state, value)", indent)

        body = ["%s to%sFromValueRef(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)\n{\n"
                % (record, name), "    (void)state;\n    %s record {};\n" % record]
        # undefined and null.
        body.append("    if (value->isUndefinedOrNull()) {\n")
        if union.nullable:
            body.append("        return record;\n")
        elif string:
            body.append(to_string("        "))
        elif dictionary:
            body.append(take(dictionary, self.convert(dictionary[2], "value", ("", name), used), "        "))
        else:
            body.append("        return record;\n")
        body.append("    }\n")
        primitives_to_string = string and fallback == "All"

        # A primitive goes to its own member, else to the string member when
        # primitives fall back to it, else to none.
        def primitive(test, member, conversion, to_string_member):
            body.append("    if (value->%s()) {\n" % test)
            if member:
                body.append(take(member, conversion, "        "))
            elif to_string_member:
                body.append(to_string("        "))
            else:
                body.append("        return record;\n")
            body.append("    }\n")

        # A number member takes the number as it is (a union has no place
        # to name in a non-finite error).
        number = numeric and ("value->toNumber(state)" if numeric[2].name == "double"
                              else self.convert(numeric[2], "value", ("", name), used))
        primitive("isNumber", numeric, number, primitives_to_string)
        primitive("isString", None, None, string)
        primitive("isBoolean", boolean, "value->toBoolean(state)", primitives_to_string)
        # Objects.
        body.append("    if (value->isObject()) {\n")
        if interfaces:
            body.append("        ScriptWrappable* native = nativeObjectFromValue(value);\n")
            for kind, field, member in interfaces:
                nested = self.handwritten(member.name)
                if nested:
                    tests = " || ".join("native->is%s()" % inner.name for inner in nested.type.members)
                    body.append("        if (native && (%s)) {\n" % tests
                                + take((kind, field, member), self.convert(member, "value", ("", name), used),
                                       "            ") + "        }\n")
                    continue
                definition = self.definition(member.name)
                native_class = "ScriptWrappable"
                if self.has_native_class(definition):
                    used.add(self.header(definition))
                    native_class = self.native_class(definition)
                body.append("        if (native && native->is%s()) {\n            record.kind = %d;\n"
                            "            record.%s = static_cast<%s*>(native);\n            return record;\n"
                            "        }\n" % (member.name, kind, field, native_class))
        if sequence:
            body.append("        if (Bindings::isSequenceObject(state, value))\n")
            body.append("        {\n" + take(sequence, self.convert(sequence[2], "value", ("", name), used),
                                              "            ") + "        }\n")
        if array_buffer:
            body.append("        if (value->isArrayBufferObject()) {\n"
                        + take(array_buffer, "value", "            ") + "        }\n")
        if buffer_source:
            body.append("        if (value->isArrayBufferObject() || value->isArrayBufferView()) {\n"
                        + take(buffer_source, "value", "            ") + "        }\n")
        if dictionary:
            body.append(take(dictionary, self.convert(dictionary[2], "value", ("", name), used), "        "))
        elif any_object:
            body.append(take(any_object, "value", "        "))
        elif string and fallback in ("All", "Objects"):
            body.append(to_string("        "))
        else:
            body.append("        return record;\n")
        body.append("    }\n")
        # Symbols and big integers.
        if primitives_to_string:
            body.append(to_string())
        else:
            body.append("    return record;\n")
        body.append("}\n\n")

        # The reverse converter.
        body.append("Kestrone::ValueRef* toValueRefFrom%s(Kestrone::ExecutionStateRef* state, const %s& record)\n{\n"
                    % (name, record))
        body.append("    (void)state;\n    switch (record.kind) {\n")
        for kind, field, member in fields:
            if member.name in ("any", "object", "ArrayBuffer", "BufferSource"):
                expression = "record.%s" % field
            elif self.handwritten(member.name):
                used.add(self.handwritten(member.name).attributes["Header"])
                expression = "toValueRefFrom%s(state, record.%s)" % (self.handwritten(member.name).type.name, field)
            elif self.is_interface(member.name):
                if self.has_native_class(self.definition(member.name)):
                    used.add(self.header(self.definition(member.name)))
                expression = "Bindings::wrapperResult(record.%s)" % field
            elif member.name == "sequence":
                expression = self.sequence_result(member, "record.%s" % field, used)
            else:
                expression = self.result(member, "record.%s" % field, used)
            body.append("    case %d:\n        return %s;\n" % (kind, expression))
        body.append("    default:\n        return Kestrone::ValueRef::createUndefined();\n    }\n}\n")

        head = [BANNER, "// The union %s: its record and converters.\n#pragma once\n\n" % union]
        if "NativeRecord" in attributes:
            if "Header" not in attributes:
                fail("%s: [NativeRecord] needs [Header]" % where)
            head.append('#include "%s"\n' % attributes["Header"])
        head.append('#include "binding/ScriptWrappable.h"\n#include "kestrone/ValueRef.h"\n'
                    '#include "platform/text/String.h"\n')
        record_used = set()
        members_text = ["    %s %s;\n" % (self.union_field_type(member, record_used), field)
                        for kind, field, member in fields]
        if "NativeRecord" not in attributes:
            head.extend('#include "%s"\n' % include for include in sorted(record_used))
        head.append("\n#include <cstdint>\n\nnamespace Quendril {\n\n")
        if "NativeRecord" not in attributes:
            head.append("struct %s {\n" % record)
            head.append("    // 0: none of the members; %s.\n" % ", ".join(
                "%d: %s" % (kind, member) for kind, _, member in fields))
            head.append("    uint32_t kind;\n")
            head.extend(members_text)
            head.append("};\n\n")
        head.append("%s to%sFromValueRef(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);\n" % (record, name))
        head.append("Kestrone::ValueRef* toValueRefFrom%s(Kestrone::ExecutionStateRef*, const %s&);\n\n"
                    "} // namespace Quendril\n" % (name, record))
        out = [BANNER, '#include "binding/generated/%sBinding.h"\n\n' % name,
               '#include "wrappers/BindingSupport.h"\n']
        used.discard("binding/generated/%sBinding.h" % name)
        out.extend('#include "%s"\n' % include for include in sorted(used))
        out.append('#include "kestrone/ObjectRef.h"\n#include "platform/text/String.h"\n\nnamespace Quendril {\n\n')
        out.extend(body)
        out.append("\n} // namespace Quendril\n")
        return "".join(head), "".join(out)

    # ------------------------------------------------------- conversions

    # The C++ expression converting `value` to the argument's native type;
    # `where` is (operation, interface) for the non-finite message, or
    # ("member", dictionary) for a dictionary member.
    def convert(self, type_, value, where, used, attributes=None):
        attributes = attributes or {}
        name = type_.name
        if type_.is_union():
            used.add("binding/generated/%sBinding.h" % name)
            return "to%sFromValueRef(state, %s)" % (name, value)
        if name in STRINGS:
            if attributes.get("LegacyNullToEmptyString"):
                if type_.nullable:
                    fail("[LegacyNullToEmptyString] on a nullable string (%s)" % type_)
                return "(%s->isNull() ? String::emptyString : Bindings::toNativeString(state, %s))" % (value, value)
            if type_.nullable:
                return "(%s->isUndefinedOrNull() ? nullptr : Bindings::toNativeString(state, %s))" % (value, value)
            return "Bindings::toNativeString(state, %s)" % value
        if name == "boolean":
            return "%s->toBoolean(state)" % value
        if name in INTEGERS:
            return INTEGERS[name][1] % value
        if name == "double":
            if where[0] == "member":
                return 'Bindings::toFiniteDictionaryDouble(state, %s, "%s", "%s")' % (value, where[1], where[2])
            return 'Bindings::toFiniteDouble(state, %s, "%s", "%s")' % (value, where[0], where[1])
        if name == "unrestricted double":
            return "%s->toNumber(state)" % value
        if name in ("float", "unrestricted float"):
            return "static_cast<float>(%s->toNumber(state))" % value
        if name in ("any", "object"):
            return value
        if name == "EventListener":
            used.add("core/dom/EventListener.h")
            return "(%s->isUndefinedOrNull() ? nullptr : EventListener::create(%s))" % (value, value)
        if name == "sequence":
            inner = type_.inner
            if inner.name in NUMBERS and inner.name not in ("double",):
                return "Bindings::numberSequence<%s>(state, %s)" % (self.native_type(inner, used), value)
            if inner.name == "double":
                return "Bindings::numberSequence<double>(state, %s)" % value
            if inner.name in STRINGS:
                return "Bindings::stringSequence(state, %s)" % value
            definition = self.definition(inner.name)
            if definition is None or definition.kind != "interface":
                fail("sequence of %s" % inner.name)
            used.add(self.header(definition))
            return "Bindings::sequenceOf<%s>(state, %s, &ScriptWrappable::is%s)" % (
                self.native_class(definition), value, definition.name)
        definition = self.definition(name)
        if definition is None:
            fail("unknown type %s" % name)
        if definition.kind == "interface":
            native = self.native_class(definition)
            used.add(self.header(definition))
            check = "Bindings::argumentOf<%s>(state, %s, &ScriptWrappable::is%s)" % (native, value, name)
            if type_.nullable:
                return "(%s->isUndefinedOrNull() ? nullptr : %s)" % (value, check)
            return check
        if definition.kind in ("dictionary", "enum"):
            used.add("binding/generated/%sBinding.h" % name)
            return "to%sFromValueRef(state, %s)" % (name, value)
        if definition.kind == "typedef":
            if definition.attributes.get("Handwritten"):
                used.add(definition.attributes["Header"])
                return "to%sFromValueRef(state, %s)" % (definition.type.name, value)
            return self.convert(definition.type, value, where, used, attributes)
        fail("cannot convert %s" % name)

    def native_type(self, type_, used):
        name = type_.name
        if type_.is_union():
            used.add("binding/generated/%sBinding.h" % name)
            return self.union_record(type_)
        if name in STRINGS:
            return "String*"
        if name == "boolean":
            return "bool"
        if name in INTEGERS:
            return INTEGERS[name][0]
        if name in ("double", "unrestricted double"):
            return "double"
        if name in ("float", "unrestricted float"):
            return "float"
        if name in ("any", "object"):
            return "Kestrone::ValueRef*"
        if name == "EventListener":
            return "EventListener*"
        if name == "undefined":
            return "void"
        if name == "sequence":
            used.add("platform/memory/GCVector.h")
            return "GCVector<%s>" % self.native_type(type_.inner, used)
        definition = self.definition(name)
        if definition is None:
            fail("unknown type %s" % name)
        if definition.kind == "interface":
            used.add(self.header(definition))
            return self.native_class(definition) + "*"
        if definition.kind == "dictionary":
            return definition.attributes.get("NativeRecord", name)
        if definition.kind == "enum":
            return name
        if definition.kind == "typedef":
            if definition.attributes.get("Handwritten"):
                used.add(definition.attributes["Header"])
                return definition.attributes["NativeRecord"]
            return self.native_type(definition.type, used)
        fail("no native type for %s" % name)

    def result(self, type_, expression, used):
        name = type_.name
        if type_.is_union():
            used.add("binding/generated/%sBinding.h" % name)
            return "toValueRefFrom%s(state, %s)" % (name, expression)
        if name in STRINGS:
            if type_.nullable:
                return "Bindings::nullableStringResult(%s)" % expression
            return "Bindings::stringResult(%s)" % expression
        if name == "boolean":
            return "Kestrone::ValueRef::createBoolean(%s)" % expression
        if name in INTEGERS:
            return INTEGERS[name][2] % expression
        if name in ("double", "unrestricted double", "float", "unrestricted float"):
            return "Kestrone::ValueRef::createDouble(%s)" % expression
        if name in ("any", "object"):
            return "Bindings::anyResult(%s)" % expression
        if name == "sequence":
            return self.sequence_result(type_, expression, used)
        if self.is_interface(name):
            used.add(self.header(self.definition(name)))
            return "Bindings::wrapperResult(%s)" % expression
        definition = self.definition(name)
        if definition is not None and definition.kind == "typedef":
            return self.result(definition.type, expression, used)
        fail("cannot return %s" % name)

    def sequence_result(self, type_, expression, used):
        inner = type_.inner
        if self.is_interface(inner.name):
            used.add(self.header(self.definition(inner.name)))
            return "Bindings::sequenceResult(state, %s)" % expression
        if inner.name in NUMBERS:
            return "Bindings::numberSequenceResult(state, %s)" % expression
        if inner.name in STRINGS:
            return "Bindings::stringArrayResult(state, %s.begin(), %s.size())" % (expression, expression)
        fail("cannot return %s" % type_)

    # The native class's header: the Header attribute, else the first of the
    # folders of script-visible classes that holds <NativeClass>.h (the DOM
    # core when none does).
    def header(self, interface):
        if "Header" in interface.attributes:
            return interface.attributes["Header"]
        name = "%s.h" % self.native_class(interface)
        for folder in NATIVE_CLASS_FOLDERS:
            if os.path.isfile(os.path.join(SOURCE_ROOT, folder, name)):
                return "%s/%s" % (folder, name)
        return "core/dom/%s" % name

    # ------------------------------------------------------------- units

    def chain(self, interface):
        while interface:
            yield interface
            interface = self.definition(interface.parent) if interface.parent else None

    def dictionary_members(self, dictionary):
        members = []
        for definition in self.chain(dictionary):
            members.extend(definition.members)
        return members

    def dictionary_unit(self, dictionary):
        used = set()
        record = dictionary.attributes.get("NativeRecord", dictionary.name)
        header = dictionary.attributes.get("Header")
        lines = []
        lines.append("%s to%sFromValueRef(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)\n{\n"
                     % (record, dictionary.name))
        members = self.dictionary_members(dictionary)
        required = any(getattr(member, "required_member", False) for member in members)
        lines.append("    %s record;\n" % record)
        if not required:
            lines.append("    if (value->isUndefinedOrNull())\n        return record;\n")
        lines.append('    if (!value->isObject())\n        Bindings::throwTypeError(state, "Failed to generate %s '
                     'from non-object");\n' % dictionary.name)
        lines.append("    Kestrone::ObjectRef* object = value->asObject();\n")
        for index, member in enumerate(members):
            lines.append('    Kestrone::ValueRef* member%d = object->get(state, Bindings::asciiString("%s"));\n'
                         % (index, member.name))
        generated = not header and "NativeRecord" not in dictionary.attributes
        for index, member in enumerate(members):
            if not generated:
                lines.append(self.native_member(dictionary, member, "member%d" % index, used))
                continue
            if set(member.attributes) - {"ConvertWith", "NativeType"} or self.enum_of(member):
                fail("%s:%d: a member of a generated record takes no [Present], [AsNumber], [EnforceRange] "
                     "nor enumeration" % (dictionary.path, member.line))
            expression = self.member_conversion(dictionary, member, "member%d" % index, used)
            if generated and member.default is None:
                lines.append("    if (!member%d->isUndefined()) {\n        record.%s = %s;\n        record.has%s%s = true;\n"
                             "    }\n" % (index, member.name, expression, member.name[:1].upper(), member.name[1:]))
                continue
            lines.append("    if (!member%d->isUndefined())\n        record.%s = %s;\n"
                         % (index, member.name, expression))
        lines.append("    return record;\n}\n")
        head = [BANNER, "#pragma once\n\n"]
        if header:
            head.append('#include "%s"\n' % header)
        struct = []
        if not header and "NativeRecord" not in dictionary.attributes:
            # No native record: the unit declares one, a field per member
            # and, for a member without a default, whether it was given.
            record_used = set()
            struct.append("struct %s {\n" % record)
            for member in members:
                native = self.native_type(member.type, record_used)
                default = member.default
                if default is None:
                    initial = "nullptr" if native.endswith("*") else "{}"
                    struct.append("    %s %s { %s };\n    bool has%s%s { false };\n"
                                  % (native, member.name, initial, member.name[:1].upper(), member.name[1:]))
                else:
                    if default.startswith('"'):
                        fail("%s:%d: a generated record takes no string default" % (dictionary.path, member.line))
                    struct.append("    %s %s { %s };\n" % (native, member.name, default))
            struct.append("};\n\n")
            head.extend('#include "%s"\n' % include for include in sorted(record_used))
            head.append('#include "platform/text/String.h"\n')
        head.append('#include "kestrone/ValueRef.h"\n\nnamespace Quendril {\n\n')
        head.extend(struct)
        head.append("%s to%sFromValueRef(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);\n\n"
                    "} // namespace Quendril\n" % (record, dictionary.name))
        used.discard("binding/generated/%sBinding.h" % dictionary.name)
        body = [BANNER, '#include "binding/generated/%sBinding.h"\n\n' % dictionary.name,
                '#include "wrappers/BindingSupport.h"\n']
        body.extend('#include "%s"\n' % include for include in sorted(used))
        body.append('#include "kestrone/ObjectRef.h"\n#include "kestrone/StringRef.h"\n'
                    '#include "platform/text/String.h"\n\nnamespace Quendril {\n\n')
        declared = []
        for member in members:
            function = member.attributes.get("ConvertWith")
            line = function and "%s %s(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);\n" % (
                member.attributes["NativeType"], function)
            if line and line not in declared:
                declared.append(line)
        if declared:
            body.append("// Hand-written member conversions.\n")
            body.extend(declared)
            body.append("\n")
        body.extend(lines)
        body.append("\n} // namespace Quendril\n")
        return "".join(head), "".join(body)

    def enum_of(self, member):
        definition = self.definition(member.type.name)
        return definition if definition is not None and definition.kind == "enum" else None

    def member_conversion(self, dictionary, member, value, used):
        attributes = member.attributes
        if attributes.get("ConvertWith"):
            if "NativeType" not in attributes:
                fail("%s:%d: [ConvertWith] needs [NativeType]" % (dictionary.path, member.line))
            return "%s(state, %s)" % (attributes["ConvertWith"], value)
        if attributes.get("EnforceRange"):
            if member.type.name != "unsigned long":
                fail("%s:%d: [EnforceRange] takes an unsigned long" % (dictionary.path, member.line))
            return "Bindings::toEnforcedUint32(state, %s)" % value
        return self.convert(member.type, value, ("member", member.name, dictionary.name), used)

    def member_default(self, dictionary, member):
        """The C++ value of a member's default, for a native record that
        stores it when the member is undefined."""
        default = member.default
        if default.startswith('"'):
            text = default.strip('"')
            return 'String::fromASCII("%s")' % text if text else "String::emptyString"
        if default in ("true", "false") or re.match(r"^-?[0-9.]+$", default):
            return default
        fail("%s:%d: no native value for the default %s" % (dictionary.path, member.line, default))

    def native_member(self, dictionary, member, value, used):
        """A member of a dictionary over a native record: converted when it
        is not undefined and stored in the field of its name; [Present=flag]
        also sets the record's flag, and then an undefined member with a
        default stores the default (with the flag). An enumeration is checked
        (the empty string passes) and stored as its text, or with [AsNumber]
        as the number of its value in declaration order, the empty string
        leaving the field (and its flag) as it is."""
        attributes = member.attributes
        present = attributes.get("Present")
        flag = "        record.%s = true;\n" % present if present else ""
        enum = self.enum_of(member)
        default_branch = ""
        if enum is not None:
            if "ConvertWith" in attributes or "EnforceRange" in attributes:
                fail("%s:%d: an enumeration member is checked by the generator" % (dictionary.path, member.line))
            number = attributes.get("AsNumber")

            def store(index, indent):
                return ("%srecord.%s = static_cast<decltype(record.%s)>(%d);\n" % (indent, member.name, member.name,
                                                                                    index)
                        + (indent + "record.%s = true;\n" % present if present else ""))
            out = ["    if (!%s->isUndefined()) {\n        String* text = Bindings::toNativeString(state, %s);\n"
                   % (value, value)]
            error = 'Bindings::throwTypeError(state, "the provided value for %s is not valid");\n' % enum.name
            if number:
                for index, text in enumerate(enum.values):
                    if text:
                        out.append('        %sif (text->equals("%s")) {\n' % ("} else " if len(out) > 1 else "",
                                                                            text))
                        out.append(store(index, "            "))
                out.append("        } else if (!text->isEmpty()) {\n            " + error + "        }\n")
            else:
                tests = "".join(' && !text->equals("%s")' % text for text in enum.values if text)
                out.append("        if (!text->isEmpty()%s)\n            %s" % (tests, error))
                out.append("        record.%s = text;\n" % member.name + flag)
            out.append("    }")
            if present and member.default is not None:
                text = member.default.strip('"')
                if number:
                    if text not in enum.values:
                        fail("%s:%d: %s is not a value of %s" % (dictionary.path, member.line, member.default,
                                                                 enum.name))
                    out.append(" else {\n" + store(enum.values.index(text), "        ") + "    }")
                else:
                    out.append(" else {\n        record.%s = %s;\n%s    }" % (
                        member.name, self.member_default(dictionary, member), flag))
            return "".join(out) + "\n"
        if attributes.get("AsNumber"):
            fail("%s:%d: [AsNumber] goes on an enumeration member" % (dictionary.path, member.line))
        expression = self.member_conversion(dictionary, member, value, used)
        if present and member.default is not None:
            default_branch = " else {\n        record.%s = %s;\n%s    }" % (
                member.name, self.member_default(dictionary, member), flag)
        return "    if (!%s->isUndefined()) {\n        record.%s = %s;\n%s    }%s\n" % (
            value, member.name, expression, flag, default_branch)

    def hook_name(self, member, interface, suffix=""):
        return "%s%s%sCustom" % (member.name, interface.name, suffix)

    def receiver(self, interface):
        native = self.native_class(interface)
        if interface.attributes.get("Global"):
            return "    %s* impl = Bindings::windowReceiver<%s>(state, thisValue);\n" % (native, native)
        return "    %s* impl = Bindings::receiverOf<%s>(state, thisValue, &ScriptWrappable::is%s);\n" % (
            native, native, interface.name)

    def access_check(self, interface, member, setter=False):
        """[CheckAccess]: a caller whose window may not reach the receiver's
        (the window, or the document of a location) gets undefined and no
        effect, or the SecurityError. [CheckAccess=Getter] spares the
        setter."""
        check = member.attributes.get("CheckAccess")
        if not check or (setter and check == "Getter"):
            return []
        return ["    if (!Bindings::mayAccess(state, impl))\n"
                "        return Kestrone::ValueRef::createUndefined();\n"]

    def reaction_scope(self, member, used):
        if not member.attributes.get("CEReactions"):
            return []
        used.add("core/dom/CustomElementReactionScope.h")
        return ["    CustomElementReactionScope reactionScope;\n"]

    def native_call(self, call, result_type, used, setup=()):
        """The native call inside the exception handler; its result as a
        script value. setup: statements before the call inside the handler."""
        lines = ["        " + line + "\n" for line in setup]
        if result_type is None:
            lines.append("        return %s;\n" % call)
        elif result_type.name == "undefined":
            lines.append("        %s;\n        return Kestrone::ValueRef::createUndefined();\n" % call)
        elif result_type.name == "sequence" and result_type.inner.name in STRINGS:
            lines.append("        CollectedArray<String*> result;\n")
            lines.append("        %s;\n" % call)
            lines.append("        return %s;\n" % self.sequence_result(result_type, "result", used))
            used.add("core/dom/CollectedArray.h")
        else:
            lines.append("        return %s;\n" % self.result(result_type, call, used))
        return self.translated(lines, used)

    def translated(self, body, used):
        """Lines of a handler's body (indented for it) inside the handler
        that throws a native DOMException's wrapper, or a script exception a
        native passes on, to the script."""
        used.add("core/dom/DOMException.h")
        return (["    Kestrone::ValueRef* thrown = nullptr;\n", "    try {\n"] + body
                + ["    } catch (DOMException* exception) {\n"
                   "        thrown = Bindings::exceptionValue(exception);\n"
                   "    } catch (ScriptExceptionValue* exception) {\n"
                   "        thrown = exception->value;\n"
                   "    }\n"
                   "    state->throwException(thrown);\n"])

    def conversions(self, member, interface, used, first=0):
        """Converts the arguments from the last to the first (a variadic last
        argument first to last, before the others). Answers the lines and the
        native call's argument expressions."""
        lines = []
        names = []
        for index in reversed(range(first, len(member.arguments))):
            argument = member.arguments[index]
            where = (member.name or "", interface.name)
            if argument.variadic:
                native = self.argument_type(argument, used)
                used.add("platform/memory/GCVector.h")
                lines.append("    GCVector<%s> argument%d;\n" % (native, index))
                lines.append("    for (size_t i = %d; i < argc; ++i)\n" % index)
                expression = self.convert(argument.type, "argv[i]", where, used, argument.attributes)
                lines.append("        argument%d.append(%s);\n" % (index, expression))
                names.insert(0, "argument%d.begin(), static_cast<size_t>(argument%d.size())" % (index, index))
                continue
            value = "argument%dValue" % index
            lines.append("    Kestrone::ValueRef* %s = argc > %d ? argv[%d] : Kestrone::ValueRef::createUndefined();\n"
                         % (value, index, index))
            native = self.argument_type(argument, used)
            if argument.attributes.get("ConvertWith"):
                expression = "%s(state, %s)" % (argument.attributes["ConvertWith"], value)
            else:
                expression = self.convert(argument.type, value, where, used, argument.attributes)
            default = self.default_value(argument)
            if default is not None:
                expression = "%s->isUndefined() ? %s : %s" % (value, default, expression)
            elif argument.optional and not argument.attributes.get("ConvertWith"):
                absent = self.absent_value(argument, used)
                if absent is not None:
                    native = absent[0]
                    expression = "%s->isUndefined() ? %s : %s" % (value, absent[1], absent[2] % expression)
            lines.append("    %s argument%d = %s;\n" % (native, index, expression))
            names.insert(0, "argument%d" % index)
        return lines, names

    def absent_value(self, argument, used):
        """An optional argument without default that is absent or undefined:
        (native type, absent value, wrapping of the conversion), or None
        when the conversion of undefined serves."""
        name = argument.type.name
        if name == "boolean":
            return ("int", "0", "(%s ? 2 : 1)")
        if name in STRINGS or self.is_interface(name):
            return (self.native_type(argument.type, used), "nullptr", "%s")
        return None

    def argument_type(self, argument, used):
        if argument.attributes.get("ConvertWith"):
            return argument.attributes["NativeType"]
        if argument.optional and argument.default is None and argument.type.name == "boolean":
            return "int"
        return self.native_type(argument.type, used)

    def converters(self, interface, used):
        """Declarations of the hand-written converters that arguments name."""
        declared = []
        for member in interface.members:
            for argument in member.arguments:
                function = argument.attributes.get("ConvertWith")
                if function:
                    line = "%s %s(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);\n" % (
                        argument.attributes["NativeType"], function)
                    if line not in declared:
                        declared.append(line)
        return declared

    def default_value(self, argument):
        if argument.default is None:
            return None
        value = argument.default
        if value in ("true", "false"):
            return value
        if value == "null":
            if argument.type.is_union():
                return "%s {}" % self.union_record(argument.type)
            return "Kestrone::ValueRef::createNull()" if argument.type.name == "any" else "nullptr"
        if value.startswith('"'):
            return 'String::fromUTF8(%s)' % value
        if value == "{}":
            return None
        return value

    def count_check(self, member, interface, constructor=False):
        required = member.required()
        if not required:
            return []
        if constructor:
            return ['    if (argc < %d)\n        Bindings::throwConstructArgumentCount(state, "%s", "%d", argc);\n'
                    % (required, interface.name, required)]
        return ['    if (argc < %d)\n        Bindings::throwArgumentCount(state, "%s", "%s", "%d", argc);\n'
                % (required, member.name, interface.name, required)]

    # ---------------------------------------------------------- reflection

    def reflected_name(self, interface, member):
        reflect = member.attributes["Reflect"]
        text = member.name.lower() if reflect is True else reflect
        if text not in self.static_names:
            fail("%s: [Reflect] names %s, which src/core/dom/StaticNames.in lacks (qname attr %s)"
                 % (self.where(interface, member), text, text))
        return 'Bindings::staticAttributeName(state, &StaticNames::%s, "%s")' % (self.static_names[text], text)

    def reflect_kind(self, interface, member):
        kind = member.type.name
        if member.type.nullable and kind not in STRINGS:
            fail("%s: [Reflect] reflects DOMString?, not %s" % (self.where(interface, member), member.type))
        if member.attributes.get("URL") and (kind not in STRINGS or member.type.nullable):
            fail("%s: [Reflect, URL] reflects DOMString, not %s" % (self.where(interface, member), member.type))
        if kind not in ("DOMString", "USVString", "boolean", "long", "unsigned long"):
            fail("%s: [Reflect] reflects DOMString, boolean, long and unsigned long, not %s"
                 % (self.where(interface, member), member.type))
        if not self.derives_from(interface, "Element"):
            fail("%s: [Reflect] needs an element interface" % self.where(interface, member))
        return kind

    def reflect_default(self, interface, member):
        value = member.attributes.get("ReflectDefault", "0")
        if not re.match(r"^-?[0-9]+$", str(value)):
            fail("%s: [ReflectDefault] is an integer" % self.where(interface, member))
        return value

    def reflected_getter(self, interface, member, used):
        kind = self.reflect_kind(interface, member)
        name = self.reflected_name(interface, member)
        used.add("core/dom/StaticNames.h")
        if kind in STRINGS and member.attributes.get("URL"):
            return "    return Bindings::stringResult(Bindings::reflectedURL(impl, %s));\n" % name
        if kind in STRINGS and member.type.nullable:
            return "    return Bindings::nullableStringResult(impl->getAttribute(%s));\n" % name
        if kind in STRINGS:
            return "    return Bindings::stringResult(impl->getAttributeOrEmptyString(%s));\n" % name
        if kind == "boolean":
            return "    return Kestrone::ValueRef::createBoolean(impl->getAttribute(%s) != nullptr);\n" % name
        if kind == "long":
            return "    return Kestrone::ValueRef::createInt32(Bindings::reflectedLong(impl, %s, %s));\n" % (
                name, self.reflect_default(interface, member))
        return "    return Kestrone::ValueRef::createUint32(Bindings::reflectedUnsignedLong(impl, %s, %su));\n" % (
            name, self.reflect_default(interface, member))

    def reflected_setter(self, interface, member, used):
        kind = self.reflect_kind(interface, member)
        name = self.reflected_name(interface, member)
        if kind in STRINGS and member.type.nullable:
            return "Bindings::setReflectedNullableString(impl, %s, value)" % name
        if kind in STRINGS:
            return "impl->setAttribute(%s, value)" % name
        if kind == "boolean":
            return "Bindings::setReflectedBoolean(impl, %s, value)" % name
        if kind == "long":
            return "Bindings::setReflectedLong(impl, %s, value)" % name
        return "Bindings::setReflectedUnsignedLong(impl, %s, value, %su)" % (
            name, self.reflect_default(interface, member))

    # ------------------------------------------------------- interface units

    def signature(self):
        return ("(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* thisValue, size_t argc, "
                "Kestrone::ValueRef** argv, bool)")

    def refusing_callback(self, interface, function, code):
        """A member of an interface that no object has: every receiver is
        refused."""
        code.append("Kestrone::ValueRef* %s%s\n{\n" % (function, self.signature()))
        code.append("    (void)argc;\n    (void)argv;\n    (void)thisValue;\n")
        code.append("    Bindings::throwIllegalInvocation(state);\n}\n\n")

    def has_instances(self, interface):
        return interface.row.native

    def unimplemented_default(self, type_, used):
        """The script value an [Unimplemented] member answers."""
        name = type_.name
        if name == "undefined":
            return "Kestrone::ValueRef::createUndefined()"
        if type_.nullable or type_.is_union() or name in ("any", "object", "sequence") or self.is_interface(name):
            return "Kestrone::ValueRef::createNull()"
        if name in STRINGS:
            used.add("platform/text/String.h")
            return "Bindings::stringResult(String::emptyString)"
        if name == "boolean":
            return "Kestrone::ValueRef::createBoolean(false)"
        if name in NUMBERS:
            return "Kestrone::ValueRef::createInt32(0)"
        definition = self.definition(name)
        if definition is not None and definition.kind == "typedef":
            return self.unimplemented_default(definition.type, used)
        fail("[Unimplemented] has no default for %s" % type_)

    def unimplemented_body(self, interface, member, result):
        return ['    (void)impl;\n',
                '    Bindings::logUnimplemented("%s.%s");\n' % (interface.name, member.name),
                '    return %s;\n' % result]

    def attribute_code(self, interface, member, used, hooks, code):
        native = self.native_class(interface)
        if not self.has_instances(interface):
            member.getter_function = "%s%sGetterFunction" % (member.name, interface.name)
            self.refusing_callback(interface, member.getter_function, code)
            member.setter_function = None
            if not member.readonly:
                member.setter_function = "%s%sSetterFunction" % (member.name, interface.name)
                self.refusing_callback(interface, member.setter_function, code)
            return
        signature = self.signature()
        getter = "%s%sGetterFunction" % (member.name, interface.name)
        member.getter_function = getter
        member.setter_function = None
        writable = not member.readonly or "PutForwards" in member.attributes or "Replaceable" in member.attributes
        if writable:
            member.setter_function = "%s%sSetterFunction" % (member.name, interface.name)
        code.append("Kestrone::ValueRef* %s%s\n{\n" % (getter, signature))
        code.append("    (void)argc;\n    (void)argv;\n")
        code.append(self.receiver(interface))
        if member.type.name == "EventHandler":
            # The attribute listener of the event type named by the attribute
            # without "on", or the native class's own accessors.
            handler_type = member.attributes.get("EventType", member.name[2:])
            native_accessors = member.attributes.get("NativeAccessors")
            if native_accessors:
                used.add("core/dom/EventListener.h")
                code.append("    return Bindings::eventHandlerCallback(impl->%s());\n}\n\n" % member.name)
            else:
                code.append('    return Bindings::eventHandlerResult(impl, "%s");\n}\n\n' % handler_type)
            if not writable:
                return
            code.append("Kestrone::ValueRef* %s%s\n{\n" % (member.setter_function, signature))
            code.append(self.receiver(interface))
            value = "argc ? argv[0] : Kestrone::ValueRef::createUndefined()"
            if native_accessors:
                code.append("    impl->set%s%s(Bindings::toEventHandler(%s));\n"
                            % (member.name[0].upper(), member.name[1:], value))
            else:
                code.append('    Bindings::setEventHandler(impl, "%s", %s);\n' % (handler_type, value))
            code.append("    return Kestrone::ValueRef::createUndefined();\n}\n\n")
            return
        code.extend(self.access_check(interface, member))
        if member.attributes.get("Unimplemented"):
            code.extend(self.unimplemented_body(interface, member, self.unimplemented_default(member.type, used)))
            code.append("}\n\n")
            if writable:
                code.append("Kestrone::ValueRef* %s%s\n{\n" % (member.setter_function, signature))
                code.append("    (void)argc;\n    (void)argv;\n")
                code.append(self.receiver(interface))
                code.extend(self.unimplemented_body(interface, member, "Kestrone::ValueRef::createUndefined()"))
                code.append("}\n\n")
            return
        code.extend(self.reaction_scope(member, used))
        if "Reflect" in member.attributes:
            code.append(self.reflected_getter(interface, member, used))
        elif member.attributes.get("Custom") or member.attributes.get("CustomGetter"):
            hook = self.hook_name(member, interface, "Getter")
            hooks.append("Kestrone::ValueRef* %s(Kestrone::ExecutionStateRef*, %s*);\n" % (hook, native))
            code.extend(self.native_call("%s(state, impl)" % hook, None, used))
        else:
            implemented = member.attributes.get("ImplementedAs", member.name)
            code.extend(self.native_call("impl->%s()" % implemented, member.type, used))
        code.append("}\n\n")
        if not writable:
            return
        if "Replaceable" in member.attributes:
            code.append("Kestrone::ValueRef* %s%s\n{\n" % (member.setter_function, signature))
            code.append(self.receiver(interface))
            code.append("    (void)impl;\n")
            code.extend(self.access_check(interface, member, setter=True))
            code.append('    return Bindings::replaceAttribute(state, thisValue, "%s", '
                        'argc ? argv[0] : Kestrone::ValueRef::createUndefined());\n}\n\n' % member.name)
            return
        code.append("Kestrone::ValueRef* %s%s\n{\n" % (member.setter_function, signature))
        code.append("    (void)argc;\n")
        code.append(self.receiver(interface))
        code.extend(self.access_check(interface, member, setter=True))
        code.extend(self.reaction_scope(member, used))
        if "PutForwards" in member.attributes:
            target_interface = self.definition(member.type.name)
            forwarded = member.attributes["PutForwards"]
            target = None
            if target_interface is not None and target_interface.kind == "interface":
                for candidate in self.chain(target_interface):
                    target = next((other for other in candidate.members
                                   if other.kind == "attribute" and other.name == forwarded), None)
                    if target:
                        break
            if target is None or target.readonly:
                fail("%s: [PutForwards=%s] names no writable attribute of %s"
                     % (self.where(interface, member), forwarded, member.type.name))
            value_type = self.native_type(target.type, used)
            expression = self.convert(target.type, "argv[0]", ("set " + member.name, interface.name), used,
                                      target.attributes)
            code.append("    %s value = %s;\n" % (value_type, expression))
            implemented = member.attributes.get("ImplementedAs", member.name)
            target_setter = target.attributes.get("ImplementedAs", target.name)
            call = "target->set%s%s(value)" % (target_setter[0].upper(), target_setter[1:])
            code.extend(self.native_call(
                "if (target)\n            %s" % call, Type("undefined"), used,
                setup=("auto* target = impl->%s();" % implemented,)))
            code.append("}\n\n")
            return
        value_type = self.native_type(member.type, used)
        expression = self.convert(member.type, "argv[0]", ("set " + member.name, interface.name), used,
                                  member.attributes)
        code.append("    %s value = %s;\n" % (value_type, expression))
        if member.attributes.get("Custom") or member.attributes.get("CustomSetter"):
            hook = self.hook_name(member, interface, "Setter")
            hooks.append("void %s(Kestrone::ExecutionStateRef*, %s*, %s);\n" % (hook, native, value_type))
            call = "%s(state, impl, value)" % hook
        elif "Reflect" in member.attributes:
            call = self.reflected_setter(interface, member, used)
        else:
            implemented = member.attributes.get("ImplementedAs", member.name)
            call = "impl->set%s%s(value)" % (implemented[0].upper(), implemented[1:])
        code.extend(self.native_call(call, Type("undefined"), used))
        code.append("}\n\n")

    def operation_code(self, interface, member, function, used, hooks, code):
        native = self.native_class(interface)
        if not self.has_instances(interface) and not member.static:
            self.refusing_callback(interface, function, code)
            return
        code.append("Kestrone::ValueRef* %s%s\n{\n" % (function, self.signature()))
        if not member.arguments:
            code.append("    (void)argc;\n    (void)argv;\n")
        code.extend(self.reaction_scope(member, used))
        if member.static:
            code.append("    (void)thisValue;\n")
        else:
            code.append(self.receiver(interface))
            code.extend(self.access_check(interface, member))
        if member.attributes.get("RawArguments"):
            # The hook reads and converts the arguments itself.
            if member.arguments or not member.attributes.get("Custom") or member.static:
                fail("%s: [RawArguments] goes on a [Custom] operation without declared arguments"
                     % self.where(interface, member))
            hook = self.hook_name(member, interface)
            hooks.append("Kestrone::ValueRef* %s(Kestrone::ExecutionStateRef*, %s*, size_t, Kestrone::ValueRef**);\n"
                         % (hook, native))
            code.extend(self.native_call("%s(state, impl, argc, argv)" % hook, None, used))
            code.append("}\n\n")
            return
        code.extend(self.count_check(member, interface))
        lines, names = self.conversions(member, interface, used)
        code.extend(lines)
        if member.attributes.get("Unimplemented"):
            code.extend("    (void)%s;\n" % name for name in names if re.match(r"^argument[0-9]+$", name))
            code.extend(self.unimplemented_body(interface, member, self.unimplemented_default(member.type, used)))
            code.append("}\n\n")
            return
        if member.attributes.get("Custom"):
            hook = self.hook_name(member, interface, getattr(member, "overload_suffix", ""))
            params = ["Kestrone::ExecutionStateRef*"]
            if not member.static:
                params.append(native + "*")
            for argument in member.arguments:
                argument_type = self.argument_type(argument, used)
                if argument.variadic:
                    params += ["%s const*" % argument_type, "size_t"]
                else:
                    params.append(argument_type)
            hooks.append("Kestrone::ValueRef* %s(%s);\n" % (hook, ", ".join(params)))
            arguments = ["state"] + ([] if member.static else ["impl"]) + names
            code.extend(self.native_call("%s(%s)" % (hook, ", ".join(arguments)), None, used))
        else:
            implemented = member.attributes.get("ImplementedAs", member.name)
            if member.type.name == "sequence" and member.type.inner.name in STRINGS:
                names = names + ["result"]
            receiver = "%s::" % native if member.static else "impl->"
            if member.static:
                used.add(self.header(interface))
            code.extend(self.native_call("%s%s(%s)" % (receiver, implemented, ", ".join(names)), member.type, used))
        code.append("}\n\n")

    def strict_test(self, argument, value, used, loose):
        """The dispatcher's test of one required argument; None when the
        argument is not tested."""
        type_ = argument.type
        name = type_.name
        if self.is_interface(name):
            definition = self.definition(name)
            used.add(self.header(definition))
            test = "Bindings::hasBrand(%s, &ScriptWrappable::is%s)" % (value, name)
            if type_.nullable:
                test = "(%s->isUndefinedOrNull() || %s)" % (value, test)
            return test
        if loose:
            return None
        if name in NUMBERS:
            return "%s->isNumber()" % value
        if name in STRINGS:
            return "%s->isString()" % value
        if name == "boolean":
            return "%s->isBoolean()" % value
        return None

    def dispatcher_code(self, interface, forms, function, used, code):
        name = forms[0].name
        code.append("Kestrone::ValueRef* %s%s\n{\n" % (function, self.signature()))
        order = sorted(enumerate(forms), key=lambda entry: (-len(entry[1].arguments), entry[0]))
        for loose in (False, True):
            for _, form in order:
                tests = ["argc >= %d" % form.required()] if form.required() else []
                for index, argument in enumerate(form.arguments):
                    if argument.optional or argument.variadic:
                        continue
                    test = self.strict_test(argument, "argv[%d]" % index, used, loose)
                    if test:
                        tests.append(test)
                code.append("    if (%s)\n        return %s(state, thisValue, argc, argv, false);\n"
                            % (" && ".join(tests) or "true", form.function))
        unnamed = any(form.attributes.get("UnnamedOverloadError") for form in forms)
        code.append('    Bindings::throwNoMatchingOverload(state, "%s", "%s");\n}\n\n'
                    % ("" if unnamed else name, interface.name))

    def default_to_json(self, interface, function, hooks, code):
        """toJSON of a [Default] operation: the attributes of the interface
        and its ancestors with a [Default] toJSON, ancestors first."""
        sources = []
        for definition in self.chain(interface):
            if any(member.kind == "operation" and member.name == "toJSON" and member.attributes.get("Default")
                   for member in definition.members):
                sources.insert(0, definition)
        code.append("Kestrone::ValueRef* %s%s\n{\n" % (function, self.signature()))
        code.append("    (void)argc;\n    (void)argv;\n")
        code.append(self.receiver(interface))
        code.append("    (void)impl;\n    Kestrone::ObjectRef* result = Kestrone::ObjectRef::create(state);\n")
        for definition in sources:
            for member in definition.members:
                if member.kind != "attribute" or member.type.name == "EventHandler":
                    continue
                getter = "%s%sGetterFunction" % (member.name, definition.name)
                if definition is not interface:
                    hooks.append("Kestrone::ValueRef* %s(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*, size_t, "
                                 "Kestrone::ValueRef**, bool);\n" % getter)
                code.append('    result->set(state, Bindings::asciiString("%s"), %s(state, thisValue, 0, nullptr, false));\n'
                            % (member.name, getter))
        code.append("    return result;\n}\n\n")

    def property_callbacks(self, interface, indexed, named, named_setter, named_deleter, used, hooks, code,
                           indexed_setter=None):
        """The four callbacks of an exposable wrapper."""
        native = self.native_class(interface)
        prefix = interface.name
        if indexed_setter:
            # The indexed setter, called by the definition callback for array
            # indexes.
            value_argument = indexed_setter.arguments[1]
            code.append("static bool %sIndexedSetter(Kestrone::ExecutionStateRef* state, Kestrone::ObjectRef* self, "
                        "uint32_t index, Kestrone::ValueRef* value)\n{\n" % prefix)
            conversions = ["    %s converted = %s;\n" % (
                self.native_type(value_argument.type, used),
                self.convert(value_argument.type, "value", ("", interface.name), used, value_argument.attributes))]
            code.extend(self.property_change(indexed_setter, native, conversions, "index, converted", used))
            code.append("}\n\n")
        # Lookup.
        code.append("Kestrone::ExposableObjectGetOwnPropertyCallbackResult %sGetOwnPropertyCallback("
                    "Kestrone::ExecutionStateRef* state, Kestrone::ObjectRef* self, Kestrone::ValueRef* key)\n{\n"
                    % prefix)
        code.append("    auto* impl = static_cast<%s*>(nativeObjectFromObject(self));\n" % native)
        code.append("    if (!impl)\n        return {};\n")
        if indexed:
            code.append("    uint32_t index = key->tryToUseAsArrayIndex(state);\n")
            code.append("    if (index != Bindings::notAnArrayIndex) {\n")
            code.append("        if (index >= impl->length())\n            return {};\n")
            implemented = indexed.attributes.get("ImplementedAs", indexed.name)
            code.append("        auto item = impl->%s(index);\n" % implemented)
            code.append("        if (!item)\n            return {};\n")
            code.append("        return { %s, true, false, false };\n    }\n"
                        % self.result(indexed.type, "item", used))
        if named:
            # A name the object's cheap test rules out needs no walk of the
            # prototype chain (wrappers/NamedPropertyFilter.h).
            used.add("wrappers/NamedPropertyFilter.h")
            code.append("    if (!Bindings::mayNameProperty(state, impl, key))\n        return {};\n")
            code.append("    if (Bindings::isInheritedProperty(state, self, key))\n        return {};\n")
            # The wrapper's own unforgeable accessors come before any name.
            for definition in self.chain(interface):
                for member in definition.members:
                    if member.kind == "attribute" and member.attributes.get("LegacyUnforgeable"):
                        code.append('    if (key->isString() && Bindings::toNativeString(state, key)->equals("%s"))\n'
                                    "        return {};\n" % member.name)
            implemented = named.attributes.get("ImplementedAs", named.name)
            code.extend(self.property_native_call(
                "auto item = impl->%s(Bindings::toNativeString(state, key));" % implemented,
                ["if (!item)", "    return {};",
                 "return { %s, true, false, false };" % self.result(named.type, "item", used)], used))
        else:
            code.append("    (void)state;\n    (void)key;\n    return {};\n")
        code.append("}\n\n")
        # Definition.
        code.append("bool %sDefineOwnPropertyCallback(Kestrone::ExecutionStateRef* state, Kestrone::ObjectRef* self, "
                    "Kestrone::ValueRef* key, Kestrone::ValueRef* value)\n{\n" % prefix)
        if indexed_setter:
            code.append("    uint32_t index = key->tryToUseAsArrayIndex(state);\n")
            code.append("    if (index != Bindings::notAnArrayIndex)\n")
            code.append("        return %sIndexedSetter(state, self, index, value);\n" % prefix)
        if named_setter:
            value_argument = named_setter.arguments[1]
            conversions = [
                "    %s converted = %s;\n" % (
                    self.native_type(value_argument.type, used),
                    self.convert(value_argument.type, "value", ("", interface.name), used, value_argument.attributes)),
                "    String* name = Bindings::toNativeString(state, key);\n"]
            code.extend(self.property_change(named_setter, native, conversions, "name, converted", used))
        elif indexed_setter:
            code.append("    return false;\n")
        else:
            code.append("    (void)state;\n    (void)self;\n    (void)key;\n    (void)value;\n    return false;\n")
        code.append("}\n\n")
        # Enumeration.
        code.append("Kestrone::ExposableObjectEnumerationCallbackResultVector %sEnumerationCallback("
                    "Kestrone::ExecutionStateRef* state, Kestrone::ObjectRef* self)\n{\n" % prefix)
        code.append("    (void)state;\n")
        enumerates_names = named and not interface.attributes.get("LegacyUnenumerableNamedProperties")
        if indexed or enumerates_names:
            code.append("    auto* impl = static_cast<%s*>(nativeObjectFromObject(self));\n" % native)
        else:
            code.append("    (void)self;\n")
        code.append("    uint32_t length = %s;\n" % ("impl ? impl->length() : 0" if indexed else "0"))
        if enumerates_names:
            used.add("core/dom/CollectedArray.h")
            code.append("    CollectedArray<String*> names;\n")
            code.append("    if (impl)\n        impl->supportedPropertyNames(names);\n")
            code.append("    return Bindings::propertyEnumeration(length, names.begin(), names.size());\n")
        else:
            code.append("    return Bindings::propertyEnumeration(length, nullptr, 0);\n")
        code.append("}\n\n")
        # Deletion: asked only for what the lookup answers.
        code.append("bool %sDeleteOwnPropertyCallback(Kestrone::ExecutionStateRef* state, Kestrone::ObjectRef* self, "
                    "Kestrone::ValueRef* key)\n{\n" % prefix)
        if indexed:
            code.append("    if (key->tryToUseAsArrayIndex(state) != Bindings::notAnArrayIndex)\n"
                        "        return false;\n")
        if named_deleter:
            code.extend(self.property_change(named_deleter, native, [], "Bindings::toNativeString(state, key)", used))
        else:
            code.append("    (void)state;\n    (void)self;\n    (void)key;\n    return false;\n")
        code.append("}\n\n")

    def property_change(self, member, native, conversions, arguments, used):
        """The body of a named setter's or deleter's callback: the reaction
        scope, the native object, the conversions, then the native call,
        answering its boolean or true."""
        lines = self.reaction_scope(member, used)
        lines.append("    auto* impl = static_cast<%s*>(nativeObjectFromObject(self));\n" % native)
        lines.append("    if (!impl)\n        return false;\n")
        lines.extend(conversions)
        call = "impl->%s(%s)" % (member.attributes.get("ImplementedAs", member.name), arguments)
        body = ["return %s;" % call] if member.type.name == "boolean" else ["%s;" % call, "return true;"]
        return lines + self.property_native_call(None, body, used)

    def property_native_call(self, first, body, used):
        """A property callback's native call inside the exception handler."""
        lines = ["        %s\n" % first] if first else []
        lines.extend("        %s\n" % line for line in body)
        return self.translated(lines, used)

    def interface_unit(self, interface):
        used = {"core/dom/DOMException.h"}
        if self.has_instances(interface):
            used.add(self.header(interface))
        for extra in interface.attributes.get("Include", "").split():
            used.add(extra)
        native = self.native_class(interface)
        lower = interface.name.lower()
        hooks = []
        code = []
        constants = []
        attributes = []
        operations = []
        unscopables = []
        constructor = None
        iterable = None
        indexed = named = named_setter = named_deleter = indexed_setter = None
        stringifier = None
        factory_of = interface.attributes.get("LegacyFactory")
        for member in interface.members:
            if member.attributes.get("Unscopable"):
                unscopables.append(member.name)
            if member.kind == "const":
                constants.append(member)
            elif member.kind == "constructor":
                constructor = member
            elif member.kind == "iterable":
                iterable = member
            elif member.kind == "attribute":
                attributes.append(member)
                if member.stringifier:
                    stringifier = member
            elif member.kind == "stringifier":
                stringifier = member
                operations.append(member)
            elif member.kind == "operation":
                if member.special == "getter":
                    if member.arguments[0].type.name == "unsigned long":
                        indexed = member
                    else:
                        named = member
                elif member.special == "setter":
                    if member.arguments[0].type.name == "unsigned long":
                        indexed_setter = member
                    else:
                        named_setter = member
                elif member.special == "deleter":
                    named_deleter = member
                if member.name is not None:
                    operations.append(member)
        if (named_setter or named_deleter) and not named:
            fail("%s: a named setter or deleter needs a named getter" % self.where(interface, None))
        if indexed_setter and not indexed:
            fail("%s: an indexed setter needs an indexed getter" % self.where(interface, None))
        if stringifier is not None and stringifier.kind == "attribute":
            operations.append(Member("stringifier", "toString", Type("DOMString"), line=stringifier.line))
            operations[-1].attribute = stringifier

        signature = self.signature()
        # Constructor (a legacy factory's makes an element of the interface it
        # names, and its new.target test compares with that interface).
        if constructor or interface.attributes.get("CustomConstructor"):
            constructed = factory_of or interface.name
            code.append("Kestrone::ValueRef* %sConstructor(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef*, "
                        "size_t argc, Kestrone::ValueRef** argv, Kestrone::ObjectRef** newTarget)\n{\n" % lower)
            code.append('    if (!newTarget || !*newTarget)\n        Bindings::throwTypeError(state, '
                        '"Constructor \'%s\' requires \'new\'");\n' % constructed)
            member = constructor or Member("constructor", "constructor")
            if not member.arguments:
                code.append("    (void)argc;\n    (void)argv;\n")
            code.extend(self.count_check(member, interface, constructor=True))
            lines, names = self.conversions(member, interface, used)
            code.extend(lines)
            if interface.attributes.get("CustomConstructor") or member.attributes.get("Custom"):
                hook = "%sConstructorCustom" % lower
                params = ["Kestrone::ExecutionStateRef*"]
                if member.attributes.get("NewTarget"):
                    params.append("Kestrone::ObjectRef*")
                    names = ["*newTarget"] + names
                for argument in member.arguments:
                    argument_type = self.argument_type(argument, used)
                    params += ["%s const*" % argument_type, "size_t"] if argument.variadic else [argument_type]
                hooks.append("ScriptWrappable* %s(%s);\n" % (hook, ", ".join(params)))
                call = "%s(%s)" % (hook, ", ".join(["state"] + names))
            else:
                call = "new %s(%s)" % (native, ", ".join(["Bindings::executionContextOf(state)"] + names))
            code.append("    ScriptWrappable* object = nullptr;\n")
            code.append("    Kestrone::ValueRef* thrown = nullptr;\n    try {\n        object = %s;\n" % call)
            code.append("    } catch (DOMException* exception) {\n"
                        "        thrown = Bindings::exceptionValue(exception);\n"
                        "    } catch (ScriptExceptionValue* exception) {\n"
                        "        thrown = exception->value;\n"
                        "    }\n"
                        "    if (thrown)\n        state->throwException(thrown);\n")
            code.append("    return Bindings::constructedWrapper(state, object, *newTarget, WebInterface::%s);\n}\n\n"
                        % constructed)

        # Attributes.
        for member in attributes:
            self.attribute_code(interface, member, used, hooks, code)

        # Operations; overloads share a dispatcher.
        by_name = {}
        for member in operations:
            by_name.setdefault(member.name, []).append(member)
        listed = []
        for member in operations:
            forms = by_name[member.name]
            if member.kind == "stringifier":
                function = "toString%sFunction" % interface.name
                member.function = function
                code.append("Kestrone::ValueRef* %s%s\n{\n" % (function, signature))
                if getattr(member, "attribute", None) is not None:
                    code.append("    return %s(state, thisValue, argc, argv, false);\n}\n\n"
                                % member.attribute.getter_function)
                else:
                    code.append("    (void)argc;\n    (void)argv;\n")
                    code.append(self.receiver(interface))
                    code.extend(self.native_call("impl->toString()", Type("DOMString"), used))
                    code.append("}\n\n")
                listed.append(member)
                continue
            if len(forms) == 1 and member.attributes.get("Default"):
                if member.name != "toJSON" or member.arguments:
                    fail("%s: [Default] goes on toJSON()" % self.where(interface, member))
                function = "toJSON%sFunction" % interface.name
                member.function = function
                self.default_to_json(interface, function, hooks, code)
                listed.append(member)
                continue
            if len(forms) == 1:
                function = "%s%sFunction" % (member.name, interface.name)
                member.function = function
                self.operation_code(interface, member, function, used, hooks, code)
                listed.append(member)
                continue
            if member is not forms[0]:
                continue
            for number, form in enumerate(forms, 1):
                form.function = "%s%d%sFunction" % (form.name, number, interface.name)
                form.overload_suffix = str(number)
                self.operation_code(interface, form, form.function, used, hooks, code)
            dispatcher = Member("operation", member.name, member.type, attributes=member.attributes,
                                line=member.line, static=member.static)
            dispatcher.function = "%s%sFunction" % (member.name, interface.name)
            dispatcher.forms = forms
            self.dispatcher_code(interface, forms, dispatcher.function, used, code)
            listed.append(dispatcher)
        operations = listed

        # Pair iteration over a snapshot of the native's pairs, which a hook
        # hands out.
        if iterable and iterable.value_type:
            hook = "iterationPairs%sCustom" % interface.name
            hooks.append("Bindings::IterationPairs %s(%s*);\n" % (hook, native))
            for index, name in enumerate(("entries", "keys", "values")):
                code.append("Kestrone::ValueRef* %s%sFunction%s\n{\n" % (name, interface.name, signature))
                code.append("    (void)argc;\n    (void)argv;\n")
                code.append(self.receiver(interface))
                code.append("    return Bindings::pairIterator(state, %s(impl), Bindings::PairIterationKind(%d));\n}\n\n"
                            % (hook, index))
            code.append("Kestrone::ValueRef* forEach%sFunction%s\n{\n" % (interface.name, signature))
            code.append(self.receiver(interface))
            code.append('    return Bindings::pairForEach(state, thisValue, %s(impl), argc, argv, '
                        '"Failed to execute \'forEach\' on \'%s\'");\n}\n\n' % (hook, interface.name))
        # Value iteration over the indexed properties.
        elif iterable:
            if not indexed:
                fail("%s: a value iterable needs an indexed getter" % self.where(interface, iterable))
            for name in ("entries", "keys", "values"):
                code.append("Kestrone::ValueRef* %s%sFunction%s\n{\n" % (name, interface.name, signature))
                code.append("    (void)argc;\n    (void)argv;\n")
                code.append(self.receiver(interface))
                code.append("    (void)impl;\n")
                code.append('    return Bindings::callArrayPrototypeFunction(state, thisValue, "%s");\n}\n\n' % name)
            code.append("Kestrone::ValueRef* forEach%sFunction%s\n{\n" % (interface.name, signature))
            code.append(self.receiver(interface))
            code.append("    (void)impl;\n")
            code.append('    return Bindings::valueIteratorForEach(state, thisValue, argc, argv, '
                        '"Failed to execute \'forEach\' on \'%s\'");\n}\n\n' % interface.name)

        # Serialisation and transfer: the overrides the native class declares.
        if interface.attributes.get("Serializable"):
            code.append("bool %s::isSerializable() const\n{\n    return true;\n}\n\n"
                        "Serializable* %s::asSerializable()\n{\n    return this;\n}\n\n" % (native, native))
        if interface.attributes.get("Transferable"):
            code.append("bool %s::isTransferable() const\n{\n    return true;\n}\n\n"
                        "Transferable* %s::asTransferable()\n{\n    return this;\n}\n\n" % (native, native))

        # Indexed and named properties.
        exposable = indexed or named
        if exposable:
            self.property_callbacks(interface, indexed, named, named_setter, named_deleter, used, hooks, code,
                                    indexed_setter)

        # Descriptor.
        table = []
        if constants:
            table.append("const InterfaceConstant %sConstants[] = {\n" % lower)
            for member in constants:
                table.append('    { "%s", %d },\n' % (member.name, member.value))
            table.append("};\n\n")
        if attributes:
            table.append("const InterfaceAttribute %sAttributes[] = {\n" % lower)
            for member in attributes:
                table.append('    { "%s", %s, %s, %s },\n' % (
                    member.name, member.getter_function, member.setter_function or "nullptr",
                    "true" if member.attributes.get("LegacyUnforgeable") else "false"))
            table.append("};\n\n")
        if operations:
            table.append("const InterfaceOperation %sOperations[] = {\n" % lower)
            for member in operations:
                length = 0 if getattr(member, "forms", None) else member.required()
                table.append('    { "%s", %s, %d, %s, %s, %s },\n' % (
                    member.name, member.function, length,
                    "false" if member.attributes.get("NonStrict") else "true",
                    "true" if member.static else "false",
                    "true" if member.attributes.get("LegacyUnforgeable") else "false"))
            table.append("};\n\n")
        if unscopables:
            table.append("const char* const %sUnscopables[] = {\n" % lower)
            for name in unscopables:
                table.append('    "%s",\n' % name)
            table.append("};\n\n")
        if iterable:
            table.append("const Kestrone::FunctionObjectRef::NativeFunctionPointer %sIterable[] = {\n" % lower)
            for name in ("entries", "keys", "values", "forEach"):
                table.append("    %s%sFunction,\n" % (name, interface.name))
            table.append("};\n\n")
        if constructor:
            length = len(constructor.arguments) if factory_of else constructor.required()
        else:
            length = 0
        table.append(self.descriptor(interface, constants and "%sConstants" % lower, len(constants),
                                     attributes and "%sAttributes" % lower, len(attributes),
                                     operations and "%sOperations" % lower, len(operations),
                                     unscopables and "%sUnscopables" % lower, len(unscopables),
                                     "%sConstructor" % lower if constructor or
                                     interface.attributes.get("CustomConstructor") else None,
                                     length, iterable, exposable and interface.name))
        code.append("Kestrone::FunctionObjectRef* create%sInterfaceObject(ScriptBindingInstance* instance)\n{\n"
                    "    return Bindings::interfaceObjectOf(instance, WebInterface::%s);\n}\n\n"
                    % (interface.name, interface.name))
        interface.unit_operations = operations

        out = [BANNER, "// The script binding of %s.\n" % interface.name]
        out.append('#include "binding/InterfaceDescriptor.h"\n')
        out.append('#include "binding/ScriptBindingInstance.h"\n')
        out.append('#include "wrappers/BindingSupport.h"\n')
        out.extend('#include "%s"\n' % include for include in sorted(used))
        out.append('#include "kestrone/ObjectRef.h"\n#include "kestrone/StringRef.h"\n#include "kestrone/VMInstanceRef.h"\n'
                   '#include "platform/text/String.h"\n\n#include <cstdint>\n\nnamespace Quendril {\n\n')
        hooks = self.converters(interface, used) + hooks
        if hooks:
            out.append("// Hand-written in src/wrappers/%sCustomBinding.cpp.\n" % interface.name)
            out.extend(hooks)
            out.append("\n")
        out.extend(code)
        out.extend(table)
        out.append("} // namespace Quendril\n")
        return "".join(out)

    def descriptor(self, interface, constants, constant_count, attributes, attribute_count, operations,
                   operation_count, unscopables, unscopable_count, constructor, constructor_length, iterable,
                   exposable):
        parent = self.definition(interface.parent).number if interface.parent else -1
        factory_of = interface.attributes.get("LegacyFactory")
        prototype_kind = "InterfacePrototypeKind::Error" if interface.attributes.get("ErrorPrototype") \
            else "InterfacePrototypeKind::Object"
        flags = []
        if interface.attributes.get("Global"):
            flags.append("InterfaceFlagGlobal")
        if iterable and getattr(iterable, "value_type", None):
            flags.append("InterfaceFlagPairIterable")
        if factory_of:
            flags.append("InterfaceFlagLegacyFactory")
            parent = self.definition(factory_of).number
        elif self.derives_from(interface, "Element"):
            flags.append("InterfaceFlagUnscopables")
        return ("extern const InterfaceDescriptor %sDescriptor;\n"
                "const InterfaceDescriptor %sDescriptor = {\n"
                '    "%s", %d, %d, %s, %s,\n'
                "    %s, %d,\n    %s, %d,\n    %s, %d,\n    %s, %d,\n"
                "    %s, %d,\n    %s,\n    %s,\n};\n\n") % (
            interface.name, interface.name, interface.name, interface.number, parent,
            " | ".join(flags) if flags else "0", prototype_kind,
            constants or "nullptr", constant_count, attributes or "nullptr", attribute_count,
            operations or "nullptr", operation_count, unscopables or "nullptr", unscopable_count,
            constructor or "nullptr", constructor_length,
            "%sIterable" % interface.name.lower() if iterable else "nullptr",
            ("%sGetOwnPropertyCallback, %sDefineOwnPropertyCallback, %sEnumerationCallback, "
             "%sDeleteOwnPropertyCallback" % ((exposable,) * 4)) if exposable
            else "nullptr, nullptr, nullptr, nullptr")

    def stubs(self, stubs):
        out = [BANNER, "// The interfaces whose units carry no members yet: interface objects, their\n"
               "// prototype chains (with the empty Symbol.unscopables of element\n"
               "// interfaces) and, for those with a native class, wrappers.\n",
               '#include "binding/InterfaceDescriptor.h"\n\nnamespace Quendril {\n\n']
        for interface in stubs:
            out.append(self.descriptor(interface, None, 0, None, 0, None, 0, None, 0, None, 0, False, None))
        out.append("} // namespace Quendril\n")
        return "".join(out)

    def table(self):
        rows = self.rows
        ids = [BANNER, "#pragma once\n\n#include <cstdint>\n\nnamespace Quendril {\n\n",
               "// Interface numbers: brand-check order and interface-object cache index.\n",
               "enum class WebInterface : uint16_t {\n"]
        for row in rows:
            ids.append("    %s = %d,\n" % (row.name if row.name else "Unnamed%d" % row.number, row.number))
        ids.append("};\n\n// Entries of a binding instance's interface-object cache.\n"
                   "constexpr unsigned webInterfaceCount = %d;\n"
                   "// Numbers below this one have a brand check.\n"
                   "constexpr unsigned webInterfaceBrandCheckCount = %d;\n\n} // namespace Quendril\n"
                   % (CACHE_SIZE, BRAND_CHECKS))

        checks = [BANNER, "// Included inside ScriptWrappable's class body.\n"]
        for row in rows[:BRAND_CHECKS]:
            name = row.name if row.name and not row.factory else None
            checks.append("virtual bool %s() const { return false; }\n"
                          % ("is" + name if name else "isUnnamedInterface%d" % row.number))

        table = [BANNER, '#include "binding/InterfaceDescriptor.h"\n#include "binding/ScriptWrappable.h"\n\n'
                 "namespace Quendril {\n\n"]
        for row in rows:
            if row.name:
                table.append("extern const InterfaceDescriptor %sDescriptor;\n" % row.name)
        table.append("\nstatic const InterfaceDescriptor* const interfaceDescriptors[] = {\n")
        for row in rows:
            table.append("    %s,\n" % ("&%sDescriptor" % row.name if row.name else "nullptr"))
        table.append("};\n\nstatic const bool interfaceNativeClassFlags[] = {\n")
        for row in rows:
            table.append("    %s,\n" % ("true" if row.name and row.native else "false"))
        table.append("};\n\n// The window globals in installation order.\nconst uint16_t windowGlobalInterfaces[] = {\n")
        globals_ = [row.number for row in rows if row.name and not row.noglobal]
        for number in globals_:
            table.append("    %d,\n" % number)
        table.append("};\nconst unsigned windowGlobalCount = %d;\n\n" % len(globals_))
        table.append("const InterfaceDescriptor* interfaceDescriptor(unsigned number)\n{\n"
                     "    return number < webInterfaceCount ? interfaceDescriptors[number] : nullptr;\n}\n\n")
        table.append("const char* ScriptWrappable::interfaceName(unsigned number)\n{\n"
                     "    const InterfaceDescriptor* descriptor = interfaceDescriptor(number);\n"
                     "    return descriptor ? descriptor->name : nullptr;\n}\n\n")
        table.append("bool ScriptWrappable::interfaceHasNativeClass(unsigned number)\n{\n"
                     "    return number < webInterfaceCount && interfaceNativeClassFlags[number];\n}\n\n")
        table.append("bool ScriptWrappable::implementsInterface(unsigned number) const\n{\n    switch (number) {\n")
        for row in rows[:BRAND_CHECKS]:
            name = row.name if row.name and not row.factory else None
            table.append("    case %d:\n        return %s();\n"
                         % (row.number, "is" + name if name else "isUnnamedInterface%d" % row.number))
        table.append("    default:\n        return false;\n    }\n}\n\n} // namespace Quendril\n")
        return "".join(ids), "".join(checks), "".join(table), len(globals_)

    def enum_unit(self, enum):
        values = enum.values

        def identifier(value):
            word = "".join(part[:1].upper() + part[1:] for part in re.split(r"[^A-Za-z0-9]+", value) if part)
            return word or "Empty"
        head = [BANNER, "#pragma once\n\n#include \"kestrone/ValueRef.h\"\n\n#include <cstdint>\n\n"
                "namespace Quendril {\n\n", "enum class %s : uint8_t {\n" % enum.name]
        for value in values:
            head.append("    %s,\n" % identifier(value))
        head.append("};\n\n%s to%sFromValueRef(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);\n\n"
                    "} // namespace Quendril\n" % (enum.name, enum.name))
        body = [BANNER, '#include "binding/generated/%sBinding.h"\n\n' % enum.name,
                '#include "wrappers/BindingSupport.h"\n#include "platform/text/String.h"\n\n'
                "namespace Quendril {\n\n",
                "%s to%sFromValueRef(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)\n{\n"
                % (enum.name, enum.name),
                "    String* text = Bindings::toNativeString(state, value);\n"]
        for value in values:
            body.append('    if (text->equals("%s"))\n        return %s::%s;\n' % (value, enum.name, identifier(value)))
        body.append('    Bindings::throwTypeError(state, "the provided value for %s is not valid");\n}\n\n'
                    "} // namespace Quendril\n" % enum.name)
        return "".join(head), "".join(body)

    def members_table(self, units):
        out = [BANNER, "// Every member of the full units, for the tests' sweep:\n"
               "// QUENDRIL_BINDING_MEMBER(interface, member, kind, required arguments,\n"
               "//     argument count, dictionary argument position (-1 none), its dictionary)\n"
               "// with kind a (read-only attribute), s (attribute with a setter), o\n"
               "// (operation), v (overloaded operation: the fewest required arguments and\n"
               "// the most arguments of its forms), f (static operation) or c (constructor).\n"]
        for interface in units:
            if not self.has_instances(interface):
                continue
            rows = []
            for member in interface.members:
                if member.kind in ("attribute", "constructor"):
                    rows.append(member)
            rows.extend(interface.unit_operations)
            for member in rows:
                forms = getattr(member, "forms", None)
                if member.kind == "attribute":
                    kind = "a" if member.readonly and "PutForwards" not in member.attributes \
                        and "Replaceable" not in member.attributes else "s"
                elif member.kind == "constructor":
                    kind = "c"
                elif forms:
                    kind = "v"
                else:
                    kind = "f" if member.static else "o"
                position = -1
                dictionary = ""
                if forms:
                    required = min(form.required() for form in forms)
                    count = max(len(form.arguments) for form in forms)
                else:
                    required = member.required()
                    count = len(member.arguments)
                    for index, argument in enumerate(member.arguments):
                        definition = self.definition(argument.type.name)
                        if definition is not None and definition.kind == "dictionary":
                            position = index
                            dictionary = definition.name
                out.append('QUENDRIL_BINDING_MEMBER("%s", "%s", \'%s\', %d, %d, %d, "%s")\n' % (
                    interface.name, member.name, kind, required, count, position, dictionary))
        return "".join(out)


def units_of(definitions, generator=None):
    """The names of the units with a source file: full interfaces,
    dictionaries, enumerations and unions."""
    full = sorted(name for name, definition in definitions.items()
                  if definition.kind in ("interface", "dictionary", "enum")
                  and not definition.attributes.get("Stub") and not definition.attributes.get("DictionaryOnly"))
    if generator is not None:
        full = sorted(set(full) | set(generator.unions))
    return full


def main():
    args = sys.argv[1:]
    if args and args[0] == "--list-units":
        if len(args) != 3:
            fail(__doc__)
        rows = read_list(args[1])
        definitions = read_dialect(args[2], rows)
        sys.stdout.write(";".join(units_of(definitions, Generator(rows, definitions))))
        return
    if len(args) != 3:
        fail(__doc__)
    rows = read_list(args[0])
    definitions = read_dialect(args[1], rows)
    out = os.path.join(args[2], "binding")
    os.makedirs(os.path.join(out, "generated"), exist_ok=True)
    generator = Generator(rows, definitions)
    ids, checks, table, global_count = generator.table()
    if global_count != 230:
        fail("the list makes %d window globals, not 230" % global_count)
    write_if_changed(os.path.join(out, "WebInterfaceIds.h"), ids)
    write_if_changed(os.path.join(out, "WebInterfaceBrandChecks.h"), checks)
    write_if_changed(os.path.join(out, "WebInterfaceTable.cpp"), table)
    stubs = [definitions[row.name] for row in rows
             if row.name and definitions[row.name].attributes.get("Stub")]
    write_if_changed(os.path.join(out, "StubBindings.cpp"), generator.stubs(stubs))
    units = []
    for name in units_of(definitions, generator):
        definition = definitions.get(name)
        if definition is None or definition.kind == "typedef":
            header, body = generator.union_unit(generator.unions[name])
            write_if_changed(os.path.join(out, "generated", "%sBinding.h" % name), header)
            write_if_changed(os.path.join(out, "generated", "%sBinding.cpp" % name), body)
        elif definition.kind == "interface":
            write_if_changed(os.path.join(out, "generated", "%sBinding.cpp" % name),
                             generator.interface_unit(definition))
            units.append(definition)
        elif definition.kind == "dictionary":
            header, body = generator.dictionary_unit(definition)
            write_if_changed(os.path.join(out, "generated", "%sBinding.h" % name), header)
            write_if_changed(os.path.join(out, "generated", "%sBinding.cpp" % name), body)
        else:
            header, body = generator.enum_unit(definition)
            write_if_changed(os.path.join(out, "generated", "%sBinding.h" % name), header)
            write_if_changed(os.path.join(out, "generated", "%sBinding.cpp" % name), body)
    write_if_changed(os.path.join(out, "generated", "BindingMembers.inc"), generator.members_table(units))


if __name__ == "__main__":
    main()
