#pragma once
// The boundary of a command the user starts (opening a project, a render
// from the command line): an exception that escapes it, memory running out
// included, becomes the command's failure text, so the command ends with a
// message instead of ending the program.

#include <exception>
#include <new>
#include <string>

#include "app/core/result.h"

namespace velmora {

inline constexpr const char* kOutOfMemoryText = "Out of memory";

// `command` returns a Result.
template <class Command>
auto guard_command(Command&& command) -> decltype(command()) {
    try {
        return command();
    } catch (const std::bad_alloc&) {
        return fail(kOutOfMemoryText);
    } catch (const std::exception& error) {
        return fail(error.what());
    } catch (...) {
        return fail("Unexpected error");
    }
}

}  // namespace velmora
