# Every Debian library the engine links, as imported targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(BDWGC REQUIRED IMPORTED_TARGET bdw-gc)
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
pkg_check_modules(LIBUV REQUIRED IMPORTED_TARGET libuv)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(LIBGIF REQUIRED IMPORTED_TARGET libgif)
pkg_check_modules(LIBWEBP REQUIRED IMPORTED_TARGET libwebp)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(LIBCURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)
pkg_check_modules(LIBPSL REQUIRED IMPORTED_TARGET libpsl)
find_package(double-conversion REQUIRED)
find_package(tsl-robin-map REQUIRED)
find_package(RapidJSON REQUIRED)

# The collector is Debian's threaded build. Only the engine thread allocates
# from it, and no other thread is ever registered with it: keep gc.h from
# redirecting pthread_create.
add_library(vexa_gc INTERFACE)
# A program whose VEXA_STATIC_COLLECTOR property is set links the collector's
# static archive instead of the shared library (the JavaScript shell does, to
# keep its memory small).
find_library(VEXA_GC_STATIC libgc.a)
set(vexa_gc_static "$<BOOL:$<TARGET_PROPERTY:VEXA_STATIC_COLLECTOR>>")
if(VEXA_GC_STATIC)
  target_link_libraries(vexa_gc INTERFACE "$<$<NOT:${vexa_gc_static}>:PkgConfig::BDWGC>"
    "$<${vexa_gc_static}:${VEXA_GC_STATIC}>")
else()
  target_link_libraries(vexa_gc INTERFACE PkgConfig::BDWGC)
endif()
target_compile_definitions(vexa_gc INTERFACE GC_THREADS GC_NO_THREAD_REDIRECTS)

# The compression library, linked from its static archive by the same
# programs: the shell then maps no shared library of its own beyond the C
# library (the archive adds only the few functions the engine calls).
add_library(vexa_lz4 INTERFACE)
find_library(VEXA_LZ4_STATIC liblz4.a)
if(VEXA_LZ4_STATIC)
  target_link_libraries(vexa_lz4 INTERFACE "$<$<NOT:${vexa_gc_static}>:PkgConfig::LZ4>"
    "$<${vexa_gc_static}:${VEXA_LZ4_STATIC}>")
  target_include_directories(vexa_lz4 INTERFACE ${LZ4_INCLUDE_DIRS})
else()
  target_link_libraries(vexa_lz4 INTERFACE PkgConfig::LZ4)
endif()

# double-conversion likewise. The shared library must not be on such a
# program's command line at all: the linker exports every function the program
# takes from the archive that the shared library also defines (for the shared
# library's own calls to bind to), and those 60 long names in the dynamic
# symbol table moved the constant strings an empty script reads 5 KiB further
# from the front of the read-only data, past its first 64 KiB.
add_library(vexa_double_conversion INTERFACE)
find_library(VEXA_DOUBLE_CONVERSION_STATIC libdouble-conversion.a)
if(VEXA_DOUBLE_CONVERSION_STATIC)
  target_link_libraries(vexa_double_conversion INTERFACE
    "$<$<NOT:${vexa_gc_static}>:double-conversion::double-conversion>"
    "$<${vexa_gc_static}:${VEXA_DOUBLE_CONVERSION_STATIC}>")
  target_include_directories(vexa_double_conversion SYSTEM INTERFACE
    $<TARGET_PROPERTY:double-conversion::double-conversion,INTERFACE_INCLUDE_DIRECTORIES>)
else()
  target_link_libraries(vexa_double_conversion INTERFACE double-conversion::double-conversion)
endif()

# Compiler flags shared by every target of the project.
add_library(vexa_options INTERFACE)
target_compile_options(vexa_options INTERFACE ${VEXA_WARNING_FLAGS})

# The build's generators and the tests run Python scripts hundreds of times.
# A Python version manager (pyenv and the like) puts a shell-script shim first
# on PATH that takes seconds to start on a busy machine, so every use takes
# the interpreter that the name python3 finally runs, by its own path.
if(NOT Python3_EXECUTABLE)
  find_program(VEXA_PYTHON3_ON_PATH python3 REQUIRED)
  execute_process(COMMAND ${VEXA_PYTHON3_ON_PATH} -c "import sys; print(sys.executable)"
    OUTPUT_VARIABLE vexa_python3 OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE vexa_python3_status)
  if(vexa_python3_status EQUAL 0 AND EXISTS "${vexa_python3}")
    set(Python3_EXECUTABLE ${vexa_python3} CACHE FILEPATH "The Python interpreter of the generators and tests")
  endif()
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The GL path (the GL renderer, compositor and canvas surfaces) needs EGL,
# OpenGL ES 2 and the polygon-clipping library; the host bridge also needs
# Wayland's EGL window library. Without them the engine is built with the
# software path only.
pkg_check_modules(EGL IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 IMPORTED_TARGET glesv2)
pkg_check_modules(POLYCLIPPING IMPORTED_TARGET polyclipping)
pkg_check_modules(WAYLAND IMPORTED_TARGET wayland-client wayland-egl)
if(EGL_FOUND AND GLESV2_FOUND AND POLYCLIPPING_FOUND)
  set(VEXA_HAVE_GL ON)
else()
  set(VEXA_HAVE_GL OFF)
  message(STATUS "EGL, GLES 2 or the polygon-clipping library is missing: the GL path is left out")
endif()
