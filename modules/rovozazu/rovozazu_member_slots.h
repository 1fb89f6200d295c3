#pragma once

#include "core/error_list.h"
#include "core/list.h"
#include "core/variant.h"
#include "core/vector.h"

#include <atomic>

// The values of one instance's members, by slot. A slot stays where it is
// while the instance lives: the machine holds a member's address across the
// look-ups of an instruction's other operands and across its calls out, and
// a reload that keeps state may add members in between (its own loop over
// the live instances, or the first use of a new member by an instance it
// did not reach). Slots added later go into a block of their own instead of
// moving the ones there; the first block, the class's members when the
// instance was made, is found by one comparison.
class ROVozazuMemberSlots {
	struct Block {
		int start = 0;
		Vector<Variant> values;
	};

	// The first block's storage, never resized once made: its address is
	// kept so that the machine's look-up needs no copy-on-write check.
	Vector<Variant> first;
	Variant *first_values = nullptr;
	int first_count = 0;
	// Grown under one lock for every instance (a reload's loop and a
	// thread's first use of a new member may grow one instance at once);
	// count is stored once a block is in place, so a reader that sees it
	// finds the block.
	List<Block> added;
	std::atomic<int> count{ 0 };

	Variant *_get_added(int p_index);

public:
	int size() const { return count.load(std::memory_order_acquire); }
	// Slots up to p_count, new ones nil; those there keep their addresses.
	[[nodiscard]] Error grow_to(int p_count);
	// Null past the slots there.
	_FORCE_INLINE_ Variant *get(int p_index) {
		return likely(unsigned(p_index) < unsigned(first_count)) ? first_values + p_index : _get_added(p_index);
	}
	const Variant *get(int p_index) const { return const_cast<ROVozazuMemberSlots *>(this)->get(p_index); }
	// The same among the slots the instance was made with only: null for
	// the others, whose look-up the caller makes out of line.
	_FORCE_INLINE_ Variant *get_made(int p_index) {
		return likely(unsigned(p_index) < unsigned(first_count)) ? first_values + p_index : nullptr;
	}

	ROVozazuMemberSlots() = default;
	ROVozazuMemberSlots(const ROVozazuMemberSlots &) = delete;
	ROVozazuMemberSlots &operator=(const ROVozazuMemberSlots &) = delete;
};
