/*
 * What the installer does with an exception nothing catches: one line on
 * standard error, then an abnormal end, as the C++ runtime's own handler
 * does. Setting the runtime's handler here keeps its name demangler
 * (some 47 KB) out of a program that must fit on the INSTALL diskette
 * beside the launcher. Linked only where the runtime is built in.
 */
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

[[noreturn]] void end_on_uncaught() {
    const char* what = nullptr;
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            what = x.what();
        } catch (...) {
        }
    }
    std::fprintf(stderr, "install: ended by an error nothing handled%s%s\n", what ? ": " : "",
                 what ? what : "");
    std::abort();
}

} // namespace

/* The runtime's terminate handler, which std::terminate calls. */
namespace __cxxabiv1 {
std::terminate_handler __terminate_handler = end_on_uncaught;
}
