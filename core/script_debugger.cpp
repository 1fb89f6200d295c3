#include "core/script_debugger.h"

ScriptDebugger *ScriptDebugger::singleton = nullptr;

ScriptDebugger *ScriptDebugger::get_singleton() {
	return singleton;
}

ScriptDebugger::ScriptDebugger() {
	singleton = this;
}

ScriptDebugger::~ScriptDebugger() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
