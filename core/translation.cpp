#include "core/translation.h"

void Translation::_bind_methods() {
}

TranslationServer *TranslationServer::singleton = nullptr;

StringName TranslationServer::translate(const StringName &p_message) const {
	return p_message;
}

StringName TranslationServer::tool_translate(const StringName &p_message) const {
	return p_message;
}

TranslationServer::TranslationServer() {
	singleton = this;
}

TranslationServer::~TranslationServer() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
