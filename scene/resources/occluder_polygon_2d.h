#pragma once

#include "core/pool_vector.h"
#include "core/resource.h"

// An occluder outline shared by every occluder that casts its shadow: it owns
// one occluder polygon on the rendering server, whose RID stays the same for
// the resource's life, so an edit reaches every user without a signal.
class OccluderPolygon2D : public Resource {
	TDCLASS(OccluderPolygon2D, Resource);

public:
	enum CullMode : uint32_t {
		CULL_DISABLED,
		CULL_CLOCKWISE,
		CULL_COUNTER_CLOCKWISE
	};

private:
	RID occ_polygon;
	PoolVector<Vector2> polygon;
	bool closed = true;
	CullMode cull = CULL_DISABLED;

protected:
	static void _bind_methods();

public:
	void set_closed(bool p_closed);
	bool is_closed() const { return closed; }
	void set_cull_mode(CullMode p_mode);
	CullMode get_cull_mode() const { return cull; }
	void set_polygon(const PoolVector<Vector2> &p_polygon);
	PoolVector<Vector2> get_polygon() const { return polygon; }

	RID get_rid() const override { return occ_polygon; }

	OccluderPolygon2D();
	~OccluderPolygon2D();
};
