#pragma once

// The machine's instruction set, one line per opcode in opcode order. The
// opcode enum, the machine's dispatch table, the opcode names and the
// instruction lengths are all made from this one list, so they cannot
// disagree. Opcodes 0 to 39 are the compiled-function format's; the ones
// after them are this machine's own short forms, which the compiler writes
// over a general instruction of the same layout.
//
// X(name, handler, words, count_word, words_per_count, layout):
//   name             the opcode is OPCODE_<name> and its text "OPCODE_<name>"
//   handler          the label of its handler in ROVozazuFunction::_call_machine
//                    (opcodes that one handler serves name the same one), a
//                    line of ROVOZAZU_OPCODE_HANDLERS below
//   words            the instruction's length in words, opcode included,
//                    without its counted operands
//   count_word       the word that holds how many counted operands follow
//                    (arguments, elements, pairs); 0 where there are none
//   words_per_count  the words each counted operand takes
//   layout           what each word after the opcode holds, in order, one
//                    letter a word, the counted operands in brackets where
//                    they fall: a an operand address that the instruction
//                    reads or writes, v one whose value it hands on beyond
//                    the frame (to its result, a container, a member, an
//                    argument, the call's return), o a Variant operator,
//                    n an index into the function's names, t a Variant type,
//                    f a built-in function, c the count, j a code position,
//                    l a script line. The code dump reads it, and it must
//                    agree with the lengths beside it (checked where the
//                    list is made into tables). Where a v operand is self,
//                    the machine counts a Reference's self before it reads
//                    it (rovozazu_function.cpp): the value may outlive the
//                    count the caller holds.
#define ROVOZAZU_OPCODES(X)                                          \
	X(OPERATOR, evaluate_operator, 5, 0, 0, "oaaa") \
	X(IS_INSTANCE, test_instance, 4, 0, 0, "aaa") \
	X(IS_BUILTIN_TYPE, test_builtin_type, 4, 0, 0, "ata") \
	X(SET_INDEXED, set_indexed, 4, 0, 0, "avv") \
	X(GET_INDEXED, get_indexed, 4, 0, 0, "aaa") \
	X(SET_NAMED, set_named, 4, 0, 0, "anv") \
	X(GET_NAMED, get_named, 4, 0, 0, "ana") \
	X(SET_MEMBER, set_member, 3, 0, 0, "nv") \
	X(GET_MEMBER, get_member, 3, 0, 0, "na") \
	X(ASSIGN, assign, 3, 0, 0, "av") \
	X(ASSIGN_TRUE, assign_true, 2, 0, 0, "a") \
	X(ASSIGN_FALSE, assign_false, 2, 0, 0, "a") \
	X(ASSIGN_TYPED_BUILTIN, assign_typed_builtin, 4, 0, 0, "tav") \
	X(ASSIGN_TYPED_NATIVE, assign_typed_class, 4, 0, 0, "aav") \
	X(ASSIGN_TYPED_SCRIPT, assign_typed_class, 4, 0, 0, "aav") \
	X(CAST_TO_BUILTIN, cast_to_builtin, 4, 0, 0, "tva") \
	X(CAST_TO_NATIVE, cast_to_class, 4, 0, 0, "ava") \
	X(CAST_TO_SCRIPT, cast_to_class, 4, 0, 0, "ava") \
	X(CONSTRUCT, construct, 4, 2, 1, "tc[v]a") \
	X(CONSTRUCT_ARRAY, construct_array, 3, 1, 1, "c[v]a") \
	X(CONSTRUCT_DICTIONARY, construct_dictionary, 3, 1, 2, "c[vv]a") \
	X(CALL, call_method, 5, 1, 1, "can[v]a") \
	X(CALL_RETURN, call_method, 5, 1, 1, "can[v]a") \
	X(CALL_BUILTIN, call_builtin, 4, 2, 1, "fc[v]a") \
	X(UNUSED_24, end_call, 1, 0, 0, "") \
	X(CALL_BASE, call_base, 4, 2, 1, "nc[v]a") \
	X(YIELD, suspend, 1, 0, 0, "") \
	X(YIELD_SIGNAL, suspend, 3, 0, 0, "aa") \
	X(YIELD_RESUME, take_resume_value, 2, 0, 0, "a") \
	X(JUMP, jump, 2, 0, 0, "j") \
	X(JUMP_IF, jump_if, 3, 0, 0, "aj") \
	X(JUMP_IF_NOT, jump_if_not, 3, 0, 0, "aj") \
	X(JUMP_TO_DEFAULT_ARGUMENT, jump_to_default_argument, 1, 0, 0, "") \
	X(RETURN, return_value, 2, 0, 0, "v") \
	X(ITERATE_BEGIN, iterate, 5, 0, 0, "aaja") \
	X(ITERATE, iterate, 5, 0, 0, "aaja") \
	X(ASSERT, skip_assert, 2, 0, 0, "a") \
	X(BREAKPOINT, skip_breakpoint, 1, 0, 0, "") \
	X(LINE, line, 2, 0, 0, "l") \
	X(END, end_call, 1, 0, 0, "") \
	/* The common binary operators on operands the compiler placed in \
	   the frame, one opcode each so that each has its own number and  \
	   2D vector fast path and dispatch site: the left one and the      \
	   result in frame slots, the right one in a slot (_SLOTS) or among \
	   the function's constants (_SLOT_CONSTANT), in the order ADD,     \
	   SUBTRACT, MULTIPLY, DIVIDE, MODULE, then the comparisons from    \
	   EQUAL. They keep OPERATOR's layout, its operator word included,  \
	   index the frame without decoding the address words, and fall     \
	   back to OPERATOR's handler for any other operands. */           \
	X(ADD_SLOTS, add_slots, 5, 0, 0, "oaaa") \
	X(SUBTRACT_SLOTS, subtract_slots, 5, 0, 0, "oaaa") \
	X(MULTIPLY_SLOTS, multiply_slots, 5, 0, 0, "oaaa") \
	X(DIVIDE_SLOTS, divide_slots, 5, 0, 0, "oaaa") \
	X(MODULE_SLOTS, module_slots, 5, 0, 0, "oaaa") \
	X(EQUAL_SLOTS, equal_slots, 5, 0, 0, "oaaa") \
	X(NOT_EQUAL_SLOTS, not_equal_slots, 5, 0, 0, "oaaa") \
	X(LESS_SLOTS, less_slots, 5, 0, 0, "oaaa") \
	X(LESS_EQUAL_SLOTS, less_equal_slots, 5, 0, 0, "oaaa") \
	X(GREATER_SLOTS, greater_slots, 5, 0, 0, "oaaa") \
	X(GREATER_EQUAL_SLOTS, greater_equal_slots, 5, 0, 0, "oaaa") \
	X(ADD_SLOT_CONSTANT, add_slot_constant, 5, 0, 0, "oaaa") \
	X(SUBTRACT_SLOT_CONSTANT, subtract_slot_constant, 5, 0, 0, "oaaa") \
	X(MULTIPLY_SLOT_CONSTANT, multiply_slot_constant, 5, 0, 0, "oaaa") \
	X(DIVIDE_SLOT_CONSTANT, divide_slot_constant, 5, 0, 0, "oaaa") \
	X(MODULE_SLOT_CONSTANT, module_slot_constant, 5, 0, 0, "oaaa") \
	X(EQUAL_SLOT_CONSTANT, equal_slot_constant, 5, 0, 0, "oaaa") \
	X(NOT_EQUAL_SLOT_CONSTANT, not_equal_slot_constant, 5, 0, 0, "oaaa") \
	X(LESS_SLOT_CONSTANT, less_slot_constant, 5, 0, 0, "oaaa") \
	X(LESS_EQUAL_SLOT_CONSTANT, less_equal_slot_constant, 5, 0, 0, "oaaa") \
	X(GREATER_SLOT_CONSTANT, greater_slot_constant, 5, 0, 0, "oaaa") \
	X(GREATER_EQUAL_SLOT_CONSTANT, greater_equal_slot_constant, 5, 0, 0, "oaaa") \
	/* The step at the end of a for loop's body: ITERATE's step, which \
	   goes back to the body's start while there are elements left    \
	   and on past itself when there are none (one instruction a      \
	   round instead of a jump and a step). */                        \
	X(ITERATE_BACK, iterate_back, 5, 0, 0, "aaja") \
	/* `text % [values]` with the values listed in place: (opcode,    \
	   count, text, count values, result), every operand in a frame   \
	   slot or among the constants. A string is formatted from the    \
	   slots without an array being made; anything else, and every    \
	   failure, goes the operator's way with the array made, so       \
	   results and errors are the operator's. */                      \
	X(FORMAT_LIST, format_list, 4, 1, 1, "ca[a]a") \
	/* CALL and CALL_RETURN on self with every argument in a frame    \
	   slot or among the constants and the result, if kept, in a      \
	   frame slot: a call of one of our own functions runs inside the \
	   caller's loop without decoding an operand; anything else goes  \
	   the general call's way, whose layout these keep. */            \
	X(CALL_SELF, call_self, 5, 1, 1, "can[v]a") \
	X(CALL_SELF_RETURN, call_self, 5, 1, 1, "can[v]a") \
	/* The same on an object in a frame slot, with the same operands: \
	   a call of one of our own functions on another object carrying  \
	   one of our scripts, which the slot holds counted, runs inside  \
	   the caller's loop; anything else goes the general call's way. */ \
	X(CALL_SLOT, call_slot, 5, 1, 1, "can[v]a") \
	X(CALL_SLOT_RETURN, call_slot, 5, 1, 1, "can[v]a")


// X(handler, calls_out), one line per handler of the list above:
//   calls_out        1 where the handler's own work may run code outside
//                    the machine (an engine method or setter that emits, a
//                    script's setter, getter, hook or function, a handler),
//                    which may free the object whose function runs, or its
//                    parent; 0 where it runs none. Releasing a value it
//                    overwrites may run code too (the last count of an
//                    object goes, and its deletion runs its script): the
//                    assignments of a variable stand for that case (the
//                    ones of true and false only fill an `and` or `or`'s
//                    temporary). The machine asks after its instance where
//                    it uses it, not after these (rovozazu_function.cpp);
//                    the tests free from each operation listed so.
// One value a handler, so that the opcodes it serves cannot disagree: each
// opcode's value is its handler's, and a handler listed twice or missing
// does not compile (rovozazu_function.h).
#define ROVOZAZU_OPCODE_HANDLERS(X) \
	X(evaluate_operator, 1) \
	X(test_instance, 0) \
	X(test_builtin_type, 0) \
	X(set_indexed, 1) \
	X(get_indexed, 1) \
	X(set_named, 1) \
	X(get_named, 1) \
	X(set_member, 1) \
	X(get_member, 0) \
	X(assign, 1) \
	X(assign_true, 0) \
	X(assign_false, 0) \
	X(assign_typed_builtin, 0) \
	X(assign_typed_class, 1) \
	X(cast_to_builtin, 0) \
	X(cast_to_class, 0) \
	X(construct, 0) \
	X(construct_array, 0) \
	X(construct_dictionary, 0) \
	X(call_method, 1) \
	X(call_builtin, 1) \
	X(end_call, 0) \
	X(call_base, 1) \
	X(suspend, 0) \
	X(take_resume_value, 0) \
	X(jump, 0) \
	X(jump_if, 0) \
	X(jump_if_not, 0) \
	X(jump_to_default_argument, 0) \
	X(return_value, 0) \
	X(iterate, 1) \
	X(skip_assert, 0) \
	X(skip_breakpoint, 0) \
	X(line, 0) \
	X(add_slots, 0) \
	X(subtract_slots, 0) \
	X(multiply_slots, 0) \
	X(divide_slots, 0) \
	X(module_slots, 0) \
	X(equal_slots, 0) \
	X(not_equal_slots, 0) \
	X(less_slots, 0) \
	X(less_equal_slots, 0) \
	X(greater_slots, 0) \
	X(greater_equal_slots, 0) \
	X(add_slot_constant, 0) \
	X(subtract_slot_constant, 0) \
	X(multiply_slot_constant, 0) \
	X(divide_slot_constant, 0) \
	X(module_slot_constant, 0) \
	X(equal_slot_constant, 0) \
	X(not_equal_slot_constant, 0) \
	X(less_slot_constant, 0) \
	X(less_equal_slot_constant, 0) \
	X(greater_slot_constant, 0) \
	X(greater_equal_slot_constant, 0) \
	X(iterate_back, 1) \
	X(format_list, 0) \
	X(call_self, 1) \
	X(call_slot, 1)
