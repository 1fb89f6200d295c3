/*
 * Declares two visual script nodes that suspend a running function, one on a frame or a time and
 * one on a signal. Both take one sequence input and lead to one sequence output, so control goes
 * on along a single path after the wait. The nodes hold the settings, while instance() supplies
 * the VisualScriptNodeInstance for a given script instance.
 */
#pragma once

#include "core/node_path.h"
#include "modules/visual_script/visual_script_node.h"

// Suspends the function until the next idle or physics frame or for a
// time; the function returns a VisualScriptFunctionState to its caller and
// goes on from here when the state is resumed.
class VisualScriptYield : public VisualScriptNode {
	TDCLASS(VisualScriptYield, VisualScriptNode);

public:
	// Values follow the order of the list, 0 to 3, so a mode inserted in the middle renumbers
	// those after it.
	enum YieldMode : uint32_t {
		YIELD_TO_CALLER,
		YIELD_FRAME,
		YIELD_PHYSICS_FRAME,
		YIELD_WAIT
	};

private:
	// A new node waits for a frame until set_yield_mode() picks another mode.
	YieldMode yield_mode = YIELD_FRAME;
	float wait_time = 1;

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 1; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	// With no value ports on either side, the two port info getters ignore their index and return
	// an empty PropertyInfo.
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 0; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	// The three modes other than YIELD_TO_CALLER share the caption "Wait".
	String get_caption() const override { return yield_mode == YIELD_TO_CALLER ? "Yield" : "Wait"; }
	String get_text() const override;
	String get_category() const override { return "functions"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_yield_mode(YieldMode p_mode);
	YieldMode get_yield_mode() { return yield_mode; }
	void set_wait_time(float p_time);
	float get_wait_time() { return wait_time; }
};

// Suspends the function until an object emits a signal; the signal's
// arguments come out of the node's value outputs when the function goes on.
class VisualScriptYieldSignal : public VisualScriptNode {
	TDCLASS(VisualScriptYieldSignal, VisualScriptNode);

public:
	enum CallMode : uint32_t {
		CALL_MODE_SELF,
		CALL_MODE_NODE_PATH,
		CALL_MODE_INSTANCE,
	};

private:
	CallMode call_mode = CALL_MODE_SELF;
	StringName base_type = "Object";
	NodePath base_path;
	StringName signal;

	// Distinct from the public get_base_type(), which returns the stored base_type whatever the
	// call mode.
	StringName _get_base_type() const;

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 1; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	// The port count follows the call mode: switching from CALL_MODE_SELF to CALL_MODE_INSTANCE
	// takes it from 0 to 1, and switching back removes the port.
	int get_input_value_port_count() const override { return call_mode == CALL_MODE_INSTANCE ? 1 : 0; }
	int get_output_value_port_count() const override;
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override;
	String get_text() const override;
	String get_category() const override { return "functions"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_base_type(const StringName &p_type);
	StringName get_base_type() const { return base_type; }
	void set_signal(const StringName &p_type);
	StringName get_signal() const { return signal; }
	void set_base_path(const NodePath &p_type);
	NodePath get_base_path() const { return base_path; }
	void set_call_mode(CallMode p_mode);
	CallMode get_call_mode() const { return call_mode; }
};

void register_visual_script_yield_nodes();
