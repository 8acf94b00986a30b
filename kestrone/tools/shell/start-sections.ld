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
   resident; and the jump tables of typed array construction and of making
   an error object, which a script's first typed array or error reads. So
   have the jump tables of the regular-expression parser (its syntax check
   and its pattern builder each read their own), of the pattern rewriting,
   compiling, start filter, required literal and matcher, and the
   processor-feature table the first search asks: a script's first RegExp
   literal and search read them 64 KiB apart, two runs of 64 KiB more. */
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
                    *libkestrone.a:ParserExpressions.cpp.o(.rodata) *(.rodata._ZN8Kestrone7esprima6Parser*)
                    *libkestrone.a:TypedArrayObject.cpp.o(.rodata) *libkestrone.a:ErrorObject.cpp.o(.rodata)
                    *libkestrone.a:GlobalObject.cpp.o(.rodata)
                    *(.rodata._ZN3RUZ4Grex6Parser*) *libkestrone.a:GrexPatternRewriting.cpp.o(.rodata)
                    *libkestrone.a:GrexInterpreter.cpp.o(.rodata) *libkestrone.a:GrexByteCompiler.cpp.o(.rodata)
                    *libkestrone.a:GrexStartFilter.cpp.o(.rodata) *libkestrone.a:GrexRequiredLiteral.cpp.o(.rodata)
                    *libgcc.a:cpuinfo.o(.rodata) }
} INSERT BEFORE .rodata;

/* The dynamic section and the global offset table, which the loader reads
   and writes in every start, go in front of the relocated read-only data
   instead of after it: at its end they kept the last 48 KiB of that segment
   resident, which only the method tables no run reads fill. */
SECTIONS {
  .dynamic : { *(.dynamic) }
  .got : { *(.got) }
} INSERT BEFORE .data.rel.ro;

/* The writable data every start writes: in their default places, the
   engine's, the collector's and the C++ library's variables were spread over
   nine pages of the data and zero-filled sections, each a fresh page to copy
   or zero. Gathered, they share five with the collector's own table.

   The data: the engine's, the collector's variables a start sets and the
   start objects' data go first, on a page boundary, so that they, the rest
   of the data section and the procedure-linkage table (which the loader
   writes) fill a single page instead of straddling two. */
SECTIONS {
  .data.start : ALIGN(4096) {
    *crtbegin.o(.data) *libkestrone.a:*(.data .data.rel.local)
    *libgc.a:alloc.o(.data) *libgc.a:mark.o(.data.rel) *libgc.a:misc.o(.data .data.rel.local)
    *libgc.a:pthread_support.o(.data) *libgc.a:pthread_stop_world.o(.data)
  }
} INSERT BEFORE .data;

/* The zero-filled variables: the collector's table of 180 KiB (misc.o),
   whose first and last pages a start writes, comes first, sharing its first
   page with the data above; after it, sharing its last page, the small
   variables a start writes: the collector's other objects', the C++
   library's exception pool and locale guards, the copies of the C library's
   stdout and stderr the loader makes (sections of no input file) and all
   of the engine's, its collector kinds' free-list arrays last: of their
   6 KiB a start writes the end of the last array only (see KindFreeLists),
   which lies beside the variables after them instead of between the
   engine's. The rest (the collector's 64 KiB of library segments,
   the ICU binder's and the number converter's tables) stays behind. */
SECTIONS {
  .bss.collector (NOLOAD) : { *libgc.a:misc.o(.bss) }
  .bss.start (NOLOAD) : {
    *(EXCLUDE_FILE(*.o *.a) .bss)
    *libgc.a:alloc.o(.bss) *libgc.a:allchblk.o(.bss) *libgc.a:blacklst.o(.bss) *libgc.a:mark.o(.bss)
    *libgc.a:mark_rts.o(.bss) *libgc.a:mach_dep.o(.bss) *libgc.a:os_dep.o(.bss) *libgc.a:reclaim.o(.bss)
    *libgc.a:typd_mlc.o(.bss) *libgc.a:pthread_stop_world.o(.bss) *libgc.a:thread_local_alloc.o(.bss)
    *libgc.a:pthread_support.o(.bss)
    *libstdc++.a:eh_alloc.o(.bss .bss.*) *libstdc++.a:*locale-inst.o(.bss._ZGV*)
    *kestrone-shell.dir/*.o(.bss .bss.*)
    *libkestrone.a:*(EXCLUDE_FILE(*KindFreeLists.cpp.o) .bss EXCLUDE_FILE(*KindFreeLists.cpp.o) .bss.*)
    *libkestrone.a:KindFreeLists.cpp.o(.bss .bss.*)
  }
} INSERT BEFORE .bss;
