#pragma once

#include "core/math/aabb.h"
#include "core/math/geometry.h"
#include "core/node_path.h"
#include "core/rid.h"
#include "modules/csg/csg.h"
#include "scene/3d/visual_instance.h"

class ArrayMesh;
class CSGShapeBuild;
class ConcavePolygonShape;
class Mesh;
class Path;

// The base of the CSG nodes. Each supplies a brush of its own and merges
// the brushes of its CSG children into it, child by child, with each
// child's operation. A CSG node whose parent is not one is a root: only a
// root draws its combined brush, as a mesh with a surface a material, and
// keeps a static body of its faces when asked.
//
// Rebuilds are lazy and coalesced: a change marks the node and its CSG
// ancestors dirty and queues one deferred rebuild on the root; every node
// caches its combined brush, so only the dirty path is merged again.
class CSGShape : public VisualInstance {
	TDCLASS(CSGShape, VisualInstance);

public:
	enum Operation : int {
		OPERATION_UNION,
		OPERATION_INTERSECTION,
		OPERATION_SUBTRACTION,
	};

	// The snap's least value, the bottom of its range hint: the merge's
	// snap cells divide by it.
	static constexpr float SNAP_MIN = CSGBrushOperation::SNAP_MIN;

private:
	Operation operation = OPERATION_UNION;
	CSGShape *parent_shape = nullptr;
	CSGBrush *cached_brush = nullptr;
	AABB brush_bounds;
	bool is_dirty = false;
	float snap = 0.001;
	bool use_collision = false;
	uint32_t collision_layer = 1;
	uint32_t collision_mask = 1;
	Ref<ConcavePolygonShape> collision_faces_shape;
	RID collision_body;
	bool calculate_tangents = true;
	Ref<ArrayMesh> combined_mesh;
	// A root's brushes and mesh made ahead of its first rebuild, from its
	// ready until that rebuild takes it (see CSGShapeBuild).
	CSGShapeBuild *build_ahead = nullptr;

	void _make_collision_body();
	void _free_collision_body();
	// Tells the build made ahead for this shape's root, if any, that its
	// copy no longer holds.
	void _outdate_build_ahead();
	void _drop_build_ahead();

	friend class CSGShapeBuild;

protected:
	void _make_dirty();
	// p_workers: threads the merges may spread over, or null for none.
	CSGBrush *_get_brush(CSGWorkers *p_workers = nullptr);
	virtual CSGBrush *_build_brush() = 0;

	void _notification(int p_what);
	void _validate_property(PropertyInfo &property) const override;
	static void _bind_methods();

	friend class CSGCombiner;

public:
	void _update_shape();

	bool is_root_shape() const { return !parent_shape; }

	void set_operation(Operation p_operation);
	Operation get_operation() const { return operation; }

	// Stored only: the next rebuild welds with it, at SNAP_MIN at least.
	void set_snap(float p_snap);
	float get_snap() const { return snap; }

	void set_use_collision(bool p_enable);
	bool is_using_collision() const { return use_collision; }

	void set_collision_layer(uint32_t p_layer);
	uint32_t get_collision_layer() const { return collision_layer; }
	void set_collision_mask(uint32_t p_mask);
	uint32_t get_collision_mask() const { return collision_mask; }
	void set_collision_layer_bit(int p_bit, bool p_value);
	bool get_collision_layer_bit(int p_bit) const;
	void set_collision_mask_bit(int p_bit, bool p_value);
	bool get_collision_mask_bit(int p_bit) const;

	void set_calculate_tangents(bool p_calculate_tangents);
	bool is_calculating_tangents() const { return calculate_tangents; }

	// The combined brush's corners, three a face, in the node's space.
	virtual PoolVector<Vector3> get_brush_faces();
	// The identity transform and the root's mesh; empty before a rebuild
	// and on inner shapes.
	Array get_meshes() const;

	AABB get_aabb() const override { return brush_bounds; }
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }

	// The collision body, for tests and tools; invalid while none exists.
	RID get_collision_body() const { return collision_body; }

	CSGShape();
	~CSGShape();
};

// Groups CSG children without geometry of its own.
class CSGCombiner : public CSGShape {
	TDCLASS(CSGCombiner, CSGShape);

protected:
	CSGBrush *_build_brush() override { return nullptr; }
};

// The base of the nodes that generate geometry.
class CSGPrimitive : public CSGShape {
	TDCLASS(CSGPrimitive, CSGShape);

protected:
	bool invert_faces = false;

	// A new brush of the corner, UV, smooth and material arrays, every face
	// flagged with invert_faces; the caller owns it.
	CSGBrush *_create_brush_from_arrays(const PoolVector<Vector3> &p_vertices, const PoolVector<Vector2> &p_uv, const PoolVector<bool> &p_smooth, const PoolVector<Ref<Material>> &p_materials);
	static void _bind_methods();

public:
	void set_invert_faces(bool p_invert);
	bool is_inverting_faces() const { return invert_faces; }
};

// Any triangle mesh as a brush.
class CSGMesh : public CSGPrimitive {
	TDCLASS(CSGMesh, CSGPrimitive);

	Ref<Mesh> mesh;

	void _mesh_changed();

protected:
	CSGBrush *_build_brush() override;
	static void _bind_methods();

public:
	void set_mesh(const Ref<Mesh> &p_mesh);
	Ref<Mesh> get_mesh() const;

	~CSGMesh();
};

class CSGBox : public CSGPrimitive {
	TDCLASS(CSGBox, CSGPrimitive);

	Ref<Material> material;
	float width = 2.0;
	float height = 2.0;
	float depth = 2.0;

protected:
	CSGBrush *_build_brush() override;
	static void _bind_methods();

public:
	void set_width(float p_width);
	float get_width() const { return width; }
	void set_height(float p_height);
	float get_height() const { return height; }
	void set_depth(float p_depth);
	float get_depth() const { return depth; }
	void set_material(const Ref<Material> &p_material);
	Ref<Material> get_material() const { return material; }
};

class CSGSphere : public CSGPrimitive {
	TDCLASS(CSGSphere, CSGPrimitive);

public:
	// Tessellation caps: 2 x segments x (rings - 1) faces stays far inside
	// an int, and a rebuild inside a frame.
	enum {
		MAX_RADIAL_SEGMENTS = 1024,
		MAX_RINGS = 1024,
		// The two counts multiply: their faces are cut to this (a 256 x 129
		// sphere), as each face is cut against every other shape's.
		MAX_FACES = 65536,
	};

private:
	Ref<Material> material;
	bool smooth_faces = true;
	float radius = 1.0;
	int radial_segments = 12;
	int rings = 6;

	int64_t _face_count() const { return int64_t(2) * radial_segments * (rings - 1); }

protected:
	CSGBrush *_build_brush() override;
	static void _bind_methods();

public:
	void set_radius(float p_radius);
	float get_radius() const { return radius; }
	void set_radial_segments(int p_radial_segments);
	int get_radial_segments() const { return radial_segments; }
	void set_rings(int p_rings);
	int get_rings() const { return rings; }
	void set_smooth_faces(bool p_smooth_faces);
	bool get_smooth_faces() const { return smooth_faces; }
	void set_material(const Ref<Material> &p_material);
	Ref<Material> get_material() const { return material; }
};

// A cylinder, or a cone when its top rim meets in the centre.
class CSGCylinder : public CSGPrimitive {
	TDCLASS(CSGCylinder, CSGPrimitive);

public:
	enum {
		MAX_SIDES = 1024, // As the sphere's caps.
	};

private:
	Ref<Material> material;
	float radius = 1.0;
	float height = 1.0;
	int sides = 8;
	bool cone = false;
	bool smooth_faces = true;

protected:
	CSGBrush *_build_brush() override;
	static void _bind_methods();

public:
	void set_radius(float p_radius);
	float get_radius() const { return radius; }
	void set_height(float p_height);
	float get_height() const { return height; }
	void set_sides(int p_sides);
	int get_sides() const { return sides; }
	void set_cone(bool p_cone);
	bool is_cone() const { return cone; }
	void set_smooth_faces(bool p_smooth_faces);
	bool get_smooth_faces() const { return smooth_faces; }
	void set_material(const Ref<Material> &p_material);
	Ref<Material> get_material() const { return material; }
};

class CSGTorus : public CSGPrimitive {
	TDCLASS(CSGTorus, CSGPrimitive);

public:
	enum {
		MAX_SIDES = 1024, // As the sphere's caps, for both counts.
		MAX_FACES = CSGSphere::MAX_FACES, // For their product.
	};

private:
	Ref<Material> material;
	float inner_radius = 2.0;
	float outer_radius = 3.0;
	int sides = 8;
	int ring_sides = 6;

	int64_t _face_count() const { return int64_t(2) * sides * ring_sides; }
	bool smooth_faces = true;

protected:
	CSGBrush *_build_brush() override;
	static void _bind_methods();

public:
	void set_inner_radius(float p_inner_radius);
	float get_inner_radius() const { return inner_radius; }
	void set_outer_radius(float p_outer_radius);
	float get_outer_radius() const { return outer_radius; }
	void set_sides(int p_sides);
	int get_sides() const { return sides; }
	void set_ring_sides(int p_ring_sides);
	int get_ring_sides() const { return ring_sides; }
	void set_smooth_faces(bool p_smooth_faces);
	bool get_smooth_faces() const { return smooth_faces; }
	void set_material(const Ref<Material> &p_material);
	Ref<Material> get_material() const { return material; }
};

// A 2D outline in the node's XY plane made solid: extruded along -Z,
// spun around Y, or swept along a Path node's curve.
class CSGPolygon : public CSGPrimitive {
	TDCLASS(CSGPolygon, CSGPrimitive);

public:
	enum Mode : int {
		MODE_DEPTH,
		MODE_SPIN,
		MODE_PATH,
	};

	enum PathRotation : int {
		PATH_ROTATION_POLYGON,
		PATH_ROTATION_PATH,
		PATH_ROTATION_PATH_FOLLOW,
	};

	enum {
		// A sweep's rings, so a short interval on a long curve cannot ask
		// for more faces than a rebuild can make.
		MAX_PATH_SPLITS = 65536,
		// Spin steps, as the other primitives' tessellation caps.
		MAX_SPIN_SIDES = 1024,
		// The steps multiply the outline's points: a spin's side faces are
		// cut to the sphere's face cap, as each face is cut against every
		// other shape's.
		MAX_SPIN_FACES = CSGSphere::MAX_FACES,
		// A sweep's rings multiply the outline's points the same way.
		MAX_PATH_FACES = CSGSphere::MAX_FACES,
		// The caps are triangulated by clipping ears, work that grows with
		// the square of an outline that is not convex, as a convex
		// decomposition's (a convex one is all ears, and quick).
		MAX_POLYGON_POINTS = Geometry::MAX_DECOMPOSE_POINTS,
	};

private:
	Vector<Vector2> polygon;
	// Whether the outline was refused; a refusal is told when it is first
	// met, and the build made ahead at the root's ready and the rebuild
	// after it both meet it. A new outline is checked again.
	bool outline_refused = false;
	Ref<Material> material;
	Mode mode = MODE_DEPTH;
	float depth = 1.0;
	float spin_degrees = 360.0;
	int spin_sides = 8;
	NodePath path_node;
	float path_interval = 1.0;
	PathRotation path_rotation = PATH_ROTATION_PATH;
	bool path_local = false;
	Path *path = nullptr;
	bool smooth_faces = false;
	bool path_continuous_u = false;
	bool path_joined = false;

	bool _is_editable_3d_polygon() const { return true; }
	bool _has_editable_3d_polygon_no_depth() const { return true; }
	void _path_changed();
	void _path_exited();

protected:
	CSGBrush *_build_brush() override;
	void _notification(int p_what);
	void _validate_property(PropertyInfo &property) const override;
	static void _bind_methods();

public:
	void set_polygon(const Vector<Vector2> &p_polygon);
	Vector<Vector2> get_polygon() const { return polygon; }
	void set_mode(Mode p_mode);
	Mode get_mode() const { return mode; }
	void set_depth(float p_depth);
	float get_depth() const { return depth; }
	void set_spin_degrees(float p_spin_degrees);
	float get_spin_degrees() const { return spin_degrees; }
	void set_spin_sides(int p_spin_sides);
	int get_spin_sides() const { return spin_sides; }
	void set_path_node(const NodePath &p_path);
	NodePath get_path_node() const { return path_node; }
	void set_path_interval(float p_interval);
	float get_path_interval() const { return path_interval; }
	void set_path_rotation(PathRotation p_rotation);
	PathRotation get_path_rotation() const { return path_rotation; }
	void set_path_local(bool p_enable);
	bool is_path_local() const { return path_local; }
	void set_path_continuous_u(bool p_enable);
	bool is_path_continuous_u() const { return path_continuous_u; }
	void set_path_joined(bool p_enable);
	bool is_path_joined() const { return path_joined; }
	void set_smooth_faces(bool p_smooth_faces);
	bool get_smooth_faces() const { return smooth_faces; }
	void set_material(const Ref<Material> &p_material);
	Ref<Material> get_material() const { return material; }

	CSGPolygon();
};
