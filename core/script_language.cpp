#include "script_language.h"

// No script language can be registered yet, so there is no hook to call.
void ScriptServer::thread_enter() {
}

void ScriptServer::thread_exit() {
}
