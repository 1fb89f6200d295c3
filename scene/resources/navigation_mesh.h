#pragma once

#include "core/pool_vector.h"
#include "core/resource.h"
#include "core/vector.h"

class ArrayMesh;
class Mesh;

// Walkable 3D space: a vertex array and polygons given as index lists into
// it. Pure data: a `Navigation` node copies the geometry when the mesh is
// registered, so later edits reach it only through a new registration.
// Indices are stored as given; whoever links or draws the polygons checks
// them. The bake parameters are stored for the files that carry them; this
// run-time has no baker that reads them.
class NavigationMesh : public Resource {
	TDCLASS(NavigationMesh, Resource);

public:
	enum {
		SAMPLE_PARTITION_WATERSHED = 0,
		SAMPLE_PARTITION_MONOTONE,
		SAMPLE_PARTITION_LAYERS,
		SAMPLE_PARTITION_MAX
	};

	struct Polygon {
		Vector<int> indices;
	};

	// An outline edge with its ends ordered, so both directions give one key.
	struct _EdgeKey {
		Vector3 from;
		Vector3 to;

		bool operator<(const _EdgeKey &p_with) const { return from == p_with.from ? to < p_with.to : from < p_with.from; }
	};

private:
	PoolVector<Vector3> vertices;
	Vector<Polygon> polygons;
	Ref<ArrayMesh> debug_mesh;

	float cell_size = 0.3;
	float cell_height = 0.2;
	float agent_height = 2.0;
	float agent_radius = 0.6;
	float agent_max_climb = 0.9;
	float agent_max_slope = 45.0;
	float region_min_size = 8.0;
	float region_merge_size = 20.0;
	float edge_max_length = 12.0;
	float edge_max_error = 1.3;
	float verts_per_poly = 6.0;
	float detail_sample_distance = 6.0;
	float detail_sample_max_error = 1.0;
	int partition_type = SAMPLE_PARTITION_WATERSHED;
	bool filter_low_hanging_obstacles = false;
	bool filter_ledge_spans = false;
	bool filter_walkable_low_height_spans = false;

protected:
	static void _bind_methods();

public:
	void _set_polygons(const Array &p_array);
	Array _get_polygons() const;

	void set_vertices(const PoolVector<Vector3> &p_vertices) { vertices = p_vertices; }
	PoolVector<Vector3> get_vertices() const { return vertices; }

	void add_polygon(const Vector<int> &p_polygon);
	int get_polygon_count() const { return polygons.size(); }
	Vector<int> get_polygon(int p_idx);
	void clear_polygons() { polygons.clear(); }

	// Every indexed triangle surface becomes one triangle polygon per index
	// triple; vertices are not merged. A trailing part-triple is ignored.
	void create_from_mesh(const Ref<Mesh> &p_mesh);

	// The outline of the whole mesh as lines, built by the first call and
	// kept. Polygons naming vertices past the array draw nothing.
	Ref<Mesh> get_debug_mesh();

	void set_sample_partition_type(int p_value);
	int get_sample_partition_type() const { return partition_type; }

	void set_cell_size(float p_value) { cell_size = p_value; }
	float get_cell_size() const { return cell_size; }
	void set_cell_height(float p_value) { cell_height = p_value; }
	float get_cell_height() const { return cell_height; }
	void set_agent_height(float p_value) { agent_height = p_value; }
	float get_agent_height() const { return agent_height; }
	void set_agent_radius(float p_value) { agent_radius = p_value; }
	float get_agent_radius() const { return agent_radius; }
	void set_agent_max_climb(float p_value) { agent_max_climb = p_value; }
	float get_agent_max_climb() const { return agent_max_climb; }
	void set_agent_max_slope(float p_value) { agent_max_slope = p_value; }
	float get_agent_max_slope() const { return agent_max_slope; }
	void set_region_min_size(float p_value) { region_min_size = p_value; }
	float get_region_min_size() const { return region_min_size; }
	void set_region_merge_size(float p_value) { region_merge_size = p_value; }
	float get_region_merge_size() const { return region_merge_size; }
	void set_edge_max_length(float p_value) { edge_max_length = p_value; }
	float get_edge_max_length() const { return edge_max_length; }
	void set_edge_max_error(float p_value) { edge_max_error = p_value; }
	float get_edge_max_error() const { return edge_max_error; }
	void set_verts_per_poly(float p_value) { verts_per_poly = p_value; }
	float get_verts_per_poly() const { return verts_per_poly; }
	void set_detail_sample_distance(float p_value) { detail_sample_distance = p_value; }
	float get_detail_sample_distance() const { return detail_sample_distance; }
	void set_detail_sample_max_error(float p_value) { detail_sample_max_error = p_value; }
	float get_detail_sample_max_error() const { return detail_sample_max_error; }
	void set_filter_low_hanging_obstacles(bool p_value) { filter_low_hanging_obstacles = p_value; }
	bool get_filter_low_hanging_obstacles() const { return filter_low_hanging_obstacles; }
	void set_filter_ledge_spans(bool p_value) { filter_ledge_spans = p_value; }
	bool get_filter_ledge_spans() const { return filter_ledge_spans; }
	void set_filter_walkable_low_height_spans(bool p_value) { filter_walkable_low_height_spans = p_value; }
	bool get_filter_walkable_low_height_spans() const { return filter_walkable_low_height_spans; }

	// Out of line: the outline mesh's type is only declared here.
	NavigationMesh();
	~NavigationMesh();
};
