#pragma once

#include "core/resource.h"

// The messages of one locale. So far only the class itself, registered at
// core start-up; the messages and their look-up join with the translation
// system.
class Translation : public Resource {
	TDCLASS(Translation, Resource);

protected:
	static void _bind_methods();
};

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
