#pragma once

#include "core/map.h"
#include "core/os/thread.h"
#include "core/script_language.h"
#include "core/set.h"
#include "core/went.h"
#include "modules/rovozazu/rovozazu_class_tables.h"
#include "modules/rovozazu/rovozazu_data_type.h"
#include "modules/rovozazu/rovozazu_member_slots.h"

#include <atomic>

class ROVozazuFunction;
class ROVozazuInstance;
class ROVozazuNativeClass;

// One class of the language: a script file's top class or one of its inner
// classes. It keeps the compiled functions, member slots, constants,
// signals and inner classes that the compiler produces, and makes the
// instances that carry its members on engine objects.
class ROVozazu : public Script {
	TDCLASS(ROVozazu, Script);

public:
	typedef ROVozazuClassTables::MemberInfo MemberInfo;

private:
	friend class ROVozazuCompiler;
	friend class ROVozazuFunction;
	friend class ROVozazuInstance;
	friend class ROVozazuLanguage;

	bool tool = false;
	// Read by other threads' new() while a reload runs.
	std::atomic<bool> valid{ false };
	Variant self_value;
	ROVozazu *owner_script = nullptr;

	// The class's tables as calls read them (see ROVozazuClassTables):
	// never null, swapped whole by a compilation, on any thread.
	std::atomic<ROVozazuClassTables *> published_tables;
	// The tables a compilation built, in their place: the old ones retire.
	void _publish_tables(ROVozazuClassTables *p_tables);
	// Tables let go of, with their functions, once no call can read them.
	static void _retire_tables(ROVozazuClassTables *p_tables);
	// The live instances of the class and its inner classes, after a reload
	// that kept state: slots for new members, values fitted to new types.
	void _carry_members();

	Set<Object *> instances;
	// The same instances, as the language lock keeps them: each leaves as
	// its owner lets go of it.
	Set<ROVozazuInstance *> instance_records;
	String source;
	String path;
	String name;

	void _set_subclass_path(Ref<ROVozazu> &p_sc, const String &p_path);
	// Null when the initializer fails: the object is left without the
	// script, and, unless the caller says why itself, a report.
	ROVozazuInstance *_create_instance(const Variant **p_args, int p_argcount, Object *p_owner, bool p_is_ref_counted, Variant::CallError &r_error, bool p_report_failure = true);
	String _error_file() const;
	void _report_error(const char *p_function, int p_line, const String &p_text) const;

protected:
	bool _get(const StringName &p_name, Variant &r_ret) const;
	bool _set(const StringName &p_name, const Variant &p_value);
	void _get_property_list(List<PropertyInfo> *p_properties) const;
	static void _bind_methods();

public:
	// The tables published now. A caller outside a script call on a thread
	// other than the one that reloads holds a ROVozazuFunction::ReadScope
	// while it uses them.
	_FORCE_INLINE_ const ROVozazuClassTables &tables() const { return *published_tables.load(std::memory_order_acquire); }

	Variant _new(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;

	bool can_instance() const override { return valid; }
	Ref<Script> get_base_script() const override;
	Ref<ROVozazu> get_base() const { return tables().base; }
	ROVozazu *get_owner_script() const { return owner_script; }
	Ref<Script> get_enclosing_script() const override { return Ref<Script>(owner_script); }
	StringName get_instance_base_type() const override;
	ScriptInstance *instance_create(Object *p_this) override;
	bool instance_has(const Object *p_this) const override;

	bool has_source_code() const override { return source != ""; }
	String get_source_code() const override { return source; }
	void set_source_code(const String &p_code) override;
	Error reload(bool p_keep_state = false) override;

	bool has_method(const StringName &p_method) const override;
	MethodInfo get_method_info(const StringName &p_method) const override;

	bool is_tool() const override { return tool; }
	bool is_valid() const override { return valid; }
	ScriptLanguage *get_language() const override;

	bool has_script_signal(const StringName &p_signal) const override;
	void get_script_signal_list(List<MethodInfo> *r_signals) const override;
	bool get_property_default_value(const StringName &p_property, Variant &r_value) const override { return false; }
	void get_script_method_list(List<MethodInfo> *p_list) const override;
	void get_script_property_list(List<PropertyInfo> *p_list) const override;
	void get_constants(Map<StringName, Variant> *p_constants) override;
	void get_members(Set<StringName> *p_members) override;

	const Map<StringName, ROVozazuFunction *> &debug_get_member_functions() const { return tables().member_functions; }
	const Map<StringName, Ref<ROVozazu>> &get_subclasses() const { return tables().subclasses; }
	const Map<StringName, Variant> &get_constant_map() const { return tables().constants; }
	const ROVozazuDataType &get_member_type(const StringName &p_member) const;
	String get_script_class_name() const { return name; }

	Vector<uint8_t> get_as_byte_code() const;
	Error load_source_code(const String &p_path);
	Error load_byte_code(const String &p_path);

	ROVozazu();
	~ROVozazu() override;
};

// The state of one script class on one engine object: its members' values.
class ROVozazuInstance : public ScriptInstance {
	friend class ROVozazu;
	friend class ROVozazuFunction;
	friend class ROVozazuCompiler;

	Object *owner = nullptr;
	Ref<ROVozazu> script;
	ROVozazuMemberSlots members;
	bool base_ref = false;
	// The owner's class (its name's unique pointer) and id, kept beside the
	// owner for the machine's property accesses and self: neither changes
	// while the owner lives whole, and read from the owner they take a cache
	// line of it that nothing else of a frame's work touches. The class is
	// cleared once the owner is being deleted (its base destructors see it
	// as a base class): the property accesses then ask the owner itself.
	const void *owner_class_key = nullptr;
	ObjectID owner_id = 0;
	// Unique for the life of the process: a call suspended on this instance
	// tells it from a newer one made at the same address.
	const uint64_t serial;
	// Twice the calls running on the instance on threads other than the
	// main one (see Hold), plus one once its owner let go of it
	// (owner_lets_go). One word, so that the last of the two to happen, on
	// whichever thread, destroys it.
	std::atomic<uint32_t> hold_state{ 0 };
	static constexpr uint32_t HOLD_LET_GO = 1;
	static constexpr uint32_t HOLD_ONE_CALL = 2;
	// The calls running on the instance on the main thread, where nearly
	// every call runs: written by that thread alone, with plain loads and
	// stores, so that a call there costs no locked instruction. The owner
	// letting go meanwhile counts them in hold_state as one call and marks
	// them (MAIN_CALLS_LET_GO), so that the last of them to return gives
	// that call back. Other threads only read it.
	std::atomic<uint32_t> main_calls{ 0 };
	static constexpr uint32_t MAIN_CALLS_LET_GO = 1u << 31;
	// Whether this thread counts its holds in main_calls: the main thread,
	// once one is named (until then every thread takes the locked count).
	// Found again when another thread is named.
	static inline thread_local Thread::ID holds_checked_under = 0;
	static inline thread_local bool holds_plainly_here = false;
	static _NO_INLINE_ bool _find_plain_holds();
	// The main thread's last call returned after the owner let go.
	_NO_INLINE_ void _main_calls_ended();

	void _ml_call_reversed(ROVozazu *p_script, const StringName &p_method, const Variant **p_args, int p_argcount);
	// The per-frame function that each class of the chain keeps in
	// FUNCTION, most derived first.
	template <ROVozazuFunction *ROVozazuClassTables::*FUNCTION>
	void _call_frame_function(const Variant **p_args, int p_argcount);
	// The same from p_script on, for a chain of more than one class.
	template <ROVozazuFunction *ROVozazuClassTables::*FUNCTION>
	void _call_frame_function_from(ROVozazu *p_script, const Variant **p_args, int p_argcount);
	// The function of that name each class of the chain has, most derived
	// first.
	void _call_each_level(const StringName &p_method, const Variant **p_args, int p_argcount);
	// A notification to p_script, the first class of the chain with a
	// notification function, and to the classes after it.
	// The last hold went after the owner let go: the storage goes.
	_NO_INLINE_ void _destroy();
	// What it calls may free the instance.
	Went _notify_from(ROVozazu *p_script, int p_notification);

public:
	Object *get_owner() override { return owner; }

	bool set(const StringName &p_name, const Variant &p_value) override;
	bool get(const StringName &p_name, Variant &r_ret) const override;
	void get_property_list(List<PropertyInfo> *p_properties) const override;
	Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const override;

	void get_method_list(List<MethodInfo> *p_list) const override;
	bool has_method(const StringName &p_method) const override;
	using ScriptInstance::call;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;
	using ScriptInstance::call_multilevel;
	void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) override;
	void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) override;
	void notification(int p_notification) override;
	// Whether a script of the chain has a notification function.
	bool takes_notifications() const override;

	Ref<Script> get_script() const override;
	ScriptLanguage *get_language() override;
	MultiplayerAPI::RPCMode get_rpc_mode(const StringName &p_method) const override;
	MultiplayerAPI::RPCMode get_rset_mode(const StringName &p_property) const override;

	// A reload that kept state may have added members: the slots grow to
	// the script's member count, new members nil, the others where they were.
	void reload_members();
	// After a reload that kept state: a typed member whose value its new
	// type does not take gets the value converted, or else the type's
	// default with a warning.
	void fit_member_types();
	// The slot of a member past those the instance was made with, made now
	// if a reload added it; null past the script's members, with the report
	// in r_error.
	Variant *added_member(int p_index, String &r_error);

	uint64_t get_serial() const { return serial; }

	// While any function of the instance runs, what it reads after a
	// call-out is never freed memory: a free of the owner (or a new script)
	// meanwhile does at once all that the game sees (the owner is gone, the
	// script no longer lists it), but the instance's storage (its members,
	// its script and with it the code running) waits for the last running
	// call to let go. The functions then see a let-go instance: its members
	// and self report as freed.
	// Whether this thread counts its calls plainly (see main_calls). A
	// hold and its release are given the same answer, so that a pair stays
	// one even if another thread is named the main one in between; a loop
	// of calls asks once.
	static _FORCE_INLINE_ bool holds_plainly() {
		if (likely(holds_checked_under == Thread::get_main_id())) {
			return holds_plainly_here;
		}
		return _find_plain_holds();
	}
	_FORCE_INLINE_ void hold(bool p_plain) {
		if (likely(p_plain)) {
			main_calls.store(main_calls.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
		} else {
			hold_state.fetch_add(HOLD_ONE_CALL, std::memory_order_relaxed);
		}
	}
	_FORCE_INLINE_ void release(bool p_plain) {
		if (likely(p_plain)) {
			const uint32_t left = main_calls.load(std::memory_order_relaxed) - 1;
			main_calls.store(left, std::memory_order_release);
			if (unlikely(left == MAIN_CALLS_LET_GO)) {
				_main_calls_ended();
			}
		} else if (unlikely(hold_state.fetch_sub(HOLD_ONE_CALL, std::memory_order_acq_rel) == HOLD_ONE_CALL + HOLD_LET_GO)) {
			_destroy();
		}
	}
	// Whether the owner let go of the instance: only to be asked while a
	// hold keeps it.
	_FORCE_INLINE_ bool is_let_go() const { return hold_state.load(std::memory_order_acquire) & HOLD_LET_GO; }
	// A hold for a scope (a walk over the levels, a call).
	class Hold {
	public:
		_FORCE_INLINE_ explicit Hold(ROVozazuInstance *p_instance) :
				instance(p_instance), plain(holds_plainly()) { instance->hold(plain); }
		_FORCE_INLINE_ ~Hold() { instance->release(plain); }
		Hold(const Hold &) = delete;
		Hold &operator=(const Hold &) = delete;

	private:
		ROVozazuInstance *const instance;
		const bool plain;
	};
	void owner_lets_go() override;

	ROVozazuInstance();
	~ROVozazuInstance() override;
};
