#pragma once

// A counted hold on the native library whose code an address lies in.
//
// What a library registers (an AR/VR interface, a video decoder, a call
// type, a script language, binding callbacks, a peer's table) is called
// long after the call that registered it, and the game may terminate the
// library in between. Every such registration keeps a hold: the library's
// terminate entry still runs when the game asks, but its code stays mapped
// until the last hold goes, so nothing the engine keeps points into
// unmapped memory. The other way, removing a library's registrations when
// it terminates, cannot reach what the game itself still holds (a playback,
// a peer, an interface reference).
//
// An address in no library that REDozevi opened (the engine's own tables, a
// test's) holds nothing. Holds are taken and given back on any thread: the
// list of open libraries has its own lock, never held across a call into a
// library.
class REDozeviCodeHold {
	void *library_handle = nullptr;

	void take_handle(void *p_handle);

public:
	// The loader's side. A library just opened; and one the loader is done
	// with, closed now, or when its last hold goes.
	static void library_opened(void *p_handle);
	static void library_released(void *p_handle);
	// The holds on an open library (0 for a handle not open).
	static int get_hold_count(void *p_handle);

	// Holds the library that holds p_address (any earlier hold is given
	// back first); false when no library REDozevi opened holds it.
	bool hold(const void *p_address);
	void release();
	bool is_holding() const { return library_handle != nullptr; }

	REDozeviCodeHold() {}
	explicit REDozeviCodeHold(const void *p_address) { hold(p_address); }
	REDozeviCodeHold(const REDozeviCodeHold &p_other);
	REDozeviCodeHold &operator=(const REDozeviCodeHold &p_other);
	~REDozeviCodeHold() { release(); }
};

// The address of a library's callback, as a hold takes it.
template <class F>
inline const void *redozevi_code_address(F p_callback) {
	return reinterpret_cast<const void *>(p_callback);
}
