// The shared library's own translation unit. Everything libvexa.so exports
// comes from the engine's static libraries, linked whole; the linker version
// script beside this file decides what is visible to hosts.
