#pragma once

#include "core/list.h"
#include "core/object_db.h"
#include "core/pair.h"
#include "core/reference.h"
#include "core/string_name.h"
#include "core/variant.h"
#include "core/vector.h"
#include "modules/rovozazu/rovozazu_data_type.h"
#include "modules/rovozazu/rovozazu_opcodes.h"

#include <atomic>

class ROVozazu;
class ROVozazuInstance;
class ROVozazuFunctionState;
struct ROVozazuClassTables;

// One compiled function of a script class: its byte code and the tables
// the code addresses. The compiler fills it; the script owns it; the
// virtual machine (call) runs it.
//
// Run-time errors, the one rule. Each is reported once, as a script error
// naming the function, the file and the line of the statement; the caller's
// error record is not touched, so no caller reports it again. Most go on
// with the next instruction, the destination holding null: an operator or
// an index, a property or a name that does not fit its operands, a failed
// construction or format, a failed call (of a method, a built-in function,
// a method on null, on self after the instance went), a cast to a built-in
// type the value cannot become, and a loop step that fails, which leaves
// the loop where no next element was had (a freed object, a value that
// cannot be iterated) and runs the body with a null element where one could
// not be read. A call refused before its first instruction (too deep, the
// instruction budget spent) returns null to a caller that goes on. These end
// the call with null instead, as there is no sound value to go on with: an
// operand that names nothing (a member or an engine property of an instance
// that went, a missing class constant), `is` or `as` with no class on the
// right, a refused yield, a failed base call, the instruction budget spent
// inside a loop, and a typed assignment of a value its type does not take.
// That last is the one place the machine reads a typed assignment's type
// word: a variable keeps its declared type.
class ROVozazuFunction {
public:
	// One per line of ROVOZAZU_OPCODES (rovozazu_opcodes.h), in its order.
	enum Opcode {
#define ROVOZAZU_OPCODE_ENUM(m_name, m_handler, m_words, m_count_word, m_words_per_count, m_layout) OPCODE_##m_name,
		ROVOZAZU_OPCODES(ROVOZAZU_OPCODE_ENUM)
#undef ROVOZAZU_OPCODE_ENUM
		OPCODE_MAX
	};

	// Each opcode's length in words from its row of the list, opcode
	// included, without its counted operands. A handler steps past its
	// instruction by it.
	static constexpr int opcode_words[OPCODE_MAX] = {
#define ROVOZAZU_OPCODE_WORDS(m_name, m_handler, m_words, m_count_word, m_words_per_count, m_layout) m_words,
		ROVOZAZU_OPCODES(ROVOZAZU_OPCODE_WORDS)
#undef ROVOZAZU_OPCODE_WORDS
	};
	static constexpr int words_of(Opcode p_opcode) { return opcode_words[p_opcode]; }
	// Whether each handler's own work may run code outside the machine (the
	// handler list's calls_out), one constant a handler: a second line for
	// one handler is a redefinition, and an opcode whose handler has none
	// names no constant.
	struct HandlerCallsOut {
#define ROVOZAZU_HANDLER_CALLS_OUT(m_handler, m_calls_out) static constexpr bool m_handler = m_calls_out != 0;
		ROVOZAZU_OPCODE_HANDLERS(ROVOZAZU_HANDLER_CALLS_OUT)
#undef ROVOZAZU_HANDLER_CALLS_OUT
	};
	// The same for each opcode, from its handler: what may free the
	// instance a frame runs on.
	static constexpr bool opcode_calls_out[OPCODE_MAX] = {
#define ROVOZAZU_OPCODE_CALLS_OUT(m_name, m_handler, m_words, m_count_word, m_words_per_count, m_layout) HandlerCallsOut::m_handler,
		ROVOZAZU_OPCODES(ROVOZAZU_OPCODE_CALLS_OUT)
#undef ROVOZAZU_OPCODE_CALLS_OUT
	};

	// Where each operand sits in its instruction (the opcode is word 0), one
	// family a layout of the opcode list; the short forms have their
	// general opcode's. Counted operands start at the _ARGS word; the
	// result follows them.
	enum OperandWord {
		// OPERATOR and the operators' forms (oaaa).
		OPERATOR_OP = 1,
		OPERATOR_LEFT = 2,
		OPERATOR_RIGHT = 3,
		OPERATOR_RESULT = 4,
		// IS_INSTANCE, IS_BUILTIN_TYPE (aaa, ata).
		TEST_VALUE = 1,
		TEST_TYPE = 2,
		TEST_RESULT = 3,
		// SET_INDEXED, GET_INDEXED, SET_NAMED, GET_NAMED (aaa, ana): the
		// value is the one written, or the result.
		ACCESS_BASE = 1,
		ACCESS_KEY = 2,
		ACCESS_VALUE = 3,
		// SET_MEMBER, GET_MEMBER and their forms (na).
		MEMBER_NAME = 1,
		MEMBER_VALUE = 2,
		// ASSIGN, ASSIGN_TRUE, ASSIGN_FALSE (aa, a).
		ASSIGN_DST = 1,
		ASSIGN_SRC = 2,
		// ASSIGN_TYPED_* (taa, aaa).
		TYPED_TYPE = 1,
		TYPED_DST = 2,
		TYPED_SRC = 3,
		// CAST_TO_* (taa, aaa).
		CAST_TYPE = 1,
		CAST_SRC = 2,
		CAST_DST = 3,
		// CONSTRUCT (tc[a]a).
		CONSTRUCT_TYPE = 1,
		CONSTRUCT_ARGC = 2,
		CONSTRUCT_ARGS = 3,
		// CONSTRUCT_ARRAY, CONSTRUCT_DICTIONARY (c[a]a, c[aa]a).
		LIST_COUNT = 1,
		LIST_ITEMS = 2,
		// FORMAT_LIST (ca[a]a).
		FORMAT_COUNT = 1,
		FORMAT_TEXT = 2,
		FORMAT_VALUES = 3,
		// CALL, CALL_RETURN and their forms (can[a]a).
		CALL_ARGC = 1,
		CALL_ON = 2,
		CALL_NAME = 3,
		CALL_ARGS = 4,
		// CALL_BUILTIN (fc[a]a).
		BUILTIN_FUNCTION = 1,
		BUILTIN_ARGC = 2,
		BUILTIN_ARGS = 3,
		// CALL_BASE (nc[a]a).
		BASE_CALL_NAME = 1,
		BASE_CALL_ARGC = 2,
		BASE_CALL_ARGS = 3,
		// YIELD_SIGNAL (aa).
		SIGNAL_OBJECT = 1,
		SIGNAL_NAME = 2,
		// YIELD_RESUME and RETURN (a).
		RESUME_DST = 1,
		RETURN_VALUE = 1,
		// JUMP (j); JUMP_IF, JUMP_IF_NOT (aj).
		JUMP_TARGET = 1,
		JUMP_IF_TEST = 1,
		JUMP_IF_TARGET = 2,
		// ITERATE_BEGIN, ITERATE, ITERATE_BACK (aaja).
		ITERATE_COUNTER = 1,
		ITERATE_CONTAINER = 2,
		ITERATE_JUMP = 3,
		ITERATE_VALUE = 4,
		// LINE (l).
		LINE_NUMBER = 1,
	};

	// "OPCODE_END" for OPCODE_END; null past the last opcode.
	static const char *get_opcode_name(int p_opcode);
	// The opcode's layout in the list (rovozazu_opcodes.h); null past it.
	static const char *get_opcode_layout(int p_opcode);
	// The length in words of the instruction at p_instruction (its opcode
	// below OPCODE_MAX), the counted operands included.
	static int get_instruction_length(const int *p_instruction);

	// The frame-only opcode of a binary operator, from OPCODE_ADD_SLOTS or,
	// with p_constant_right, from OPCODE_ADD_SLOT_CONSTANT; OPCODE_OPERATOR
	// for an operator that has none.
	static Opcode frame_operator_opcode(Variant::Operator p_op, bool p_constant_right);

	// The function's code as text, one instruction a line: its position,
	// its opcode's name and its operands as the opcode list lays them out
	// (frame slots, constants with their values, names, jump targets). For
	// debugging and for tests of what the compiler made.
	String dump_code() const;

	enum Address {
		ADDRESS_KIND_SHIFT = 24,
		ADDRESS_INDEX_MASK = ((1 << ADDRESS_KIND_SHIFT) - 1),
		ADDRESS_KIND_MASK = ~ADDRESS_INDEX_MASK,
		// No kind is 0: that is a made function's frame slot words' (below).
		ADDR_CLASS = 1,
		ADDR_MEMBER = 2,
		ADDR_CLASS_CONSTANT = 3,
		ADDR_LOCAL_CONSTANT = 4,
		ADDR_STACK = 5,
		ADDR_STACK_VARIABLE = 6,
		ADDR_GLOBAL = 7,
		ADDR_SELF = 8,
		ADDR_NIL = 9
	};

	// Once a function is made, each frame slot operand word of its code
	// holds the slot's byte offset from the frame's start, with no kind bits
	// (no kind is 0): the machine indexes the frame with the word as it is.
	// Every other operand keeps its kind above its index. The compiler
	// writes the kinds and converts the slots' words last.
	static _FORCE_INLINE_ bool is_frame_word(int p_word) { return unsigned(p_word) <= unsigned(ADDRESS_INDEX_MASK); }
	static _FORCE_INLINE_ int frame_word(int p_index) { return p_index * int(sizeof(Variant)); }
	static _FORCE_INLINE_ int frame_word_index(int p_word) { return p_word / int(sizeof(Variant)); }
	// The most frame slots such words can name.
	static constexpr int FRAME_WORD_SLOTS = int((ADDRESS_INDEX_MASK + 1) / sizeof(Variant));
	// The kind and index of an operand of a made function's code, frame
	// slots' words included (as ADDR_STACK).
	static _FORCE_INLINE_ unsigned operand_kind(int p_word) { return is_frame_word(p_word) ? unsigned(ADDR_STACK) : unsigned(p_word) >> ADDRESS_KIND_SHIFT; }
	static _FORCE_INLINE_ int operand_index(int p_word) { return is_frame_word(p_word) ? frame_word_index(p_word) : p_word & ADDRESS_INDEX_MASK; }
	// The frame slots' operand words of p_code, as the compiler wrote them,
	// in their made form.
	static void convert_frame_words(int *p_code, int p_size);

	// The accessors of an engine property found for one class.
	struct PropertyRecord;
	// What a call of one name on objects of one class carrying one script
	// reaches: a script function or the class's method.
	struct CallRecord;

	struct StackDebug {
		int line = 0;
		int slot = 0;
		bool added = false;
		StringName identifier;
	};

	// A suspended call: a copy of the frame and where to go on.
	struct CallState {
		ObjectID owner_id = 0;
		// Compared, never read, until the owner shows it is still there:
		// the owner's instance at that address with that serial.
		ROVozazuInstance *instance = nullptr;
		uint64_t instance_serial = 0;
		// The instance was freed while the call ran, before it yielded: it
		// cannot go on.
		bool instance_gone = false;
		Vector<uint8_t> frame_bytes;
		int stack_size = 0;
		Variant saved_self;
		int frame_size = 0;
		Ref<ROVozazu> script;
		int resume_ip = 0;
		int line = 0;
		int default_argument_index = 0;
		Variant resume_value;
	};

private:
	String _dump_operand(char p_kind, int p_word) const;

	friend class ROVozazuCompiler;
	friend class ROVozazuFunctionState;

	StringName source_path;
	mutable Variant nil_value;
	Variant *constant_data = nullptr;
	int constant_count = 0;
	const StringName *global_name_data = nullptr;
	int global_name_count = 0;
	const int *default_argument_data = nullptr;
	int default_argument_count = 0;
	const int *code_data = nullptr;
	int code_size = 0;
	int argument_count = 0;
	int stack_size = 0;
	int max_call_arguments = 0;
	// No argument declares a type: a call's arguments go into the frame as
	// they are, so a call from our own code may run inside its caller's loop.
	bool untyped_arguments = true;
	// The bytes of this function's frame when a call runs it inside its
	// caller's loop; 0 where it never runs so (typed arguments).
	size_t inline_frame_bytes = 0;
	// The bytes of this function's frame (its slots, then its argument
	// array) when a call from outside the machine's loop runs it.
	size_t frame_bytes = 0;
	// A body that runs no instruction but its return (a lone `pass`, or a
	// `return` of nothing, of a constant or of an argument, with no argument
	// typed): its calls end in a light entry, without the machine loop.
	enum ShortBody : uint8_t {
		SHORT_BODY_NONE,
		SHORT_BODY_NIL,
		SHORT_BODY_CONSTANT,
		SHORT_BODY_ARGUMENT,
	};
	ShortBody short_body = SHORT_BODY_NONE;
	// The constant or the argument a short body returns.
	int short_body_index = 0;
	int declaration_line = 0;
	bool is_static_function = false;
	int rpc_mode = 0;

	ROVozazu *class_script = nullptr;
	// The tables this function was compiled into, which own it: they stay
	// while it runs, so its class constants are those of its generation.
	const ROVozazuClassTables *class_tables = nullptr;
	StringName name;
	Vector<Variant> constants;
	Vector<StringName> global_names;
	Vector<int> default_arguments;
	Vector<int> code;
	Vector<ROVozazuDataType> argument_types;
	ROVozazuDataType return_type;
	List<StackDebug> stack_markers;

	// What a member read or write of an engine property last found for
	// each global name: reads at [name], writes at [global_name_count +
	// name]. Records are shared and never freed (rovozazu_function.cpp), so
	// any thread running the function may swap a word while others read it.
	std::atomic<const PropertyRecord *> *property_caches = nullptr;
	// Per global name, what a method call of that name last reached on an
	// object carrying one of our scripts; shared the same way.
	std::atomic<const CallRecord *> *call_caches = nullptr;
	// Per global name, the built-in type's method a call of that name last
	// ran on a value that is not an object (a record of
	// rovozazu_function.cpp's own).
	std::atomic<const void *> *builtin_call_caches = nullptr;

	// Unique per compiled function for the life of the process; suspended
	// calls keep it to find out whether their function still exists.
	uint64_t generation = 0;

	// Pairs of (code position, source line), in code order: where each
	// statement's code starts. Errors name the line without the machine
	// tracking it while running.
	Vector<int> line_table;

	// How a call of this function starts (see call): the machine's entry,
	// or _call_short for a short body. Chosen once the code is made, so a
	// call pays no test for it.
	typedef Variant (*CallEntry)(ROVozazuFunction *p_function, ROVozazuInstance *p_instance, const Variant **p_args, int p_argcount, Variant::CallError &r_err, CallState *p_state);
	CallEntry call_entry = &_call_machine;
	// The machine loop's state and handlers (rovozazu_function.cpp).
	struct Machine;
	static Variant _call_machine(ROVozazuFunction *p_function, ROVozazuInstance *p_instance, const Variant **p_args, int p_argcount, Variant::CallError &r_err, CallState *p_state);
	static Variant _call_short(ROVozazuFunction *p_function, ROVozazuInstance *p_instance, const Variant **p_args, int p_argcount, Variant::CallError &r_err, CallState *p_state);
	// short_body and the entry, from the finished code.
	void _choose_call_entry();

	void _script_error(int p_ip, const String &p_error) const;
	// A call's arguments into the first slots of r_slots where some
	// argument declares a type: each converted or checked against it.
	// False, with r_err set and no slot left made, when one does not fit.
	bool _take_typed_arguments(Variant *r_slots, const Variant **p_args, int p_argcount, Variant::CallError &r_err) const;
	// OPCODE_FORMAT_LIST's work, out of the machine's loop: r_result (null
	// on entry) gets the text, or stays null after an error reported at p_ip.
	void _format_list(int p_ip, const Variant *p_stack, const int *p_instruction, Variant &r_result) const;
	// The machine's cold and self-contained work, out of its loop (see
	// rovozazu_function.cpp).
	// A call's arguments into r_stack, its frame's first slots, and the rest
	// of its slots nil; false with r_err set where a typed one does not fit.
	bool _fill_frame(Variant *r_stack, const Variant **p_args, int p_argcount, Variant::CallError &r_err) const;
	// A call refused before its first instruction: reported, its frame
	// (p_stack, if any) let go of, and a resumed call's state left holding none.
	void _refuse_call(const String &p_error, Variant *p_stack, CallState *p_state) const;
	// A call that would run inside the machine's loop, refused as a call of
	// its own would be: too deep, or the instruction budget spent.
	void _refuse_inline_call() const;
	// Our own function that a call of global name p_name reaches on the
	// object p_base holds counted, where that carries one of our scripts:
	// the function, with r_target the object's instance; otherwise null.
	ROVozazuFunction *_own_function_on(Variant &p_base, int p_name, ROVozazuInstance *&r_target) const;
	// A call instruction's failed call of global name p_name, reported at p_ip.
	void _report_call_error(int p_ip, const Variant::CallError &p_err, int p_name, const Variant &p_base, const Variant **p_args, bool p_self_gone) const;
	// A call of our own function that does not run inside the machine's
	// loop: a C++ call on p_target, whose owner the caller's frame holds
	// counted where p_counted. True where the result went to r_dst (null:
	// dropped); otherwise it is in r_ret.
	static bool _call_own_function(ROVozazuFunction *p_function, ROVozazuInstance *p_target, bool p_counted, const Variant **p_args, int p_argcount, Variant *r_dst, Variant &r_ret, Variant::CallError &r_err);
	// A built-in type's construction, the result (or null, after an error
	// reported at p_ip) into r_dst.
	void _construct(int p_ip, Variant::Type p_type, const Variant **p_args, int p_argcount, Variant &r_dst) const;
	// A call of the base classes' function of that name (or their engine
	// class's method), the result into r_dst.
	void _call_base(ROVozazuInstance *p_instance, const StringName &p_method, const Variant **p_args, int p_argcount, Variant &r_dst, Variant::CallError &r_err) const;
	// A yield's suspended call: a copy of p_stack, this function's frame, and
	// what it needs to go on at p_resume_ip.
	Ref<ROVozazuFunctionState> _suspend(const Variant *p_stack, int p_ip, int p_resume_ip, const Variant &p_self, ROVozazuInstance *p_instance, bool p_instance_gone, int p_default_argument_index);
	// Whether p_value is an instance of the class p_type holds: false where
	// p_type is no class (r_is_instance is then false).
	static bool _is_instance_of(const Variant &p_value, const Variant &p_type, bool &r_is_instance);
	void _make_caches();
	static inline bool _reaches_self_function(const CallRecord *p_record, ROVozazuInstance *p_instance);
	static const CallRecord *_find_call_record(std::atomic<const CallRecord *> &r_cache, Object *p_object, ROVozazuInstance *p_target, const StringName &p_method);
	static void _call_method(std::atomic<const CallRecord *> &r_cache, std::atomic<const void *> &r_builtin_cache, ROVozazuInstance *p_instance, int p_base_kind, Variant &p_base, const StringName &p_method, const Variant **p_args, int p_argcount, bool p_want_result, Variant &r_ret, Variant::CallError &r_err);
	static const PropertyRecord *_find_property_record(const StringName &p_class, const StringName &p_property, bool p_for_get);
	bool _get_property(Object *p_owner, int p_name, Variant &r_value) const;
	bool _set_property(Object *p_owner, int p_name, const Variant &p_value, bool *r_valid) const;

public:
	_FORCE_INLINE_ bool is_static() const { return is_static_function; }
	const int *get_code() const { return code_data; }
	int get_code_size() const { return code_size; }
	Variant get_constant(int p_idx) const;
	StringName get_global_name(int p_idx) const;
	StringName get_name() const { return name; }
	int get_max_stack_size() const { return stack_size; }
	int get_default_argument_count() const { return default_argument_count; }
	int get_default_argument_addr(int p_idx) const;
	ROVozazuDataType get_return_type() const { return return_type; }
	ROVozazuDataType get_argument_type(int p_idx) const;
	int get_argument_count() const { return argument_count; }
	ROVozazu *get_script() const { return class_script; }
	StringName get_source() const { return source_path; }
	int get_rpc_mode() const { return rpc_mode; }

	// The local variables in scope at a line, with their frame slots, in
	// the order they came into scope. Empty unless a script debugger existed
	// when the function was compiled.
	void debug_get_stack_member_state(int p_line, List<Pair<StringName, int>> *r_stackvars) const;
	// Run by a line instruction: steps and breakpoints stop here. True when
	// the debugger was entered.
	bool debug_line_hook(int p_line) const;

	// Whether a function of that generation is still alive (and not let go
	// of by retire).
	static bool is_alive(uint64_t p_generation);
	// Lets go of functions a recompilation or a freed script no longer
	// names, and of the inner classes it dropped: at once where no thread
	// runs a script call, else once every thread running one now has left
	// its outermost call, as frames there may still run the old code. A
	// suspended call of one of them is refused from now on.
	// A class's tables let go of (p_tables, may be null) go the same way,
	// after the functions.
	static void retire(const Vector<ROVozazuFunction *> &p_functions, const Vector<Ref<ROVozazu>> &p_scripts, ROVozazuClassTables *p_tables = nullptr);
	// While alive, this thread counts as running a script call: what a
	// retire lets go of meanwhile stays until it ends. For readers of a
	// class's tables outside any call (an engine call by name on another
	// thread than the one that reloads, before the call starts).
	class ReadScope {
	public:
		ReadScope();
		~ReadScope();
		ReadScope(const ReadScope &) = delete;
		ReadScope &operator=(const ReadScope &) = delete;
	};
	// Functions let go of that running calls still keep.
	static int get_retired_count();
	// Told by an instance as it goes: a script call running on this thread
	// may be one of its functions, so the script (and with it the code being
	// run) is kept until the outermost call ends.
	static void instance_freeing(const Ref<ROVozazu> &p_script);
	// The source line of the statement whose code holds a position.
	int get_line_at(int p_ip) const;
	// The call instructions running on this thread, innermost first: each
	// one's function and source line.
	static Vector<Pair<const ROVozazuFunction *, int>> get_running_call_sites();

	// Script calls one thread may have running at once
	// ("debug/settings/rovozazu/max_call_stack"); a deeper call is refused
	// with a stack overflow error.
	static int max_call_depth;
	// Loop rounds and calls this thread may still run; negative: no bound.
	// Harnesses that run untrusted code (the fuzz target) set it; a call
	// that spends the last one ends with an error.
	static thread_local int64_t instruction_budget;
	// Called before any script's functions are replaced or freed: the call
	// records made so far are not used again.
	static void scripts_recompiling();

	Variant call(ROVozazuInstance *p_instance, const Variant **p_args, int p_argcount, Variant::CallError &r_err, CallState *p_state = nullptr) {
		return call_entry(this, p_instance, p_args, p_argcount, r_err, p_state);
	}

	ROVozazuFunction();
	~ROVozazuFunction();
};

// What a yielding call hands back: resume() continues the call, and a
// signal connected by yield(object, "signal") resumes it too.
class ROVozazuFunctionState : public Reference {
	TDCLASS(ROVozazuFunctionState, Reference);

	friend class ROVozazuFunction;
	ROVozazuFunction *function = nullptr;
	// The generation of function when the call was suspended.
	uint64_t function_generation = 0;
	ROVozazuFunction::CallState call_state;
	Ref<ROVozazuFunctionState> chain_head;
	// The function's name, for the errors of a call that cannot go on
	// (the function itself may be gone by then).
	StringName function_name;
	// The call is running: a resume from inside it would run the frame it
	// runs on a second time.
	bool running = false;

	Variant _signal_callback(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	// Runs the call on from where it yielded, the refusals checked first.
	Variant _resume(const Variant &p_arg, Variant::CallError &r_err);
	// The object whose instance the call ran on was freed: a resume answers
	// nil and leaves the state as it is.
	bool _owner_gone() const;
	// The call cannot go on: reported, and all it held let go of.
	void _refuse();
	// The call will never go on: it lets go of all it held, and so does
	// every call waiting for it to complete, one after the other rather than
	// nested, however long the chain of waiters.
	void _let_go();
	// One state's part of _let_go.
	void _let_go_of_own();
	// Disconnects all that waits on the chain's first state to complete.
	static void _drop_waiters(ROVozazuFunctionState *p_head);
	void _finish(const Variant &p_result);

protected:
	static void _bind_methods();

public:
	// The function and the instance it ran on both still exist.
	bool is_valid(bool p_extended_check = false) const;
	// Told when a connection to _signal_callback of the state with that id
	// went without its signal (ConnectionLoss). A call that waited on it and
	// no other can never go on: it lets go, without a report. A resume by
	// hand later is refused as for a used state.
	static void connection_lost(ObjectID p_state);
	Variant resume(const Variant &p_arg = Variant());

	ROVozazuFunctionState();
	~ROVozazuFunctionState() override;
};
