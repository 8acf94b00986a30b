/*
 * Hands the command line to the shared test runner and returns its result as the exit status.
 */
#include "../KestroneTestMain.h"

int main(int argc, char** argv) { return KestroneTest::runAllTests(argc, argv); }
