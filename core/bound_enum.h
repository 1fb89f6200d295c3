#pragma once

#include "core/typedefs.h"

#include <cstdint>
#include <type_traits>

class String;
class StringName;
template <class T>
class Vector;

// The values a native enum type takes from outside the engine, as its bound
// constants name them. A bound method's enum argument that a script, a
// signal or a native extension gives is checked against them before the
// method runs: the enum cannot hold any other value, and reading one back is
// undefined. One record per enum type (BoundEnum::of<E>()), filled where a
// class or the global table binds a constant of that type and emptied with
// the class registry. A type none of whose constants is bound is not known
// and takes any value.
//
// A flag set takes any combination of its bits. What makes one is what the
// property rule knows: a property hinted as flags whose setter takes the
// type (ClassDB marks the type when it adds the property).
//
// Written only while classes register, on one thread; read by any thread
// after that. Constant-initialised and trivially destroyed, so that a record
// exists, empty, before anything registers and after the registry is gone.
class BoundEnum {
	// Bit v for each bound value v from 0 to 63: the whole of nearly every
	// enum, so that a check is one shift.
	uint64_t low_values = 0;
	// The bits of every value, for a flag set.
	uint64_t all_bits = 0;
	bool flags = false;
	struct Named;
	// Every bound value with its constant's name, by value: read for values
	// outside 0..63 and for the text of a refusal. Null until the first.
	Vector<Named> *named = nullptr;
	// The records that hold values, for empty_all().
	BoundEnum *next_filled = nullptr;
	static BoundEnum *first_filled;

	void _add(int64_t p_value, const StringName &p_name, bool p_constant);
	// takes() past its one shift: out of line.
	bool _takes_beyond(int64_t p_value) const;

public:
	template <class E>
	struct Record;

	// The record of the enum type E; nullptr for any other type, so that a
	// binding template can ask it of every argument type.
	template <class E>
	static constexpr BoundEnum *of();

	// Where a constant is bound: a constant of an enum type is added to its
	// type's record, any other is not an enum's. p_name is a static text
	// (the constant's spelling).
	template <class T>
	static void note_constant(const T &p_value, const char *p_name) {
		if constexpr (std::is_enum<T>::value) {
			of<T>()->add_constant(int64_t(p_value), p_name);
		}
	}

	// The same for a constant that is one bit of a flag set, which makes its
	// type a flag set.
	template <class T>
	static void note_flag(const T &p_value, const char *p_name) {
		static_assert(std::is_enum<T>::value, "a flag of a flag set is an enum's constant");
		of<T>()->add_constant(int64_t(p_value), p_name);
		of<T>()->mark_flags();
	}

	void add_constant(int64_t p_value, const char *p_name);
	// A value that a class's property gives the enum without a constant
	// bound for it: the index of a property whose accessors take the enum,
	// or a value that an enumerated property's hint names for a setter that
	// takes it (a member the class exposes only as a property). Named so
	// where no constant names it.
	void add_property_value(int64_t p_value, const StringName &p_name);
	void mark_flags() { flags = true; }
	bool is_flags() const { return flags; }
	bool is_known() const { return named != nullptr; }

	_FORCE_INLINE_ bool takes(int64_t p_value) const {
		if (likely(uint64_t(p_value) < 64 && ((low_values >> p_value) & 1))) {
			return true;
		}
		return _takes_beyond(p_value);
	}

	// The values taken with their names: "0 (MODE_A), 1 (MODE_B) or 2
	// (MODE_C)", a long run by its ends, a flag set as "any combination of 1
	// (FLAG_A) and 2 (FLAG_B)".
	String taken_values() const;

	// Every record back to empty: the registry is going.
	static void empty_all();

	constexpr BoundEnum() {}
};

template <class E>
struct BoundEnum::Record {
	static inline BoundEnum record;
};

template <class E>
constexpr BoundEnum *BoundEnum::of() {
	if constexpr (std::is_enum<E>::value) {
		return &Record<E>::record;
	} else {
		return nullptr;
	}
}
