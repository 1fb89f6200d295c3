#include "core/script_call_site.h"

#include "core/script_language.h"

static thread_local const CallSiteScope *named_call_site = nullptr;

// How many script calls run on this thread, in every language.
static int running_script_calls() {
	int calls = 0;
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		calls += ScriptServer::get_language(i)->debug_get_current_stack_info().size();
	}
	return calls;
}

CallSiteScope::CallSiteScope(const String &p_site) :
		outer(named_call_site), site(&p_site), script_calls(running_script_calls()) {
	named_call_site = this;
}

CallSiteScope::CallSiteScope(const String *p_site) :
		outer(named_call_site), site(p_site), script_calls(p_site ? running_script_calls() : 0) {
	if (p_site) {
		named_call_site = this;
	}
}

CallSiteScope::CallSiteScope(SiteText p_text, const void *p_context) :
		outer(named_call_site), site(nullptr), script_calls(0), site_text(p_text), site_context(p_context) {
	named_call_site = this;
}

CallSiteScope::~CallSiteScope() {
	if (named_call_site == this) {
		named_call_site = outer;
	}
}

String CallSiteScope::_site(bool p_values_too) {
	const CallSiteScope *named = named_call_site;
	while (named && !named->site && !p_values_too) {
		named = named->outer;
	}
	if (named && !named->site) {
		return named->site_text(named->site_context);
	}
	// A script called from inside the scope (a script's _init while its
	// scene attaches it) is where the call came from; the named place is
	// only for what the engine does there itself.
	if (named && running_script_calls() <= named->script_calls) {
		return *named->site;
	}
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		const Vector<ScriptLanguage::StackInfo> stack = ScriptServer::get_language(i)->debug_get_current_stack_info();
		if (stack.size() && !stack[0].file.empty()) {
			return stack[0].file + ":" + itos(stack[0].line);
		}
	}
	return String();
}

String script_call_site() {
	return CallSiteScope::_site(false);
}

String value_set_site() {
	return CallSiteScope::_site(true);
}
