#pragma once

#include "core/object.h"

// The server of locales and translations. So far only the lookups that the
// core makes: with no translation loaded, every message is its own
// translation; locales and loaded translations join with the translation
// system.
class TranslationServer : public Object {
	TDCLASS(TranslationServer, Object);

	static TranslationServer *singleton;

public:
	static TranslationServer *get_singleton() { return singleton; }

	// The message for the current locale, or the message itself.
	StringName translate(const StringName &p_message) const;
	// The message in the editor tools' translation, or the message itself.
	StringName tool_translate(const StringName &p_message) const;

	TranslationServer();
	~TranslationServer();
};
