/*
 * Gives nodes their side of networking: who is master of a node, which methods and properties may
 * be called or set remotely, and the sending of such calls. The public rpc and rset forms and the
 * script bindings funnel into rpcp and rsetp, which require the node to be in the tree and pass
 * the request to the MultiplayerAPI found by get_multiplayer. In the other direction,
 * install_multiplayer_hooks gives that API plain functions through which it asks about nodes.
 */
#include "scene/main/node.h"

#include "scene/main/scene_tree.h"

void Node::set_network_master(int p_peer_id, bool p_recursive) {
	data.network_master = p_peer_id;
	if (!p_recursive) {
		return;
	}
	// Depth first in child order, without recursion.
	Vector<Node *> stack;
	// Children are pushed last to first because the stack pops from its end. With children A and
	// B, and C below A, the nodes are set in the order A, C, B.
	for (int i = data.children.size() - 1; i >= 0; i--) {
		stack.push_back(data.children[i]);
	}
	while (!stack.empty()) {
		Node *n = stack[stack.size() - 1];
		stack.remove(stack.size() - 1);
		n->data.network_master = p_peer_id;
		for (int i = n->data.children.size() - 1; i >= 0; i--) {
			stack.push_back(n->data.children[i]);
		}
	}
}

bool Node::is_network_master() const {
	// This test comes before the lookup of the API, so a node outside the tree is not master even
	// if it has a custom multiplayer.
	FAIL_IF_V(!is_inside_tree(), false);
	Ref<MultiplayerAPI> api = get_multiplayer();
	if (api.is_null()) {
		return false;
	}
	return api->get_network_unique_id() == data.network_master;
}

void Node::rpc_config(const StringName &p_method, MultiplayerAPI::RPCMode p_mode) {
	// A disabled mode is kept as the absence of an entry. A null result from get_node_rpc_mode
	// therefore means either never configured or disabled again.
	if (p_mode == MultiplayerAPI::RPC_MODE_DISABLED) {
		data.rpc_methods.erase(p_method);
	} else {
		data.rpc_methods[p_method] = p_mode;
	}
}

void Node::rset_config(const StringName &p_property, MultiplayerAPI::RPCMode p_mode) {
	if (p_mode == MultiplayerAPI::RPC_MODE_DISABLED) {
		data.rset_properties.erase(p_property);
	} else {
		data.rset_properties[p_property] = p_mode;
	}
}

// The element belongs to the node's map: it goes when rpc_config erases the entry, and a later
// rpc_config with another mode shows through it.
const Map<StringName, MultiplayerAPI::RPCMode>::Element *Node::get_node_rpc_mode(const StringName &p_method) const {
	return data.rpc_methods.find(p_method);
}

const Map<StringName, MultiplayerAPI::RPCMode>::Element *Node::get_node_rset_mode(const StringName &p_property) const {
	return data.rset_properties.find(p_property);
}

// The node's own API wins over the tree's and is found even outside the tree. With neither, the
// result is a null reference, which callers here test for.
Ref<MultiplayerAPI> Node::get_multiplayer() const {
	if (custom_multiplayer.is_valid()) {
		return custom_multiplayer;
	}
	if (!is_inside_tree()) {
		return Ref<MultiplayerAPI>();
	}
	return get_tree()->get_multiplayer();
}

// Stops at the first nil, so arguments (1, nil, 3) count as 1 and the 3 is not sent. The bound is
// tested before the read, which keeps a full list from being read past its end.
static int _count_leading_args(const Variant **p_args) {
	int argc = 0;
	while (argc < VARIANT_ARG_MAX && p_args[argc]->get_type() != Variant::NIL) {
		argc++;
	}
	return argc;
}

// Expects p_method and p_arg1 to p_arg5 in the enclosing function. The array points at those
// parameters, so it is good just until that function returns. Peer 0 is what the forms without a
// peer id pass.
#define RPC_FORWARD(m_peer, m_unreliable)                                            \
	const Variant *args[VARIANT_ARG_MAX] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 }; \
	rpcp(m_peer, m_unreliable, p_method, args, _count_leading_args(args));

void Node::rpc(const StringName &p_method, VARIANT_ARG_DECLARE) {
	RPC_FORWARD(0, false)
}

void Node::rpc_unreliable(const StringName &p_method, VARIANT_ARG_DECLARE) {
	RPC_FORWARD(0, true)
}

void Node::rpc_id(int p_peer_id, const StringName &p_method, VARIANT_ARG_DECLARE) {
	RPC_FORWARD(p_peer_id, false)
}

void Node::rpc_unreliable_id(int p_peer_id, const StringName &p_method, VARIANT_ARG_DECLARE) {
	RPC_FORWARD(p_peer_id, true)
}

#undef RPC_FORWARD

void Node::rset(const StringName &p_property, const Variant &p_value) {
	rsetp(0, false, p_property, p_value);
}

void Node::rset_unreliable(const StringName &p_property, const Variant &p_value) {
	rsetp(0, true, p_property, p_value);
}

void Node::rset_id(int p_peer_id, const StringName &p_property, const Variant &p_value) {
	rsetp(p_peer_id, false, p_property, p_value);
}

void Node::rset_unreliable_id(int p_peer_id, const StringName &p_property, const Variant &p_value) {
	rsetp(p_peer_id, true, p_property, p_value);
}

// The common end of the rpc forms, both native and bound. Here p_argcount is taken as given, so a
// nil among the arguments counts when the caller counted it.
void Node::rpcp(int p_peer_id, bool p_unreliable, const StringName &p_method, const Variant **p_arg, int p_argcount) {
	FAIL_IF(!is_inside_tree());
	Ref<MultiplayerAPI> api = get_multiplayer();
	FAIL_IF(api.is_null());
	api->rpcp(this, p_peer_id, p_unreliable, p_method, p_arg, p_argcount);
}

void Node::rsetp(int p_peer_id, bool p_unreliable, const StringName &p_property, const Variant &p_value) {
	FAIL_IF(!is_inside_tree());
	Ref<MultiplayerAPI> api = get_multiplayer();
	FAIL_IF(api.is_null());
	api->rsetp(this, p_peer_id, p_unreliable, p_property, p_value);
}

// Scripts pass 64-bit integers. The range is checked on the full value before the cast: 4294967297
// cast first would turn into peer 1. An id out of range sends nothing.
void Node::_rset_id_bind(int64_t p_peer_id, const StringName &p_property, const Variant &p_value) {
	if (NetworkedMultiplayerPeer::is_peer_id_in_range(p_peer_id)) {
		rset_id(int(p_peer_id), p_property, p_value);
	}
}

void Node::_rset_unreliable_id_bind(int64_t p_peer_id, const StringName &p_property, const Variant &p_value) {
	if (NetworkedMultiplayerPeer::is_peer_id_in_range(p_peer_id)) {
		rset_unreliable_id(int(p_peer_id), p_property, p_value);
	}
}

void Node::_set_network_master_bind(int64_t p_peer_id, bool p_recursive) {
	if (NetworkedMultiplayerPeer::is_peer_id_in_range(p_peer_id)) {
		set_network_master(int(p_peer_id), p_recursive);
	}
}

// p_method_index is the place of the method name: 0 without a peer id, 1 with one in front. For
// too few arguments r_error.argument holds the needed count, so index 1 with one argument gives 2;
// for a wrong type it holds the zero-based position.
static bool _check_rpc_args(const Variant **p_args, int p_argcount, int p_method_index, Variant::CallError &r_error) {
	if (p_argcount < p_method_index + 1) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = p_method_index + 1;
		return false;
	}
	if (p_method_index == 1 && p_args[0]->get_type() != Variant::INT) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::INT;
		return false;
	}
	if (p_args[p_method_index]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = p_method_index;
		r_error.expected = Variant::STRING;
		return false;
	}
	r_error.error = Variant::CallError::CALL_OK;
	return true;
}

Variant Node::_rpc_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (_check_rpc_args(p_args, p_argcount, 0, r_error)) {
		// The arguments after the name are passed on in place, without a copy. With the name alone
		// the count is 0 and the pointer is not to be read.
		rpcp(0, false, *p_args[0], &p_args[1], p_argcount - 1);
	}
	return Variant();
}

Variant Node::_rpc_unreliable_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (_check_rpc_args(p_args, p_argcount, 0, r_error)) {
		rpcp(0, true, *p_args[0], &p_args[1], p_argcount - 1);
	}
	return Variant();
}

Variant Node::_rpc_id_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	// The order matters: the first test proves that argument 0 exists and is an integer before it
	// is converted for the range check.
	if (_check_rpc_args(p_args, p_argcount, 1, r_error) && NetworkedMultiplayerPeer::is_peer_id_in_range(*p_args[0])) {
		rpcp(*p_args[0], false, *p_args[1], &p_args[2], p_argcount - 2);
	}
	return Variant();
}

Variant Node::_rpc_unreliable_id_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (_check_rpc_args(p_args, p_argcount, 1, r_error) && NetworkedMultiplayerPeer::is_peer_id_in_range(*p_args[0])) {
		rpcp(*p_args[0], true, *p_args[1], &p_args[2], p_argcount - 2);
	}
	return Variant();
}

static bool _hook_is_inside_tree(const Object *p_node) {
	const Node *node = Object::cast_to<Node>(p_node);
	return node && node->is_inside_tree();
}

static int _hook_get_network_master(const Object *p_node) {
	const Node *node = Object::cast_to<Node>(p_node);
	// An object that is no node answers 0 here; the other hooks answer false, null or an empty
	// path.
	return node ? node->get_network_master() : 0;
}

// r_mode is written just when an entry is found, so the caller must look at the result before
// using it.
static bool _hook_get_rpc_mode(const Object *p_node, const StringName &p_method, MultiplayerAPI::RPCMode &r_mode) {
	const Node *node = Object::cast_to<Node>(p_node);
	const Map<StringName, MultiplayerAPI::RPCMode>::Element *E = node ? node->get_node_rpc_mode(p_method) : nullptr;
	if (E) {
		r_mode = E->get();
	}
	return E != nullptr;
}

static bool _hook_get_rset_mode(const Object *p_node, const StringName &p_property, MultiplayerAPI::RPCMode &r_mode) {
	const Node *node = Object::cast_to<Node>(p_node);
	const Map<StringName, MultiplayerAPI::RPCMode>::Element *E = node ? node->get_node_rset_mode(p_property) : nullptr;
	if (E) {
		r_mode = E->get();
	}
	return E != nullptr;
}

static bool _hook_is_network_master(const Object *p_node) {
	const Node *node = Object::cast_to<Node>(p_node);
	return node && node->is_network_master();
}

static NodePath _hook_get_path_from(const Object *p_root, const Object *p_node) {
	const Node *root = Object::cast_to<Node>(p_root);
	const Node *node = Object::cast_to<Node>(p_node);
	if (!root || !node) {
		return NodePath();
	}
	// Both paths start at the tree's top, and the result leads from one to the other: from /root/A
	// to /root/A/B/C it is B/C.
	return root->get_path().rel_path_to(node->get_path());
}

static Object *_hook_get_node(const Object *p_root, const NodePath &p_path) {
	const Node *root = Object::cast_to<Node>(p_root);
	return root ? root->get_node(p_path) : nullptr;
}

static bool _hook_is_within(const Object *p_root, const Object *p_node) {
	const Node *root = Object::cast_to<Node>(p_root);
	const Node *node = Object::cast_to<Node>(p_node);
	// The root counts as within itself, which is_a_parent_of alone would not cover.
	return root && node && (root == node || root->is_a_parent_of(node));
}

// The hooks take Object pointers and cast them back to Node, so the table's signatures do not
// depend on Node.
void Node::install_multiplayer_hooks() {
	MultiplayerAPI::NodeHooks hooks;
	hooks.is_inside_tree = _hook_is_inside_tree;
	hooks.get_network_master = _hook_get_network_master;
	hooks.is_network_master = _hook_is_network_master;
	hooks.get_path_from = _hook_get_path_from;
	hooks.get_node = _hook_get_node;
	hooks.is_within = _hook_is_within;
	hooks.get_rpc_mode = _hook_get_rpc_mode;
	hooks.get_rset_mode = _hook_get_rset_mode;
	MultiplayerAPI::set_node_hooks(hooks);
}
