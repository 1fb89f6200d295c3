#pragma once

#include "core/script_debugger.h"

// The debugger of "-d": breaks into a prompt on the terminal. Its least form
// so far only holds the breakpoints; the prompt joins with the debugger.
class ScriptDebuggerLocal : public ScriptDebugger {
};
