#pragma once

#include "scene/3d/spatial.h"

// A direct child of a Skeleton that follows one bone, chosen by name: while
// it is in the tree it is bound to the bone, so each skeleton update sets
// its local transform to the bone's global pose. Only the direct parent is
// looked at.
class BoneAttachment : public Spatial {
	TDCLASS(BoneAttachment, Spatial);

	String bone_name;
	bool bound = false;

	void _check_bind();
	void _check_unbind();

protected:
	void _validate_property(PropertyInfo &property) const override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_bone_name(const String &p_name);
	String get_bone_name() const { return bone_name; }
};
