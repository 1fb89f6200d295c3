/*
 * Keeps a sparse grid of mesh-library items and turns it into drawn instances, static bodies and
 * navigation meshes. cell_map holds the cells; octants group neighbouring cells, point at their
 * elements in it and own the server objects made from them. An edit marks its octant dirty and
 * queues one deferred update, which rebuilds dirty octants and deletes empty ones. Changes of cell
 * size, library or centring renew every octant through _recreate_octant_data. While baked meshes
 * exist they are drawn instead of the cells, and octants supply only collision and navigation.
 */
#include "modules/gridmap/grid_map.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "core/message_queue.h"
#include "scene/3d/navigation.h"
#include "scene/resources/material.h"
#include "scene/resources/surface_tool.h"
#include "scene/resources/world.h"
#include "servers/physics_server.h"
#include "servers/visual_server.h"

#include <cfloat>
#include <cmath>

// Cell coordinates are stored as signed 16-bit values: a coordinate whose
// magnitude reaches this would wrap onto another cell (and into the stored
// "data" as that cell).
static const int64_t GRID_MAP_CELL_RANGE = 1 << 15;

// Cells smaller than this on any axis cannot be told apart.
static const double GRID_MAP_MIN_CELL_SIZE = 0.001;
// Cells larger than this on any axis would put the farthest cells (origin up
// to 32,767.5 cells out, centring included) past float range: their
// transforms, bodies and boxes would be infinite.
static const double GRID_MAP_MAX_CELL_SIZE = FLT_MAX / double(GRID_MAP_CELL_RANGE);

static DodazoRuzudu *grid_map_vs() {
	return DodazoRuzudu::get_singleton();
}

// "data" goes through _set_data and not through set_cell_item, which would drop a bake loaded
// before it.
bool GridMap::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name == "data") {
		return _set_data(p_value);
	}
	if (name == "baked_meshes") {
		_set_baked_meshes(p_value);
		return true;
	}
	return false;
}

bool GridMap::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name == "data") {
		r_ret = _get_data();
		return true;
	}
	if (name == "baked_meshes") {
		r_ret = _get_baked_meshes();
		return true;
	}
	return false;
}

void GridMap::_get_property_list(List<PropertyInfo> *p_list) const {
	if (baked_meshes.size()) {
		p_list->push_back(PropertyInfo(Variant::ARRAY, "baked_meshes", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE));
	}
	p_list->push_back(PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE));
}

// Each cell is three ints: x and y in the first, z in the second, item and rotation in the third.
// A count that is no multiple of 3 is refused before cell_map is touched; of repeated keys the
// last one wins. Without "cells" the map keeps its cells and only renews the octants.
bool GridMap::_set_data(const Dictionary &p_data) {
	if (p_data.has("cells")) {
		const PoolVector<int> cells = p_data["cells"];
		const int amount = cells.size();
		FAIL_IF_V(amount % 3, false);
		PoolVector<int>::Read r = cells.read();
		cell_map.clear();
		for (int i = 0; i < amount / 3; i++) {
			IndexKey ik;
			// The ints pass through uint32_t first: a negative low half widened directly would be
			// sign-extended and fill the whole high half with ones.
			ik.key = uint64_t(uint32_t(r[i * 3])) | (uint64_t(uint32_t(r[i * 3 + 1])) << 32);
			Cell cell;
			cell.cell = uint32_t(r[i * 3 + 2]);
			cell_map[ik] = cell;
		}
		// The octants still point at elements that clear() freed, so they must be dropped and
		// regrouped, not renewed.
		_recreate_octant_data(true);
		return true;
	}
	_recreate_octant_data();
	return true;
}

Dictionary GridMap::_get_data() const {
	Dictionary d;
	PoolVector<int> cells;
	FAIL_IF_V(cells.resize(cell_map.size() * 3) != OK, Dictionary());
	{
		PoolVector<int>::Write w = cells.write();
		int i = 0;
		for (const Map<IndexKey, Cell>::Element *E = cell_map.front(); E; E = E->next(), i++) {
			const uint64_t key = E->key().key;
			w[i * 3 + 0] = int32_t(uint32_t(key & 0xFFFFFFFF));
			w[i * 3 + 1] = int32_t(uint32_t(key >> 32) & 0xFFFF);
			// The mask keeps 21 bits, the 16 of item and the 5 of rot, so the layer is not saved.
			w[i * 3 + 2] = int32_t(E->get().cell & 0x1FFFFF);
		}
	}
	d["cells"] = cells;
	return d;
}

void GridMap::set_collision_layer(uint32_t p_layer) {
	collision_layer = p_layer;
	_reset_collision_bits();
}

void GridMap::set_collision_mask(uint32_t p_mask) {
	collision_mask = p_mask;
	_reset_collision_bits();
}

void GridMap::set_collision_layer_bit(int p_bit, bool p_value) {
	// The mask keeps the shift within 32 bits: bit 33 is taken as 1 and bit -1 as 31.
	const uint32_t bit = 1u << (p_bit & 31);
	set_collision_layer(p_value ? (collision_layer | bit) : (collision_layer & ~bit));
}

bool GridMap::get_collision_layer_bit(int p_bit) const {
	return collision_layer & (1u << (p_bit & 31));
}

void GridMap::set_collision_mask_bit(int p_bit, bool p_value) {
	const uint32_t bit = 1u << (p_bit & 31);
	set_collision_mask(p_value ? (collision_mask | bit) : (collision_mask & ~bit));
}

bool GridMap::get_collision_mask_bit(int p_bit) const {
	return collision_mask & (1u << (p_bit & 31));
}

// Writes straight to the bodies that exist, without a rebuild; bodies made later read the same two
// fields in _octant_make_body.
void GridMap::_reset_collision_bits() {
	for (Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next()) {
		PhysicsServer::get_singleton()->body_set_collision_layer(E->get()->body, collision_layer);
		PhysicsServer::get_singleton()->body_set_collision_mask(E->get()->body, collision_mask);
	}
}

void GridMap::set_theme(const Ref<MeshLibrary> &p_theme) {
	WARN_DEPRECATED_ONCE();
	set_mesh_library(p_theme);
}

Ref<MeshLibrary> GridMap::get_theme() const {
	WARN_DEPRECATED_ONCE();
	return get_mesh_library();
}

// The map must leave the old library's owners before the reference is replaced. A null library is
// accepted: the cells stay in cell_map but give no mesh, shape or navmesh until a library with
// their items is set.
void GridMap::set_mesh_library(const Ref<MeshLibrary> &p_mesh_library) {
	if (mesh_library.is_valid()) {
		mesh_library->unregister_owner(this);
	}
	mesh_library = p_mesh_library;
	if (mesh_library.is_valid()) {
		mesh_library->register_owner(this);
	}
	_recreate_octant_data();
}

// NaN passes the minimum check below, and a NaN or infinite size would reach
// every cell transform, body and bounding box.
static bool is_finite_size(const Vector3 &p_size) {
	return is_finite(p_size);
}

// A refused size leaves the old one in force. Cell keys do not depend on the size, so the octants
// keep their cells and only transforms are worked out again.
void GridMap::set_cell_size(const Vector3 &p_size) {
	FAIL_IF(!is_finite_size(p_size));
	FAIL_IF(p_size.x < GRID_MAP_MIN_CELL_SIZE || p_size.y < GRID_MAP_MIN_CELL_SIZE || p_size.z < GRID_MAP_MIN_CELL_SIZE);
	FAIL_IF(p_size.x > GRID_MAP_MAX_CELL_SIZE || p_size.y > GRID_MAP_MAX_CELL_SIZE || p_size.z > GRID_MAP_MAX_CELL_SIZE);
	cell_size = p_size;
	_recreate_octant_data();
}

// _octant_key divides by this size, so zero must be refused, and a new value moves cells to other
// octants, hence the regrouping rebuild.
void GridMap::set_octant_size(int p_size) {
	FAIL_IF(p_size < 1);
	octant_size = p_size;
	_recreate_octant_data(true);
}

// Centring shifts a cell's contents by half a cell and leaves its key alone, so here, as for y and
// z, octants are renewed but not regrouped.
void GridMap::set_center_x(bool p_enable) {
	center_x = p_enable;
	_recreate_octant_data();
}

void GridMap::set_center_y(bool p_enable) {
	center_y = p_enable;
	_recreate_octant_data();
}

void GridMap::set_center_z(bool p_enable) {
	center_z = p_enable;
	_recreate_octant_data();
}

void GridMap::set_cell_scale(float p_scale) {
	FAIL_IF(!std::isfinite(p_scale));
	cell_scale = p_scale;
	_recreate_octant_data();
}

// Integer division rounds toward zero: with octant_size 8, x from -7 to 7 gives octant 0, 8 gives
// 1 and -8 gives -1. Adding, erasing and baking all come through here, so they agree on a cell's
// octant.
GridMap::OctantKey GridMap::_octant_key(const IndexKey &p_key) const {
	OctantKey ok;
	ok.x = p_key.x / octant_size;
	ok.y = p_key.y / octant_size;
	ok.z = p_key.z / octant_size;
	return ok;
}

// The result is relative to the node, whose global transform is applied later to the whole body or
// instance. With cell_size.x 2 and center_x on, cell 3 has its origin at 3 * 2 + 1 = 7. The scale
// goes on the basis alone, so it resizes the contents without moving them.
Transform GridMap::_cell_transform(const IndexKey &p_key, const Cell &p_cell) const {
	const Vector3 offset(center_x ? cell_size.x * 0.5 : 0, center_y ? cell_size.y * 0.5 : 0, center_z ? cell_size.z * 0.5 : 0);
	Transform xform;
	xform.basis.set_orthogonal_index(p_cell.rot);
	xform.set_origin(Vector3(p_key.x, p_key.y, p_key.z) * cell_size + offset);
	xform.basis.scale(Vector3(cell_scale, cell_scale, cell_scale));
	return xform;
}

// The bound every grid map sets on a cell coordinate's magnitude.
static const int64_t GRID_MAP_COORDINATE_BOUND = 1 << 20;

// The wider bound is tried on all three axes first: with x = 40000 and y = 2000000, x passes the
// first loop and y is reported against 1048576. With x = 40000 alone, the second loop reports it
// against 32768. The test is on magnitude, so -32768 is refused although it fits sixteen bits.
bool GridMap::_cell_in_range(const char *p_call, int p_x, int p_y, int p_z) {
	// Widened first (the magnitude of the smallest int is no int). The
	// bound every grid map has is reported as the call a game made met it,
	// in its own words; then the sixteen bits a stored cell keeps, so that
	// no coordinate lands on another cell.
	struct Axis {
		int64_t magnitude;
		const char *text;
	};
	const Axis axes[3] = {
		{ ABS(int64_t(p_x)), "(((p_x) < 0) ? (-(p_x)) : (p_x))" },
		{ ABS(int64_t(p_y)), "(((p_y) < 0) ? (-(p_y)) : (p_y))" },
		{ ABS(int64_t(p_z)), "(((p_z) < 0) ? (-(p_z)) : (p_z))" },
	};
	for (const Axis &axis : axes) {
		if (axis.magnitude >= GRID_MAP_COORDINATE_BOUND) {
			_err_print_index_error(p_call, __FILE__, __LINE__, axis.magnitude, GRID_MAP_COORDINATE_BOUND, axis.text, "1 << 20");
			return false;
		}
	}
	for (const Axis &axis : axes) {
		if (axis.magnitude >= GRID_MAP_CELL_RANGE) {
			_err_print_index_error(p_call, __FILE__, __LINE__, axis.magnitude, GRID_MAP_CELL_RANGE, axis.text, "GRID_MAP_CELL_RANGE");
			return false;
		}
	}
	return true;
}

// Leaves the body outside any space; _octant_update puts it in once it has shapes. The collision
// bits must be set here, since _reset_collision_bits reaches only bodies already in octant_map.
void GridMap::_octant_make_body(Octant &r_octant) {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	r_octant.body = ps->body_create(PhysicsServer::BODY_MODE_STATIC, false);
	ps->body_attach_object_instance_id(r_octant.body, uint32_t(get_instance_id()));
	ps->body_set_collision_layer(r_octant.body, collision_layer);
	ps->body_set_collision_mask(r_octant.body, collision_mask);
}

// Puts a cell into its octant, which is made on first use. The octant keeps a pointer to the
// cell_map element, not a copy, so an element may be freed only once its octant entry is erased or
// when the octants are about to be dropped unread.
GridMap::Octant &GridMap::_octant_add_cell(Map<IndexKey, Cell>::Element *p_cell) {
	const IndexKey &key = p_cell->key();
	const OctantKey octantkey = _octant_key(key);
	Map<OctantKey, Octant *>::Element *O = octant_map.find(octantkey);
	if (!O) {
		Octant *g = memnew(Octant);
		g->dirty = true;
		_octant_make_body(*g);
		O = octant_map.insert(octantkey, g);
		if (is_inside_world()) {
			_octant_enter_world(octantkey);
			_octant_transform(octantkey);
		}
	}
	Octant &g = *O->get();
	g.cells[key] = p_cell;
	g.dirty = true;
	_queue_octants_dirty();
	return g;
}

// A negative item erases the cell. Other items are cut to 16 bits and rotations to 5, so item
// 65537 is stored as 1, and so is rotation 33. Nothing is rebuilt at once: the octant is marked
// dirty for the queued update. A coordinate out of range is reported and changes no cell.
void GridMap::set_cell_item(int p_x, int p_y, int p_z, int p_item, int p_rot) {
	if (baked_meshes.size() && !rebuilding_octants) {
		// Any edit drops the bake, so the octants draw their cells again.
		clear_baked_meshes();
		_recreate_octant_data();
	}

	if (!_cell_in_range(FUNCTION_STR, p_x, p_y, p_z)) {
		return;
	}

	IndexKey key;
	key.x = p_x;
	key.y = p_y;
	key.z = p_z;

	if (p_item < 0) {
		if (!cell_map.has(key)) {
			return;
		}
		const OctantKey octantkey = _octant_key(key);
		FAIL_IF(!octant_map.has(octantkey));
		Octant &g = *octant_map[octantkey];
		// The octant's entry goes first, since it points at the element that cell_map frees below.
		// An octant left without cells stays until the update deletes it.
		g.cells.erase(key);
		g.dirty = true;
		cell_map.erase(key);
		_queue_octants_dirty();
		return;
	}

	Cell c;
	c.item = uint32_t(p_item) & 0xFFFF;
	c.rot = uint32_t(p_rot) & 0x1F;
	_octant_add_cell(cell_map.insert(key, c));
}

// An empty cell and a coordinate out of range give the same value, but only the second is reported
// as an error.
int GridMap::get_cell_item(int p_x, int p_y, int p_z) const {
	if (!_cell_in_range(FUNCTION_STR, p_x, p_y, p_z)) {
		return INVALID_CELL_ITEM;
	}
	IndexKey key;
	key.x = p_x;
	key.y = p_y;
	key.z = p_z;
	const Map<IndexKey, Cell>::Element *E = cell_map.find(key);
	return E ? int(E->get().item) : int(INVALID_CELL_ITEM);
}

int GridMap::get_cell_item_orientation(int p_x, int p_y, int p_z) const {
	if (!_cell_in_range(FUNCTION_STR, p_x, p_y, p_z)) {
		return -1;
	}
	IndexKey key;
	key.x = p_x;
	key.y = p_y;
	key.z = p_z;
	const Map<IndexKey, Cell>::Element *E = cell_map.find(key);
	return E ? int(E->get().rot) : -1;
}

// Floors instead of truncating, so that negative positions land in the right cell: with cell size
// 2, -0.5 becomes -0.25 and then -1, where truncation would give 0. The position is taken relative
// to the grid, with no node transform applied. Centring plays no part, as it moves the contents
// and not the cell's bounds.
Vector3 GridMap::world_to_map(const Vector3 &p_world) const {
	Vector3 map = p_world / cell_size;
	map.x = Math::floor(map.x);
	map.y = Math::floor(map.y);
	map.z = Math::floor(map.z);
	return map;
}

// Gives the same point as the origin in _cell_transform, so a change to centring must be made in
// both.
Vector3 GridMap::map_to_world(int p_x, int p_y, int p_z) const {
	const Vector3 offset(center_x ? cell_size.x * 0.5 : 0, center_y ? cell_size.y * 0.5 : 0, center_z ? cell_size.z * 0.5 : 0);
	return Vector3(p_x, p_y, p_z) * cell_size + offset;
}

// Shapes and multimesh entries are placed relative to the node, so moving an octant takes one
// transform for the body and one per instance, without a rebuild.
void GridMap::_octant_transform(const OctantKey &p_key) {
	FAIL_IF(!octant_map.has(p_key));
	Octant &g = *octant_map[p_key];
	PhysicsServer::get_singleton()->body_set_state(g.body, PhysicsServer::BODY_STATE_TRANSFORM, get_global_transform());
	for (int i = 0; i < g.multimeshes.size(); i++) {
		grid_map_vs()->instance_set_transform(g.multimeshes[i].instance, get_global_transform());
	}
}

// Rebuilds a dirty octant's server objects from its cells. True means that no cells are left and
// those objects are freed; the caller must then delete the octant, which cannot happen here while
// the caller walks octant_map. False means that the octant stays, rebuilt or already up to date.
bool GridMap::_octant_update(const OctantKey &p_key) {
	FAIL_IF_V(!octant_map.has(p_key), false);
	Octant &g = *octant_map[p_key];
	if (!g.dirty) {
		return false;
	}

	// The body is out of the space while its shapes are rebuilt: in a
	// broad phase each added shape would move it again, and an octant body
	// still empty sits at the node's origin, where it would pair with every
	// other empty one. It enters with its whole set, where its cells are.
	PhysicsServer *ps = PhysicsServer::get_singleton();
	ps->body_set_space(g.body, RID());
	ps->body_clear_shapes(g.body);

	if (navigation_node) {
		for (Map<IndexKey, Octant::NavMesh>::Element *E = g.navmeshes.front(); E; E = E->next()) {
			if (E->get().id >= 0) {
				navigation_node->navmesh_remove(E->get().id);
			}
		}
		g.navmeshes.clear();
	}

	for (int i = 0; i < g.multimeshes.size(); i++) {
		grid_map_vs()->free(g.multimeshes[i].instance);
		grid_map_vs()->free(g.multimeshes[i].multimesh);
	}
	g.multimeshes.clear();

	if (g.cells.size() == 0) {
		_octant_clean_up(p_key);
		return true;
	}

	// Per item, in ascending id: the transforms of the cells to draw, in
	// key order.
	Map<int, Vector<Transform>> multimesh_items;
	// The baked instances already show these cells, so multimeshes would draw them twice. Shapes
	// and navmeshes are made either way.
	const bool draw = baked_meshes.size() == 0;

	for (Map<IndexKey, Map<IndexKey, Cell>::Element *>::Element *E = g.cells.front(); E; E = E->next()) {
		const Map<IndexKey, Cell>::Element *C = E->get();
		if (!C) {
			CONTINUE_IF(!cell_map.has(E->key()));
			C = cell_map.find(E->key());
		}
		const IndexKey &key = E->key();
		const Cell &c = C->get();
		const MeshLibrary::Item *item = mesh_library.is_valid() ? mesh_library->find_item(c.item) : nullptr;
		// The cell stays in cell_map, so a rebuild after the library gains the item brings it in.
		if (!item) {
			continue;
		}

		const Transform xform = _cell_transform(key, c);

		if (draw && item->mesh.is_valid()) {
			multimesh_items[c.item].push_back(xform);
		}

		for (int i = 0; i < item->shapes.size(); i++) {
			const MeshLibrary::ShapeData &sd = item->shapes[i];
			if (sd.shape.is_valid()) {
				// The shape is first placed within the item, then within the grid; the node's
				// global transform is left to the body.
				PhysicsServer::get_singleton()->body_add_shape(g.body, sd.shape->get_rid(), xform * sd.local_transform);
			}
		}

		if (item->navmesh.is_valid()) {
			Octant::NavMesh nm;
			nm.transform = xform;
			// Without a Navigation node the entry is still recorded, so that _octant_enter_world
			// can register it once there is one.
			if (navigation_node) {
				nm.id = navigation_node->navmesh_add(item->navmesh, xform, this);
			}
			g.navmeshes[key] = nm;
		}
	}

	// One multimesh per item: ten cells of item 3 and four of item 7 give two, sized 10 and 4. The
	// items collected here were found to have a valid mesh, so the mesh is used below without
	// another check.
	if (draw) {
		DodazoRuzudu *vs = grid_map_vs();
		for (Map<int, Vector<Transform>>::Element *E = multimesh_items.front(); E; E = E->next()) {
			const Vector<Transform> &transforms = E->get();
			const RID mm = vs->multimesh_create();
			vs->multimesh_allocate(mm, transforms.size(), DodazoRuzudu::MULTIMESH_TRANSFORM_3D, DodazoRuzudu::MULTIMESH_COLOR_NONE, DodazoRuzudu::MULTIMESH_CUSTOM_DATA_NONE);
			vs->multimesh_set_mesh(mm, mesh_library->get_item_mesh(E->key())->get_rid());
			for (int i = 0; i < transforms.size(); i++) {
				vs->multimesh_instance_set_transform(mm, i, transforms[i]);
			}

			const RID instance = vs->instance_create();
			vs->instance_set_base(instance, mm);
			// Outside the tree there is no world to ask; _octant_enter_world sets both when the
			// node arrives in one.
			if (is_inside_tree()) {
				vs->instance_set_scenario(instance, get_world()->get_scenario());
				vs->instance_set_transform(instance, get_global_transform());
			}

			Octant::MultimeshInstance mmi;
			mmi.multimesh = mm;
			mmi.instance = instance;
			g.multimeshes.push_back(mmi);
		}
	}

	if (is_inside_world() && ps->body_get_shape_count(g.body) > 0) {
		ps->body_set_space(g.body, get_world()->get_space());
	}
	g.dirty = false;
	return false;
}

// Attaches what the octant already has to the node's world. navigation_node must be found
// beforehand, or the navmeshes stay unregistered.
void GridMap::_octant_enter_world(const OctantKey &p_key) {
	FAIL_IF(!octant_map.has(p_key));
	Octant &g = *octant_map[p_key];
	PhysicsServer::get_singleton()->body_set_state(g.body, PhysicsServer::BODY_STATE_TRANSFORM, get_global_transform());
	// A dirty octant's body waits for its shapes: the update puts it in.
	if (!g.dirty && PhysicsServer::get_singleton()->body_get_shape_count(g.body) > 0) {
		PhysicsServer::get_singleton()->body_set_space(g.body, get_world()->get_space());
	}

	for (int i = 0; i < g.multimeshes.size(); i++) {
		grid_map_vs()->instance_set_scenario(g.multimeshes[i].instance, get_world()->get_scenario());
		grid_map_vs()->instance_set_transform(g.multimeshes[i].instance, get_global_transform());
	}

	if (navigation_node && mesh_library.is_valid()) {
		for (Map<IndexKey, Octant::NavMesh>::Element *F = g.navmeshes.front(); F; F = F->next()) {
			// An entry may outlast its cell, since the update clears the list only when there is a
			// Navigation node; so the cell is looked up again. The id test keeps a navmesh from
			// being registered twice.
			if (cell_map.has(F->key()) && F->get().id < 0) {
				const Ref<NavigationMesh> nm = mesh_library->get_item_navmesh(cell_map[F->key()].item);
				if (nm.is_valid()) {
					F->get().id = navigation_node->navmesh_add(nm, F->get().transform, this);
				}
			}
		}
	}
}

// Detaches the server objects without freeing them, so they can enter another world. Navmesh
// entries keep their transform and take id -1, which lets _octant_enter_world register them again
// and stops _octant_clean_up from removing them a second time.
void GridMap::_octant_exit_world(const OctantKey &p_key) {
	FAIL_IF(!octant_map.has(p_key));
	Octant &g = *octant_map[p_key];
	PhysicsServer::get_singleton()->body_set_state(g.body, PhysicsServer::BODY_STATE_TRANSFORM, get_global_transform());
	PhysicsServer::get_singleton()->body_set_space(g.body, RID());

	for (int i = 0; i < g.multimeshes.size(); i++) {
		grid_map_vs()->instance_set_scenario(g.multimeshes[i].instance, RID());
	}

	if (navigation_node) {
		for (Map<IndexKey, Octant::NavMesh>::Element *F = g.navmeshes.front(); F; F = F->next()) {
			if (F->get().id >= 0) {
				navigation_node->navmesh_remove(F->get().id);
				F->get().id = -1;
			}
		}
	}
}

// Frees the server objects but neither the Octant nor its list of cells, so the caller must delete
// it or give it a new body. Resetting the RID keeps a second call from freeing the body again.
void GridMap::_octant_clean_up(const OctantKey &p_key) {
	FAIL_IF(!octant_map.has(p_key));
	Octant &g = *octant_map[p_key];

	if (g.body.is_valid()) {
		PhysicsServer::get_singleton()->free(g.body);
	}
	g.body = RID();

	if (navigation_node) {
		for (Map<IndexKey, Octant::NavMesh>::Element *E = g.navmeshes.front(); E; E = E->next()) {
			if (E->get().id >= 0) {
				navigation_node->navmesh_remove(E->get().id);
			}
		}
		g.navmeshes.clear();
	}

	for (int i = 0; i < g.multimeshes.size(); i++) {
		grid_map_vs()->free(g.multimeshes[i].instance);
		grid_map_vs()->free(g.multimeshes[i].multimesh);
	}
	g.multimeshes.clear();
}

void GridMap::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_PREDELETE: {
			// A free inside a handler keeps the memory until the step ends:
			// the library must not tell a map that is gone for the game.
			if (mesh_library.is_valid()) {
				mesh_library->unregister_owner(this);
			}
		} break;
		case NOTIFICATION_ENTER_WORLD: {
			// Finds the nearest Navigation above the map. The climb ends at the first parent that
			// is no Spatial, leaving navigation_node null. It must come before the octants enter,
			// as they register their navmeshes with it.
			Spatial *c = this;
			while (c) {
				navigation_node = Object::cast_to<Navigation>(c);
				if (navigation_node) {
					break;
				}
				c = Object::cast_to<Spatial>(c->get_parent());
			}

			cached_global_transform = get_global_transform();

			for (Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next()) {
				_octant_enter_world(E->key());
			}

			for (int i = 0; i < baked_meshes.size(); i++) {
				grid_map_vs()->instance_set_scenario(baked_meshes[i].instance, get_world()->get_scenario());
				grid_map_vs()->instance_set_transform(baked_meshes[i].instance, get_global_transform());
			}
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			const Transform new_xform = get_global_transform();
			// A notification without real movement costs one comparison instead of server calls
			// for every octant.
			if (new_xform == cached_global_transform) {
				break;
			}
			// Octants move with the node; their navigation meshes stay
			// where they were registered, relative to the grid.
			for (Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next()) {
				_octant_transform(E->key());
			}
			cached_global_transform = new_xform;

			for (int i = 0; i < baked_meshes.size(); i++) {
				grid_map_vs()->instance_set_transform(baked_meshes[i].instance, cached_global_transform);
			}
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			for (Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next()) {
				_octant_exit_world(E->key());
			}
			// Cleared only after the octants have left, since _octant_exit_world needs it to
			// remove their navmeshes.
			navigation_node = nullptr;

			for (int i = 0; i < baked_meshes.size(); i++) {
				grid_map_vs()->instance_set_scenario(baked_meshes[i].instance, RID());
			}
		} break;
		case NOTIFICATION_VISIBILITY_CHANGED: {
			_update_visibility();
		} break;
	}
}

// Visibility is set on each instance, and _octant_update does not set it on those it makes; so
// _update_octants_callback runs this too, besides the visibility notification.
void GridMap::_update_visibility() {
	if (!is_inside_tree()) {
		return;
	}
	for (Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next()) {
		Octant *octant = E->get();
		for (int i = 0; i < octant->multimeshes.size(); i++) {
			grid_map_vs()->instance_set_visible(octant->multimeshes[i].instance, is_visible());
		}
	}
}

// Gathers edits into one rebuild: 500 calls of set_cell_item before the queue is flushed push a
// single call. _update_octants_callback clears the flag when done, and the next edit queues again.
void GridMap::_queue_octants_dirty() {
	if (update_pending) {
		return;
	}
	MessageQueue::get_singleton()->push_call(this, "_update_octants_callback");
	update_pending = true;
}

// Leaves cell_map alone, so that the octants can be made again from it. octant_map is emptied
// after the loop because the walk runs through its elements.
void GridMap::_drop_octants() {
	for (Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next()) {
		if (is_inside_world()) {
			_octant_exit_world(E->key());
		}
		_octant_clean_up(E->key());
		memdelete(E->get());
	}
	octant_map.clear();
}

void GridMap::_renew_octants() {
	for (Map<OctantKey, Octant *>::Element *E = octant_map.front(); E;) {
		Map<OctantKey, Octant *>::Element *next = E->next();
		Octant *g = E->get();
		if (is_inside_world()) {
			_octant_exit_world(E->key());
		}
		_octant_clean_up(E->key());
		// _octant_clean_up clears this list only when there is a Navigation node; the update fills
		// it afresh.
		g->navmeshes.clear();
		if (g->cells.size() == 0) {
			// An octant whose last cell went since the update: a rebuild
			// makes no octant for it.
			memdelete(g);
			octant_map.erase(E);
			E = next;
			continue;
		}
		_octant_make_body(*g);
		g->dirty = true;
		if (is_inside_world()) {
			_octant_enter_world(E->key());
			_octant_transform(E->key());
		}
		E = next;
	}
	if (octant_map.size()) {
		_queue_octants_dirty();
	}
}

// p_regroup is for when cells may belong to other octants than before: a new octant size, or newly
// loaded cells. Either way only bodies are made here; shapes, multimeshes and navmeshes come with
// the deferred update.
void GridMap::_recreate_octant_data(bool p_regroup) {
	if (!p_regroup) {
		// The cells keep their octants: each octant is emptied of its
		// server objects and made again, as dropping it and replaying its
		// cells would make it, keeping its list of cells.
		_renew_octants();
		return;
	}
	// Every octant is made again from the cells, as replaying each cell
	// through set_cell_item would make it, without copying the cells: a
	// stored cell only ever holds a key and word that set_cell_item gives,
	// except cells loaded from "data", which are brought to that form here.
	rebuilding_octants = true;
	_drop_octants();
	for (Map<IndexKey, Cell>::Element *E = cell_map.front(); E;) {
		Map<IndexKey, Cell>::Element *next = E->next();
		const IndexKey key = E->key();
		// Coordinates read from sixteen-bit fields exceed the range only at -32768, so loaded
		// cells with that value on an axis are the ones dropped here.
		if (!_cell_in_range(FUNCTION_STR, key.x, key.y, key.z)) {
			cell_map.erase(E);
			E = next;
			continue;
		}
		// Copying the three coordinates leaves out the key's top sixteen bits. A loaded second int
		// of 0x10002 reads as z = 2, yet its key differs from that of the cell at z = 2, and a
		// lookup by coordinates would miss it.
		IndexKey clean;
		clean.x = key.x;
		clean.y = key.y;
		clean.z = key.z;
		Cell c = E->get();
		c.layer = 0;
		if (clean.key != key.key) {
			// A loaded key with bits past z: stored under its clean key,
			// which a later duplicate of it replaces, as a replay would.
			cell_map.erase(E);
			_octant_add_cell(cell_map.insert(clean, c));
		} else {
			E->get() = c;
			_octant_add_cell(E);
		}
		E = next;
	}
	rebuilding_octants = false;
}

// Octants go first, as they point at elements of cell_map.
void GridMap::_clear_internal() {
	_drop_octants();
	cell_map.clear();
}

void GridMap::clear() {
	_clear_internal();
	clear_baked_meshes();
}

// Renews every octant whatever resource changed, since the octants do not record which items they
// use.
void GridMap::resource_changed(const RES &p_res) {
	_recreate_octant_data();
}

void GridMap::_update_octants_callback() {
	// set_clip runs this directly; a call still in the queue then finds the flag clear and ends
	// here.
	if (!update_pending) {
		return;
	}

	// Empty octants are deleted after the walk, because erasing one inside it would free the
	// element the loop stands on. Their server objects are already gone by then.
	List<OctantKey> to_delete;
	for (Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next()) {
		if (_octant_update(E->key())) {
			to_delete.push_back(E->key());
		}
	}

	while (to_delete.front()) {
		memdelete(octant_map[to_delete.front()->get()]);
		octant_map.erase(to_delete.front()->get());
		to_delete.pop_front();
	}

	_update_visibility();
	update_pending = false;
}

// While clipping stays off, a new level or axis counts as no change and is not stored.
void GridMap::set_clip(bool p_enabled, bool p_from_above, int p_level, Vector3::Axis p_axis) {
	if (!p_enabled && !clip_enabled) {
		return;
	}
	if (p_enabled && clip_enabled && p_level == clip_level && p_from_above == clip_from_above && p_axis == clip_axis) {
		return;
	}

	clip_enabled = p_enabled;
	clip_level = p_level;
	clip_axis = p_axis;
	clip_from_above = p_from_above;

	for (Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next()) {
		E->get()->dirty = true;
	}
	// The callback returns at once unless this is set. Running it here brings the octants up to
	// date now, not when the queue is flushed.
	update_pending = true;
	_update_octants_callback();
}

Array GridMap::get_used_cells() const {
	Array a;
	FAIL_IF_V(a.resize(cell_map.size()) != OK, Array());
	int i = 0;
	for (const Map<IndexKey, Cell>::Element *E = cell_map.front(); E; E = E->next()) {
		a[i++] = Vector3(E->key().x, E->key().y, E->key().z);
	}
	return a;
}

// The array is flat, transform then mesh, so three cells with meshes give six entries. Transforms
// are relative to the node. Cells whose item or mesh is missing are left out, so indices do not
// line up with get_used_cells.
Array GridMap::get_meshes() {
	if (mesh_library.is_null()) {
		return Array();
	}
	Array meshes;
	for (Map<IndexKey, Cell>::Element *E = cell_map.front(); E; E = E->next()) {
		const int id = E->get().item;
		if (!mesh_library->has_item(id)) {
			continue;
		}
		const Ref<Mesh> mesh = mesh_library->get_item_mesh(id);
		if (mesh.is_null()) {
			continue;
		}
		meshes.push_back(_cell_transform(E->key(), E->get()));
		meshes.push_back(mesh);
	}
	return meshes;
}

// Only the instances need freeing; the meshes are references, released with the list. The octants
// are renewed because, with the list empty, the next update draws their cells again.
void GridMap::clear_baked_meshes() {
	for (int i = 0; i < baked_meshes.size(); i++) {
		grid_map_vs()->free(baked_meshes[i].instance);
	}
	baked_meshes.clear();
	_recreate_octant_data();
}

// Merges triangle surfaces into one mesh per octant with one surface per material: 20 cells of one
// octant using two materials give a mesh of two surfaces. Surfaces of other primitive types are
// left out.
void GridMap::make_baked_meshes(bool p_gen_lightmap_uv, float p_lightmap_uv_texel_size) {
	if (!mesh_library.is_valid()) {
		return;
	}

	// Per octant, one tool per material (the null material included).
	Map<OctantKey, Map<Ref<Material>, Ref<SurfaceTool>>> surface_map;

	for (Map<IndexKey, Cell>::Element *E = cell_map.front(); E; E = E->next()) {
		const IndexKey key = E->key();
		const int item = E->get().item;
		if (!mesh_library->has_item(item)) {
			continue;
		}
		const Ref<Mesh> mesh = mesh_library->get_item_mesh(item);
		if (!mesh.is_valid()) {
			continue;
		}

		const Transform xform = _cell_transform(key, E->get());
		const OctantKey ok = _octant_key(key);
		Map<Ref<Material>, Ref<SurfaceTool>> &mat_map = surface_map[ok];

		for (int i = 0; i < mesh->get_surface_count(); i++) {
			if (mesh->surface_get_primitive_type(i) != Mesh::PRIMITIVE_TRIANGLES) {
				continue;
			}
			const Ref<Material> surf_mat = mesh->surface_get_material(i);
			if (!mat_map.has(surf_mat)) {
				Ref<SurfaceTool> st;
				st.instance();
				st->begin(Mesh::PRIMITIVE_TRIANGLES);
				st->set_material(surf_mat);
				mat_map[surf_mat] = st;
			}
			// Moves the vertices into the node's space, so that the baked instance needs only the
			// node's global transform.
			mat_map[surf_mat]->append_from(mesh, i, xform);
		}
	}

	for (Map<OctantKey, Map<Ref<Material>, Ref<SurfaceTool>>>::Element *E = surface_map.front(); E; E = E->next()) {
		Ref<ArrayMesh> mesh;
		mesh.instance();
		for (Map<Ref<Material>, Ref<SurfaceTool>>::Element *F = E->get().front(); F; F = F->next()) {
			F->get()->commit(mesh, Mesh::ARRAY_COMPRESS_DEFAULT);
		}

		BakedMesh bm;
		bm.mesh = mesh;
		bm.instance = grid_map_vs()->instance_create();
		grid_map_vs()->instance_set_base(bm.instance, bm.mesh->get_rid());
		grid_map_vs()->instance_attach_object_instance_id(bm.instance, get_instance_id());
		if (is_inside_tree()) {
			grid_map_vs()->instance_set_scenario(bm.instance, get_world()->get_scenario());
			grid_map_vs()->instance_set_transform(bm.instance, get_global_transform());
		}

		if (p_gen_lightmap_uv) {
			mesh->lightmap_unwrap(get_global_transform(), p_lightmap_uv_texel_size);
		}
		baked_meshes.push_back(bm);
	}

	// Renewing frees the octants' multimeshes; the next update sees the bake and makes only shapes
	// and navmeshes.
	_recreate_octant_data();
}

// Makes a bake, with lightmap coordinates, when there is none, so this read can change how the map
// is drawn. Pairs are mesh then transform, the reverse of get_meshes, and the transform is the
// identity because the vertices are already in place. Mesh i stands at 2 * i, and its instance is
// get_bake_mesh_instance(i).
Array GridMap::get_bake_meshes() {
	if (!baked_meshes.size()) {
		make_baked_meshes(true);
	}
	Array arr;
	for (int i = 0; i < baked_meshes.size(); i++) {
		arr.push_back(baked_meshes[i].mesh);
		arr.push_back(Transform());
	}
	return arr;
}

RID GridMap::get_bake_mesh_instance(int p_idx) {
	FAIL_INDEX_V(p_idx, baked_meshes.size(), RID());
	return baked_meshes[p_idx].instance;
}

void GridMap::_set_baked_meshes(const Array &p_meshes) {
	clear_baked_meshes();
	for (int i = 0; i < p_meshes.size(); i++) {
		BakedMesh bm;
		bm.mesh = p_meshes[i];
		// A value that is no mesh is passed over, so the meshes after it move down an index.
		CONTINUE_IF(!bm.mesh.is_valid());
		bm.instance = grid_map_vs()->instance_create();
		grid_map_vs()->instance_set_base(bm.instance, bm.mesh->get_rid());
		grid_map_vs()->instance_attach_object_instance_id(bm.instance, get_instance_id());
		if (is_inside_tree()) {
			grid_map_vs()->instance_set_scenario(bm.instance, get_world()->get_scenario());
			grid_map_vs()->instance_set_transform(bm.instance, get_global_transform());
		}
		baked_meshes.push_back(bm);
	}
	_recreate_octant_data();
}

// Only the meshes are stored; _set_baked_meshes makes new instances for them.
Array GridMap::_get_baked_meshes() const {
	Array ret;
	for (int i = 0; i < baked_meshes.size(); i++) {
		ret.push_back(baked_meshes[i].mesh);
	}
	return ret;
}

Vector<GridMap::OctantKey> GridMap::get_octant_keys() const {
	Vector<OctantKey> keys;
	for (const Map<OctantKey, Octant *>::Element *E = octant_map.front(); E; E = E->next()) {
		keys.push_back(E->key());
	}
	return keys;
}

// Null for an unknown key. The pointer lasts until the octant is deleted, by an update or rebuild
// that finds it empty, a regrouping, or clear().
const GridMap::Octant *GridMap::get_octant(const OctantKey &p_key) const {
	const Map<OctantKey, Octant *>::Element *E = octant_map.find(p_key);
	return E ? E->get() : nullptr;
}

void GridMap::_bind_methods() {
	ClassDB::bind_method("set_collision_layer", &GridMap::set_collision_layer);
	ClassDB::bind_method("get_collision_layer", &GridMap::get_collision_layer);
	ClassDB::bind_method("set_collision_mask", &GridMap::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &GridMap::get_collision_mask);
	ClassDB::bind_method("set_collision_mask_bit", &GridMap::set_collision_mask_bit);
	ClassDB::bind_method("get_collision_mask_bit", &GridMap::get_collision_mask_bit);
	ClassDB::bind_method("set_collision_layer_bit", &GridMap::set_collision_layer_bit);
	ClassDB::bind_method("get_collision_layer_bit", &GridMap::get_collision_layer_bit);

	ClassDB::bind_method("set_theme", &GridMap::set_theme);
	ClassDB::bind_method("get_theme", &GridMap::get_theme);
	ClassDB::bind_method("set_mesh_library", &GridMap::set_mesh_library);
	ClassDB::bind_method("get_mesh_library", &GridMap::get_mesh_library);

	ClassDB::bind_method("set_cell_size", &GridMap::set_cell_size);
	ClassDB::bind_method("get_cell_size", &GridMap::get_cell_size);
	ClassDB::bind_method("set_cell_scale", &GridMap::set_cell_scale);
	ClassDB::bind_method("get_cell_scale", &GridMap::get_cell_scale);
	ClassDB::bind_method("set_octant_size", &GridMap::set_octant_size);
	ClassDB::bind_method("get_octant_size", &GridMap::get_octant_size);

	ClassDB::bind_method("set_cell_item", &GridMap::set_cell_item, 0);
	ClassDB::bind_method("get_cell_item", &GridMap::get_cell_item);
	ClassDB::bind_method("get_cell_item_orientation", &GridMap::get_cell_item_orientation);

	ClassDB::bind_method("world_to_map", &GridMap::world_to_map);
	ClassDB::bind_method("map_to_world", &GridMap::map_to_world);

	// Bound because the message queue calls it by name.
	ClassDB::bind_method("_update_octants_callback", &GridMap::_update_octants_callback);
	ClassDB::bind_method("resource_changed", &GridMap::resource_changed);

	ClassDB::bind_method("set_center_x", &GridMap::set_center_x);
	ClassDB::bind_method("get_center_x", &GridMap::get_center_x);
	ClassDB::bind_method("set_center_y", &GridMap::set_center_y);
	ClassDB::bind_method("get_center_y", &GridMap::get_center_y);
	ClassDB::bind_method("set_center_z", &GridMap::set_center_z);
	ClassDB::bind_method("get_center_z", &GridMap::get_center_z);

	ClassDB::bind_method("set_clip", &GridMap::set_clip, true, 0, Vector3::AXIS_X);

	ClassDB::bind_method("clear", &GridMap::clear);

	ClassDB::bind_method("get_used_cells", &GridMap::get_used_cells);

	ClassDB::bind_method("get_meshes", &GridMap::get_meshes);
	ClassDB::bind_method("get_bake_meshes", &GridMap::get_bake_meshes);
	ClassDB::bind_method("get_bake_mesh_instance", &GridMap::get_bake_mesh_instance);

	ClassDB::bind_method("clear_baked_meshes", &GridMap::clear_baked_meshes);
	ClassDB::bind_method("make_baked_meshes", &GridMap::make_baked_meshes, false, 0.1);

	// Usage 0 keeps this alias out of storage, so the library is saved once, as mesh_library.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "theme", PROPERTY_HINT_RESOURCE_TYPE, "MeshLibrary", 0), "set_theme", "get_theme");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "mesh_library", PROPERTY_HINT_RESOURCE_TYPE, "MeshLibrary"), "set_mesh_library", "get_mesh_library");
	ADD_GROUP("Cell", "cell_");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "cell_size"), "set_cell_size", "get_cell_size");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "cell_octant_size", PROPERTY_HINT_RANGE, "1,1024,1"), "set_octant_size", "get_octant_size");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "cell_center_x"), "set_center_x", "get_center_x");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "cell_center_y"), "set_center_y", "get_center_y");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "cell_center_z"), "set_center_z", "get_center_z");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "cell_scale"), "set_cell_scale", "get_cell_scale");
	ADD_GROUP("Collision", "collision_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_layer", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_layer", "get_collision_layer");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_mask", "get_collision_mask");

	BIND_CONSTANT(INVALID_CELL_ITEM);
}

GridMap::GridMap() {
	// A Spatial gets NOTIFICATION_TRANSFORM_CHANGED only after asking for it; without this, bodies
	// and instances would stay behind when the node moves.
	set_notify_transform(true);
}

GridMap::~GridMap() {
	if (!mesh_library.is_null()) {
		mesh_library->unregister_owner(this);
	}
	_clear_internal();
	// Frees the instances directly, since clear_baked_meshes would also start a rebuild.
	for (int i = 0; i < baked_meshes.size(); i++) {
		grid_map_vs()->free(baked_meshes[i].instance);
	}
	baked_meshes.clear();
}
