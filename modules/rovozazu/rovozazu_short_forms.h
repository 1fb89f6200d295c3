#pragma once

#include "core/vector.h"

class ROVozazuFunction;

// The compiler's last pass over a function's code: where an instruction's
// operands allow, its opcode is replaced by a short form of the same layout,
// which the machine runs faster. The machine never chooses a form itself: it
// runs what it is given, and every short form falls back to its general
// opcode's handler at run time for operands it does not take, so a form
// chosen here can only cost speed.
//
// A form is kept only where it pays on code nobody shaped for it: the
// script corpus (bench/rovozazu_corpus_bench.cpp, and bench/count for
// instruction counts, this pass against the general opcodes alone) and the
// general programs of the machine's benchmark (recursion, loops, calls), not
// one game line's pattern.
class ROVozazuShortForms {
	using F = ROVozazuFunction;

public:
	// The code positions of the instructions the pass may rewrite, as the
	// compiler noted them while emitting.
	struct Positions {
		const Vector<int> *operators;
		const Vector<int> *calls;
	};

	// Off, the pass leaves every instruction as the compiler emitted it, in
	// its general opcode: the reference the script corpus benchmark measures
	// the forms against (what they buy together), never a game's setting.
	// Read as each function is compiled; main thread only.
	static bool choosing;

	// Rewrites r_code's opcodes in place.
	static void choose(Vector<int> &r_code, const Positions &p_positions);

	// The frame-only form of an operator instruction (opcode, operator,
	// left, right, result) where its left operand and result are in frame
	// slots and its right one in a slot or among the constants; else its
	// opcode.
	static int frame_operator_opcode(const int *p_instruction);
	// The short form of a call instruction (opcode, argument count, base,
	// name, arguments, result) where its operands allow one (the base self
	// or a frame slot); else its opcode.
	static int short_call_opcode(const int *p_instruction);
};
