#include "modules/rovozazu/rovozazu_function.h"

#include "core/call_failure.h"
#include "core/class_db.h"
#include "core/connection_loss.h"
#include "core/core_string_names.h"
#include "core/in_turn.h"
#include "core/near_name.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/project_run_warnings.h"
#include "core/script_debugger.h"
#include "core/set.h"
#include "core/sort_array.h"
#include "core/variant_call.h"
#include "core/variant_format_args.h"
#include "core/variant_internal.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_error_texts.h"
#include "modules/rovozazu/rovozazu_functions.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "modules/rovozazu/rovozazu_native_class.h"

#include <alloca.h>

#include <limits>
#include <memory>
#include <mutex>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

// --- Function records ---

namespace {

// Live compiled functions by generation, so a suspended call can tell
// whether the function it points at was freed by a recompilation.
std::mutex generation_mutex;
Set<uint64_t> live_generations;
uint64_t last_generation = 0;

// Script calls on this thread right now (the frames are on its stack).
thread_local int call_depth = 0;
// Instances whose owner let go of them on this thread so far (see
// instance_freeing): a machine loop that checked its record of a call on
// self when the count stood where it stands now knows that no instance of
// this thread, its own among them, was let go since.
thread_local uint32_t instances_let_go = 0;
// Scripts whose instance went while a script call ran on this thread, kept
// until the outermost call ends (see instance_freeing).
thread_local Vector<Ref<ROVozazu>> *kept_scripts = nullptr;
// Where the outermost script call of this thread keeps its frame: script
// calls may use so many bytes of stack below it. The main thread has
// megabytes; engine threads have 256 KiB (drivers/unix/thread_posix.cpp), so
// they get a budget well inside that. The budget holds whatever a frame
// costs in the build (sanitizers make frames many times larger).
const size_t MAIN_THREAD_SCRIPT_STACK = 4 * 1024 * 1024;
const size_t OTHER_THREAD_SCRIPT_STACK = 160 * 1024;
thread_local const char *stack_origin = nullptr;
// Until a main thread is named every thread is taken for it, so a thread
// starts with the main thread's budget, as found under no main thread.
thread_local size_t stack_budget = MAIN_THREAD_SCRIPT_STACK;
// The main thread's id when this thread's budget was found: the budget
// holds while the main thread stays the one it was found under.
thread_local Thread::ID stack_budget_main_id = 0;
// The reference-counted object that a running call on this thread already
// holds as its self: a nested call on the same object needs no count of its
// own, since the outer call keeps the object alive until the nested returns.
thread_local Object *held_self = nullptr;
// The reference-counted object a call instruction is calling a method on,
// when the caller's own frame holds it counted: the callee may then skip its
// own count, since only the caller writes its frame. Consumed by the next
// call that starts.
thread_local Object *held_by_caller = nullptr;

// A call instruction running on this thread, so that what it calls can name
// the script line that asked (a missing node's report does). Each lives in
// its instruction's handler, linked to the one running around it.
struct CallSite {
	const ROVozazuFunction *function;
	// The call instruction, in the function's code.
	const int *pc;
	const CallSite *outer;
};
thread_local const CallSite *innermost_call_site = nullptr;

// A call of one of our own functions on self runs inside its caller's
// machine loop, without a C++ call, an argument array or a second prologue:
// the callee shares the caller's instance, self and script, so only its
// frame is new. Frames are carved from an area that the C++ call running
// the loop keeps on the thread's stack, each after this record of where its
// caller goes on. The record also holds the caller's call site, so the
// debugger and reports see the same chain as for a call of its own.
//
// The record is what the caller cannot rebuild: its call site (which is also
// its function and, past the call instruction, where it goes on), its frame
// (whose argument array follows its slots) and where the result goes. The area's top before the
// frame was carved is the frame's own address. No default-argument index
// is kept: only a function's first instruction reads it, and works it out
// from the count of the call instruction the record names.
struct InlineFrame {
	CallSite site;
	Variant *stack;
	// Where the result goes; null when the caller drops it.
	Variant *dst;
	InlineFrame *outer;
};

// A frame's self and what goes with it: the loop's own, or, for a call run
// inside the loop on another object, the callee's, which waits in the area
// just ahead of the callee's frame record (see ForeignCallSave). The loop
// reaches the one in use through a pointer, so a call on another object
// switches the pointer rather than saving and restoring each value.
struct SelfState {
	// Made on first use (see make_self) from pending_self and
	// pending_self_id while self_pending.
	Variant self;
	ROVozazu *script;
	Object *pending_self;
	ObjectID pending_self_id;
	// The loop keeps its instance and its last checked record of a call on
	// self at hand; the caller's wait here while a call on another object
	// runs.
	ROVozazuInstance *instance;
	const ROVozazuFunction::CallRecord *self_record;
	bool self_pending;
	// Whether the instance this frame runs on was freed while it ran.
	bool instance_gone;
};

// A call of our own function on another object carrying one of our scripts
// runs inside the loop too, where the caller's frame holds a count of the
// object: the count keeps it alive, as it lets a C++ call of its own go
// without one. Its instance, self and script replace the caller's, which
// wait in the caller's own state until it returns; the callee's state is
// carved just ahead of its frame record.
// The callee's frame starts a chain of inline frames of its own (the
// caller's hangs from its record), so the calls on self inside it return
// the common way, and only the callee's own return looks here.
struct ForeignCallSave {
	// The callee's frame record, which this record is ahead of.
	InlineFrame *frame;
	ForeignCallSave *outer;
	// The caller's state, which the loop goes back to when the callee returns.
	SelfState *caller;
	// The callee's instance, held until the callee returns (as a call of its
	// own would hold it).
	ROVozazuInstance *held;
	SelfState callee;
};
static_assert(sizeof(ForeignCallSave) % alignof(Variant) == 0, "the frame record that follows, and so its slots, stay aligned");
static_assert(sizeof(InlineFrame) % alignof(Variant) == 0, "a frame's slots follow its record aligned");

// The area one C++ call keeps for the frames of the calls it runs inside
// its loop: a few dozen frames of a typical function. A call that does not
// fit runs as a C++ call of its own, which makes an area of its own, so the
// area bounds no depth; it only bounds how much stack one call holds.
const size_t INLINE_AREA_BYTES = 16 * 1024;

} // namespace

Vector<Pair<const ROVozazuFunction *, int>> ROVozazuFunction::get_running_call_sites() {
	Vector<Pair<const ROVozazuFunction *, int>> sites;
	for (const CallSite *site = innermost_call_site; site; site = site->outer) {
		sites.push_back(Pair<const ROVozazuFunction *, int>(site->function, site->function->get_line_at(int(site->pc - site->function->get_code()))));
	}
	return sites;
}

int ROVozazuFunction::max_call_depth = 1024;

// The common binary operators the frame-only opcodes make, in those
// opcodes' order: OPCODE_ADD_SLOTS + FRAME_X is the X one, and likewise
// from OPCODE_ADD_SLOT_CONSTANT. The operators' shared bodies below are
// templates on them; the comparisons come last, from FRAME_EQUAL.
enum FrameOperator {
	FRAME_ADD,
	FRAME_SUBTRACT,
	FRAME_MULTIPLY,
	FRAME_DIVIDE,
	FRAME_MODULE,
	FRAME_EQUAL,
	FRAME_NOT_EQUAL,
	FRAME_LESS,
	FRAME_LESS_EQUAL,
	FRAME_GREATER,
	FRAME_GREATER_EQUAL,
};

// The compiled-function format fixes the numbers of the first forty; the
// short forms are reached by offsets from their families' first members.
static_assert(ROVozazuFunction::OPCODE_CALL_BASE == 25 && ROVozazuFunction::OPCODE_END == 39, "the format's opcode numbers");
static_assert(FRAME_GREATER_EQUAL == ROVozazuFunction::OPCODE_GREATER_EQUAL_SLOTS - ROVozazuFunction::OPCODE_ADD_SLOTS, "the frame-slot operators in the operators' order");
static_assert(FRAME_GREATER_EQUAL == ROVozazuFunction::OPCODE_GREATER_EQUAL_SLOT_CONSTANT - ROVozazuFunction::OPCODE_ADD_SLOT_CONSTANT, "the slot-and-constant operators in the operators' order");


ROVozazuFunction::Opcode ROVozazuFunction::frame_operator_opcode(Variant::Operator p_op, bool p_constant_right) {
	const Opcode first = p_constant_right ? OPCODE_ADD_SLOT_CONSTANT : OPCODE_ADD_SLOTS;
	switch (p_op) {
		case Variant::OP_ADD:
			return Opcode(first + FRAME_ADD);
		case Variant::OP_SUBTRACT:
			return Opcode(first + FRAME_SUBTRACT);
		case Variant::OP_MULTIPLY:
			return Opcode(first + FRAME_MULTIPLY);
		case Variant::OP_DIVIDE:
			return Opcode(first + FRAME_DIVIDE);
		case Variant::OP_MODULE:
			return Opcode(first + FRAME_MODULE);
		case Variant::OP_EQUAL:
			return Opcode(first + FRAME_EQUAL);
		case Variant::OP_NOT_EQUAL:
			return Opcode(first + FRAME_NOT_EQUAL);
		case Variant::OP_LESS:
			return Opcode(first + FRAME_LESS);
		case Variant::OP_LESS_EQUAL:
			return Opcode(first + FRAME_LESS_EQUAL);
		case Variant::OP_GREATER:
			return Opcode(first + FRAME_GREATER);
		case Variant::OP_GREATER_EQUAL:
			return Opcode(first + FRAME_GREATER_EQUAL);
		default:
			return OPCODE_OPERATOR;
	}
}

thread_local int64_t ROVozazuFunction::instruction_budget = -1;

ROVozazuFunction::ROVozazuFunction() {
	name = "<anonymous>";
	std::lock_guard<std::mutex> lock(generation_mutex);
	generation = ++last_generation;
	live_generations.insert(generation);
}

ROVozazuFunction::~ROVozazuFunction() {
	if (property_caches) {
		memdelete_arr(property_caches);
	}
	if (call_caches) {
		memdelete_arr(call_caches);
		memdelete_arr(builtin_call_caches);
	}
	std::lock_guard<std::mutex> lock(generation_mutex);
	live_generations.erase(generation);
}

namespace {
extern const ROVozazuFunction::PropertyRecord no_property_record;
} // namespace

void ROVozazuFunction::_make_caches() {
	// Frames are carved one after another, so each one's length is rounded
	// to a variant's alignment: an odd count of 4-byte argument pointers
	// would leave the next frame's slots misaligned on 32-bit targets.
	frame_bytes = sizeof(Variant) * stack_size + sizeof(const Variant *) * max_call_arguments;
	const size_t inline_bytes = sizeof(InlineFrame) + frame_bytes;
	inline_frame_bytes = untyped_arguments && code.size() ? (inline_bytes + alignof(Variant) - 1) / alignof(Variant) * alignof(Variant) : 0;
	if (global_name_count) {
		property_caches = memnew_arr(std::atomic<const PropertyRecord *>, 2 * global_name_count);
		for (int i = 0; i < 2 * global_name_count; i++) {
			property_caches[i].store(&no_property_record, std::memory_order_relaxed);
		}
		call_caches = memnew_arr(std::atomic<const CallRecord *>, global_name_count);
		builtin_call_caches = memnew_arr(std::atomic<const void *>, global_name_count);
		for (int i = 0; i < global_name_count; i++) {
			call_caches[i].store(nullptr, std::memory_order_relaxed);
			builtin_call_caches[i].store(nullptr, std::memory_order_relaxed);
		}
	}
}

bool ROVozazuFunction::is_alive(uint64_t p_generation) {
	std::lock_guard<std::mutex> lock(generation_mutex);
	return live_generations.has(p_generation);
}

// --- Code let go of while calls may run it ---
//
// A reload frees the functions it replaces, and a function may be running
// (it reloaded its own script, a function it called did, or another thread
// reloads while it runs). Each thread publishes the retirement epoch in which
// its outermost script call began; retired code is freed once no thread runs
// a call begun in its epoch or before. One store an outermost call, none for
// the calls nested in it.

namespace {

struct CallEpochSlot {
	// The epoch the thread's outermost call began in; 0 while it runs none.
	std::atomic<uint64_t> epoch{ 0 };
	CallEpochSlot *next = nullptr;
};

struct RetiredCode {
	uint64_t epoch = 0;
	Vector<ROVozazuFunction *> functions;
	Vector<Ref<ROVozazu>> scripts;
	ROVozazuClassTables *tables = nullptr;
	RetiredCode *next = nullptr;
};

// Both lists guarded by retire_mutex; plain pointers, so nothing is torn
// down at exit under a thread still running.
std::mutex retire_mutex;
CallEpochSlot *epoch_slots = nullptr;
RetiredCode *retired_code = nullptr;
int retired_functions = 0;
std::atomic<uint64_t> retire_epoch{ 1 };
std::atomic<int> retired_pending{ 0 };

struct ThreadEpochSlot {
	CallEpochSlot slot;
	ThreadEpochSlot() {
		std::lock_guard<std::mutex> lock(retire_mutex);
		slot.next = epoch_slots;
		epoch_slots = &slot;
	}
	~ThreadEpochSlot() {
		std::lock_guard<std::mutex> lock(retire_mutex);
		for (CallEpochSlot **s = &epoch_slots; *s; s = &(*s)->next) {
			if (*s == &slot) {
				*s = slot.next;
				break;
			}
		}
	}
};
thread_local ThreadEpochSlot thread_epoch_slot;
// Outermost calls nested in the thread's outermost one (a call the release
// of a frame's values runs, after call_depth went back to 0).
thread_local int epoch_nesting = 0;

// Frees the retired code no running call can reach, outside the lock: its
// release may run scripts that retire more.
void reclaim_retired_code() {
	RetiredCode *freeable = nullptr;
	{
		std::lock_guard<std::mutex> lock(retire_mutex);
		uint64_t oldest = UINT64_MAX;
		for (CallEpochSlot *s = epoch_slots; s; s = s->next) {
			const uint64_t e = s->epoch.load(std::memory_order_seq_cst);
			if (e && e < oldest) {
				oldest = e;
			}
		}
		for (RetiredCode **r = &retired_code; *r;) {
			if ((*r)->epoch < oldest) {
				RetiredCode *done = *r;
				*r = done->next;
				done->next = freeable;
				freeable = done;
				retired_functions -= done->functions.size();
				retired_pending.fetch_sub(1, std::memory_order_relaxed);
			} else {
				r = &(*r)->next;
			}
		}
	}
	while (freeable) {
		RetiredCode *done = freeable;
		freeable = done->next;
		for (int i = 0; i < done->functions.size(); i++) {
			memdelete(done->functions[i]);
		}
		if (done->tables) {
			memdelete(done->tables);
		}
		memdelete(done);
	}
}

_FORCE_INLINE_ void enter_call_epoch() {
	if (epoch_nesting++ == 0) {
		// Published before the call reads any code: a retire that misses it
		// began after this, so the code it lets go of is not this call's.
		thread_epoch_slot.slot.epoch.store(retire_epoch.load(std::memory_order_seq_cst), std::memory_order_seq_cst);
	}
}

_FORCE_INLINE_ void leave_call_epoch() {
	if (--epoch_nesting == 0) {
		thread_epoch_slot.slot.epoch.store(0, std::memory_order_seq_cst);
		if (unlikely(retired_pending.load(std::memory_order_relaxed) != 0)) {
			reclaim_retired_code();
		}
	}
}

} // namespace

void ROVozazuFunction::retire(const Vector<ROVozazuFunction *> &p_functions, const Vector<Ref<ROVozazu>> &p_scripts, ROVozazuClassTables *p_tables) {
	if (p_functions.empty() && p_scripts.empty() && !p_tables) {
		return;
	}
	{
		std::lock_guard<std::mutex> lock(generation_mutex);
		for (int i = 0; i < p_functions.size(); i++) {
			live_generations.erase(p_functions[i]->generation);
		}
	}
	RetiredCode *code = memnew(RetiredCode);
	code->functions = p_functions;
	code->scripts = p_scripts;
	code->tables = p_tables;
	{
		std::lock_guard<std::mutex> lock(retire_mutex);
		code->epoch = retire_epoch.fetch_add(1, std::memory_order_seq_cst);
		code->next = retired_code;
		retired_code = code;
		retired_functions += p_functions.size();
		retired_pending.fetch_add(1, std::memory_order_relaxed);
	}
	reclaim_retired_code();
}

ROVozazuFunction::ReadScope::ReadScope() {
	enter_call_epoch();
}

ROVozazuFunction::ReadScope::~ReadScope() {
	leave_call_epoch();
}

int ROVozazuFunction::get_retired_count() {
	std::lock_guard<std::mutex> lock(retire_mutex);
	return retired_functions;
}

void ROVozazuFunction::instance_freeing(const Ref<ROVozazu> &p_script) {
	instances_let_go++;
	if (call_depth > 0 && p_script.is_valid()) {
		if (!kept_scripts) {
			kept_scripts = memnew(Vector<Ref<ROVozazu>>);
		}
		kept_scripts->push_back(p_script);
	}
}

// The outermost call ended: the scripts it kept may go. Released one by one
// outside the list, as freeing one may free instances that add to it.
static void _release_kept_scripts() {
	while (kept_scripts) {
		Vector<Ref<ROVozazu>> *kept = kept_scripts;
		kept_scripts = nullptr;
		memdelete(kept);
	}
}

bool ROVozazuFunction::_take_typed_arguments(Variant *r_slots, const Variant **p_args, int p_argcount, Variant::CallError &r_err) const {
	const ROVozazuDataType *types = argument_types.ptr();
	for (int i = 0; i < p_argcount; i++) {
		const ROVozazuDataType &t = types[i];
		if (!t.has_type) {
			VariantInternal::copy_construct(&r_slots[i], *p_args[i]);
		} else if (t.is_type(*p_args[i], true)) {
			if (t.kind == ROVozazuDataType::BUILTIN && p_args[i]->get_type() != t.builtin_type) {
				memnew_placement(&r_slots[i], Variant(Variant::construct(t.builtin_type, &p_args[i], 1, r_err)));
			} else {
				memnew_placement(&r_slots[i], Variant(*p_args[i]));
			}
		} else if (t.is_type(Variant(), true)) {
			memnew_placement(&r_slots[i], Variant());
		} else {
			r_err.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
			r_err.argument = i;
			r_err.expected = t.kind == ROVozazuDataType::BUILTIN ? t.builtin_type : Variant::OBJECT;
			for (int j = 0; j < i; j++) {
				r_slots[j].~Variant();
			}
			return false;
		}
	}
	return true;
}

// This thread's budget of script stack. Before start-up names its main
// thread, the caller is taken for it; once named, the budget is the main
// thread's only on the main thread.
static _NO_INLINE_ void _find_stack_budget() {
	stack_budget = Thread::get_main_id() == 0 || Thread::get_caller_id() == Thread::get_main_id() ? MAIN_THREAD_SCRIPT_STACK : OTHER_THREAD_SCRIPT_STACK;
	stack_budget_main_id = Thread::get_main_id();
}

// Whether a call may start as the outermost script call of its thread
// without the check out of line: none runs and the thread's budget holds
// (one test of one word), and calls are allowed at all.
static _FORCE_INLINE_ bool _plain_outermost_call() {
	return likely((uint64_t(call_depth) | (stack_budget_main_id ^ Thread::get_main_id())) == 0) && likely(ROVozazuFunction::max_call_depth > 0);
}

// Recursion is bounded: every script call keeps its frame on this thread's
// stack. Whether a call whose frame starts at p_here may run. The outermost
// script call of the thread, fresh or resumed, marks where the budget counts
// from: a call resumed by a signal of the main loop is not measured from
// where an earlier, finished call stood (a handler run deep in drawing).
// Out of line, as the machine loop's registers want, and saving none itself.
static _NO_INLINE_ bool _stack_left(const char *p_here) {
	if (call_depth == 0) {
		stack_origin = p_here;
		if (unlikely(stack_budget_main_id != Thread::get_main_id())) {
			_find_stack_budget();
		}
	}
	return call_depth < ROVozazuFunction::max_call_depth && size_t(stack_origin - p_here) <= stack_budget;
}

// --- Engine properties of the instance's owner ---

// A member read or write of an engine property (`position`, `rotation`)
// would find the property's accessors by name on every run: a walk up the
// class chain with a hash look-up per level. Instead each function keeps, per
// name, the record of what the last access found and for which class; an
// access on an object of that class goes straight to the accessors.
//
// One record per (class, property, read or write), made on first need and
// never freed: they are bounded by the registry, whose accessors live as long
// as it does (classes are not re-registered while scripts run). Since a
// record never changes or goes away, a function's cache word is one atomic
// pointer that any thread may swap while others read it. Plain std
// containers, never destroyed, so the table outlives every script and the
// engine's allocator alike.
struct ROVozazuFunction::PropertyRecord {
	const void *class_key;
	const ClassDB::PropertySetGet *accessors;
	// The getter (of a read's record) or setter (of a write's) where it is a
	// plain bound method taking no index: the machine calls it in place.
	MethodBind *plain;
	// Where plain's native value is one a variant of this type holds as
	// the method's pointer call exchanges it (a 2D vector, a float as a
	// double, an integer as 64 bits, a bool as one byte), the machine makes
	// that call instead of the one with variants; NIL where it is not.
	Variant::Type plain_type;
	// class_key where plain is set, else an address no class key is: the
	// machine's fast roads test class and method with one comparison.
	const void *plain_class_key;
};

namespace {
// What an engine property's cache holds before its first access: no class
// matches it, so the machine's fast roads need no test for an empty cache.
const ROVozazuFunction::PropertyRecord no_property_record = { nullptr, nullptr, nullptr, Variant::NIL, &no_property_record };
} // namespace

namespace {

// Records shared by every function's caches: made once per key under a
// lock, then never changed or freed, so a cache word may point at one while
// another thread swaps it. Plain std containers, never destroyed, so a table
// outlives every script and the engine's allocator alike.
template <class Key, class Record, class Hash>
class SharedRecords {
	std::mutex mutex;
	std::unordered_map<Key, std::unique_ptr<Record>, Hash> *records = nullptr;

public:
	const Record *get(const Key &p_key, const Record &p_value) {
		std::lock_guard<std::mutex> lock(mutex);
		if (!records) {
			records = new std::unordered_map<Key, std::unique_ptr<Record>, Hash>();
		}
		std::unique_ptr<Record> &made = (*records)[p_key];
		if (!made) {
			made.reset(new Record(p_value));
		}
		return made.get();
	}
};

// Keys of up to four words.
struct RecordKey {
	const void *words[3];
	uint64_t number;
	bool operator==(const RecordKey &p_other) const {
		return words[0] == p_other.words[0] && words[1] == p_other.words[1] && words[2] == p_other.words[2] && number == p_other.number;
	}
};

struct RecordKeyHash {
	size_t operator()(const RecordKey &p_key) const {
		const std::hash<const void *> h;
		return ((h(p_key.words[0]) * 31 + h(p_key.words[1])) * 31 + h(p_key.words[2])) * 31 + size_t(p_key.number);
	}
};

SharedRecords<RecordKey, ROVozazuFunction::PropertyRecord, RecordKeyHash> property_records;

} // namespace

// The type of a plain accessor's value where its pointer call serves, found
// from the bind's own class: the typed binding of exactly that signature,
// whose pointer call converts nothing a variant would convert differently.
// A setter taking a float gets a variant's integer through call(), which
// converts it; any other binding, or a signature not listed, gives NIL.
template <class T>
using PlainGetterBind = MethodBindT<T (Object::*)() const, T>;

template <class T>
using PlainSetterArg = std::conditional_t<std::is_class<T>::value, const T &, T>;

template <class T>
using PlainSetterBind = MethodBindT<void (Object::*)(PlainSetterArg<T>), void, PlainSetterArg<T>>;

template <class T>
static bool _binds_getter_of(const MethodBind *p_bind) {
	return typeid(*p_bind) == typeid(PlainGetterBind<T>);
}

template <class T>
static bool _binds_setter_of(const MethodBind *p_bind) {
	return typeid(*p_bind) == typeid(PlainSetterBind<T>);
}

// The bound member of a plain accessor whose binding is of exactly the
// class its record's type was found from, called without the virtual
// ptrcall and its conversions through untyped pointers: the machine's
// commonest calls out.
template <class T>
static _FORCE_INLINE_ T _call_getter(const MethodBind *p_bind, const Object *p_owner) {
	// Held as the binding's own call holds it.
	const Object::CallOutScope call_out(const_cast<Object *>(p_owner));
	return (p_owner->*static_cast<const PlainGetterBind<T> *>(p_bind)->get_method())();
}

template <class T>
static _FORCE_INLINE_ void _call_setter(const MethodBind *p_bind, Object *p_owner, PlainSetterArg<T> p_value) {
	const Object::CallOutScope call_out(p_owner);
	(p_owner->*static_cast<const PlainSetterBind<T> *>(p_bind)->get_method())(p_value);
}

static Variant::Type _plain_accessor_type(const MethodBind *p_bind, bool p_getter) {
	if (!p_bind) {
		return Variant::NIL;
	}
	if (p_getter ? _binds_getter_of<Vector2>(p_bind) : _binds_setter_of<Vector2>(p_bind)) {
		return Variant::VECTOR2;
	}
	if (p_getter ? _binds_getter_of<float>(p_bind) : _binds_setter_of<float>(p_bind)) {
		return Variant::REAL;
	}
	if (p_getter ? _binds_getter_of<int>(p_bind) : _binds_setter_of<int>(p_bind)) {
		return Variant::INT;
	}
	if (p_getter ? _binds_getter_of<bool>(p_bind) : _binds_setter_of<bool>(p_bind)) {
		return Variant::BOOL;
	}
	return Variant::NIL;
}

// The record for a property on objects of a class, or null where the
// registry has no accessors for it (the caller then asks by name, which
// also words the error).
const ROVozazuFunction::PropertyRecord *ROVozazuFunction::_find_property_record(const StringName &p_class, const StringName &p_property, bool p_for_get) {
	const ClassDB::PropertySetGet *accessors = ClassDB::get_property_accessors(p_class, p_property, p_for_get);
	if (!accessors) {
		return nullptr;
	}
	const RecordKey key = { { p_class.data_unique_pointer(), p_property.data_unique_pointer(), nullptr }, p_for_get };
	MethodBind *plain = accessors->index < 0 ? (p_for_get ? accessors->_getptr : accessors->_setptr) : nullptr;
	return property_records.get(key, PropertyRecord{ p_class.data_unique_pointer(), accessors, plain, _plain_accessor_type(plain, p_for_get), plain ? p_class.data_unique_pointer() : &no_property_record });
}

// A plain getter's value by its pointer call into r_value, which holds
// nothing to release; false where the record's getter has no such call.
static _FORCE_INLINE_ bool _get_through_pointer(const ROVozazuFunction::PropertyRecord &p_record, Object *p_owner, Variant &r_value) {
	// Tested in order of how often game code reads them: a chain of
	// compares costs a 2D vector one test where a jump table costs all of
	// them an indirect jump.
	const Variant::Type type = p_record.plain_type;
	if (type == Variant::VECTOR2) {
		VariantInternal::set_vector2_in_place(r_value, _call_getter<Vector2>(p_record.plain, p_owner));
		return true;
	}
	if (type == Variant::REAL) {
		VariantInternal::set_real_over_plain(r_value, double(_call_getter<float>(p_record.plain, p_owner)));
		return true;
	}
	if (type == Variant::INT) {
		VariantInternal::set_int_over_plain(r_value, int64_t(_call_getter<int>(p_record.plain, p_owner)));
		return true;
	}
	if (type == Variant::BOOL) {
		VariantInternal::set_bool_over_plain(r_value, _call_getter<bool>(p_record.plain, p_owner));
		return true;
	}
	return false;
}

// p_value to a plain setter by its pointer call, where the value is of the
// setter's own type; false leaves it to call(), which converts or refuses.
static _FORCE_INLINE_ bool _set_through_pointer(const ROVozazuFunction::PropertyRecord &p_record, Object *p_owner, const Variant &p_value) {
	const Variant::Type type = p_record.plain_type;
	if (p_value.get_type() != type) {
		return false;
	}
	// In the getter's order, for the same reason.
	if (type == Variant::VECTOR2) {
		_call_setter<Vector2>(p_record.plain, p_owner, VariantInternal::get<Vector2>(p_value));
		return true;
	}
	if (type == Variant::REAL) {
		_call_setter<float>(p_record.plain, p_owner, float(VariantInternal::get_real(p_value)));
		return true;
	}
	if (type == Variant::INT) {
		_call_setter<int>(p_record.plain, p_owner, int(VariantInternal::get_int(p_value)));
		return true;
	}
	if (type == Variant::BOOL) {
		_call_setter<bool>(p_record.plain, p_owner, VariantInternal::get_bool(p_value));
		return true;
	}
	return false;
}

// Out of line, like the other slow roads, so that the machine's frame
// stays small. False where the owner has no such property.
bool ROVozazuFunction::_get_property(Object *p_owner, int p_name, Variant &r_value) const {
	const StringName &class_name = p_owner->get_class_name();
	std::atomic<const PropertyRecord *> &cache = property_caches[p_name];
	const PropertyRecord *record = cache.load(std::memory_order_acquire);
	if (unlikely(record == &no_property_record || record->class_key != class_name.data_unique_pointer())) {
		record = _find_property_record(class_name, global_name_data[p_name], true);
		if (!record) {
			return ClassDB::get_property(p_owner, global_name_data[p_name], r_value);
		}
		cache.store(record, std::memory_order_release);
	}
	const ClassDB::PropertySetGet &accessors = *record->accessors;
	if (VariantInternal::holds_plain(r_value) && _get_through_pointer(*record, p_owner, r_value)) {
		return true;
	}
	if (likely(accessors._getptr && accessors.index < 0)) {
		Variant::CallError ce;
		if (VariantInternal::takes_vector2_in_place(r_value)) {
			// Nothing to release: the getter's result is made in the slot
			// itself rather than moved there from a temporary.
			memnew_placement(&r_value, Variant(accessors._getptr->call(p_owner, nullptr, 0, ce)));
		} else {
			Variant value = accessors._getptr->call(p_owner, nullptr, 0, ce);
			VariantInternal::move_over(r_value, value);
		}
	} else {
		ClassDB::get_property_through(p_owner, accessors, r_value);
	}
	return true;
}

bool ROVozazuFunction::_set_property(Object *p_owner, int p_name, const Variant &p_value, bool *r_valid) const {
	const StringName &class_name = p_owner->get_class_name();
	std::atomic<const PropertyRecord *> &cache = property_caches[global_name_count + p_name];
	const PropertyRecord *record = cache.load(std::memory_order_acquire);
	if (unlikely(record == &no_property_record || record->class_key != class_name.data_unique_pointer())) {
		record = _find_property_record(class_name, global_name_data[p_name], false);
		if (!record) {
			return ClassDB::set_property(p_owner, global_name_data[p_name], p_value, r_valid);
		}
		cache.store(record, std::memory_order_release);
	}
	const ClassDB::PropertySetGet &accessors = *record->accessors;
	if (_set_through_pointer(*record, p_owner, p_value)) {
		if (r_valid) {
			*r_valid = true;
		}
		return true;
	}
	if (likely(accessors._setptr && accessors.index < 0 && accessors.takes_as_is(p_value))) {
		// A plain bound setter, called as the registry would call it.
		const Variant *arg = &p_value;
		Variant::CallError ce;
		accessors._setptr->call(p_owner, &arg, 1, ce);
		if (r_valid) {
			*r_valid = ce.error == Variant::CallError::CALL_OK;
		}
		return true;
	}
	ClassDB::set_property_through(p_owner, accessors, p_value, r_valid);
	return true;
}

// The commonest member accesses, a plain getter or setter of the owner's
// class (as the instance keeps it) whose record the name's cache holds,
// made in the machine's loop without the call out of it; false leaves the
// access to _get_property or _set_property (a miss, another class, an
// indexed property, or a read into a slot holding something to release).
static _FORCE_INLINE_ bool _get_plain_property(const std::atomic<const ROVozazuFunction::PropertyRecord *> &p_cache, Object *p_owner, const void *p_class_key, Variant &r_value) {
	const ROVozazuFunction::PropertyRecord *record = p_cache.load(std::memory_order_acquire);
	if (record->plain_class_key != p_class_key || !VariantInternal::holds_plain(r_value)) {
		return false;
	}
	if (_get_through_pointer(*record, p_owner, r_value)) {
		return true;
	}
	Variant::CallError ce;
	memnew_placement(&r_value, Variant(record->plain->call(p_owner, nullptr, 0, ce)));
	return true;
}

// A setter's refusal is reported by the caller, as _set_property's is.
static _FORCE_INLINE_ bool _set_plain_property(const std::atomic<const ROVozazuFunction::PropertyRecord *> &p_cache, Object *p_owner, const void *p_class_key, const Variant &p_value, bool &r_valid) {
	const ROVozazuFunction::PropertyRecord *record = p_cache.load(std::memory_order_acquire);
	if (record->plain_class_key != p_class_key) {
		return false;
	}
	if (_set_through_pointer(*record, p_owner, p_value)) {
		r_valid = true;
		return true;
	}
	// Of another type: left to _set_property, whose registry call converts
	// it and names one it cannot take, at the line the caller names.
	return false;
}

// --- Method calls on objects carrying one of our scripts ---

// A call `obj.name(...)` on such an object would walk the script chain's
// function maps and then the class registry on every run. Each function
// keeps, per name, the record of what the last call reached and for which
// class and script; a call on an object of that class carrying that script
// goes straight to the function or method bind.
//
// Records are shared and never freed, like the property records above, and
// are made for one script epoch: recompiling any script (which frees its
// functions) starts a new epoch, so no record of a freed function is used
// again. Epochs change only when scripts are reloaded, and each leaves at
// most one record per class, script and name called in it behind.
struct ROVozazuFunction::CallRecord {
	const void *class_key;
	const ROVozazu *script;
	uint64_t epoch;
	ROVozazuFunction *function;
	MethodBind *method;
};

namespace {

std::atomic<uint64_t> script_epoch{ 0 };

SharedRecords<RecordKey, ROVozazuFunction::CallRecord, RecordKeyHash> call_records;

// A built-in type's method for a call site, found under one registration of
// the built-in methods.
struct BuiltinRecord {
	Variant::Type type;
	uint32_t registration;
	const _VariantCall::FuncData *method;
};

SharedRecords<RecordKey, BuiltinRecord, RecordKeyHash> builtin_records;

} // namespace

void ROVozazuFunction::scripts_recompiling() {
	script_epoch.fetch_add(1, std::memory_order_acq_rel);
}

// What a call of the name on the object reaches (the script chain of its
// instance of ours first, then the class), or null where neither has it. An
// object without a script instance is answered by its class's method, as
// Object::call does, except script classes, which answer calls their own way
// (a script class answers its static functions).
const ROVozazuFunction::CallRecord *ROVozazuFunction::_find_call_record(std::atomic<const CallRecord *> &r_cache, Object *p_object, ROVozazuInstance *p_target, const StringName &p_method) {
	const StringName &class_name = p_object->get_class_name();
	const ROVozazu *script = p_target ? p_target->script.ptr() : nullptr;
	const uint64_t epoch = script_epoch.load(std::memory_order_acquire);
	const CallRecord *record = r_cache.load(std::memory_order_acquire);
	if (likely(record && record->class_key == class_name.data_unique_pointer() && record->script == script && record->epoch == epoch)) {
		return record;
	}
	ROVozazuFunction *function = nullptr;
	for (ROVozazu *s = p_target ? p_target->script.ptr() : nullptr; s && !function; s = s->tables().base_ptr) {
		const Map<StringName, ROVozazuFunction *>::Element *E = s->tables().member_functions.find(p_method);
		if (E) {
			function = E->get();
		}
	}
	if (!p_target && Object::cast_to<Script>(p_object)) {
		return nullptr;
	}
	MethodBind *method = function ? nullptr : ClassDB::get_method(class_name, p_method);
	if (!function && !method) {
		return nullptr;
	}
	const RecordKey key = { { class_name.data_unique_pointer(), script, p_method.data_unique_pointer() }, epoch };
	record = call_records.get(key, CallRecord{ class_name.data_unique_pointer(), script, epoch, function, method });
	r_cache.store(record, std::memory_order_release);
	return record;
}

// Whether a call site's record, read from its cache, reaches a script
// function for a call on the instance's self (as _call_method would find it:
// the owner still carries the instance, same class, script and epoch); else
// the call takes _call_method's road. No record is ever made for `free`.
_FORCE_INLINE_ bool ROVozazuFunction::_reaches_self_function(const CallRecord *p_record, ROVozazuInstance *p_instance) {
	if (!p_record || !p_record->function || p_record->script != p_instance->script.ptr() || p_record->epoch != script_epoch.load(std::memory_order_acquire)) {
		return false;
	}
	Object *owner = p_instance->owner;
	return owner && owner->get_script_instance() == p_instance && p_record->class_key == p_instance->owner_class_key;
}

// Never a call site's record: what a machine loop has checked no record yet.
const ROVozazuFunction::CallRecord no_call_record = {};

// The method of a built-in type that a call of the name on a value of that
// type runs, or null where the type has none. Records are made per
// registration of the built-in methods, whose records a new registration
// replaces.
static const _VariantCall::FuncData *_builtin_method(std::atomic<const void *> &r_cache, Variant::Type p_type, const StringName &p_method) {
	const BuiltinRecord *record = static_cast<const BuiltinRecord *>(r_cache.load(std::memory_order_acquire));
	if (likely(record && record->type == p_type && record->registration == _VariantCall::registration)) {
		return record->method;
	}
	const _VariantCall::FuncData *method = _VariantCall::get_func_data(p_type, p_method);
	if (!method) {
		return nullptr;
	}
	const RecordKey key = { { p_method.data_unique_pointer(), nullptr, nullptr }, (uint64_t(_VariantCall::registration) << 8) | uint64_t(p_type) };
	record = builtin_records.get(key, BuiltinRecord{ p_type, _VariantCall::registration, method });
	r_cache.store(record, std::memory_order_release);
	return method;
}

// --- The machine ---

// A frame's slots start nil, and are released when the call ends. Frames
// of up to eight slots (nearly all) are made and scanned unrolled: the count
// picks where to enter, then one store or one test a slot, with no loop to
// count. The bounds are taken once: a release may run any code, so a bound
// read through the function record would be read again each slot.
static _FORCE_INLINE_ void _make_nil_slots(Variant *p_from, int p_count) {
	switch (p_count) {
		case 8:
			memnew_placement(&p_from[7], Variant());
			[[fallthrough]];
		case 7:
			memnew_placement(&p_from[6], Variant());
			[[fallthrough]];
		case 6:
			memnew_placement(&p_from[5], Variant());
			[[fallthrough]];
		case 5:
			memnew_placement(&p_from[4], Variant());
			[[fallthrough]];
		case 4:
			memnew_placement(&p_from[3], Variant());
			[[fallthrough]];
		case 3:
			memnew_placement(&p_from[2], Variant());
			[[fallthrough]];
		case 2:
			memnew_placement(&p_from[1], Variant());
			[[fallthrough]];
		case 1:
			memnew_placement(&p_from[0], Variant());
			[[fallthrough]];
		case 0:
			return;
		default:
			for (int i = 0; i < p_count; i++) {
				memnew_placement(&p_from[i], Variant());
			}
	}
}

// Plain values (numbers, booleans, small math types) hold nothing to release.
// Out of line: inlined at the ends of a call it crowds the registers of the
// whole machine loop.
// The scan that finds nothing to release, the common case, saves no
// registers: the release itself goes on in _release_slots_from.
static _NO_INLINE_ void _release_slots_from(Variant *p_from, Variant *p_end) {
	for (Variant *slot = p_from; slot < p_end; slot++) {
		if (!VariantInternal::holds_plain(*slot)) {
			slot->~Variant();
		}
	}
}

// Whether the p_count slots from p_from all hold plain values, tested from
// the last one down.
static _FORCE_INLINE_ bool _slots_plain(const Variant *p_from, int p_count) {
#define ROVOZAZU_PLAIN_SLOT(m_index)                                \
	case m_index + 1:                                             \
		if (unlikely(!VariantInternal::holds_plain(p_from[m_index]))) { \
			return false;                                         \
		}                                                         \
		[[fallthrough]];
	switch (p_count) {
		ROVOZAZU_PLAIN_SLOT(7)
		ROVOZAZU_PLAIN_SLOT(6)
		ROVOZAZU_PLAIN_SLOT(5)
		ROVOZAZU_PLAIN_SLOT(4)
		ROVOZAZU_PLAIN_SLOT(3)
		ROVOZAZU_PLAIN_SLOT(2)
		ROVOZAZU_PLAIN_SLOT(1)
		ROVOZAZU_PLAIN_SLOT(0)
		case 0:
			return true;
		default:
			for (int i = 0; i < p_count; i++) {
				if (unlikely(!VariantInternal::holds_plain(p_from[i]))) {
					return false;
				}
			}
			return true;
	}
#undef ROVOZAZU_PLAIN_SLOT
}

static _NO_INLINE_ void _release_slots(Variant *p_from, int p_count) {
	if (unlikely(!_slots_plain(p_from, p_count))) {
		_release_slots_from(p_from, p_from + p_count);
	}
}

// The same scan in place, for the returns of calls run inside the loop,
// the commonest end of a frame, and the end of the loop's own frame: no C++
// call around a scan of a few slots.
static _FORCE_INLINE_ void _release_slots_inline(Variant *p_from, int p_count) {
	// In a register for all the tests: the loop's frame pointer would
	// otherwise be read from its state for each slot.
	__asm__("" : "+r"(p_from));
	if (unlikely(!_slots_plain(p_from, p_count))) {
		_release_slots_from(p_from, p_from + p_count);
	}
}

// Numbers and booleans written straight into a slot that holds nothing to
// release (a number, or a vector read a moment ago, as `p.x` leaves
// behind); anything else takes the general assignment.
static _FORCE_INLINE_ void _write_number(Variant &r_dst, int64_t p_value) {
	if (likely(VariantInternal::holds_plain(r_dst))) {
		VariantInternal::set_int_over_plain(r_dst, p_value);
	} else {
		r_dst = p_value;
	}
}

static _FORCE_INLINE_ void _write_number(Variant &r_dst, double p_value) {
	if (likely(VariantInternal::holds_plain(r_dst))) {
		VariantInternal::set_real_over_plain(r_dst, p_value);
	} else {
		r_dst = p_value;
	}
}

static _FORCE_INLINE_ void _write_bool(Variant &r_dst, bool p_value) {
	if (likely(VariantInternal::holds_plain(r_dst))) {
		VariantInternal::set_bool_over_plain(r_dst, p_value);
	} else {
		r_dst = p_value;
	}
}

static _FORCE_INLINE_ void _assign(Variant &r_dst, const Variant &p_src) {
	if (likely(VariantInternal::holds_plain(r_dst) && VariantInternal::owns_nothing(p_src))) {
		VariantInternal::copy_plain_over_plain(r_dst, p_src);
	} else {
		r_dst = p_src;
	}
}

// A value of the machine loop's state (its frame, its instance), once per
// handler in a register of its own: the loop keeps such values in memory
// between handlers, and a handler that uses one several times would
// otherwise read it again for each use.
template <class T>
static _FORCE_INLINE_ T *_in_register(T *p_value) {
	__asm__("" : "+r"(p_value));
	return p_value;
}

// The common operators on two ints or two floats, written straight into the
// destination; false leaves the case to the full operator table (which also
// words the errors of integer division by zero).
template <class T>
static _FORCE_INLINE_ bool _numeric_operator(Variant::Operator p_op, T p_x, T p_y, Variant &r_dst) {
	constexpr bool integer = std::is_integral<T>::value;
	switch (p_op) {
		case Variant::OP_ADD:
			_write_number(r_dst, integer ? T(uint64_t(p_x) + uint64_t(p_y)) : T(p_x + p_y));
			return true;
		case Variant::OP_SUBTRACT:
			_write_number(r_dst, integer ? T(uint64_t(p_x) - uint64_t(p_y)) : T(p_x - p_y));
			return true;
		case Variant::OP_MULTIPLY:
			_write_number(r_dst, integer ? T(uint64_t(p_x) * uint64_t(p_y)) : T(p_x * p_y));
			return true;
		case Variant::OP_LESS:
			_write_bool(r_dst, p_x < p_y);
			return true;
		case Variant::OP_LESS_EQUAL:
			_write_bool(r_dst, p_x <= p_y);
			return true;
		case Variant::OP_GREATER:
			_write_bool(r_dst, p_x > p_y);
			return true;
		case Variant::OP_GREATER_EQUAL:
			_write_bool(r_dst, p_x >= p_y);
			return true;
		case Variant::OP_EQUAL:
			_write_bool(r_dst, p_x == p_y);
			return true;
		case Variant::OP_NOT_EQUAL:
			_write_bool(r_dst, p_x != p_y);
			return true;
		case Variant::OP_DIVIDE:
			if (integer && (p_y == 0 || (p_y == T(-1) && p_x == std::numeric_limits<T>::lowest()))) {
				return false;
			}
			_write_number(r_dst, T(p_x / p_y));
			return true;
		case Variant::OP_MODULE:
			if constexpr (integer) {
				if (p_y == 0 || (p_y == T(-1) && p_x == std::numeric_limits<T>::lowest())) {
					return false;
				}
				_write_number(r_dst, T(p_x % p_y));
				return true;
			}
			return false;
		default:
			return false;
	}
}

// The texts of run-time errors, built out of line: the machine's own frame
// then holds none of their temporaries (which matters to the depth that
// unoptimised and sanitizer builds reach).
// The frame slot a slot's operand word names: the word is the slot's byte
// offset (see convert_frame_words).
template <class T>
static _FORCE_INLINE_ T &_slot(T *p_stack, int p_word) {
	typedef std::conditional_t<std::is_const<T>::value, const char, char> Byte;
	return *reinterpret_cast<T *>(reinterpret_cast<Byte *>(p_stack) + p_word);
}

// An operand the compiler placed in the frame or among the constants.
static _FORCE_INLINE_ const Variant &_frame_operand(const Variant *p_stack, const Variant *p_constants, int p_word) {
	const unsigned kind = unsigned(p_word) >> ROVozazuFunction::ADDRESS_KIND_SHIFT;
	return kind == ROVozazuFunction::ADDR_LOCAL_CONSTANT ? p_constants[p_word & ROVozazuFunction::ADDRESS_INDEX_MASK] : _slot(p_stack, p_word);
}

// A call's arguments, each from the caller's frame or its constants, copied
// into the first slots of the callee's frame.
static _FORCE_INLINE_ void _copy_call_arguments(Variant *r_slots, const Variant *p_stack, const Variant *p_constants, const int *p_words, int p_count) {
	// One argument, the commonest count, without the loop.
	if (likely(p_count == 1)) {
		VariantInternal::copy_construct(r_slots, _frame_operand(p_stack, p_constants, p_words[0]));
		return;
	}
	for (int i = 0; i < p_count; i++) {
		VariantInternal::copy_construct(&r_slots[i], _frame_operand(p_stack, p_constants, p_words[i]));
	}
}

namespace {
// The values of a listed format where they are: frame slots and constants,
// which script code run for a value's text cannot move or free.
class SlotFormatSource {
	const Variant *stack;
	const Variant *constants;
	const int *words;
	int count;

public:
	SlotFormatSource(const Variant *p_stack, const Variant *p_constants, const int *p_words, int p_count) :
			stack(p_stack), constants(p_constants), words(p_words), count(p_count) {}

	int size() const { return count; }
	const Variant &at(int p_index) const { return _frame_operand(stack, constants, words[p_index]); }
	void refresh() {}
};
} // namespace

// An array literal written over the only handle on an array of its length
// whose values free no object (numbers, strings, math types; nothing whose
// release can run script code) fills that array again in place: no one else
// can see the array, so that is the new array the literal would make, without
// the two blocks made and freed each time a loop runs `var a = [x, y]`. Only
// literals whose values are all in the frame or among the constants, none of
// them the variable itself, take this road. False: nothing was written.
// Out of the machine's loop, whose registers it would otherwise crowd.
static _NO_INLINE_ bool _refill_array(Variant *p_dst, const Variant *p_stack, const Variant *p_constants, const int *p_words, int p_count) {
	if (!p_dst || p_dst->get_type() != Variant::ARRAY) {
		return false;
	}
	Array &array = VariantInternal::get<Array>(*p_dst);
	if (!array.has_one_handle() || array.size() != p_count) {
		return false;
	}
	for (int i = 0; i < p_count; i++) {
		const unsigned kind = ROVozazuFunction::operand_kind(p_words[i]);
		if (kind != ROVozazuFunction::ADDR_STACK && kind != ROVozazuFunction::ADDR_LOCAL_CONSTANT) {
			return false;
		}
		if (&_frame_operand(p_stack, p_constants, p_words[i]) == p_dst) {
			return false;
		}
	}
	const Variant *values = &static_cast<const Array &>(array)[0];
	for (int i = 0; i < p_count; i++) {
		const Variant::Type t = values[i].get_type();
		if (t == Variant::OBJECT || t == Variant::ARRAY || t == Variant::DICTIONARY) {
			return false;
		}
	}
	Variant *elements = array.ptrw();
	for (int i = 0; i < p_count; i++) {
		_assign(elements[i], _frame_operand(p_stack, p_constants, p_words[i]));
	}
	return true;
}

_NO_INLINE_ void ROVozazuFunction::_format_list(int p_ip, const Variant *p_stack, const int *p_instruction, Variant &r_result) const {
	const int argc = p_instruction[1];
	const Variant &text = _frame_operand(p_stack, constant_data, p_instruction[2]);
	if (text.get_type() == Variant::STRING) {
		bool error = false;
		VariantInternal::emplace_over_nil<String>(r_result, Variant::STRING, [&]() {
			return VariantInternal::get<String>(text).sprintf_args(VariantFormatArgs<SlotFormatSource>(SlotFormatSource(p_stack, constant_data, p_instruction + 3, argc)), &error);
		});
		if (unlikely(error)) {
			// The formatter's reason, as the operator reports it; the values
			// are not formatted again.
			_script_error(p_ip, ROVozazuErrorTexts::operator_error(Variant::OP_MODULE, text, Variant(Array()), r_result));
			r_result = Variant();
		}
		return;
	}
	Array values;
	FAIL_IF(values.resize(argc) != OK);
	for (int i = 0; i < argc; i++) {
		values[i] = _frame_operand(p_stack, constant_data, p_instruction[3 + i]);
	}
	bool valid;
	Variant::evaluate(Variant::OP_MODULE, text, values, r_result, valid);
	if (!valid) {
		_script_error(p_ip, ROVozazuErrorTexts::operator_error(Variant::OP_MODULE, text, values, r_result));
		r_result = Variant();
	}
}

// The comparison opcodes (the last of the operator opcodes) on two numbers of
// one type.
template <int OPCODE, class T>
static inline bool _compare_numbers(T p_x, T p_y) {
	switch (OPCODE) {
		case FRAME_EQUAL:
			return p_x == p_y;
		case FRAME_NOT_EQUAL:
			return p_x != p_y;
		case FRAME_LESS:
			return p_x < p_y;
		case FRAME_LESS_EQUAL:
			return p_x <= p_y;
		case FRAME_GREATER:
			return p_x > p_y;
		default:
			return p_x >= p_y;
	}
}

// The opcodes of the common binary operators on two numbers: two ints give
// an int (wrapping, as the operator table does), a float on either side a
// float, comparisons a bool. False leaves the case to the operator table:
// other kinds of value, integer division or modulo by zero or of the lowest
// int by -1, and float modulo.
template <int OPCODE>
static _FORCE_INLINE_ bool _number_operator_inline(const Variant &p_a, const Variant &p_b, Variant &r_dst) {
	constexpr bool comparison = OPCODE >= FRAME_EQUAL;
	const Variant::Type ta = p_a.get_type();
	const Variant::Type tb = p_b.get_type();
	if (ta == Variant::INT && tb == Variant::INT) {
		const int64_t x = VariantInternal::get_int(p_a);
		const int64_t y = VariantInternal::get_int(p_b);
		if (comparison) {
			_write_bool(r_dst, _compare_numbers<OPCODE>(x, y));
			return true;
		}
		switch (OPCODE) {
			case FRAME_ADD:
				_write_number(r_dst, int64_t(uint64_t(x) + uint64_t(y)));
				return true;
			case FRAME_SUBTRACT:
				_write_number(r_dst, int64_t(uint64_t(x) - uint64_t(y)));
				return true;
			case FRAME_MULTIPLY:
				_write_number(r_dst, int64_t(uint64_t(x) * uint64_t(y)));
				return true;
			default:
				if (y == 0 || (y == -1 && x == std::numeric_limits<int64_t>::lowest())) {
					return false;
				}
				_write_number(r_dst, int64_t(OPCODE == FRAME_DIVIDE ? x / y : x % y));
				return true;
		}
	}
	// Either is neither an int nor a float: one test for both, as the
	// offsets from INT of two numbers are 0 or 1 and so is their union.
	if ((unsigned(ta - Variant::INT) | unsigned(tb - Variant::INT)) > 1u) {
		return false;
	}
	const double x = ta == Variant::INT ? double(VariantInternal::get_int(p_a)) : VariantInternal::get_real(p_a);
	const double y = tb == Variant::INT ? double(VariantInternal::get_int(p_b)) : VariantInternal::get_real(p_b);
	if (comparison) {
		_write_bool(r_dst, _compare_numbers<OPCODE>(x, y));
		return true;
	}
	switch (OPCODE) {
		case FRAME_ADD:
			_write_number(r_dst, x + y);
			return true;
		case FRAME_SUBTRACT:
			_write_number(r_dst, x - y);
			return true;
		case FRAME_MULTIPLY:
			_write_number(r_dst, x * y);
			return true;
		case FRAME_DIVIDE:
			_write_number(r_dst, x / y);
			return true;
		default:
			return false;
	}
}

// One step of a loop over an array, as the general iteration takes it: the
// counter is the index, and the element is copied into the loop variable.
// False when the loop is over (the counter and the variable then keep their
// values).
static bool _next_array_element(bool p_begin, Variant &r_counter, const Variant &p_array, Variant &r_element) {
	const Array &array = VariantInternal::get<Array>(p_array);
	const int64_t next = p_begin ? 0 : int64_t(r_counter.operator int()) + 1;
	if (next >= array.size()) {
		return false;
	}
	_write_number(r_counter, next);
	_assign(r_element, array[int(next)]);
	return true;
}

// `v.x` and `v.y` of a 2D vector, the commonest named reads of game code,
// without the general member look-up. False for anything else.
static _FORCE_INLINE_ bool _get_vector2_axis(const Variant &p_base, const StringName &p_name, Variant &r_dst) {
	if (p_base.get_type() != Variant::VECTOR2) {
		return false;
	}
	const CoreStringNames *names = CoreStringNames::get_singleton();
	const Vector2 &v = VariantInternal::get<Vector2>(p_base);
	if (p_name == names->x) {
		_write_number(r_dst, double(v.x));
		return true;
	}
	if (p_name == names->y) {
		_write_number(r_dst, double(v.y));
		return true;
	}
	return false;
}

// The 2D vector cases of the arithmetic opcodes, as the operator table
// computes them (in the vector's own precision): a vector plus or minus a
// vector, a vector times a vector or a number, a number times a vector.
// False for anything else.
// Over a slot holding something to release: out of line, so that the
// operators' common road saves no registers for it.
static _NO_INLINE_ void _assign_vector2(Variant &r_dst, const Vector2 &p_value) {
	r_dst = p_value;
}

template <int OPCODE>
static _NO_INLINE_ bool _vector2_operator(const Variant &p_a, const Variant &p_b, Variant &r_dst) {
	const Variant::Type ta = p_a.get_type();
	const Variant::Type tb = p_b.get_type();
	Vector2 result;
	if (ta == Variant::VECTOR2 && tb == Variant::VECTOR2) {
		const Vector2 &l = VariantInternal::get<Vector2>(p_a);
		const Vector2 &r = VariantInternal::get<Vector2>(p_b);
		switch (OPCODE) {
			case FRAME_ADD:
				result = Vector2(l.x + r.x, l.y + r.y);
				break;
			case FRAME_SUBTRACT:
				result = Vector2(l.x - r.x, l.y - r.y);
				break;
			case FRAME_MULTIPLY:
				result = Vector2(l.x * r.x, l.y * r.y);
				break;
			default:
				return false;
		}
	} else if (OPCODE == FRAME_MULTIPLY && (ta == Variant::VECTOR2 || tb == Variant::VECTOR2)) {
		const Variant &number = ta == Variant::VECTOR2 ? p_b : p_a;
		const Vector2 &v = VariantInternal::get<Vector2>(ta == Variant::VECTOR2 ? p_a : p_b);
		real_t s;
		if (number.get_type() == Variant::REAL) {
			s = real_t(VariantInternal::get_real(number));
		} else if (number.get_type() == Variant::INT) {
			s = real_t(double(VariantInternal::get_int(number)));
		} else {
			return false;
		}
		result = Vector2(v.x * s, v.y * s);
	} else {
		return false;
	}
	if (VariantInternal::takes_vector2_in_place(r_dst)) {
		VariantInternal::set_vector2_in_place(r_dst, result);
	} else {
		_assign_vector2(r_dst, result);
	}
	return true;
}

// The commonest of those cases in the handlers themselves: a vector and a
// vector, or a vector times a float, into a slot that takes the vector in
// place (as _vector2_operator writes it). False leaves everything else,
// the same cases included, to _vector2_operator.
template <int OPCODE>
static _FORCE_INLINE_ bool _vector2_operator_inline(const Variant &p_a, const Variant &p_b, Variant &r_dst) {
	const Variant::Type ta = p_a.get_type();
	const Variant::Type tb = p_b.get_type();
	if (ta != Variant::VECTOR2 || !VariantInternal::takes_vector2_in_place(r_dst)) {
		return false;
	}
	const Vector2 &l = VariantInternal::get<Vector2>(p_a);
	if (tb == Variant::VECTOR2) {
		const Vector2 &r = VariantInternal::get<Vector2>(p_b);
		switch (OPCODE) {
			case FRAME_ADD:
				VariantInternal::set_vector2_in_place(r_dst, Vector2(l.x + r.x, l.y + r.y));
				return true;
			case FRAME_SUBTRACT:
				VariantInternal::set_vector2_in_place(r_dst, Vector2(l.x - r.x, l.y - r.y));
				return true;
			case FRAME_MULTIPLY:
				VariantInternal::set_vector2_in_place(r_dst, Vector2(l.x * r.x, l.y * r.y));
				return true;
			default:
				return false;
		}
	}
	if (OPCODE == FRAME_MULTIPLY && tb == Variant::REAL) {
		const real_t s = real_t(VariantInternal::get_real(p_b));
		VariantInternal::set_vector2_in_place(r_dst, Vector2(l.x * s, l.y * s));
		return true;
	}
	return false;
}

// `s += t` (and `s = s + t`) on two strings, where the sum goes back into
// the left operand's own slot: appended in place, so a string that its slot
// alone holds grows into spare room instead of being copied whole each time.
// The text is what the operator table's sum gives. False for anything else.
static inline bool _append_string(Variant &p_a, const Variant &p_b, Variant &r_dst) {
	if (&p_a != &r_dst || p_a.get_type() != Variant::STRING || p_b.get_type() != Variant::STRING) {
		return false;
	}
	VariantInternal::get<String>(r_dst) += VariantInternal::get<String>(p_b);
	return true;
}

// The common operators as the frame-only forms make them (numbers of
// either kind, 2D vector sums, differences and products, string appends in
// place), for OPERATOR's handler, whose operands may be anywhere; false
// leaves the case to the operator table.
static _NO_INLINE_ bool _common_operator(Variant::Operator p_op, Variant &p_a, const Variant &p_b, Variant &r_dst) {
	switch (p_op) {
		case Variant::OP_ADD:
			return _number_operator_inline<FRAME_ADD>(p_a, p_b, r_dst) || _vector2_operator<FRAME_ADD>(p_a, p_b, r_dst) || _append_string(p_a, p_b, r_dst);
		case Variant::OP_SUBTRACT:
			return _number_operator_inline<FRAME_SUBTRACT>(p_a, p_b, r_dst) || _vector2_operator<FRAME_SUBTRACT>(p_a, p_b, r_dst);
		case Variant::OP_MULTIPLY:
			return _number_operator_inline<FRAME_MULTIPLY>(p_a, p_b, r_dst) || _vector2_operator<FRAME_MULTIPLY>(p_a, p_b, r_dst);
		case Variant::OP_DIVIDE:
			return _number_operator_inline<FRAME_DIVIDE>(p_a, p_b, r_dst);
		case Variant::OP_MODULE:
			return _number_operator_inline<FRAME_MODULE>(p_a, p_b, r_dst);
		case Variant::OP_EQUAL:
			return _number_operator_inline<FRAME_EQUAL>(p_a, p_b, r_dst);
		case Variant::OP_NOT_EQUAL:
			return _number_operator_inline<FRAME_NOT_EQUAL>(p_a, p_b, r_dst);
		case Variant::OP_LESS:
			return _number_operator_inline<FRAME_LESS>(p_a, p_b, r_dst);
		case Variant::OP_LESS_EQUAL:
			return _number_operator_inline<FRAME_LESS_EQUAL>(p_a, p_b, r_dst);
		case Variant::OP_GREATER:
			return _number_operator_inline<FRAME_GREATER>(p_a, p_b, r_dst);
		case Variant::OP_GREATER_EQUAL:
			return _number_operator_inline<FRAME_GREATER_EQUAL>(p_a, p_b, r_dst);
		default:
			return false;
	}
}

// A method call on a value (an instruction's receiver of the given address
// kind), as Variant::call_ptr makes it, with short roads: this object's own
// script functions go straight to the instance, and an object carrying one of
// our scripts asks its script once and then its class's method. Objects
// carrying another language's script take the whole road.
// Where the call site's record (above) holds for the object, the call goes
// straight to what it names. Out of line, so that the machine's frame stays
// small.
void ROVozazuFunction::_call_method(std::atomic<const CallRecord *> &r_cache, std::atomic<const void *> &r_builtin_cache, ROVozazuInstance *p_instance, int p_base_kind, Variant &p_base, const StringName &p_method, const Variant **p_args, int p_argcount, bool p_want_result, Variant &r_ret, Variant::CallError &r_err) {
	bool done = false;
	const bool base_in_frame = p_base_kind == ROVozazuFunction::ADDR_STACK;
	const bool self_call = p_base_kind == ROVozazuFunction::ADDR_SELF && p_instance;
	if (!self_call && p_method == CoreStringNames::get_singleton()->call_deferred && p_base.get_type() == Variant::OBJECT && !p_base.is_ref()) {
		// The way a thread hands work to a node the main thread may free
		// meanwhile: past the check that it lives, only its id is used.
		if (!p_base._get_obj_checked()) {
			r_err.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
			return;
		}
		Object::call_deferred_by_id(VariantInternal::object_id(p_base), p_args, p_argcount, r_err);
		return;
	}
	{
		// Self is the instance's owner, alive while the instance is.
		bool counted = false;
		Object *obj = self_call ? p_instance->owner : VariantInternal::checked_object(p_base, counted);
		ScriptInstance *si = obj ? obj->get_script_instance() : nullptr;
		const CallRecord *record = nullptr;
		if (obj && p_method != CoreStringNames::get_singleton()->free) {
			if (!si) {
				record = _find_call_record(r_cache, obj, nullptr, p_method);
			} else if (si->get_language() == ROVozazuLanguage::get_singleton() && (!self_call || si == p_instance)) {
				record = _find_call_record(r_cache, obj, static_cast<ROVozazuInstance *>(si), p_method);
			}
		}
		if (record) {
			if (base_in_frame && counted) {
				held_by_caller = obj;
			}
			if (record->function) {
				// Our own function, called with nothing held by a bare
				// pointer (see ScriptCallMark::forward_next).
				Object::ScriptCallMark::forward_next();
				Variant r = record->function->call(static_cast<ROVozazuInstance *>(si), p_args, p_argcount, r_err);
				Object::ScriptCallMark::forward_none();
				VariantInternal::move_over(r_ret, r);
			} else {
				r_err.error = Variant::CallError::CALL_OK;
				Variant r = record->method->call(obj, p_args, p_argcount, r_err);
				if (r_err.error == Variant::CallError::CALL_OK && p_want_result) {
					VariantInternal::move_over(r_ret, r);
				}
			}
			held_by_caller = nullptr;
			return;
		}
	}
	if (p_base_kind == ROVozazuFunction::ADDR_SELF && p_instance) {
		Object::ScriptCallMark::forward_next();
		Variant r = p_instance->call(p_method, p_args, p_argcount, r_err);
		Object::ScriptCallMark::forward_none();
		VariantInternal::move_over(r_ret, r);
		done = r_err.error != Variant::CallError::CALL_ERROR_INVALID_METHOD;
	}
	if (!done) {
		Object *obj = p_base.get_type() == Variant::OBJECT ? p_base._get_obj_checked() : nullptr;
		ScriptInstance *si = obj ? obj->get_script_instance() : nullptr;
		if (si && si->get_language() == ROVozazuLanguage::get_singleton() && p_method != CoreStringNames::get_singleton()->free) {
			if (base_in_frame && p_base.is_ref()) {
				held_by_caller = obj;
			}
			const bool asked = p_base_kind == ROVozazuFunction::ADDR_SELF && p_instance && si == p_instance;
			if (!asked) {
				Object::ScriptCallMark::forward_next();
				Variant r = si->call(p_method, p_args, p_argcount, r_err);
				Object::ScriptCallMark::forward_none();
				VariantInternal::move_over(r_ret, r);
				done = r_err.error != Variant::CallError::CALL_ERROR_INVALID_METHOD && r_err.error != Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
			}
			if (!done) {
				MethodBind *method = ClassDB::get_method(obj->get_class_name(), p_method);
				r_err.error = Variant::CallError::CALL_OK;
				if (method) {
					Variant r = method->call(obj, p_args, p_argcount, r_err);
					if (r_err.error == Variant::CallError::CALL_OK && p_want_result) {
						VariantInternal::move_over(r_ret, r);
					}
				} else {
					r_err.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
				}
				done = true;
			}
			held_by_caller = nullptr;
		}
	}
	if (done) {
		return;
	}
	if (p_base.get_type() == Variant::NIL || (p_base.get_type() == Variant::OBJECT && !(Object *)p_base)) {
		r_err.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
		return;
	}
	if (p_base.get_type() != Variant::OBJECT) {
		const _VariantCall::FuncData *method = _builtin_method(r_builtin_cache, p_base.get_type(), p_method);
		if (method) {
			_VariantCall::call_func(*method, p_base, p_args, p_argcount, p_want_result ? &r_ret : nullptr, r_err);
			return;
		}
	}
	r_err.error = Variant::CallError::CALL_OK;
	if (base_in_frame && p_base.is_ref()) {
		held_by_caller = p_base.operator Object *();
	}
	p_base.call_ptr(p_method, p_args, p_argcount, p_want_result ? &r_ret : nullptr, r_err);
	held_by_caller = nullptr;
}

// The light entry of a short body: the engine's call of it (the outermost
// on its thread, with the right count, under no instruction budget) ends
// here, as the machine would end it. Such a body's arguments are untyped, so
// the frame the machine would make holds copies of them and nils, and
// nothing reads it. Every other call takes the machine's entry, whose checks
// and reports it gets. The stack origin is not marked: no call runs inside
// this one to measure from it, and the next outermost call marks its own.
Variant ROVozazuFunction::_call_short(ROVozazuFunction *p_function, ROVozazuInstance *p_instance, const Variant **p_args, int p_argcount, Variant::CallError &r_err, CallState *p_state) {
	if (unlikely(p_state != nullptr || p_argcount != p_function->argument_count || !_plain_outermost_call() || instruction_budget >= 0)) {
		return _call_machine(p_function, p_instance, p_args, p_argcount, r_err, p_state);
	}
	r_err.error = Variant::CallError::CALL_OK;
	// The call consumes what the caller's frame holds, as every call on an
	// instance that starts does.
	if (p_instance) {
		held_by_caller = nullptr;
	}
	switch (p_function->short_body) {
		case SHORT_BODY_CONSTANT:
			return p_function->constant_data[p_function->short_body_index];
		case SHORT_BODY_ARGUMENT:
			return *p_args[p_function->short_body_index];
		default:
			return Variant();
	}
}

void ROVozazuFunction::_choose_call_entry() {
	short_body = SHORT_BODY_NONE;
	short_body_index = 0;
	call_entry = &_call_machine;
	// A typed argument is converted or refused on the way in; defaults are
	// assigned by code.
	if (!code_data || !untyped_arguments || default_argument_count) {
		return;
	}
	if (code_size == 1 && code_data[0] == OPCODE_END) {
		short_body = SHORT_BODY_NIL;
	} else if (code_size == 3 && (code_data[0] == OPCODE_RETURN) && code_data[2] == OPCODE_END) {
		const int index = operand_index(code_data[1]);
		const unsigned kind = operand_kind(code_data[1]);
		if (kind == ADDR_NIL) {
			short_body = SHORT_BODY_NIL;
		} else if (kind == ADDR_LOCAL_CONSTANT && index < constant_count) {
			short_body = SHORT_BODY_CONSTANT;
			short_body_index = index;
		} else if (kind == ADDR_STACK && index < argument_count) {
			short_body = SHORT_BODY_ARGUMENT;
			short_body_index = index;
		}
	}
	if (short_body != SHORT_BODY_NONE) {
		call_entry = &_call_short;
	}
}

// The machine's entry: the checks and the frame, then the loop that runs the
// code, threaded through the opcodes' handlers.
// The machine, as the helpers below name it.
using VM = ROVozazuFunction;

// The operators' forms share their bodies through these. Each makes the
// instruction's work where its operands allow and returns where the machine
// goes on; null (or false) leaves the instruction to the general opcode's
// handler, which also words the errors.

// The instruction after a comparison, or, where that is the conditional jump
// testing the comparison's result, where the jump goes: a comparison is most
// often that test, and the jump is taken here, as its own handler would,
// without a dispatch of its own.
static _FORCE_INLINE_ const int *_past_test_jump(const int *p_next, const int *p_code, const Variant &p_test) {
	if ((p_next[0] == VM::OPCODE_JUMP_IF_NOT || p_next[0] == VM::OPCODE_JUMP_IF) && p_next[VM::JUMP_IF_TEST] == p_next[VM::OPERATOR_RESULT - VM::words_of(VM::OPCODE_OPERATOR)]) {
		const bool truth = VariantInternal::get_bool(p_test);
		return truth == (p_next[0] == VM::OPCODE_JUMP_IF) ? p_code + p_next[VM::JUMP_IF_TARGET] : p_next + VM::words_of(VM::OPCODE_JUMP_IF);
	}
	return p_next;
}

// An operator on operands the compiler placed in the frame or among the
// constants: numbers, and 2D vectors for the sums and products.
template <int OPCODE>
static _FORCE_INLINE_ const int *_frame_operator_step(Variant &p_a, const Variant &p_b, Variant &r_dst, const int *p_pc, const int *p_code) {
	const int *const next = p_pc + VM::words_of(VM::OPCODE_OPERATOR);
	if (_number_operator_inline<OPCODE>(p_a, p_b, r_dst)) {
		return OPCODE >= FRAME_EQUAL ? _past_test_jump(next, p_code, r_dst) : next;
	}
	if (OPCODE <= FRAME_MULTIPLY && (_vector2_operator_inline<OPCODE>(p_a, p_b, r_dst) || _vector2_operator<OPCODE>(p_a, p_b, r_dst))) {
		return next;
	}
	return nullptr;
}

// The machine's cold and self-contained work, out of its loop, so that the
// loop reads as the dispatch of its handlers and keeps its registers.

// A fresh call's self, of an instance whose owner is p_owner: counted now
// where the owner is a counted object that no call up this thread's chain
// holds a count of, otherwise made on first use. The owner's id also tells,
// after a call out, whether the instance is still there.
static _FORCE_INLINE_ void _take_self(SelfState &r_state, Object *p_owner, ObjectID p_owner_id, bool p_counted_owner, ROVozazu *p_script) {
	// Whether a caller holds a count of the owner matters only for a
	// counted owner.
	Object *const caller_held = held_by_caller;
	held_by_caller = nullptr;
	r_state.pending_self_id = p_owner_id;
	if (p_counted_owner && held_self != p_owner && caller_held != p_owner && static_cast<Reference *>(p_owner)->is_held_by_handles()) {
		r_state.self = REF(static_cast<Reference *>(p_owner));
	} else {
		r_state.self_pending = true;
		r_state.pending_self = p_owner;
	}
	r_state.script = p_script;
}

// A resumed call's self, as the call had it when it yielded; as for a fresh
// call, the owner's id tells after a call out whether the instance is still
// there.
static _NO_INLINE_ void _take_saved_self(SelfState &r_state, ROVozazuFunction::CallState &p_state) {
	r_state.self = p_state.saved_self;
	r_state.pending_self_id = p_state.owner_id;
	r_state.script = p_state.script.ptr();
}

// Self about to leave the frame (returned, stored, passed, saved at a
// yield): a Reference that handles hold is counted from here on, so that
// the value outlives whatever count the caller holds (the one that let
// this frame go without its own, see _take_self). A Reference that no
// handle holds yet and any other object stay the plain value, as does self
// once the owner let go of the instance.
static _NO_INLINE_ void _count_self(SelfState &r_state, Object *p_owner) {
	Reference *owner = static_cast<Reference *>(p_owner);
	if (!owner->is_held_by_handles()) {
		return;
	}
	r_state.self = REF(owner);
	r_state.self_pending = false;
}

// The object and the signal of yield(object, "signal"), or why they are
// refused.
static _NO_INLINE_ const char *_yield_signal(const Variant &p_object, const Variant &p_signal, Object *&r_object, StringName &r_signal) {
	if (p_object.get_type() != Variant::OBJECT || !(Object *)p_object) {
		return "First argument of yield() is not a valid object.";
	}
	if (p_signal.get_type() != Variant::STRING) {
		return "Second argument of yield() is not a string (for signal name).";
	}
	r_object = p_object;
	r_signal = String(p_signal);
	return nullptr;
}

// A call whose count of arguments is outside what the function takes: the
// error names the bound it crossed.
static _NO_INLINE_ void _argument_count_error(int p_argcount, int p_declared, int p_defaults, Variant::CallError &r_err) {
	if (p_argcount > p_declared) {
		r_err.error = Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
		r_err.argument = p_declared;
	} else {
		r_err.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_err.argument = p_declared - p_defaults;
	}
}

_FORCE_INLINE_ bool ROVozazuFunction::_fill_frame(Variant *r_stack, const Variant **p_args, int p_argcount, Variant::CallError &r_err) const {
	// Untyped arguments, the common case, are copied as they are.
	if (likely(untyped_arguments)) {
		// One argument, the commonest count (a frame or input callback),
		// without the loop.
		if (likely(p_argcount == 1)) {
			VariantInternal::copy_construct(r_stack, *p_args[0]);
		} else {
			for (int i = 0; i < p_argcount; i++) {
				VariantInternal::copy_construct(&r_stack[i], *p_args[i]);
			}
		}
	} else if (!_take_typed_arguments(r_stack, p_args, p_argcount, r_err)) {
		return false;
	}
	_make_nil_slots(r_stack + p_argcount, stack_size - p_argcount);
	return true;
}

_NO_INLINE_ void ROVozazuFunction::_refuse_call(const String &p_error, Variant *p_stack, CallState *p_state) const {
	_script_error(0, p_error);
	if (p_stack) {
		for (int i = 0; i < stack_size; i++) {
			p_stack[i].~Variant();
		}
	}
	if (p_state) {
		p_state->stack_size = 0;
	}
}

_NO_INLINE_ void ROVozazuFunction::_refuse_inline_call() const {
	if (call_depth >= max_call_depth) {
		_script_error(0, ROVozazuErrorTexts::stack_overflow(call_depth));
	} else {
		instruction_budget = 0;
		_script_error(0, "Instruction budget spent.");
	}
}

_FORCE_INLINE_ ROVozazuFunction *ROVozazuFunction::_own_function_on(Variant &p_base, int p_name, ROVozazuInstance *&r_target) const {
	bool counted = false;
	Object *obj = VariantInternal::checked_object(p_base, counted);
	ScriptInstance *si = counted ? obj->get_script_instance() : nullptr;
	if (likely(!si || si->get_language() != ROVozazuLanguage::get_singleton())) {
		return nullptr;
	}
	ROVozazuInstance *other = static_cast<ROVozazuInstance *>(si);
	const CallRecord *record = call_caches[p_name].load(std::memory_order_acquire);
	if (!_reaches_self_function(record, other) && global_name_data[p_name] != CoreStringNames::get_singleton()->free) {
		record = _find_call_record(call_caches[p_name], obj, other, global_name_data[p_name]);
	}
	if (!record || !record->function || record->script != other->script.ptr()) {
		return nullptr;
	}
	r_target = other;
	return record->function;
}

_NO_INLINE_ void ROVozazuFunction::_report_call_error(int p_ip, const Variant::CallError &p_err, int p_name, const Variant &p_base, const Variant **p_args, bool p_self_gone) const {
	if (p_self_gone) {
		_script_error(p_ip, "Attempt to call function '" + String(global_name_data[p_name]) + "' after the instance was freed while its function ran.");
		return;
	}
	// A call passed on (`call`, a FuncRef) is told as the method that
	// failed; one whose method said why it refused is not told again.
	const Object *object = p_base.get_type() == Variant::OBJECT ? p_base.operator Object *() : nullptr;
	CallFailure failure;
	if (object && CallFailure::take(object->get_instance_id(), global_name_data[p_name], p_err, failure)) {
		if (!failure.reported) {
			Object *failed_on = ObjectDB::get_instance(failure.base_id);
			_script_error(p_ip, ROVozazuErrorTexts::method_call_error(p_err, failure.method, failed_on ? Variant(failed_on) : Variant(), failure.argument_type));
		}
		return;
	}
	_script_error(p_ip, ROVozazuErrorTexts::method_call_error(p_err, global_name_data[p_name], p_base, p_args));
}

_NO_INLINE_ bool ROVozazuFunction::_call_own_function(ROVozazuFunction *p_function, ROVozazuInstance *p_target, bool p_counted, const Variant **p_args, int p_argcount, Variant *r_dst, Variant &r_ret, Variant::CallError &r_err) {
	if (p_counted) {
		held_by_caller = p_target->owner;
	}
	// The machine holds no object by a bare pointer over the call.
	Object::ScriptCallMark::forward_next();
	Variant r = p_function->call(p_target, p_args, p_argcount, r_err);
	Object::ScriptCallMark::forward_none();
	held_by_caller = nullptr;
	if (r_dst && likely(r_err.error == Variant::CallError::CALL_OK)) {
		VariantInternal::move_over(*r_dst, r);
		return true;
	}
	VariantInternal::move_over(r_ret, r);
	return false;
}

_NO_INLINE_ void ROVozazuFunction::_construct(int p_ip, Variant::Type p_type, const Variant **p_args, int p_argcount, Variant &r_dst) const {
	Variant::CallError ce;
	Variant ret = Variant::construct(p_type, p_args, p_argcount, ce);
	if (ce.error != Variant::CallError::CALL_OK) {
		_script_error(p_ip, ROVozazuErrorTexts::constructor_error(p_type, ce, p_args));
		r_dst = Variant();
	} else {
		VariantInternal::move_over(r_dst, ret);
	}
}

_NO_INLINE_ void ROVozazuFunction::_call_base(ROVozazuInstance *p_instance, const StringName &p_method, const Variant **p_args, int p_argcount, Variant &r_dst, Variant::CallError &r_err) const {
	ROVozazu *g = class_script;
	ROVozazuFunction *found = nullptr;
	while (g->tables().base_ptr && !found) {
		g = g->tables().base_ptr;
		const Map<StringName, ROVozazuFunction *>::Element *E = g->tables().member_functions.find(p_method);
		if (E) {
			found = E->get();
		}
	}
	if (found) {
		r_dst = found->call(p_instance, p_args, p_argcount, r_err);
	} else if (p_method == ROVozazuLanguage::get_singleton()->init_name) {
		// No base initialiser to run.
	} else if (g->tables().native.is_valid() && p_instance) {
		MethodBind *mb = ClassDB::get_method(g->tables().native->get_name(), p_method);
		if (!mb) {
			r_err.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		} else {
			r_dst = mb->call(p_instance->owner, p_args, p_argcount, r_err);
		}
	} else {
		r_err.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
	}
}

_NO_INLINE_ Ref<ROVozazuFunctionState> ROVozazuFunction::_suspend(const Variant *p_stack, int p_ip, int p_resume_ip, const Variant &p_self, ROVozazuInstance *p_instance, bool p_instance_gone, int p_default_argument_index) {
	Ref<ROVozazuFunctionState> gfs = memnew(ROVozazuFunctionState);
	gfs->function = this;
	gfs->function_generation = generation;
	CallState &cs = gfs->call_state;
	FAIL_IF_V(cs.frame_bytes.resize(sizeof(Variant) * stack_size + sizeof(const Variant *) * max_call_arguments) != OK, Ref<ROVozazuFunctionState>());
	Variant *saved = (Variant *)cs.frame_bytes.ptrw();
	for (int i = 0; i < stack_size; i++) {
		memnew_placement(&saved[i], Variant(p_stack[i]));
	}
	cs.stack_size = stack_size;
	cs.saved_self = p_self;
	cs.frame_size = cs.frame_bytes.size();
	cs.script = Ref<ROVozazu>(class_script);
	cs.resume_ip = p_resume_ip;
	cs.line = get_line_at(p_ip);
	cs.instance = p_instance;
	cs.owner_id = p_instance && p_instance->owner ? p_instance->owner->get_instance_id() : 0;
	cs.instance_serial = p_instance ? p_instance->serial : 0;
	cs.instance_gone = p_instance_gone;
	gfs->function_name = name;
	cs.default_argument_index = p_default_argument_index;
	return gfs;
}

_NO_INLINE_ bool ROVozazuFunction::_is_instance_of(const Variant &p_value, const Variant &p_type, bool &r_is_instance) {
	r_is_instance = false;
	if (p_type.get_type() != Variant::OBJECT || !(Object *)p_type) {
		return false;
	}
	if (p_value.get_type() != Variant::OBJECT || !(Object *)p_value) {
		return true;
	}
	Object *obj = p_value;
	ROVozazu *script = Object::cast_to<ROVozazu>((Object *)p_type);
	if (script) {
		ScriptInstance *si = obj->get_script_instance();
		if (si && si->get_language() == ROVozazuLanguage::get_singleton()) {
			for (ROVozazu *s = static_cast<ROVozazuInstance *>(si)->script.ptr(); s && !r_is_instance; s = s->tables().base_ptr) {
				r_is_instance = s == script;
			}
		}
		return true;
	}
	ROVozazuNativeClass *nc = Object::cast_to<ROVozazuNativeClass>((Object *)p_type);
	if (!nc) {
		return false;
	}
	r_is_instance = ClassDB::is_parent_class(obj->get_class_name(), nc->get_name());
	return true;
}

// The type a typed assignment or a cast to a class checks against: the
// engine class (p_native) or the script p_type holds. False where an engine
// class is wanted and p_type is none: the type then names no class.
static _NO_INLINE_ bool _class_data_type(bool p_native, Object *p_type, ROVozazuDataType &r_type) {
	r_type.has_type = true;
	if (!p_native) {
		r_type.kind = ROVozazuDataType::SCRIPT;
		r_type.script_type = Ref<Script>(Object::cast_to<Script>(p_type));
		return true;
	}
	ROVozazuNativeClass *nc = Object::cast_to<ROVozazuNativeClass>(p_type);
	r_type.kind = ROVozazuDataType::NATIVE;
	r_type.native_type = nc ? nc->get_name() : StringName();
	return nc != nullptr;
}

// A loop's step over anything but an integer range or an array, through
// the container's iterator: r_more says whether r_element holds the next
// element. The head of the error text where the container cannot be
// iterated, otherwise null.
static _NO_INLINE_ const char *_iterate_general(bool p_begin, Variant &r_counter, const Variant &p_container, Variant &r_element, bool &r_more) {
	bool valid;
	r_more = p_begin ? p_container.iter_init(r_counter, valid) : p_container.iter_next(r_counter, valid);
	if (!valid) {
		return "Unable to iterate on object of type '";
	}
	if (!r_more) {
		return nullptr;
	}
	Variant element = p_container.iter_get(r_counter, valid);
	VariantInternal::move_over(r_element, element);
	return valid ? nullptr : "Unable to obtain iterator object of type '";
}

// The machine's loop state and its handlers, grouped as the opcode list
// groups its opcodes: operators, type tests, indexed and named access,
// assignments and casts, construction, calls, yields, jumps and returns,
// iteration, the debugger's. _call_machine is the loop: it makes the state,
// dispatches each instruction to its handler and goes where the handler
// says. Every handler is inlined into the loop and nothing outside one takes
// the state's address, so the state stays the loop's own locals: splitting
// the handlers out costs the dispatch nothing. So every member is inlined:
// one called out of line would take the state's address with it.
struct ROVozazuFunction::Machine {
	// Where a handler sends the loop.
	enum Step {
		// An error that ends the call: err_text says which.
		STEP_FAILED,
		// On to the instruction at pc.
		STEP_NEXT,
		// The frame is done: it returned or yielded.
		STEP_END,
		// The short road does not hold: the general handler takes the
		// instruction (the general call's).
		STEP_GENERAL,
		// A call is to run inside the loop, its frame record made (see
		// entering): on the loop's own instance, or on another object.
		STEP_ENTER_INLINE,
		STEP_ENTER_FOREIGN,
		// The call could run inside the loop once the area for its frames
		// is carved, which only the loop can carve: from its own stack.
		STEP_WANTS_AREA,
		// A call instruction's receiver is no object: a built-in type's method.
		STEP_BUILTIN_TYPE_METHOD,
		// A call run inside the loop returns, its value in retvalue, or
		// handed over already.
		STEP_INLINE_RETURN,
		STEP_INLINE_RETURN_DELIVERED,
	};

	// The function running, its code and the instruction running (the
	// loop's hottest value, kept in a register), and its frame: of the
	// loop's own call or of a call run inside it.
	ROVozazuFunction *fn;
	const int *code = nullptr;
	const int *pc = nullptr;
	Variant *stack = nullptr;
	// The instance the running frame runs on; null once its owner let go.
	ROVozazuInstance *instance;
	SelfState *self_state;
	// The last call record a call on self was found to reach our own
	// function with. Every frame of this loop shares the instance, whose
	// owner, class and script stay while it lives, so a record once checked
	// holds until the epoch moves or the owner lets go of the instance,
	// which moves instances_let_go past let_go_seen. Only a loop whose
	// thread counts its calls plainly (the main thread) keeps one: an object
	// the main thread frees while another thread runs its function does not
	// move that thread's count, so a call on self there asks the instance
	// each time (the general call).
	const CallRecord *self_record = &no_call_record;
	uint32_t let_go_seen = 0;
	// The innermost frame of the calls run inside this loop, and what is
	// left of the area their frames are carved from (see InlineFrame).
	InlineFrame *inline_frame = nullptr;
	char *area_top = nullptr;
	char *area_end = nullptr;
	// The innermost call run inside this loop on another object (see
	// ForeignCallSave); null while every frame runs on the loop's instance.
	ForeignCallSave *foreign_save = nullptr;
	// The call being entered inside this loop (see enter_inline_frame), and
	// the instance a call on another object runs on (enter_foreign_frame).
	InlineFrame *entering = nullptr;
	ROVozazuFunction *entering_function = nullptr;
	int entering_argc = 0;
	ROVozazuInstance *entering_target = nullptr;
	// How many of the loop's own call's arguments its defaults give.
	int defarg = 0;
	// Asked once for the loop: its calls on other objects hold them alike.
	bool holds_plainly = false;
	// The instance whose storage stays until the loop's call returns, and
	// the self an outer call held before this one.
	ROVozazuInstance *held_instance = nullptr;
	Object *outer_held_self = nullptr;
	// The resumed call's state; null for a fresh call.
	CallState *const state;
	Variant &retvalue;
	String &err_text;

	Machine(ROVozazuFunction *p_function, ROVozazuInstance *p_instance, SelfState *p_self_state, CallState *p_state, Variant &r_retvalue, String &r_err_text) :
			fn(p_function), instance(p_instance), self_state(p_self_state), state(p_state), retvalue(r_retvalue), err_text(r_err_text) {}

	// ---- Entering and leaving the loop's own call.

	// A fresh call's checks before its frame is made: the count of its
	// arguments, then the stack left. False where the call ends here.
	_FORCE_INLINE_ bool admit_fresh_call(int p_argcount, Variant::CallError &r_err) {
		// Between the required and the declared count, in one test: the
		// difference from the declared count may be no more than the
		// defaults, and a count above it wraps around past them.
		if (unlikely(unsigned(fn->argument_count) - unsigned(p_argcount) > unsigned(fn->default_argument_count))) {
			_argument_count_error(p_argcount, fn->argument_count, fn->default_argument_count, r_err);
			return false;
		}
		char stack_here;
		// The outermost call of a thread whose budget is known (every call
		// the engine makes into a script) marks where the budget counts
		// from and has the whole of it: nothing to check out of line.
		if (_plain_outermost_call()) {
			stack_origin = &stack_here;
		} else if (!_stack_left(&stack_here)) {
			// Reported once, here: the callers go on with null rather than
			// each reporting a failed call on the way out.
			fn->_script_error(0, ROVozazuErrorTexts::stack_overflow(call_depth));
			return false;
		}
		defarg = fn->argument_count - p_argcount;
		return true;
	}

	_FORCE_INLINE_ void take_fresh_self() {
		if (instance) {
			_take_self(*self_state, instance->owner, instance->owner_id, instance->base_ref, instance->script.ptr());
		} else {
			self_state->script = fn->class_script;
		}
	}

	// A resumed call's frame, instance and self, as it yielded them. False
	// where the call ends here.
	_FORCE_INLINE_ bool take_resumed_call() {
		stack = (Variant *)state->frame_bytes.ptr();
		char stack_here = 0;
		if (!_stack_left(&stack_here)) {
			fn->_refuse_call(ROVozazuErrorTexts::stack_overflow(call_depth), stack, state);
			return false;
		}
		pc = fn->code_data + state->resume_ip;
		instance = state->instance;
		defarg = state->default_argument_index;
		_take_saved_self(*self_state, *state);
		return true;
	}

	// The call starts: its budget, its depth and its holds. False where the
	// budget is spent.
	_FORCE_INLINE_ bool start() {
		if (instruction_budget >= 0 && --instruction_budget < 0) {
			instruction_budget = 0;
			fn->_refuse_call("Instruction budget spent.", stack, state);
			return false;
		}
		enter_call_epoch();
		call_depth++;
		// The instance's storage stays until this call returns, whatever
		// frees its owner meanwhile, here or on another thread.
		held_instance = instance;
		holds_plainly = ROVozazuInstance::holds_plainly();
		if (held_instance) {
			held_instance->hold(holds_plainly);
		}
		outer_held_self = held_self;
		if (self_state->self.get_type() == Variant::OBJECT && self_state->self.is_ref()) {
			held_self = instance ? instance->owner : nullptr;
		}
		code = fn->code_data;
		if (!state) {
			pc = code;
		}
		return true;
	}

	// The loop's own call ends.
	_FORCE_INLINE_ void leave() {
		call_depth--;
		held_self = outer_held_self;
		_release_slots_inline(stack, fn->stack_size);
		if (state) {
			state->stack_size = 0;
		}
		if (unlikely(kept_scripts != nullptr) && call_depth == 0) {
			_release_kept_scripts();
		}
		if (held_instance) {
			held_instance->release(holds_plainly);
		}
		leave_call_epoch();
	}

	// ---- Operands.

	_FORCE_INLINE_ void make_self() {
		if (self_state->self_pending) {
			VariantInternal::set_plain_object(self_state->self, self_state->pending_self, self_state->pending_self_id);
			self_state->self_pending = false;
		}
	}

	// An operand's value, in place. Unresolvable operands end the call.
	_FORCE_INLINE_ Variant *addr(int p_word) {
		// Frame slots are most operands: one test before the choice of kinds.
		if (likely(is_frame_word(p_word))) {
			return &_slot(stack, p_word);
		}
		int index = p_word & ADDRESS_INDEX_MASK;
		const unsigned kind = unsigned(p_word) >> ADDRESS_KIND_SHIFT;
		if (kind == ADDR_LOCAL_CONSTANT) {
			return &fn->constant_data[index];
		}
		switch (kind) {
			case ADDR_SELF:
				make_self();
				return &self_state->self;
			case ADDR_CLASS:
				return &self_state->script->self_value;
			case ADDR_MEMBER:
				return member(index);
			case ADDR_CLASS_CONSTANT:
				return class_constant(index);
			case ADDR_LOCAL_CONSTANT:
				return &fn->constant_data[index];
			case ADDR_GLOBAL: {
				// Read where it is used: few calls touch a global, and the
				// table may move while a call runs (a global added by it).
				ROVozazuLanguage *language = ROVozazuLanguage::get_singleton();
				if (!language) {
					err_text = "Global access without the language.";
					return nullptr;
				}
				return &language->get_global_array_data()[index];
			}
			case ADDR_NIL:
				return &fn->nil_value;
			default:
				err_text = "Invalid operand address.";
				return nullptr;
		}
	}

	_FORCE_INLINE_ Variant *member(int p_index) {
		// Refused, and the call ends, where the owner let go of the
		// instance: asked here without letting go of it in the loop's
		// state, which an operand's look-up leaves as it was.
		if (!instance || unlikely(instance->is_let_go())) {
			err_text = instance || self_state->instance_gone ? "Member access after the instance was freed while its function ran." : "Member access without an instance.";
			return nullptr;
		}
		// A member a reload added after the instance was made gets its slot
		// here (out of line); the slots there stay where they are, so an
		// address this instruction took before is still good.
		if (Variant *slot = instance->members.get_made(p_index)) {
			return slot;
		}
		return instance->added_member(p_index, err_text);
	}

	_FORCE_INLINE_ Variant *class_constant(int p_index) {
		const StringName &cname = fn->global_name_data[p_index];
		// The function's own class as it was compiled (its tables stay while
		// it runs), then as its bases and owners are now.
		for (ROVozazu *s = self_state->script; s; s = s->owner_script) {
			const ROVozazuClassTables *o = s == fn->class_script && fn->class_tables ? fn->class_tables : &s->tables();
			while (o) {
				const Map<StringName, Variant>::Element *E = o->constants.find(cname);
				if (E) {
					// Class constants are never written by code.
					return const_cast<Variant *>(&E->get());
				}
				o = o->base_ptr ? &o->base_ptr->tables() : nullptr;
			}
		}
		err_text = "Class constant '" + String(cname) + "' not found.";
		return nullptr;
	}

	// Self counted before it leaves the frame, where it is a Reference that
	// no count of this frame's own holds yet (and its owner still holds the
	// instance). Like addr, it leaves the loop's state as it was.
	_FORCE_INLINE_ void keep_self() {
		if (instance && instance->base_ref && !self_state->self.is_ref() && !instance->is_let_go()) {
			_count_self(*self_state, instance->owner);
		}
	}

	// An operand whose value the instruction hands on beyond the frame.
	_FORCE_INLINE_ Variant *addr_kept(int p_word) {
		if (unlikely(!is_frame_word(p_word) && operand_kind(p_word) == ADDR_SELF)) {
			keep_self();
		}
		return addr(p_word);
	}

	// Every frame this loop runs (its own, a resumed one, those of the calls
	// run inside it) has its argument array right after its slots, so the
	// array is found from the frame rather than kept beside it.
	_FORCE_INLINE_ const Variant **frame_call_args() {
		return reinterpret_cast<const Variant **>(stack + fn->stack_size);
	}

	// The owner let go of the instance during a call out (its free, a script
	// change, on this thread or another): the rest of the frame runs with
	// none (its self is the owner by id, which knows whether it was freed),
	// and each use of a member is refused. Asked where the frame uses its
	// instance, not after each operation that may call out: a hold keeps the
	// storage until the call ends (ROVozazuInstance::hold), so an operation
	// that reads it in between reads what it read before.
	_FORCE_INLINE_ void let_go_of_freed_instance() {
		if (instance && unlikely(instance->is_let_go())) {
			instance = nullptr;
			self_record = &no_call_record;
			self_state->instance_gone = true;
		}
	}

	_FORCE_INLINE_ int ip() const {
		return int(pc - code);
	}

	// The instruction is done; the next is p_words on.
	_FORCE_INLINE_ Step next(int p_words) {
		pc += p_words;
		return STEP_NEXT;
	}

	_FORCE_INLINE_ Step fail(const String &p_text) {
		err_text = p_text;
		return STEP_FAILED;
	}

// The operands of the handlers below: an unresolvable one ends the call.
#define GET(m_var, m_word)         \
	Variant *m_var = addr(m_word); \
	if (!m_var) {                  \
		return STEP_FAILED;        \
	}
// The same for an operand whose value the instruction hands on (a v of the
// opcode list's layout).
#define GET_KEPT(m_var, m_word)         \
	Variant *m_var = addr_kept(m_word); \
	if (!m_var) {                       \
		return STEP_FAILED;             \
	}
// The counted operands of a call or a construction, from word m_first on.
#define GET_ARGS(m_args, m_first, m_count)          \
	for (int i = 0; i < m_count; i++) {             \
		m_args[i] = addr_kept(pc[m_first + i]);     \
		if (!m_args[i]) {                           \
			return STEP_FAILED;                     \
		}                                           \
	}

	// ---- Operators.

	_FORCE_INLINE_ Step evaluate_operator() {
		Variant::Operator op = Variant::Operator(pc[OPERATOR_OP]);
		GET(a, pc[OPERATOR_LEFT]);
		GET(b, pc[OPERATOR_RIGHT]);
		// A compound assignment (`n += k`) writes where it read: the left
		// operand's look-up serves, so a member is found, and its instance
		// asked whether it was let go, once.
		Variant *dst = pc[OPERATOR_RESULT] == pc[OPERATOR_LEFT] ? a : addr(pc[OPERATOR_RESULT]);
		if (!dst) {
			return STEP_FAILED;
		}
		// Plain numbers take a short road; everything else goes through the
		// full operator table.
		if (a->get_type() == Variant::INT && b->get_type() == Variant::INT) {
			if (_numeric_operator<int64_t>(op, VariantInternal::get_int(*a), VariantInternal::get_int(*b), *dst)) {
				return next(words_of(OPCODE_OPERATOR));
			}
		} else if (a->get_type() == Variant::REAL && b->get_type() == Variant::REAL) {
			if (_numeric_operator<double>(op, VariantInternal::get_real(*a), VariantInternal::get_real(*b), *dst)) {
				return next(words_of(OPCODE_OPERATOR));
			}
		}
		if (_common_operator(op, *a, *b, *dst)) {
			return next(words_of(OPCODE_OPERATOR));
		}
		bool valid;
		Variant ret;
		Variant::evaluate(op, *a, *b, ret, valid);
		if (!valid) {
			// Never leave the slot's previous value behind.
			fn->_script_error(ip(), ROVozazuErrorTexts::operator_error(op, *a, *b, ret));
			*dst = Variant();
		} else {
			VariantInternal::move_over(*dst, ret);
		}
		return next(words_of(OPCODE_OPERATOR));
	}

	// The frame-only forms: their left operand and result in frame slots,
	// their right one in a slot or among the constants. False leaves the
	// instruction (anything but numbers and 2D vectors, and the refusals)
	// to OPERATOR's handler.
	template <int OPCODE, bool CONSTANT_RIGHT>
	_FORCE_INLINE_ bool frame_operator() {
		Variant *const frame = _in_register(stack);
		const Variant &right = CONSTANT_RIGHT ? fn->constant_data[pc[OPERATOR_RIGHT] & ADDRESS_INDEX_MASK] : _slot(frame, pc[OPERATOR_RIGHT]);
		if (const int *next = _frame_operator_step<OPCODE>(_slot(frame, pc[OPERATOR_LEFT]), right, _slot(frame, pc[OPERATOR_RESULT]), pc, code)) {
			pc = next;
			return true;
		}
		return false;
	}

	// ---- Type tests.

	_FORCE_INLINE_ Step test_instance() {
		GET(a, pc[TEST_VALUE]);
		GET(b, pc[TEST_TYPE]);
		GET(dst, pc[TEST_RESULT]);
		bool is_instance;
		if (!_is_instance_of(*a, *b, is_instance)) {
			return fail("Right operand of 'is' is not a class.");
		}
		*dst = is_instance;
		pc += words_of(OPCODE_IS_INSTANCE);
		return STEP_NEXT;
	}

	_FORCE_INLINE_ Step test_builtin_type() {
		GET(value, pc[TEST_VALUE]);
		GET(dst, pc[TEST_RESULT]);
		*dst = value->get_type() == Variant::Type(pc[TEST_TYPE]);
		pc += words_of(OPCODE_IS_BUILTIN_TYPE);
		return STEP_NEXT;
	}

	// ---- Indexed, named and member access.

	_FORCE_INLINE_ Step set_indexed() {
		GET(dst, pc[ACCESS_BASE]);
		GET_KEPT(index, pc[ACCESS_KEY]);
		GET_KEPT(value, pc[ACCESS_VALUE]);
		bool valid;
		dst->set(*index, *value, &valid);
		if (!valid) {
			fn->_script_error(ip(), ROVozazuErrorTexts::index_error(true, *index, *dst, value));
		}
		pc += words_of(OPCODE_SET_INDEXED);
		return STEP_NEXT;
	}

	_FORCE_INLINE_ Step get_indexed() {
		GET(src, pc[ACCESS_BASE]);
		GET(index, pc[ACCESS_KEY]);
		GET(dst, pc[ACCESS_VALUE]);
		bool valid;
		Variant ret = src->get(*index, &valid);
		if (!valid) {
			fn->_script_error(ip(), ROVozazuErrorTexts::index_error(false, *index, *src, nullptr));
			*dst = Variant();
		} else {
			VariantInternal::move_over(*dst, ret);
		}
		pc += words_of(OPCODE_GET_INDEXED);
		return STEP_NEXT;
	}

	_FORCE_INLINE_ Step set_named() {
		GET(dst, pc[ACCESS_BASE]);
		GET_KEPT(value, pc[ACCESS_VALUE]);
		const StringName &index = fn->global_name_data[pc[ACCESS_KEY]];
		bool valid;
		// An engine object without a script answers from its class's
		// registry first, as Object::set would: its property record serves,
		// as for self's properties.
		bool counted;
		Object *target = VariantInternal::checked_object(*dst, counted);
		bool set = false;
		if (target && !target->get_script_instance()) {
			// What the set reports (a value the property cannot take) names
			// this line.
			const CallSite site = { fn, pc, innermost_call_site };
			innermost_call_site = &site;
			set = fn->_set_property(target, pc[ACCESS_KEY], *value, &valid);
			innermost_call_site = site.outer;
		}
		if (!set) {
			dst->set_named(index, *value, &valid);
		}
		if (!valid) {
			fn->_script_error(ip(), ROVozazuErrorTexts::index_error(true, index, *dst, value));
		}
		pc += words_of(OPCODE_SET_NAMED);
		return STEP_NEXT;
	}

	_FORCE_INLINE_ Step get_named() {
		GET(src, pc[ACCESS_BASE]);
		GET(dst, pc[ACCESS_VALUE]);
		const StringName &index = fn->global_name_data[pc[ACCESS_KEY]];
		if (_get_vector2_axis(*src, index, *dst)) {
			return next(words_of(OPCODE_GET_NAMED));
		}
		// As for a write: a script-less engine object's property from its
		// record.
		bool counted;
		Object *source = VariantInternal::checked_object(*src, counted);
		if (source && !source->get_script_instance() && fn->_get_property(source, pc[ACCESS_KEY], *dst)) {
			return next(words_of(OPCODE_GET_NAMED));
		}
		bool valid;
		Variant ret = src->get_named(index, &valid);
		if (!valid) {
			fn->_script_error(ip(), ROVozazuErrorTexts::index_error(false, index, *src, nullptr));
			*dst = Variant();
		} else {
			VariantInternal::move_over(*dst, ret);
		}
		return next(words_of(OPCODE_GET_NAMED));
	}

	_FORCE_INLINE_ Step set_member() {
		let_go_of_freed_instance();
		if (!instance) {
			return fail("Property access without an instance.");
		}
		GET_KEPT(src, pc[MEMBER_VALUE]);
		bool valid = false;
		if (!_set_plain_property(fn->property_caches[fn->global_name_count + pc[MEMBER_NAME]], instance->owner, instance->owner_class_key, *src, valid)) {
			const CallSite site = { fn, pc, innermost_call_site };
			innermost_call_site = &site;
			fn->_set_property(instance->owner, pc[MEMBER_NAME], *src, &valid);
			innermost_call_site = site.outer;
		}
		if (!valid) {
			fn->_script_error(ip(), ROVozazuErrorTexts::property_error(true, fn->global_name_data[pc[MEMBER_NAME]], instance->owner));
		}
		pc += words_of(OPCODE_SET_MEMBER);
		return STEP_NEXT;
	}

	_FORCE_INLINE_ Step get_member() {
		let_go_of_freed_instance();
		if (!instance) {
			return fail("Property access without an instance.");
		}
		GET(dst, pc[MEMBER_VALUE]);
		if (!_get_plain_property(fn->property_caches[pc[MEMBER_NAME]], instance->owner, instance->owner_class_key, *dst) && !fn->_get_property(instance->owner, pc[MEMBER_NAME], *dst)) {
			*dst = Variant();
			fn->_script_error(ip(), ROVozazuErrorTexts::property_error(false, fn->global_name_data[pc[MEMBER_NAME]], instance->owner));
		}
		pc += words_of(OPCODE_GET_MEMBER);
		return STEP_NEXT;
	}

	// ---- Assignments and casts.

	_FORCE_INLINE_ Step assign() {
		GET(dst, pc[ASSIGN_DST]);
		GET_KEPT(src, pc[ASSIGN_SRC]);
		_assign(*dst, *src);
		pc += words_of(OPCODE_ASSIGN);
		return STEP_NEXT;
	}

	// ASSIGN_TRUE and ASSIGN_FALSE, which are one word long alike.
	_FORCE_INLINE_ Step assign_bool(bool p_value) {
		GET(dst, pc[ASSIGN_DST]);
		_write_bool(*dst, p_value);
		pc += words_of(OPCODE_ASSIGN_TRUE);
		return STEP_NEXT;
	}

	_FORCE_INLINE_ Step assign_typed_builtin() {
		Variant::Type type = Variant::Type(pc[TYPED_TYPE]);
		GET(dst, pc[TYPED_DST]);
		GET_KEPT(src, pc[TYPED_SRC]);
		// A typed variable holds its type: convert, or refuse.
		if (src->get_type() == type) {
			*dst = *src;
		} else if (Variant::can_convert_strict(src->get_type(), type)) {
			Variant::CallError ce;
			const Variant *arg = src;
			*dst = Variant::construct(type, &arg, 1, ce);
		} else {
			return fail(ROVozazuErrorTexts::type_text("Trying to assign value of type '", *src, "' to a variable of type '") + Variant::get_type_name(type) + "'.");
		}
		pc += words_of(OPCODE_ASSIGN_TYPED_BUILTIN);
		return STEP_NEXT;
	}

	_FORCE_INLINE_ Step assign_typed_class() {
		GET(type, pc[TYPED_TYPE]);
		GET(dst, pc[TYPED_DST]);
		GET_KEPT(src, pc[TYPED_SRC]);
		// A native type that names no class takes no value but null.
		ROVozazuDataType dt;
		_class_data_type(pc[0] == OPCODE_ASSIGN_TYPED_NATIVE, *type, dt);
		if (!dt.is_type(*src)) {
			return fail(ROVozazuErrorTexts::type_text("Trying to assign value of type '", *src, "' to a variable of a different type."));
		}
		*dst = *src;
		pc += words_of(OPCODE_ASSIGN_TYPED_NATIVE);
		return STEP_NEXT;
	}

	_FORCE_INLINE_ Step cast_to_builtin() {
		Variant::Type to_type = Variant::Type(pc[CAST_TYPE]);
		GET_KEPT(src, pc[CAST_SRC]);
		GET(dst, pc[CAST_DST]);
		Variant::CallError ce;
		const Variant *arg = src;
		Variant ret = Variant::construct(to_type, &arg, 1, ce);
		// A cast's outcome is reported, not acted on: the value is null and
		// the function goes on.
		if (ce.error != Variant::CallError::CALL_OK) {
			fn->_script_error(ip(), "Invalid cast: could not convert value to '" + Variant::get_type_name(to_type) + "'.");
			ret = Variant();
		}
		VariantInternal::move_over(*dst, ret);
		pc += words_of(OPCODE_CAST_TO_BUILTIN);
		return STEP_NEXT;
	}

	_FORCE_INLINE_ Step cast_to_class() {
		GET(to_type, pc[CAST_TYPE]);
		GET_KEPT(src, pc[CAST_SRC]);
		GET(dst, pc[CAST_DST]);
		ROVozazuDataType dt;
		if (!_class_data_type(pc[0] == OPCODE_CAST_TO_NATIVE, *to_type, dt)) {
			return fail("Bad cast class.");
		}
		if (src->get_type() == Variant::OBJECT && dt.is_type(*src)) {
			*dst = *src;
		} else if (src->get_type() != Variant::OBJECT && pc[0] == OPCODE_CAST_TO_NATIVE) {
			*dst = *src;
		} else {
			*dst = Variant();
		}
		pc += words_of(OPCODE_CAST_TO_NATIVE);
		return STEP_NEXT;
	}

	// ---- Construction.

	_FORCE_INLINE_ Step construct() {
		const Variant **call_args = frame_call_args();
		Variant::Type t = Variant::Type(pc[CONSTRUCT_TYPE]);
		int argc = pc[CONSTRUCT_ARGC];
		GET_ARGS(call_args, CONSTRUCT_ARGS, argc);
		GET(dst, pc[CONSTRUCT_ARGS + argc]);
		fn->_construct(ip(), t, call_args, argc, *dst);
		pc += words_of(OPCODE_CONSTRUCT) + argc;
		return STEP_NEXT;
	}

	_FORCE_INLINE_ Step construct_array() {
		int argc = pc[LIST_COUNT];
		if (argc > 0 && _refill_array(addr(pc[LIST_ITEMS + argc]), stack, fn->constant_data, pc + LIST_ITEMS, argc)) {
			pc += words_of(OPCODE_CONSTRUCT_ARRAY) + argc;
			return STEP_NEXT;
		}
		// Built in a variant of its own and moved to its slot, so the array
		// is not counted up and down on the way.
		Variant made;
		Array &array = VariantInternal::emplace_over_nil<Array>(made, Variant::ARRAY, []() { return Array(); });
		// Sized once, then each null element is copied over in place.
		if (argc > 0 && array.resize(argc) == OK) {
			Variant *elements = array.ptrw();
			for (int i = 0; i < argc; i++) {
				GET_KEPT(v, pc[LIST_ITEMS + i]);
				VariantInternal::copy_construct(&elements[i], *v);
			}
		}
		GET(dst, pc[LIST_ITEMS + argc]);
		VariantInternal::move_over(*dst, made);
		pc += words_of(OPCODE_CONSTRUCT_ARRAY) + argc;
		return STEP_NEXT;
	}

	_FORCE_INLINE_ Step format_list() {
		Variant result;
		fn->_format_list(ip(), stack, pc, result);
		GET(dst, pc[FORMAT_VALUES + pc[FORMAT_COUNT]]);
		VariantInternal::move_over(*dst, result);
		pc += words_of(OPCODE_FORMAT_LIST) + pc[FORMAT_COUNT];
		return STEP_NEXT;
	}

	_FORCE_INLINE_ Step construct_dictionary() {
		int argc = pc[LIST_COUNT];
		Dictionary dict;
		for (int i = 0; i < argc; i++) {
			GET_KEPT(k, pc[LIST_ITEMS + i * 2]);
			GET_KEPT(v, pc[LIST_ITEMS + i * 2 + 1]);
			dict[*k] = *v;
		}
		GET(dst, pc[LIST_ITEMS + argc * 2]);
		*dst = dict;
		pc += words_of(OPCODE_CONSTRUCT_DICTIONARY) + argc * 2;
		return STEP_NEXT;
	}

	// ---- Calls.

	// The general call: CALL and CALL_RETURN, and what the short forms
	// leave. Our own function runs inside this loop where nothing about its
	// arguments can fail; anything else is a C++ call.
	_FORCE_INLINE_ Step call_method() {
		const Variant **call_args = frame_call_args();
		const bool call_ret = pc[0] == OPCODE_CALL_RETURN || pc[0] == OPCODE_CALL_SELF_RETURN || pc[0] == OPCODE_CALL_SLOT_RETURN;
		const int argc = pc[CALL_ARGC];
		const int base_word = pc[CALL_ON];
		const int name_index = pc[CALL_NAME];
		GET_ARGS(call_args, CALL_ARGS, argc);
		GET(dst, pc[CALL_ARGS + argc]);
		const int base_kind = int(operand_kind(base_word));
		let_go_of_freed_instance();
		const CallSite site = { fn, pc, innermost_call_site };
		innermost_call_site = &site;
		ROVozazuFunction *own_function = nullptr;
		// The instance own_function runs on: ours, or another object's that
		// a frame slot holds counted.
		ROVozazuInstance *target = instance;
		Variant *counted_base = nullptr;
		if (base_kind == ADDR_SELF && instance) {
			const CallRecord *record = fn->call_caches[name_index].load(std::memory_order_acquire);
			if (_reaches_self_function(record, instance)) {
				own_function = record->function;
				if (holds_plainly) {
					self_record = record;
					let_go_seen = instances_let_go;
				}
			}
		} else if (base_kind == ADDR_STACK) {
			Variant &b = _slot(stack, base_word);
			own_function = fn->_own_function_on(b, name_index, target);
			counted_base = own_function ? &b : nullptr;
		}
		if (own_function && own_function->inline_frame_bytes && unsigned(own_function->argument_count - argc) <= unsigned(own_function->default_argument_count)) {
			const size_t frame_bytes = own_function->inline_frame_bytes + (counted_base ? sizeof(ForeignCallSave) : 0);
			if (!area_top) {
				char here;
				if (size_t(stack_origin - &here) + INLINE_AREA_BYTES <= stack_budget) {
					// Asked again once the loop carved the area: nothing
					// above has an effect that a second time repeats.
					innermost_call_site = site.outer;
					return STEP_WANTS_AREA;
				}
			}
			if (size_t(area_end - area_top) >= frame_bytes) {
				return enter_call(site, own_function, target, counted_base != nullptr, call_args, argc, call_ret ? dst : nullptr);
			}
		}
		return call_out(site, own_function, target, counted_base, base_word, base_kind, name_index, call_args, argc, call_ret, dst);
	}

	// A call of our own function that runs inside this loop: its frame
	// record and arguments carved from the area, or the call refused as a
	// call of its own would be.
	_FORCE_INLINE_ Step enter_call(const CallSite &p_site, ROVozazuFunction *p_function, ROVozazuInstance *p_target, bool p_foreign, const Variant **p_args, int p_argc, Variant *r_dst) {
		if (call_depth >= max_call_depth || (instruction_budget >= 0 && --instruction_budget < 0)) {
			p_function->_refuse_inline_call();
			if (r_dst) {
				*r_dst = Variant();
			}
			innermost_call_site = p_site.outer;
			pc += words_of(OPCODE_CALL) + p_argc;
			return STEP_NEXT;
		}
		ForeignCallSave *save = p_foreign ? reinterpret_cast<ForeignCallSave *>(area_top) : nullptr;
		InlineFrame *frame = reinterpret_cast<InlineFrame *>(save ? reinterpret_cast<char *>(save + 1) : area_top);
		Variant *callee_stack = reinterpret_cast<Variant *>(frame + 1);
		for (int i = 0; i < p_argc; i++) {
			VariantInternal::copy_construct(&callee_stack[i], *p_args[i]);
		}
		frame->site = p_site;
		frame->dst = r_dst;
		entering = frame;
		entering_function = p_function;
		entering_argc = p_argc;
		if (save) {
			entering_target = p_target;
			return STEP_ENTER_FOREIGN;
		}
		return STEP_ENTER_INLINE;
	}

	// A call instruction's call as a C++ call: of our own function (counted
	// through p_counted_base where a frame slot holds the object), or the
	// general road. Its error is reported and its result stored.
	_FORCE_INLINE_ Step call_out(const CallSite &p_site, ROVozazuFunction *p_own_function, ROVozazuInstance *p_target, Variant *p_counted_base, int p_base_word, int p_base_kind, int p_name_index, const Variant **p_args, int p_argc, bool p_call_ret, Variant *r_dst) {
		Variant::CallError ce;
		// What is called may free our instance (a free() or a script change,
		// also from a signal handler): then it is let go.
		Variant ret;
		// A call on self that goes straight to our own function needs no self
		// value: it is made only where the call takes the general road or
		// fails.
		Variant *base = p_counted_base;
		// A result that came without error goes straight to its slot.
		bool delivered = false;
		if (p_own_function) {
			delivered = _call_own_function(p_own_function, p_target, p_counted_base != nullptr, p_args, p_argc, p_call_ret ? r_dst : nullptr, ret, ce);
		} else {
			base = addr(p_base_word);
			if (!base) {
				innermost_call_site = p_site.outer;
				return STEP_FAILED;
			}
			fn->_call_method(fn->call_caches[p_name_index], fn->builtin_call_caches[p_name_index], instance, p_base_kind, *base, fn->global_name_data[p_name_index], p_args, p_argc, p_call_ret, ret, ce);
		}
		innermost_call_site = p_site.outer;
		let_go_of_freed_instance();
		if (ce.error != Variant::CallError::CALL_OK) {
			if (!base) {
				make_self();
				base = &self_state->self;
			}
			fn->_report_call_error(ip(), ce, p_name_index, *base, p_args, unlikely(self_state->instance_gone) && p_base_kind == ADDR_SELF);
			ret = Variant();
		}
		if (p_call_ret && !delivered) {
			VariantInternal::move_over(*r_dst, ret);
		}
		pc += words_of(OPCODE_CALL) + p_argc;
		return STEP_NEXT;
	}

	_FORCE_INLINE_ Step call_builtin() {
		const Variant **call_args = frame_call_args();
		ROVozazuFunctions::Function func = ROVozazuFunctions::Function(pc[BUILTIN_FUNCTION]);
		int argc = pc[BUILTIN_ARGC];
		GET_ARGS(call_args, BUILTIN_ARGS, argc);
		GET(dst, pc[BUILTIN_ARGS + argc]);
		Variant::CallError ce;
		Variant ret;
		if (func == ROVozazuFunctions::BUILTIN_STR && argc == 1 && call_args[0]->get_type() == Variant::INT) {
			// The text of an int, the commonest str(), as the table's road
			// makes it, without that road.
			ret = itos(VariantInternal::get_int(*call_args[0]));
		} else {
			// Named as a call site, so that what the function reports (a
			// load() of a missing file) names this line.
			const CallSite site = { fn, pc, innermost_call_site };
			innermost_call_site = &site;
			ROVozazuFunctions::call(func, call_args, argc, ret, ce);
			innermost_call_site = site.outer;
		}
		if (ce.error != Variant::CallError::CALL_OK) {
			fn->_script_error(ip(), ROVozazuErrorTexts::builtin_error(func, ce, call_args, ret));
			ret = Variant();
		}
		VariantInternal::move_over(*dst, ret);
		pc += words_of(OPCODE_CALL_BUILTIN) + argc;
		return STEP_NEXT;
	}

	_FORCE_INLINE_ Step call_base() {
		const Variant **call_args = frame_call_args();
		const StringName &methodname = fn->global_name_data[pc[BASE_CALL_NAME]];
		int argc = pc[BASE_CALL_ARGC];
		GET_ARGS(call_args, BASE_CALL_ARGS, argc);
		GET(dst, pc[BASE_CALL_ARGS + argc]);
		Variant::CallError ce;
		// The line the engine's reports of the call name.
		const CallSite site = { fn, pc, innermost_call_site };
		innermost_call_site = &site;
		let_go_of_freed_instance();
		fn->_call_base(instance, methodname, call_args, argc, *dst, ce);
		innermost_call_site = site.outer;
		if (ce.error != Variant::CallError::CALL_OK) {
			*dst = Variant();
			// A native method that said why it refused the call has told it,
			// and the script goes on as after any such call. The owner is
			// named by the id the instance keeps: the method may have freed it.
			if (!instance || !CallFailure::was_reported(instance->owner_id, methodname, ce)) {
				return fail(ROVozazuErrorTexts::call_error(ce, "function '" + String(methodname) + "' in base class", call_args));
			}
		}
		pc += words_of(OPCODE_CALL_BASE) + argc;
		return STEP_NEXT;
	}

	// CALL_SELF: our own function, reached by a record this loop has
	// checked, with room for its frame and nothing to refuse, runs here.
	// Everything else (a first call, another record, a native method, too
	// deep, an instruction budget kept) is the general call's.
	_FORCE_INLINE_ Step call_self() {
		const CallRecord *record = fn->call_caches[pc[CALL_NAME]].load(std::memory_order_acquire);
		// A let-go instance has no record: the general call says so.
		if (record != self_record || unlikely(let_go_seen != instances_let_go)) {
			return STEP_GENERAL;
		}
		// Known equal to the loop's record, which lives in memory: kept as
		// loaded rather than read again from there.
		record = _in_register(record);
		if (record->epoch != script_epoch.load(std::memory_order_acquire)) {
			return STEP_GENERAL;
		}
		ROVozazuFunction *callee = record->function;
		// The count is read from the instruction at each use rather than
		// kept: kept, it takes a register the loop's other handlers want.
		// inline_frame_bytes - 1 wraps where the callee never runs inline.
		if (unsigned(callee->argument_count - pc[CALL_ARGC]) > unsigned(callee->default_argument_count) || callee->inline_frame_bytes - 1 >= size_t(area_end - area_top) || call_depth >= max_call_depth || instruction_budget >= 0) {
			return STEP_GENERAL;
		}
		// Read once, as the other values of the loop below: each use after a
		// store through a frame pointer would read it again.
		InlineFrame *const frame = reinterpret_cast<InlineFrame *>(_in_register(area_top));
		Variant *const callee_stack = reinterpret_cast<Variant *>(frame + 1);
		_copy_call_arguments(callee_stack, stack, fn->constant_data, pc + CALL_ARGS, pc[CALL_ARGC]);
		frame->site.function = fn;
		frame->site.pc = pc;
		frame->site.outer = innermost_call_site;
		frame->dst = likely(pc[0] == OPCODE_CALL_SELF_RETURN) ? &_slot(stack, pc[CALL_ARGS + pc[CALL_ARGC]]) : nullptr;
		// As enter_inline_frame enters it, without passing the frame and the
		// callee through the loop's state.
		_make_nil_slots(callee_stack + pc[CALL_ARGC], callee->stack_size - pc[CALL_ARGC]);
		frame->stack = stack;
		frame->outer = inline_frame;
		innermost_call_site = &frame->site;
		inline_frame = frame;
		area_top = reinterpret_cast<char *>(frame) + callee->inline_frame_bytes;
		call_depth++;
		fn = callee;
		stack = callee_stack;
		code = callee->code_data;
		pc = callee->code_data;
		return STEP_NEXT;
	}

	// CALL_SLOT: our own function on another object carrying one of our
	// scripts, which the slot holds counted, reached by the call site's
	// record, with room for its frame and nothing to refuse, runs here.
	// Everything else (a first call, a plain object, a native method, too
	// deep, an instruction budget kept) is the general call's.
	_FORCE_INLINE_ Step call_slot() {
		Variant &base = _slot(stack, pc[CALL_ON]);
		if (base.get_type() != Variant::OBJECT) {
			return STEP_BUILTIN_TYPE_METHOD;
		}
		bool counted = false;
		Object *obj = VariantInternal::checked_object(base, counted);
		ScriptInstance *si = counted ? obj->get_script_instance() : nullptr;
		if (!si || si->get_language() != ROVozazuLanguage::get_singleton()) {
			return STEP_GENERAL;
		}
		ROVozazuInstance *target = static_cast<ROVozazuInstance *>(si);
		const CallRecord *record = fn->call_caches[pc[CALL_NAME]].load(std::memory_order_acquire);
		// As _reaches_self_function checks it, on the object whose instance
		// target is.
		if (!record || !record->function || record->script != target->script.ptr() || record->epoch != script_epoch.load(std::memory_order_acquire) || record->class_key != target->owner_class_key) {
			return STEP_GENERAL;
		}
		ROVozazuFunction *callee = record->function;
		const int argc = pc[CALL_ARGC];
		if (!callee->inline_frame_bytes || unsigned(callee->argument_count - argc) > unsigned(callee->default_argument_count) || callee->inline_frame_bytes + sizeof(ForeignCallSave) > size_t(area_end - area_top) || call_depth >= max_call_depth || instruction_budget >= 0) {
			return STEP_GENERAL;
		}
		InlineFrame *frame = reinterpret_cast<InlineFrame *>(area_top + sizeof(ForeignCallSave));
		Variant *callee_stack = reinterpret_cast<Variant *>(frame + 1);
		_copy_call_arguments(callee_stack, stack, fn->constant_data, pc + CALL_ARGS, argc);
		frame->site.function = fn;
		frame->site.pc = pc;
		frame->site.outer = innermost_call_site;
		frame->dst = pc[0] == OPCODE_CALL_SLOT_RETURN ? &_slot(stack, pc[CALL_ARGS + argc]) : nullptr;
		entering = frame;
		entering_function = callee;
		entering_argc = argc;
		entering_target = target;
		return STEP_ENTER_FOREIGN;
	}

	// CALL_SLOT on a value that is not an object (an array's append, a
	// string's length): the built-in type's method that the call site's
	// record names, called as the general call would call it. A first call,
	// another type and null are the general call's.
	_FORCE_INLINE_ Step call_builtin_type_method() {
		const Variant::Type type = _slot(stack, pc[CALL_ON]).get_type();
		const BuiltinRecord *record = static_cast<const BuiltinRecord *>(fn->builtin_call_caches[pc[CALL_NAME]].load(std::memory_order_acquire));
		if (type == Variant::NIL || !record || record->type != type || record->registration != _VariantCall::registration) {
			return STEP_GENERAL;
		}
		const int argc = pc[CALL_ARGC];
		const Variant **call_args = frame_call_args();
		for (int i = 0; i < argc; i++) {
			call_args[i] = &_frame_operand(stack, fn->constant_data, pc[CALL_ARGS + i]);
		}
		const bool call_ret = pc[0] == OPCODE_CALL_SLOT_RETURN;
		const CallSite site = { fn, pc, innermost_call_site };
		innermost_call_site = &site;
		Variant::CallError ce;
		Variant ret;
		Variant &base = _slot(stack, pc[CALL_ON]);
		_VariantCall::call_func(*record->method, base, call_args, argc, call_ret ? &ret : nullptr, ce);
		innermost_call_site = site.outer;
		if (unlikely(ce.error != Variant::CallError::CALL_OK)) {
			fn->_script_error(ip(), ROVozazuErrorTexts::method_call_error(ce, fn->global_name_data[pc[CALL_NAME]], base, call_args));
			ret = Variant();
		}
		if (call_ret) {
			VariantInternal::move_over(_slot(stack, pc[CALL_ARGS + argc]), ret);
		}
		pc += words_of(OPCODE_CALL_SLOT) + argc;
		return STEP_NEXT;
	}

	// A call run inside this loop whose frame record holds its call site and
	// result and whose first slots hold its arguments: the record is
	// finished, the rest of the slots start nil and the callee runs. An
	// inline call is a call that starts, but no C++ call holds an object for
	// it (held_by_caller is null between instructions).
	_FORCE_INLINE_ void enter_inline_frame() {
		InlineFrame *const frame = _in_register(entering);
		// Read once: the loop's state lives in memory, and each use of it
		// after a store through a frame pointer would read it again.
		ROVozazuFunction *const callee = _in_register(entering_function);
		Variant *const callee_stack = reinterpret_cast<Variant *>(frame + 1);
		// The call instruction's own count, which the caller's handler read
		// a moment ago.
		const int argc = frame->site.pc[CALL_ARGC];
		_make_nil_slots(callee_stack + argc, callee->stack_size - argc);
		frame->stack = stack;
		frame->outer = inline_frame;
		innermost_call_site = &frame->site;
		inline_frame = frame;
		area_top += callee->inline_frame_bytes;
		call_depth++;
		fn = callee;
		stack = callee_stack;
		code = callee->code_data;
		pc = callee->code_data;
	}

	// The same for a call on another object, whose frame record follows the
	// callee's self state (see ForeignCallSave); the caller's instance and
	// record wait in the caller's state. The callee's self is made from the
	// object on first use, uncounted, as for a call the caller's count holds up.
	_FORCE_INLINE_ void enter_foreign_frame() {
		InlineFrame *const frame = _in_register(entering);
		ROVozazuFunction *const callee = _in_register(entering_function);
		ROVozazuInstance *const target = _in_register(entering_target);
		ForeignCallSave *const save = reinterpret_cast<ForeignCallSave *>(frame) - 1;
		SelfState *const caller_state = _in_register(self_state);
		caller_state->instance = instance;
		caller_state->self_record = self_record;
		save->frame = frame;
		save->outer = foreign_save;
		save->caller = caller_state;
		save->held = target;
		target->hold(holds_plainly);
		SelfState &callee_state = save->callee;
		memnew_placement(&callee_state.self, Variant);
		callee_state.script = target->script.ptr();
		callee_state.pending_self = target->owner;
		callee_state.pending_self_id = target->owner_id;
		callee_state.self_pending = true;
		callee_state.instance_gone = false;
		self_state = &callee_state;
		foreign_save = save;
		instance = target;
		self_record = &no_call_record;
		// The callee starts a chain of its own, so that the calls on self
		// inside it return the common way; its own return finds the record
		// through the save.
		Variant *callee_stack = reinterpret_cast<Variant *>(frame + 1);
		_make_nil_slots(callee_stack + entering_argc, callee->stack_size - entering_argc);
		frame->stack = stack;
		frame->outer = inline_frame;
		inline_frame = nullptr;
		innermost_call_site = &frame->site;
		area_top = reinterpret_cast<char *>(frame) + callee->inline_frame_bytes;
		call_depth++;
		fn = callee;
		stack = callee_stack;
		code = callee->code_data;
		pc = callee->code_data;
	}

	// ---- Yields.

	// YIELD and YIELD_SIGNAL: the frame is saved and the call returns its
	// state. STEP_END, or STEP_FAILED where the signal is refused.
	_FORCE_INLINE_ Step suspend() {
		int ipofs = words_of(OPCODE_YIELD);
		Object *signal_object = nullptr;
		StringName signal_name;
		if (pc[0] == OPCODE_YIELD_SIGNAL) {
			GET(argobj, pc[SIGNAL_OBJECT]);
			GET(argname, pc[SIGNAL_NAME]);
			if (const char *refusal = _yield_signal(*argobj, *argname, signal_object, signal_name)) {
				return fail(refusal);
			}
			ipofs = words_of(OPCODE_YIELD_SIGNAL);
		}
		let_go_of_freed_instance();
		// The state keeps self until the call ends or the state goes.
		keep_self();
		make_self();
		Ref<ROVozazuFunctionState> gfs = fn->_suspend(stack, ip(), ip() + ipofs, self_state->self, instance, self_state->instance_gone, defarg);
		retvalue = gfs;
		if (signal_object) {
			Vector<Variant> binds;
			binds.push_back(gfs);
			if (signal_object->connect(signal_name, gfs.ptr(), "_signal_callback", binds, Object::CONNECT_ONESHOT) != OK) {
				return fail("Yield: object has no signal '" + String(signal_name) + "'.");
			}
		}
		return STEP_END;
	}

	_FORCE_INLINE_ Step take_resume_value() {
		if (!state) {
			return fail("Invalid resume.");
		}
		GET(result, pc[RESUME_DST]);
		*result = state->resume_value;
		pc += words_of(OPCODE_YIELD_RESUME);
		return STEP_NEXT;
	}

	// ---- Jumps and returns.

	_FORCE_INLINE_ Step jump() {
		if (code + pc[JUMP_TARGET] <= pc && instruction_budget >= 0 && --instruction_budget < 0) {
			instruction_budget = 0;
			return fail("Instruction budget spent.");
		}
		pc = code + pc[JUMP_TARGET];
		return STEP_NEXT;
	}

	// JUMP_IF (p_when true) and JUMP_IF_NOT, which are as long alike.
	_FORCE_INLINE_ Step jump_when(bool p_when) {
		GET(test, pc[JUMP_IF_TEST]);
		const bool truth = test->get_type() == Variant::BOOL ? VariantInternal::get_bool(*test) : test->booleanize();
		pc = truth == p_when ? code + pc[JUMP_IF_TARGET] : pc + words_of(OPCODE_JUMP_IF);
		return STEP_NEXT;
	}

	_FORCE_INLINE_ void jump_to_default_argument() {
		// Only a function's first instruction, so the frame running is one
		// just entered: a call run inside the loop tells its count by its
		// call instruction (the innermost frame record, or for a call on
		// another object, the record its save names); the loop's own frame
		// by the entry's index.
		const InlineFrame *const entered = inline_frame ? inline_frame : (foreign_save ? foreign_save->frame : nullptr);
		const int missing = entered ? fn->argument_count - entered->site.pc[CALL_ARGC] : defarg;
		pc = code + fn->default_argument_data[missing];
	}

	_FORCE_INLINE_ Step return_value() {
		// A call run inside the loop that returns a number, a bool or null
		// from its frame or its constants to a caller that drops it or keeps
		// it over a plain value hands it straight over: nothing is released
		// by the write, so it may come before the frame's release, and the
		// result variant is not passed through.
		if (inline_frame) {
			const int word = pc[RETURN_VALUE];
			const unsigned kind = unsigned(word) >> ADDRESS_KIND_SHIFT;
			if (likely(is_frame_word(word) || kind == ADDR_LOCAL_CONSTANT)) {
				const Variant &r = kind == ADDR_LOCAL_CONSTANT ? fn->constant_data[word & ADDRESS_INDEX_MASK] : _slot(stack, word);
				Variant *const dst = inline_frame->dst;
				if (likely(VariantInternal::owns_nothing(r) && (!dst || VariantInternal::holds_plain(*dst)))) {
					if (dst) {
						VariantInternal::copy_plain_over_plain(*dst, r);
					}
					return STEP_INLINE_RETURN_DELIVERED;
				}
			}
		}
		GET_KEPT(r, pc[RETURN_VALUE]);
		_assign(retvalue, *r);
		// Most returns are of calls run inside the loop: straight to their
		// caller.
		return inline_frame ? STEP_INLINE_RETURN : STEP_END;
	}

	// A call run inside the loop returns (p_delivered: its value handed over
	// already): its caller goes on.
	_FORCE_INLINE_ void return_inline(bool p_delivered) {
		_release_slots_inline(stack, fn->stack_size);
		call_depth--;
		innermost_call_site = inline_frame->site.outer;
		if (!p_delivered) {
			if (inline_frame->dst) {
				VariantInternal::move_over(*inline_frame->dst, retvalue);
			} else {
				retvalue = Variant();
			}
		}
		InlineFrame *const frame = _in_register(inline_frame);
		ROVozazuFunction *const caller = _in_register(const_cast<ROVozazuFunction *>(frame->site.function));
		fn = caller;
		stack = frame->stack;
		pc = frame->site.pc;
		pc += words_of(OPCODE_CALL) + pc[CALL_ARGC];
		area_top = reinterpret_cast<char *>(frame);
		inline_frame = frame->outer;
		code = caller->code_data;
	}

	// A call run inside the loop on another object returns: its caller goes
	// on with its own instance, self and script.
	_FORCE_INLINE_ void return_foreign() {
		_release_slots(stack, fn->stack_size);
		call_depth--;
		ForeignCallSave *const save = _in_register(foreign_save);
		InlineFrame *const frame = _in_register(save->frame);
		innermost_call_site = frame->site.outer;
		if (frame->dst) {
			VariantInternal::move_over(*frame->dst, retvalue);
		} else {
			retvalue = Variant();
		}
		fn = const_cast<ROVozazuFunction *>(frame->site.function);
		stack = frame->stack;
		pc = frame->site.pc;
		pc += words_of(OPCODE_CALL) + pc[CALL_ARGC];
		inline_frame = frame->outer;
		code = fn->code_data;
		SelfState &callee_state = save->callee;
		if (!VariantInternal::holds_plain(callee_state.self)) {
			callee_state.self.~Variant();
		}
		self_state = save->caller;
		instance = self_state->instance;
		self_record = self_state->self_record;
		foreign_save = save->outer;
		area_top = reinterpret_cast<char *>(save);
		save->held->release(holds_plainly);
		let_go_of_freed_instance();
	}

	// ---- Iteration.

	// ITERATE_BACK's commonest step, at the end of a counted loop's body,
	// where no instruction budget is kept. False leaves every other case to
	// the general step.
	_FORCE_INLINE_ bool iterate_back_counted() {
		Variant *const frame = _in_register(stack);
		Variant &counter = _slot(frame, pc[ITERATE_COUNTER]);
		const Variant &container = _slot(frame, pc[ITERATE_CONTAINER]);
		if (container.get_type() != Variant::INT || counter.get_type() != Variant::INT || instruction_budget >= 0) {
			return false;
		}
		const int64_t next = VariantInternal::get_int(counter) + 1;
		if (next >= VariantInternal::get_int(container)) {
			pc += words_of(OPCODE_ITERATE_BACK);
			return true;
		}
		VariantInternal::set_int_over_plain(counter, next);
		_write_number(_slot(frame, pc[ITERATE_VALUE]), next);
		pc = code + pc[ITERATE_JUMP];
		return true;
	}

	// ITERATE_BEGIN, ITERATE and ITERATE_BACK. The compiler keeps a loop's
	// counter, container and variable in frame slots. A step at the body's
	// end goes back to the body while there are elements; the others go on
	// to it.
	_FORCE_INLINE_ Step iterate() {
		const int opcode = pc[0];
		const bool begin = opcode == OPCODE_ITERATE_BEGIN;
		const bool back = opcode == OPCODE_ITERATE_BACK;
		Variant &counter = _slot(stack, pc[ITERATE_COUNTER]);
		const Variant &container = _slot(stack, pc[ITERATE_CONTAINER]);
		Variant &iterator = _slot(stack, pc[ITERATE_VALUE]);
		const int *more_ip = back ? code + pc[ITERATE_JUMP] : pc + words_of(OPCODE_ITERATE);
		const int *done_ip = back ? pc + words_of(OPCODE_ITERATE) : code + pc[ITERATE_JUMP];
		if (back && instruction_budget >= 0 && --instruction_budget < 0) {
			instruction_budget = 0;
			return fail("Instruction budget spent.");
		}
		if (container.get_type() == Variant::INT) {
			// An integer range, counted in place.
			int64_t count = VariantInternal::get_int(container);
			int64_t next = begin ? 0 : (counter.get_type() == Variant::INT ? VariantInternal::get_int(counter) : counter.operator int64_t()) + 1;
			if (next >= count) {
				pc = done_ip;
				return STEP_NEXT;
			}
			_write_number(counter, next);
			_write_number(iterator, next);
			pc = more_ip;
			return STEP_NEXT;
		}
		if (container.get_type() == Variant::ARRAY) {
			pc = _next_array_element(begin, counter, container, iterator) ? more_ip : done_ip;
			return STEP_NEXT;
		}
		if (back) {
			// Errors of the step name the loop's line, where the step that
			// the body's end goes back to stands: just before the body.
			pc = code + pc[ITERATE_JUMP] - words_of(OPCODE_ITERATE);
		}
		// A step that fails is reported and the loop goes on as the step left
		// it: past the loop where no next element was had, into the body
		// with a null element where one could not be read.
		bool more;
		if (const char *unable = _iterate_general(begin, counter, container, iterator, more)) {
			fn->_script_error(ip(), ROVozazuErrorTexts::type_text(unable, container, "'."));
		}
		pc = more ? more_ip : done_ip;
		return STEP_NEXT;
	}

	// ---- The debugger's.

	_FORCE_INLINE_ void line() {
		int number = pc[LINE_NUMBER];
		pc += words_of(OPCODE_LINE);
		fn->debug_line_hook(number);
	}

#undef GET
#undef GET_KEPT
#undef GET_ARGS
};

// The loop's words: each instruction jumps straight to the next one's
// handler; a handler that ends the call goes to vm_fail.
#define DISPATCH()                   \
	do {                             \
		goto *dispatch_table[*m.pc]; \
	} while (0)
#define HANDLE(m_step)                            \
	if (likely((m_step) == Machine::STEP_NEXT)) { \
		DISPATCH();                               \
	}                                             \
	goto vm_fail;
// A frame-only operator's handler; whatever it leaves goes to OPERATOR's.
#define FRAME_OPERATOR(m_operator, m_constant_right)       \
	if (m.frame_operator<m_operator, m_constant_right>()) { \
		DISPATCH();                                        \
	}                                                      \
	goto op_evaluate_operator;
// A short form of a call; what it leaves goes to the general call.
#define SHORT_CALL(m_step)                                  \
	switch (m_step) {                                       \
		case Machine::STEP_NEXT:                            \
			DISPATCH();                                     \
		case Machine::STEP_ENTER_FOREIGN:                   \
			goto enter_foreign_frame;                       \
		case Machine::STEP_BUILTIN_TYPE_METHOD:             \
			goto call_builtin_type_method;                  \
		default:                                            \
			goto op_call_method;                            \
	}

Variant ROVozazuFunction::_call_machine(ROVozazuFunction *p_function, ROVozazuInstance *p_instance, const Variant **p_args, int p_argcount, Variant::CallError &r_err, CallState *p_state) {
	// Every return names this one variant, so the result is built where the
	// caller wants it rather than copied there.
	Variant retvalue;
	if (!p_function->code_data) {
		return retvalue;
	}
	r_err.error = Variant::CallError::CALL_OK;
	// Objects made before this run may be held by the engine code that
	// started it: a free of one here waits as under a scope. Made and freed
	// in the run, they go whole.
	const Object::ScriptCallMark call_mark;

	// A self that holds no count is made on its first use: most calls never
	// read it. Its address and id are taken now, as a variant made now would.
	SelfState own_state;
	own_state.self_pending = false;
	own_state.instance_gone = false;
	String err_text;
	Machine m(p_function, p_instance, &own_state, p_state, retvalue, err_text);
	if (!p_state) {
		if (!m.admit_fresh_call(p_argcount, r_err)) {
			return retvalue;
		}
		if (p_function->frame_bytes) {
			// The frame's slots, then its argument array (see frame_call_args).
			m.stack = (Variant *)alloca(p_function->frame_bytes);
			if (!p_function->_fill_frame(m.stack, p_args, p_argcount, r_err)) {
				return retvalue;
			}
		}
		m.take_fresh_self();
	} else if (!m.take_resumed_call()) {
		return retvalue;
	}
	if (!m.start()) {
		return retvalue;
	}

	// Indexed by opcode: every opcode's handler, as the opcode list names it.
	static const void *const dispatch_table[] = {
#define ROVOZAZU_OPCODE_HANDLER(m_name, m_handler, m_words, m_count_word, m_words_per_count, m_layout) &&op_##m_handler,
		ROVOZAZU_OPCODES(ROVOZAZU_OPCODE_HANDLER)
#undef ROVOZAZU_OPCODE_HANDLER
	};
	static_assert(sizeof(dispatch_table) / sizeof(dispatch_table[0]) == OPCODE_MAX, "one handler per opcode");
	DISPATCH();

	// Operators.
op_evaluate_operator:
	HANDLE(m.evaluate_operator());
op_add_slots:
	FRAME_OPERATOR(FRAME_ADD, false);
op_add_slot_constant:
	FRAME_OPERATOR(FRAME_ADD, true);
op_subtract_slots:
	FRAME_OPERATOR(FRAME_SUBTRACT, false);
op_subtract_slot_constant:
	FRAME_OPERATOR(FRAME_SUBTRACT, true);
op_multiply_slots:
	FRAME_OPERATOR(FRAME_MULTIPLY, false);
op_multiply_slot_constant:
	FRAME_OPERATOR(FRAME_MULTIPLY, true);
op_divide_slots:
	FRAME_OPERATOR(FRAME_DIVIDE, false);
op_divide_slot_constant:
	FRAME_OPERATOR(FRAME_DIVIDE, true);
op_module_slots:
	FRAME_OPERATOR(FRAME_MODULE, false);
op_module_slot_constant:
	FRAME_OPERATOR(FRAME_MODULE, true);
op_equal_slots:
	FRAME_OPERATOR(FRAME_EQUAL, false);
op_equal_slot_constant:
	FRAME_OPERATOR(FRAME_EQUAL, true);
op_not_equal_slots:
	FRAME_OPERATOR(FRAME_NOT_EQUAL, false);
op_not_equal_slot_constant:
	FRAME_OPERATOR(FRAME_NOT_EQUAL, true);
op_less_slots:
	FRAME_OPERATOR(FRAME_LESS, false);
op_less_slot_constant:
	FRAME_OPERATOR(FRAME_LESS, true);
op_less_equal_slots:
	FRAME_OPERATOR(FRAME_LESS_EQUAL, false);
op_less_equal_slot_constant:
	FRAME_OPERATOR(FRAME_LESS_EQUAL, true);
op_greater_slots:
	FRAME_OPERATOR(FRAME_GREATER, false);
op_greater_slot_constant:
	FRAME_OPERATOR(FRAME_GREATER, true);
op_greater_equal_slots:
	FRAME_OPERATOR(FRAME_GREATER_EQUAL, false);
op_greater_equal_slot_constant:
	FRAME_OPERATOR(FRAME_GREATER_EQUAL, true);
op_format_list:
	HANDLE(m.format_list());

	// Type tests.
op_test_instance:
	HANDLE(m.test_instance());
op_test_builtin_type:
	HANDLE(m.test_builtin_type());

	// Indexed, named and member access.
op_set_indexed:
	HANDLE(m.set_indexed());
op_get_indexed:
	HANDLE(m.get_indexed());
op_set_named:
	HANDLE(m.set_named());
op_get_named:
	HANDLE(m.get_named());
op_set_member:
	HANDLE(m.set_member());
op_get_member:
	HANDLE(m.get_member());

	// Assignments and casts.
op_assign:
	HANDLE(m.assign());
op_assign_true:
	HANDLE(m.assign_bool(true));
op_assign_false:
	HANDLE(m.assign_bool(false));
op_assign_typed_builtin:
	HANDLE(m.assign_typed_builtin());
op_assign_typed_class:
	HANDLE(m.assign_typed_class());
op_cast_to_builtin:
	HANDLE(m.cast_to_builtin());
op_cast_to_class:
	HANDLE(m.cast_to_class());

	// Construction.
op_construct:
	HANDLE(m.construct());
op_construct_array:
	HANDLE(m.construct_array());
op_construct_dictionary:
	HANDLE(m.construct_dictionary());

	// Calls.
op_call_method:
	switch (m.call_method()) {
		case Machine::STEP_NEXT:
			DISPATCH();
		case Machine::STEP_ENTER_INLINE:
			goto enter_inline_frame;
		case Machine::STEP_ENTER_FOREIGN:
			goto enter_foreign_frame;
		case Machine::STEP_WANTS_AREA:
			// The area lives as long as this C++ call: carved here, once.
			m.area_top = (char *)alloca(INLINE_AREA_BYTES);
			m.area_end = m.area_top + INLINE_AREA_BYTES;
			goto op_call_method;
		default:
			goto vm_fail;
	}
op_call_builtin:
	HANDLE(m.call_builtin());
op_call_base:
	HANDLE(m.call_base());
op_call_self:
	SHORT_CALL(m.call_self());
op_call_slot:
	SHORT_CALL(m.call_slot());
call_builtin_type_method:
	SHORT_CALL(m.call_builtin_type_method());
enter_inline_frame:
	m.enter_inline_frame();
	DISPATCH();
enter_foreign_frame:
	m.enter_foreign_frame();
	DISPATCH();

	// Yields.
op_suspend:
	if (m.suspend() == Machine::STEP_END) {
		goto vm_end;
	}
	goto vm_fail;
op_take_resume_value:
	HANDLE(m.take_resume_value());

	// Jumps and returns.
op_jump:
	HANDLE(m.jump());
op_jump_if:
	HANDLE(m.jump_when(true));
op_jump_if_not:
	HANDLE(m.jump_when(false));
op_jump_to_default_argument:
	m.jump_to_default_argument();
	DISPATCH();
op_return_value:
	switch (m.return_value()) {
		case Machine::STEP_INLINE_RETURN_DELIVERED:
			m.return_inline(true);
			DISPATCH();
		case Machine::STEP_INLINE_RETURN:
			m.return_inline(false);
			DISPATCH();
		case Machine::STEP_END:
			goto vm_end;
		default:
			goto vm_fail;
	}

	// Iteration.
op_iterate_back:
	if (m.iterate_back_counted()) {
		DISPATCH();
	}
op_iterate:
	HANDLE(m.iterate());

	// The debugger's, and the end.
op_skip_assert:
	m.pc += words_of(OPCODE_ASSERT);
	DISPATCH();
op_skip_breakpoint:
	m.pc += words_of(OPCODE_BREAKPOINT);
	DISPATCH();
op_line:
	m.line();
	DISPATCH();
op_end_call:
	goto vm_end;

vm_fail:
	// One of the errors that end the call (rovozazu_function.h lists them):
	// reported, and the call returns null.
	m.fn->_script_error(m.ip(), err_text);
	retvalue = Variant();
vm_end:
	if (m.inline_frame) {
		m.return_inline(false);
		DISPATCH();
	}
	if (m.foreign_save) {
		m.return_foreign();
		DISPATCH();
	}
	m.leave();
	return retvalue;
}

#undef DISPATCH
#undef HANDLE
#undef FRAME_OPERATOR
#undef SHORT_CALL
