#pragma once

#include "core/list.h"
#include "core/map.h"
#include "core/math/vector2.h"
#include "core/set.h"
#include "core/string_builder.h"
#include "scene/resources/shader.h"
// Default-texture records hold textures by reference.
#include "scene/resources/texture.h"

class VisualShaderNode;
class VisualShaderNodeUniform;

// A shader whose text is written from three node graphs (vertex, fragment,
// light) instead of by hand. Edits mark the text out of date and queue one
// deferred rewrite; the shader base rewrites before it answers for its code,
// handle or parameters, so a shader used before the queue runs is current.
//
// Graphs are kept free of loops: a connection that would close one is
// refused, and the writer keeps the nodes on its current path so that a
// loop it meets anyway ends the write with a report instead of recursing.
class VisualShader : public Shader {
	TDCLASS(VisualShader, Shader);

public:
	enum Type : int {
		TYPE_VERTEX,
		TYPE_FRAGMENT,
		TYPE_LIGHT,
		TYPE_MAX
	};

	struct Connection {
		int from_node = 0;
		int from_port = 0;
		int to_node = 0;
		int to_port = 0;
	};

	struct DefaultTextureParam {
		StringName name;
		Ref<Texture> param;
	};

	enum {
		NODE_ID_INVALID = -1,
		NODE_ID_OUTPUT = 0,
	};

	// Ids stay below this so that one above the largest is still an int.
	static const int NODE_ID_LIMIT = 0x7FFFFFFF;
	// The writer walks a chain of sources on a stack of its own; a chain this
	// long fails with a report (sooner in the small-limits build, so that
	// tests reach the edge quickly).
#ifndef TANDU_SMALL_LIMITS
	static const int WRITE_DEPTH_MAX = 4096;
#else
	static const int WRITE_DEPTH_MAX = 512;
#endif
	// A stored list of connections that closes loops (saved graphs close
	// none) is searched again for each connection that closes one; past
	// this many the rest of the list is dropped with one report.
	static const int MAX_STORED_LOOPS = 16;

	// One unsigned 64-bit key per input port: the node in the low half, the
	// port in the high half.
	union ConnectionKey {
		struct {
			uint64_t node : 32;
			uint64_t port : 32;
		};
		uint64_t key;
		bool operator<(const ConnectionKey &p_key) const { return key < p_key.key; }
	};

private:
	struct Node {
		Ref<VisualShaderNode> node;
		Vector2 position;
		// The graph's index: the connections that leave this node, with
		// the node each one feeds (map elements stay put until erased, and
		// an erase makes the index stale), and the loop walk that last
		// reached this node.
		struct Feed {
			const Node *to;
			int to_node;
			int from_port;
			int to_port;
		};
		mutable Vector<Feed> feeds;
		mutable uint32_t walk = 0;
		// The write that wrote this node, and the one whose current path
		// holds it.
		mutable uint32_t written = 0;
		mutable uint32_t on_path = 0;
		// Its output variable names, as the write that wrote it named them.
		mutable Vector<String> output_names;
	};

	// Connections ordered by their four fields, for the index's set.
	struct ConnectionOrder {
		bool operator()(const Connection &p_a, const Connection &p_b) const {
			if (p_a.from_node != p_b.from_node) {
				return p_a.from_node < p_b.from_node;
			}
			if (p_a.from_port != p_b.from_port) {
				return p_a.from_port < p_b.from_port;
			}
			if (p_a.to_node != p_b.to_node) {
				return p_a.to_node < p_b.to_node;
			}
			return p_a.to_port < p_b.to_port;
		}
	};

	struct Graph {
		Map<int, Node> nodes;
		// In the order made: the stored form and the writer (of two into
		// one port, the later counts) depend on it.
		List<Connection> connections;
		// The index is rebuilt from the list when an edit other than an
		// append has made it stale. Besides the feeds it holds every
		// connection in a set, so that checking a new one against those
		// made is a look-up: a walk of the source's feeds made a fan of n
		// connections from one port cost n^2.
		mutable Set<Connection, ConnectionOrder> connection_set;
		mutable bool outgoing_dirty = true;
		mutable uint32_t walks = 0;
		mutable Vector<const Node *> walk_stack;
	} graph[TYPE_MAX];

	// Every node object of the three graphs, outputs included, so that
	// refusing one already held is a look-up, not a walk of every graph
	// (which made adding n nodes cost n^2).
	Set<const VisualShaderNode *> held_nodes;

	// The uniform names in use, with how many uniforms hold each, and the
	// name each held uniform is counted under. Per base name (a name less
	// its trailing digits), a suffix below which every numbered name
	// (base2, base3 ...) is taken: n uniforms of one wished name cost n
	// look-ups each, not a walk of every node per suffix tried.
	Map<const VisualShaderNodeUniform *, String> uniform_names;
	Map<String, int> uniform_name_uses;
	mutable Map<String, int> uniform_suffix_floor;
	// Work done, for the tests that bound it: nodes the loop checks took,
	// and names the uniform naming looked up.
	mutable uint64_t loop_check_visits = 0;
	mutable uint64_t uniform_name_lookups = 0;
	void _hold_uniform_name(const Ref<VisualShaderNodeUniform> &p_uniform);
	void _release_uniform_name(const Ref<VisualShaderNodeUniform> &p_uniform);
	bool _uniform_name_taken(const String &p_name, const Ref<VisualShaderNodeUniform> &p_uniform) const;

	Mode shader_mode = MODE_SPATIAL;
	Vector2 graph_offset;
	Map<String, int> modes;
	Set<StringName> flags;

	mutable bool dirty = true;

	struct RenderModeEnums {
		Shader::Mode mode;
		const char *string;
	};
	static const RenderModeEnums render_mode_enums[];

	// Whether p_to already feeds p_from, so that p_from -> p_to would close
	// a loop (a node feeding itself included).
	bool _closes_loop(const Graph *g, int p_from_node, int p_to_node) const;
	static void _refresh_index(const Graph *g);
	// Whether the graph holds a loop: one topological pass over the index.
	bool _holds_loop(const Graph *g) const;
	Error _connect(Type p_type, int p_from_node, int p_from_port, int p_to_node, int p_to_port, bool p_check_loop);
	// Makes a stored list of connections (four ints each) as connect_nodes
	// would make them one by one, with one loop check for the whole list.
	void _connect_stored(Type p_type, const Vector<int> &p_connections);
	void _mark_outgoing_stale(Type p_type) { graph[p_type].outgoing_dirty = true; }
	bool _holds_node(const Ref<VisualShaderNode> &p_node) const;

	// One pass of the writer over a graph: its number, which marks the
	// nodes it has written and those on its path, and the path's depth.
	struct WritePass {
		uint32_t pass = 0;
		int depth = 0;
	};
	mutable uint32_t write_passes = 0;
	WritePass _begin_write(Type p_type) const;

	// The connection that ends at each input port, sorted by key for a
	// binary search; of two into one port the one made last.
	struct InputConnection {
		uint64_t key;
		uint32_t order;
		const Connection *connection;
		bool operator<(const InputConnection &p_other) const { return key != p_other.key ? key < p_other.key : order < p_other.order; }
	};
	struct InputConnections {
		Vector<InputConnection> sorted;
		const Connection *find(int p_node, int p_port) const;
	};

	Error _write_node(Type p_type, StringBuilder &r_global, StringBuilder &r_code, Vector<DefaultTextureParam> &r_def_tex_params, const InputConnections &p_input_connections, int p_node, WritePass &r_pass, bool p_for_preview) const;
	// One node's text, its sources written already.
	Error _write_node_text(Type p_type, StringBuilder &r_global, StringBuilder &r_code, Vector<DefaultTextureParam> &r_def_tex_params, const InputConnections &p_input_connections, int p_node, const Node &p_gnode, WritePass &r_pass, bool p_for_preview) const;
	static void _input_connections(const Graph *g, InputConnections &r_map);

	void _input_type_changed(Type p_type, int p_id);
	void _uniform_name_changed(Type p_type, int p_id);

protected:
	static void _bind_methods();
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

public:
	Array _get_node_connections(Type p_type) const;
	uint64_t get_loop_check_visits() const { return loop_check_visits; }
	uint64_t get_uniform_name_lookups() const { return uniform_name_lookups; }

	void add_node(Type p_type, const Ref<VisualShaderNode> &p_node, const Vector2 &p_position, int p_id);
	void set_node_position(Type p_type, int p_id, const Vector2 &p_position);
	Vector2 get_node_position(Type p_type, int p_id) const;
	Ref<VisualShaderNode> get_node(Type p_type, int p_id) const;
	Vector<int> get_node_list(Type p_type) const;
	int get_valid_node_id(Type p_type) const;
	int find_node_id(Type p_type, const Ref<VisualShaderNode> &p_node) const;
	void remove_node(Type p_type, int p_id);

	bool is_node_connection(Type p_type, int p_from_node, int p_from_port, int p_to_node, int p_to_port) const;
	bool can_connect_nodes(Type p_type, int p_from_node, int p_from_port, int p_to_node, int p_to_port) const;
	Error connect_nodes(Type p_type, int p_from_node, int p_from_port, int p_to_node, int p_to_port);
	void disconnect_nodes(Type p_type, int p_from_node, int p_from_port, int p_to_node, int p_to_port);
	void get_node_connections(Type p_type, List<Connection> *r_connections) const;

	void set_mode(Mode p_mode);
	Mode get_mode() const override { return shader_mode; }
	bool is_text_shader() const override { return false; }

	void set_graph_offset(const Vector2 &p_offset) { graph_offset = p_offset; }
	Vector2 get_graph_offset() const { return graph_offset; }

	void _queue_update();
	void _update_shader() const override;

	String generate_preview_shader(Type p_type, int p_node, int p_port, Vector<DefaultTextureParam> &r_default_tex_params) const;
	String validate_uniform_name(const String &p_name, const Ref<VisualShaderNodeUniform> &p_uniform) const;

	// Fixed-point text of a number with the given decimals, whatever the
	// process's numeric locale: generated shaders always use a point.
	static String number_text(double p_value, int p_decimals);

	VisualShader();
	~VisualShader();
};

// A node of a visual shader graph: typed ports, the code that computes its
// outputs from its inputs, optional globals and default textures, and a
// default value per input port for when nothing is connected to it.
class VisualShaderNode : public Resource {
	TDCLASS(VisualShaderNode, Resource);

	int port_preview = -1;
	Map<int, Variant> default_input_values;

protected:
	static void _bind_methods();

public:
	enum PortType {
		PORT_TYPE_SCALAR,
		PORT_TYPE_VECTOR,
		PORT_TYPE_TRANSFORM,
	};

	virtual String get_caption() const = 0;

	virtual int get_input_port_count() const = 0;
	virtual PortType get_input_port_type(int p_port) const = 0;
	virtual String get_input_port_name(int p_port) const = 0;

	virtual int get_output_port_count() const = 0;
	virtual PortType get_output_port_type(int p_port) const = 0;
	virtual String get_output_port_name(int p_port) const = 0;

	virtual bool is_port_separator(int p_index) const { return false; }
	virtual Vector<StringName> get_editable_properties() const { return Vector<StringName>(); }
	virtual Vector<VisualShader::DefaultTextureParam> get_default_texture_parameters(VisualShader::Type p_type, int p_id) const;
	virtual String generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const { return String(); }
	// p_input_vars and p_output_vars hold one entry per input and output
	// port; the result assigns every output.
	virtual String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview = false) const = 0;
	virtual String get_warning(Shader::Mode p_mode, VisualShader::Type p_type) const { return String(); }

	void set_output_port_for_preview(int p_index) { port_preview = p_index; }
	int get_output_port_for_preview() const { return port_preview; }

	// A number, vector or transform with a non-finite part is refused (no
	// shader text can hold it), and so is a value of another kind than the
	// port's, nil included.
	void set_input_port_default_value(int p_port, const Variant &p_value);
	Variant get_input_port_default_value(int p_port) const;

	void _set_default_input_values(const Array &p_values);
	Array _get_default_input_values() const;

	// Whether a value may serve as a port default or constant.
	static bool is_finite_value(const Variant &p_value);
	bool _default_refused(int p_port, const Variant &p_value) const;
};

// Reads one built-in variable of the shader mode and graph it sits in.
class VisualShaderNodeInput : public VisualShaderNode {
	TDCLASS(VisualShaderNodeInput, VisualShaderNode);

	friend class VisualShader;
	VisualShader::Type shader_type = VisualShader::TYPE_MAX;
	Shader::Mode shader_mode = Shader::Mode(3);

	String input_name = "[None]";

public:
	// One row per built-in variable; a row of mode 3 ends each table.
	struct Port {
		Shader::Mode mode;
		VisualShader::Type shader_type;
		PortType type;
		const char *name;
		const char *string;
	};

	static const Port ports[];
	static const Port preview_ports[];

protected:
	static void _bind_methods();
	void _validate_property(PropertyInfo &r_property) const override;

public:
	int get_input_port_count() const override { return 0; }
	PortType get_input_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_input_port_name(int p_port) const override { return String(); }

	int get_output_port_count() const override { return 1; }
	PortType get_output_port_type(int p_port) const override { return get_input_type_by_name(input_name); }
	String get_output_port_name(int p_port) const override { return String(); }

	String get_caption() const override { return String(); }

	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview = false) const override;

	void set_input_name(const String &p_name);
	String get_input_name() const { return input_name; }

	int get_input_index_count() const;
	PortType get_input_index_type(int p_index) const;
	String get_input_index_name(int p_index) const;
	PortType get_input_type_by_name(const String &p_name) const;

	Vector<StringName> get_editable_properties() const override;

	void set_shader_type(VisualShader::Type p_type) { shader_type = p_type; }
	void set_shader_mode(Shader::Mode p_mode) { shader_mode = p_mode; }
};

// Node 0 of every graph: its inputs are the shader outputs of the mode and
// graph, and its code assigns what is connected to them.
class VisualShaderNodeOutput : public VisualShaderNode {
	TDCLASS(VisualShaderNodeOutput, VisualShaderNode);

public:
	friend class VisualShader;
	VisualShader::Type shader_type = VisualShader::TYPE_MAX;
	Shader::Mode shader_mode = Shader::Mode(3);

	struct Port {
		Shader::Mode mode;
		VisualShader::Type shader_type;
		PortType type;
		const char *name;
		const char *string;
	};

	static const Port ports[];

	int get_input_port_count() const override;
	PortType get_input_port_type(int p_port) const override;
	String get_input_port_name(int p_port) const override;

	int get_output_port_count() const override { return 0; }
	PortType get_output_port_type(int p_port) const override { return PORT_TYPE_SCALAR; }
	String get_output_port_name(int p_port) const override { return String(); }

	bool is_port_separator(int p_index) const override;

	String get_caption() const override { return String(); }

	String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview = false) const override;
};

// The base of the nodes that bring a material's value into the graph under
// a uniform name, valid and unique across the shader's three graphs.
class VisualShaderNodeUniform : public VisualShaderNode {
	TDCLASS(VisualShaderNodeUniform, VisualShaderNode);

	String uniform_name;

protected:
	static void _bind_methods();

public:
	void set_uniform_name(const String &p_name);
	String get_uniform_name() const { return uniform_name; }
};
