#pragma once

#include "core/array.h"
#include "core/reference.h"
#include "core/string_name.h"
#include "core/variant.h"
#include "core/vector.h"

class VisualScriptInstance;
class VisualScriptNodeInstance;

// A visual script call that suspended itself: a byte copy of its whole frame
// (variants, working memories, flow stack, pass counters), the node that
// yielded and where the flow stood. Continuing it runs the stepping loop
// again at that node, which finds the resume arguments in its working
// memory. A state continues once; it is spent afterwards.
//
// The variants at the start of the copy were moved there by the byte copy,
// not copied: the state owns them and destroys them if it is never resumed.
class VisualScriptFunctionState : public Reference {
	TDCLASS(VisualScriptFunctionState, Reference);

	friend class VisualScriptInstance;

	ObjectID owner_id = 0;
	ObjectID script_id = 0;
	VisualScriptInstance *instance = nullptr;
	uint64_t instance_serial = 0;
	StringName function;
	Vector<uint8_t> frame_copy;
	int working_memory_slot = -1;
	int variant_slots = 0;
	VisualScriptNodeInstance *node = nullptr;
	int flow_position = 0;
	int pass = 0;

	// Resumes with the arguments; r_error receives the loop's outcome.
	Variant _resume(const Array &p_args, Variant::CallError &r_error);
	// The call will never go on: spent, and the frame's variants destroyed.
	void _let_go();
	// One state's part of _let_go.
	void _let_go_of_own();

protected:
	static void _bind_methods();

public:
	void connect_to_signal(Object *p_obj, const String &p_signal, Array p_binds);
	bool is_valid() const;
	Variant resume(Array p_args);
	Variant _signal_callback(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	// Told when a connection to _signal_callback of the state with that id
	// went without its signal (ConnectionLoss). A call that waited on it and
	// no other can never go on: it lets go of its frame at once, without a
	// report, though the state itself may be kept; a resume by hand later
	// is refused as for a spent state.
	static void connection_lost(ObjectID p_state);

	VisualScriptFunctionState() {}
	~VisualScriptFunctionState() override;
};
