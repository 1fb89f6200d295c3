#pragma once

#include "core/map.h"
#include "core/resource.h"
#include "scene/resources/mesh.h"
#include "scene/resources/navigation_mesh.h"
#include "scene/resources/shape.h"
#include "scene/resources/texture.h"

// The palette of a grid map: items by non-negative id, each with a name, a
// mesh to draw, collision shapes placed from the item's origin, a navigation
// mesh and a preview. A cell stores only an item id; the rest is looked up
// here when an octant is built. Grid maps register as owners: edits that
// change what a cell builds (mesh, shapes, navigation mesh, removal) tell
// them first, then emit "changed"; name and preview only emit "changed".
class MeshLibrary : public Resource {
	TDCLASS(MeshLibrary, Resource);

public:
	struct ShapeData {
		Ref<Shape> shape;
		Transform local_transform;
	};

	struct Item {
		String name;
		Ref<Mesh> mesh;
		Vector<ShapeData> shapes;
		Ref<Texture> preview;
		Ref<NavigationMesh> navmesh;
	};

private:
	Map<int, Item> item_map;

	void _set_item_shapes(int p_item, const Array &p_shapes);
	Array _get_item_shapes(int p_item) const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

	static void _bind_methods();

public:
	void create_item(int p_item);
	void set_item_name(int p_item, const String &p_name);
	void set_item_mesh(int p_item, const Ref<Mesh> &p_mesh);
	void set_item_navmesh(int p_item, const Ref<NavigationMesh> &p_navmesh);
	void set_item_shapes(int p_item, const Vector<ShapeData> &p_shapes);
	void set_item_preview(int p_item, const Ref<Texture> &p_preview);
	String get_item_name(int p_item) const;
	Ref<Mesh> get_item_mesh(int p_item) const;
	Ref<NavigationMesh> get_item_navmesh(int p_item) const;
	Vector<ShapeData> get_item_shapes(int p_item) const;
	Ref<Texture> get_item_preview(int p_item) const;

	void remove_item(int p_item);
	bool has_item(int p_item) const { return item_map.has(p_item); }
	// The item, or null: one look-up for all its fields, for the grid map's
	// octant building. Valid until the library is next edited.
	const Item *find_item(int p_item) const {
		const Map<int, Item>::Element *E = item_map.find(p_item);
		return E ? &E->get() : nullptr;
	}
	void clear();

	int find_item_by_name(const String &p_name) const;
	Vector<int> get_item_list() const;
	int get_last_unused_item_id() const;

	String get_base_extension() const override { return "meshlib"; }

	MeshLibrary() {}
};
