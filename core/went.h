#pragma once

#include <cstdint>

// How a method that calls out of its object (runs a script, emits a signal,
// sets a target's property, plays a nested player) went, handed back to the
// caller so that it knows whether it may go on with the object:
//   ON     the work went through and the object is there;
//   ENDED  the work stopped short (what it needed went away meanwhile), the
//          object is there and the caller's step ends too;
//   FREED  the object was freed on the way: it is gone, touch nothing of it.
// An Object::CallOutScope held over the call-outs answers for its object
// (`went()`, and `ends_here()` where the work stops short). Not to be dropped: a caller that goes on after FREED
// reads a freed object.
enum class [[nodiscard]] Went : uint8_t {
	ON,
	ENDED,
	FREED,
};
