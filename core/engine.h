#pragma once

#include "core/list.h"
#include "core/string_name.h"

class Object;

// The engine singleton. So far only its registry of named singletons, which
// scripts reach as globals; the frame counters, timing and version queries
// join with the engine object itself.
class Engine {
public:
	struct Singleton {
		StringName name;
		Object *ptr = nullptr;
		Singleton(const StringName &p_name = StringName(), Object *p_ptr = nullptr) :
				name(p_name),
				ptr(p_ptr) {}
	};

private:
	List<Singleton> singletons;

	static Engine *singleton;

public:
	static Engine *get_singleton();

	// Appends a named object; the engine does not own it.
	void add_singleton(const Singleton &p_singleton);
	bool has_singleton(const String &p_name) const;
	// Null when no singleton bears the name.
	Object *get_singleton_object(const String &p_name) const;
	void get_singletons(List<Singleton> *p_singletons);

	Engine();
	~Engine();
};
