/*
 * Ties a physics body to one bone of a skeleton above it in the tree. At rest the body is placed
 * from the bone's pose; while simulating, the server's callback moves the node and writes the pose
 * back into the bone. The joint to the parent bone's body is described by static tables of rows,
 * and one generic store finds, converts, lists and sends the values for every joint kind. Setters
 * work without a skeleton by storing what they are given, and entering the tree then finds the
 * skeleton, the bone by name, the position and the simulation state, in that order.
 */
#include "scene/3d/physical_bone.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "scene/3d/skeleton.h"
#include "servers/physics_direct_body_state.h"

#include <cmath>

// Degrees shown, radians kept, both rounded to 32-bit floats.
static const double PHYSICAL_BONE_DEG_TO_RAD = 0.017453292519943295;
static const double PHYSICAL_BONE_RAD_TO_DEG = 57.29577951308232;

// How one joint property reaches its server joint.
enum PhysicalBoneSetter {
	PHYSICAL_BONE_PIN_PARAM,
	PHYSICAL_BONE_CONE_PARAM,
	PHYSICAL_BONE_HINGE_PARAM,
	PHYSICAL_BONE_HINGE_FLAG,
	PHYSICAL_BONE_SLIDER_PARAM,
	PHYSICAL_BONE_6DOF_PARAM,
	PHYSICAL_BONE_6DOF_FLAG,
};

// Decides how a value is converted between property and store: floats pass through, angles are
// degrees outside and radians inside, and switches are kept as 1 or 0 so that one array of reals
// can hold them all.
enum PhysicalBoneValueKind {
	PHYSICAL_BONE_FLOAT,
	PHYSICAL_BONE_ANGLE,
	PHYSICAL_BONE_SWITCH,
};

// One property of a joint kind, in property-list order.
struct PhysicalBone::JointRow {
	// Last part of the property path. Lookup and listing both build on it, so a renamed row stops
	// answering to its old property name.
	const char *name;
	PhysicalBoneValueKind kind;
	const char *range; // empty: no hint
	real_t initial; // as shown (degrees for angles)
	PhysicalBoneSetter setter;
	// Kept as a plain int because each setter has its own enum; _send casts it back according to
	// the setter, so the two must come from the same joint kind.
	int number; // the server's parameter or flag
};

// A row's position is also its index in the value array: impulse_clamp is value 2.
static const PhysicalBone::JointRow PIN_ROWS[] = {
	{ "bias", PHYSICAL_BONE_FLOAT, "0.01,0.99,0.01", 0.3, PHYSICAL_BONE_PIN_PARAM, PhysicsServer::PIN_JOINT_BIAS },
	{ "damping", PHYSICAL_BONE_FLOAT, "0.01,8.0,0.01", 1, PHYSICAL_BONE_PIN_PARAM, PhysicsServer::PIN_JOINT_DAMPING },
	{ "impulse_clamp", PHYSICAL_BONE_FLOAT, "0.0,64.0,0.01", 0, PHYSICAL_BONE_PIN_PARAM, PhysicsServer::PIN_JOINT_IMPULSE_CLAMP },
};

// The two spans are given in degrees and stored in radians, so swing_span starts as 45 here and
// about 0.785 in the store.
static const PhysicalBone::JointRow CONE_ROWS[] = {
	{ "swing_span", PHYSICAL_BONE_ANGLE, "-180,180,0.01", 45, PHYSICAL_BONE_CONE_PARAM, PhysicsServer::CONE_TWIST_JOINT_SWING_SPAN },
	{ "twist_span", PHYSICAL_BONE_ANGLE, "-40000,40000,0.1,or_lesser,or_greater", 180, PHYSICAL_BONE_CONE_PARAM, PhysicsServer::CONE_TWIST_JOINT_TWIST_SPAN },
	{ "bias", PHYSICAL_BONE_FLOAT, "0.01,16.0,0.01", 0.3, PHYSICAL_BONE_CONE_PARAM, PhysicsServer::CONE_TWIST_JOINT_BIAS },
	{ "softness", PHYSICAL_BONE_FLOAT, "0.01,16.0,0.01", 0.8, PHYSICAL_BONE_CONE_PARAM, PhysicsServer::CONE_TWIST_JOINT_SOFTNESS },
	{ "relaxation", PHYSICAL_BONE_FLOAT, "0.01,16.0,0.01", 1, PHYSICAL_BONE_CONE_PARAM, PhysicsServer::CONE_TWIST_JOINT_RELAXATION },
};

// The limits start at 90 and -90 degrees, but the switch in the first row starts at 0, so they are
// sent to the server with the limit flag off.
static const PhysicalBone::JointRow HINGE_ROWS[] = {
	{ "angular_limit_enabled", PHYSICAL_BONE_SWITCH, "", 0, PHYSICAL_BONE_HINGE_FLAG, PhysicsServer::HINGE_JOINT_FLAG_USE_LIMIT },
	{ "angular_limit_upper", PHYSICAL_BONE_ANGLE, "-180,180,0.01", 90, PHYSICAL_BONE_HINGE_PARAM, PhysicsServer::HINGE_JOINT_LIMIT_UPPER },
	{ "angular_limit_lower", PHYSICAL_BONE_ANGLE, "-180,180,0.01", -90, PHYSICAL_BONE_HINGE_PARAM, PhysicsServer::HINGE_JOINT_LIMIT_LOWER },
	{ "angular_limit_bias", PHYSICAL_BONE_FLOAT, "0.01,0.99,0.01", 0.3, PHYSICAL_BONE_HINGE_PARAM, PhysicsServer::HINGE_JOINT_LIMIT_BIAS },
	{ "angular_limit_softness", PHYSICAL_BONE_FLOAT, "0.01,16,0.01", 0.9, PHYSICAL_BONE_HINGE_PARAM, PhysicsServer::HINGE_JOINT_LIMIT_SOFTNESS },
	{ "angular_limit_relaxation", PHYSICAL_BONE_FLOAT, "0.01,16,0.01", 1, PHYSICAL_BONE_HINGE_PARAM, PhysicsServer::HINGE_JOINT_LIMIT_RELAXATION },
};

// The linear limits have an empty range, so they are listed without a range hint.
static const PhysicalBone::JointRow SLIDER_ROWS[] = {
	{ "linear_limit_upper", PHYSICAL_BONE_FLOAT, "", 1, PHYSICAL_BONE_SLIDER_PARAM, PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_UPPER },
	{ "linear_limit_lower", PHYSICAL_BONE_FLOAT, "", -1, PHYSICAL_BONE_SLIDER_PARAM, PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_LOWER },
	{ "linear_limit_softness", PHYSICAL_BONE_FLOAT, "0.01,16.0,0.01", 1, PHYSICAL_BONE_SLIDER_PARAM, PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_SOFTNESS },
	{ "linear_limit_restitution", PHYSICAL_BONE_FLOAT, "0.01,16.0,0.01", 0.7, PHYSICAL_BONE_SLIDER_PARAM, PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_RESTITUTION },
	{ "linear_limit_damping", PHYSICAL_BONE_FLOAT, "0,16.0,0.01", 1, PHYSICAL_BONE_SLIDER_PARAM, PhysicsServer::SLIDER_JOINT_LINEAR_LIMIT_DAMPING },
	{ "angular_limit_upper", PHYSICAL_BONE_ANGLE, "-180,180,0.01", 0, PHYSICAL_BONE_SLIDER_PARAM, PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_UPPER },
	{ "angular_limit_lower", PHYSICAL_BONE_ANGLE, "-180,180,0.01", 0, PHYSICAL_BONE_SLIDER_PARAM, PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_LOWER },
	{ "angular_limit_softness", PHYSICAL_BONE_FLOAT, "0.01,16.0,0.01", 1, PHYSICAL_BONE_SLIDER_PARAM, PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_SOFTNESS },
	{ "angular_limit_restitution", PHYSICAL_BONE_FLOAT, "0.01,16.0,0.01", 0.7, PHYSICAL_BONE_SLIDER_PARAM, PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_RESTITUTION },
	{ "angular_limit_damping", PHYSICAL_BONE_FLOAT, "0,16.0,0.01", 1, PHYSICAL_BONE_SLIDER_PARAM, PhysicsServer::SLIDER_JOINT_ANGULAR_LIMIT_DAMPING },
};

// Per axis; the list order puts restitution and damping after the spring.
static const PhysicalBone::JointRow SIX_DOF_ROWS[] = {
	{ "linear_limit_enabled", PHYSICAL_BONE_SWITCH, "", 1, PHYSICAL_BONE_6DOF_FLAG, PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT },
	{ "linear_limit_upper", PHYSICAL_BONE_FLOAT, "", 0, PHYSICAL_BONE_6DOF_PARAM, PhysicsServer::G6DOF_JOINT_LINEAR_UPPER_LIMIT },
	{ "linear_limit_lower", PHYSICAL_BONE_FLOAT, "", 0, PHYSICAL_BONE_6DOF_PARAM, PhysicsServer::G6DOF_JOINT_LINEAR_LOWER_LIMIT },
	{ "linear_limit_softness", PHYSICAL_BONE_FLOAT, "0.01,16,0.01", 0.7, PHYSICAL_BONE_6DOF_PARAM, PhysicsServer::G6DOF_JOINT_LINEAR_LIMIT_SOFTNESS },
	{ "linear_spring_enabled", PHYSICAL_BONE_SWITCH, "", 0, PHYSICAL_BONE_6DOF_FLAG, PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_LINEAR_SPRING },
	{ "linear_spring_stiffness", PHYSICAL_BONE_FLOAT, "", 0, PHYSICAL_BONE_6DOF_PARAM, PhysicsServer::G6DOF_JOINT_LINEAR_SPRING_STIFFNESS },
	{ "linear_spring_damping", PHYSICAL_BONE_FLOAT, "", 0, PHYSICAL_BONE_6DOF_PARAM, PhysicsServer::G6DOF_JOINT_LINEAR_SPRING_DAMPING },
	{ "linear_equilibrium_point", PHYSICAL_BONE_FLOAT, "", 0, PHYSICAL_BONE_6DOF_PARAM, PhysicsServer::G6DOF_JOINT_LINEAR_SPRING_EQUILIBRIUM_POINT },
	{ "linear_restitution", PHYSICAL_BONE_FLOAT, "0.01,16,0.01", 0.5, PHYSICAL_BONE_6DOF_PARAM, PhysicsServer::G6DOF_JOINT_LINEAR_RESTITUTION },
	{ "linear_damping", PHYSICAL_BONE_FLOAT, "0.01,16,0.01", 1, PHYSICAL_BONE_6DOF_PARAM, PhysicsServer::G6DOF_JOINT_LINEAR_DAMPING },
	{ "angular_limit_enabled", PHYSICAL_BONE_SWITCH, "", 1, PHYSICAL_BONE_6DOF_FLAG, PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_LIMIT },
	{ "angular_limit_upper", PHYSICAL_BONE_ANGLE, "-180,180,0.01", 0, PHYSICAL_BONE_6DOF_PARAM, PhysicsServer::G6DOF_JOINT_ANGULAR_UPPER_LIMIT },
	{ "angular_limit_lower", PHYSICAL_BONE_ANGLE, "-180,180,0.01", 0, PHYSICAL_BONE_6DOF_PARAM, PhysicsServer::G6DOF_JOINT_ANGULAR_LOWER_LIMIT },
	{ "angular_limit_softness", PHYSICAL_BONE_FLOAT, "0.01,16,0.01", 0.5, PHYSICAL_BONE_6DOF_PARAM, PhysicsServer::G6DOF_JOINT_ANGULAR_LIMIT_SOFTNESS },
	{ "angular_restitution", PHYSICAL_BONE_FLOAT, "0.01,16,0.01", 0, PHYSICAL_BONE_6DOF_PARAM, PhysicsServer::G6DOF_JOINT_ANGULAR_RESTITUTION },
	{ "angular_damping", PHYSICAL_BONE_FLOAT, "0.01,16,0.01", 1, PHYSICAL_BONE_6DOF_PARAM, PhysicsServer::G6DOF_JOINT_ANGULAR_DAMPING },
	{ "erp", PHYSICAL_BONE_FLOAT, "", 0.5, PHYSICAL_BONE_6DOF_PARAM, PhysicsServer::G6DOF_JOINT_ANGULAR_ERP },
	{ "angular_spring_enabled", PHYSICAL_BONE_SWITCH, "", 0, PHYSICAL_BONE_6DOF_FLAG, PhysicsServer::G6DOF_JOINT_FLAG_ENABLE_ANGULAR_SPRING },
	{ "angular_spring_stiffness", PHYSICAL_BONE_FLOAT, "", 0, PHYSICAL_BONE_6DOF_PARAM, PhysicsServer::G6DOF_JOINT_ANGULAR_SPRING_STIFFNESS },
	{ "angular_spring_damping", PHYSICAL_BONE_FLOAT, "", 0, PHYSICAL_BONE_6DOF_PARAM, PhysicsServer::G6DOF_JOINT_ANGULAR_SPRING_DAMPING },
	{ "angular_equilibrium_point", PHYSICAL_BONE_FLOAT, "", 0, PHYSICAL_BONE_6DOF_PARAM, PhysicsServer::G6DOF_JOINT_ANGULAR_SPRING_EQUILIBRIUM_POINT },
};

// The position in this list is the axis number. It picks the block of values and is cast to
// Vector3::Axis when sending, so the order must stay x, y, z.
static const char *const SIX_DOF_AXIS_NAMES[] = { "x", "y", "z" };

// Expands to two arguments, the table and its row count. The sizeof division needs a real array; a
// pointer would give a wrong count.
#define PHYSICAL_BONE_ROWS(m_table) (m_table), int(sizeof(m_table) / sizeof((m_table)[0]))

// Fills the store from a table and serves as the base of the other kinds. Their constructors run
// after this one, so the pin set-up happens first and _init must overwrite every field it sets,
// the size of the value array included.
class PhysicalBone::PinJointData : public PhysicalBone::JointData {
public:
	PinJointData() { _init(JOINT_TYPE_PIN, PHYSICAL_BONE_ROWS(PIN_ROWS), 1); }
	void _init(JointType p_type, const JointRow *p_rows, int p_count, int p_axes) {
		type = p_type;
		rows = p_rows;
		row_count = p_count;
		axes = p_axes;
		// One value per row and axis: the 21 six-axis rows over 3 axes need 63 values.
		if (values.resize(p_count * p_axes) != OK) {
			row_count = 0; // No values to read: the joint has none of its rows.
			return;
		}
		for (int a = 0; a < p_axes; a++) {
			for (int i = 0; i < p_count; i++) {
				// The table's starting angles get the same conversion and 32-bit rounding as
				// angles set later through _set.
				const real_t v = p_rows[i].kind == PHYSICAL_BONE_ANGLE ? real_t(float(p_rows[i].initial * PHYSICAL_BONE_DEG_TO_RAD)) : p_rows[i].initial;
				// Values lie axis by axis, each axis holding a full run of rows. _find, _send,
				// _set and _get all rely on this layout.
				values.write_proxy[a * p_count + i] = v;
			}
		}
	}
};

// The other kinds differ only in their table.
class PhysicalBone::ConeJointData : public PhysicalBone::PinJointData {
public:
	ConeJointData() { _init(JOINT_TYPE_CONE, PHYSICAL_BONE_ROWS(CONE_ROWS), 1); }
};
class PhysicalBone::HingeJointData : public PhysicalBone::PinJointData {
public:
	HingeJointData() { _init(JOINT_TYPE_HINGE, PHYSICAL_BONE_ROWS(HINGE_ROWS), 1); }
};
class PhysicalBone::SliderJointData : public PhysicalBone::PinJointData {
public:
	SliderJointData() { _init(JOINT_TYPE_SLIDER, PHYSICAL_BONE_ROWS(SLIDER_ROWS), 1); }
};
class PhysicalBone::SixDOFJointData : public PhysicalBone::PinJointData {
public:
	SixDOFJointData() { _init(JOINT_TYPE_6DOF, PHYSICAL_BONE_ROWS(SIX_DOF_ROWS), 3); }
};

// The value index a property name names, or -1.
int PhysicalBone::JointData::_find(const StringName &p_name) const {
	// One-axis kinds need the whole path to match. For the six-axis kind,
	// "joint_constraints/y/erp" gives axis 1 and row 16, so the index is 1 * 21 + 16 = 37. With no
	// rows the loops find nothing and the result is -1.
	const String name = p_name;
	if (axes == 1) {
		for (int i = 0; i < row_count; i++) {
			if (name == String("joint_constraints/") + rows[i].name) {
				return i;
			}
		}
		return -1;
	}
	// "<any>/<axis>/<name>[/...]": only the axis and the name count.
	const Vector<String> parts = name.split("/");
	// Guards the reads of parts[1] and parts[2] below.
	if (parts.size() < 3) {
		return -1;
	}
	int axis = -1;
	for (int a = 0; a < 3; a++) {
		if (parts[1] == SIX_DOF_AXIS_NAMES[a]) {
			axis = a;
		}
	}
	if (axis < 0) {
		return -1;
	}
	for (int i = 0; i < row_count; i++) {
		if (parts[2] == rows[i].name) {
			return axis * row_count + i;
		}
	}
	return -1;
}

// Passes one stored value to the server call its row names. Without a server, a valid joint or a
// valid index it does nothing, which lets callers store values before any joint exists.
void PhysicalBone::JointData::_send(RID p_joint, int p_index) const {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	// The row_count test must come before the division and remainder below, since a failed resize
	// leaves it at 0.
	if (!ps || !p_joint.is_valid() || p_index < 0 || p_index >= values.size() || row_count == 0) {
		return;
	}
	// Undoes the index layout: 37 % 21 is row 16 and 37 / 21 is axis 1. For one-axis kinds the
	// axis is 0 and goes unused.
	const JointRow &row = rows[p_index % row_count];
	const Vector3::Axis axis = Vector3::Axis(p_index / row_count);
	const real_t v = values[p_index];
	switch (row.setter) {
		case PHYSICAL_BONE_PIN_PARAM:
			ps->pin_joint_set_param(p_joint, PhysicsServer::PinJointParam(row.number), v);
			break;
		case PHYSICAL_BONE_CONE_PARAM:
			ps->cone_twist_joint_set_param(p_joint, PhysicsServer::ConeTwistJointParam(row.number), v);
			break;
		case PHYSICAL_BONE_HINGE_PARAM:
			ps->hinge_joint_set_param(p_joint, PhysicsServer::HingeJointParam(row.number), v);
			break;
		case PHYSICAL_BONE_HINGE_FLAG:
			ps->hinge_joint_set_flag(p_joint, PhysicsServer::HingeJointFlag(row.number), v != 0);
			break;
		case PHYSICAL_BONE_SLIDER_PARAM:
			ps->slider_joint_set_param(p_joint, PhysicsServer::SliderJointParam(row.number), v);
			break;
		case PHYSICAL_BONE_6DOF_PARAM:
			ps->generic_6dof_joint_set_param(p_joint, axis, PhysicsServer::G6DOFJointAxisParam(row.number), v);
			break;
		case PHYSICAL_BONE_6DOF_FLAG:
			ps->generic_6dof_joint_set_flag(p_joint, axis, PhysicsServer::G6DOFJointAxisFlag(row.number), v != 0);
			break;
	}
}

// Stores the value in the server's units, then tries to send it; an invalid p_joint makes this a
// plain store. Returns false for a name that is not one of this kind's rows, leaving the store
// unchanged.
bool PhysicalBone::JointData::_set(const StringName &p_name, const Variant &p_value, RID p_joint) {
	const int index = _find(p_name);
	if (index < 0) {
		return false;
	}
	const JointRow &row = rows[index % row_count];
	real_t v;
	if (row.kind == PHYSICAL_BONE_SWITCH) {
		// Normalised to 1 or 0, though readers only test for non-zero.
		v = bool(p_value) ? 1 : 0;
	} else if (row.kind == PHYSICAL_BONE_ANGLE) {
		// Rounded to 32 bits before and after the conversion: 90 is stored as about 1.5707964.
		v = real_t(float(double(float(p_value)) * PHYSICAL_BONE_DEG_TO_RAD));
	} else {
		v = real_t(float(p_value));
	}
	values.write_proxy[index] = v;
	_send(p_joint, index);
	return true;
}

// The reverse of _set. r_ret is written only when the name is found.
bool PhysicalBone::JointData::_get(const StringName &p_name, Variant &r_ret) const {
	const int index = _find(p_name);
	if (index < 0) {
		return false;
	}
	const JointRow &row = rows[index % row_count];
	const real_t v = values[index];
	if (row.kind == PHYSICAL_BONE_SWITCH) {
		r_ret = v != 0;
	} else if (row.kind == PHYSICAL_BONE_ANGLE) {
		// The final rounding to 32 bits hides the conversion error: the stored 1.5707964 comes
		// back as exactly 90.
		r_ret = float(double(v) * PHYSICAL_BONE_RAD_TO_DEG);
	} else {
		r_ret = v;
	}
	return true;
}

// Builds the same names that _find accepts, such as "joint_constraints/bias" or
// "joint_constraints/x/erp", so the two must change together.
void PhysicalBone::JointData::_get_property_list(List<PropertyInfo> *p_list) const {
	for (int a = 0; a < axes; a++) {
		const String prefix = axes == 1 ? String("joint_constraints/") : String("joint_constraints/") + SIX_DOF_AXIS_NAMES[a] + "/";
		for (int i = 0; i < row_count; i++) {
			const JointRow &row = rows[i];
			// Tests the first character, since an empty range is an empty string and not a null
			// pointer.
			const bool has_range = row.range[0] != 0;
			p_list->push_back(PropertyInfo(row.kind == PHYSICAL_BONE_SWITCH ? Variant::BOOL : Variant::REAL, prefix + row.name, has_range ? PROPERTY_HINT_RANGE : PROPERTY_HINT_NONE, has_range ? row.range : ""));
		}
	}
}

// Replays the whole store into a joint. An invalid joint is harmless, as _send returns at once for
// each value.
void PhysicalBone::JointData::send_all(RID p_joint) const {
	for (int i = 0; i < values.size(); i++) {
		_send(p_joint, i);
	}
}

// The bone.

PhysicalBone::PhysicalBone() :
		PhysicsBody(PhysicsServer::BODY_MODE_STATIC) {
	// Without a skeleton yet this only makes the node top-level.
	set_static_body(static_body);
	_reset_physics_simulation_state();
}

PhysicalBone::~PhysicalBone() {
	// The server joint goes with the bodies it joins; no call for it here.
	memdelete_notnull(joint_data);
}

// Starts with p_parent itself and climbs to the root, so the nearest skeleton wins and other nodes
// may stand in between. Returns null when there is none, or when p_parent is null.
Skeleton *PhysicalBone::find_skeleton_parent(Node *p_parent) {
	for (Node *n = p_parent; n; n = n->get_parent()) {
		if (Skeleton *s = Object::cast_to<Skeleton>(n)) {
			return s;
		}
	}
	return nullptr;
}

// Puts the joint's anchor at the bone's origin as seen from the body. With a body_offset that only
// moves by (0, 1, 0), the anchor becomes (0, -1, 0). The rotation part of joint_offset is left
// alone, and without a skeleton nothing changes.
void PhysicalBone::_fix_joint_offset() {
	if (parent_skeleton) {
		joint_offset.origin = body_offset.affine_inverse().origin;
	}
}

// Rebuilds the server joint from the current bone, offsets and joint data. It is the one place
// that creates a joint.
void PhysicalBone::_reload_joint() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	// The old joint goes first, so each early return below leaves the bone with no joint instead
	// of an outdated one.
	if (joint.is_valid()) {
		if (ps) {
			ps->free(joint);
		}
		joint = RID();
	}
	if (!parent_skeleton || !ps) {
		return;
	}
	// A joint needs a second body: with no physical bone as parent, or with no joint type chosen,
	// there is nothing to create.
	PhysicalBone *parent = parent_skeleton->get_physical_bone_parent(bone_id);
	if (!parent || !joint_data) {
		return;
	}
	// The joint's frame in the parent body's space: out to the world through this body, then back
	// through the parent's inverse. Orthonormalizing removes any scale the nodes carry.
	const Transform local_a = (parent->get_global_transform().affine_inverse() * (get_global_transform() * joint_offset)).orthonormalized();
	switch (joint_data->get_joint_type()) {
		case JOINT_TYPE_PIN:
			// A pin holds two points together, so only the origins of the frames are used.
			joint = ps->joint_create_pin(parent->get_rid(), local_a.origin, get_rid(), joint_offset.origin);
			break;
		case JOINT_TYPE_CONE:
			joint = ps->joint_create_cone_twist(parent->get_rid(), local_a, get_rid(), joint_offset);
			break;
		case JOINT_TYPE_HINGE:
			joint = ps->joint_create_hinge(parent->get_rid(), local_a, get_rid(), joint_offset);
			break;
		case JOINT_TYPE_SLIDER:
			joint = ps->joint_create_slider(parent->get_rid(), local_a, get_rid(), joint_offset);
			break;
		case JOINT_TYPE_6DOF:
			joint = ps->joint_create_generic_6dof(parent->get_rid(), local_a, get_rid(), joint_offset);
			break;
		case JOINT_TYPE_NONE:
			break;
	}
	// The new joint has been given none of the stored values yet, so they are all sent. This is
	// also how edits made through the properties reach the server.
	joint_data->send_all(joint);
}

// The parent body is fixed when a joint is created, so a new parent needs a new joint.
void PhysicalBone::_on_bone_parent_changed() {
	_reload_joint();
}

// Choosing the current type again returns early and keeps the edited constraint values. A real
// change deletes them, and the new kind starts from its table's initial values.
void PhysicalBone::set_joint_type(JointType p_joint_type) {
	if (joint_data ? joint_data->get_joint_type() == p_joint_type : p_joint_type == JOINT_TYPE_NONE) {
		return;
	}
	memdelete_notnull(joint_data);
	// Cleared because the default case creates nothing: joint_data must be null for
	// JOINT_TYPE_NONE, not point at the deleted object.
	joint_data = nullptr;
	switch (p_joint_type) {
		case JOINT_TYPE_PIN:
			joint_data = memnew(PinJointData);
			break;
		case JOINT_TYPE_CONE:
			joint_data = memnew(ConeJointData);
			break;
		case JOINT_TYPE_HINGE:
			joint_data = memnew(HingeJointData);
			break;
		case JOINT_TYPE_SLIDER:
			joint_data = memnew(SliderJointData);
			break;
		case JOINT_TYPE_6DOF:
			joint_data = memnew(SixDOFJointData);
			break;
		default:
			break;
	}
	_reload_joint();
}

PhysicalBone::JointType PhysicalBone::get_joint_type() const {
	return joint_data ? joint_data->get_joint_type() : JOINT_TYPE_NONE;
}

// With a skeleton, only the rotation of p_offset survives, since _fix_joint_offset replaces the
// origin.
void PhysicalBone::set_joint_offset(const Transform &p_offset) {
	joint_offset = p_offset;
	_fix_joint_offset();
	// Transform notifications are held off while the node is put back in place, then switched on
	// again.
	set_ignore_transform_notification(true);
	reset_to_rest_position();
	set_ignore_transform_notification(false);
}

void PhysicalBone::set_body_offset(const Transform &p_offset) {
	body_offset = p_offset;
	// Cached for _direct_state_changed, which needs it on every callback. It must be refreshed
	// whenever body_offset changes.
	body_offset_inverse = body_offset.affine_inverse();
	_fix_joint_offset();
	set_ignore_transform_notification(true);
	reset_to_rest_position();
	set_ignore_transform_notification(false);
}

// A static body stays in its parent's space and follows it; any other body is top-level, so moving
// its parent does not carry it along.
void PhysicalBone::set_static_body(bool p_static) {
	static_body = p_static;
	set_as_toplevel(!static_body);
	_reset_physics_simulation_state();
}

void PhysicalBone::set_simulate_physics(bool p_simulate) {
	if (simulate_physics == p_simulate) {
		return;
	}
	simulate_physics = p_simulate;
	_reset_physics_simulation_state();
}

// Brings the server body and the bone binding in line with the two flags. Only a non-static body
// with simulate_physics on is simulated; a static one with the flag on is attached to the bone
// instead.
void PhysicalBone::_reset_physics_simulation_state() {
	if (simulate_physics && !static_body) {
		_start_physics_simulation();
	} else {
		_stop_physics_simulation();
	}
	_reset_staticness_state();
}

// Binds or unbinds the node as a child of the bone. bound_to_bone records the current state, so
// repeated calls do not bind twice or unbind what was never bound.
void PhysicalBone::_reset_staticness_state() {
	if (!parent_skeleton || bone_id == -1) {
		return;
	}
	if (static_body && simulate_physics) {
		if (!bound_to_bone) {
			parent_skeleton->bind_child_node_to_bone(bone_id, this);
			bound_to_bone = true;
		}
	} else if (bound_to_bone) {
		parent_skeleton->unbind_child_node_from_bone(bone_id, this);
		bound_to_bone = false;
	}
}

// Hands the body over to the server. Does nothing if already simulating or if there is no skeleton
// or server, so it can be called on every state change.
void PhysicalBone::_start_physics_simulation() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (simulating || !parent_skeleton || !ps) {
		return;
	}
	// Done before the body turns rigid, so that the simulation starts from the bone's present
	// pose.
	reset_to_rest_position();
	ps->body_set_mode(get_rid(), PhysicsServer::BODY_MODE_RIGID);
	ps->body_set_collision_layer(get_rid(), get_collision_layer());
	ps->body_set_collision_mask(get_rid(), get_collision_mask());
	// The server calls back by this name, so it must match the one registered in _bind_methods.
	ps->body_set_force_integration_callback(get_rid(), this, "_direct_state_changed", Variant());
	// From here the callback writes the bone's pose, and animation would compete with it.
	parent_skeleton->set_bone_ignore_animation(bone_id, true);
	simulating = true;
}

// Undoes _start_physics_simulation step by step. It needs the skeleton to give the bone back to
// animation.
void PhysicalBone::_stop_physics_simulation() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (!simulating || !parent_skeleton || !ps) {
		return;
	}
	ps->body_set_mode(get_rid(), PhysicsServer::BODY_MODE_STATIC);
	// The node keeps its layer and mask for the next simulation.
	ps->body_set_collision_layer(get_rid(), 0);
	ps->body_set_collision_mask(get_rid(), 0);
	ps->body_set_force_integration_callback(get_rid(), nullptr, "", Variant());
	parent_skeleton->set_bone_ignore_animation(bone_id, false);
	simulating = false;
}

// Called by the server with the body's new state. Copies the transform to the node, then works
// back to the bone's pose.
void PhysicalBone::_direct_state_changed(Object *p_state) {
	if (!simulate_physics) {
		return;
	}
	// Only the server's state: a script handing anything else is ignored.
	PhysicsDirectBodyState *state = Object::cast_to<PhysicsDirectBodyState>(p_state);
	if (!state) {
		return;
	}
	const Transform global_transform = state->get_transform();
	// The move comes from the server, so it is kept from raising the node's own transform
	// notification.
	set_ignore_transform_notification(true);
	set_global_transform(global_transform);
	set_ignore_transform_notification(false);
	if (!parent_skeleton) {
		return;
	}
	// The skeleton's bones were cleared (and maybe made again) since this
	// body was linked: the link went with them. Find the bone again by name;
	// the index alone may now name another bone, or none.
	if (bone_id != -1 && parent_skeleton->get_physical_bone(bone_id) != this) {
		// Set to -1 first so that update_bone_id neither returns early on an equal index nor
		// unbinds whatever now sits at the old one.
		bone_id = -1;
		update_bone_id();
	}
	// Tested again because the name may no longer be found; the node then still follows the body,
	// but no pose is written.
	if (bone_id != -1) {
		// Inverts the product in reset_to_rest_position. With the skeleton at the origin, a
		// body_offset of (0, 1, 0) and an unrotated body at (2, 3, 0), the bone's pose lies at (2,
		// 2, 0).
		parent_skeleton->set_bone_global_pose(bone_id, parent_skeleton->get_global_transform().affine_inverse() * (global_transform * body_offset_inverse));
	}
}

// Places the node at skeleton * bone pose * body offset. Without a bone the pose counts as
// identity, so the body sits at the skeleton, shifted by its offset.
void PhysicalBone::reset_to_rest_position() {
	if (!parent_skeleton) {
		return;
	}
	const Transform bone_pose = bone_id == -1 ? Transform() : parent_skeleton->get_bone_global_pose(bone_id);
	set_global_transform(parent_skeleton->get_global_transform() * bone_pose * body_offset);
}

// Looks the bone up by name and moves the links from the old bone to the new one. An unchanged
// index returns early and leaves the links as they are.
void PhysicalBone::update_bone_id() {
	if (!parent_skeleton) {
		return;
	}
	const int id = parent_skeleton->find_bone(bone_name);
	if (id == bone_id) {
		return;
	}
	if (bone_id != -1) {
		// The old index is still in bone_id here, so unbinding has to come before the assignment.
		parent_skeleton->unbind_physical_bone_from_bone(bone_id);
		parent_skeleton->unbind_child_node_from_bone(bone_id, this);
	}
	bone_id = id;
	// The skeleton reports an index error for -1.
	parent_skeleton->bind_physical_bone_to_bone(bone_id, this);
	_fix_joint_offset();
	// Primes the flag so that the next call does the right work: false lets a static body be bound
	// if it simulates, and true makes a non-static one be unbound from the new bone.
	bound_to_bone = !static_body;
	_reset_staticness_state();
}

// Without a skeleton only the name is kept; the lookup then happens on entering the tree.
void PhysicalBone::set_bone_name(const String &p_name) {
	bone_name = p_name;
	update_bone_id();
	reset_to_rest_position();
}

void PhysicalBone::set_mass(real_t p_mass) {
	FAIL_IF(p_mass <= 0);
	// NaN passes the test above, as it compares false with everything. This one stops it, along
	// with infinity.
	FAIL_IF(!std::isfinite(p_mass));
	mass = p_mass;
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_MASS, mass);
	}
}

// Only the mass is stored. With a default gravity of 9.8, a weight of 19.6 gives a mass of 2. With
// zero gravity the division gives infinity or NaN, which set_mass refuses.
void PhysicalBone::set_weight(real_t p_weight) {
	set_mass(p_weight / _default_gravity());
}

real_t PhysicalBone::get_weight() const {
	return mass * _default_gravity();
}

void PhysicalBone::set_friction(real_t p_friction) {
	// Values outside 0 to 1 are refused, not clamped, and the old friction stays.
	FAIL_IF(p_friction < 0 || p_friction > 1);
	friction = p_friction;
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_FRICTION, friction);
	}
}

void PhysicalBone::set_bounce(real_t p_bounce) {
	FAIL_IF(p_bounce < 0 || p_bounce > 1);
	bounce = p_bounce;
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_BOUNCE, bounce);
	}
}

// Unlike friction and bounce, this has no range check; the -10 to 10 of the property hint is not
// enforced here.
void PhysicalBone::set_gravity_scale(real_t p_gravity_scale) {
	gravity_scale = p_gravity_scale;
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_GRAVITY_SCALE, gravity_scale);
	}
}

// Constraint names are known only while a joint of the matching kind exists, so joint_type must be
// set before them. Otherwise this returns false and the value is dropped.
bool PhysicalBone::_set(const StringName &p_name, const Variant &p_value) {
	if (p_name == StringName("bone_name")) {
		set_bone_name(p_value);
		return true;
	}
	// Stored only: the live joint hears of it at its next rebuild.
	return joint_data && joint_data->_set(p_name, p_value, RID());
}

bool PhysicalBone::_get(const StringName &p_name, Variant &r_ret) const {
	if (p_name == StringName("bone_name")) {
		r_ret = bone_name;
		return true;
	}
	return joint_data && joint_data->_get(p_name, r_ret);
}

void PhysicalBone::_get_property_list(List<PropertyInfo> *p_list) const {
	// Searched afresh, because parent_skeleton is filled in only while the node is in the tree.
	Skeleton *skeleton = find_skeleton_parent(get_parent());
	if (skeleton) {
		String names;
		for (int i = 0; i < skeleton->get_bone_count(); i++) {
			if (i > 0) {
				names += ",";
			}
			names += skeleton->get_bone_name(i);
		}
		// An enum hint takes a comma-separated list, so the bone names are offered as choices.
		// Without a skeleton the name is a free string.
		p_list->push_back(PropertyInfo(Variant::STRING, "bone_name", PROPERTY_HINT_ENUM, names));
	} else {
		p_list->push_back(PropertyInfo(Variant::STRING, "bone_name"));
	}
	if (joint_data) {
		joint_data->_get_property_list(p_list);
	}
}

void PhysicalBone::_notification(int p_what) {
	switch (p_what) {
		// The order matters: the later steps return early without a skeleton, and placing the body
		// needs the bone's index.
		case NOTIFICATION_ENTER_TREE: {
			parent_skeleton = find_skeleton_parent(get_parent());
			update_bone_id();
			reset_to_rest_position();
			_reset_physics_simulation_state();
		} break;
		// Unlinks the body while the skeleton is still known, then forgets the skeleton, since the
		// next entry may find a different one.
		case NOTIFICATION_EXIT_TREE: {
			if (parent_skeleton && bone_id != -1) {
				parent_skeleton->unbind_physical_bone_from_bone(bone_id);
			}
			parent_skeleton = nullptr;
		} break;
	}
}

void PhysicalBone::_bind_methods() {
	// Registered for the server's callback, which finds the method by name.
	ClassDB::bind_method("_direct_state_changed", &PhysicalBone::_direct_state_changed);
	ClassDB::bind_method("set_joint_type", &PhysicalBone::set_joint_type);
	ClassDB::bind_method("get_joint_type", &PhysicalBone::get_joint_type);
	ClassDB::bind_method("set_joint_offset", &PhysicalBone::set_joint_offset);
	ClassDB::bind_method("get_joint_offset", &PhysicalBone::get_joint_offset);
	ClassDB::bind_method("set_body_offset", &PhysicalBone::set_body_offset);
	ClassDB::bind_method("get_body_offset", &PhysicalBone::get_body_offset);
	ClassDB::bind_method("is_static_body", &PhysicalBone::is_static_body);
	ClassDB::bind_method("get_simulate_physics", &PhysicalBone::get_simulate_physics);
	ClassDB::bind_method("is_simulating_physics", &PhysicalBone::is_simulating_physics);
	ClassDB::bind_method("get_bone_id", &PhysicalBone::get_bone_id);
	ClassDB::bind_method("set_mass", &PhysicalBone::set_mass);
	ClassDB::bind_method("get_mass", &PhysicalBone::get_mass);
	ClassDB::bind_method("set_weight", &PhysicalBone::set_weight);
	ClassDB::bind_method("get_weight", &PhysicalBone::get_weight);
	ClassDB::bind_method("set_friction", &PhysicalBone::set_friction);
	ClassDB::bind_method("get_friction", &PhysicalBone::get_friction);
	ClassDB::bind_method("set_bounce", &PhysicalBone::set_bounce);
	ClassDB::bind_method("get_bounce", &PhysicalBone::get_bounce);
	ClassDB::bind_method("set_gravity_scale", &PhysicalBone::set_gravity_scale);
	ClassDB::bind_method("get_gravity_scale", &PhysicalBone::get_gravity_scale);

	ADD_GROUP("Joint", "joint_");
	// The hint names the values by position, so its order must match the JointType enum.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "joint_type", PROPERTY_HINT_ENUM, "None,PinJoint,ConeJoint,HingeJoint,SliderJoint,6DOFJoint"), "set_joint_type", "get_joint_type");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM, "joint_offset"), "set_joint_offset", "get_joint_offset");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM, "body_offset"), "set_body_offset", "get_body_offset");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "mass", PROPERTY_HINT_EXP_RANGE, "0.01,65535,0.01"), "set_mass", "get_mass");
	// Another view of mass: setting either property changes both, and the last one set wins.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "weight", PROPERTY_HINT_EXP_RANGE, "0.01,65535,0.01"), "set_weight", "get_weight");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "friction", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_friction", "get_friction");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bounce", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_bounce", "get_bounce");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "gravity_scale", PROPERTY_HINT_RANGE, "-10,10,0.01"), "set_gravity_scale", "get_gravity_scale");

	BIND_ENUM_CONSTANT(JOINT_TYPE_NONE);
	BIND_ENUM_CONSTANT(JOINT_TYPE_PIN);
	BIND_ENUM_CONSTANT(JOINT_TYPE_CONE);
	BIND_ENUM_CONSTANT(JOINT_TYPE_HINGE);
	BIND_ENUM_CONSTANT(JOINT_TYPE_SLIDER);
	BIND_ENUM_CONSTANT(JOINT_TYPE_6DOF);
}
