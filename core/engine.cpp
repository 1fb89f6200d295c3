#include "core/engine.h"

Engine *Engine::singleton = nullptr;

Engine *Engine::get_singleton() {
	return singleton;
}

void Engine::add_singleton(const Singleton &p_singleton) {
	singletons.push_back(p_singleton);
}

bool Engine::has_singleton(const String &p_name) const {
	return get_singleton_object(p_name) != nullptr;
}

Object *Engine::get_singleton_object(const String &p_name) const {
	const StringName name = p_name;
	for (const List<Singleton>::Element *E = singletons.front(); E; E = E->next()) {
		if (E->get().name == name) {
			return E->get().ptr;
		}
	}
	return nullptr;
}

void Engine::get_singletons(List<Singleton> *p_singletons) {
	for (List<Singleton>::Element *E = singletons.front(); E; E = E->next()) {
		p_singletons->push_back(E->get());
	}
}

Engine::Engine() {
	singleton = this;
}

Engine::~Engine() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
