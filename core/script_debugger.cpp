/*
 * Keeps the breakpoint store, a map from line to set of sources, registers the active debugger and
 * parses numbers typed by its user.
 */
#include "core/script_debugger.h"

ScriptDebugger *ScriptDebugger::singleton = nullptr;

void ScriptDebugger::insert_breakpoint(int p_line, const StringName &p_source) {
	breakpoints[p_line].insert(p_source);
}

void ScriptDebugger::remove_breakpoint(int p_line, const StringName &p_source) {
	Map<int, Set<StringName>>::Element *E = breakpoints.find(p_line);
	if (!E) {
		return;
	}
	E->get().erase(p_source);
	// is_breakpoint_line() looks only for the key, so an emptied set left here would still report
	// a breakpoint.
	if (E->get().size() == 0) {
		breakpoints.erase(E);
	}
}

bool ScriptDebugger::is_breakpoint(int p_line, const StringName &p_source) const {
	const Map<int, Set<StringName>>::Element *E = breakpoints.find(p_line);
	return E && E->get().has(p_source);
}

bool ScriptDebugger::is_breakpoint_line(int p_line) const {
	return breakpoints.has(p_line);
}

void ScriptDebugger::clear_breakpoints() {
	breakpoints.clear();
}

bool ScriptDebugger::read_number(const String &p_text, int &r_number) {
	const int dot = p_text.find(".");
	const int to = dot < 0 ? p_text.length() : dot;
	// One more than INT32_MAX, since -2147483648 is a valid int; the check after the loop refuses
	// 2147483648 without a minus.
	const uint64_t most_negative = uint64_t(INT32_MAX) + 1;
	uint64_t magnitude = 0;
	bool negative = false;
	for (int i = 0; i < to; i++) {
		const CharType c = p_text[i];
		if (c >= '0' && c <= '9') {
			magnitude = magnitude * 10 + uint64_t(c - '0');
			// Tested after every digit, so magnitude stays far below the 64-bit limit however long
			// the text is.
			if (magnitude > most_negative) {
				return false;
			}
		} else if (c == '-' && magnitude == 0) {
			negative = !negative;
		}
	}
	if (!negative && magnitude == most_negative) {
		return false;
	}
	r_number = negative ? int(-int64_t(magnitude)) : int(magnitude);
	return true;
}

ScriptDebugger::ScriptDebugger() {
	singleton = this;
}

ScriptDebugger::~ScriptDebugger() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
