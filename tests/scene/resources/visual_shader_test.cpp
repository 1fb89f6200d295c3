// Visual shader graphs: node defaults and their stored form, the graph's
// editing rules (ids, connections, loops, modes), its stored properties,
// the text it writes, the input and output tables and uniform names.

#include "scene/resources/visual_shader.h"

#include "core/message_queue.h"
#include "core/os/thread.h"
#include "scene/resources/visual_shader_nodes.h"
#include "servers/visual/shader_language.h"
#include "servers/visual/shader_types.h"
#include "../scene_test_util.h"
#include "scene/resources/resource_format_text.h"
#include "visual_shader_cases.h"
#include "support/project_dir_scope.h"
#include "support/recording_visual_server.h"
#include "support/shell_command.h"
#include "support/test_support.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

using namespace tandu_test;

namespace visual_shader_test {

// Counts the "changed" signals of a resource.
class VisualShaderChangeCounter : public Object {
	TDCLASS(VisualShaderChangeCounter, Object);

public:
	int changed = 0;
	int type_changed = 0;
	std::vector<std::string> order;
	void on_changed() {
		changed++;
		order.push_back("changed");
	}
	void on_type_changed() {
		type_changed++;
		order.push_back("input_type_changed");
	}
	static void _bind_methods() {
		ClassDB::bind_method("on_changed", &VisualShaderChangeCounter::on_changed);
		ClassDB::bind_method("on_type_changed", &VisualShaderChangeCounter::on_type_changed);
	}
};

class VisualShaderTest : public SceneTest {
protected:
	RecordingVisualServer server;
	ShaderTypes *types = nullptr;

	void SetUp() override {
		SceneTest::SetUp();
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
		if (!ClassDB::class_exists("VisualShaderChangeCounter")) {
			ClassDB::register_class<VisualShaderChangeCounter>();
		}
	}
	void TearDown() override {
		SceneTest::TearDown();
		if (types) {
			memdelete(types);
		}
	}

	// How many "_update_shader" calls the queue holds for the shader: the
	// queue runs them, and each one installs the text once.
	int regenerations(const Ref<VisualShader> &p_shader) {
		server.clear_calls();
		MessageQueue::get_singleton()->flush();
		return int(server.count_calls("shader_set_code"));
	}
};

Vector<int> vs_ints(std::initializer_list<int> p_values) {
	Vector<int> v;
	for (int i : p_values) {
		v.push_back(i);
	}
	return v;
}

std::vector<int> vs_list(const Vector<int> &p_values) {
	std::vector<int> v;
	for (int i = 0; i < p_values.size(); i++) {
		v.push_back(p_values[i]);
	}
	return v;
}

Array vs_array(std::initializer_list<Variant> p_values) {
	Array a;
	for (const Variant &v : p_values) {
		a.push_back(v);
	}
	return a;
}

Variant vs_node(VisualShaderNode *p_node) {
	return Variant(Ref<VisualShaderNode>(p_node));
}

bool vs_same(const Array &p_a, const Array &p_b) {
	if (p_a.size() != p_b.size()) {
		return false;
	}
	for (int i = 0; i < p_a.size(); i++) {
		if (p_a[i] != p_b[i] || p_a[i].get_type() != p_b[i].get_type()) {
			return false;
		}
	}
	return true;
}

// The fragment part of a text: from "\nvoid fragment() {" to its "}\n".
String fragment_of(const String &p_code) {
	const int from = p_code.find("\nvoid fragment() {");
	const int to = p_code.find("}\n", from);
	return p_code.substr(from, to + 2 - from);
}

// The shading language's verdict on a text, by the text's own mode.
String compile_error(const String &p_code, Shader::Mode p_mode) {
	ShaderLanguage sl;
	const ShaderTypes *types = ShaderTypes::get_singleton();
	const DodazoRuzudu::ShaderMode mode = DodazoRuzudu::ShaderMode(p_mode);
	const Error err = sl.compile(p_code, types->get_functions(mode), types->get_modes(mode), types->get_types());
	if (err == OK) {
		return String();
	}
	return itos(sl.get_error_line()) + ": " + sl.get_error_text();
}

TEST_F(VisualShaderTest, NodeDefaultsAndTheirStoredForm) {
	Ref<VisualShaderNodeScalarInterp> node = memnew(VisualShaderNodeScalarInterp);
	Ref<VisualShaderNodeInput> input = memnew(VisualShaderNodeInput);
	EXPECT_EQ(input->get_output_port_for_preview(), -1);
	EXPECT_EQ(input->get_input_port_default_value(0).get_type(), Variant::NIL);

	VisualShaderChangeCounter counter;
	node->connect("changed", &counter, "on_changed");

	// An odd count stores nothing, and still tells once.
	node->_set_default_input_values(vs_array({ 0, 1.0, 1 }));
	EXPECT_EQ(counter.changed, 1);
	EXPECT_EQ(node->get_input_port_default_value(0), Variant(0.0));

	// Pairs apply from the front; a later pair for a port wins; untouched
	// ports keep their values; a port past the count takes any value.
	node->_set_default_input_values(vs_array({ 0, 2.0, 0, 3.0, 7, Vector3(1, 2, 3) }));
	EXPECT_EQ(counter.changed, 2);
	EXPECT_EQ(node->get_input_port_default_value(0), Variant(3.0));
	EXPECT_EQ(node->get_input_port_default_value(1), Variant(0.0));
	EXPECT_EQ(node->get_input_port_default_value(7), Variant(Vector3(1, 2, 3)));

	Ref<VisualShaderNodeScalarInterp> copy = memnew(VisualShaderNodeScalarInterp);
	copy->_set_default_input_values(node->_get_default_input_values());
	EXPECT_TRUE(vs_same(copy->_get_default_input_values(), node->_get_default_input_values()));
	EXPECT_TRUE(vs_same(node->_get_default_input_values(), vs_array({ 0, 3.0, 1, 0.0, 2, 0.0, 7, Vector3(1, 2, 3) })));

	// No text can hold a non-finite number, and a port takes only values of
	// its kind: refused, the old value stays.
	const double inf = INFINITY;
	const Variant bad[] = { NAN, inf, Vector3(0, 1, 0), Transform(), Variant(), "1.0" };
	for (const Variant &v : bad) {
		EXPECT_REPORT(node->set_input_port_default_value(0, v), "Condition ' _default_refused(p_port, p_value) ' is true.");
		EXPECT_EQ(node->get_input_port_default_value(0), Variant(3.0));
	}
	EXPECT_REPORT(node->set_input_port_default_value(9, Vector3(NAN, 0, 0)), "Condition ' _default_refused(p_port, p_value) ' is true.");
	{
		ReportCapture capture;
		node->_set_default_input_values(vs_array({ 1, NAN, 2, Vector3(), 0, 4 }));
		EXPECT_EQ(capture.reports.size(), 2u);
		EXPECT_EQ(node->get_input_port_default_value(1), Variant(0.0));
		EXPECT_EQ(node->get_input_port_default_value(0), Variant(4));
	}
}

TEST_F(VisualShaderTest, NewShaderHasItsOutputNodes) {
	Ref<VisualShader> vs = memnew(VisualShader);
	for (int t = 0; t < VisualShader::TYPE_MAX; t++) {
		const VisualShader::Type type = VisualShader::Type(t);
		EXPECT_EQ(vs_list(vs->get_node_list(type)), std::vector<int>({ 0 }));
		EXPECT_EQ(vs->get_node_position(type, 0), Vector2(400, 150));
		EXPECT_EQ(vs->get_valid_node_id(type), 2);
		Ref<VisualShaderNodeOutput> out = vs->get_node(type, 0);
		ASSERT_TRUE(out.is_valid());
		EXPECT_EQ(out->shader_type, type);
	}
	EXPECT_EQ(vs->get_mode(), Shader::MODE_SPATIAL);
	EXPECT_FALSE(vs->is_text_shader());
	// Not a text shader: the "shader" file saver leaves it to the resource formats.
	Ref<ResourceFormatSaverShader> shader_saver = memnew(ResourceFormatSaverShader);
	List<String> extensions;
	shader_saver->get_recognized_extensions(vs, &extensions);
	EXPECT_EQ(extensions.size(), 0);
	EXPECT_FALSE(shader_saver->recognize(vs));
	EXPECT_TRUE(ClassDB::can_instance("VisualShader"));
	EXPECT_FALSE(ClassDB::can_instance("VisualShaderNode"));
	EXPECT_FALSE(ClassDB::can_instance("VisualShaderNodeOutput"));
	EXPECT_FALSE(ClassDB::can_instance("VisualShaderNodeUniform"));
	EXPECT_EQ(ClassDB::get_integer_constant("VisualShader", "NODE_ID_INVALID"), -1);
	EXPECT_EQ(ClassDB::get_integer_constant("VisualShader", "TYPE_MAX"), 3);
	EXPECT_REPORT(EXPECT_EQ(vs->get_valid_node_id(VisualShader::Type(3)), -1), "Index p_type=3 out of size (TYPE_MAX=3)");
	EXPECT_REPORT(EXPECT_EQ(vs->connect_nodes(VisualShader::Type(-1), 0, 0, 0, 0), ERR_CANT_CONNECT), "Index p_type=-1 out of size (TYPE_MAX=3)");
}

TEST_F(VisualShaderTest, NodeIdsAndRemoval) {
	Ref<VisualShader> vs = memnew(VisualShader);
	const VisualShader::Type F = VisualShader::TYPE_FRAGMENT;
	Ref<VisualShaderNodeScalarConstant> c = memnew(VisualShaderNodeScalarConstant);
	EXPECT_REPORT(vs->add_node(F, Ref<VisualShaderNode>(), Vector2(), 2), "Condition ' p_node.is_null() ' is true.");
	EXPECT_REPORT(vs->add_node(F, c, Vector2(), 1), "Condition ' p_id < 2 ' is true.");
	EXPECT_REPORT(vs->add_node(F, c, Vector2(), VisualShader::NODE_ID_LIMIT), "Condition ' p_id >= NODE_ID_LIMIT ' is true.");
	vs->add_node(F, c, Vector2(3, 4), 7);
	EXPECT_REPORT(vs->add_node(F, memnew(VisualShaderNodeScalarConstant), Vector2(), 7), "Condition ' g->nodes.has(p_id) ' is true.");
	EXPECT_EQ(vs->get_valid_node_id(F), 8);
	EXPECT_EQ(vs->get_valid_node_id(VisualShader::TYPE_VERTEX), 2);
	EXPECT_EQ(vs->find_node_id(F, c), 7);
	EXPECT_EQ(vs->find_node_id(VisualShader::TYPE_LIGHT, c), VisualShader::NODE_ID_INVALID);
	EXPECT_EQ(vs->get_node_position(F, 7), Vector2(3, 4));
	EXPECT_REPORT(vs->get_node(F, 9), "Condition ' !g->nodes.has(p_id) ' is true. returned: Ref<VisualShaderNode>()");
	EXPECT_REPORT(vs->set_node_position(F, 9, Vector2()), "Condition ' !g->nodes.has(p_id) ' is true.");

	EXPECT_REPORT(vs->remove_node(F, 0), "Condition ' p_id < 2 ' is true.");
	EXPECT_TRUE(vs->get_node(F, 0).is_valid());
	// Writing a node to node 0's property is refused; its position moves it.
	EXPECT_REPORT(vs->set("nodes/fragment/0/node", Variant(Ref<VisualShaderNode>(c))), "Condition ' p_id < 2 ' is true.");
	vs->set("nodes/fragment/0/position", Vector2(5, 6));
	EXPECT_EQ(vs->get_node_position(F, 0), Vector2(5, 6));

	// Removing a node takes its connections and nothing else.
	Ref<VisualShaderNodeScalarConstant> d = memnew(VisualShaderNodeScalarConstant);
	vs->add_node(F, d, Vector2(), 8);
	ASSERT_EQ(vs->connect_nodes(F, 7, 0, 0, 1), OK);
	ASSERT_EQ(vs->connect_nodes(F, 8, 0, 0, 2), OK);
	vs->remove_node(F, 7);
	List<VisualShader::Connection> conns;
	vs->get_node_connections(F, &conns);
	ASSERT_EQ(conns.size(), 1);
	EXPECT_EQ(conns[0].from_node, 8);
	EXPECT_FALSE(c->is_connected("changed", vs.ptr(), "_queue_update"));
	EXPECT_TRUE(d->is_connected("changed", vs.ptr(), "_queue_update"));
}

TEST_F(VisualShaderTest, ConnectionRules) {
	Ref<VisualShader> vs = memnew(VisualShader);
	const VisualShader::Type F = VisualShader::TYPE_FRAGMENT;
	vs->add_node(F, memnew(VisualShaderNodeScalarConstant), Vector2(), 2);
	vs->add_node(F, memnew(VisualShaderNodeVec3Constant), Vector2(), 3);
	vs->add_node(F, memnew(VisualShaderNodeTransformConstant), Vector2(), 4);
	vs->add_node(F, memnew(VisualShaderNodeVectorOp), Vector2(), 5);
	vs->add_node(F, memnew(VisualShaderNodeScalarOp), Vector2(), 6);
	vs->add_node(F, memnew(VisualShaderNodeTransformDecompose), Vector2(), 7);

	struct Case {
		int from_node, from_port, to_node, to_port;
		Error result;
		const char *report;
	} cases[] = {
		{ 3, 0, 6, 0, OK, nullptr }, // vector into scalar
		{ 2, 0, 5, 0, OK, nullptr }, // scalar into vector
		{ 4, 0, 7, 0, OK, nullptr }, // transform into transform
		{ 4, 0, 5, 1, ERR_INVALID_PARAMETER, "Method/Function Failed, returning: ERR_INVALID_PARAMETER" },
		{ 3, 0, 7, 0, ERR_INVALID_PARAMETER, "Method/Function Failed, returning: ERR_INVALID_PARAMETER" },
		{ 3, 0, 6, 0, ERR_ALREADY_EXISTS, "Method/Function Failed, returning: ERR_ALREADY_EXISTS" },
		{ 2, 0, 6, 0, OK, nullptr }, // a second source into one port
		{ 9, 0, 6, 0, ERR_INVALID_PARAMETER, "Condition ' !g->nodes.has(p_from_node) ' is true. returned: ERR_INVALID_PARAMETER" },
		{ 2, 1, 6, 0, ERR_INVALID_PARAMETER, "Index p_from_port=1 out of size (g->nodes[p_from_node].node->get_output_port_count()=1)" },
		{ 2, -1, 6, 0, ERR_INVALID_PARAMETER, "Index p_from_port=-1 out of size (g->nodes[p_from_node].node->get_output_port_count()=1)" },
		{ 2, 0, 9, 0, ERR_INVALID_PARAMETER, "Condition ' !g->nodes.has(p_to_node) ' is true. returned: ERR_INVALID_PARAMETER" },
		{ 2, 0, 6, 2, ERR_INVALID_PARAMETER, "Index p_to_port=2 out of size (g->nodes[p_to_node].node->get_input_port_count()=2)" },
		{ 6, 0, 0, 1, OK, nullptr }, // into the spatial fragment output "alpha"
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.from_node << ":" << c.from_port << " -> " << c.to_node << ":" << c.to_port);
		EXPECT_EQ(vs->can_connect_nodes(F, c.from_node, c.from_port, c.to_node, c.to_port), c.result == OK);
		ReportCapture capture;
		EXPECT_EQ(vs->connect_nodes(F, c.from_node, c.from_port, c.to_node, c.to_port), c.result);
		EXPECT_EQ(capture.messages(), c.report ? std::vector<std::string>{ c.report } : std::vector<std::string>{});
	}
	EXPECT_TRUE(vs->is_node_connection(F, 2, 0, 6, 0));
	// Of two sources into one port the writer takes the one made last.
	EXPECT_NE(vs->get_code().find("\tn_out6p0 = n_out2p0 + n_in6p1;\n"), -1);
	const Array stored = vs->_get_node_connections(F);
	ASSERT_EQ(stored.size(), 5);
	const Dictionary first = stored[0];
	EXPECT_EQ(int(first["from_node"]), 3);
	EXPECT_EQ(int(first["to_port"]), 0);

	// Disconnecting what is not there changes nothing and queues nothing.
	vs->get_code();
	vs->disconnect_nodes(F, 2, 0, 6, 1);
	EXPECT_EQ(regenerations(vs), 0);
	vs->disconnect_nodes(F, 2, 0, 6, 0);
	EXPECT_EQ(regenerations(vs), 1);
	EXPECT_FALSE(vs->is_node_connection(F, 2, 0, 6, 0));
}

// One output port feeding thousands of inputs: every connection is found,
// refused a second time and can be taken away again, and the stored list
// keeps the order the connections were made in, through a save and a load.
TEST_F(VisualShaderTest, AFanOfConnectionsFromOnePortKeepsItsRulesAndOrder) {
	Ref<VisualShader> vs = memnew(VisualShader);
	const VisualShader::Type F = VisualShader::TYPE_FRAGMENT;
	const int fan = 2000;
	vs->add_node(F, memnew(VisualShaderNodeScalarConstant), Vector2(), 2);
	for (int i = 0; i < fan; i++) {
		vs->add_node(F, memnew(VisualShaderNodeScalarOp), Vector2(), 3 + i);
	}
	// What the list should hold: from node, from port, to node, to port.
	std::vector<std::vector<int>> made;
	auto connect = [&](int p_to, int p_port) {
		ASSERT_EQ(vs->connect_nodes(F, 2, 0, p_to, p_port), OK) << p_to << ":" << p_port;
		made.push_back({ 2, 0, p_to, p_port });
	};
	// Both inputs of each, the second one first on every other node.
	for (int i = 0; i < fan; i++) {
		connect(3 + i, i % 2);
		connect(3 + i, 1 - i % 2);
	}
	for (int i = 0; i < fan; i++) {
		for (int port = 0; port < 2; port++) {
			ASSERT_TRUE(vs->is_node_connection(F, 2, 0, 3 + i, port)) << i;
			ASSERT_FALSE(vs->can_connect_nodes(F, 2, 0, 3 + i, port)) << i;
		}
	}
	EXPECT_REPORT(EXPECT_EQ(vs->connect_nodes(F, 2, 0, 3 + fan / 2, 1), ERR_ALREADY_EXISTS), "Method/Function Failed, returning: ERR_ALREADY_EXISTS");
	struct Absent {
		int from_node, from_port, to_node, to_port;
	} absent[] = {
		{ 3, 0, 4, 0 }, // between two fed nodes
		{ 2, 0, 3 + fan, 0 }, // past the last node
		{ 2, 0, 3, 2 }, // a port the node lacks
		{ 2, 1, 3, 0 }, // from a port the source lacks
		{ 2, 0, 0, 1 }, // into the output, not made
	};
	for (const Absent &a : absent) {
		EXPECT_FALSE(vs->is_node_connection(F, a.from_node, a.from_port, a.to_node, a.to_port)) << a.to_node << ":" << a.to_port;
	}

	// Taken away one by one and with a node: no longer found, and made
	// again at the end of the list.
	vs->disconnect_nodes(F, 2, 0, 8, 1);
	EXPECT_FALSE(vs->is_node_connection(F, 2, 0, 8, 1));
	EXPECT_TRUE(vs->is_node_connection(F, 2, 0, 8, 0));
	EXPECT_TRUE(vs->can_connect_nodes(F, 2, 0, 8, 1));
	const Ref<VisualShaderNode> removed = vs->get_node(F, 10);
	vs->remove_node(F, 10);
	EXPECT_FALSE(vs->is_node_connection(F, 2, 0, 10, 0));
	EXPECT_FALSE(vs->is_node_connection(F, 2, 0, 10, 1));
	// A node object is held in one place at most, the outputs included; a
	// removed one may come back.
	EXPECT_REPORT(vs->add_node(F, vs->get_node(F, 5), Vector2(), 3 + fan), "Condition ' _holds_node(p_node) ' is true.");
	EXPECT_REPORT(vs->add_node(VisualShader::TYPE_LIGHT, vs->get_node(F, 0), Vector2(), 2), "Condition ' _holds_node(p_node) ' is true.");
	EXPECT_NO_REPORT(vs->add_node(VisualShader::TYPE_LIGHT, removed, Vector2(), 2));
	EXPECT_EQ(vs->find_node_id(VisualShader::TYPE_LIGHT, removed), 2);
	for (auto it = made.begin(); it != made.end();) {
		const bool gone = (*it)[2] == 10 || ((*it)[2] == 8 && (*it)[3] == 1);
		it = gone ? made.erase(it) : it + 1;
	}
	connect(8, 1);
	EXPECT_TRUE(vs->is_node_connection(F, 2, 0, 8, 1));
	EXPECT_REPORT(EXPECT_EQ(vs->connect_nodes(F, 2, 0, 8, 1), ERR_ALREADY_EXISTS), "Method/Function Failed, returning: ERR_ALREADY_EXISTS");

	std::vector<int> expected;
	for (const std::vector<int> &c : made) {
		expected.insert(expected.end(), c.begin(), c.end());
	}
	const PoolVector<int> stored = vs->get("nodes/fragment/connections");
	std::vector<int> stored_ints;
	for (int i = 0; i < stored.size(); i++) {
		stored_ints.push_back(stored[i]);
	}
	EXPECT_EQ(stored_ints, expected);

	// Loaded again: the same list, and the same answers.
	Ref<VisualShader> loaded = memnew(VisualShader);
	loaded->add_node(F, memnew(VisualShaderNodeScalarConstant), Vector2(), 2);
	for (int i = 0; i < fan; i++) {
		if (3 + i != 10) {
			loaded->add_node(F, memnew(VisualShaderNodeScalarOp), Vector2(), 3 + i);
		}
	}
	EXPECT_NO_REPORT(loaded->set("nodes/fragment/connections", stored));
	const PoolVector<int> again = loaded->get("nodes/fragment/connections");
	EXPECT_EQ(again.size(), stored.size());
	bool same = again.size() == stored.size();
	for (int i = 0; same && i < stored.size(); i++) {
		same = again[i] == stored[i];
	}
	EXPECT_TRUE(same);
	EXPECT_TRUE(loaded->is_node_connection(F, 2, 0, 8, 1));
	EXPECT_FALSE(loaded->can_connect_nodes(F, 2, 0, 3 + fan - 1, 0));
}

TEST_F(VisualShaderTest, LoopsAreRefused) {
	Ref<VisualShader> vs = memnew(VisualShader);
	const VisualShader::Type V = VisualShader::TYPE_VERTEX;
	for (int id = 2; id <= 5; id++) {
		vs->add_node(V, memnew(VisualShaderNodeScalarOp), Vector2(), id);
	}
	ASSERT_EQ(vs->connect_nodes(V, 2, 0, 3, 0), OK);
	ASSERT_EQ(vs->connect_nodes(V, 3, 0, 4, 1), OK);
	ASSERT_EQ(vs->connect_nodes(V, 2, 0, 5, 0), OK);
	ASSERT_EQ(vs->connect_nodes(V, 5, 0, 4, 0), OK); // A diamond is no loop.
	struct Case {
		int from, to;
	} loops[] = { { 4, 2 }, { 3, 2 }, { 4, 3 }, { 2, 2 }, { 4, 5 } };
	for (const Case &c : loops) {
		SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
		EXPECT_FALSE(vs->can_connect_nodes(V, c.from, 0, c.to, 1));
		EXPECT_REPORT(EXPECT_EQ(vs->connect_nodes(V, c.from, 0, c.to, 1), ERR_CYCLIC_LINK), "Condition ' _closes_loop(g, p_from_node, p_to_node) ' is true. returned: ERR_CYCLIC_LINK");
	}
	// After a removal the index is rebuilt: the old path is gone.
	vs->disconnect_nodes(V, 3, 0, 4, 1);
	vs->disconnect_nodes(V, 5, 0, 4, 0);
	EXPECT_EQ(vs->connect_nodes(V, 4, 0, 2, 1), OK);
	EXPECT_EQ(vs->connect_nodes(V, 2, 0, 0, 7), OK);
	EXPECT_EQ(compile_error(vs->get_code(), Shader::MODE_SPATIAL), String());

	// A stored loop: the closing connection is dropped with its report, the
	// rest is made, and the text is written.
	Ref<VisualShader> loaded = memnew(VisualShader);
	loaded->set("nodes/vertex/2/node", vs_node(memnew(VisualShaderNodeScalarOp)));
	loaded->set("nodes/vertex/3/node", vs_node(memnew(VisualShaderNodeScalarOp)));
	{
		ReportCapture capture;
		loaded->set("nodes/vertex/connections", vs_ints({ 2, 0, 3, 0, 3, 0, 2, 0, 3, 0, 0, 7 }));
		EXPECT_EQ(capture.reports.size(), 1u);
	}
	EXPECT_EQ(loaded->_get_node_connections(V).size(), 2);
	EXPECT_EQ(compile_error(loaded->get_code(), Shader::MODE_SPATIAL), String());
}

// A stored list of connections is checked for loops once, whole: a chain
// stored from the output end first (each connection's loop walk would cover
// all made before it) takes each node once.
TEST_F(VisualShaderTest, StoredChainsAreCheckedForLoopsOnce) {
	const VisualShader::Type F = VisualShader::TYPE_FRAGMENT;
	for (int length : { 100, 400 }) {
		SCOPED_TRACE(length);
		Ref<VisualShader> vs = memnew(VisualShader);
		Vector<int> conns = vs_ints({ 2, 0, 0, 1 });
		for (int i = 0; i < length; i++) {
			vs->set("nodes/fragment/" + itos(2 + i) + "/node", vs_node(memnew(VisualShaderNodeScalarFunc)));
			if (i) {
				for (int v : { 2 + i, 0, 1 + i, 0 }) {
					conns.push_back(v);
				}
			}
		}
		const uint64_t before = vs->get_loop_check_visits();
		EXPECT_NO_REPORT(vs->set("nodes/fragment/connections", conns));
		EXPECT_EQ(vs->_get_node_connections(F).size(), length);
		// The chain and the output node, once.
		EXPECT_EQ(vs->get_loop_check_visits() - before, uint64_t(length + 1));
	}
}

// A stored list closing loops drops each closing connection with the report
// connecting it would give; past the bound the rest goes with one line.
TEST_F(VisualShaderTest, StoredListsClosingManyLoopsAreCutWithALine) {
	const VisualShader::Type V = VisualShader::TYPE_VERTEX;
	const std::string closing = "Condition ' _closes_loop(g, p_from_node, p_to_node) ' is true. returned: ERR_CYCLIC_LINK";
	const int limit = VisualShader::MAX_STORED_LOOPS;
	struct Case {
		int pairs; // each two nodes feeding each other
		int kept;
		bool cut;
	} cases[] = {
		{ limit, limit, false },
		{ limit + 1, limit, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.pairs);
		Ref<VisualShader> loaded = memnew(VisualShader);
		loaded->set_path("res://loops.tres");
		Vector<int> conns;
		for (int i = 0; i < c.pairs; i++) {
			loaded->set("nodes/vertex/" + itos(2 + 2 * i) + "/node", vs_node(memnew(VisualShaderNodeScalarOp)));
			loaded->set("nodes/vertex/" + itos(3 + 2 * i) + "/node", vs_node(memnew(VisualShaderNodeScalarOp)));
			for (int v : { 2 + 2 * i, 0, 3 + 2 * i, 0, 3 + 2 * i, 0, 2 + 2 * i, 1 }) {
				conns.push_back(v);
			}
		}
		ReportCapture capture;
		loaded->set("nodes/vertex/connections", conns);
		std::vector<std::string> expected(limit, closing);
		if (c.cut) {
			expected.push_back("res://loops.tres: the stored vertex connections close more than " + std::to_string(limit) + " loops; the 2 from there on are dropped.");
		}
		EXPECT_EQ(capture.messages(), expected);
		EXPECT_EQ(loaded->_get_node_connections(V).size(), c.kept);
	}
}

// A chain of sources deeper than the writer goes fails with reports and
// installs nothing; one just within the limit is written.
TEST_F(VisualShaderTest, OverlongChainsFailTheWrite) {
	for (int length : { VisualShader::WRITE_DEPTH_MAX - 1, VisualShader::WRITE_DEPTH_MAX + 10 }) {
		Ref<VisualShader> vs = memnew(VisualShader);
		const VisualShader::Type F = VisualShader::TYPE_FRAGMENT;
		for (int i = 0; i < length; i++) {
			vs->add_node(F, memnew(VisualShaderNodeScalarFunc), Vector2(), 2 + i);
			if (i) {
				vs->connect_nodes(F, 2 + i, 0, 1 + i, 0);
			}
		}
		vs->connect_nodes(F, 2, 0, 0, 1);
		ReportCapture capture;
		const String code = vs->get_code();
		if (length < VisualShader::WRITE_DEPTH_MAX) {
			EXPECT_EQ(capture.messages(), std::vector<std::string>{});
			EXPECT_NE(code.find("ALPHA = n_out2p0;"), -1);
		} else {
			ASSERT_FALSE(capture.reports.empty());
			EXPECT_EQ(capture.reports.front().message, "Condition ' r_pass.depth >= WRITE_DEPTH_MAX ' is true. returned: ERR_OUT_OF_MEMORY");
			EXPECT_EQ(capture.reports.back().message, "Condition ' err != OK ' is true.");
			EXPECT_EQ(code, String());
		}
	}
}

// The longest chain the writer takes is written on a worker thread too, whose
// stack is far smaller than the main thread's (a resource loaded in the
// background builds its text there).
TEST_F(VisualShaderTest, TheLongestChainIsWrittenOnAWorkerThread) {
	Ref<VisualShader> vs = memnew(VisualShader);
	const VisualShader::Type F = VisualShader::TYPE_FRAGMENT;
	const int length = VisualShader::WRITE_DEPTH_MAX - 1;
	for (int i = 0; i < length; i++) {
		vs->add_node(F, memnew(VisualShaderNodeScalarFunc), Vector2(), 2 + i);
		if (i) {
			vs->connect_nodes(F, 2 + i, 0, 1 + i, 0);
		}
	}
	vs->connect_nodes(F, 2, 0, 0, 1);
	// The preview of the chain's last node walks the whole chain without
	// reaching the rendering server.
	struct Job {
		const VisualShader *shader;
		String code;
		static void run(void *p_job) {
			Job *job = static_cast<Job *>(p_job);
			Vector<VisualShader::DefaultTextureParam> params;
			job->code = job->shader->generate_preview_shader(VisualShader::TYPE_FRAGMENT, 2, 0, params);
		}
	} job{ vs.ptr(), String() };
	Thread *worker = Thread::create(&Job::run, &job);
	ASSERT_NE(worker, nullptr);
	WITHIN_DEADLINE(Thread::wait_to_finish(worker));
	memdelete(worker);
	EXPECT_NE(job.code.find("n_out2p0"), -1);
	EXPECT_NE(job.code.find("n_out" + itos(1 + length) + "p0"), -1);
}

TEST_F(VisualShaderTest, StoredConnectionsAreCheckedOneByOne) {
	Ref<VisualShader> vs = memnew(VisualShader);
	vs->set("nodes/light/2/node", vs_node(memnew(VisualShaderNodeVec3Constant)));
	vs->set("nodes/light/2/position", Vector2(1, 2));
	EXPECT_EQ(vs->get_node_position(VisualShader::TYPE_LIGHT, 2), Vector2(1, 2));
	// Five ints: not a multiple of four, nothing is made.
	EXPECT_NO_REPORT(vs->set("nodes/light/connections", vs_ints({ 2, 0, 0, 0, 0 })));
	EXPECT_EQ(vs->_get_node_connections(VisualShader::TYPE_LIGHT).size(), 0);
	// Ids and ports that name nothing are dropped, each with its report;
	// the good one is made.
	{
		ReportCapture capture;
		vs->set("nodes/light/connections", vs_ints({ -5, 0, 0, 0, 2, 99, 0, 0, 2, 0, 0, -1, 2, 0, 2147483647, 0, 2, 0, 0, 1 }));
		EXPECT_EQ(capture.reports.size(), 4u);
	}
	EXPECT_EQ(vs_list(Vector<int>(vs->get("nodes/light/connections"))), std::vector<int>({ 2, 0, 0, 1 }));
	// Node ids from text: negative, huge and not a number are all refused.
	for (const char *name : { "nodes/light/-3/node", "nodes/light/99999999999/node", "nodes/light/x/node" }) {
		ReportCapture capture;
		vs->set(name, vs_node(memnew(VisualShaderNodeVec3Constant)));
		EXPECT_EQ(capture.reports.size(), 1u) << name;
	}
	EXPECT_EQ(vs_list(vs->get_node_list(VisualShader::TYPE_LIGHT)), std::vector<int>({ 0, 2 }));
	// A value that is not a node is refused like a null one.
	EXPECT_REPORT(vs->set("nodes/light/5/node", Variant(3)), "Condition ' p_node.is_null() ' is true.");
	// An unknown graph name means the vertex graph; unknown fourth parts
	// are not handled.
	vs->set("nodes/nonsense/4/node", vs_node(memnew(VisualShaderNodeVec3Constant)));
	EXPECT_EQ(vs_list(vs->get_node_list(VisualShader::TYPE_VERTEX)), std::vector<int>({ 0, 4 }));
	bool valid = true;
	vs->get("nodes/vertex/4/other", &valid);
	EXPECT_FALSE(valid);
	// A stored mode outside the three is stored; its text declares no
	// shader type (the server refuses it), and reads nothing past the
	// mode tables.
	for (int mode : { 7, -1 }) {
		EXPECT_NO_REPORT(vs->set("mode", mode));
		EXPECT_EQ(int(vs->get_mode()), mode);
		EXPECT_EQ(vs->get_code().find("shader_type ;\n"), 0);
	}
}

TEST_F(VisualShaderTest, ModeChangeClearsSettingsAndBuiltInConnections) {
	Ref<VisualShader> vs = memnew(VisualShader);
	const VisualShader::Type F = VisualShader::TYPE_FRAGMENT;
	Ref<VisualShaderNodeInput> in = memnew(VisualShaderNodeInput);
	vs->add_node(F, in, Vector2(), 2);
	in->set_input_name("uv");
	vs->add_node(F, memnew(VisualShaderNodeVectorOp), Vector2(), 3);
	vs->add_node(F, memnew(VisualShaderNodeVectorFunc), Vector2(), 4);
	ASSERT_EQ(vs->connect_nodes(F, 2, 0, 3, 0), OK);
	ASSERT_EQ(vs->connect_nodes(F, 3, 0, 4, 0), OK);
	ASSERT_EQ(vs->connect_nodes(F, 4, 0, 0, 0), OK);
	vs->set("modes/blend", 2);
	vs->set("flags/unshaded", true);
	EXPECT_EQ(int(vs->get("modes/blend")), 2);
	EXPECT_TRUE(bool(vs->get("flags/unshaded")));

	vs->set_mode(Shader::MODE_CANVAS_ITEM);
	EXPECT_EQ(int(vs->get("modes/blend")), 0);
	EXPECT_FALSE(bool(vs->get("flags/unshaded")));
	EXPECT_EQ(vs_list(Vector<int>(vs->get("nodes/fragment/connections"))), std::vector<int>({ 3, 0, 4, 0 }));
	EXPECT_EQ(in->get_input_name(), "uv");
	Ref<VisualShaderNodeOutput> out = vs->get_node(F, 0);
	EXPECT_EQ(out->get_input_port_count(), 5);
	EXPECT_EQ(vs->get_code().get_slice("\n", 0), "shader_type canvas_item;");

	// 0 removes a setting's entry; it reads back as 0.
	vs->set("modes/blend", 3);
	vs->set("modes/blend", 0);
	EXPECT_EQ(int(vs->get("modes/blend")), 0);
	EXPECT_EQ(vs->get_code().get_slice("\n", 1), "");
}

TEST_F(VisualShaderTest, PropertyListFollowsTheModeAndTheGraphs) {
	Ref<VisualShader> vs = memnew(VisualShader);
	vs->add_node(VisualShader::TYPE_LIGHT, memnew(VisualShaderNodeVec3Constant), Vector2(), 3);
	List<PropertyInfo> list;
	vs->get_property_list(&list);
	std::map<std::string, PropertyInfo> by_name;
	std::vector<std::string> names;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		by_name[utf8(E->get().name)] = E->get();
		names.push_back(utf8(E->get().name));
	}
	EXPECT_EQ(by_name["mode"].hint_string, "Spatial,CanvasItem,Particles");
	EXPECT_EQ(by_name["modes/blend"].hint_string, "mix,add,sub,mul");
	EXPECT_EQ(by_name["modes/cull"].hint_string, "back,front,disabled");
	EXPECT_EQ(by_name["modes/depth_draw"].hint_string, "opaque,always,never,alpha_prepass");
	EXPECT_EQ(by_name["modes/diffuse"].hint_string, "lambert,lambert_wrap,oren_nayar,burley,toon");
	EXPECT_EQ(by_name["modes/specular"].hint_string, "schlick_ggx,blinn,phong,toon,disabled");
	EXPECT_TRUE(by_name.count("flags/unshaded"));
	EXPECT_TRUE(by_name.count("flags/depth_test_disable"));
	EXPECT_FALSE(by_name.count("nodes/vertex/0/node"));
	EXPECT_EQ(by_name["nodes/light/3/node"].usage, uint32_t(PROPERTY_USAGE_NOEDITOR | 0x200000));
	EXPECT_EQ(by_name["nodes/light/3/node"].hint_string, "VisualShaderNode");
	EXPECT_EQ(by_name["nodes/light/connections"].type, Variant::POOL_INT_ARRAY);
	// Nodes before their graph's connections.
	const auto at = [&](const char *n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
	EXPECT_LT(at("nodes/light/3/node"), at("nodes/light/connections"));
	EXPECT_LT(at("nodes/vertex/connections"), at("nodes/light/0/position"));

	vs->set_mode(Shader::MODE_CANVAS_ITEM);
	list.clear();
	vs->get_property_list(&list);
	int flags = 0;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		flags += String(E->get().name).begins_with("flags/");
		if (E->get().name == "modes/blend") {
			EXPECT_EQ(E->get().hint_string, "mix,add,sub,mul,premul_alpha,disabled");
		}
	}
	EXPECT_EQ(flags, 3);
}

TEST_F(VisualShaderTest, EditsBeforeAFlushRegenerateOnce) {
	Ref<VisualShader> vs = memnew(VisualShader);
	vs->get_code(); // Construction leaves the text to write on first use.
	Ref<VisualShaderNodeScalarConstant> c = memnew(VisualShaderNodeScalarConstant);
	vs->add_node(VisualShader::TYPE_FRAGMENT, c, Vector2(), 2);
	vs->connect_nodes(VisualShader::TYPE_FRAGMENT, 2, 0, 0, 1);
	c->set_constant(0.25);
	vs->set("flags/unshaded", true);
	vs->set_node_position(VisualShader::TYPE_FRAGMENT, 2, Vector2(1, 1));
	EXPECT_EQ(regenerations(vs), 1);
	EXPECT_NE(vs->get_code().find("ALPHA = n_out2p0;"), -1);
	// Moves and the graph offset write nothing.
	vs->set_node_position(VisualShader::TYPE_FRAGMENT, 2, Vector2(2, 2));
	vs->set_graph_offset(Vector2(9, 9));
	EXPECT_EQ(regenerations(vs), 0);
	c->set_constant(0.5);
	EXPECT_EQ(regenerations(vs), 1);
}

const char *EMPTY_SPATIAL =
		"shader_type spatial;\n"
		"\n"
		"\n"
		"\n"
		"void vertex() {\n"
		"// :0\n"
		"\n"
		"}\n"
		"\n"
		"void fragment() {\n"
		"// :0\n"
		"\n"
		"}\n"
		"\n"
		"void light() {\n"
		"// :0\n"
		"\n"
		"}\n";

TEST_F(VisualShaderTest, GoldenTexts) {
	Ref<VisualShader> vs = memnew(VisualShader);
	EXPECT_EQ(vs->get_code(), String(EMPTY_SPATIAL));
	EXPECT_EQ(compile_error(vs->get_code(), Shader::MODE_SPATIAL), String());

	Ref<VisualShaderNodeInput> uv = memnew(VisualShaderNodeInput);
	vs->add_node(VisualShader::TYPE_FRAGMENT, uv, Vector2(), 2);
	uv->set_input_name("uv");
	ASSERT_EQ(vs->connect_nodes(VisualShader::TYPE_FRAGMENT, 2, 0, 0, 0), OK);
	EXPECT_EQ(fragment_of(vs->get_code()),
			"\nvoid fragment() {\n"
			"// :2\n"
			"\tvec3 n_out2p0;\n"
			"\tn_out2p0 = vec3(UV,0.0);\n"
			"\n"
			"// :0\n"
			"\tALBEDO = n_out2p0;\n"
			"\n"
			"}\n");

	// Render modes: an enumerated setting, then the switches.
	vs->set("modes/blend", 1);
	vs->set("flags/unshaded", true);
	EXPECT_EQ(vs->get_code().get_slice("\n", 1), "render_mode blend_add, unshaded;");
	EXPECT_EQ(vs->get_code().get_slice("\n", 2), "");
	EXPECT_EQ(compile_error(vs->get_code(), Shader::MODE_SPATIAL), String());
	vs->set("modes/blend", 9);
	EXPECT_EQ(vs->get_code().get_slice("\n", 1), "render_mode unshaded;");
}

TEST_F(VisualShaderTest, WriterConvertsPortsAndWritesEachNodeOnce) {
	Ref<VisualShader> vs = memnew(VisualShader);
	const VisualShader::Type F = VisualShader::TYPE_FRAGMENT;
	Ref<VisualShaderNodeVec3Constant> v = memnew(VisualShaderNodeVec3Constant);
	v->set_constant(Vector3(0.5, 0.25, 1));
	vs->add_node(F, v, Vector2(), 2);
	Ref<VisualShaderNodeScalarOp> op = memnew(VisualShaderNodeScalarOp);
	vs->add_node(F, op, Vector2(), 3);
	op->set_input_port_default_value(1, 2); // An int default is a float.
	ASSERT_EQ(vs->connect_nodes(F, 2, 0, 3, 0), OK);
	Ref<VisualShaderNodeVectorInterp> mix = memnew(VisualShaderNodeVectorInterp);
	vs->add_node(F, mix, Vector2(), 4);
	ASSERT_EQ(vs->connect_nodes(F, 3, 0, 4, 0), OK); // scalar into vector
	ASSERT_EQ(vs->connect_nodes(F, 2, 0, 4, 1), OK); // node 2 feeds twice
	ASSERT_EQ(vs->connect_nodes(F, 4, 0, 0, 0), OK);
	Ref<VisualShaderNodeTransformMult> xf = memnew(VisualShaderNodeTransformMult);
	xf->set_input_port_default_value(1, Transform(Basis(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9)), Vector3(10, 11, 12)));
	vs->add_node(F, xf, Vector2(), 5);
	Ref<VisualShaderNodeTransformDecompose> dec = memnew(VisualShaderNodeTransformDecompose);
	vs->add_node(F, dec, Vector2(), 6);
	ASSERT_EQ(vs->connect_nodes(F, 5, 0, 6, 0), OK);
	ASSERT_EQ(vs->connect_nodes(F, 6, 3, 0, 5), OK); // origin into emission
	// Not connected to the output: writes nothing, not even globals.
	Ref<VisualShaderNodeScalarUniform> lone = memnew(VisualShaderNodeScalarUniform);
	vs->add_node(F, lone, Vector2(), 9);

	const String code = vs->get_code();
	const String frag = fragment_of(code);
	EXPECT_EQ(frag.find("// Vector:2"), frag.rfind("// Vector:2"));
	EXPECT_LT(frag.find("// Vector:2"), frag.find("// ScalarOp:3"));
	EXPECT_NE(frag.find("\tfloat n_in3p1 = 2.00000;\n"), -1);
	EXPECT_NE(frag.find("\tn_out3p0 = dot(n_out2p0,vec3(0.333333,0.333333,0.333333)) + n_in3p1;\n"), -1);
	EXPECT_NE(frag.find("\tn_out4p0 = mix( vec3(n_out3p0) , n_out2p0 , n_in4p2 );\n"), -1);
	EXPECT_NE(frag.find("\tvec3 n_in4p2 = vec3(0.00000,0.00000,0.00000);\n"), -1);
	// Each vec4 is one column of the transform.
	EXPECT_NE(frag.find("\tmat4 n_in5p1 = mat4( vec4(1.00000,4.00000,7.00000,0.0),vec4(2.00000,5.00000,8.00000,0.0),vec4(3.00000,6.00000,9.00000,0.0),vec4(10.00000,11.00000,12.00000,1.0) );\n"), -1);
	EXPECT_NE(frag.find("\tEMISSION = n_out6p3;\n"), -1);
	EXPECT_EQ(code.find("ScalarUniform"), -1);
	EXPECT_EQ(code.find("uniform"), -1);
	EXPECT_EQ(compile_error(code, Shader::MODE_SPATIAL), String());
}

TEST_F(VisualShaderTest, PreviewShaders) {
	Ref<VisualShader> vs = memnew(VisualShader);
	const VisualShader::Type F = VisualShader::TYPE_FRAGMENT;
	Ref<VisualShaderNodeInput> in = memnew(VisualShaderNodeInput);
	vs->add_node(F, in, Vector2(), 2);
	in->set_input_name("uv2");
	Ref<VisualShaderNodeVectorLen> len = memnew(VisualShaderNodeVectorLen);
	vs->add_node(F, len, Vector2(), 3);
	ASSERT_EQ(vs->connect_nodes(F, 2, 0, 3, 0), OK);
	Ref<VisualShaderNodeInput> world = memnew(VisualShaderNodeInput);
	vs->add_node(F, world, Vector2(), 4);
	world->set_input_name("world");
	Ref<VisualShaderNodeTransformDecompose> dec = memnew(VisualShaderNodeTransformDecompose);
	vs->add_node(F, dec, Vector2(), 5);
	ASSERT_EQ(vs->connect_nodes(F, 4, 0, 5, 0), OK);

	Vector<VisualShader::DefaultTextureParam> textures;
	const String scalar = vs->generate_preview_shader(F, 3, 0, textures);
	EXPECT_TRUE(scalar.begins_with("shader_type canvas_item;\n\n\n\nvoid fragment() {\n"));
	EXPECT_NE(scalar.find("\tn_out2p0 = vec3(UV,0.0);\n"), -1);
	EXPECT_TRUE(scalar.ends_with("\tCOLOR.rgb = vec3( n_out3p0 );\n}\n"));
	EXPECT_EQ(compile_error(scalar, Shader::MODE_CANVAS_ITEM), String());

	const String vector = vs->generate_preview_shader(F, 5, 1, textures);
	EXPECT_NE(vector.find("\tn_out4p0 = mat4( vec4(1.0,0.0,0.0,0.0), vec4(0.0,1.0,0.0,0.0), vec4(0.0,0.0,1.0,0.0), vec4(0.0,0.0,0.0,1.0) );\n"), -1);
	EXPECT_TRUE(vector.ends_with("\tCOLOR.rgb = n_out5p1;\n}\n"));
	EXPECT_EQ(compile_error(vector, Shader::MODE_CANVAS_ITEM), String());

	EXPECT_REPORT(EXPECT_EQ(vs->generate_preview_shader(F, 4, 0, textures), String()), "Condition ' node->get_output_port_type(p_port) == VisualShaderNode::PORT_TYPE_TRANSFORM ' is true. returned: String()");
	EXPECT_REPORT(EXPECT_EQ(vs->generate_preview_shader(F, 3, 1, textures), String()), "Condition ' p_port < 0 || p_port >= node->get_output_port_count() ' is true. returned: String()");
	EXPECT_REPORTS(EXPECT_EQ(vs->generate_preview_shader(F, 8, 0, textures), String()), "Condition ' !g->nodes.has(p_id) ' is true. returned: Ref<VisualShaderNode>()", "Condition ' !node.is_valid() ' is true. returned: String()");
}

TEST_F(VisualShaderTest, NumbersAreWrittenWithAPoint) {
	struct Case {
		double value;
		int decimals;
		const char *text;
	} cases[] = {
		{ 0.5, 5, "0.50000" },
		{ -2, 6, "-2.000000" },
		{ 0.1234567, 6, "0.123457" },
		{ 1e-7, 6, "0.000000" },
		{ -0.25, 6, "-0.250000" },
		{ 123456789.0, 5, "123456789.00000" },
		{ 1e30, 6, "1000000000000000019884624838656.000000" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(VisualShader::number_text(c.value, c.decimals), String(c.text)) << c.value;
	}
}

// Under a numeric locale with a decimal comma (built for the test from
// Debian's locale sources), the text still has points.
TEST_F(VisualShaderTest, NumbersKeepTheirPointUnderACommaLocale) {
	TempDir dir;
	ASSERT_TRUE(run_command("localedef -i de_DE -f UTF-8 '" + dir.file("de_DE.UTF-8") + "' 2>&1")) << "localedef and Debian's locales package are needed";
	const char *old_path = getenv("LOCPATH");
	const std::string saved_path = old_path ? old_path : "";
	setenv("LOCPATH", dir.path().c_str(), 1);
	const std::string saved_locale = setlocale(LC_NUMERIC, nullptr);
	ASSERT_NE(setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
	char printed[32];
	snprintf(printed, sizeof(printed), "%.5f", 0.5);
	const std::string c_printed = printed;

	Ref<VisualShader> vs = memnew(VisualShader);
	Ref<VisualShaderNodeScalarConstant> c = memnew(VisualShaderNodeScalarConstant);
	c->set_constant(0.5);
	vs->add_node(VisualShader::TYPE_FRAGMENT, c, Vector2(), 2);
	Ref<VisualShaderNodeScalarOp> op = memnew(VisualShaderNodeScalarOp);
	op->set_input_port_default_value(1, 0.25);
	vs->add_node(VisualShader::TYPE_FRAGMENT, op, Vector2(), 3);
	vs->connect_nodes(VisualShader::TYPE_FRAGMENT, 2, 0, 3, 0);
	vs->connect_nodes(VisualShader::TYPE_FRAGMENT, 3, 0, 0, 1);
	const String code = vs->get_code();

	setlocale(LC_NUMERIC, saved_locale.c_str());
	if (old_path) {
		setenv("LOCPATH", saved_path.c_str(), 1);
	} else {
		unsetenv("LOCPATH");
	}
	EXPECT_EQ(c_printed, "0,50000"); // The locale is really in force.
	EXPECT_NE(code.find("\tn_out2p0 = 0.500000;\n"), -1);
	EXPECT_NE(code.find("\tfloat n_in3p1 = 0.25000;\n"), -1);
	EXPECT_EQ(compile_error(code, Shader::MODE_SPATIAL), String());
}

TEST_F(VisualShaderTest, InputAndOutputTables) {
	// Rows per mode and graph, in table order (vertex, fragment, light).
	const int input_rows[3][3] = { { 17, 20, 18 }, { 11, 10, 15 }, { 13, 0, 0 } };
	const int output_rows[3][3] = { { 9, 20, 2 }, { 4, 5, 2 }, { 6, 0, 0 } };
	int inputs = 0;
	int outputs = 0;
	for (int m = 0; m < 3; m++) {
		for (int t = 0; t < 3; t++) {
			Ref<VisualShaderNodeInput> in = memnew(VisualShaderNodeInput);
			in->set_shader_mode(Shader::Mode(m));
			in->set_shader_type(VisualShader::Type(t));
			EXPECT_EQ(in->get_input_index_count(), input_rows[m][t]) << m << " " << t;
			inputs += in->get_input_index_count();
			Ref<VisualShaderNodeOutput> out = memnew(VisualShaderNodeOutput);
			out->shader_mode = Shader::Mode(m);
			out->shader_type = VisualShader::Type(t);
			EXPECT_EQ(out->get_input_port_count(), output_rows[m][t]) << m << " " << t;
			outputs += out->get_input_port_count();
		}
	}
	EXPECT_EQ(inputs, 104);
	EXPECT_EQ(outputs, 48);
	int previews = 0;
	for (int i = 0; VisualShaderNodeInput::preview_ports[i].name; i++) {
		previews++;
	}
	EXPECT_EQ(previews, 33);

	// The spatial fragment output's separators and display names.
	Ref<VisualShaderNodeOutput> out = memnew(VisualShaderNodeOutput);
	out->shader_mode = Shader::MODE_SPATIAL;
	out->shader_type = VisualShader::TYPE_FRAGMENT;
	std::vector<std::string> separators;
	for (int i = 0; i < out->get_input_port_count(); i++) {
		if (out->is_port_separator(i)) {
			separators.push_back(utf8(out->get_input_port_name(i)));
		}
	}
	EXPECT_EQ(separators, (std::vector<std::string>{ "Normal", "Rim", "Alpha Scissor" }));
	EXPECT_EQ(out->get_input_port_name(20), "");
	EXPECT_EQ(out->get_input_port_type(20), VisualShaderNode::PORT_TYPE_SCALAR);
	out->shader_mode = Shader::MODE_CANVAS_ITEM;
	out->shader_type = VisualShader::TYPE_VERTEX;
	for (int i = 0; i < 4; i++) {
		EXPECT_FALSE(out->is_port_separator(i));
	}
}

// Every input of every mode and graph, read into every output of its type
// (through a conversion where scalar meets vector), written and parsed.
TEST_F(VisualShaderTest, EveryInputAndOutputRowCompiles) {
	for (int m = 0; m < 3; m++) {
		for (int t = 0; t < 3; t++) {
			Ref<VisualShader> vs = memnew(VisualShader);
			vs->set_mode(Shader::Mode(m));
			const VisualShader::Type type = VisualShader::Type(t);
			Ref<VisualShaderNodeInput> probe = memnew(VisualShaderNodeInput);
			probe->set_shader_mode(Shader::Mode(m));
			probe->set_shader_type(type);
			Ref<VisualShaderNodeOutput> out = vs->get_node(type, 0);
			int id = 2;
			// One input node per row; each feeds the output ports of a
			// compatible type in turn.
			int next_output = 0;
			for (int i = 0; i < probe->get_input_index_count(); i++) {
				Ref<VisualShaderNodeInput> in = memnew(VisualShaderNodeInput);
				vs->add_node(type, in, Vector2(), id);
				in->set_input_name(probe->get_input_index_name(i));
				EXPECT_EQ(in->get_output_port_type(0), probe->get_input_index_type(i));
				const bool is_transform = in->get_output_port_type(0) == VisualShaderNode::PORT_TYPE_TRANSFORM;
				int target = -1;
				for (int k = 0; k < out->get_input_port_count() && target < 0; k++) {
					const int port = (next_output + k) % out->get_input_port_count();
					if ((out->get_input_port_type(port) == VisualShaderNode::PORT_TYPE_TRANSFORM) == is_transform) {
						target = port;
					}
				}
				if (target >= 0) {
					ASSERT_EQ(vs->connect_nodes(type, id, 0, 0, target), OK);
					next_output = target + 1;
				} else {
					// A matrix with no matrix output: decomposed into a vector one.
					Ref<VisualShaderNodeTransformDecompose> dec = memnew(VisualShaderNodeTransformDecompose);
					vs->add_node(type, dec, Vector2(), id + 1000);
					ASSERT_EQ(vs->connect_nodes(type, id, 0, id + 1000, 0), OK);
					if (out->get_input_port_count()) {
						ASSERT_EQ(vs->connect_nodes(type, id + 1000, 3, 0, 0), OK);
					}
				}
				id++;
			}
			const String code = vs->get_code();
			EXPECT_EQ(compile_error(code, Shader::Mode(m)), String()) << "mode " << m << " graph " << t << "\n"
																	   << utf8(code);
		}
	}
}

TEST_F(VisualShaderTest, OutputTargetsAndInputPreview) {
	struct Case {
		Shader::Mode mode;
		VisualShader::Type type;
		const char *name;
		const char *statement;
	} outputs[] = {
		{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, "uv", "\tUV = n_out2p0.xy;\n" },
		{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, "anisotropy_flow", "\tANISOTROPY_FLOW = n_out2p0.xy;\n" },
		{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, "subsurf_scatter", "\tSSS_STRENGTH = dot(n_out2p0,vec3(0.333333,0.333333,0.333333));\n" },
		{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, "vertex", "\tVERTEX = n_out2p0.xy;\n" },
		{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, "light_alpha", "\tLIGHT.a = dot(n_out2p0,vec3(0.333333,0.333333,0.333333));\n" },
		{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, "custom", "\tCUSTOM.rgb = n_out2p0;\n" },
	};
	for (const Case &c : outputs) {
		Ref<VisualShader> vs = memnew(VisualShader);
		vs->set_mode(c.mode);
		vs->add_node(c.type, memnew(VisualShaderNodeVec3Constant), Vector2(), 2);
		Ref<VisualShaderNodeOutput> out = vs->get_node(c.type, 0);
		int port = -1;
		for (int i = 0; i < out->get_input_port_count(); i++) {
			if (out->get_input_port_name(i) == String(c.name).capitalize()) {
				port = i;
			}
		}
		ASSERT_GE(port, 0) << c.name;
		ASSERT_EQ(vs->connect_nodes(c.type, 2, 0, 0, port), OK);
		EXPECT_NE(vs->get_code().find(c.statement), -1) << c.name << "\n"
														<< utf8(vs->get_code());
		EXPECT_EQ(compile_error(vs->get_code(), c.mode), String()) << c.name;
	}

	// The input node's own fallbacks and its preview substitutes.
	Ref<VisualShaderNodeInput> in = memnew(VisualShaderNodeInput);
	EXPECT_EQ(in->get_input_name(), "[None]");
	EXPECT_EQ(in->get_output_port_type(0), VisualShaderNode::PORT_TYPE_SCALAR);
	List<PropertyInfo> props;
	in->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "input_name") {
			EXPECT_EQ(E->get().hint_string, "");
		}
	}
	in->set_shader_mode(Shader::MODE_SPATIAL);
	in->set_shader_type(VisualShader::TYPE_FRAGMENT);
	const Vector<String> none;
	Vector<String> o;
	o.push_back("O");
	struct Gen {
		const char *name;
		bool preview;
		const char *code;
	} gens[] = {
		{ "side", false, "\tO = float(FRONT_FACING ? 1.0 : 0.0);\n" },
		{ "side", true, "\tO = 1.0;\n" },
		{ "uv2", true, "\tO = vec3(UV,0.0);\n" },
		{ "view", true, "\tO = vec3(0.0);\n" },
		{ "world", true, "\tO = mat4( vec4(1.0,0.0,0.0,0.0), vec4(0.0,1.0,0.0,0.0), vec4(0.0,0.0,1.0,0.0), vec4(0.0,0.0,0.0,1.0) );\n" },
		{ "time", true, "\tO = TIME;\n" },
		{ "nothing", false, "\tO = 0.0;\n" },
		{ "nothing", true, "\tO = 0.0;\n" },
	};
	for (const Gen &g : gens) {
		in->set_input_name(g.name);
		EXPECT_EQ(in->generate_code(Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, 2, none, o, g.preview), String(g.code)) << g.name;
	}

	// Type changes are told after the change itself.
	VisualShaderChangeCounter counter;
	in->set_input_name("uv");
	in->connect("changed", &counter, "on_changed");
	in->connect("input_type_changed", &counter, "on_type_changed");
	in->set_input_name("normal");
	EXPECT_EQ(counter.order, (std::vector<std::string>{ "changed" }));
	in->set_input_name("time");
	EXPECT_EQ(counter.order, (std::vector<std::string>{ "changed", "changed", "input_type_changed" }));
	props.clear();
	in->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "input_name") {
			EXPECT_TRUE(String(E->get().hint_string).begins_with("fragcoord,vertex,normal,tangent,"));
		}
	}
}

TEST_F(VisualShaderTest, InputTypeChangeDropsItsConnections) {
	Ref<VisualShader> vs = memnew(VisualShader);
	const VisualShader::Type F = VisualShader::TYPE_FRAGMENT;
	Ref<VisualShaderNodeInput> in = memnew(VisualShaderNodeInput);
	vs->add_node(F, in, Vector2(), 2);
	in->set_input_name("uv");
	vs->add_node(F, memnew(VisualShaderNodeVectorLen), Vector2(), 3);
	ASSERT_EQ(vs->connect_nodes(F, 2, 0, 3, 0), OK);
	ASSERT_EQ(vs->connect_nodes(F, 3, 0, 0, 1), OK);
	in->set_input_name("normal");
	EXPECT_EQ(vs->_get_node_connections(F).size(), 2);
	in->set_input_name("alpha");
	EXPECT_EQ(vs_list(Vector<int>(vs->get("nodes/fragment/connections"))), std::vector<int>({ 3, 0, 0, 1 }));
	vs->remove_node(F, 2);
	EXPECT_FALSE(in->is_connected("input_type_changed", vs.ptr(), "_input_type_changed"));
}

TEST_F(VisualShaderTest, UniformNames) {
	Ref<VisualShader> vs = memnew(VisualShader);
	Ref<VisualShaderNodeScalarUniform> probe = memnew(VisualShaderNodeScalarUniform);
	struct Case {
		const char *wished;
		const char *valid;
	} cases[] = {
		{ "2d color!", "d_color" },
		{ "_x", "x" },
		{ "\xc3\x9c" "n" "\xc3\xaf" "code", "ncode" },
		{ "123", "ScalarUniform" },
		{ "", "ScalarUniform" },
		{ "speed", "speed" },
		// Names the text already uses would not compile.
		{ "float", "float2" },
		{ "vec3", "vec5" },
		{ "sin", "sin2" },
		{ "TIME", "TIME2" },
		{ "fragment", "fragment2" },
		{ "n_out2p0", "u_n_out2p0" },
		{ "tex_frg_2", "u_tex_frg_2" },
		{ "c", "u_c" },
	};
	for (const Case &c : cases) {
		String wished;
		wished.parse_utf8(c.wished);
		EXPECT_EQ(vs->validate_uniform_name(wished, probe), String(c.valid)) << c.wished;
	}

	// Clashes across all three graphs, suffixes 2, 3, ... replacing a number.
	const char *names[] = { "speed", "speed", "speed", "tex1", "tex1", "tex2" };
	const char *expected[] = { "speed", "speed2", "speed3", "tex1", "tex2", "tex3" };
	std::vector<Ref<VisualShaderNodeUniform>> nodes;
	for (int i = 0; i < 6; i++) {
		Ref<VisualShaderNodeUniform> u = i % 2 ? Ref<VisualShaderNodeUniform>(memnew(VisualShaderNodeColorUniform)) : Ref<VisualShaderNodeUniform>(memnew(VisualShaderNodeTextureUniform));
		u->set_uniform_name(names[i]);
		vs->add_node(VisualShader::Type(i % 3), u, Vector2(), 2 + i);
		EXPECT_EQ(u->get_uniform_name(), String(expected[i]));
		nodes.push_back(u);
	}
	// A uniform does not clash with itself.
	EXPECT_EQ(vs->validate_uniform_name("speed", nodes[0]), "speed");

	// A rename in place is made unique too, so no text declares a name twice.
	VisualShaderChangeCounter counter;
	nodes[1]->connect("changed", &counter, "on_changed");
	nodes[1]->set_uniform_name("tex1");
	EXPECT_EQ(nodes[1]->get_uniform_name(), "tex4");
	nodes[1]->set_uniform_name("");
	EXPECT_EQ(nodes[1]->get_uniform_name(), "ColorUniform");
	nodes[1]->set_uniform_name("fine");
	EXPECT_EQ(nodes[1]->get_uniform_name(), "fine");
	EXPECT_EQ(counter.changed, 5);

	// Stored files with clashing or empty names are renamed on load.
	Ref<VisualShader> loaded = memnew(VisualShader);
	for (int i = 0; i < 3; i++) {
		Ref<VisualShaderNodeScalarUniform> u = memnew(VisualShaderNodeScalarUniform);
		u->set("uniform_name", i == 2 ? "" : "same");
		loaded->set("nodes/fragment/" + itos(2 + i) + "/node", Variant(Ref<VisualShaderNode>(u)));
		loaded->connect_nodes(VisualShader::TYPE_FRAGMENT, 2 + i, 0, 0, 1 + i);
	}
	const String code = loaded->get_code();
	EXPECT_NE(code.find("uniform float same;\n"), -1);
	EXPECT_NE(code.find("uniform float same2;\n"), -1);
	EXPECT_NE(code.find("uniform float ScalarUniform;\n"), -1);
	EXPECT_EQ(compile_error(code, Shader::MODE_SPATIAL), String());
}

// Uniforms of one wished name are named u, u2, u3 ... with a few name
// look-ups each, not a walk of every node per suffix tried; a name freed
// below the others is given again first.
TEST_F(VisualShaderTest, ClashingUniformNamesCostAFewLookUpsEach) {
	const VisualShader::Type F = VisualShader::TYPE_FRAGMENT;
	for (int count : { 50, 200 }) {
		SCOPED_TRACE(count);
		Ref<VisualShader> vs = memnew(VisualShader);
		const uint64_t before = vs->get_uniform_name_lookups();
		for (int i = 0; i < count; i++) {
			Ref<VisualShaderNodeScalarUniform> u = memnew(VisualShaderNodeScalarUniform);
			u->set_uniform_name("u");
			vs->add_node(F, u, Vector2(), 2 + i);
			ASSERT_EQ(u->get_uniform_name(), i ? "u" + itos(i + 1) : String("u"));
		}
		EXPECT_LE(vs->get_uniform_name_lookups() - before, uint64_t(3 * count));

		vs->remove_node(F, 4); // "u3"
		Ref<VisualShaderNodeScalarUniform> again = memnew(VisualShaderNodeScalarUniform);
		again->set_uniform_name("u");
		vs->add_node(F, again, Vector2(), 2 + count);
		EXPECT_EQ(again->get_uniform_name(), "u3");
		again->set_uniform_name("u");
		EXPECT_EQ(again->get_uniform_name(), "u3");
	}
}

// Defaults of the wrong kind (from a file or a script) stand in as the
// port's zero; one node object is never in two places.
TEST_F(VisualShaderTest, StoredValuesThatDoNotFitTheirPorts) {
	Ref<VisualShader> vs = memnew(VisualShader);
	const VisualShader::Type F = VisualShader::TYPE_FRAGMENT;
	Ref<VisualShaderNodeScalarOp> op = memnew(VisualShaderNodeScalarOp);
	{
		ReportCapture capture;
		op->set("default_input_values", vs_array({ 0, Vector3(1, 2, 3), 1, "text" }));
		EXPECT_EQ(capture.reports.size(), 2u);
	}
	vs->add_node(F, op, Vector2(), 2);
	ASSERT_EQ(vs->connect_nodes(F, 2, 0, 0, 1), OK);
	// A default the output node took in one mode may not fit its port in
	// another: the port's zero stands in.
	Ref<VisualShaderNode> out = vs->get_node(F, 0);
	out->set_input_port_default_value(2, 0.5);
	vs->set_mode(Shader::MODE_CANVAS_ITEM);
	ASSERT_EQ(vs->connect_nodes(F, 2, 0, 0, 1), OK);
	const String code = vs->get_code();
	EXPECT_NE(code.find("\tfloat n_in2p0 = 0.00000;\n\tfloat n_in2p1 = 0.00000;\n"), -1);
	EXPECT_NE(code.find("\tvec3 n_in0p2 = vec3(0.00000,0.00000,0.00000);\n"), -1);
	EXPECT_NE(code.find("\tNORMAL = n_in0p2;\n"), -1);
	EXPECT_EQ(compile_error(code, Shader::MODE_CANVAS_ITEM), String());

	EXPECT_REPORT(vs->add_node(VisualShader::TYPE_LIGHT, op, Vector2(), 2), "Condition ' _holds_node(p_node) ' is true.");
	EXPECT_REPORT(vs->add_node(F, op, Vector2(), 4), "Condition ' _holds_node(p_node) ' is true.");
	EXPECT_EQ(vs->get_node_list(VisualShader::TYPE_LIGHT).size(), 1);
}

// Saved as text, loaded and saved again: the same bytes and the same code.
TEST_F(VisualShaderTest, StoredFormRoundTripsThroughTextFiles) {
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	Ref<ResourceFormatSaverText> saver = memnew(ResourceFormatSaverText);

	Ref<VisualShader> vs = memnew(VisualShader);
	vs->set("modes/cull", 2);
	vs->set("modes/diffuse", 4);
	vs->set("flags/unshaded", true);
	vs->set_graph_offset(Vector2(-3, 7));
	ASSERT_TRUE(visual_shader_place_all(vs, VisualShader::TYPE_FRAGMENT, visual_shader_node_cases(), true));
	ASSERT_TRUE(visual_shader_place_all(vs, VisualShader::TYPE_VERTEX, visual_shader_node_cases(), false));
	Ref<VisualShaderNodeInput> in = memnew(VisualShaderNodeInput);
	vs->add_node(VisualShader::TYPE_LIGHT, in, Vector2(12, 34), 2);
	in->set_input_name("light_color");
	ASSERT_EQ(vs->connect_nodes(VisualShader::TYPE_LIGHT, 2, 0, 0, 0), OK);
	vs->set_node_position(VisualShader::TYPE_LIGHT, 0, Vector2(1, 2));
	Ref<VisualShaderNodeScalarFunc> f = vs->get_node(VisualShader::TYPE_FRAGMENT, 2);
	const String code = vs->get_code();

	ASSERT_EQ(saver->save("res://a.tres", vs), OK);
	Error err = FAILED;
	Ref<VisualShader> loaded = ResourceLoader::load("res://a.tres", "", true, &err);
	ASSERT_EQ(err, OK);
	ASSERT_TRUE(loaded.is_valid());
	ASSERT_EQ(saver->save("res://b.tres", loaded), OK);
	const std::string first = read_file(dir.path() + "/a.tres");
	EXPECT_EQ(first, read_file(dir.path() + "/b.tres"));
	EXPECT_EQ(loaded->get_code(), code);
	EXPECT_EQ(loaded->get_graph_offset(), Vector2(-3, 7));
	EXPECT_EQ(loaded->get_node_position(VisualShader::TYPE_LIGHT, 0), Vector2(1, 2));
	EXPECT_EQ(loaded->_get_node_connections(VisualShader::TYPE_FRAGMENT).size(), vs->_get_node_connections(VisualShader::TYPE_FRAGMENT).size());
	EXPECT_NE(first.find("nodes/fragment/connections"), std::string::npos);
	// The graphs are stored before anything else; the code written from
	// them rides along as the shader base's property.
	EXPECT_LT(first.find("nodes/vertex/"), first.find("nodes/light/connections"));
}

} // namespace visual_shader_test
