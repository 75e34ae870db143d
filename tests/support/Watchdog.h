#pragma once

#include <chrono>

namespace kestrin::test {

// Watches over a test program: a case (or the program's start or end) that runs past its time
// has the stack of every thread of the program written to standard error, and the program ends
// with a failure, so that a hang shows where it is stuck instead of a bare timeout. The stacks
// come from gdb in batch mode when it is installed, else from each thread's own backtrace.
//
// The time a case may take: `limit`, or KESTRIN_TEST_WATCHDOG seconds from the environment (0
// switches the watchdog off). It stays below ctest's timeout, so the stacks come first.
void installWatchdog(std::chrono::seconds limit = std::chrono::seconds(200));

}  // namespace kestrin::test
