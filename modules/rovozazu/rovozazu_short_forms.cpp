/*
 * Swaps the opcodes of operator and call instructions for forms that suit where their operands
 * live, judged by the address kind in the top bits of each operand word. choose walks the
 * positions noted during emission and asks the matching chooser for each; a chooser hands back the
 * opcode it found when an operand does not qualify. Only the opcode word is written, so operands
 * and positions stay valid.
 */
#include "modules/rovozazu/rovozazu_short_forms.h"

#include "modules/rovozazu/rovozazu_function.h"

bool ROVozazuShortForms::choosing = true;

void ROVozazuShortForms::choose(Vector<int> &r_code, const Positions &p_positions) {
	if (!choosing) {
		return;
	}
	// Operators whose operands all live in the frame or the constants take
	// their frame-only form, now that every result word is final.
	for (int i = 0; i < p_positions.operators->size(); i++) {
		const int pos = (*p_positions.operators)[i];
		r_code.write_proxy[pos] = frame_operator_opcode(r_code.ptr() + pos);
	}
	// Calls on self or on a frame slot likewise take their short form.
	for (int i = 0; i < p_positions.calls->size(); i++) {
		const int pos = (*p_positions.calls)[i];
		r_code.write_proxy[pos] = short_call_opcode(r_code.ptr() + pos);
	}
}

// The shift is done on the unsigned word, because a kind with the top bit set would otherwise come
// out negative and match nothing.
static bool _in_frame(int p_word) {
	const unsigned kind = unsigned(p_word) >> ROVozazuFunction::ADDRESS_KIND_SHIFT;
	return kind == ROVozazuFunction::ADDR_STACK || kind == ROVozazuFunction::ADDR_STACK_VARIABLE;
}

static bool _constant(int p_word) {
	return unsigned(p_word) >> ROVozazuFunction::ADDRESS_KIND_SHIFT == ROVozazuFunction::ADDR_LOCAL_CONSTANT;
}

int ROVozazuShortForms::frame_operator_opcode(const int *p_instruction) {
	const int opcode = p_instruction[0];
	if (opcode != F::OPCODE_OPERATOR || !_in_frame(p_instruction[F::OPERATOR_LEFT]) || !_in_frame(p_instruction[F::OPERATOR_RESULT])) {
		return opcode;
	}
	const int right = p_instruction[F::OPERATOR_RIGHT];
	if (!_in_frame(right) && !_constant(right)) {
		return opcode;
	}
	return F::frame_operator_opcode(Variant::Operator(p_instruction[F::OPERATOR_OP]), _constant(right));
}

int ROVozazuShortForms::short_call_opcode(const int *p_instruction) {
	const int opcode = p_instruction[0];
	const bool on_self = p_instruction[F::CALL_ON] == (F::ADDR_SELF << F::ADDRESS_KIND_SHIFT);
	if ((opcode != F::OPCODE_CALL && opcode != F::OPCODE_CALL_RETURN) || (!on_self && !_in_frame(p_instruction[F::CALL_ON]))) {
		return opcode;
	}
	const int argc = p_instruction[F::CALL_ARGC];
	for (int i = 0; i < argc; i++) {
		if (!_in_frame(p_instruction[F::CALL_ARGS + i]) && !_constant(p_instruction[F::CALL_ARGS + i])) {
			return opcode;
		}
	}
	if (opcode == F::OPCODE_CALL) {
		return on_self ? F::OPCODE_CALL_SELF : F::OPCODE_CALL_SLOT;
	}
	// The result word follows the arguments: with argc 2 they sit at CALL_ARGS + 0 and + 1 and the
	// result at + 2. OPCODE_CALL has already returned, so its result word is not tested.
	if (!_in_frame(p_instruction[F::CALL_ARGS + argc])) {
		return opcode;
	}
	return on_self ? F::OPCODE_CALL_SELF_RETURN : F::OPCODE_CALL_SLOT_RETURN;
}
