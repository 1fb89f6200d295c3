#pragma once

class String;

// Where the running script is, as "file:line" of its innermost call, or
// empty when no script runs on this thread: a report of a call a script made
// (a missing node, a missing signal) names the line that made it. A place
// named by a CallSiteScope on this thread comes first, unless a script was
// called inside the scope: then that script's line is the place.
String script_call_site();

// Names a place in data (a scene file's line) as the call site of what runs
// on this thread while the scope lives: the engine's reports name it as they
// would a script's line. The text is the caller's and outlives the scope.
class CallSiteScope {
	friend String script_call_site();

	const CallSiteScope *outer;
	const String *site;
	// The script calls running when the scope began.
	int script_calls;

public:
	explicit CallSiteScope(const String &p_site);
	// Null names no place: the one around it, if any, goes on.
	explicit CallSiteScope(const String *p_site);
	~CallSiteScope();
	CallSiteScope(const CallSiteScope &) = delete;
	CallSiteScope &operator=(const CallSiteScope &) = delete;
};
