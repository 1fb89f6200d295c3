#pragma once

#include "core/reference.h"
#include "core/vector.h"
#include "servers/physics_direct_space_state.h"

// A read-only list of shape query results, for scripts. Nothing in the
// engine fills one yet; the class and its accessors exist for scripts that
// name them.
class PhysicsShapeQueryResult : public Reference {
	TDCLASS(PhysicsShapeQueryResult, Reference);

	Vector<PhysicsDirectSpaceState::ShapeResult> result;

	// The name the index reports give the list's size.
	int size() const { return result.size(); }

protected:
	static void _bind_methods();

public:
	int get_result_count() const { return result.size(); }
	// An index outside the list is reported and reads as empty, 0 or null.
	RID get_result_rid(int p_index) const;
	ObjectID get_result_object_id(int p_index) const;
	Object *get_result_object(int p_index) const;
	int get_result_object_shape(int p_index) const;
};
