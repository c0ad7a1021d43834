/*
 * Internals of the fault rules and the call trace, for the layer's tests.
 * The hooks every call uses (call_fault, call_trace) are in machine.h.
 */
#pragma once

#include <string>

namespace os2 {

/* True when name matches pattern: "*" any run of characters, "?" any one,
 * letters without regard to case. */
bool fault_match(const char* pattern, const char* name);

/* Reads $OS2_FAULTS again and starts every rule's count anew. */
void fault_reload();

/* Reopens $OS2_TRACE (closing the file it wrote to). */
void trace_reload();

/* Appends "CALL ARGS = RESULT" to the trace. */
void trace_write(const char* call, const std::string& args, const std::string& result);

} // namespace os2
