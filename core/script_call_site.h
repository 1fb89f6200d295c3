#pragma once

class String;

// Where the running script is, as "file:line" of its innermost call, or
// empty when no script runs on this thread: a report of a call a script made
// (a missing node, a missing signal) names the line that made it. A place
// named by a CallSiteScope on this thread comes first, unless a script was
// called inside the scope: then that script's line is the place.
String script_call_site();

// script_call_site for the report of a property value being set: a place
// named for the value alone counts too.
String value_set_site();

// Names a place in data (a scene file's line) as the call site of what runs
// on this thread while the scope lives: the engine's reports name it as they
// would a script's line. The text is the caller's and outlives the scope.
class CallSiteScope {
	friend String script_call_site();
	friend String value_set_site();

	const CallSiteScope *outer;
	const String *site;
	// The script calls running when the scope began.
	int script_calls;
public:
	// Makes the text of a place named for a value being set, only when a
	// report asks for it (a file's loader sets thousands of values).
	typedef String (*SiteText)(const void *p_context);

private:
	// Where site is null: the place named for the value being set alone
	// (value_set_site), its text made when asked.
	SiteText site_text = nullptr;
	const void *site_context = nullptr;

	static String _site(bool p_values_too);

public:
	explicit CallSiteScope(const String &p_site);
	// Null names no place: the one around it, if any, goes on.
	explicit CallSiteScope(const String *p_site);
	// Names a place for the report of the value being set only: what the
	// setter reports of its own is not sited. A script the setter calls is
	// not told apart from the place.
	CallSiteScope(SiteText p_text, const void *p_context);
	~CallSiteScope();
	CallSiteScope(const CallSiteScope &) = delete;
	CallSiteScope &operator=(const CallSiteScope &) = delete;
};
