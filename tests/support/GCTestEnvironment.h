// Starts the collector on the calling thread the way the engine does, for
// unit tests that allocate collected objects without starting the engine.
#pragma once

namespace VexaTest {

// Safe to call more than once; the first call decides the thread.
void initializeCollectorForTests();

} // namespace VexaTest
