/*
 * Holds a scene as flat tables of names, values, paths, node records and connections that refer to
 * each other by integer index, and turns them into live nodes and back. The tables are filled by
 * the add_ methods, by unpacking a bundle dictionary, or by packing a node tree; instancing walks
 * the records in order, parents before children, then sets up local resources and makes the
 * connections. Packing stores only what differs from class and script defaults and from scenes
 * already describing a node, which it learns through the lookups by path at the end. Those lookups
 * read a path table that instancing fills in its editing states. Instancing also shares per-thread
 * state across nested scenes: a stack against recursion, a node count, and the property being set.
 */
#include "scene/resources/packed_scene.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/io/resource_loader.h"
#include "core/near_name.h"
#include "core/object_db.h"
#include "core/script_call_site.h"
#include "core/script_language.h"
#include "core/variant_parser.h"
#include "scene/main/instance_placeholder.h"
#include "scene/main/node.h"

// Written into each bundle; set_bundled_scene refuses a bundle with a higher number and accepts a
// lower one or none at all. It has to go up when the integer layout of the records changes, or an
// older reader would misread them.
#define PACKED_SCENE_VERSION 2

// While this is set, a placeholder record loads and instances its scene at once instead of making
// an InstancePlaceholder node. It is static, so it applies to every state.
bool SceneState::disable_placeholders = false;

// The states being instanced on this thread, innermost last: a scene that
// reaches itself through its sub-scenes or base scene is refused instead of
// recursing without end.
static thread_local Vector<const SceneState *> *instancing_stack = nullptr;
// The nodes made so far by the outermost instancing on this thread.
static thread_local int instancing_nodes_made = 0;

void SceneState::set_disable_placeholders(bool p_disable) {
	disable_placeholders = p_disable;
}

// Appends without looking for an equal name, so adding the same name twice gives two indices. The
// caller keeps the returned index for the records it adds later.
int SceneState::add_name(const StringName &p_name) {
	names.push_back(p_name);
	return names.size() - 1;
}

int SceneState::add_value(const Variant &p_value) {
	variants.push_back(p_value);
	return variants.size() - 1;
}

// The index comes back already marked with the path flag, so it can be used directly as a parent,
// owner or connection end, where an unmarked number means a node record instead.
int SceneState::add_node_path(const NodePath &p_path) {
	node_paths.push_back(p_path);
	return (node_paths.size() - 1) | FLAG_NODE_PATH;
}

// The references are stored as given, without a range check; instancing checks them as it uses
// them. Records must be added parents first, since instancing looks for a parent among the nodes
// made so far and get_node_path refuses a parent that is not an earlier record.
int SceneState::add_node(int p_parent, int p_owner, int p_type, int p_name, int p_instance, int p_index, int p_line) {
	NodeData nd;
	nd.parent = p_parent;
	nd.owner = p_owner;
	nd.type = p_type;
	nd.name = p_name;
	nd.instance = p_instance;
	nd.index = p_index;
	nd.line = p_line;
	nodes.push_back(nd);
	return nodes.size() - 1;
}

// The node, name and value must have been added before; with an index out of range nothing is
// stored. Properties are applied in the order they were added, so a script should come before the
// values its setters are to receive.
void SceneState::add_node_property(int p_node, int p_name, int p_value, int p_line) {
	FAIL_INDEX(p_node, nodes.size());
	FAIL_INDEX(p_name, names.size());
	FAIL_INDEX(p_value, variants.size());
	NodeData::Property prop;
	prop.name = p_name;
	prop.value = p_value;
	prop.line = p_line;
	nodes.write_proxy[p_node].properties.push_back(prop);
}

void SceneState::add_node_group(int p_node, int p_group) {
	FAIL_INDEX(p_node, nodes.size());
	FAIL_INDEX(p_group, names.size());
	nodes.write_proxy[p_node].groups.push_back(p_group);
}

// All indices, the binds included, are checked before the record is built, so a bad bind leaves no
// half-filled connection behind. The two ends are not checked here; instancing skips a connection
// whose ends it cannot find.
void SceneState::add_connection(int p_from, int p_to, int p_signal, int p_method, int p_flags, const Vector<int> &p_binds, int p_line) {
	FAIL_INDEX(p_signal, names.size());
	FAIL_INDEX(p_method, names.size());
	for (int i = 0; i < p_binds.size(); i++) {
		FAIL_INDEX(p_binds[i], variants.size());
	}
	ConnectionData c;
	c.from = p_from;
	c.to = p_to;
	c.signal = p_signal;
	c.method = p_method;
	c.flags = p_flags;
	c.line = p_line;
	for (int i = 0; i < p_binds.size(); i++) {
		c.binds.push_back(p_binds[i]);
	}
	connections.push_back(c);
}

void SceneState::add_editable_instance(const NodePath &p_path) {
	editable_instances.push_back(p_path);
}

void SceneState::set_base_scene(int p_idx) {
	FAIL_INDEX(p_idx, variants.size());
	base_scene_index = p_idx;
}

// Hands the objects over to this state: clear and the destructor free them, so the caller must
// not. They are held by id rather than by pointer.
void SceneState::own_plain_objects(const Vector<ObjectID> &p_objects) {
	for (int i = 0; i < p_objects.size(); i++) {
		owned_objects.push_back(p_objects[i]);
	}
}

// Returns the state to empty, and the objects it was given through own_plain_objects are freed
// with it. The id list is emptied right after the free, so the destructor does not go over the
// same ids again.
void SceneState::clear() {
	VariantParser::free_plain_objects(owned_objects);
	owned_objects.clear();
	names.clear();
	variants.clear();
	nodes.clear();
	connections.clear();
	node_path_lookup.clear();
	node_paths.clear();
	editable_instances.clear();
	base_scene_index = -1;
}

// The bundle.

Dictionary SceneState::get_bundled_scene() const {
	// Writes the tables as plain arrays. Node and connection records vary in length, so each is
	// flattened into one run of integers with its own inner counts, and the number of records is
	// stored beside it. The source lines of records are not written, so reports about a scene read
	// from a bundle cannot point to one.
	PoolVector<String> rnames;
	FAIL_IF_V(rnames.resize(names.size()) != OK, Dictionary());
	for (int i = 0; i < names.size(); i++) {
		rnames.set(i, names[i]);
	}

	Dictionary d;
	d["names"] = rnames;

	Array rvariants;
	for (int i = 0; i < variants.size(); i++) {
		rvariants.push_back(variants[i]);
	}
	d["variants"] = rvariants;

	Vector<int> rnodes;
	d["node_count"] = nodes.size();
	bool name_cut_reported = false;
	for (int i = 0; i < nodes.size(); i++) {
		const NodeData &nd = nodes[i];
		rnodes.push_back(nd.parent);
		rnodes.push_back(nd.owner);
		rnodes.push_back(nd.type);
		// The child index shares the word with the name: 18 bits of name,
		// index + 1 above them when it fits. A name past those bits comes
		// back as another name: said once, since the bundle cannot refuse.
		if (uint32_t(nd.name) > 0x3FFFF && !name_cut_reported) {
			REPORT_ERROR("Scene record " + itos(i) + " has name index " + itos(nd.name) + ", past the " + itos(0x3FFFF + 1) + " names a bundle holds; it is saved under another name.");
			name_cut_reported = true;
		}
		uint32_t name_index = uint32_t(nd.name) & 0x3FFFF;
		// The index is stored plus one so that zero can mean no index. Name 5 at index 2 gives 3
		// << 18 | 5 = 786437; reading back, the low 18 bits give 5 and 786437 >> 18 is 3, less one
		// is 2. Fourteen bits hold up to 16383, so the last index that fits is 16382; a higher one
		// is written as none and reads back as -1.
		if (nd.index >= 0 && nd.index < (1 << (32 - 18)) - 1) {
			name_index |= uint32_t(nd.index + 1) << 18;
		}
		// From index 8191 up the top bit of the word is set and the stored integer is negative.
		// The reader turns it back to unsigned before shifting, or the sign would spill into the
		// index.
		rnodes.push_back(int32_t(name_index));
		rnodes.push_back(nd.instance);
		rnodes.push_back(nd.properties.size());
		for (int j = 0; j < nd.properties.size(); j++) {
			rnodes.push_back(nd.properties[j].name);
			rnodes.push_back(nd.properties[j].value);
		}
		rnodes.push_back(nd.groups.size());
		for (int j = 0; j < nd.groups.size(); j++) {
			rnodes.push_back(nd.groups[j]);
		}
	}
	PoolVector<int> pnodes;
	FAIL_IF_V(pnodes.resize(rnodes.size()) != OK, Dictionary());
	for (int i = 0; i < rnodes.size(); i++) {
		pnodes.set(i, rnodes[i]);
	}
	d["nodes"] = pnodes;

	Vector<int> rconns;
	d["conn_count"] = connections.size();
	for (int i = 0; i < connections.size(); i++) {
		const ConnectionData &cd = connections[i];
		rconns.push_back(cd.from);
		rconns.push_back(cd.to);
		rconns.push_back(cd.signal);
		rconns.push_back(cd.method);
		rconns.push_back(cd.flags);
		rconns.push_back(cd.binds.size());
		for (int j = 0; j < cd.binds.size(); j++) {
			rconns.push_back(cd.binds[j]);
		}
	}
	PoolVector<int> pconns;
	FAIL_IF_V(pconns.resize(rconns.size()) != OK, Dictionary());
	for (int i = 0; i < rconns.size(); i++) {
		pconns.set(i, rconns[i]);
	}
	d["conns"] = pconns;

	Array rnode_paths;
	for (int i = 0; i < node_paths.size(); i++) {
		rnode_paths.push_back(node_paths[i]);
	}
	d["node_paths"] = rnode_paths;

	Array reditable_instances;
	for (int i = 0; i < editable_instances.size(); i++) {
		reditable_instances.push_back(editable_instances[i]);
	}
	d["editable_instances"] = reditable_instances;

	// The key is left out for a scene that inherits nothing, so a reader must test for it rather
	// than expect -1.
	if (base_scene_index >= 0) {
		d["base_scene"] = base_scene_index;
	}
	d["version"] = PACKED_SCENE_VERSION;
	return d;
}

// Reads the flat integer arrays of a bundle without ever stepping past them.
namespace {
struct IntReader {
	PoolVector<int>::Read r;
	int size = 0;
	int pos = 0;
	bool failed = false;

	// Running out of data sets a flag that stays set and yields zero, so callers can read a whole
	// record without testing each integer and look at the flag once at the end.
	int next() {
		if (pos >= size) {
			failed = true;
			return 0;
		}
		return r[pos++];
	}
	// A count that must fit in what is left to read, each entry taking
	// p_width integers.
	int next_count(int p_width) {
		// With a width of 2, a count of 3 needs six integers still unread; with five left it fails
		// and gives 0, so the caller sizes its array to nothing. Checking before the resize keeps
		// a made-up count from asking for a huge allocation, and the 64-bit product cannot
		// overflow.
		int c = next();
		if (c < 0 || int64_t(c) * p_width > size - pos) {
			failed = true;
			return 0;
		}
		return c;
	}
};
} // namespace

// Reads the dictionary get_bundled_scene writes. The six keys tested first are required; version,
// node_paths, editable_instances and base_scene may be missing. Each step that fails returns
// before the copy at the end.
void SceneState::set_bundled_scene(const Dictionary &p_dictionary) {
	FAIL_IF(!p_dictionary.has("names"));
	FAIL_IF(!p_dictionary.has("variants"));
	FAIL_IF(!p_dictionary.has("node_count"));
	FAIL_IF(!p_dictionary.has("nodes"));
	FAIL_IF(!p_dictionary.has("conn_count"));
	FAIL_IF(!p_dictionary.has("conns"));

	if (p_dictionary.has("version")) {
		int v = p_dictionary["version"];
		if (v > PACKED_SCENE_VERSION) {
			FAIL_NOW();
		}
	}

	// Everything is read into a new state first and checked as a whole, so
	// that a malformed bundle leaves this state as it was.
	Ref<SceneState> tmp;
	tmp.instance();
	tmp->names = names;
	tmp->base_scene_index = base_scene_index;

	PoolVector<String> snames = p_dictionary["names"];
	if (snames.size()) {
		// The limit is tested before the resize, so an oversized list is refused without
		// allocating a table for it.
		if (snames.size() > MAX_BUNDLE_ENTRIES) {
			REPORT_ERROR("Scene bundle has too many names.");
			return;
		}
		FAIL_IF(tmp->names.resize(snames.size()) != OK);
		PoolVector<String>::Read r = snames.read();
		for (int i = 0; i < snames.size(); i++) {
			tmp->names.write_proxy[i] = r[i];
		}
	}

	Array svariants = p_dictionary["variants"];
	if (svariants.size() > MAX_BUNDLE_ENTRIES) {
		REPORT_ERROR("Scene bundle has too many values.");
		return;
	}
	FAIL_IF(tmp->variants.resize(svariants.size()) != OK);
	for (int i = 0; i < svariants.size(); i++) {
		tmp->variants.write_proxy[i] = svariants[i];
	}

	// The count is held against the length of the data before anything is sized by it. Seven is
	// the record with no properties and no groups: parent, owner, type, name with index, instance
	// and the two counts. Two records thus need at least 14 integers.
	int node_count = p_dictionary["node_count"];
	PoolVector<int> snodes = p_dictionary["nodes"];
	// Every record takes at least seven integers.
	if (node_count < 0 || int64_t(node_count) * 7 > snodes.size()) {
		REPORT_ERROR("Scene bundle node count does not match its node data.");
		return;
	}
	FAIL_IF(tmp->nodes.resize(node_count) != OK);
	if (node_count) {
		IntReader rd;
		rd.r = snodes.read();
		rd.size = snodes.size();
		for (int i = 0; i < node_count && !rd.failed; i++) {
			NodeData &nd = tmp->nodes.write_proxy[i];
			nd.parent = rd.next();
			nd.owner = rd.next();
			nd.type = rd.next();
			uint32_t name_index = uint32_t(rd.next());
			// Undoes the packing of name and child index: the upper bits less one, so zero there
			// becomes -1, no index.
			nd.name = name_index & 0x3FFFF;
			nd.index = int32_t(name_index >> 18) - 1;
			nd.instance = rd.next();
			int pc = rd.next_count(2);
			FAIL_IF(nd.properties.resize(pc) != OK);
			for (int j = 0; j < pc; j++) {
				nd.properties.write_proxy[j].name = rd.next();
				nd.properties.write_proxy[j].value = rd.next();
			}
			int gc = rd.next_count(1);
			FAIL_IF(nd.groups.resize(gc) != OK);
			for (int j = 0; j < gc; j++) {
				nd.groups.write_proxy[j] = rd.next();
			}
		}
		// A failure inside a record ends the loop after that record, with zeros in what could not
		// be read; those records are thrown away here together with the temporary state.
		if (rd.failed) {
			REPORT_ERROR("Scene bundle node data ends early.");
			return;
		}
	}

	int conn_count = p_dictionary["conn_count"];
	PoolVector<int> sconns = p_dictionary["conns"];
	// Six is the connection without binds: source, target, signal, method, flags and the bind
	// count.
	if (conn_count < 0 || int64_t(conn_count) * 6 > sconns.size()) {
		REPORT_ERROR("Scene bundle connection count does not match its connection data.");
		return;
	}
	FAIL_IF(tmp->connections.resize(conn_count) != OK);
	if (conn_count) {
		IntReader rd;
		rd.r = sconns.read();
		rd.size = sconns.size();
		for (int i = 0; i < conn_count && !rd.failed; i++) {
			ConnectionData &cd = tmp->connections.write_proxy[i];
			cd.from = rd.next();
			cd.to = rd.next();
			cd.signal = rd.next();
			cd.method = rd.next();
			cd.flags = rd.next();
			int bc = rd.next_count(1);
			FAIL_IF(cd.binds.resize(bc) != OK);
			for (int j = 0; j < bc; j++) {
				cd.binds.write_proxy[j] = rd.next();
			}
		}
		if (rd.failed) {
			REPORT_ERROR("Scene bundle connection data ends early.");
			return;
		}
	}

	Array np;
	if (p_dictionary.has("node_paths")) {
		np = p_dictionary["node_paths"];
	}
	FAIL_IF(tmp->node_paths.resize(np.size()) != OK);
	for (int i = 0; i < np.size(); i++) {
		tmp->node_paths.write_proxy[i] = np[i];
	}

	Array ei;
	if (p_dictionary.has("editable_instances")) {
		ei = p_dictionary["editable_instances"];
	}
	if (p_dictionary.has("base_scene")) {
		tmp->base_scene_index = p_dictionary["base_scene"];
	}
	FAIL_IF(tmp->editable_instances.resize(ei.size()) != OK);
	for (int i = 0; i < ei.size(); i++) {
		tmp->editable_instances.write_proxy[i] = ei[i];
	}

	// Validation comes after all tables are read because the records point into names, values and
	// paths alike, and the paths are read last.
	if (!tmp->_validate()) {
		return;
	}

	names = tmp->names;
	variants = tmp->variants;
	nodes = tmp->nodes;
	connections = tmp->connections;
	node_paths = tmp->node_paths;
	editable_instances = tmp->editable_instances;
	base_scene_index = tmp->base_scene_index;
	// Run once the tables are in place, since it resolves names and node paths through this state.
	// It only reports; the bundle is accepted either way.
	report_unbound_viewport_textures();
}

// A node reference: -1, a record index below p_limit, or a path flag with
// an index into node_paths.
static bool _valid_node_ref(int32_t p_ref, int p_limit, int p_path_count, bool p_allow_none) {
	// The two markers for no node are settled before the flag test, so that their bits are not
	// taken for a path index. Parents and owners may have none; connection ends may not.
	if (p_ref < 0 || p_ref == SceneState::PARENT_NOT_SAVED) {
		return p_allow_none && (p_ref == -1 || p_ref == SceneState::PARENT_NOT_SAVED);
	}
	if (p_ref & SceneState::FLAG_NODE_PATH) {
		// Only the flag and the index bits may be set; any other bit makes the reference invalid
		// rather than being masked away.
		return (p_ref & ~(SceneState::FLAG_NODE_PATH | SceneState::FLAG_MASK)) == 0 && (p_ref & SceneState::FLAG_MASK) < p_path_count;
	}
	return p_ref < p_limit;
}

// Checks that each index in the records points into its table, and changes nothing. It does not
// look at the order of the records: a parent that comes later passes here and is dealt with by
// get_node_path and by instancing.
bool SceneState::_validate() const {
	int nc = nodes.size();
	int sname_count = names.size();
	int prop_count = variants.size();
	int path_count = node_paths.size();

	if (base_scene_index != -1) {
		FAIL_INDEX_V(base_scene_index, prop_count, false);
	}
	for (int i = 0; i < nc; i++) {
		const NodeData &n = nodes[i];
		if (!_valid_node_ref(n.parent, nc, path_count, true)) {
			REPORT_ERROR("Scene bundle: node " + itos(i) + " has an invalid parent.");
			return false;
		}
		if (!_valid_node_ref(n.owner, nc, path_count, true)) {
			REPORT_ERROR("Scene bundle: node " + itos(i) + " has an invalid owner.");
			return false;
		}
		// A record of this type has no class name to check: its node is expected to exist already,
		// made by an instanced or inherited scene.
		if (n.type != TYPE_FROM_INSTANCE) {
			FAIL_INDEX_V(n.type, sname_count, false);
		}
		FAIL_INDEX_V(n.name, sname_count, false);
		if (n.instance != -1) {
			// Apart from the index, an instance value may carry only the placeholder flag. The
			// index points into the values in both cases: at a scene, or at the path of one for a
			// placeholder.
			if (n.instance < 0 || (n.instance & ~(FLAG_PLACEHOLDER_INSTANCE | FLAG_MASK)) != 0) {
				REPORT_ERROR("Scene bundle: node " + itos(i) + " has an invalid instance.");
				return false;
			}
			FAIL_INDEX_V(n.instance & FLAG_MASK, prop_count, false);
		}
		for (int j = 0; j < n.properties.size(); j++) {
			FAIL_INDEX_V(n.properties[j].name, sname_count, false);
			FAIL_INDEX_V(n.properties[j].value, prop_count, false);
		}
		for (int j = 0; j < n.groups.size(); j++) {
			FAIL_INDEX_V(n.groups[j], sname_count, false);
		}
	}
	for (int i = 0; i < connections.size(); i++) {
		const ConnectionData &c = connections[i];
		if (!_valid_node_ref(c.from, nc, path_count, false)) {
			REPORT_ERROR("Scene bundle: connection " + itos(i) + " has an invalid source.");
			return false;
		}
		if (!_valid_node_ref(c.to, nc, path_count, false)) {
			REPORT_ERROR("Scene bundle: connection " + itos(i) + " has an invalid target.");
			return false;
		}
		FAIL_INDEX_V(c.signal, sname_count, false);
		FAIL_INDEX_V(c.method, sname_count, false);
		for (int j = 0; j < c.binds.size(); j++) {
			FAIL_INDEX_V(c.binds[j], prop_count, false);
		}
	}
	return true;
}

// Instancing.

Ref<PackedScene> SceneState::get_node_instance(int p_idx) const {
	// Gives the scene a record is made from. A record with its own instance answers with that; a
	// record without a parent answers with the base scene if there is one, which is how an
	// inherited root is made. A placeholder gives null, since its value is a path and not a scene.
	FAIL_INDEX_V(p_idx, nodes.size(), Ref<PackedScene>());
	const NodeData &n = nodes[p_idx];
	if (n.instance >= 0) {
		if (n.instance & FLAG_PLACEHOLDER_INSTANCE) {
			return Ref<PackedScene>();
		}
		int vi = n.instance & FLAG_MASK;
		FAIL_INDEX_V(vi, variants.size(), Ref<PackedScene>());
		return variants[vi];
	} else if ((n.parent < 0 || n.parent == PARENT_NOT_SAVED) && base_scene_index >= 0) {
		FAIL_INDEX_V(base_scene_index, variants.size(), Ref<PackedScene>());
		return variants[base_scene_index];
	}
	return Ref<PackedScene>();
}

// Depth-first search for a scene with the given path among the instanced scenes. Each step is put
// on the chain before going deeper and taken off when it leads nowhere, so on success the chain
// reads from this scene's node down to the one that instances the path, and on failure it is as it
// was.
bool SceneState::_find_instancing_of(const String &p_path, int p_depth, Set<const SceneState *> &r_seen, Vector<InstanceLink> &r_chain) const {
	// A scene met before leads to the path no more than it did then.
	if (p_depth > MAX_INSTANCE_NESTING || r_seen.has(this)) {
		return false;
	}
	r_seen.insert(this);
	for (int i = 0; i < nodes.size(); i++) {
		// A placeholder does not load its scene when instanced, so it does not count as a link in
		// a cycle.
		if (is_node_instance_placeholder(i)) {
			continue;
		}
		Ref<PackedScene> instance = get_node_instance(i);
		if (instance.is_null()) {
			continue;
		}
		InstanceLink link;
		link.node = String(get_node_path(i).simplified());
		link.scene = instance->get_path();
		r_chain.push_back(link);
		if (link.scene == p_path || instance->get_state()->_find_instancing_of(p_path, p_depth + 1, r_seen, r_chain)) {
			return true;
		}
		r_chain.resize_shrink(r_chain.size() - 1);
	}
	return false;
}

// Meant for the moment before saving. If a.tscn is being saved and its node B instances b.tscn,
// whose node C instances a.tscn, the chain holds B with b.tscn and C with a.tscn, and the text
// names both steps. An empty path cannot be instanced from a file, so it passes.
Error SceneState::check_self_instancing(const String &p_path) const {
	Set<const SceneState *> seen;
	Vector<InstanceLink> chain;
	if (p_path.empty() || !_find_instancing_of(p_path, 0, seen, chain)) {
		return OK;
	}
	String text = "Node '" + chain[0].node + "' instances ";
	for (int i = 1; i < chain.size(); i++) {
		const String &scene = chain[i - 1].scene;
		text += (scene.empty() ? String("a scene with no file") : "'" + scene + "'") + ", whose node '" + chain[i].node + "' instances ";
	}
	REPORT_ERROR(text + "the scene being saved, '" + p_path + "', which would then instance itself and not load; the file is not saved.");
	return ERR_CYCLIC_LINK;
}

Ref<PackedScene> SceneState::get_base_scene() const {
	if (base_scene_index >= 0 && base_scene_index < variants.size()) {
		return variants[base_scene_index];
	}
	return Ref<PackedScene>();
}

namespace {
// The working data of one instancing call. Unless the call succeeds, it frees
// every node created so far: the root with what hangs below it, the strays,
// and the node being worked on.
struct InstanceWork {
	Vector<Node *> created;
	List<Node *> stray;
	// From the scene's root, of the records that made no node and of the
	// strays: what a parent path below them misses is told already.
	Vector<Vector<StringName>> gone_paths;
	Node *pending = nullptr;
	Map<Ref<Resource>, Ref<Resource>> resources_local;
	bool done = false;

	~InstanceWork() {
		if (done) {
			return;
		}
		resources_local.clear();
		if (pending) {
			memdelete(pending);
		}
		while (stray.size()) {
			memdelete(stray.front()->get());
			stray.pop_front();
		}
		if (created.size() && created[0]) {
			memdelete(created[0]);
		}
	}
};
} // namespace

// Turns a reference into a live node. A path is looked up from the scene's root and gives null
// while there is no root or when nothing is there; an index gives the node of that record, which
// is null if the record made none. Callers must range-check an index and rule out negative values
// first.
static Node *_resolve_node_ref(int32_t p_ref, const Vector<Node *> &p_created, const Vector<NodePath> &p_paths) {
	if (p_ref & SceneState::FLAG_NODE_PATH) {
		int pi = p_ref & SceneState::FLAG_MASK;
		if (!p_created.size() || !p_created[0] || pi >= p_paths.size()) {
			return nullptr;
		}
		return p_created[0]->get_node_or_null(p_paths[pi]);
	}
	return p_created[p_ref & SceneState::FLAG_MASK];
}

// The outermost call on a thread lends its own local stack to the nested ones and starts the node
// count at zero; nested scenes come back through here and find the stack set. The pointer must be
// cleared before that call returns, as the stack dies with it. A refusal gives null, which the
// instancing scene treats as its own failure.
Node *SceneState::instance(GenEditState p_edit_state) const {
	// The stack of states being instanced lets a scene that contains itself
	// fail cleanly.
	Vector<const SceneState *> local_stack;
	bool own_stack = false;
	if (!instancing_stack) {
		instancing_stack = &local_stack;
		own_stack = true;
		instancing_nodes_made = 0;
	}
	Node *ret = nullptr;
	if (instancing_stack->find(this) != -1) {
		REPORT_ERROR("Scene instances itself, directly or through its sub-scenes: " + path);
	} else if (instancing_stack->size() >= MAX_INSTANCE_NESTING) {
		REPORT_ERROR("Scene nests instanced sub-scenes too deeply: " + path);
	} else {
		instancing_stack->push_back(this);
		ret = _instance_checked(p_edit_state);
		instancing_stack->resize_shrink(instancing_stack->size() - 1);
	}
	if (own_stack) {
		instancing_stack = nullptr;
	}
	return ret;
}

// A record's name as the file gave it (the node has not got it yet while its
// properties are set).
static StringName _record_name(const SceneState::NodeData &p_record, const StringName *p_names, int p_name_count) {
	return p_record.name >= 0 && p_record.name < p_name_count ? p_names[p_record.name] : StringName();
}

// The names of a path from the scene's root, without its "." steps.
static Vector<StringName> _names_from_root(const NodePath &p_path) {
	const NodePath path = p_path.simplified();
	Vector<StringName> names;
	for (int i = 0; i < path.get_name_count(); i++) {
		if (String(path.get_name(i)) != ".") {
			names.push_back(path.get_name(i));
		}
	}
	return names;
}

// Tells whether a path is one of the tops or lies under it, comparing whole names from the root.
// With A/B as a top, A/B and A/B/C are below it and A/BC is not. The root's path has no names and
// covers everything, so once record 0 has made no node, no further missing parents are reported.
static bool _is_below(const Vector<StringName> &p_names, const Vector<Vector<StringName>> &p_tops) {
	for (int i = 0; i < p_tops.size(); i++) {
		const Vector<StringName> &top = p_tops[i];
		if (top.size() > p_names.size()) {
			continue;
		}
		bool below = true;
		for (int j = 0; j < top.size() && below; j++) {
			below = top[j] == p_names[j];
		}
		if (below) {
			return true;
		}
	}
	return false;
}

// The property instancing sets on this thread, for position_being_set.
static thread_local const SceneState *property_set_state = nullptr;
static thread_local int property_set_line = 0;

namespace {

// Names the property being set for the time of one set; a set that
// instances another scene restores the outer one after.
struct PropertyBeingSet {
	const SceneState *outer_state;
	int outer_line;

	PropertyBeingSet(const SceneState *p_state, int p_line) :
			outer_state(property_set_state), outer_line(property_set_line) {
		property_set_state = p_state;
		property_set_line = p_line;
	}
	~PropertyBeingSet() {
		property_set_state = outer_state;
		property_set_line = outer_line;
	}
};

} // namespace

String SceneState::position_being_set() {
	// Empty when nothing is being set on this thread, when the line is unknown, or when the scene
	// has no file, as there is then no place to point to.
	if (!property_set_state || property_set_line <= 0 || property_set_state->path.empty()) {
		return String();
	}
	return property_set_state->_source_position(property_set_line);
}

// The resource that keeps a ViewportTexture reachable from p_res out of
// the scene's set-up: the first on the way that is not local to scene (the
// texture itself when it is not); null when every texture is reached.
// p_outside is the first such resource above p_res.
static const Resource *_viewport_texture_out_of_reach(const Resource *p_res, const Resource *p_outside, Set<const Resource *> &r_seen) {
	// A resource seen before is not entered again, which also ends the walk on resources that
	// refer to each other.
	if (!p_res || r_seen.has(p_res)) {
		return nullptr;
	}
	r_seen.insert(p_res);
	// The outermost resource that is not local wins and is passed down. For a shared mesh holding
	// a local material with a ViewportTexture, the answer is the mesh, because duplication for the
	// scene stops there even though the material would allow it.
	const Resource *outside = p_outside ? p_outside : (p_res->is_local_to_scene() ? nullptr : p_res);
	if (p_res->is_class("ViewportTexture")) {
		return outside;
	}
	List<PropertyInfo> plist;
	p_res->get_property_list(&plist);
	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		// Only stored object properties are followed; a texture held in an array or dictionary is
		// not looked for.
		if (E->get().type != Variant::OBJECT || !(E->get().usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		const Variant value = p_res->get(E->get().name);
		if (value.get_type() != Variant::OBJECT) {
			continue;
		}
		const Resource *holder = _viewport_texture_out_of_reach(Object::cast_to<Resource>(static_cast<Object *>(value)), outside, r_seen);
		if (holder) {
			return holder;
		}
	}
	return nullptr;
}

void SceneState::report_unbound_viewport_textures() const {
	// Each resource is looked at once: a mesh shared by many nodes is
	// told of at the first.
	Set<const Resource *> seen;
	for (int i = 0; i < nodes.size(); i++) {
		const NodeData &n = nodes[i];
		for (int j = 0; j < n.properties.size(); j++) {
			const int value_index = n.properties[j].value;
			const int name_index = n.properties[j].name;
			if (value_index < 0 || value_index >= variants.size() || variants[value_index].get_type() != Variant::OBJECT) {
				continue;
			}
			const Resource *res = Object::cast_to<Resource>(static_cast<Object *>(variants[value_index]));
			const Resource *holder = _viewport_texture_out_of_reach(res, nullptr, seen);
			if (!holder) {
				continue;
			}
			const String property = name_index >= 0 && name_index < names.size() ? String(names[name_index]) : String("?");
			const String where = holder->is_class("ViewportTexture") ? String("it is") : "the " + holder->get_class() + " holding it is";
			// The property's own line is used when known, else the line of the node's record.
			REPORT_ERROR("Node '" + String(get_node_path(i).simplified()) + "' (" + _source_position(n.properties[j].line > 0 ? n.properties[j].line : n.line) + "): the ViewportTexture in its " + property + " never finds its viewport, because " + where + " not local to scene; the " + holder->get_class() + " must be local to scene (resource_local_to_scene = true).");
		}
	}
}

String SceneState::_source_position(int p_line) const {
	const String file = path.empty() ? String("an unsaved scene") : path;
	return p_line > 0 ? file + ":" + itos(p_line) : file;
}

String SceneState::_missing_type_text(const StringName &p_type, const StringName &p_node_name, int p_line) const {
	List<StringName> classes;
	ClassDB::get_class_list(&classes);
	// This local list hides the state's own names table: the suggestion is drawn from the
	// registered classes, not from names in the scene.
	Vector<String> names;
	for (const List<StringName>::Element *E = classes.front(); E; E = E->next()) {
		names.push_back(E->get());
	}
	return "Node type \"" + String(p_type) + "\" does not exist (node \"" + String(p_node_name) + "\" in " + _source_position(p_line) + "); the node and its children are left out." + did_you_mean(p_type, names);
}

String SceneState::_missing_property_text(const StringName &p_node_name, const String &p_class, const StringName &p_property, int p_line) const {
	return "Node \"" + String(p_node_name) + "\" of type " + p_class + " has no property \"" + String(p_property) + "\" (" + _source_position(p_line) + "); its value is dropped." + did_you_mean_class_property(p_class, p_property);
}

// Makes one node per record in order, then finishes local resources, connections, strays and
// editable instances. Any early return leaves the work record to free what was made, so new
// failure paths need no clean-up of their own so long as each node is held by it, by the tree or
// by the stray list. Missing types and parents cost only their branch; a broken index or sub-scene
// fails the whole scene.
Node *SceneState::_instance_checked(GenEditState p_edit_state) const {
	int nc = nodes.size();
	FAIL_IF_V(nc == 0, NULL);

	const StringName *snames = names.ptr();
	int sname_count = names.size();
	const Variant *props = variants.ptr();
	int prop_count = variants.size();

	// The path table is built once, by the first instancing in an editing state, and kept for
	// find_node_by_path; plain instancing leaves it alone.
	bool gen_node_path_cache = p_edit_state != GEN_EDIT_STATE_DISABLED && node_path_lookup.empty();
	PackedScene::GenEditState nested_state = p_edit_state == GEN_EDIT_STATE_DISABLED ? PackedScene::GEN_EDIT_STATE_DISABLED : PackedScene::GEN_EDIT_STATE_INSTANCE;

	InstanceWork work;
	FAIL_IF_V(work.created.resize(nc) != OK, nullptr);
	Node **ret_nodes = work.created.ptrw();
	for (int i = 0; i < nc; i++) {
		ret_nodes[i] = nullptr;
	}

	const NodeData *nd = nodes.ptr();

	for (int i = 0; i < nc; i++) {
		const NodeData &n = nd[i];

		Node *parent = nullptr;
		// Record 0 is the root and its parent is not read. A later record marked as having no
		// parent at all fails the scene, while one whose parent is merely not found goes on with
		// null and ends up among the strays.
		if (i > 0) {
			FAIL_IF_V(n.parent == -1, NULL);
			if (n.parent < 0 || n.parent == PARENT_NOT_SAVED) {
				parent = nullptr;
			} else if (n.parent & FLAG_NODE_PATH) {
				parent = _resolve_node_ref(n.parent, work.created, node_paths);
			} else {
				FAIL_INDEX_V(n.parent &FLAG_MASK, nc, nullptr);
				parent = ret_nodes[n.parent & FLAG_MASK];
			}
		}

		Node *node = nullptr;
		// Made by this record, not by a nested instancing nor taken.
		bool made_here = false;

		// In an inheriting scene the root is not made from its own type: the base scene is
		// instanced and record 0 then only changes it. This test must come first, as record 0 may
		// be typed as taken from an instance and would otherwise find no parent to take it from.
		if (i == 0 && base_scene_index >= 0) {
			FAIL_INDEX_V(base_scene_index, prop_count, nullptr);
			Ref<PackedScene> sdata = props[base_scene_index];
			FAIL_IF_V(!sdata.is_valid(), NULL);
			node = sdata->instance(nested_state);
			FAIL_IF_V(!node, NULL);
			if (p_edit_state != GEN_EDIT_STATE_DISABLED) {
				node->set_scene_inherited_state(sdata->get_state());
			}
		} else if (n.instance >= 0) {
			FAIL_INDEX_V(n.instance & FLAG_MASK, prop_count, nullptr);
			if (n.instance & FLAG_PLACEHOLDER_INSTANCE) {
				String scene_path = props[n.instance & FLAG_MASK];
				if (disable_placeholders) {
					Ref<PackedScene> sdata = ResourceLoader::load(scene_path, "PackedScene");
					FAIL_IF_V(!sdata.is_valid(), NULL);
					node = sdata->instance(nested_state);
					FAIL_IF_V(!node, NULL);
				} else {
					InstancePlaceholder *ip = memnew(InstancePlaceholder);
					made_here = true;
					ip->set_instance_path(scene_path);
					node = ip;
				}
				// Set for the placeholder and for the scene loaded in its stead, so that packing
				// the result stores a placeholder again in both cases.
				node->set_scene_instance_load_placeholder(true);
			} else {
				Ref<PackedScene> sdata = props[n.instance & FLAG_MASK];
				FAIL_IF_V(!sdata.is_valid(), NULL);
				node = sdata->instance(nested_state);
				FAIL_IF_V(!node, NULL);
			}
		} else if (n.type == TYPE_FROM_INSTANCE) {
			// The node was already made by the sub-scene or base scene that its parent came from,
			// so it is found by name and not created. If that scene no longer has such a child,
			// the record yields nothing.
			if (parent) {
				FAIL_INDEX_V(n.name, sname_count, nullptr);
				node = parent->_get_child_by_name(snames[n.name]);
			}
		} else {
			FAIL_INDEX_V(n.type, sname_count, nullptr);
			const StringName &type = snames[n.type];
			// A class that exists but is disabled is passed over without a report here; only an
			// unknown name is reported. In both cases the record makes no node.
			if (!ClassDB::is_class_enabled(type)) {
				// The registry's report does not say where the type was asked for.
				if (!ClassDB::class_exists(type)) {
					REPORT_ERROR(_missing_type_text(type, _record_name(n, snames, sname_count), n.line));
				}
			} else {
				// A published singleton's class is not made: it would take
				// over the live singleton.
				Object *obj = ClassDB::is_singleton_class(type) ? nullptr : ClassDB::instance(type);
				node = Object::cast_to<Node>(obj);
				made_here = true;
				if (!node) {
					if (obj) {
						memdelete(obj);
					}
					REPORT_WARNING(String("Warning node of type ") + String(type) + " does not exist.");
					// A substitute of the parent's kind, so the children
					// below it keep working as they would have.
					// Those classes live on higher floors of the scene layer,
					// so they are reached by name.
					Node *raw_parent = n.parent >= 0 && n.parent < nc ? ret_nodes[n.parent] : nullptr;
					static const char *const substitute_kinds[] = { "Spatial", "Control", "Node2D" };
					// The first kind that fits is used, and a plain Node when none does or the
					// parent is missing.
					for (const char *kind : substitute_kinds) {
						if (raw_parent && raw_parent->is_class(kind)) {
							node = Object::cast_to<Node>(ClassDB::instance(kind));
							break;
						}
					}
					if (!node) {
						node = memnew(Node);
					}
				}
			}
		}

		// The path is remembered so that later records naming a parent below it are not reported
		// as well. Children that refer to this record by index find null and become strays.
		if (!node) {
			work.gone_paths.push_back(_names_from_root(get_node_path(i)));
			continue;
		}
		// Owned by the work record until it has a place in the tree.
		bool took_from_parent = n.instance < 0 && n.type == TYPE_FROM_INSTANCE && i > 0;
		// A node taken from its parent is already owned by the tree; holding it as pending too
		// would have it freed twice on failure. The root is covered by its place in the created
		// list instead.
		if (!took_from_parent && i > 0) {
			work.pending = node;
		}
		if (i == 0) {
			ret_nodes[0] = node;
		}
		// The count goes up only for nodes made by this record. Nested scenes add theirs to the
		// same per-thread counter, so the limit covers the whole instancing without counting the
		// root of a sub-scene twice.
		if (made_here && ++instancing_nodes_made > MAX_INSTANCE_NODES) {
			REPORT_ERROR("Scene makes more than " + itos(MAX_INSTANCE_NODES) + " nodes in one instancing, its sub-scenes included: " + path);
			return nullptr;
		}

		// Setting the node's properties runs its script (_init as the script
		// is attached, setters), which may free the node: the free waits
		// for this scope, so the node is still there to be read after each
		// set, and the scene is not made. The node goes as the scope ends,
		// so the work record lets go of it first.
		const Object::CallOutScope call_out(node);
		auto freed_by_script = [&]() -> Node * {
			REPORT_ERROR("Node \"" + String(_record_name(n, snames, sname_count)) + "\" (" + _source_position(n.line) + ") was freed by its script while it was being made; the scene is not instanced.");
			if (work.pending == node) {
				work.pending = nullptr;
			}
			if (i == 0) {
				ret_nodes[0] = nullptr;
			}
			return nullptr;
		};

		for (int j = 0; j < n.properties.size(); j++) {
			const NodeData::Property &np = n.properties[j];
			FAIL_INDEX_V(np.name, sname_count, nullptr);
			FAIL_INDEX_V(np.value, prop_count, nullptr);

			if (snames[np.name] == CoreStringNames::get_singleton()->script) {
				// The new script's properties start from what the old
				// script held.
				List<StringName> old_names;
				// Names and values are pushed in pairs so that both lists can be walked in step
				// afterwards. If a sub-scene's node has a script holding speed 5 and this record
				// gives it another script, speed is set to 5 on the new one.
				List<Variant> old_values;
				if (node->get_script_instance()) {
					List<PropertyInfo> pinfo;
					node->get_script_instance()->get_property_list(&pinfo);
					for (List<PropertyInfo>::Element *E = pinfo.front(); E; E = E->next()) {
						if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
							continue;
						}
						Variant v;
						if (node->get_script_instance()->get(E->get().name, v)) {
							old_names.push_back(E->get().name);
							old_values.push_back(v);
						}
					}
				}
				if (call_out.freed()) {
					return freed_by_script();
				}
				{
					// What the script's language reports while it attaches
					// names the node and its line in the scene.
					const String node_where = i == 0 ? String(_record_name(n, snames, sname_count)) : String(get_node_path(i)).trim_prefix("./");
					const String site = _source_position(np.line) + " (node \"" + node_where + "\")";
					// A scene made in code has no file to point into.
					const CallSiteScope site_scope(path.empty() ? nullptr : &site);
					node->set(snames[np.name], props[np.value]);
				}
				if (call_out.freed()) {
					return freed_by_script();
				}
				// A script can refuse to be attached (its language says
				// why); the node goes on as one of its class alone.
				const Ref<Script> s = props[np.value];
				if (s.is_valid() && node->get_script().is_null()) {
					const String which = s->get_path().empty() ? String("built-in") : s->get_path();
					REPORT_ERROR("Node \"" + String(_record_name(n, snames, sname_count)) + "\" (" + _source_position(n.line) + ") is made without its script '" + which + "', which could not be attached.");
				}
				// Done before the record's remaining properties, so a value this scene stores
				// after the script still overrides the one carried over. The loop stops as soon as
				// a setter frees the node.
				const List<Variant>::Element *V = old_values.front();
				for (const List<StringName>::Element *E = old_names.front(); E && !call_out.freed(); E = E->next(), V = V->next()) {
					node->set(E->get(), V->get());
				}
				if (call_out.freed()) {
					return freed_by_script();
				}
			} else {
				Variant value = props[np.value];
				if (value.get_type() == Variant::OBJECT) {
					// A resource local to the scene is duplicated at its first use and the copy is
					// remembered under the original, so two nodes sharing one material share one
					// copy within this instance and nothing with other instances. In the main
					// editing state the original is kept and only configured for the scene.
					Ref<Resource> res = value;
					if (res.is_valid() && res->is_local_to_scene()) {
						Map<Ref<Resource>, Ref<Resource>>::Element *E = work.resources_local.find(res);
						if (E) {
							value = E->get();
						} else {
							Node *base = i == 0 ? node : ret_nodes[0];
							if (p_edit_state == GEN_EDIT_STATE_MAIN) {
								res->configure_for_local_scene(base, work.resources_local);
								work.resources_local[res] = res;
							} else {
								Ref<Resource> local_dupe = res->duplicate_for_local_scene(base, work.resources_local);
								work.resources_local[res] = local_dupe;
								res = local_dupe;
								value = local_dupe;
							}
						}
					}
				} else if (p_edit_state == GEN_EDIT_STATE_INSTANCE) {
					// Arrays and dictionaries are copied deeply here, so editing the instance does
					// not write into the values this state keeps.
					value = value.duplicate(true);
				}
				bool valid = false;
				{
					const PropertyBeingSet being_set(this, np.line);
					// The registry's report of a value the property cannot take
					// names the line and the node.
					struct Site {
						// The position text is put together in the callback from these fields, so
						// the struct, and the names and record it points to, must outlive the
						// scope. It is declared before the scope and therefore destroyed after it.
						const SceneState *state;
						const NodeData *node;
						const StringName *snames;
						int sname_count;
						int index;
						int line;
					} const where = { this, &n, snames, sname_count, i, np.line };
					const CallSiteScope site_scope(
							[](const void *p_where) {
								const Site &w = *static_cast<const Site *>(p_where);
								const String node_where = w.index == 0 ? String(_record_name(*w.node, w.snames, w.sname_count)) : String(w.state->get_node_path(w.index)).trim_prefix("./");
								return w.state->_source_position(w.line) + " (node \"" + node_where + "\")";
							},
							&where);
					node->set(snames[np.name], value, &valid);
				}
				if (call_out.freed()) {
					return freed_by_script();
				}
				// A failed set is called a missing property only when the class does not have it
				// either; a property that exists and refused the value is the registry's to
				// report.
				if (!valid && !ClassDB::has_property(node->get_class_name(), snames[np.name])) {
					REPORT_WARNING(_missing_property_text(_record_name(n, snames, sname_count), node->get_class(), snames[np.name], np.line));
				} else if (valid) {
					const String misfit = Resource::describe_misfit(node->get_class_name(), snames[np.name], value);
					if (!misfit.empty()) {
						// The path from the scene's root, which the user sees in the file.
						const String where = i == 0 ? String(_record_name(n, snames, sname_count)) : String(get_node_path(i)).trim_prefix("./");
						REPORT_WARNING("Node \"" + where + "\" of type " + node->get_class() + ": property \"" + String(snames[np.name]) + "\" " + misfit + " (" + _source_position(np.line) + "); its value is dropped.");
					}
					const String unnamed = misfit.empty() ? Resource::describe_unnamed_value(node, snames[np.name], value) : String();
					if (!unnamed.empty()) {
						const String where = i == 0 ? String(_record_name(n, snames, sname_count)) : String(get_node_path(i)).trim_prefix("./");
						REPORT_WARNING("Node \"" + where + "\" of type " + node->get_class() + ": property \"" + String(snames[np.name]) + "\" " + unnamed + " (" + _source_position(np.line) + ").");
					}
				}
			}
		}

		for (int j = 0; j < n.groups.size(); j++) {
			FAIL_INDEX_V(n.groups[j], sname_count, nullptr);
			// Added as persistent, which is what makes packing store the group again; _parse_node
			// passes over the others.
			node->add_to_group(snames[n.groups[j]], true);
		}

		// A node taken from an instanced scene keeps the name and place it has there. All others
		// are named here, after their properties, which is why the messages above use the record's
		// name.
		if (n.instance >= 0 || n.type != TYPE_FROM_INSTANCE || i == 0) {
			FAIL_INDEX_V(n.name, sname_count, nullptr);
			if (i == 0) {
				node->_set_name_nocheck(snames[n.name]);
			} else if (parent) {
				parent->_add_child_nocheck(node, snames[n.name]);
				// Refused (too deep, for one): the node is still ours to free.
				FAIL_IF_V(node->get_parent() != parent, NULL);
				// The node has just been added as the last child. With four children it stands at
				// 3: index 1 moves it, while 3 or more leaves it at the end.
				if (n.index >= 0 && n.index < parent->get_child_count() - 1) {
					parent->move_child(node, n.index);
				}
				work.pending = nullptr;
			} else {
				// The parent is gone: kept until the end, then freed. A path
				// that finds nothing, and not for a node told of already,
				// names a parent that the scene does not hold.
				if ((n.parent & FLAG_NODE_PATH) && n.parent != PARENT_NOT_SAVED && (n.parent & FLAG_MASK) < node_paths.size()) {
					const NodePath &parent_path = node_paths[n.parent & FLAG_MASK];
					if (!_is_below(_names_from_root(parent_path), work.gone_paths)) {
						REPORT_ERROR("Node \"" + String(_record_name(n, snames, sname_count)) + "\" (" + _source_position(n.line) + ") has no parent \"" + String(parent_path.simplified()).trim_prefix("./") + "\" in the scene; it is left out with what is below it.");
					}
				}
				work.gone_paths.push_back(_names_from_root(get_node_path(i)));
				work.stray.push_back(node);
				// The stray list owns the node from here on, and later records that refer to it by
				// index still hang their nodes below it, to be freed along with it.
				work.pending = nullptr;
			}
		}
		work.pending = nullptr;
		// What the node heard as it was named or took its place (its
		// script's notifications) may have freed it too.
		if (call_out.freed()) {
			// The node is going to be freed by the scope, so it must leave the stray list first,
			// or the work record would free it a second time.
			work.stray.erase(node);
			return freed_by_script();
		}

		if (n.owner >= 0 && n.owner != PARENT_NOT_SAVED) {
			Node *owner = nullptr;
			if (n.owner & FLAG_NODE_PATH) {
				owner = _resolve_node_ref(n.owner, work.created, node_paths);
			} else {
				FAIL_INDEX_V(n.owner &FLAG_MASK, nc, nullptr);
				owner = ret_nodes[n.owner & FLAG_MASK];
			}
			// An owner must be above its node. One beside or below it, or the
			// node itself (a path that finds it, a node taken again), makes
			// an owner chain that never reaches the root, and the walks
			// along owners (packing's, for one) would never end. Strays are
			// freed at the end, so theirs does not matter.
			Node *root = ret_nodes[0];
			bool in_result = root && (node == root || root->is_a_parent_of(node));
			if (owner && in_result && !owner->is_a_parent_of(node)) {
				REPORT_ERROR("Node \"" + String(_record_name(n, snames, sname_count)) + "\" (" + _source_position(n.line) + ") is given an owner that is not above it; it is left without one.");
			} else if (owner) {
				node->_set_owner_nocheck(owner);
			}
		}

		// Entered only now, so a record's own index does not resolve to a node while it is being
		// processed, except for the root, which was entered early so that paths can be resolved
		// from it.
		ret_nodes[i] = node;

		if (gen_node_path_cache && ret_nodes[0]) {
			node_path_lookup[ret_nodes[0]->get_path_to(node)] = i;
		}
	}

	// Waits until all records are processed, so a resource that looks for a node of the scene
	// during its set-up can find ones that come later than its user.
	for (Map<Ref<Resource>, Ref<Resource>>::Element *E = work.resources_local.front(); E; E = E->next()) {
		E->get()->setup_local_to_scene();
	}

	for (int i = 0; i < connections.size(); i++) {
		const ConnectionData &c = connections[i];
		// An index has to be in range, or the scene fails. A path may lead nowhere, and so may an
		// index whose record made no node; such a connection is skipped.
		if (!(c.from & FLAG_NODE_PATH)) {
			FAIL_INDEX_V(c.from &FLAG_MASK, nc, nullptr);
		}
		if (!(c.to & FLAG_NODE_PATH)) {
			FAIL_INDEX_V(c.to &FLAG_MASK, nc, nullptr);
		}
		Node *cfrom = c.from < 0 ? nullptr : _resolve_node_ref(c.from, work.created, node_paths);
		Node *cto = c.to < 0 ? nullptr : _resolve_node_ref(c.to, work.created, node_paths);
		if (!cfrom || !cto) {
			continue;
		}
		FAIL_INDEX_V(c.signal, sname_count, nullptr);
		FAIL_INDEX_V(c.method, sname_count, nullptr);

		Vector<Variant> binds;
		FAIL_IF_V(binds.resize(c.binds.size()) != OK, nullptr);
		for (int j = 0; j < c.binds.size(); j++) {
			FAIL_INDEX_V(c.binds[j], prop_count, nullptr);
			binds.write_proxy[j] = props[c.binds[j]];
		}
		// A connection the engine refuses (a misspelt signal or method) is
		// reported at its line in the scene, with the node it comes from.
		const String from_path = ret_nodes[0] ? String(ret_nodes[0]->get_path_to(cfrom)) : String(cfrom->get_name());
		const String site = _source_position(c.line) + " (node \"" + from_path + "\")";
		const CallSiteScope site_scope(path.empty() ? nullptr : &site);
		// The persist flag is added whatever the record says, since packing stores only
		// connections that carry it.
		cfrom->connect(snames[c.signal], cto, snames[c.method], binds, CONNECT_PERSIST | c.flags);
	}

	// The strays are kept until the connections are done because the created list still points at
	// them and a connection may name them by index. After this only entry 0 of that list may be
	// used.
	while (work.stray.size()) {
		memdelete(work.stray.front()->get());
		work.stray.pop_front();
	}

	Node *root = ret_nodes[0];
	if (root) {
		for (int i = 0; i < editable_instances.size(); i++) {
			Node *ei = root->get_node_or_null(editable_instances[i]);
			if (ei) {
				root->set_editable_instance(ei, true);
			}
		}
	}

	// From here the nodes belong to the caller. Setting this any earlier would leak them on a
	// later failure.
	work.done = true;
	return root;
}

// PackedScene.

void PackedScene::_set_bundled_scene(const Dictionary &p_scene) {
	state->set_bundled_scene(p_scene);
}

Dictionary PackedScene::_get_bundled_scene() const {
	return state->get_bundled_scene();
}

void PackedScene::clear() {
	state->clear();
}

bool PackedScene::can_instance() const {
	return state->can_instance();
}

Node *PackedScene::instance(GenEditState p_edit_state) const {
	// Only plain instancing is offered here; any other editing state gives null.
	FAIL_IF_V(p_edit_state != GEN_EDIT_STATE_DISABLED, NULL);

	Node *s = state->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	if (!s) {
		return nullptr;
	}

	String p = get_path();
	// The root remembers the file it came from, and packing a larger scene relies on that to store
	// it as an instance instead of node by node. A path containing "::" is not used as a file
	// name, so such a scene leaves the root's file name as it was. It is set before the notice, so
	// handlers can read it.
	if (p != "" && p.find("::") == -1) {
		s->set_filename(p);
	}
	// A handler of the notice (a script's) may free the new scene: the
	// caller gets none rather than a freed node.
	const Object::CallOutScope scope(s);
	s->notification(Node::NOTIFICATION_INSTANCED);
	if (scope.freed()) {
		REPORT_ERROR("The scene's root was freed by a handler of its instancing.");
		return nullptr;
	}
	return s;
}

// The given state is shared, not copied: whoever else holds it sees later changes, and its path is
// set to this resource's.
void PackedScene::replace_state(Ref<SceneState> p_by) {
	FAIL_IF(p_by.is_null());
	state = p_by;
	state->set_path(get_path());
}

void PackedScene::recreate_state() {
	state.instance();
	state->set_path(get_path());
}

void PackedScene::_apply_path(const String &p_path) {
	state->set_path(p_path);
}

// Resources other than scenes pass. For a scene, the path it is about to be saved under is
// searched for among its instances.
Error PackedScene::check_saved_resource(const Ref<Resource> &p_resource, const String &p_local_path) {
	Ref<PackedScene> scene = p_resource;
	return scene.is_valid() ? scene->get_state()->check_self_instancing(p_local_path) : OK;
}

PackedScene::PackedScene() {
	state.instance();
}

// Queries.

StringName SceneState::get_node_type(int p_idx) const {
	FAIL_INDEX_V(p_idx, nodes.size(), StringName());
	// An empty name tells that the node comes from an instanced or inherited scene and its class
	// must be asked there.
	if (nodes[p_idx].type == TYPE_FROM_INSTANCE) {
		return StringName();
	}
	FAIL_INDEX_V(nodes[p_idx].type, names.size(), StringName());
	return names[nodes[p_idx].type];
}

StringName SceneState::get_node_name(int p_idx) const {
	FAIL_INDEX_V(p_idx, nodes.size(), StringName());
	FAIL_INDEX_V(nodes[p_idx].name, names.size(), StringName());
	return names[nodes[p_idx].name];
}

int SceneState::get_node_index(int p_idx) const {
	FAIL_INDEX_V(p_idx, nodes.size(), -1);
	return nodes[p_idx].index;
}

bool SceneState::is_node_instance_placeholder(int p_idx) const {
	FAIL_INDEX_V(p_idx, nodes.size(), false);
	return nodes[p_idx].instance >= 0 && (nodes[p_idx].instance & FLAG_PLACEHOLDER_INSTANCE);
}

String SceneState::get_node_instance_placeholder(int p_idx) const {
	FAIL_INDEX_V(p_idx, nodes.size(), String());
	int32_t inst = nodes[p_idx].instance;
	if (inst >= 0 && (inst & FLAG_PLACEHOLDER_INSTANCE) && (inst & FLAG_MASK) < variants.size()) {
		return variants[inst & FLAG_MASK];
	}
	return String();
}

Vector<StringName> SceneState::get_node_groups(int p_idx) const {
	FAIL_INDEX_V(p_idx, nodes.size(), Vector<StringName>());
	Vector<StringName> groups;
	for (int i = 0; i < nodes[p_idx].groups.size(); i++) {
		int g = nodes[p_idx].groups[i];
		if (g >= 0 && g < names.size()) {
			groups.push_back(names[g]);
		}
	}
	return groups;
}

PoolVector<String> SceneState::_get_node_groups(int p_idx) const {
	Vector<StringName> groups = get_node_groups(p_idx);
	PoolVector<String> ret;
	for (int i = 0; i < groups.size(); i++) {
		ret.push_back(groups[i]);
	}
	return ret;
}

// The path runs from the scene's root. With record 0 as root, record 1 named A under it and record
// 2 named B under record 1, record 2 gives ./A/B, and ./A when asked for its parent. The root
// gives "." and, for its parent, an empty path.
NodePath SceneState::get_node_path(int p_idx, bool p_for_parent) const {
	FAIL_INDEX_V(p_idx, nodes.size(), NodePath());

	if (nodes[p_idx].parent < 0 || nodes[p_idx].parent == PARENT_NOT_SAVED) {
		if (p_for_parent) {
			return NodePath();
		}
		return NodePath(".");
	}

	// Names from the record up, turned round at the end. A parent record
	// comes before its children (instancing makes them in that order), so
	// each step goes to an earlier record: a parent that is the record
	// itself, a later one or a loop is refused, and so is a chain deeper
	// than a tree can be; each would cost the writer a walk per record.
	Vector<StringName> up_path;
	NodePath base_path;
	int nidx = p_idx;
	for (int steps = 1;; steps++) {
		const NodeData &n = nodes[nidx];
		if (n.parent < 0 || n.parent == PARENT_NOT_SAVED) {
			up_path.push_back(".");
			break;
		}
		if (steps > Node::MAX_DEPTH) {
			REPORT_ERROR("Scene record " + itos(p_idx) + " lies deeper than " + itos(Node::MAX_DEPTH) + " nodes; its path is unknown.");
			return NodePath();
		}
		if (!p_for_parent || nidx != p_idx) {
			up_path.push_back(n.name >= 0 && n.name < names.size() ? names[n.name] : StringName());
		}
		// A parent given as a path ends the climb: the stored path already leads from the root, so
		// it goes in front of the names gathered so far and no "." is added. Parent X/Y and name C
		// give X/Y/C.
		if (n.parent & FLAG_NODE_PATH) {
			int pi = n.parent & FLAG_MASK;
			if (pi < node_paths.size()) {
				base_path = node_paths[pi];
			}
			break;
		}
		int parent_idx = n.parent & FLAG_MASK;
		if (parent_idx >= nidx) {
			REPORT_ERROR("Scene record " + itos(nidx) + " has a parent that is not an earlier record; the path of record " + itos(p_idx) + " is unknown.");
			return NodePath();
		}
		nidx = parent_idx;
	}

	Vector<StringName> sub_path;
	for (int i = 0; i < base_path.get_name_count(); i++) {
		sub_path.push_back(base_path.get_name(i));
	}
	// The names were gathered from the record upwards, so they are appended backwards.
	for (int i = up_path.size() - 1; i >= 0; i--) {
		sub_path.push_back(up_path[i]);
	}
	if (sub_path.empty()) {
		return NodePath(".");
	}
	return NodePath(sub_path, false);
}

NodePath SceneState::get_node_owner_path(int p_idx) const {
	FAIL_INDEX_V(p_idx, nodes.size(), NodePath());
	int32_t owner = nodes[p_idx].owner;
	if (owner < 0 || owner == PARENT_NOT_SAVED) {
		return NodePath();
	}
	if (owner & FLAG_NODE_PATH) {
		int pi = owner & FLAG_MASK;
		FAIL_INDEX_V(pi, node_paths.size(), NodePath());
		return node_paths[pi];
	}
	return get_node_path(owner & FLAG_MASK);
}

int SceneState::get_node_property_count(int p_idx) const {
	FAIL_INDEX_V(p_idx, nodes.size(), -1);
	return nodes[p_idx].properties.size();
}

StringName SceneState::get_node_property_name(int p_idx, int p_prop) const {
	FAIL_INDEX_V(p_idx, nodes.size(), StringName());
	FAIL_INDEX_V(p_prop, nodes[p_idx].properties.size(), StringName());
	int ni = nodes[p_idx].properties[p_prop].name;
	FAIL_INDEX_V(ni, names.size(), StringName());
	return names[ni];
}

Variant SceneState::get_node_property_value(int p_idx, int p_prop) const {
	FAIL_INDEX_V(p_idx, nodes.size(), Variant());
	FAIL_INDEX_V(p_prop, nodes[p_idx].properties.size(), Variant());
	int vi = nodes[p_idx].properties[p_prop].value;
	FAIL_INDEX_V(vi, variants.size(), Variant());
	return variants[vi];
}

// Gives either form of a connection end as a path from the scene's root, so that callers need not
// know whether it was stored as a record index or as a path.
static NodePath _ref_path(const SceneState *p_state, int32_t p_ref, const Vector<NodePath> &p_paths) {
	if (p_ref & SceneState::FLAG_NODE_PATH) {
		int pi = p_ref & SceneState::FLAG_MASK;
		FAIL_INDEX_V(pi, p_paths.size(), NodePath());
		return p_paths[pi];
	}
	return p_state->get_node_path(p_ref & SceneState::FLAG_MASK);
}

NodePath SceneState::get_connection_source(int p_idx) const {
	FAIL_INDEX_V(p_idx, connections.size(), NodePath());
	return _ref_path(this, connections[p_idx].from, node_paths);
}

NodePath SceneState::get_connection_target(int p_idx) const {
	FAIL_INDEX_V(p_idx, connections.size(), NodePath());
	return _ref_path(this, connections[p_idx].to, node_paths);
}

StringName SceneState::get_connection_signal(int p_idx) const {
	FAIL_INDEX_V(p_idx, connections.size(), StringName());
	FAIL_INDEX_V(connections[p_idx].signal, names.size(), StringName());
	return names[connections[p_idx].signal];
}

StringName SceneState::get_connection_method(int p_idx) const {
	FAIL_INDEX_V(p_idx, connections.size(), StringName());
	FAIL_INDEX_V(connections[p_idx].method, names.size(), StringName());
	return names[connections[p_idx].method];
}

int SceneState::get_connection_flags(int p_idx) const {
	FAIL_INDEX_V(p_idx, connections.size(), -1);
	return connections[p_idx].flags;
}

Array SceneState::get_connection_binds(int p_idx) const {
	FAIL_INDEX_V(p_idx, connections.size(), Array());
	Array binds;
	for (int i = 0; i < connections[p_idx].binds.size(); i++) {
		int vi = connections[p_idx].binds[i];
		FAIL_INDEX_V(vi, variants.size(), Array());
		binds.push_back(variants[vi]);
	}
	return binds;
}

void SceneState::_bind_methods() {
	ClassDB::bind_method("get_node_count", &SceneState::get_node_count);
	ClassDB::bind_method("get_node_type", &SceneState::get_node_type);
	ClassDB::bind_method("get_node_name", &SceneState::get_node_name);
	ClassDB::bind_method("get_node_path", &SceneState::get_node_path, false);
	ClassDB::bind_method("get_node_owner_path", &SceneState::get_node_owner_path);
	ClassDB::bind_method("is_node_instance_placeholder", &SceneState::is_node_instance_placeholder);
	ClassDB::bind_method("get_node_instance_placeholder", &SceneState::get_node_instance_placeholder);
	ClassDB::bind_method("get_node_instance", &SceneState::get_node_instance);
	ClassDB::bind_method("get_node_groups", &SceneState::_get_node_groups);
	ClassDB::bind_method("get_node_index", &SceneState::get_node_index);
	ClassDB::bind_method("get_node_property_count", &SceneState::get_node_property_count);
	ClassDB::bind_method("get_node_property_name", &SceneState::get_node_property_name);
	ClassDB::bind_method("get_node_property_value", &SceneState::get_node_property_value);
	ClassDB::bind_method("get_connection_count", &SceneState::get_connection_count);
	ClassDB::bind_method("get_connection_source", &SceneState::get_connection_source);
	ClassDB::bind_method("get_connection_signal", &SceneState::get_connection_signal);
	ClassDB::bind_method("get_connection_target", &SceneState::get_connection_target);
	ClassDB::bind_method("get_connection_method", &SceneState::get_connection_method);
	ClassDB::bind_method("get_connection_flags", &SceneState::get_connection_flags);
	ClassDB::bind_method("get_connection_binds", &SceneState::get_connection_binds);

	BIND_CONSTANT(GEN_EDIT_STATE_DISABLED);
	BIND_CONSTANT(GEN_EDIT_STATE_INSTANCE);
	BIND_CONSTANT(GEN_EDIT_STATE_MAIN);
}

SceneState::SceneState() {
}

SceneState::~SceneState() {
	// The objects handed over through own_plain_objects have no other owner.
	VariantParser::free_plain_objects(owned_objects);
}

Error PackedScene::pack(Node *p_scene) {
	return state->pack(p_scene);
}

void PackedScene::_bind_methods() {
	ClassDB::bind_method("pack", &PackedScene::pack);
	ClassDB::bind_method("instance", &PackedScene::instance, GEN_EDIT_STATE_DISABLED);
	ClassDB::bind_method("can_instance", &PackedScene::can_instance);
	ClassDB::bind_method("_set_bundled_scene", &PackedScene::_set_bundled_scene);
	ClassDB::bind_method("_get_bundled_scene", &PackedScene::_get_bundled_scene);
	ClassDB::bind_method("get_state", &PackedScene::get_state);

	// The whole scene travels through this one property as a bundle dictionary, so its setter and
	// getter must stay the inverse of each other.
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "_bundled"), "_set_bundled_scene", "_get_bundled_scene");

	BIND_CONSTANT(GEN_EDIT_STATE_DISABLED);
	BIND_CONSTANT(GEN_EDIT_STATE_INSTANCE);
	BIND_CONSTANT(GEN_EDIT_STATE_MAIN);
}

// Packing.

// Every name, value and path is entered once, indices in order of first use.
struct SceneState::PackTables {
	HashMap<StringName, int> name_map;
	HashMap<Variant, int, VariantHasher, VariantComparator> variant_map;
	Map<Node *, int> node_map;
	Map<Node *, int> nodepath_map;

	int _nm_get_string(const StringName &p_name) {
		if (const int *idx = name_map.getptr(p_name)) {
			return *idx;
		}
		// The size is read before the insertion, which itself grows the map. Root, Sprite, Root
		// thus get 0, 1, 0, and the indices have no gaps, which pack relies on when it sizes the
		// tables by the map and fills them by index.
		int idx = name_map.size();
		name_map[p_name] = idx;
		return idx;
	}
	int _vm_get_variant(const Variant &p_value) {
		if (const int *idx = variant_map.getptr(p_value)) {
			return *idx;
		}
		int idx = variant_map.size();
		variant_map[p_value] = idx;
		return idx;
	}
	// Only the node is entered here; pack works out the path from the root at the end. The flag is
	// put on the result and not in the map, where the bare index is needed.
	int path(Node *p_node) {
		Map<Node *, int>::Element *E = nodepath_map.find(p_node);
		if (E) {
			return E->get() | SceneState::FLAG_NODE_PATH;
		}
		int idx = nodepath_map.size();
		nodepath_map[p_node] = idx;
		return idx | SceneState::FLAG_NODE_PATH;
	}
	// Prefers the record and falls back to a path for a node that got none. It gives the final
	// answer only once all nodes are parsed, which is why connections are packed in a second walk.
	int ref(Node *p_node) {
		Map<Node *, int>::Element *E = node_map.find(p_node);
		if (E) {
			return E->get();
		}
		return path(p_node);
	}
};

static bool _values_equal(const Variant &p_a, const Variant &p_b) {
	bool valid = false;
	Variant result;
	// Types that cannot be compared count as different, so in doubt a value is stored rather than
	// lost.
	Variant::evaluate(Variant::OP_EQUAL, p_a, p_b, result, valid);
	return valid && bool(result);
}

// Stores a node and then its children, depth first, which puts each parent's record ahead of those
// below it. A node gets a record only if there is something to say about it; otherwise its
// children are told that their parent was not saved and name it by path.
Error SceneState::_parse_node(Node *p_owner, Node *p_node, int p_parent_idx, PackTables &t) {
	// A node owned neither by the scene's root nor by an instance opened for editing is left out
	// together with everything below it.
	if (p_node != p_owner && p_node->get_owner() != p_owner && !p_owner->is_editable_instance(p_node->get_owner())) {
		return OK;
	}
	if (p_node != p_owner && p_node->get_filename() != String() && p_owner->is_editable_instance(p_node)) {
		editable_instances.push_back(p_owner->get_path_to(p_node));
	}

	SceneState::NodeData nd;
	nd.name = t._nm_get_string(p_node->get_name());
	nd.instance = -1;

	bool own_scene = p_node == p_owner || (p_node->get_owner() == p_owner && (p_node->get_parent() == p_owner || p_node->get_parent()->get_owner() == p_owner));
	// The order of the records alone restores the child order for a scene without a base whose
	// nodes sit under its own nodes. Below a node that came from inside an instanced scene, or
	// with a base scene, other children are mixed in, so the position is stored.
	nd.index = (p_owner->get_scene_inherited_state().is_null() && own_scene) ? -1 : p_node->get_index();

	// The states that already describe this node, innermost scene first; its
	// values are only stored where they differ from what those states give.
	List<PackState> pack_state_stack;
	bool owner_instanced = false;
	// A placeholder that instancing made carries its scene as its instance
	// path, not as a file name: it is stored as the placeholder it stands for
	// (as a node of its own class it could not be made again).
	const InstancePlaceholder *placeholder = Object::cast_to<InstancePlaceholder>(p_node);
	String scene_file = p_node->get_filename();
	if (scene_file.empty() && placeholder && p_node->get_scene_instance_load_placeholder()) {
		scene_file = placeholder->get_instance_path();
	}
	// Climbs the owners from the node to the root being packed, collecting on the way each scene
	// that already has a record for this node. The root's base scene comes last, making it the
	// outermost.
	for (Node *n = p_node; n; n = n->get_owner()) {
		if (n == p_owner) {
			Ref<SceneState> inherited = p_owner->get_scene_inherited_state();
			int idx = inherited.is_valid() ? inherited->find_node_by_path(p_owner->get_path_to(p_node)) : -1;
			if (idx >= 0) {
				PackState ps;
				ps.state = inherited;
				ps.node = idx;
				pack_state_stack.push_back(ps);
				owner_instanced = false;
			} else {
				// No base scene describes the node, so this scene must record it itself, even
				// without any changed property.
				owner_instanced = true;
			}

			if (scene_file != String() && p_node->get_owner() == p_owner && owner_instanced) {
				if (p_node->get_scene_instance_load_placeholder()) {
					nd.instance = t._vm_get_variant(scene_file) | SceneState::FLAG_PLACEHOLDER_INSTANCE;
				} else {
					Ref<PackedScene> instance = ResourceLoader::load(p_node->get_filename());
					if (!instance.is_valid()) {
						// Without the scene file the instance could only be stored wrongly, so the
						// whole pack is given up.
						return ERR_CANT_OPEN;
					}
					nd.instance = t._vm_get_variant(instance);
				}
			}
			break;
		}
		if (n->get_filename() != String()) {
			Ref<SceneState> instance_state = n->get_scene_instance_state();
			int idx = instance_state.is_valid() ? instance_state->find_node_by_path(n->get_path_to(p_node)) : -1;
			if (idx >= 0) {
				PackState ps;
				ps.state = instance_state;
				ps.node = idx;
				pack_state_stack.push_back(ps);
			}
		}
	}

	// The listing and the reads may run a script that frees the node (or
	// its owner, with it): its free waits for this scope, and the pack is
	// refused.
	const Object::CallOutScope call_out(p_node);
	List<PropertyInfo> plist;
	p_node->get_property_list(&plist);
	StringName type = p_node->get_class();
	Ref<Script> script = p_node->get_script();
	// A placeholder lists a name once per set, and answers the first value
	// for it: each listing takes its own set's value, so that the last set
	// still wins when the placeholder is instanced again.
	Map<StringName, int> placeholder_sets;
	for (List<PropertyInfo>::Element *E = plist.front(); E && !call_out.freed(); E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		String name = E->get().name;
		Variant value;
		int *sets = placeholder ? &placeholder_sets[E->get().name] : nullptr;
		// The counter goes up per listing of the name: for a property set twice, the first listing
		// takes the first value and the second listing the second, and both are stored in that
		// order.
		if (!sets || !placeholder->get_stored_value(E->get().name, (*sets)++, value)) {
			value = p_node->get(E->get().name);
		}
		Variant default_value = ClassDB::class_get_default_property_value(type, name);
		if (placeholder && default_value.get_type() == Variant::NIL) {
			// No placeholder is made to ask: its node's own properties
			// default as a node's do.
			default_value = ClassDB::class_get_default_property_value(Node::get_class_static(), name);
		}
		bool is_default = default_value.get_type() != Variant::NIL && _values_equal(value, default_value);
		// A script's own default counts too, so a scripted node stores only
		// what was changed from the script.
		Variant script_default;
		if (!is_default && script.is_valid() && script->get_property_default_value(name, script_default)) {
			is_default = _values_equal(value, script_default);
		}

		if (pack_state_stack.empty()) {
			if (is_default) {
				continue;
			}
		} else {
			if ((E->get().usage & PROPERTY_USAGE_NO_INSTANCE_STATE) || name == "__meta__") {
				continue;
			}
			// The outermost scene that stores a value for the property is
			// the one instancing would apply last.
			bool found = false;
			Variant original;
			for (List<PackState>::Element *F = pack_state_stack.back(); F; F = F->prev()) {
				original = F->get().state->get_property_value(F->get().node, name, found);
				if (found) {
					break;
				}
			}
			// A default value may be skipped only if no scene below stores something else. If a
			// sub-scene stores speed 5 and the node here has the default 0, then 0 differs from 5
			// and is stored; skipping it would bring back 5 on instancing.
			if (found) {
				if (value.get_type() == Variant::REAL && original.get_type() == Variant::REAL) {
					// Compared as stored in 32 bits, so a value that only
					// went through a round trip is not stored again.
					float a = value;
					float b = original;
					if (Math::abs(a - b) < CMP_EPSILON) {
						continue;
					}
				} else if (_values_equal(value, original)) {
					continue;
				}
			} else if (is_default) {
				continue;
			}
		}

		SceneState::NodeData::Property prop;
		prop.name = t._nm_get_string(name);
		prop.value = t._vm_get_variant(value);
		nd.properties.push_back(prop);
	}
	if (call_out.freed()) {
		REPORT_ERROR("Node '" + String(p_node->get_name()) + "' is not packed: a script freed it while its properties were being read.");
		return ERR_INVALID_DATA;
	}

	List<Node::GroupInfo> groups;
	p_node->get_groups(&groups);
	for (List<Node::GroupInfo>::Element *E = groups.front(); E; E = E->next()) {
		if (!E->get().persistent) {
			continue;
		}
		bool skip = false;
		// A group that any of the describing scenes already gives is not repeated. There is no
		// record for the opposite case, a group the node has left since.
		for (List<PackState>::Element *F = pack_state_stack.front(); F; F = F->next()) {
			if (F->get().state->is_node_in_group(F->get().node, E->get().name)) {
				skip = true;
				break;
			}
		}
		if (!skip) {
			nd.groups.push_back(t._nm_get_string(E->get().name));
		}
	}

	// Owner 0 is the root's record: the root is parsed first into emptied tables and is always
	// saved, so it has index 0.
	nd.owner = (p_node != p_owner && p_node->get_owner() == p_owner) ? 0 : -1;
	// A node an instanced scene already describes is taken from that scene.
	nd.type = pack_state_stack.empty() ? t._nm_get_string(type) : SceneState::TYPE_FROM_INSTANCE;

	// The root always gets a record, as does a node this scene adds itself; a node from an
	// instanced or base scene gets one only when a property or group was changed.
	bool save_node = nd.properties.size() || nd.groups.size() || p_node == p_owner || (p_node->get_owner() == p_owner && owner_instanced);
	int idx = p_parent_idx;
	if (save_node) {
		idx = nodes.size();
		t.node_map[p_node] = idx;
		if (p_parent_idx == SceneState::PARENT_NOT_SAVED) {
			// The parent has no record to point at, so it is named by its path from the root;
			// instancing looks it up after the sub-scene holding it has been made.
			nd.parent = t.path(p_node->get_parent());
		} else {
			nd.parent = p_parent_idx;
		}
		nodes.push_back(nd);
	} else {
		idx = SceneState::PARENT_NOT_SAVED;
	}

	// A child's script (a listing, a read) may free a sibling: one packed
	// already stays as it was read, one not reached yet is passed over. A
	// free of this node frees the child being read too, whose reading then
	// refuses the pack.
	const Vector<Node *> children = p_node->get_children_now();
	for (int i = 0; i < children.size() && !call_out.freed(); i++) {
		if (children[i]->get_parent() != p_node) {
			continue;
		}
		Error err = _parse_node(p_owner, children[i], idx, t);
		if (err) {
			return err;
		}
	}
	return OK;
}

// Whether an instanced or inherited scene already holds this connection, so
// instancing makes it again without this scene storing it.
static bool _connection_already_stored(Node *p_owner, Node *p_node, Node *p_target, const Object::Connection &p_conn, Node *p_common_parent) {
	// Starts at the nearest scene root that holds both ends: the common parent itself if it is the
	// root of an instanced scene or of the one being packed, else its owner. From there it goes
	// outward, asking the packed root for its base scene and the others for the scene they came
	// from.
	Node *nl = p_common_parent;
	if (nl != p_owner && nl->get_filename() == String()) {
		nl = nl->get_owner();
	}
	// Stored between the two nodes as seen from a scene that holds both.
	while (nl) {
		Ref<SceneState> state = nl == p_owner ? nl->get_scene_inherited_state() : nl->get_scene_instance_state();
		if (state.is_valid() && state->has_connection(nl->get_path_to(p_node), p_conn.signal, nl->get_path_to(p_target), p_conn.method)) {
			return true;
		}
		if (nl == p_owner) {
			break;
		}
		nl = nl->get_owner();
	}

	// Stored in a scene the source node came from, between its records.
	for (Node *n = p_node; n; n = n->get_owner()) {
		Ref<SceneState> state;
		if (n == p_owner) {
			state = n->get_scene_inherited_state();
		} else if (n->get_filename() != String()) {
			state = n->get_scene_instance_state();
		}
		if (state.is_valid()) {
			int from_node = state->find_node_by_path(n->get_path_to(p_node));
			int to_node = state->find_node_by_path(n->get_path_to(p_target));
			// This second search compares records by index, following each state's mapping into
			// its base scenes, whereas the one above compares paths.
			if (from_node >= 0 && to_node >= 0 && state->is_connection(from_node, p_conn.signal, to_node, p_conn.method)) {
				return true;
			}
		}
		if (n == p_owner) {
			break;
		}
	}
	return false;
}

// Walks the tree again after _parse_node has given all records their index. A connection is stored
// with the node that emits the signal, so each one is met once.
Error SceneState::_parse_connections(Node *p_owner, Node *p_node, PackTables &t) {
	if (p_node != p_owner && p_node->get_owner() && p_node->get_owner() != p_owner && !p_owner->is_editable_instance(p_node->get_owner())) {
		return OK;
	}

	List<MethodInfo> signals;
	p_node->get_signal_list(&signals);
	// Signals and their connections are sorted so that packing the same tree again gives the same
	// order of records.
	signals.sort();
	for (List<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
		List<Object::Connection> conns;
		p_node->get_signal_connection_list(E->get().name, &conns);
		conns.sort();
		for (List<Object::Connection>::Element *F = conns.front(); F; F = F->next()) {
			const Object::Connection &c = F->get();
			if (!(c.flags & Object::CONNECT_PERSIST)) {
				continue;
			}
			Node *target = Object::cast_to<Node>(c.target);
			// Only connections between nodes can be named in a scene; any other target has no
			// record or path and is passed over.
			if (!target) {
				continue;
			}
			Node *common_parent = target->find_common_parent_with(p_node);
			CONTINUE_IF(!common_parent);

			if (_connection_already_stored(p_owner, p_node, target, c, common_parent)) {
				continue;
			}

			SceneState::ConnectionData cd;
			cd.from = t.ref(p_node);
			cd.to = t.ref(target);
			cd.method = t._nm_get_string(c.method);
			cd.signal = t._nm_get_string(c.signal);
			cd.flags = c.flags;
			for (int i = 0; i < c.binds.size(); i++) {
				cd.binds.push_back(t._vm_get_variant(c.binds[i]));
			}
			connections.push_back(cd);
		}
	}

	for (int i = 0; i < p_node->get_child_count(); i++) {
		Error err = _parse_connections(p_owner, p_node->get_child(i), t);
		if (err) {
			return err;
		}
	}
	return OK;
}

Error SceneState::pack(Node *p_scene) {
	FAIL_NULL_V(p_scene, ERR_INVALID_PARAMETER);

	// The old content goes before the walk, and a failed walk clears again, so after an error from
	// the parsing the state is empty, not half filled. A null scene is refused before this and
	// leaves the state untouched.
	clear();

	Node *scene = p_scene;
	PackTables t;

	if (scene->get_scene_inherited_state().is_valid()) {
		String scene_path = scene->get_scene_inherited_state()->get_path();
		Ref<PackedScene> instance = ResourceLoader::load(scene_path);
		if (instance.is_valid()) {
			// As the first value entered, the base scene gets index 0.
			base_scene_index = t._vm_get_variant(instance);
		}
	}

	Error err = _parse_node(scene, scene, -1, t);
	if (err) {
		clear();
		FAIL_NOW_V(err);
	}
	err = _parse_connections(scene, scene, t);
	if (err) {
		clear();
		FAIL_NOW_V(err);
	}

	FAIL_IF_V(names.resize(t.name_map.size()) != OK, ERR_OUT_OF_MEMORY);
	const StringName *K = nullptr;
	// The maps go from entry to index; this turns them round. Each index below the size occurs
	// exactly once, so no slot is left unset.
	while ((K = t.name_map.next(K))) {
		names.write_proxy[t.name_map[*K]] = *K;
	}

	FAIL_IF_V(variants.resize(t.variant_map.size()) != OK, ERR_OUT_OF_MEMORY);
	const Variant *V = nullptr;
	while ((V = t.variant_map.next(V))) {
		variants.write_proxy[t.variant_map[*V]] = *V;
	}

	FAIL_IF_V(node_paths.resize(t.nodepath_map.size()) != OK, ERR_OUT_OF_MEMORY);
	for (Map<Node *, int>::Element *E = t.nodepath_map.front(); E; E = E->next()) {
		// All paths are taken from the scene's root, which is where instancing resolves them from.
		node_paths.write_proxy[E->get()] = scene->get_path_to(E->key());
	}

	return OK;
}

// Lookups reaching into base scenes.

Ref<SceneState> SceneState::_get_base_scene_state() const {
	Ref<PackedScene> base = get_base_scene();
	if (base.is_valid()) {
		return base->get_state();
	}
	return Ref<SceneState>();
}

int SceneState::find_name(const StringName &p_name) const {
	for (int i = 0; i < names.size(); i++) {
		if (names[i] == p_name) {
			return i;
		}
	}
	return -1;
}

// Searches the mapping backwards, from a record of the base scene to the id used for it here. Ids
// are not negative, so -1 can stand for none.
int SceneState::_find_base_scene_node_remap_key(int p_idx) const {
	for (const Map<int32_t, int32_t>::Element *E = base_scene_node_remap.front(); E; E = E->next()) {
		if (E->value() == p_idx) {
			return E->key();
		}
	}
	return -1;
}

int SceneState::find_node_by_path(const NodePath &p_node) const {
	return _find_node_by_path(p_node, 0);
}

// Finds a record by path, here or in the chain of base scenes. The depth limit ends the search if
// the base scenes form a loop.
int SceneState::_find_node_by_path(const NodePath &p_node, int p_depth) const {
	FAIL_IF_V(p_depth >= MAX_INSTANCE_NESTING, -1);
	Ref<SceneState> base = _get_base_scene_state();

	if (!node_path_lookup.has(p_node)) {
		if (base.is_valid()) {
			int idx = base->_find_node_by_path(p_node, p_depth + 1);
			if (idx >= 0) {
				int rkey = _find_base_scene_node_remap_key(idx);
				if (rkey == -1) {
					// A node known only to the base scene gets an id past this scene's records.
					// With 3 records and 2 mappings so far the new id is 5, and the mapping it
					// adds makes the next one 6, so ids stay distinct. Such an id is good for the
					// property, group and connection lookups below, which follow the mapping, but
					// not for reading a record directly.
					rkey = nodes.size() + base_scene_node_remap.size();
					base_scene_node_remap[rkey] = idx;
				}
				return rkey;
			}
		}
		return -1;
	}

	int nid = node_path_lookup[p_node];
	// A node recorded here may also exist in the base scene; the link lets the lookups fall back
	// to what the base scene stores for it. It is kept after the first search.
	if (base.is_valid() && !base_scene_node_remap.has(nid)) {
		int base_nid = base->_find_node_by_path(p_node, p_depth + 1);
		if (base_nid >= 0) {
			base_scene_node_remap[nid] = base_nid;
		}
	}
	return nid;
}

Variant SceneState::get_property_value(int p_node, const StringName &p_property, bool &found) const {
	return _get_property_value(p_node, p_property, found, 0);
}

// This scene's own value wins and the base scene is asked only when there is none. The found flag
// tells a stored null from no value at all, and it is reset on each level.
Variant SceneState::_get_property_value(int p_node, const StringName &p_property, bool &found, int p_depth) const {
	found = false;
	FAIL_IF_V(p_node < 0, Variant());
	FAIL_IF_V(p_depth >= MAX_INSTANCE_NESTING, Variant());

	if (p_node < nodes.size()) {
		const Vector<NodeData::Property> &props = nodes[p_node].properties;
		for (int i = 0; i < props.size(); i++) {
			int ni = props[i].name;
			if (ni >= 0 && ni < names.size() && names[ni] == p_property) {
				int vi = props[i].value;
				if (vi >= 0 && vi < variants.size()) {
					found = true;
					return variants[vi];
				}
			}
		}
	}

	// Reached both for a record that does not store the property and for an id past the records,
	// which has nothing of its own.
	if (base_scene_node_remap.has(p_node)) {
		Ref<SceneState> base = _get_base_scene_state();
		if (base.is_valid()) {
			return base->_get_property_value(base_scene_node_remap[p_node], p_property, found, p_depth + 1);
		}
	}
	return Variant();
}

bool SceneState::is_node_in_group(int p_node, const StringName &p_group) const {
	return _is_node_in_group(p_node, p_group, 0);
}

// Searched like a property value: this scene's record first, then the base scene's through the
// mapping.
bool SceneState::_is_node_in_group(int p_node, const StringName &p_group, int p_depth) const {
	FAIL_IF_V(p_node < 0, false);
	FAIL_IF_V(p_depth >= MAX_INSTANCE_NESTING, false);

	if (p_node < nodes.size()) {
		const Vector<int32_t> &groups = nodes[p_node].groups;
		for (int i = 0; i < groups.size(); i++) {
			if (groups[i] >= 0 && groups[i] < names.size() && names[groups[i]] == p_group) {
				return true;
			}
		}
	}

	if (base_scene_node_remap.has(p_node)) {
		Ref<SceneState> base = _get_base_scene_state();
		if (base.is_valid()) {
			return base->_is_node_in_group(base_scene_node_remap[p_node], p_group, p_depth + 1);
		}
	}
	return false;
}

bool SceneState::is_connection(int p_node, const StringName &p_signal, int p_to_node, const StringName &p_to_method) const {
	return _is_connection(p_node, p_signal, p_to_node, p_to_method, 0);
}

// Compares ends by record index, so a connection stored here with a path for an end does not
// match; has_connection covers those by comparing paths.
bool SceneState::_is_connection(int p_node, const StringName &p_signal, int p_to_node, const StringName &p_to_method, int p_depth) const {
	FAIL_IF_V(p_node < 0, false);
	FAIL_IF_V(p_to_node < 0, false);
	FAIL_IF_V(p_depth >= MAX_INSTANCE_NESTING, false);

	if (p_node < nodes.size() && p_to_node < nodes.size()) {
		int signal_idx = -1;
		int method_idx = -1;
		for (int i = 0; i < names.size(); i++) {
			if (names[i] == p_signal) {
				signal_idx = i;
			}
			if (names[i] == p_to_method) {
				method_idx = i;
			}
		}
		if (signal_idx >= 0 && method_idx >= 0) {
			for (int i = 0; i < connections.size(); i++) {
				const ConnectionData &c = connections[i];
				if (c.from == p_node && c.to == p_to_node && c.signal == signal_idx && c.method == method_idx) {
					return true;
				}
			}
		}
	}

	// Both ends must be known to the base scene, as a connection can only be stored there between
	// nodes it knows.
	if (base_scene_node_remap.has(p_node) && base_scene_node_remap.has(p_to_node)) {
		Ref<SceneState> base = _get_base_scene_state();
		if (base.is_valid()) {
			return base->_is_connection(base_scene_node_remap[p_node], p_signal, base_scene_node_remap[p_to_node], p_to_method, p_depth + 1);
		}
	}
	return false;
}

// Looks for the connection by path in this state and then in each base scene in turn. Paths need
// no mapping between the scenes, since a base scene's root is also the root of the one inheriting
// it.
bool SceneState::has_connection(const NodePath &p_node_from, const StringName &p_signal, const NodePath &p_node_to, const StringName &p_method) const {
	Ref<SceneState> ss(const_cast<SceneState *>(this));
	// Bounded like the other lookups, so base scenes that lead back to each other end the search
	// with false.
	for (int depth = 0; ss.is_valid() && depth < MAX_INSTANCE_NESTING; depth++) {
		for (int i = 0; i < ss->connections.size(); i++) {
			const ConnectionData &c = ss->connections[i];
			if (c.signal < 0 || c.signal >= ss->names.size() || c.method < 0 || c.method >= ss->names.size()) {
				continue;
			}
			if (ss->names[c.signal] != p_signal || ss->names[c.method] != p_method) {
				continue;
			}
			if (_ref_path(ss.ptr(), c.from, ss->node_paths) == p_node_from && _ref_path(ss.ptr(), c.to, ss->node_paths) == p_node_to) {
				return true;
			}
		}
		ss = ss->_get_base_scene_state();
	}
	return false;
}
