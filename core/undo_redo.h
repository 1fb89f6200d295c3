#pragma once

#include "core/object.h"
#include "core/reference.h"
#include "core/resource.h"

// A linear history of named actions for scripts. An action is two lists of
// operations, its do side and its undo side; an operation is a method call,
// a property assignment, or a reference that ties an object's life to one
// side of the history. Committing an action runs its do side; undo and redo
// move through the history. Operations address their objects by instance
// id, so an object freed in the meantime is skipped.
//
// Used on one thread (normally the main thread, through scripts); takes no
// lock. The history has no size limit: it shrinks only by clear_history.
class UndoRedo : public Object {
	TDCLASS(UndoRedo, Object);

public:
	enum MergeMode : uint32_t {
		MERGE_DISABLE,
		MERGE_ENDS,
		MERGE_ALL
	};

	typedef void (*CommitNotifyCallback)(void *p_ud, const String &p_name);
	typedef void (*MethodNotifyCallback)(void *p_ud, Object *p_base, const StringName &p_name, VARIANT_ARG_DECLARE);
	typedef void (*PropertyNotifyCallback)(void *p_ud, Object *p_base, const StringName &p_property, const Variant &p_value);

private:
	struct Operation {
		enum Type {
			TYPE_METHOD,
			TYPE_PROPERTY,
			TYPE_REFERENCE
		};

		Type type = TYPE_METHOD;
		// Keeps a resource that the history names alive; other objects,
		// counted ones included, are held by id only.
		Ref<Resource> resref;
		ObjectID object = 0;
		String name;
		Variant args[VARIANT_ARG_MAX];
	};

	struct Action {
		String name;
		List<Operation> do_ops;
		// Run in the order they were added, not reversed.
		List<Operation> undo_ops;
		uint64_t last_tick = 0;
	};

	Vector<Action> actions;
	// The last done action; -1 when none. Actions after it form the redo tail.
	int current_action = -1;
	// Depth of open create_action calls.
	int action_level = 0;
	MergeMode merge_mode = MERGE_DISABLE;
	uint64_t version = 1;

	CommitNotifyCallback callback = nullptr;
	void *callback_ud = nullptr;
	void *method_callbck_ud = nullptr;
	void *prop_callback_ud = nullptr;
	MethodNotifyCallback method_callback = nullptr;
	PropertyNotifyCallback property_callback = nullptr;

	int commit_depth = 0;
	// Above 0 while a side of an action runs. Its methods may not start,
	// undo, redo or clear actions meanwhile: each would change or free the
	// list being run (and an undo from an undo method would never end).
	// A side that one of its methods cut short by freeing this history
	// leaves it raised.
	int operations_running = 0;

	// One of the operations may free this history: the run stops there.
	Went _process_operation_list(List<Operation>::Element *E);
	// Does the next action.
	Went _redo_next();
	void _discard_redo();
	// Ends the life of an object that a reference operation names.
	void _free_referenced(ObjectID p_id);
	void _add_operation(Object *p_object, Operation &p_op, bool p_undo);

	Variant _add_do_method(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _add_undo_method(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _add_method(bool p_undo, const Variant **p_args, int p_argcount, Variant::CallError &r_error);

protected:
	static void _bind_methods();

public:
	// Opens an action, or only a nested level inside an open one (whose name
	// and mode are then ignored). A mode other than MERGE_DISABLE merges
	// into the last action when it has the same name and was created or
	// merged into less than 800 ms ago.
	void create_action(const String &p_name = "", MergeMode p_mode = MERGE_DISABLE);

	void add_do_method(Object *p_object, const String &p_method, VARIANT_ARG_LIST);
	void add_undo_method(Object *p_object, const String &p_method, VARIANT_ARG_LIST);
	void add_do_property(Object *p_object, const String &p_property, const Variant &p_value);
	void add_undo_property(Object *p_object, const String &p_property, const Variant &p_value);
	// The object lives only as long as the do side can still run (a redo
	// tail that holds it is discarded), or as long as the action can still
	// be undone (the action drops off the old end). An object that counting
	// handles hold is left to them.
	void add_do_reference(Object *p_object);
	void add_undo_reference(Object *p_object);

	bool is_commiting_action() const;
	void commit_action();

	bool redo();
	bool undo();
	String get_current_action_name() const;
	void clear_history(bool p_increase_version = true);

	// Net steps: +1 per commit and redo, -1 per undo, +1 per clear_history
	// with the flag.
	uint64_t get_version() const;

	void set_commit_notify_callback(CommitNotifyCallback p_callback, void *p_ud);
	void set_method_notify_callback(MethodNotifyCallback p_method_callback, void *p_ud);
	void set_property_notify_callback(PropertyNotifyCallback p_property_callback, void *p_ud);

	UndoRedo() {}
	~UndoRedo();
};
