#pragma once

#include "core/hash_map.h"
#include "core/map.h"
#include "core/node_path.h"
#include "core/resource.h"
#include "core/set.h"
#include "core/vector.h"

class Node;
class PackedScene;

// The compact description of a node tree: names and values live in tables,
// node and connection records hold indices into them. Filled once (by
// packing, by a bundle or by a file loader's builder calls) and instanced
// any number of times. No lock: one thread at a time.
class SceneState : public Reference {
	TDCLASS(SceneState, Reference);

public:
	enum {
		FLAG_NODE_PATH = (1 << 30),
		FLAG_PLACEHOLDER_INSTANCE = (1 << 30),
		FLAG_MASK = (1 << 24) - 1,
		TYPE_FROM_INSTANCE = 0x7FFFFFFF,
		PARENT_NOT_SAVED = 0x7FFFFFFF,
	};

	enum GenEditState : uint32_t {
		GEN_EDIT_STATE_DISABLED,
		GEN_EDIT_STATE_INSTANCE,
		GEN_EDIT_STATE_MAIN,
	};

	// Bundles come from files: past this many records (or connections, or
	// table entries) a bundle is refused rather than trusted.
	enum {
		MAX_BUNDLE_ENTRIES = FLAG_MASK + 1,
	};

	struct NodeData {
		int32_t parent = -1;
		int32_t owner = -1;
		int32_t type = -1;
		int32_t name = -1;
		int32_t instance = -1;
		int32_t index = -1;
		// Where a text scene wrote the record and each property, for the
		// reports of instancing; 0 when unknown (binary scenes).
		int32_t line = 0;

		struct Property {
			int32_t name = -1;
			int32_t value = -1;
			int32_t line = 0;
		};

		Vector<Property> properties;
		Vector<int32_t> groups;
	};

	struct ConnectionData {
		int32_t from = -1;
		int32_t to = -1;
		int32_t signal = -1;
		int32_t method = -1;
		int32_t flags = 0;
		Vector<int32_t> binds;
		// The line of the connection in the scene's text file; 0 when unknown.
		int32_t line = 0;
	};

private:
	Vector<StringName> names;
	Vector<Variant> variants;
	Vector<NodePath> node_paths;
	Vector<NodePath> editable_instances;
	mutable HashMap<NodePath, int32_t> node_path_lookup;
	mutable Map<int32_t, int32_t> base_scene_node_remap;
	int32_t base_scene_index = -1;
	Vector<NodeData> nodes;
	Vector<ConnectionData> connections;
	String path;
	uint64_t last_modified_time = 0;
	// Plain (uncounted) objects that a file's Object() forms made for this
	// state: its values hold them, so they live as long as the state does.
	Vector<ObjectID> owned_objects;

	static bool disable_placeholders;

	// Checks every index of the tables against its table, once, so that
	// instancing can trust them. Returns false with a report at the first
	// index out of range.
	bool _validate() const;

	Node *_instance_checked(GenEditState p_edit_state) const;
	// The causes instancing adds to its reports, with the file and line
	// where a text scene wrote the record.
	String _source_position(int p_line) const;
	String _missing_type_text(const StringName &p_type, const StringName &p_node_name, int p_line) const;
	String _missing_property_text(const StringName &p_node_name, const String &p_class, const StringName &p_property, int p_line) const;
	int _find_base_scene_node_remap_key(int p_idx) const;
	// The base scene's state, or null; p_depth bounds chains of base scenes
	// that lead back to themselves.
	Ref<SceneState> _get_base_scene_state() const;
	int _find_node_by_path(const NodePath &p_node, int p_depth) const;
	Variant _get_property_value(int p_node, const StringName &p_property, bool &found, int p_depth) const;
	bool _is_node_in_group(int p_node, const StringName &p_group, int p_depth) const;
	bool _is_connection(int p_node, const StringName &p_signal, int p_to_node, const StringName &p_to_method, int p_depth) const;

	// Packing: the tables being built (names, values, node records and paths).
	struct PackTables;
	// A scene state and the record in it that describes the node being
	// packed: what an instanced or inherited scene already stores for it.
	struct PackState {
		Ref<SceneState> state;
		int node = -1;
	};
	Error _parse_node(Node *p_owner, Node *p_node, int p_parent_idx, PackTables &p_tables);
	Error _parse_connections(Node *p_owner, Node *p_node, PackTables &p_tables);

	// One step of a chain of instancing: the record's path and the scene it
	// instances.
	struct InstanceLink {
		String node;
		String scene;
	};
	bool _find_instancing_of(const String &p_path, int p_depth, Set<const SceneState *> &r_seen, Vector<InstanceLink> &r_chain) const;

	PoolVector<String> _get_node_groups(int p_idx) const;
	Array _get_connection_binds(int p_idx) const;

protected:
	static void _bind_methods();

public:
	enum {
		// How many sub-scenes and base scenes may nest inside one another.
		MAX_INSTANCE_NESTING = 64,
		// How many nodes one instancing may make, its sub-scenes' included:
		// a few small scenes that each instance the next twice would
		// otherwise make billions. A quarter million is past any scene a
		// game builds at once (a tree that size slows every frame long
		// before), and takes a few hundred megabytes.
		MAX_INSTANCE_NODES = 1 << 18,
	};

	static void set_disable_placeholders(bool p_disable);

	int add_name(const StringName &p_name);
	int add_value(const Variant &p_value);
	int add_node_path(const NodePath &p_path);
	// p_line: where a text file wrote it, 0 when unknown.
	int add_node(int p_parent, int p_owner, int p_type, int p_name, int p_instance, int p_index, int p_line = 0);
	void add_node_property(int p_node, int p_name, int p_value, int p_line = 0);
	void add_node_group(int p_node, int p_group);
	void add_connection(int p_from, int p_to, int p_signal, int p_method, int p_flags, const Vector<int> &p_binds, int p_line = 0);
	void add_editable_instance(const NodePath &p_path);
	void set_base_scene(int p_idx);
	// Frees these plain objects with the state (on clear() or when it goes).
	void own_plain_objects(const Vector<ObjectID> &p_objects);
	void clear();

	Dictionary get_bundled_scene() const;
	void set_bundled_scene(const Dictionary &p_dictionary);

	bool can_instance() const { return nodes.size() > 0; }
	String get_path() const { return path; }
	void set_path(const String &p_path) { path = p_path; }
	virtual void set_last_modified_time(uint64_t p_time) { last_modified_time = p_time; }
	uint64_t get_last_modified_time() const { return last_modified_time; }

	Node *instance(GenEditState p_edit_state) const;
	Error pack(Node *p_scene);
	Ref<PackedScene> get_node_instance(int p_idx) const;
	// Whether this scene, stored at the localised p_path, would instance
	// itself on loading: a record that instances, or a root that inherits,
	// the scene at p_path, or a scene that does so through the scenes they
	// instance as loaded now. ERR_CYCLIC_LINK, with one report naming the
	// chain, when it would; OK otherwise. Placeholders load nothing and do
	// not count.
	Error check_self_instancing(const String &p_path) const;
	// A ViewportTexture finds its viewport as the scene is instanced, which
	// reaches it only through resources local to the scene: one reports,
	// per node property, each texture held by a resource that is not (a
	// shared mesh's material), which would never show its viewport.
	void report_unbound_viewport_textures() const;

	// Queries over the records, by record index.
	int get_node_count() const { return nodes.size(); }
	StringName get_node_type(int p_idx) const;
	StringName get_node_name(int p_idx) const;
	NodePath get_node_path(int p_idx, bool p_for_parent = false) const;
	NodePath get_node_owner_path(int p_idx) const;
	bool is_node_instance_placeholder(int p_idx) const;
	String get_node_instance_placeholder(int p_idx) const;
	Vector<StringName> get_node_groups(int p_idx) const;
	int get_node_index(int p_idx) const;
	int get_node_property_count(int p_idx) const;
	StringName get_node_property_name(int p_idx, int p_prop) const;
	Variant get_node_property_value(int p_idx, int p_prop) const;

	int get_connection_count() const { return connections.size(); }
	NodePath get_connection_source(int p_idx) const;
	StringName get_connection_signal(int p_idx) const;
	NodePath get_connection_target(int p_idx) const;
	StringName get_connection_method(int p_idx) const;
	int get_connection_flags(int p_idx) const;
	Array get_connection_binds(int p_idx) const;

	// Lookups by node key, reaching into the base scenes: a key is a record
	// index here, or a number from the record count up that stands for a
	// node of the base scene.
	int find_name(const StringName &p_name) const;
	int find_node_by_path(const NodePath &p_node) const;
	Variant get_property_value(int p_node, const StringName &p_property, bool &found) const;
	// While instancing sets a property a text scene gave, where the file
	// set it ("file:line"); empty at any other time. For a setter's reports
	// of a value it can only check later (a name that must match another
	// property's).
	static String position_being_set();
	bool is_node_in_group(int p_node, const StringName &p_group) const;
	bool is_connection(int p_node, const StringName &p_signal, int p_to_node, const StringName &p_to_method) const;
	bool has_connection(const NodePath &p_node_from, const StringName &p_signal, const NodePath &p_node_to, const StringName &p_method) const;

	Vector<NodePath> get_editable_instances() const { return editable_instances; }
	int get_base_scene_index() const { return base_scene_index; }
	Ref<PackedScene> get_base_scene() const;
	const Vector<StringName> &get_names() const { return names; }
	const Vector<Variant> &get_variants() const { return variants; }

	SceneState();
	~SceneState();
};

// The resource that holds one scene; what scene files load into and what the
// game instances. Always holds a state.
class PackedScene : public Resource {
	TDCLASS(PackedScene, Resource);

	Ref<SceneState> state;

	void _set_bundled_scene(const Dictionary &p_scene);
	Dictionary _get_bundled_scene() const;

protected:
	static void _bind_methods();

public:
	enum GenEditState : uint32_t {
		GEN_EDIT_STATE_DISABLED,
		GEN_EDIT_STATE_INSTANCE,
		GEN_EDIT_STATE_MAIN,
	};

	Error pack(Node *p_scene);
	void clear();
	bool can_instance() const;
	Node *instance(GenEditState p_edit_state = GEN_EDIT_STATE_DISABLED) const;

	Ref<SceneState> get_state() const { return state; }
	// A null state is refused: every other operation relies on one.
	void replace_state(Ref<SceneState> p_by);
	void recreate_state();

	void _apply_path(const String &p_path) override;
	String get_base_extension() const override { return "scn"; }
	bool editor_can_reload_from_file() override { return false; }

	// The check the saver registry asks before storing a resource: a scene
	// that would instance itself is refused in every format.
	static Error check_saved_resource(const Ref<Resource> &p_resource, const String &p_local_path);

	PackedScene();
};
