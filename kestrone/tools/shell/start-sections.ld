/* Places, in the shell, the small sections every run reads at the front of
   their segments. The kernel maps a program in 64 KiB runs around each page
   touched, so a page read at start-up far from the others keeps a run of its
   own resident.

   The code: the start and exit code and the calls into shared libraries
   (.init, .fini, .plt) go just before the ordered code of a start instead of
   after the last of the engine's functions, where they kept the last 40 KiB
   of the code resident. The engine's code starts at the next 64-byte
   boundary, so its hot loops keep their places in the cache lines.

   The read-only data: the pooled constants (numbers, vector masks, UTF-16
   literals) and the collector's marking jump table have no names the
   symbol-ordering list could give; at the front, beside the start's data and
   strings, they no longer keep two more runs resident. So have the unnamed
   constants and jump tables of the interpreter loop, the syntax-tree builder,
   script function calls and the parser, which every script's run
   reads: further back they kept the second and third 64 KiB of the segment
   resident. */
SECTIONS {
  .init : { KEEP (*(SORT_NONE(.init))) }
  .fini : { KEEP (*(SORT_NONE(.fini))) }
  .plt : { *(.plt) *(.iplt) . = ALIGN(64); }
} INSERT BEFORE .text;

SECTIONS {
  .rodata.start : { *(.rodata.cst2) *(.rodata.str2.2) *(.rodata.cst4) *(.rodata.cst8) *(.rodata.cst16)
                    *(.rodata.cst32) *libgc.a:mark.o(.rodata)
                    *libkestrone.a:ByteCodeInterpreter.cpp.o(.rodata) *libkestrone.a:ASTBuilder.cpp.o(.rodata)
                    *libkestrone.a:ScriptFunctionObject.cpp.o(.rodata)
                    *libkestrone.a:ParserExpressions.cpp.o(.rodata) *(.rodata._ZN8Kestrone7esprima6Parser*) }
} INSERT BEFORE .rodata;

/* The dynamic section and the global offset table, which the loader reads
   and writes in every start, go in front of the relocated read-only data
   instead of after it: at its end they kept the last 48 KiB of that segment
   resident, which only the method tables no run reads fill. */
SECTIONS {
  .dynamic : { *(.dynamic) }
  .got : { *(.got) }
} INSERT BEFORE .data.rel.ro;
