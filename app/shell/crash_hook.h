#pragma once
// A crash on any thread (a fatal signal, or std::terminate) appends a block to
// "crash.log" in the working directory of that moment: "---- crash ----", the
// message, a backtrace and an empty line. The same text goes to standard error
// as an error record of the entry logger, but only with a block in the file: a
// crash that cannot be logged there records nothing. Then the usual report
// happens.

namespace velmora {

// Installs the terminate handler and the handlers of SIGSEGV, SIGABRT, SIGBUS,
// SIGFPE and SIGILL, each passing on to what was installed before. Call it on
// the main thread after logging is set up and before other threads start; a
// second call does nothing.
void install_crash_hook();

}  // namespace velmora
