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
//                    (opcodes that one handler serves name the same one)
//   words            the instruction's length in words, opcode included,
//                    without its counted operands
//   count_word       the word that holds how many counted operands follow
//                    (arguments, elements, pairs); 0 where there are none
//   words_per_count  the words each counted operand takes
//   layout           what each word after the opcode holds, in order, one
//                    letter a word, the counted operands in brackets where
//                    they fall: a an operand address, o a Variant operator,
//                    n an index into the function's names, t a Variant type,
//                    f a built-in function, c the count, j a code position,
//                    l a script line. The code dump reads it, and it must
//                    agree with the lengths beside it (checked where the
//                    list is made into tables).
#define ROVOZAZU_OPCODES(X)                                          \
	X(OPERATOR, evaluate_operator, 5, 0, 0, "oaaa") \
	X(IS_INSTANCE, test_instance, 4, 0, 0, "aaa") \
	X(IS_BUILTIN_TYPE, test_builtin_type, 4, 0, 0, "ata") \
	X(SET_INDEXED, set_indexed, 4, 0, 0, "aaa") \
	X(GET_INDEXED, get_indexed, 4, 0, 0, "aaa") \
	X(SET_NAMED, set_named, 4, 0, 0, "ana") \
	X(GET_NAMED, get_named, 4, 0, 0, "ana") \
	X(SET_MEMBER, set_member, 3, 0, 0, "na") \
	X(GET_MEMBER, get_member, 3, 0, 0, "na") \
	X(ASSIGN, assign, 3, 0, 0, "aa") \
	X(ASSIGN_TRUE, assign_true, 2, 0, 0, "a") \
	X(ASSIGN_FALSE, assign_false, 2, 0, 0, "a") \
	X(ASSIGN_TYPED_BUILTIN, assign_typed_builtin, 4, 0, 0, "taa") \
	X(ASSIGN_TYPED_NATIVE, assign_typed_class, 4, 0, 0, "aaa") \
	X(ASSIGN_TYPED_SCRIPT, assign_typed_class, 4, 0, 0, "aaa") \
	X(CAST_TO_BUILTIN, cast_to_builtin, 4, 0, 0, "taa") \
	X(CAST_TO_NATIVE, cast_to_class, 4, 0, 0, "aaa") \
	X(CAST_TO_SCRIPT, cast_to_class, 4, 0, 0, "aaa") \
	X(CONSTRUCT, construct, 4, 2, 1, "tc[a]a") \
	X(CONSTRUCT_ARRAY, construct_array, 3, 1, 1, "c[a]a") \
	X(CONSTRUCT_DICTIONARY, construct_dictionary, 3, 1, 2, "c[aa]a") \
	X(CALL, call_method, 5, 1, 1, "can[a]a") \
	X(CALL_RETURN, call_method, 5, 1, 1, "can[a]a") \
	X(CALL_BUILTIN, call_builtin, 4, 2, 1, "fc[a]a") \
	X(UNUSED_24, end_call, 1, 0, 0, "") \
	X(CALL_BASE, call_base, 4, 2, 1, "nc[a]a") \
	X(YIELD, suspend, 1, 0, 0, "") \
	X(YIELD_SIGNAL, suspend, 3, 0, 0, "aa") \
	X(YIELD_RESUME, take_resume_value, 2, 0, 0, "a") \
	X(JUMP, jump, 2, 0, 0, "j") \
	X(JUMP_IF, jump_if, 3, 0, 0, "aj") \
	X(JUMP_IF_NOT, jump_if_not, 3, 0, 0, "aj") \
	X(JUMP_TO_DEFAULT_ARGUMENT, jump_to_default_argument, 1, 0, 0, "") \
	X(RETURN, return_value, 2, 0, 0, "a") \
	X(ITERATE_BEGIN, iterate, 5, 0, 0, "aaja") \
	X(ITERATE, iterate, 5, 0, 0, "aaja") \
	X(ASSERT, skip_assert, 2, 0, 0, "a") \
	X(BREAKPOINT, skip_breakpoint, 1, 0, 0, "") \
	X(LINE, line, 2, 0, 0, "l") \
	X(END, end_call, 1, 0, 0, "") \
	/* The common binary operators, one opcode each so that each has  \
	   its own number fast path and dispatch site, laid out as        \
	   OPERATOR (its operator word included), which is their road for \
	   any other operands. The comparisons come last, from EQUAL. */  \
	X(ADD, add, 5, 0, 0, "oaaa") \
	X(SUBTRACT, subtract, 5, 0, 0, "oaaa") \
	X(MULTIPLY, multiply, 5, 0, 0, "oaaa") \
	X(DIVIDE, divide, 5, 0, 0, "oaaa") \
	X(MODULE, module, 5, 0, 0, "oaaa") \
	X(EQUAL, equal, 5, 0, 0, "oaaa") \
	X(NOT_EQUAL, not_equal, 5, 0, 0, "oaaa") \
	X(LESS, less, 5, 0, 0, "oaaa") \
	X(LESS_EQUAL, less_equal, 5, 0, 0, "oaaa") \
	X(GREATER, greater, 5, 0, 0, "oaaa") \
	X(GREATER_EQUAL, greater_equal, 5, 0, 0, "oaaa") \
	/* The same operators in the same order, on operands the compiler \
	   placed in the frame: the left one and the result in frame      \
	   slots, the right one in a slot (_SLOTS) or among the           \
	   function's constants (_SLOT_CONSTANT). Their handlers index    \
	   the frame without decoding the address words, which stay as    \
	   written, so each falls back to its general opcode's handler. */ \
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
	/* The same operators again where a member of the instance is    \
	   among the operands (`n += k`, `hp <= 0`) and every other one   \
	   is in a frame slot or among the constants. */                  \
	X(ADD_MEMBER, add_member, 5, 0, 0, "oaaa") \
	X(SUBTRACT_MEMBER, subtract_member, 5, 0, 0, "oaaa") \
	X(MULTIPLY_MEMBER, multiply_member, 5, 0, 0, "oaaa") \
	X(DIVIDE_MEMBER, divide_member, 5, 0, 0, "oaaa") \
	X(MODULE_MEMBER, module_member, 5, 0, 0, "oaaa") \
	X(EQUAL_MEMBER, equal_member, 5, 0, 0, "oaaa") \
	X(NOT_EQUAL_MEMBER, not_equal_member, 5, 0, 0, "oaaa") \
	X(LESS_MEMBER, less_member, 5, 0, 0, "oaaa") \
	X(LESS_EQUAL_MEMBER, less_equal_member, 5, 0, 0, "oaaa") \
	X(GREATER_MEMBER, greater_member, 5, 0, 0, "oaaa") \
	X(GREATER_EQUAL_MEMBER, greater_equal_member, 5, 0, 0, "oaaa") \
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
	X(CALL_SELF, call_self, 5, 1, 1, "can[a]a") \
	X(CALL_SELF_RETURN, call_self, 5, 1, 1, "can[a]a") \
	/* The same on an object in a frame slot, with the same operands: \
	   a call of one of our own functions on another object carrying  \
	   one of our scripts, which the slot holds counted, runs inside  \
	   the caller's loop; anything else goes the general call's way. */ \
	X(CALL_SLOT, call_slot, 5, 1, 1, "can[a]a") \
	X(CALL_SLOT_RETURN, call_slot, 5, 1, 1, "can[a]a") \
	/* GET_MEMBER and SET_MEMBER with their value in a frame slot, as \
	   the compiler always places it: the slot is indexed without the \
	   address word decoded; anything but a plain accessor's read or  \
	   write goes the general opcode's way, whose layout these keep. */ \
	X(GET_MEMBER_SLOT, get_member_slot, 3, 0, 0, "na") \
	X(SET_MEMBER_SLOT, set_member_slot, 3, 0, 0, "na") \
	/* GET_NAMED with its base and result in frame slots (`p.x` of a  \
	   vector variable): a vector's axis is read without the address  \
	   words decoded; anything else goes the general opcode's way.    */ \
	X(GET_NAMED_SLOTS, get_named_slots, 4, 0, 0, "ana") \
	/* GET_MEMBER_SLOT followed by the GET_NAMED_SLOTS of its value's \
	   `.x` or `.y` (`position.x`): a 2D vector property's axis is    \
	   read straight into the named read's result, which the handler  \
	   leaves behind as the pair would, and both instructions are     \
	   passed; anything else runs them one by one. Both keep their    \
	   layout, so a jump to the second finds it as written. */         \
	X(GET_MEMBER_X_SLOT, get_member_x_slot, 3, 0, 0, "na") \
	X(GET_MEMBER_Y_SLOT, get_member_y_slot, 3, 0, 0, "na") \
	/* GET_MEMBER_SLOT, then the ADD or SUBTRACT of a frame slot or a  \
	   constant to the value read, into its own slot, then the         \
	   SET_MEMBER_SLOT of that slot to the same property (`rotation += \
	   delta`): a float or 2D vector property's getter, the sum and    \
	   the setter are made here and the three instructions passed;     \
	   all keep their layout, and anything else runs them one by one. */ \
	X(ADD_TO_MEMBER, add_to_member, 3, 0, 0, "na") \
	X(SUBTRACT_FROM_MEMBER, subtract_from_member, 3, 0, 0, "na") \
	/* The _SLOT_CONSTANT comparisons again where the constant is a  \
	   float (`x > 1024.0`): a float on the left is compared (and the \
	   jump that tests the result taken) without the int case tried   \
	   first; any other left operand goes the _SLOT_CONSTANT form's   \
	   way. */                                                        \
	X(EQUAL_SLOT_REAL, equal_slot_real, 5, 0, 0, "oaaa") \
	X(NOT_EQUAL_SLOT_REAL, not_equal_slot_real, 5, 0, 0, "oaaa") \
	X(LESS_SLOT_REAL, less_slot_real, 5, 0, 0, "oaaa") \
	X(LESS_EQUAL_SLOT_REAL, less_equal_slot_real, 5, 0, 0, "oaaa") \
	X(GREATER_SLOT_REAL, greater_slot_real, 5, 0, 0, "oaaa") \
	X(GREATER_EQUAL_SLOT_REAL, greater_equal_slot_real, 5, 0, 0, "oaaa") \
	/* The same comparisons where the next instruction is the          \
	   JUMP_IF_NOT that tests their result (`if x > 1024.0:`): a float \
	   on the left is compared and the jump taken or passed here; both \
	   instructions keep their layout, so a jump to the second finds   \
	   it as written, and anything else runs them one by one. */       \
	X(EQUAL_SLOT_REAL_JUMP_IF_NOT, equal_slot_real_jump_if_not, 5, 0, 0, "oaaa") \
	X(NOT_EQUAL_SLOT_REAL_JUMP_IF_NOT, not_equal_slot_real_jump_if_not, 5, 0, 0, "oaaa") \
	X(LESS_SLOT_REAL_JUMP_IF_NOT, less_slot_real_jump_if_not, 5, 0, 0, "oaaa") \
	X(LESS_EQUAL_SLOT_REAL_JUMP_IF_NOT, less_equal_slot_real_jump_if_not, 5, 0, 0, "oaaa") \
	X(GREATER_SLOT_REAL_JUMP_IF_NOT, greater_slot_real_jump_if_not, 5, 0, 0, "oaaa") \
	X(GREATER_EQUAL_SLOT_REAL_JUMP_IF_NOT, greater_equal_slot_real_jump_if_not, 5, 0, 0, "oaaa") \
	/* ADD_SLOTS or SUBTRACT_SLOTS whose result the next instruction,  \
	   a SET_MEMBER_SLOT, writes to an engine property (`position +=   \
	   velocity * delta`): two floats or two 2D vectors are summed and \
	   the property's setter called here, both instructions passed;    \
	   both keep their layout, and anything else runs them one by one. */ \
	X(ADD_SLOTS_SET_MEMBER, add_slots_set_member, 5, 0, 0, "oaaa") \
	X(SUBTRACT_SLOTS_SET_MEMBER, subtract_slots_set_member, 5, 0, 0, "oaaa") \
	/* GET_MEMBER_X_SLOT or GET_MEMBER_Y_SLOT and the named read after  \
	   it, then the _SLOT_REAL_JUMP_IF_NOT comparison of that axis with \
	   a float constant and its jump, all four through one frame slot   \
	   (`if position.x > 1024.0:`): the getter, the comparison and the  \
	   jump are made here, the slot left holding the comparison's bool  \
	   as the four leave it; all keep their layout, and anything else   \
	   runs them one by one. In the comparisons' order, x then y. */    \
	X(EQUAL_MEMBER_X_REAL_JUMP_IF_NOT, equal_member_x_real_jump_if_not, 3, 0, 0, "na") \
	X(NOT_EQUAL_MEMBER_X_REAL_JUMP_IF_NOT, not_equal_member_x_real_jump_if_not, 3, 0, 0, "na") \
	X(LESS_MEMBER_X_REAL_JUMP_IF_NOT, less_member_x_real_jump_if_not, 3, 0, 0, "na") \
	X(LESS_EQUAL_MEMBER_X_REAL_JUMP_IF_NOT, less_equal_member_x_real_jump_if_not, 3, 0, 0, "na") \
	X(GREATER_MEMBER_X_REAL_JUMP_IF_NOT, greater_member_x_real_jump_if_not, 3, 0, 0, "na") \
	X(GREATER_EQUAL_MEMBER_X_REAL_JUMP_IF_NOT, greater_equal_member_x_real_jump_if_not, 3, 0, 0, "na") \
	X(EQUAL_MEMBER_Y_REAL_JUMP_IF_NOT, equal_member_y_real_jump_if_not, 3, 0, 0, "na") \
	X(NOT_EQUAL_MEMBER_Y_REAL_JUMP_IF_NOT, not_equal_member_y_real_jump_if_not, 3, 0, 0, "na") \
	X(LESS_MEMBER_Y_REAL_JUMP_IF_NOT, less_member_y_real_jump_if_not, 3, 0, 0, "na") \
	X(LESS_EQUAL_MEMBER_Y_REAL_JUMP_IF_NOT, less_equal_member_y_real_jump_if_not, 3, 0, 0, "na") \
	X(GREATER_MEMBER_Y_REAL_JUMP_IF_NOT, greater_member_y_real_jump_if_not, 3, 0, 0, "na") \
	X(GREATER_EQUAL_MEMBER_Y_REAL_JUMP_IF_NOT, greater_equal_member_y_real_jump_if_not, 3, 0, 0, "na") \
	/* ADD_MEMBER, SUBTRACT_MEMBER and MULTIPLY_MEMBER where the left  \
	   operand alone is a member and the right one and the result are \
	   in frame slots (`velocity * delta`): the member is read in      \
	   place, the operands not decoded; anything else goes the         \
	   _MEMBER form's way. In the operators' order. */                 \
	X(ADD_MEMBER_SLOTS, add_member_slots, 5, 0, 0, "oaaa") \
	X(SUBTRACT_MEMBER_SLOTS, subtract_member_slots, 5, 0, 0, "oaaa") \
	X(MULTIPLY_MEMBER_SLOTS, multiply_member_slots, 5, 0, 0, "oaaa") \
	/* GET_MEMBER_SLOT, then the MULTIPLY_MEMBER_SLOTS of a member by a \
	   frame slot into another slot, then the ADD_SLOTS_SET_MEMBER or  \
	   SUBTRACT_SLOTS_SET_MEMBER of the two slots into the first and    \
	   its write to the same property (`position += velocity * delta`): \
	   a float or 2D vector property's getter, the product, the sum and \
	   the setter are made here in the four's order, the slots left as  \
	   the four leave them. Where a step cannot be made here the rest   \
	   run one by one from its instruction; all keep their layout.     */ \
	X(ADD_PRODUCT_TO_MEMBER, add_product_to_member, 3, 0, 0, "na") \
	X(SUBTRACT_PRODUCT_FROM_MEMBER, subtract_product_from_member, 3, 0, 0, "na") \
	/* The _SLOT_CONSTANT comparisons again where the constant is an   \
	   int and the next instruction is the JUMP_IF_NOT that tests their \
	   result (`if n < 2:`): an int on the left is compared and the    \
	   jump taken or passed here; both instructions keep their layout, \
	   so a jump to the second finds it as written, and anything else  \
	   goes the _SLOT_CONSTANT form's way. */                           \
	X(EQUAL_SLOT_INT_JUMP_IF_NOT, equal_slot_int_jump_if_not, 5, 0, 0, "oaaa") \
	X(NOT_EQUAL_SLOT_INT_JUMP_IF_NOT, not_equal_slot_int_jump_if_not, 5, 0, 0, "oaaa") \
	X(LESS_SLOT_INT_JUMP_IF_NOT, less_slot_int_jump_if_not, 5, 0, 0, "oaaa") \
	X(LESS_EQUAL_SLOT_INT_JUMP_IF_NOT, less_equal_slot_int_jump_if_not, 5, 0, 0, "oaaa") \
	X(GREATER_SLOT_INT_JUMP_IF_NOT, greater_slot_int_jump_if_not, 5, 0, 0, "oaaa") \
	X(GREATER_EQUAL_SLOT_INT_JUMP_IF_NOT, greater_equal_slot_int_jump_if_not, 5, 0, 0, "oaaa") \
	/* ADD_MEMBER and SUBTRACT_MEMBER whose result is their left       \
	   operand, a member, and whose right one is in a frame slot or     \
	   among the constants (`n += k`): two ints are summed in place,    \
	   the operands not decoded; anything else goes the _MEMBER form's  \
	   way. */                                                          \
	X(ADD_MEMBER_IN_PLACE, add_member_in_place, 5, 0, 0, "oaaa") \
	X(SUBTRACT_MEMBER_IN_PLACE, subtract_member_in_place, 5, 0, 0, "oaaa") \
	/* RETURN of a frame slot (`return n`): the value is read from the \
	   slot without its address word decoded; RETURN's layout. */      \
	X(RETURN_SLOT, return_slot, 2, 0, 0, "a")
