#pragma once

#include "scene/3d/physics_body.h"

class Skeleton;

// A physics body that stands for one bone of the Skeleton above it, so that
// a skeleton can fall as a ragdoll. Entering the tree it finds its skeleton,
// looks up the bone named by "bone_name", registers with the skeleton as that
// bone's physical bone and moves to the bone's rest. While simulating (asked
// for and not static) its server body is rigid and each step's state is
// written back as the bone's global pose; a static bone of a simulating
// skeleton follows its bone as a bound node instead. It keeps one server
// joint, described by its joint data, to the physical bone of the nearest
// ancestor bone, rebuilt when the skeleton says that ancestor changed.
class PhysicalBone : public PhysicsBody {
	TDCLASS(PhysicalBone, PhysicsBody);

public:
	enum JointType : uint32_t {
		JOINT_TYPE_NONE,
		JOINT_TYPE_PIN,
		JOINT_TYPE_CONE,
		JOINT_TYPE_HINGE,
		JOINT_TYPE_SLIDER,
		JOINT_TYPE_6DOF
	};

	struct JointRow;

	// The parameters of one joint kind, shown as the bone's properties under
	// "joint_constraints/". Angles are stored and sent in radians and shown
	// in degrees. With a joint handle, _set also applies the one changed
	// value to that live joint; the bone passes none, so a property change
	// reaches the server at the next rebuild.
	class JointData {
	protected:
		JointType type = JOINT_TYPE_NONE;
		// One value per row (axes X, Y, Z in turn for 6DOF); switches are
		// 0 or 1.
		Vector<real_t> values;
		const JointRow *rows = nullptr;
		int row_count = 0;
		int axes = 1;

		int _find(const StringName &p_name) const;
		void _send(RID p_joint, int p_index) const;

	public:
		virtual JointType get_joint_type() { return type; }
		virtual bool _set(const StringName &p_name, const Variant &p_value, RID p_joint = RID());
		virtual bool _get(const StringName &p_name, Variant &r_ret) const;
		virtual void _get_property_list(List<PropertyInfo> *p_list) const;
		// Every value to a new joint, in property-list order.
		void send_all(RID p_joint) const;
		virtual ~JointData() {}
	};

	class PinJointData;
	class ConeJointData;
	class HingeJointData;
	class SliderJointData;
	class SixDOFJointData;

private:
	JointData *joint_data = nullptr;
	Transform joint_offset;
	RID joint;
	Skeleton *parent_skeleton = nullptr; // not owned; set while in the tree
	Transform body_offset;
	Transform body_offset_inverse;
	bool static_body = false;
	bool bound_to_bone = false;
	bool simulate_physics = false;
	bool simulating = false;
	int bone_id = -1;
	String bone_name;
	real_t bounce = 0;
	real_t mass = 1;
	real_t friction = 1;
	real_t gravity_scale = 1;

	void _fix_joint_offset();
	void _reload_joint();
	void _reset_physics_simulation_state();
	void _reset_staticness_state();
	void _start_physics_simulation();
	void _stop_physics_simulation();
	void _direct_state_changed(Object *p_state);
	void _set_gizmo_move_joint(bool p_move_joint) {}

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _on_bone_parent_changed();

	JointData *get_joint_data() const { return joint_data; }
	static Skeleton *find_skeleton_parent(Node *p_parent);
	Skeleton *find_skeleton_parent() { return find_skeleton_parent(this); }

	int get_bone_id() const { return bone_id; }

	void set_joint_type(JointType p_joint_type);
	JointType get_joint_type() const;
	void set_joint_offset(const Transform &p_offset);
	const Transform &get_joint_offset() const { return joint_offset; }
	void set_body_offset(const Transform &p_offset);
	const Transform &get_body_offset() const { return body_offset; }

	void set_static_body(bool p_static);
	bool is_static_body() const { return static_body; }
	void set_simulate_physics(bool p_simulate);
	bool get_simulate_physics() const { return simulate_physics; }
	bool is_simulating_physics() const { return simulating && !bound_to_bone; }

	void set_bone_name(const String &p_name);
	const String &get_bone_name() const { return bone_name; }
	void update_bone_id();
	void reset_to_rest_position();
	void update_offset() {}

	// Refused when 0 or less or not finite.
	void set_mass(real_t p_mass);
	real_t get_mass() const { return mass; }
	void set_weight(real_t p_weight);
	real_t get_weight() const;
	void set_friction(real_t p_friction);
	real_t get_friction() const { return friction; }
	void set_bounce(real_t p_bounce);
	real_t get_bounce() const { return bounce; }
	void set_gravity_scale(real_t p_gravity_scale);
	real_t get_gravity_scale() const { return gravity_scale; }

	PhysicalBone();
	~PhysicalBone();
};
