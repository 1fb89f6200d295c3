#include "core/script_call_site.h"

#include "core/script_language.h"

static thread_local const String *named_call_site = nullptr;

CallSiteScope::CallSiteScope(const String &p_site) :
		outer(named_call_site) {
	named_call_site = &p_site;
}

CallSiteScope::CallSiteScope(const String *p_site) :
		outer(named_call_site) {
	if (p_site) {
		named_call_site = p_site;
	}
}

CallSiteScope::~CallSiteScope() {
	named_call_site = outer;
}

String script_call_site() {
	if (named_call_site) {
		return *named_call_site;
	}
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		const Vector<ScriptLanguage::StackInfo> stack = ScriptServer::get_language(i)->debug_get_current_stack_info();
		if (stack.size() && !stack[0].file.empty()) {
			return stack[0].file + ":" + itos(stack[0].line);
		}
	}
	return String();
}
