#pragma once

#include "core/string_name.h"
#include "core/variant.h"
#include "core/vector.h"

class ROVozazuFunction;

// The compiler's last pass over a function's code: where an instruction's
// operands (or the instructions after it) allow, its opcode is replaced by
// a short or fused form of the same layout, which the machine runs faster.
// The machine never chooses a form itself: it runs what it is given, and
// every short form falls back to its general opcode's handler at run time
// for operands it does not take, so a form chosen here can only cost speed.
class ROVozazuShortForms {
	using F = ROVozazuFunction;

public:
	// The code positions of the instructions the pass may rewrite, as the
	// compiler noted them while emitting.
	struct Positions {
		const Vector<int> *operators;
		const Vector<int> *calls;
		const Vector<int> *accesses;
	};

	// Off, the pass leaves every instruction as the compiler emitted it, in
	// its general opcode: the reference the script corpus benchmark measures
	// the forms against (what they buy together), never a game's setting.
	// Read as each function is compiled; main thread only.
	static bool choosing;

	// Rewrites r_code's opcodes in place, in the order the fused forms need
	// (operators, then calls, then property accesses, which look at the
	// operators' forms). p_constants and p_global_names are the function's.
	static void choose(Vector<int> &r_code, const Positions &p_positions, const Vector<Variant> &p_constants, const Vector<StringName> &p_global_names);

	// The frame-only form of an operator instruction (opcode, operator,
	// left, right, result) where its operands allow one; else its opcode.
	// A sum or difference of two slots that the next instruction writes to
	// an engine property takes the form that makes both.
	// p_constants are the function's constants, which a right operand
	// among them indexes; p_code_end is where the code ends.
	static int frame_operator_opcode(const int *p_instruction, const int *p_code_end, const Vector<Variant> &p_constants);
	// The short form of a call instruction (opcode, argument count, base,
	// name, arguments, result) where its operands allow one (the base self
	// or a frame slot); else its opcode.
	static int short_call_opcode(const int *p_instruction);
	// The frame-slot form of an engine property read or write (opcode,
	// name, value) where its value is in a frame slot, or of a named read
	// (opcode, base, name, result) where its base and result are; else its
	// opcode. A read whose value the next instruction reads the `.x` or `.y`
	// of, from slot to slot, takes the form that makes both, or, where the
	// two after compare that axis with a float constant and jump on the
	// result through the same slot, the form that makes all four; one that
	// the next two add to or subtract from and write back, the form that
	// makes all three (see the opcode list). p_code_end is
	// where the code ends; p_global_names are the function's names.
	static int access_opcode(const int *p_instruction, const int *p_code_end, const Vector<StringName> &p_global_names);
};
