#pragma once

#include "core/object.h"

// What class a server's thread wrapper reports. A wrapper registers no class
// of its own: scripts, the registry and the debugger see the server callers
// meant to reach, whether or not a wrapper stands in between. Where the
// engine's model has the wrapper (2D physics, rendering) that is the
// interface's class (`Physics2DServer`); where it has none (3D physics, which
// the model calls on the main thread only), it is the class of the engine
// the wrapper runs (`BulletPhysicsServer`), as it reads without one.
//
// SERVER_WRAP_CLASS(Wrapper, Interface, answering) goes where a class macro
// goes: `answering` is the object whose class the wrapper reports, or
// nullptr for the interface's. Casts to the wrapper itself (`cast_to`) still
// find it.
#define SERVER_WRAP_CLASS(m_class, m_interface, m_answering)                                                              \
public:                                                                                                                   \
	static void *get_class_ptr_static() {                                                                                 \
		static int ptr;                                                                                                   \
		return &ptr;                                                                                                      \
	}                                                                                                                     \
	bool is_class_ptr(void *p_ptr) const override { return p_ptr == get_class_ptr_static() || m_interface::is_class_ptr(p_ptr); } \
	String get_class() const override {                                                                                   \
		const Object *answering = (m_answering);                                                                          \
		return answering ? answering->get_class() : m_interface::get_class();                                            \
	}                                                                                                                     \
	bool is_class(const String &p_class) const override {                                                                 \
		const Object *answering = (m_answering);                                                                          \
		return answering ? answering->is_class(p_class) : m_interface::is_class(p_class);                                \
	}                                                                                                                     \
                                                                                                                          \
protected:                                                                                                                \
	const StringName *_get_class_namev() const override {                                                                 \
		const Object *answering = (m_answering);                                                                          \
		return answering ? &answering->get_class_name() : m_interface::_get_class_namev();                               \
	}                                                                                                                     \
                                                                                                                          \
private:
