#include "modules/rovozazu/rovozazu_short_forms.h"

#include "core/core_string_names.h"
#include "modules/rovozazu/rovozazu_function.h"

bool ROVozazuShortForms::choosing = true;

void ROVozazuShortForms::choose(Vector<int> &r_code, const Positions &p_positions, const Vector<Variant> &p_constants, const Vector<StringName> &p_global_names) {
	if (!choosing) {
		return;
	}
	// Operators whose operands all live in the frame or the constants take
	// their frame-only form, now that every result word is final.
	for (int i = 0; i < p_positions.operators->size(); i++) {
		const int pos = (*p_positions.operators)[i];
		r_code.write_proxy[pos] = frame_operator_opcode(r_code.ptr() + pos, r_code.ptr() + r_code.size(), p_constants);
	}
	// Calls on self or on a frame slot likewise take their short form.
	for (int i = 0; i < p_positions.calls->size(); i++) {
		const int pos = (*p_positions.calls)[i];
		r_code.write_proxy[pos] = short_call_opcode(r_code.ptr() + pos);
	}
	// And engine property reads and writes and named reads of frame slots.
	for (int i = 0; i < p_positions.accesses->size(); i++) {
		const int pos = (*p_positions.accesses)[i];
		r_code.write_proxy[pos] = access_opcode(r_code.ptr() + pos, r_code.ptr() + r_code.size(), p_global_names);
	}
}

int ROVozazuShortForms::frame_operator_opcode(const int *p_instruction, const int *p_code_end, const Vector<Variant> &p_constants) {
	const int opcode = p_instruction[0];
	if (opcode < F::OPCODE_ADD || opcode > F::OPCODE_GREATER_EQUAL) {
		return opcode;
	}
	auto kind = [](int p_word) { return unsigned(p_word) >> F::ADDRESS_KIND_SHIFT; };
	auto in_frame = [&](int p_word) { return kind(p_word) == F::ADDR_STACK || kind(p_word) == F::ADDR_STACK_VARIABLE; };
	auto member = [&](int p_word) { return kind(p_word) == F::ADDR_MEMBER; };
	if (in_frame(p_instruction[2]) && in_frame(p_instruction[4])) {
		if (in_frame(p_instruction[3])) {
			// A sum the next instruction writes to a property (not yet in
			// its slot form: accesses take theirs after the operators).
			const int *next = p_instruction + 5;
			if ((opcode == F::OPCODE_ADD || opcode == F::OPCODE_SUBTRACT) && p_code_end - next >= 3 && (next[0] == F::OPCODE_SET_MEMBER || next[0] == F::OPCODE_SET_MEMBER_SLOT) && next[2] == p_instruction[4]) {
				return opcode == F::OPCODE_ADD ? F::OPCODE_ADD_SLOTS_SET_MEMBER : F::OPCODE_SUBTRACT_SLOTS_SET_MEMBER;
			}
			return F::OPCODE_ADD_SLOTS + (opcode - F::OPCODE_ADD);
		}
		if (kind(p_instruction[3]) == F::ADDR_LOCAL_CONSTANT) {
			const int constant = p_instruction[3] & F::ADDRESS_INDEX_MASK;
			if (opcode >= F::OPCODE_EQUAL && constant < p_constants.size() && p_constants[constant].get_type() == Variant::REAL) {
				const int *next = p_instruction + 5;
				if (p_code_end - next >= 3 && next[0] == F::OPCODE_JUMP_IF_NOT && next[1] == p_instruction[4]) {
					return F::OPCODE_EQUAL_SLOT_REAL_JUMP_IF_NOT + (opcode - F::OPCODE_EQUAL);
				}
				return F::OPCODE_EQUAL_SLOT_REAL + (opcode - F::OPCODE_EQUAL);
			}
			if (opcode >= F::OPCODE_EQUAL && constant < p_constants.size() && p_constants[constant].get_type() == Variant::INT) {
				const int *next = p_instruction + 5;
				if (p_code_end - next >= 3 && next[0] == F::OPCODE_JUMP_IF_NOT && next[1] == p_instruction[4]) {
					return F::OPCODE_EQUAL_SLOT_INT_JUMP_IF_NOT + (opcode - F::OPCODE_EQUAL);
				}
			}
			return F::OPCODE_ADD_SLOT_CONSTANT + (opcode - F::OPCODE_ADD);
		}
	}
	// The left operand and the result may be members too, the right one a
	// member or a constant as well.
	const bool left = in_frame(p_instruction[2]) || member(p_instruction[2]);
	const bool right = in_frame(p_instruction[3]) || member(p_instruction[3]) || kind(p_instruction[3]) == F::ADDR_LOCAL_CONSTANT;
	const bool result = in_frame(p_instruction[4]) || member(p_instruction[4]);
	if (left && right && result && (member(p_instruction[2]) || member(p_instruction[3]) || member(p_instruction[4]))) {
		if (opcode <= F::OPCODE_MULTIPLY && member(p_instruction[2]) && in_frame(p_instruction[3]) && in_frame(p_instruction[4])) {
			return F::OPCODE_ADD_MEMBER_SLOTS + (opcode - F::OPCODE_ADD);
		}
		if ((opcode == F::OPCODE_ADD || opcode == F::OPCODE_SUBTRACT) && member(p_instruction[2]) && p_instruction[4] == p_instruction[2] && (in_frame(p_instruction[3]) || kind(p_instruction[3]) == F::ADDR_LOCAL_CONSTANT)) {
			return opcode == F::OPCODE_ADD ? F::OPCODE_ADD_MEMBER_IN_PLACE : F::OPCODE_SUBTRACT_MEMBER_IN_PLACE;
		}
		return F::OPCODE_ADD_MEMBER + (opcode - F::OPCODE_ADD);
	}
	return opcode;
}

int ROVozazuShortForms::short_call_opcode(const int *p_instruction) {
	const int opcode = p_instruction[0];
	auto kind = [](int p_word) { return unsigned(p_word) >> F::ADDRESS_KIND_SHIFT; };
	auto in_frame = [&](int p_word) { return kind(p_word) == F::ADDR_STACK || kind(p_word) == F::ADDR_STACK_VARIABLE; };
	const bool on_self = p_instruction[2] == (F::ADDR_SELF << F::ADDRESS_KIND_SHIFT);
	if ((opcode != F::OPCODE_CALL && opcode != F::OPCODE_CALL_RETURN) || (!on_self && !in_frame(p_instruction[2]))) {
		return opcode;
	}
	const int argc = p_instruction[1];
	for (int i = 0; i < argc; i++) {
		if (!in_frame(p_instruction[4 + i]) && kind(p_instruction[4 + i]) != F::ADDR_LOCAL_CONSTANT) {
			return opcode;
		}
	}
	if (opcode == F::OPCODE_CALL) {
		return on_self ? F::OPCODE_CALL_SELF : F::OPCODE_CALL_SLOT;
	}
	if (!in_frame(p_instruction[4 + argc])) {
		return opcode;
	}
	return on_self ? F::OPCODE_CALL_SELF_RETURN : F::OPCODE_CALL_SLOT_RETURN;
}

int ROVozazuShortForms::access_opcode(const int *p_instruction, const int *p_code_end, const Vector<StringName> &p_global_names) {
	const int opcode = p_instruction[0];
	auto in_frame = [](int p_word) {
		const unsigned kind = unsigned(p_word) >> F::ADDRESS_KIND_SHIFT;
		return kind == F::ADDR_STACK || kind == F::ADDR_STACK_VARIABLE;
	};
	if (opcode == F::OPCODE_GET_NAMED) {
		return in_frame(p_instruction[1]) && in_frame(p_instruction[3]) ? F::OPCODE_GET_NAMED_SLOTS : opcode;
	}
	if ((opcode != F::OPCODE_GET_MEMBER && opcode != F::OPCODE_SET_MEMBER) || !in_frame(p_instruction[2])) {
		return opcode;
	}
	if (opcode == F::OPCODE_SET_MEMBER) {
		return F::OPCODE_SET_MEMBER_SLOT;
	}
	// The named read that follows, not yet (or already) in its slot form.
	const int *next = p_instruction + 3;
	// Or the sum into the value's slot (the operators have their short
	// forms by now) and the write of that slot back to the property.
	const int value = p_instruction[2];
	const bool adds = next[0] == F::OPCODE_ADD_SLOTS || next[0] == F::OPCODE_ADD_SLOTS_SET_MEMBER || next[0] == F::OPCODE_ADD_SLOT_CONSTANT;
	const bool subtracts = next[0] == F::OPCODE_SUBTRACT_SLOTS || next[0] == F::OPCODE_SUBTRACT_SLOTS_SET_MEMBER || next[0] == F::OPCODE_SUBTRACT_SLOT_CONSTANT;
	// Or a member times a slot into a slot of its own, that product summed
	// with the value into the value's slot and the write of that slot back
	// (`position += velocity * delta`): the product reads neither the
	// value's slot nor writes it, so each step sees what it would one by one.
	const int *product = next;
	const int *sum = next + 5;
	if (p_code_end - next >= 13 && product[0] == F::OPCODE_MULTIPLY_MEMBER_SLOTS && product[3] != value && product[4] != value && (sum[0] == F::OPCODE_ADD_SLOTS_SET_MEMBER || sum[0] == F::OPCODE_SUBTRACT_SLOTS_SET_MEMBER) && sum[2] == value && sum[3] == product[4] && sum[4] == value && (sum[5] == F::OPCODE_SET_MEMBER || sum[5] == F::OPCODE_SET_MEMBER_SLOT) && sum[6] == p_instruction[1] && sum[7] == value) {
		return sum[0] == F::OPCODE_ADD_SLOTS_SET_MEMBER ? F::OPCODE_ADD_PRODUCT_TO_MEMBER : F::OPCODE_SUBTRACT_PRODUCT_FROM_MEMBER;
	}
	if (p_code_end - next >= 8 && (adds || subtracts) && next[2] == value && next[4] == value && next[3] != value && (next[5] == F::OPCODE_SET_MEMBER || next[5] == F::OPCODE_SET_MEMBER_SLOT) && next[6] == p_instruction[1] && next[7] == value) {
		return adds ? F::OPCODE_ADD_TO_MEMBER : F::OPCODE_SUBTRACT_FROM_MEMBER;
	}
	if (p_code_end - next >= 4 && (next[0] == F::OPCODE_GET_NAMED || next[0] == F::OPCODE_GET_NAMED_SLOTS) && next[1] == p_instruction[2] && in_frame(next[3]) && next[2] >= 0 && next[2] < p_global_names.size()) {
		const StringName &axis = p_global_names[next[2]];
		const CoreStringNames *names = CoreStringNames::get_singleton();
		const bool x = axis == names->x;
		if (!x && axis != names->y) {
			return F::OPCODE_GET_MEMBER_SLOT;
		}
		// The axis compared with a float constant and the jump on the
		// result, all through the value's own slot.
		const int *test = next + 4;
		if (p_code_end - test >= 8 && test[0] >= F::OPCODE_EQUAL_SLOT_REAL_JUMP_IF_NOT && test[0] <= F::OPCODE_GREATER_EQUAL_SLOT_REAL_JUMP_IF_NOT && next[3] == value && test[2] == value && test[4] == value) {
			return (x ? F::OPCODE_EQUAL_MEMBER_X_REAL_JUMP_IF_NOT : F::OPCODE_EQUAL_MEMBER_Y_REAL_JUMP_IF_NOT) + (test[0] - F::OPCODE_EQUAL_SLOT_REAL_JUMP_IF_NOT);
		}
		return x ? F::OPCODE_GET_MEMBER_X_SLOT : F::OPCODE_GET_MEMBER_Y_SLOT;
	}
	return F::OPCODE_GET_MEMBER_SLOT;
}

