#pragma once

// Every node kind of the visual shader graphs with every value of its
// settings, and a graph that feeds such a node from constants and writes
// its outputs to the output node of one mode and graph: the cases that the
// parser, the GLES2 translator and the GL compiler must all accept.

#include "core/class_db.h"
#include "scene/resources/visual_shader.h"
#include "scene/resources/visual_shader_nodes.h"

#include <functional>
#include <string>
#include <vector>

namespace tandu_test {

struct VisualShaderNodeCase {
	std::string label;
	std::function<Ref<VisualShaderNode>()> make;
};

inline std::vector<VisualShaderNodeCase> visual_shader_node_cases() {
	std::vector<VisualShaderNodeCase> cases;
	const auto plain = [&](const char *p_class) {
		cases.push_back({ p_class, [p_class]() { return Ref<VisualShaderNode>(Object::cast_to<VisualShaderNode>(ClassDB::instance(p_class))); } });
	};
	// One case per value of one setting (and of a second, when given).
	const auto each = [&](const char *p_class, const char *p_setting, int p_count, const char *p_second = nullptr, int p_second_count = 1) {
		for (int i = 0; i < p_count; i++) {
			for (int j = 0; j < p_second_count; j++) {
				std::string label = std::string(p_class) + " " + p_setting + "=" + std::to_string(i);
				if (p_second) {
					label += std::string(" ") + p_second + "=" + std::to_string(j);
				}
				cases.push_back({ label, [=]() {
									 Ref<VisualShaderNode> n = Object::cast_to<VisualShaderNode>(ClassDB::instance(p_class));
									 n->set(p_setting, i);
									 if (p_second) {
										 n->set(p_second, j);
									 }
									 return n;
								 } });
			}
		}
	};
	for (const char *c : { "VisualShaderNodeScalarConstant", "VisualShaderNodeColorConstant", "VisualShaderNodeVec3Constant", "VisualShaderNodeTransformConstant",
				 "VisualShaderNodeScalarUniform", "VisualShaderNodeColorUniform", "VisualShaderNodeVec3Uniform", "VisualShaderNodeTransformUniform", "VisualShaderNodeCubeMapUniform",
				 "VisualShaderNodeDotProduct", "VisualShaderNodeVectorLen", "VisualShaderNodeScalarInterp", "VisualShaderNodeVectorInterp", "VisualShaderNodeVectorCompose",
				 "VisualShaderNodeTransformCompose", "VisualShaderNodeVectorDecompose", "VisualShaderNodeTransformDecompose" }) {
		plain(c);
	}
	each("VisualShaderNodeScalarOp", "operator", 9);
	each("VisualShaderNodeVectorOp", "operator", 9);
	each("VisualShaderNodeColorOp", "operator", 9);
	each("VisualShaderNodeTransformMult", "operator", 2);
	each("VisualShaderNodeTransformVecMult", "operator", 4);
	each("VisualShaderNodeScalarFunc", "function", 20);
	each("VisualShaderNodeVectorFunc", "function", 6);
	each("VisualShaderNodeTexture", "source", 4, "texture_type", 3);
	each("VisualShaderNodeCubeMap", "texture_type", 3);
	each("VisualShaderNodeTextureUniform", "texture_type", 4, "color_default", 2);
	return cases;
}

// A constant of a port's type, for feeding an input.
inline Ref<VisualShaderNode> visual_shader_constant_for(VisualShaderNode::PortType p_type) {
	switch (p_type) {
		case VisualShaderNode::PORT_TYPE_SCALAR: {
			Ref<VisualShaderNodeScalarConstant> c = memnew(VisualShaderNodeScalarConstant);
			c->set_constant(0.5);
			return c;
		}
		case VisualShaderNode::PORT_TYPE_VECTOR: {
			Ref<VisualShaderNodeVec3Constant> c = memnew(VisualShaderNodeVec3Constant);
			c->set_constant(Vector3(0.25, 0.5, 0.75));
			return c;
		}
		default:
			return memnew(VisualShaderNodeTransformConstant);
	}
}

// Puts p_node into graph p_type of p_shader as node 2, its inputs fed from
// constants (or left to their defaults when p_feed is false) and its
// outputs written to the output node's ports of a matching kind; a
// transform output goes through a decompose node. False when the graph
// has no output port at all, so nothing of the node would be written.
inline bool visual_shader_place(Ref<VisualShader> p_shader, VisualShader::Type p_type, const Ref<VisualShaderNode> &p_node, bool p_feed) {
	Ref<VisualShaderNode> out = p_shader->get_node(p_type, 0);
	const int out_ports = out->get_input_port_count();
	if (out_ports == 0) {
		return false;
	}
	p_shader->add_node(p_type, p_node, Vector2(), 2);
	int id = 10;
	if (p_feed) {
		for (int i = 0; i < p_node->get_input_port_count(); i++) {
			p_shader->add_node(p_type, visual_shader_constant_for(p_node->get_input_port_type(i)), Vector2(), id);
			p_shader->connect_nodes(p_type, id, 0, 2, i);
			id++;
		}
	}
	int next = 0;
	for (int o = 0; o < p_node->get_output_port_count(); o++) {
		int from = 2;
		int from_port = o;
		if (p_node->get_output_port_type(o) == VisualShaderNode::PORT_TYPE_TRANSFORM) {
			p_shader->add_node(p_type, memnew(VisualShaderNodeTransformDecompose), Vector2(), id);
			p_shader->connect_nodes(p_type, 2, o, id, 0);
			from = id;
			from_port = 3;
			id++;
		}
		for (int k = 0; k < out_ports; k++) {
			const int port = (next + k) % out_ports;
			if (p_shader->can_connect_nodes(p_type, from, from_port, 0, port)) {
				p_shader->connect_nodes(p_type, from, from_port, 0, port);
				next = port + 1;
				break;
			}
		}
	}
	return true;
}

// Puts every case into graph p_type of p_shader at once: each node fed from
// constants (or not), its outputs summed as vectors into a chain of adders
// that ends in the output node's first vector port, so that the text holds
// every node. False when the graph has no vector output port.
inline bool visual_shader_place_all(Ref<VisualShader> p_shader, VisualShader::Type p_type, const std::vector<VisualShaderNodeCase> &p_cases, bool p_feed) {
	Ref<VisualShaderNode> out = p_shader->get_node(p_type, 0);
	int target = -1;
	for (int i = 0; i < out->get_input_port_count() && target < 0; i++) {
		if (out->get_input_port_type(i) == VisualShaderNode::PORT_TYPE_VECTOR) {
			target = i;
		}
	}
	if (target < 0) {
		return false;
	}
	int id = 2;
	int acc = -1;
	const auto add = [&](int p_from, int p_port) {
		Ref<VisualShaderNodeVectorOp> sum = memnew(VisualShaderNodeVectorOp);
		const int sum_id = id++;
		p_shader->add_node(p_type, sum, Vector2(), sum_id);
		if (acc >= 0) {
			p_shader->connect_nodes(p_type, acc, 0, sum_id, 0);
		}
		p_shader->connect_nodes(p_type, p_from, p_port, sum_id, 1);
		acc = sum_id;
	};
	for (const VisualShaderNodeCase &c : p_cases) {
		Ref<VisualShaderNode> node = c.make();
		const int node_id = id++;
		p_shader->add_node(p_type, node, Vector2(), node_id);
		if (p_feed) {
			for (int i = 0; i < node->get_input_port_count(); i++) {
				const int k = id++;
				p_shader->add_node(p_type, visual_shader_constant_for(node->get_input_port_type(i)), Vector2(), k);
				p_shader->connect_nodes(p_type, k, 0, node_id, i);
			}
		}
		for (int o = 0; o < node->get_output_port_count(); o++) {
			if (node->get_output_port_type(o) == VisualShaderNode::PORT_TYPE_TRANSFORM) {
				const int dec = id++;
				p_shader->add_node(p_type, memnew(VisualShaderNodeTransformDecompose), Vector2(), dec);
				p_shader->connect_nodes(p_type, node_id, o, dec, 0);
				add(dec, 3);
			} else {
				add(node_id, o);
			}
		}
	}
	if (acc >= 0) {
		p_shader->connect_nodes(p_type, acc, 0, 0, target);
	}
	return true;
}

// One input node for every built-in of the shader's mode and graph p_type,
// each feeding the output ports of its kind in turn (a matrix through a
// decompose node into a vector port when the graph has no matrix output),
// so that every input and every output row is written. Ids from 2 up.
inline void visual_shader_place_inputs(Ref<VisualShader> p_shader, VisualShader::Type p_type) {
	Ref<VisualShaderNodeInput> probe = memnew(VisualShaderNodeInput);
	probe->set_shader_mode(p_shader->get_mode());
	probe->set_shader_type(p_type);
	Ref<VisualShaderNode> out = p_shader->get_node(p_type, 0);
	const int out_ports = out->get_input_port_count();
	int id = 2;
	int next = 0;
	for (int i = 0; i < probe->get_input_index_count(); i++) {
		Ref<VisualShaderNodeInput> in = memnew(VisualShaderNodeInput);
		p_shader->add_node(p_type, in, Vector2(), id);
		in->set_input_name(probe->get_input_index_name(i));
		int from = id;
		int from_port = 0;
		bool placed = false;
		for (int k = 0; k < out_ports && !placed; k++) {
			const int port = (next + k) % out_ports;
			if (p_shader->can_connect_nodes(p_type, from, from_port, 0, port)) {
				p_shader->connect_nodes(p_type, from, from_port, 0, port);
				next = port + 1;
				placed = true;
			}
		}
		if (!placed && out_ports) {
			Ref<VisualShaderNodeTransformDecompose> dec = memnew(VisualShaderNodeTransformDecompose);
			p_shader->add_node(p_type, dec, Vector2(), id + 1000);
			p_shader->connect_nodes(p_type, id, 0, id + 1000, 0);
			for (int k = 0; k < out_ports && !placed; k++) {
				const int port = (next + k) % out_ports;
				if (p_shader->can_connect_nodes(p_type, id + 1000, 3, 0, port)) {
					p_shader->connect_nodes(p_type, id + 1000, 3, 0, port);
					next = port + 1;
					placed = true;
				}
			}
		}
		id++;
	}
}

} // namespace tandu_test
