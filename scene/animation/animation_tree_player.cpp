/*
 * Evaluates a tree of animation, blend, timing and transition nodes and writes the result to scene
 * nodes, bones and properties. A step starts at the output node and recurses through the inputs,
 * handing time and per-path weights down and getting the seconds left back; the animation nodes it
 * reaches are chained into active_list. The step then clears the shared track table, adds the
 * chained animations' weighted values to it, applies it to the targets and last makes the queued
 * method calls. Edits that affect bindings set dirty_caches, and the next step rebinds before it
 * evaluates. Nothing is evaluated while last_error is not CONNECT_OK.
 */
#include "scene/animation/animation_tree_player.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "core/math/math_funcs.h"
#include "scene/3d/skeleton.h"
#include "scene/3d/spatial.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/animation_reports.h"

#include <cfloat>
#include <cmath>

// The node-path hint whose text names the class the path must lead to.
static const PropertyHint TREE_PLAYER_HINT_NODE_PATH_VALID_TYPES = PropertyHint(35);

// The kinds' words in the saved "type" key, by kind.
static const char *const TREE_PLAYER_TYPE_NAMES[AnimationTreePlayer::NODE_MAX] = {
	"output", "animation", "oneshot", "mix", "blend2", "blend3", "blend4", "timescale", "timeseek", "transition"
};

// Looks the target up by id at each call, so a target freed since the binding gives null instead
// of a dangling pointer.
Object *AnimationTreePlayer::Track::get_object() const {
	// A path that leads through a resource animates the resource, not the node that holds it. If
	// the resource is gone the result is null; there is no fall back to the node.
	if (resource_id) {
		return ObjectDB::get_instance(resource_id);
	}
	return node_id ? ObjectDB::get_instance(node_id) : nullptr;
}

// ---- Saved form --------------------------------------------------------------

bool AnimationTreePlayer::_set(const StringName &p_name, const Variant &p_value) {
	// Keys that match none of these names return false, which tells the engine the property was
	// not handled here. The values go through the ordinary setters, so their checks and side
	// effects apply while loading too.
	if (String(p_name) == "base_path") {
		set_base_path(p_value);
		return true;
	}

	if (String(p_name) == "master_player") {
		set_master_player(p_value);
		return true;
	}

	if (String(p_name) == "playback/active") {
		set_active(p_value);
		return true;
	}

	if (String(p_name) != "data") {
		return false;
	}

	Dictionary data = p_value;
	bool handled = true;

	Array nodes = data.get_valid("nodes");

	for (int i = 0; i < nodes.size(); i++) {
		Dictionary node = nodes[i];

		const StringName id = node.get_valid("id");
		const Point2 pos = node.get_valid("position");

		// NODE_MAX stands for "no kind matched" until the search below finds the word.
		NodeType nt = NODE_MAX;
		const String type = node.get_valid("type");

		// The position in the name table is the kind's enum value, so the table must stay in the
		// order of NodeType.
		for (int j = 0; j < int(NODE_MAX); j++) {
			if (type == TREE_PLAYER_TYPE_NAMES[j]) {
				nt = NodeType(j);
				break;
			}
		}

		// An unknown kind drops its entry alone: the rest still loads, and
		// the graph test then finds whatever it left unconnected.
		if (nt == NODE_MAX) {
			handled = false;
		}
		CONTINUE_IF(nt == NODE_MAX);

		// The constructor has already made the output node, and add_node() refuses that kind; for
		// the output only the position is loaded.
		if (nt != NODE_OUTPUT) {
			add_node(nt, id);
		}
		node_set_position(id, pos);

		switch (nt) {
			case NODE_OUTPUT: {
			} break;
			case NODE_ANIMATION: {
				// A node is saved either with the name of an animation in the master player or
				// with the animation itself. The name is resolved later, once a master is set and
				// this node is inside the tree.
				if (node.has("from")) {
					animation_node_set_master_animation(id, node.get_valid("from"));
				} else {
					animation_node_set_animation(id, node.get_valid("animation"));
				}
				// The filter is saved as a plain list of paths. Being listed means enabled, hence
				// the constant true.
				Array filters = node.get_valid("filter");
				for (int j = 0; j < filters.size(); j++) {
					animation_node_set_filter_path(id, filters[j], true);
				}
			} break;
			case NODE_ONESHOT: {
				oneshot_node_set_fadein_time(id, node.get_valid("fade_in"));
				oneshot_node_set_fadeout_time(id, node.get_valid("fade_out"));
				oneshot_node_set_mix_mode(id, node.get_valid("mix"));
				oneshot_node_set_autorestart(id, node.get_valid("autorestart"));
				oneshot_node_set_autorestart_delay(id, node.get_valid("autorestart_delay"));
				oneshot_node_set_autorestart_random_delay(id, node.get_valid("autorestart_random_delay"));
				Array filters = node.get_valid("filter");
				for (int j = 0; j < filters.size(); j++) {
					oneshot_node_set_filter_path(id, filters[j], true);
				}
			} break;
			case NODE_MIX: {
				mix_node_set_amount(id, node.get_valid("mix"));
			} break;
			case NODE_BLEND2: {
				blend2_node_set_amount(id, node.get_valid("blend"));
				Array filters = node.get_valid("filter");
				for (int j = 0; j < filters.size(); j++) {
					blend2_node_set_filter_path(id, filters[j], true);
				}
			} break;
			case NODE_BLEND3: {
				blend3_node_set_amount(id, node.get_valid("blend"));
			} break;
			case NODE_BLEND4: {
				blend4_node_set_amount(id, node.get_valid("blend"));
			} break;
			case NODE_TIMESCALE: {
				timescale_node_set_scale(id, node.get_valid("scale"));
			} break;
			case NODE_TIMESEEK: {
			} break;
			case NODE_TRANSITION: {
				transition_node_set_xfade_time(id, node.get_valid("xfade"));

				Array transitions = node.get_valid("transitions");
				// The count comes first: the auto-advance flags below and the connections loaded
				// later address inputs by index, and an index past the current count is refused.
				transition_node_set_input_count(id, transitions.size());

				// A refused count leaves the inputs as they were: one report,
				// not one more per input the file lists.
				const int inputs = MIN(transitions.size(), transition_node_get_input_count(id));
				for (int x = 0; x < inputs; x++) {
					Dictionary d = transitions[x];
					const bool aa = d.get_valid("auto_advance");
					transition_node_set_input_auto_advance(id, x, aa);
				}
			} break;
			default: {
			}
		}
	}

	// Connections are loaded after the whole node list, because a connection may name a source
	// that stands later in that list than its destination.
	Array connections = data.get_valid("connections");
	// Whole triples only; the nodes, "active" and "master" still load.
	if (REPORT_IF(connections.size() % 3)) {
		handled = false;
	} else {
		// The array is flat: source, destination, input index, repeated. Six entries make two
		// connections, the second starting at index 3.
		const int cc = connections.size() / 3;
		for (int i = 0; i < cc; i++) {
			const StringName src = connections[i * 3 + 0];
			const StringName dst = connections[i * 3 + 1];
			const int dst_in = connections[i * 3 + 2];
			connect_nodes(src, dst, dst_in);
		}
	}

	// Activating also requests a reset, so a player saved as active begins with a seek to 0.
	set_active(data.get_valid("active"));
	// Set after the nodes are loaded, so that one pass over the graph can resolve the "from" names
	// read above.
	set_master_player(data.get_valid("master"));

	return handled;
}

bool AnimationTreePlayer::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;

	if (name == "base_path") {
		r_ret = base_path;
		return true;
	}

	if (name == "master_player") {
		r_ret = master;
		return true;
	}

	if (name == "playback/active") {
		r_ret = is_active();
		return true;
	}

	if (name != "data") {
		return false;
	}

	Dictionary data;

	Array nodes;

	// Builds the dictionary that _set() reads back; a key added on one side needs its counterpart
	// on the other.
	for (Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		NodeBase *n = node_map[E->key()];

		Dictionary node;
		node["id"] = String(E->key());
		node["position"] = n->pos;

		node["type"] = TREE_PLAYER_TYPE_NAMES[n->type];

		switch (n->type) {
			case NODE_OUTPUT: {
			} break;
			case NODE_ANIMATION: {
				AnimationNode *an = static_cast<AnimationNode *>(n);
				// The name is saved only while a master is set. Without one, the animation
				// reference itself is saved, and a name left in the node is not written.
				if (master != NodePath() && an->from != "") {
					node["from"] = an->from;
				} else {
					node["animation"] = an->animation;
				}
				Array k;
				List<NodePath> keys;
				an->filter.get_key_list(&keys);
				// The array gets its full size first because the loop below writes by index.
				FAIL_IF_V(k.resize(keys.size()) != OK, false);
				int i = 0;
				for (List<NodePath>::Element *F = keys.front(); F; F = F->next()) {
					k[i++] = F->get();
				}
				node["filter"] = k;
			} break;
			case NODE_ONESHOT: {
				OneShotNode *osn = static_cast<OneShotNode *>(n);
				node["fade_in"] = osn->fade_in;
				node["fade_out"] = osn->fade_out;
				node["mix"] = osn->mix;
				node["autorestart"] = osn->autorestart;
				node["autorestart_delay"] = osn->autorestart_delay;
				node["autorestart_random_delay"] = osn->autorestart_random_delay;

				Array k;
				List<NodePath> keys;
				osn->filter.get_key_list(&keys);
				FAIL_IF_V(k.resize(keys.size()) != OK, false);
				int i = 0;
				for (List<NodePath>::Element *F = keys.front(); F; F = F->next()) {
					k[i++] = F->get();
				}
				node["filter"] = k;
			} break;
			case NODE_MIX: {
				MixNode *mn = static_cast<MixNode *>(n);
				node["mix"] = mn->amount;
			} break;
			case NODE_BLEND2: {
				Blend2Node *bn = static_cast<Blend2Node *>(n);
				node["blend"] = bn->value;
				Array k;
				List<NodePath> keys;
				bn->filter.get_key_list(&keys);
				FAIL_IF_V(k.resize(keys.size()) != OK, false);
				int i = 0;
				for (List<NodePath>::Element *F = keys.front(); F; F = F->next()) {
					k[i++] = F->get();
				}
				node["filter"] = k;
			} break;
			case NODE_BLEND3: {
				Blend3Node *bn = static_cast<Blend3Node *>(n);
				node["blend"] = bn->value;
			} break;
			case NODE_BLEND4: {
				Blend4Node *bn = static_cast<Blend4Node *>(n);
				node["blend"] = bn->value;
			} break;
			case NODE_TIMESCALE: {
				TimeScaleNode *tsn = static_cast<TimeScaleNode *>(n);
				node["scale"] = tsn->scale;
			} break;
			case NODE_TIMESEEK: {
			} break;
			case NODE_TRANSITION: {
				TransitionNode *tn = static_cast<TransitionNode *>(n);
				node["xfade"] = tn->xfade;
				Array transitions;

				// One dictionary per input: the length of this list is what _set() uses as the
				// input count.
				for (int i = 0; i < tn->input_data.size(); i++) {
					Dictionary d;
					d["auto_advance"] = tn->input_data[i].auto_advance;
					transitions.push_back(d);
				}

				node["transitions"] = transitions;
			} break;
			default: {
			}
		}

		nodes.push_back(node);
	}

	data["nodes"] = nodes;
	//connections

	List<Connection> connections;
	// Lists just the connected inputs. An open input has no triple, so after loading it is open
	// again.
	get_connection_list(&connections);
	Array connections_arr;
	// Three slots per connection, in the order source, destination, input index that _set()
	// expects.
	FAIL_IF_V(connections_arr.resize(connections.size() * 3) != OK, false);

	int idx = 0;
	for (List<Connection>::Element *E = connections.front(); E; E = E->next()) {
		connections_arr.set(idx + 0, String(E->get().src_node));
		connections_arr.set(idx + 1, String(E->get().dst_node));
		connections_arr.set(idx + 2, E->get().dst_input);

		idx += 3;
	}

	data["connections"] = connections_arr;
	data["active"] = active;
	data["master"] = master;

	r_ret = data;

	return true;
}

void AnimationTreePlayer::_get_property_list(List<PropertyInfo> *p_list) const {
	// The whole graph is stored as one property that is saved with the scene but not shown in the
	// inspector.
	p_list->push_back(PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
}

// ---- Activity ----------------------------------------------------------------

void AnimationTreePlayer::advance(float p_time) {
	// One NaN or infinite step would leave every reached node's clock NaN
	// until the next reset.
	FAIL_IF_MSG(!is_finite(p_time), refused_number_text(this, "advance", p_time, true, "the step is not taken"));
	// Steps by hand, whatever the process mode, and even when the player is not active; the graph
	// must still be complete.
	_process_animation(p_time);
}

void AnimationTreePlayer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			WARN_DEPRECATED_ONCE();

			if (!processing) {
				//make sure that a previous process state was not saved
				//only process if "processing" is set
				set_physics_process_internal(false);
				set_process_internal(false);
			}
		} break;
		case NOTIFICATION_READY: {
			// Track paths are resolved through the scene tree, so bindings are made afresh once
			// the tree around this node is ready.
			dirty_caches = true;
			// A master set before this node entered the tree could not be looked up then; the
			// names are resolved here.
			if (master != NodePath()) {
				_update_sources();
			}
		} break;
		case NOTIFICATION_INTERNAL_PROCESS: {
			// In physics mode the other notification does the step. Without this test, a node that
			// received both would advance twice per frame.
			if (animation_process_mode == ANIMATION_PROCESS_PHYSICS) {
				break;
			}

			if (processing) {
				_process_animation(get_process_delta_time());
			}
		} break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS: {
			if (animation_process_mode == ANIMATION_PROCESS_IDLE) {
				break;
			}

			if (processing) {
				_process_animation(get_physics_process_delta_time());
			}
		} break;
	}
}

// ---- Weights -----------------------------------------------------------------

void AnimationTreePlayer::_compute_weights(float *p_fallback_weight, HashMap<NodePath, float> *p_weights, float p_coeff, const HashMap<NodePath, bool> *p_filter, float p_filtered_coeff) {
	// Scales the per-path weights and the fallback used for paths without an entry. Paths enabled
	// in the filter take p_filtered_coeff, the others p_coeff. With fallback 0.5, p_coeff 0.3,
	// p_filtered_coeff 1 and filtered path A not yet in the map, A gets its own entry of 0.5,
	// while the fallback drops to 0.15. The fallback must be scaled last, since new entries are
	// made from its old value.
	if (p_filter != nullptr) {
		List<NodePath> key_list;
		p_filter->get_key_list(&key_list);

		for (List<NodePath>::Element *E = key_list.front(); E; E = E->next()) {
			if ((*p_filter)[E->get()]) {
				if (p_weights->has(E->get())) {
					(*p_weights)[E->get()] *= p_filtered_coeff;
				} else {
					(*p_weights)[E->get()] = *p_fallback_weight * p_filtered_coeff;
				}

			} else if (p_weights->has(E->get())) {
				(*p_weights)[E->get()] *= p_coeff;
			}
		}
	}

	// The second pass covers the paths the filter does not list.
	List<NodePath> key_list;
	p_weights->get_key_list(&key_list);

	for (List<NodePath>::Element *E = key_list.front(); E; E = E->next()) {
		// Listed paths were already scaled above; scaling them here too would apply a coefficient
		// twice.
		if (p_filter == nullptr || !p_filter->has(E->get())) {
			(*p_weights)[E->get()] *= p_coeff;
		}
	}

	*p_fallback_weight *= p_coeff;
}

// Evaluates one node and, through it, the branch that feeds it. p_time is a step in seconds, or a
// position when p_seek is true. Returns how many seconds the branch has left, which one-shots and
// transitions use for their timing. p_weights is changed in place by blending nodes, so a node
// with several inputs copies it before it scales it for each of them.
float AnimationTreePlayer::_process_node(const StringName &p_node, AnimationNode **r_prev_anim, float p_time, bool p_seek, float p_fallback_weight, HashMap<NodePath, float> *p_weights) {
	FAIL_IF_V(!node_map.has(p_node), 0);
	// The graph test leaves no cycle in an accepted graph; the bound is a
	// second guard.
	FAIL_IF_V(process_depth > node_map.size(), 0);

	// Counts the nesting through a destructor, so that each of the many returns below lowers the
	// depth again.
	struct DepthScope {
		int &depth;
		explicit DepthScope(int &p_depth) :
				depth(p_depth) { depth++; }
		~DepthScope() { depth--; }
	} depth_scope(process_depth);

	NodeBase *nb = node_map[p_node];

	//transform to seconds...

	switch (nb->type) {
		case NODE_OUTPUT: {
			NodeOut *on = static_cast<NodeOut *>(nb);
			// The map starts empty: each path uses the fallback weight until a filter further down
			// gives it an entry of its own.
			HashMap<NodePath, float> weights;

			return _process_node(on->inputs[0].node, r_prev_anim, p_time, p_seek, p_fallback_weight, &weights);

		} break;
		case NODE_ANIMATION: {
			AnimationNode *an = static_cast<AnimationNode *>(nb);

			// Without an animation nothing is left to play, so a one-shot fed by such a node ends
			// on its first step that is not a seek.
			float rem = 0;
			if (!an->animation.is_null()) {
				//float pos = an->time;
				//float delta = p_time;

				//const Animation *a = an->animation.operator->();

				if (p_seek) {
					// A seek sets the clock directly and leaves a step of 0, as no time was played
					// through.
					an->time = p_time;
					an->step = 0;
				} else {
					// A step adds to the clock but does not take it below 0, which matters for
					// negative steps.
					an->time = MAX(0, an->time + p_time);
					an->step = p_time;
				}

				const float anim_size = an->animation->get_length();

				// A looping clock wraps: at length 2, a time of 2.5 becomes 0.5. A length of 0 is
				// left out, because the modulo would divide by it.
				if (an->animation->has_loop()) {
					if (anim_size) {
						an->time = Math::fposmod(an->time, anim_size);
					}

				} else if (an->time > anim_size) {
					an->time = anim_size;
				}

				// Assume the node contributes nothing until a track with a usable weight turns up.
				// A skipped node keeps its clock running but is passed over when tracks are
				// blended.
				an->skip = true;

				for (List<AnimationNode::TrackRef>::Element *E = an->tref.front(); E; E = E->next()) {
					const NodePath &track_path = an->animation->track_get_path(E->get().local_track);
					// On an animation node the filter mutes: a path enabled in it gets weight 0,
					// whatever the nodes above passed down.
					if (an->filter.has(track_path) && an->filter[track_path]) {
						E->get().weight = 0;
					} else {
						// An entry for this very path wins over the fallback; such entries exist
						// where a filter above treated the path differently from the rest.
						if (p_weights->has(track_path)) {
							const float weight = (*p_weights)[track_path];
							E->get().weight = weight;
						} else {
							E->get().weight = p_fallback_weight;
						}
					}
					if (E->get().weight > CMP_EPSILON && is_finite(E->get().weight)) {
						an->skip = false;
					}
				}

				// For a looping animation this is the time left in the current pass, not the time
				// until playback stops.
				rem = anim_size - an->time;
			}

			// Appends the node to the singly linked list headed by active_list. The order of
			// linking is the order in which tracks are blended later, which matters for rotations
			// and for values that are not continuous.
			if (!(*r_prev_anim)) {
				active_list = an;
			} else {
				(*r_prev_anim)->next = an;
			}

			// The link may still hold a value from an earlier step, so the new tail has to be
			// ended explicitly.
			an->next = nullptr;
			*r_prev_anim = an;

			return rem;

		} break;
		case NODE_ONESHOT: {
			OneShotNode *osn = static_cast<OneShotNode *>(nb);

			if (!osn->active) {
				//make it as if this node doesn't exist, pass input 0 by.
				return _process_node(osn->inputs[0].node, r_prev_anim, p_time, p_seek, p_fallback_weight, p_weights);
			}

			// Kept apart from p_seek, so that a starting one-shot can seek its own input while the
			// main input takes an ordinary step.
			bool os_seek = p_seek;

			if (p_seek) {
				osn->time = p_time;
			}

			float blend;

			// On the first step after a start the one-shot's input is sought to p_time, which
			// replaces the position left from an earlier run. With a fade-in the blend starts at
			// 0; without one it is 1 at once.
			if (osn->start) {
				osn->time = 0;
				os_seek = true;
				blend = osn->fade_in > 0 ? 0 : 1;
			} else {
				// Fade-in is driven by the time played, fade-out by the time left. With fade_in 1
				// and 0.25 s played the blend is 0.25; with fade_out 2 and 0.5 s left it is 0.25
				// as well. The time left is the value stored by the previous step, since this
				// step's value is known only after the input has run. While both fades apply,
				// fade-in wins.
				if (osn->fade_in > osn->time) {
					blend = osn->fade_in > 0 ? osn->time / osn->fade_in : 0;
				} else if (osn->fade_out > osn->remaining) {
					blend = osn->fade_out == 0 ? 1 : osn->remaining / osn->fade_out;
				} else {
					blend = 1.0;
				}
			}

			// Copied before the calls below, the first of which changes p_weights and
			// p_fallback_weight in place.
			HashMap<NodePath, float> os_weights(*p_weights);
			float p_fallback_weight_copy = p_fallback_weight;
			// In mix mode the main input keeps its full weight and the one-shot is added on top;
			// otherwise it gives up what the one-shot takes. Paths in the filter stay with the
			// main input at full weight, and the next call gives them 0 on the one-shot side.
			_compute_weights(&p_fallback_weight, p_weights, osn->mix ? 1.0 : 1.0 - blend, &osn->filter, 1.0);
			_compute_weights(&p_fallback_weight_copy, &os_weights, blend, &osn->filter, 0.0);

			const float main_rem = _process_node(osn->inputs[0].node, r_prev_anim, p_time, p_seek, p_fallback_weight, p_weights);
			const float os_rem = _process_node(osn->inputs[1].node, r_prev_anim, p_time, os_seek, p_fallback_weight_copy, &os_weights);

			// The time left is also taken on a start that falls on a seek, where the block below
			// does not run; otherwise a value from the last run would steer the fade-out.
			if (osn->start) {
				osn->remaining = os_rem;
				osn->start = false;
			}

			// A seek must not end the one-shot or add its position to the clock, so only a real
			// step does this.
			if (!p_seek) {
				osn->time += p_time;
				osn->remaining = os_rem;
				if (osn->remaining <= 0) {
					osn->active = false;
				}
			}

			// The branch lasts as long as the longer of the two inputs.
			return MAX(main_rem, osn->remaining);
		} break;
		case NODE_MIX: {
			MixNode *mn = static_cast<MixNode *>(nb);

			// Input 1 is added on top of input 0, which keeps its full weight: with amount 0.5 the
			// weights are 1 and 0.5. Only input 0 decides the time left.
			HashMap<NodePath, float> mn_weights(*p_weights);
			float p_fallback_weight_copy = p_fallback_weight;
			_compute_weights(&p_fallback_weight_copy, &mn_weights, mn->amount);
			const float rem = _process_node(mn->inputs[0].node, r_prev_anim, p_time, p_seek, p_fallback_weight, p_weights);
			_process_node(mn->inputs[1].node, r_prev_anim, p_time, p_seek, p_fallback_weight_copy, &mn_weights);
			return rem;

		} break;
		case NODE_BLEND2: {
			Blend2Node *bn = static_cast<Blend2Node *>(nb);

			// A crossfade: value 0.3 gives input 0 a weight of 0.7 and input 1 a weight of 0.3.
			// Paths in the filter are not blended; they stay entirely with input 0. The time left
			// is that of input 0.
			HashMap<NodePath, float> bn_weights(*p_weights);
			float p_fallback_weight_copy = p_fallback_weight;
			_compute_weights(&p_fallback_weight, p_weights, 1.0 - bn->value, &bn->filter, 1.0);
			_compute_weights(&p_fallback_weight_copy, &bn_weights, bn->value, &bn->filter, 0.0);
			const float rem = _process_node(bn->inputs[0].node, r_prev_anim, p_time, p_seek, p_fallback_weight, p_weights);
			_process_node(bn->inputs[1].node, r_prev_anim, p_time, p_seek, p_fallback_weight_copy, &bn_weights);

			return rem;
		} break;
		case NODE_BLEND3: {
			Blend3Node *bn = static_cast<Blend3Node *>(nb);

			float rem;
			float blend, lower_blend, upper_blend;
			// Input 1 is the centre, input 0 the negative side and input 2 the positive side. A
			// value of -0.25 gives 0.25 to input 0, 0.75 to input 1 and 0 to input 2.
			if (bn->value < 0) {
				lower_blend = -bn->value;
				blend = 1.0 - lower_blend;
				upper_blend = 0;
			} else {
				lower_blend = 0;
				blend = 1.0 - bn->value;
				upper_blend = bn->value;
			}

			HashMap<NodePath, float> upper_weights(*p_weights);
			float upper_fallback_weight = p_fallback_weight;
			HashMap<NodePath, float> lower_weights(*p_weights);
			float lower_fallback_weight = p_fallback_weight;
			_compute_weights(&upper_fallback_weight, &upper_weights, upper_blend);
			_compute_weights(&p_fallback_weight, p_weights, blend);
			_compute_weights(&lower_fallback_weight, &lower_weights, lower_blend);

			// The centre runs first and alone supplies the time left. The outer inputs are run
			// even at weight 0, so their clocks keep pace.
			rem = _process_node(bn->inputs[1].node, r_prev_anim, p_time, p_seek, p_fallback_weight, p_weights);
			_process_node(bn->inputs[0].node, r_prev_anim, p_time, p_seek, lower_fallback_weight, &lower_weights);
			_process_node(bn->inputs[2].node, r_prev_anim, p_time, p_seek, upper_fallback_weight, &upper_weights);

			return rem;
		} break;
		case NODE_BLEND4: {
			Blend4Node *bn = static_cast<Blend4Node *>(nb);

			// Two separate crossfades whose results are added: x blends inputs 0 and 1, y blends
			// inputs 2 and 3. With x 0.25 and y 0.5 the weights are 0.75, 0.25, 0.5 and 0.5, so
			// they sum to 2 and not to 1.
			HashMap<NodePath, float> weights1(*p_weights);
			float fallback_weight1 = p_fallback_weight;
			HashMap<NodePath, float> weights2(*p_weights);
			float fallback_weight2 = p_fallback_weight;
			HashMap<NodePath, float> weights3(*p_weights);
			float fallback_weight3 = p_fallback_weight;

			_compute_weights(&p_fallback_weight, p_weights, 1.0 - bn->value.x);
			_compute_weights(&fallback_weight1, &weights1, bn->value.x);
			_compute_weights(&fallback_weight2, &weights2, 1.0 - bn->value.y);
			_compute_weights(&fallback_weight3, &weights3, bn->value.y);

			float rem = _process_node(bn->inputs[0].node, r_prev_anim, p_time, p_seek, p_fallback_weight, p_weights);
			_process_node(bn->inputs[1].node, r_prev_anim, p_time, p_seek, fallback_weight1, &weights1);
			const float rem2 = _process_node(bn->inputs[2].node, r_prev_anim, p_time, p_seek, fallback_weight2, &weights2);
			_process_node(bn->inputs[3].node, r_prev_anim, p_time, p_seek, fallback_weight3, &weights3);

			// Within each pair the first input counts for the time left, and the longer pair wins.
			return MAX(rem, rem2);

		} break;
		case NODE_TIMESCALE: {
			TimeScaleNode *tsn = static_cast<TimeScaleNode *>(nb);
			float rem;
			// A seek names a position, not a duration, so it is passed on unscaled.
			if (p_seek) {
				rem = _process_node(tsn->inputs[0].node, r_prev_anim, p_time, true, p_fallback_weight, p_weights);
			} else {
				// A large scale must not make the step infinite: the clocks
				// below would turn NaN.
				const float scaled = CLAMP(double(p_time) * tsn->scale, -double(FLT_MAX), double(FLT_MAX));
				rem = _process_node(tsn->inputs[0].node, r_prev_anim, scaled, false, p_fallback_weight, p_weights);
			}
			// At scale 0 the input does not move and therefore does not end; infinity also avoids
			// the division below.
			if (tsn->scale == 0) {
				return INFINITY;
			} else {
				// Converts the input's seconds back to the caller's: 3 s left at scale 2 are over
				// in 1.5 s.
				return rem / tsn->scale;
			}

		} break;
		case NODE_TIMESEEK: {
			TimeSeekNode *tsn = static_cast<TimeSeekNode *>(nb);
			// Turns an ordinary step into a seek for this branch alone. If the caller is already
			// seeking, its position wins.
			if (tsn->seek_pos >= 0 && !p_seek) {
				p_time = tsn->seek_pos;
				p_seek = true;
			}
			// A requested seek is used up by one step, even when the caller's own seek overrode
			// it; -1 means none is waiting.
			tsn->seek_pos = -1;

			return _process_node(tsn->inputs[0].node, r_prev_anim, p_time, p_seek, p_fallback_weight, p_weights);

		} break;
		case NODE_TRANSITION: {
			TransitionNode *tn = static_cast<TransitionNode *>(nb);
			// The code below indexes the inputs with current and prev, so both are brought into
			// range first.
			_clamp_transition(tn);
			// Copied now because fading scales the caller's weights for the current input, while
			// the previous input needs the unscaled ones.
			HashMap<NodePath, float> prev_weights(*p_weights);
			float prev_fallback_weight = p_fallback_weight;

			if (tn->prev < 0) { // process current animation, check for transition

				const float rem = _process_node(tn->inputs[tn->current].node, r_prev_anim, p_time, p_seek, p_fallback_weight, p_weights);
				if (p_seek) {
					tn->time = p_time;
				} else {
					tn->time += p_time;
				}

				// Advances when the time left has shrunk to the fade time, so that the fade runs
				// over the end of this input. The last input is followed by the first: with 3
				// inputs, 2 leads to 0. The fade itself begins with the next step, which finds
				// prev set.
				if (tn->input_data[tn->current].auto_advance && rem <= tn->xfade) {
					tn->set_current((tn->current + 1) % tn->inputs.size());
				}

				return rem;
			} else { // cross-fading from tn->prev to tn->current

				// The weight of the previous input, falling as its timer runs down. With xfade 2
				// and 0.5 s left to fade, the previous input gets 0.25 and the current one 0.75.
				const float blend = tn->xfade ? (tn->prev_xfading / tn->xfade) : 1;

				float rem;

				_compute_weights(&p_fallback_weight, p_weights, 1.0 - blend);
				_compute_weights(&prev_fallback_weight, &prev_weights, blend);

				// The new input starts from its beginning, whatever its clock showed when it was
				// last used. If the caller is seeking, its position is used instead.
				if (!p_seek && tn->switched) { //just switched, seek to start of current

					rem = _process_node(tn->inputs[tn->current].node, r_prev_anim, 0, true, p_fallback_weight, p_weights);
				} else {
					rem = _process_node(tn->inputs[tn->current].node, r_prev_anim, p_time, p_seek, p_fallback_weight, p_weights);
				}

				tn->switched = false;

				// On a seek the previous input gets a step of 0: it keeps its position and still
				// adds its weighted share, and the fade timer stands still.
				if (p_seek) { // don't seek prev animation
					_process_node(tn->inputs[tn->prev].node, r_prev_anim, 0, false, prev_fallback_weight, &prev_weights);
					tn->time = p_time;
				} else {
					_process_node(tn->inputs[tn->prev].node, r_prev_anim, p_time, false, prev_fallback_weight, &prev_weights);
					tn->time += p_time;
					tn->prev_xfading -= p_time;
					// The fade is over, so the next step takes the branch for a single input and
					// the previous one is no longer run.
					if (tn->prev_xfading < 0) {
						tn->prev = -1;
					}
				}

				return rem;
			}

		} break;
		default: {
		}
	}

	// Reached just for a kind none of the cases handles.
	return 0;
}

void AnimationTreePlayer::_process_animation(float p_delta) {
	// An incomplete or cyclic graph is not walked at all. The last values written to the targets
	// stay as they are.
	if (last_error != CONNECT_OK) {
		return;
	}

	// The path comparison in _caches_stale() runs only when the flag is not set already. If
	// binding gives up, the step ends here; dirty_caches stays set, so a later step tries again.
	if ((dirty_caches || _caches_stale()) && _recompute_caches() != Went::ON) {
		return;
	}

	// The list holds only what this step reaches, so it is built from nothing each time.
	active_list = nullptr;
	AnimationNode *prev = nullptr;

	// A requested reset replaces the step by a seek to 0, and p_delta is not used. The request is
	// cleared only here, so it outlasts steps that ended above.
	if (reset_request) {
		_process_node(out_name, &prev, 0, true);
		reset_request = false;
	} else {
		_process_node(out_name, &prev, p_delta);
	}

	if (dirty_caches) {
		//some animation changed.. ignore this pass
		return;
	}

	//update the tracks..

	/* STEP 1 CLEAR TRACKS */

	for (TrackMap::Element *E = track_map.front(); E; E = E->next()) {
		Track &t = E->get();

		// Sums start from zero and, for the rotation, from identity. Scale is collected as the
		// difference from 1, so its neutral start is 0.
		t.loc.zero();
		t.rot = Quat();
		t.scale.x = 0;
		t.scale.y = 0;
		t.scale.z = 0;

		Object *object = t.get_object();
		if (object) {
			// The current value is read only for its type: zeroing it gives the blend below a
			// start of the same type as the property.
			t.value = object->get_indexed(t.subpath);
			t.value.zero();
		} else {
			t.value = Variant();
		}

		t.skip = false;
		Skeleton *skeleton = Object::cast_to<Skeleton>(t.node_id ? ObjectDB::get_instance(t.node_id) : nullptr);
		// A bone can opt out of animation. Its track is still summed, but the flag keeps the
		// result from being applied.
		if (skeleton && t.bone_idx >= 0) {
			t.skip = skeleton->is_bone_ignore_animation(t.bone_idx);
		}
	}

	/* STEP 2 PROCESS ANIMATIONS */

	pending_calls.clear();
	AnimationNode *anim_list = active_list;
	Quat empty_rot;

	// Several animations may refer to the same Track; this loop is where their contributions meet.
	while (anim_list) {
		if (!anim_list->animation.is_null() && !anim_list->skip) {
			//check if animation is meaningful
			Animation *a = anim_list->animation.operator->();

			for (List<AnimationNode::TrackRef>::Element *E = anim_list->tref.front(); E; E = E->next()) {
				AnimationNode::TrackRef &tr = E->get();
				// Weights multiplied past the float range (extreme blend
				// amounts down a chain) are no weight at all.
				if (tr.track == nullptr || tr.local_track < 0 || !(tr.weight >= CMP_EPSILON) || !is_finite(tr.weight) || !a->track_is_enabled(tr.local_track)) {
					// The weight test is written as a negated comparison, so a NaN weight ends
					// here as well as one that is too small.
					continue;
				}

				switch (a->track_get_type(tr.local_track)) {
					case Animation::TYPE_TRANSFORM: { ///< Transform a node or a bone.

						Vector3 loc;
						Quat rot;
						Vector3 scale;
						a->transform_track_interpolate(tr.local_track, anim_list->time, &loc, &rot, &scale);

						// Positions are a plain weighted sum; the weights are not normalised, so a
						// total above 1 overshoots.
						tr.track->loc += loc * tr.weight;

						// Only the difference from 1 is weighted. A scale of 2 at weight 0.5 adds
						// 0.5, and the 1 added back when applying makes 1.5.
						scale.x -= 1.0;
						scale.y -= 1.0;
						scale.z -= 1.0;
						tr.track->scale += scale * tr.weight;

						// The weight turns the rotation partway from identity, and the partial
						// rotations are multiplied together. That product depends on its order, so
						// the order of the active list shows in the result.
						tr.track->rot = tr.track->rot * empty_rot.slerp(rot, tr.weight);

					} break;
					case Animation::TYPE_VALUE: { ///< Set a value in a property, can be interpolated.

						// Only continuous tracks are interpolated and summed by weight. Other
						// modes copy the value of the key found; the weight merely decides whether
						// the track takes part, and the last animation in the list wins.
						if (a->value_track_get_update_mode(tr.local_track) == Animation::UPDATE_CONTINUOUS) {
							const Variant value = a->value_track_interpolate(tr.local_track, anim_list->time);
							Variant::blend(tr.track->value, value, tr.weight, tr.track->value);
						} else {
							// A negative index means no key was found for this time, and the value
							// is left as it is.
							const int index = a->track_find_key(tr.local_track, anim_list->time);
							if (index >= 0) {
								tr.track->value = a->track_get_key_value(tr.local_track, index);
							}
						}
					} break;
					case Animation::TYPE_METHOD: { ///< Call any method on a specific node.

						List<int> indices;
						// The step goes along with the time, so the keys passed during this step
						// can be found, not just one at the current position.
						a->method_track_get_key_indices(tr.local_track, anim_list->time, anim_list->step, &indices);
						for (List<int>::Element *F = indices.front(); F; F = F->next()) {
							const int method_key = F->get();
							// Called once every value is out: a method may
							// free nodes or change the graph.
							PendingCall call;
							Object *target = tr.track->get_object();
							// The id is kept instead of the pointer, because an earlier call in
							// the queue may free this target.
							call.id = target ? target->get_instance_id() : 0;
							call.method = a->method_track_get_name(tr.local_track, method_key);
							Vector<Variant> args = a->method_track_get_params(tr.local_track, method_key);
							// Parameters beyond VARIANT_ARG_MAX are dropped; slots without a
							// parameter keep the default value of PendingCall.
							for (int i = 0; i < VARIANT_ARG_MAX && i < args.size(); i++) {
								call.args[i] = args[i];
							}
							if (call.id) {
								pending_calls.push_back(call);
							}
						}

					} break;
					default: {
					}
				}
			}
		}

		anim_list = anim_list->next;
	}

	/* STEP 3 APPLY TRACKS */

	for (TrackMap::Element *E = track_map.front(); E; E = E->next()) {
		Track &t = E->get();

		if (t.skip) {
			continue;
		}
		// The target may be gone since the table was built.
		Object *object = t.get_object();
		if (!object) {
			continue;
		}

		// A subpath marks a property. Bone tracks leave it empty when they are bound, so they go
		// on to the transform code below.
		if (t.subpath.size()) { // value track
			object->set_indexed(t.subpath, t.value);
			continue;
		}

		Transform xform;
		xform.origin = t.loc;

		// Adds back the 1 taken off each contribution: with nothing summed, the scale is 1 and not
		// 0.
		t.scale.x += 1.0;
		t.scale.y += 1.0;
		t.scale.z += 1.0;
		xform.basis.set_quat_scale(t.rot, t.scale);

		Object *node = t.node_id ? ObjectDB::get_instance(t.node_id) : nullptr;
		// A bone index makes the transform a bone pose; otherwise it becomes the transform of the
		// node itself. The casts are repeated here because the node was looked up afresh, and a
		// target of another class is passed over.
		if (t.bone_idx >= 0) {
			Skeleton *skeleton = Object::cast_to<Skeleton>(node);
			if (skeleton) {
				skeleton->set_bone_pose(t.bone_idx, xform);
			}
		} else {
			Spatial *spatial = Object::cast_to<Spatial>(node);
			if (spatial) {
				spatial->set_transform(xform);
			}
		}
	}

	/* STEP 4 CALL METHODS */

	// A called method may free targets, remove nodes or start another
	// step: work on a copy and look each target up afresh.
	const Vector<PendingCall> calls = pending_calls;
	pending_calls.clear();
	for (int i = 0; i < calls.size(); i++) {
		Object *target = ObjectDB::get_instance(calls[i].id);
		if (target) {
			target->call(calls[i].method, calls[i].args[0], calls[i].args[1], calls[i].args[2], calls[i].args[3], calls[i].args[4]);
		}
	}
}

// ---- Graph -------------------------------------------------------------------

void AnimationTreePlayer::add_node(NodeType p_type, const StringName &p_node) {
	// There is exactly one output node, made by the constructor, and evaluation starts from it.
	FAIL_IF(p_type == NODE_OUTPUT);
	// Overwriting an existing name would lose the only pointer to its record.
	FAIL_IF(node_map.has(p_node));
	FAIL_INDEX(p_type, NODE_MAX);

	NodeBase *n = nullptr;

	switch (p_type) {
		case NODE_ANIMATION: {
			n = memnew(AnimationNode);
		} break;
		case NODE_ONESHOT: {
			n = memnew(OneShotNode);

		} break;
		case NODE_MIX: {
			n = memnew(MixNode);

		} break;
		case NODE_BLEND2: {
			n = memnew(Blend2Node);

		} break;
		case NODE_BLEND3: {
			n = memnew(Blend3Node);

		} break;
		case NODE_BLEND4: {
			n = memnew(Blend4Node);

		} break;
		case NODE_TIMESCALE: {
			n = memnew(TimeScaleNode);

		} break;
		case NODE_TIMESEEK: {
			n = memnew(TimeSeekNode);

		} break;
		case NODE_TRANSITION: {
			n = memnew(TransitionNode);

		} break;
		default: {
		}
	}

	FAIL_IF(!n);
	// The map owns the record from here on. No graph test is needed: the new node is not
	// connected, so the output cannot reach it yet.
	node_map[p_node] = n;
}

// An empty name is returned for an open input, and also when the node or the index does not exist.
StringName AnimationTreePlayer::node_get_input_source(const StringName &p_node, int p_input) const {
	FAIL_IF_V(!node_map.has(p_node), StringName());
	FAIL_INDEX_V(p_input, node_map[p_node]->inputs.size(), StringName());
	return node_map[p_node]->inputs[p_input].node;
}

// Returns -1 for an unknown node, which keeps it apart from a node that has 0 inputs.
int AnimationTreePlayer::node_get_input_count(const StringName &p_node) const {
	FAIL_IF_V(!node_map.has(p_node), -1);
	return node_map[p_node]->inputs.size();
}

void AnimationTreePlayer::animation_node_set_animation(const StringName &p_node, const Ref<Animation> &p_animation) {
	FAIL_IF(!node_map.has(p_node));
	FAIL_IF(node_map[p_node]->type != NODE_ANIMATION);
	AnimationNode *n = static_cast<AnimationNode *>(node_map[p_node]);
	n->animation = p_animation;
	// The track references still belong to the old animation and must be rebuilt before the next
	// evaluation. A master animation name set on the node stays, so a later _update_sources()
	// replaces this animation again.
	dirty_caches = true;
}

void AnimationTreePlayer::animation_node_set_master_animation(const StringName &p_node, const String &p_master_animation) {
	FAIL_IF(!node_map.has(p_node));
	FAIL_IF(node_map[p_node]->type != NODE_ANIMATION);
	AnimationNode *n = static_cast<AnimationNode *>(node_map[p_node]);
	n->from = p_master_animation;
	dirty_caches = true;
	// Without a master the name is just stored; set_master_player() resolves it later.
	if (master != NodePath()) {
		_update_sources();
	}
}

void AnimationTreePlayer::oneshot_node_start(const StringName &p_node) {
	FAIL_IF(!node_map.has(p_node));
	FAIL_IF(node_map[p_node]->type != NODE_ONESHOT);
	OneShotNode *n = static_cast<OneShotNode *>(node_map[p_node]);
	n->active = true;
	// Only flags are set; the next step does the restart. Calling this while the one-shot is
	// running starts it over from 0, fade-in included.
	n->start = true;
}

void AnimationTreePlayer::oneshot_node_stop(const StringName &p_node) {
	FAIL_IF(!node_map.has(p_node));
	FAIL_IF(node_map[p_node]->type != NODE_ONESHOT);
	OneShotNode *n = static_cast<OneShotNode *>(node_map[p_node]);
	// Cuts the one-shot off without a fade-out: the next step passes input 0 straight through.
	n->active = false;
}

// The two check macros are selected by pasting the last argument of TREE_NODE_SET onto their
// common prefix. This one refuses NaN and infinity, which would otherwise spread through weights
// and clocks; its message contains the method's name as text.
#define TREE_NODE_CHECK_FINITE(m_name, m_param) FAIL_IF_MSG(!is_finite(m_param), refused_number_text(this, #m_name " of node \"" + String(p_node) + "\"", m_param, true, "the node keeps its value"))
#define TREE_NODE_CHECK_ANY(m_name, m_param) ((void)0)

// Defines a setter that verifies the node's existence and kind before the static_cast, which
// checks nothing itself. The value is checked before it is stored, so a refused one leaves the old
// value. Neither the bindings nor the graph are marked as changed, so this suits fields that a
// step reads afresh.
#define TREE_NODE_SET(m_name, m_kind, m_struct, m_type, m_param, m_field, m_check) \
	void AnimationTreePlayer::m_name(const StringName &p_node, m_type m_param) {   \
		FAIL_IF(!node_map.has(p_node));                                            \
		FAIL_IF(node_map[p_node]->type != m_kind);                                 \
		TREE_NODE_CHECK_##m_check(m_name, m_param);                                \
		m_struct *n = static_cast<m_struct *>(node_map[p_node]);                   \
		n->m_field = m_param;                                                      \
	}

// Defines the matching getter. An unknown node or one of the wrong kind yields m_default. m_value
// is pasted after the arrow, so it can be any member expression.
#define TREE_NODE_GET(m_type, m_name, m_kind, m_struct, m_value, m_default) \
	m_type AnimationTreePlayer::m_name(const StringName &p_node) const {      \
		FAIL_IF_V(!node_map.has(p_node), m_default);                          \
		FAIL_IF_V(node_map[p_node]->type != m_kind, m_default);               \
		m_struct *n = static_cast<m_struct *>(node_map[p_node]);              \
		return n->m_value;                                                    \
	}

// Disabling a path erases its entry instead of storing false, so an entry in a filter means the
// path is enabled. The other filter macros and _get() rely on that and look only at the keys.
#define TREE_NODE_FILTER_SET(m_name, m_kind, m_struct)                                                 \
	void AnimationTreePlayer::m_name(const StringName &p_node, const NodePath &p_path, bool p_enable) { \
		FAIL_IF(!node_map.has(p_node));                                                                \
		FAIL_IF(node_map[p_node]->type != m_kind);                                                     \
		m_struct *n = static_cast<m_struct *>(node_map[p_node]);                                       \
		if (p_enable) {                                                                                \
			n->filter[p_path] = true;                                                                  \
		} else {                                                                                       \
			n->filter.erase(p_path);                                                                   \
		}                                                                                              \
	}

// Appends the enabled paths to the caller's list.
#define TREE_NODE_FILTER_LIST(m_name, m_kind, m_struct)                                          \
	void AnimationTreePlayer::m_name(const StringName &p_node, List<NodePath> *r_paths) const { \
		FAIL_IF(!node_map.has(p_node));                                                          \
		FAIL_IF(node_map[p_node]->type != m_kind);                                               \
		m_struct *n = static_cast<m_struct *>(node_map[p_node]);                                 \
		n->filter.get_key_list(r_paths);                                                         \
	}

// Testing for the key is enough, because a disabled path has no entry.
#define TREE_NODE_FILTER_HAS(m_name, m_kind, m_struct)                                          \
	bool AnimationTreePlayer::m_name(const StringName &p_node, const NodePath &p_path) const { \
		FAIL_IF_V(!node_map.has(p_node), 0);                                                    \
		FAIL_IF_V(node_map[p_node]->type != m_kind, 0);                                         \
		m_struct *n = static_cast<m_struct *>(node_map[p_node]);                                \
		return n->filter.has(p_path);                                                           \
	}

#include "scene/animation/animation_tree_player_accessors.inc"

#undef TREE_NODE_SET
#undef TREE_NODE_GET
#undef TREE_NODE_FILTER_SET
#undef TREE_NODE_FILTER_LIST
#undef TREE_NODE_FILTER_HAS
#undef TREE_NODE_CHECK_FINITE
#undef TREE_NODE_CHECK_ANY

// Brings the indexes back into range after the input count changed. With 2 inputs left, current 3
// becomes 1; a prev of 1 would then fade the input into itself, so it becomes -1 and the fade is
// dropped. The count must be at least 1, which the methods that change it see to.
void AnimationTreePlayer::_clamp_transition(TransitionNode *p_node) {
	const int count = p_node->inputs.size();
	if (p_node->current >= count) {
		p_node->current = count - 1;
	}
	if (p_node->prev >= count || p_node->prev == p_node->current) {
		p_node->prev = -1;
	}
}

void AnimationTreePlayer::transition_node_set_input_count(const StringName &p_node, int p_inputs) {
	FAIL_IF(!node_map.has(p_node));
	FAIL_IF(node_map[p_node]->type != NODE_TRANSITION);
	TransitionNode *n = static_cast<TransitionNode *>(node_map[p_node]);
	FAIL_IF(p_inputs < 1);
	FAIL_IF_MSG(p_inputs > MAX_TRANSITION_INPUTS, animation_object_text(this) + ": transition node \"" + String(p_node) + "\" is given " + itos(p_inputs) + " inputs, more than the " + itos(MAX_TRANSITION_INPUTS) + " a transition may have; it keeps its " + itos(n->inputs.size()) + ".");

	// inputs and input_data are parallel arrays with one entry per input and have to be resized
	// together, because evaluation indexes both with the same number.
	FAIL_IF(n->inputs.resize(p_inputs) != OK);
	FAIL_IF(n->input_data.resize(p_inputs) != OK);
	_clamp_transition(n);

	// Added inputs are open, so growing a node that the output reaches makes the graph incomplete
	// until they are connected.
	_graph_test();
}

void AnimationTreePlayer::transition_node_set_input_auto_advance(const StringName &p_node, int p_input, bool p_auto_advance) {
	FAIL_IF(!node_map.has(p_node));
	FAIL_IF(node_map[p_node]->type != NODE_TRANSITION);
	TransitionNode *n = static_cast<TransitionNode *>(node_map[p_node]);
	FAIL_INDEX(p_input, n->input_data.size());

	// These vectors share their storage on copy; write_proxy is the way to get an element that may
	// be written.
	n->input_data.write_proxy[p_input].auto_advance = p_auto_advance;
}

// Starts a crossfade from the present input. Choosing the current input again changes nothing and
// does not restart it. A switch in the middle of a fade makes the present input the previous one,
// and the input that was fading out drops out at once.
void AnimationTreePlayer::TransitionNode::set_current(int p_current) {
	FAIL_INDEX(p_current, inputs.size());

	if (current == p_current) {
		return;
	}

	prev = current;
	// The timer starts at the full fade time and counts down in _process_node().
	prev_xfading = xfade;
	time = 0;
	current = p_current;
	// Tells the next step that is not a seek to start the new input from its beginning.
	switched = true;
}

void AnimationTreePlayer::transition_node_set_current(const StringName &p_node, int p_current) {
	FAIL_IF(!node_map.has(p_node));
	FAIL_IF(node_map[p_node]->type != NODE_TRANSITION);
	TransitionNode *n = static_cast<TransitionNode *>(node_map[p_node]);
	n->set_current(p_current);
}

void AnimationTreePlayer::node_set_position(const StringName &p_node, const Vector2 &p_pos) {
	FAIL_IF(!node_map.has(p_node));
	node_map[p_node]->pos = p_pos;
}

AnimationTreePlayer::NodeType AnimationTreePlayer::node_get_type(const StringName &p_node) const {
	FAIL_IF_V(!node_map.has(p_node), NODE_OUTPUT);
	return node_map[p_node]->type;
}

Point2 AnimationTreePlayer::node_get_position(const StringName &p_node) const {
	FAIL_IF_V(!node_map.has(p_node), Point2());
	return node_map[p_node]->pos;
}

void AnimationTreePlayer::transition_node_delete_input(const StringName &p_node, int p_input) {
	FAIL_IF(!node_map.has(p_node));
	FAIL_IF(node_map[p_node]->type != NODE_TRANSITION);
	TransitionNode *n = static_cast<TransitionNode *>(node_map[p_node]);
	FAIL_INDEX(p_input, n->inputs.size());

	// A transition keeps at least one input, so the last one is not removed and no error is
	// reported.
	if (n->inputs.size() <= 1) {
		return;
	}

	// Both arrays lose the same index, so that the auto-advance flags stay with their inputs.
	n->inputs.remove(p_input);
	n->input_data.remove(p_input);
	_clamp_transition(n);
	_graph_test();
}

bool AnimationTreePlayer::transition_node_has_input_auto_advance(const StringName &p_node, int p_input) const {
	FAIL_IF_V(!node_map.has(p_node), false);
	FAIL_IF_V(node_map[p_node]->type != NODE_TRANSITION, false);
	TransitionNode *n = static_cast<TransitionNode *>(node_map[p_node]);
	FAIL_INDEX_V(p_input, n->inputs.size(), false);
	return n->input_data[p_input].auto_advance;
}

/*misc  */
void AnimationTreePlayer::get_node_list(List<StringName> *p_node_list) const {
	for (Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		p_node_list->push_back(E->key());
	}
}

void AnimationTreePlayer::remove_node(const StringName &p_node) {
	FAIL_IF(!node_map.has(p_node));
	// Evaluation and the graph test both start at the output, so it has to exist as long as the
	// player does.
	FAIL_IF(p_node == out_name);

	// Opens the inputs that named this node. The graph test then sees an open input instead of a
	// name that is no longer in the map.
	for (Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		NodeBase *nb = E->get();
		for (int i = 0; i < nb->inputs.size(); i++) {
			if (nb->inputs[i].node == p_node) {
				nb->inputs.write_proxy[i].node = StringName();
			}
		}
	}

	// The pointer is kept because erasing the entry takes away the only other way to reach the
	// record.
	NodeBase *record = node_map[p_node];
	node_map.erase(p_node);
	// The active list may still name the record; the next step rebuilds it.
	active_list = nullptr;
	if (binding_tracks) {
		// Called from a getter the binding runs, which still holds this
		// record or its parent's: freed once the binding ends.
		records_put_off.push_back(record);
	} else {
		memdelete(record);
	}

	_graph_test();
	// The tracks of the removed branch may still be in the table, so it is rebuilt.
	dirty_caches = true;
}

// The marks have to be cleared first: _cycle_test() leaves them set, and old ones would be taken
// for a cycle. Call this after a change that can complete, break or close a path.
void AnimationTreePlayer::_graph_test() {
	_clear_cycle_test();
	last_error = _cycle_test(out_name);
}

// Walks depth first from p_at_node and returns the first problem found. Only what the output
// reaches is tested, so loose nodes do not stop playback.
AnimationTreePlayer::ConnectError AnimationTreePlayer::_cycle_test(const StringName &p_at_node, int p_depth) {
	FAIL_IF_V(!node_map.has(p_at_node), CONNECT_INCOMPLETE);
	// Past the limit the path is not walked further: the graph counts as
	// incomplete, so no step evaluates it.
	if (p_depth > MAX_GRAPH_DEPTH) {
		REPORT_ERROR("A path from the output runs through more than " + itos(MAX_GRAPH_DEPTH) + " nodes: the graph is not evaluated.");
		return CONNECT_INCOMPLETE;
	}

	NodeBase *nb = node_map[p_at_node];
	// Marks are not removed on the way back, so a node reached by two separate paths counts as a
	// cycle too. The active list depends on this: a node linked twice would make it loop.
	if (nb->cycletest) {
		return CONNECT_CYCLE;
	}

	nb->cycletest = true;

	for (int i = 0; i < nb->inputs.size(); i++) {
		if (nb->inputs[i].node == StringName()) {
			return CONNECT_INCOMPLETE;
		}

		const ConnectError _err = _cycle_test(nb->inputs[i].node, p_depth + 1);
		// Relies on CONNECT_OK being 0: any other result ends the walk.
		if (_err) {
			return _err;
		}
	}

	return CONNECT_OK;
}

// Use this function to not alter next complete _cycle_test().
void AnimationTreePlayer::_clear_cycle_test() {
	for (Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		NodeBase *nb = E->get();
		nb->cycletest = false;
	}
}

Error AnimationTreePlayer::connect_nodes(const StringName &p_src_node, const StringName &p_dst_node, int p_dst_input) {
	FAIL_IF_V(!node_map.has(p_src_node), ERR_INVALID_PARAMETER);
	FAIL_IF_V(!node_map.has(p_dst_node), ERR_INVALID_PARAMETER);
	// A node feeding itself is the shortest cycle and is refused before anything changes.
	FAIL_IF_V(p_src_node == p_dst_node, ERR_INVALID_PARAMETER);

	NodeBase *dst = node_map[p_dst_node];
	// Checked before the old connection is cut, so a wrong index leaves the graph as it was.
	FAIL_INDEX_V(p_dst_input, dst->inputs.size(), ERR_INVALID_PARAMETER);

	// A node feeds one input: connecting it cuts its old connection.
	for (Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		NodeBase *nb = E->get();
		for (int i = 0; i < nb->inputs.size(); i++) {
			if (nb->inputs[i].node == p_src_node) {
				nb->inputs.write_proxy[i].node = StringName();
			}
		}
	}

	dst->inputs.write_proxy[p_dst_input].node = p_src_node;

	_graph_test();

	// The new connection stays in place even when an error is returned. ERR_UNCONFIGURED is the
	// usual answer while a graph is being built and some inputs are still open.
	if (last_error) {
		if (last_error == CONNECT_INCOMPLETE) {
			return ERR_UNCONFIGURED;
		} else if (last_error == CONNECT_CYCLE) {
			return ERR_CYCLIC_LINK;
		}
	}
	dirty_caches = true;
	return OK;
}

bool AnimationTreePlayer::are_nodes_connected(const StringName &p_src_node, const StringName &p_dst_node, int p_dst_input) const {
	FAIL_IF_V(!node_map.has(p_src_node), false);
	FAIL_IF_V(!node_map.has(p_dst_node), false);
	FAIL_IF_V(p_src_node == p_dst_node, false);

	NodeBase *dst = node_map[p_dst_node];
	// An input outside the destination's is not connected.
	if (p_dst_input < 0 || p_dst_input >= dst->inputs.size()) {
		return false;
	}

	return dst->inputs[p_dst_input].node == p_src_node;
}

void AnimationTreePlayer::disconnect_nodes(const StringName &p_node, int p_input) {
	FAIL_IF(!node_map.has(p_node));

	NodeBase *dst = node_map[p_node];
	FAIL_INDEX(p_input, dst->inputs.size());
	dst->inputs.write_proxy[p_input].node = StringName();
	last_error = CONNECT_INCOMPLETE;
	dirty_caches = true;
}

// An open input holds an empty name and is left out. The records are appended, so entries already
// in the caller's list remain.
void AnimationTreePlayer::get_connection_list(List<Connection> *p_connections) const {
	for (Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		NodeBase *nb = E->get();
		for (int i = 0; i < nb->inputs.size(); i++) {
			if (nb->inputs[i].node != StringName()) {
				Connection c;
				c.src_node = nb->inputs[i].node;
				c.dst_node = E->key();
				c.dst_input = i;
				p_connections->push_back(c);
			}
		}
	}
}

// Resolves a path from the base node and returns the shared Track for its target, making it on
// first use. The pointer leads into track_map and is valid until that map is cleared, which is why
// _recompute_caches() clears the references along with it.
AnimationTreePlayer::Track *AnimationTreePlayer::_find_track(const NodePath &p_path) {
	Node *parent = get_node(base_path);
	FAIL_IF_V(!parent, nullptr);

	Ref<Resource> resource;
	Vector<StringName> leftover_path;
	Node *child = parent->get_node_and_resource(p_path, resource, leftover_path);
	// A path to a missing node gives a warning and no track; the caller goes on with the remaining
	// tracks.
	if (!child) {
		const String err = "Animation track references unknown Node: '" + String(p_path) + "'.";
		REPORT_WARNING(err);
		return nullptr;
	}

	const ObjectID id = child->get_instance_id();
	int bone_idx = -1;

	if (p_path.get_subname_count()) {
		// On a skeleton the first subname is tried as a bone. If no bone has that name the index
		// stays -1, and the subname is treated as a property.
		if (Object::cast_to<Skeleton>(child)) {
			bone_idx = Object::cast_to<Skeleton>(child)->find_bone(p_path.get_subname(0));
		}
	}

	// Animations whose paths lead to the same node, bone and subpath get the same key and
	// therefore one Track, which is what lets their values blend.
	TrackKey key;
	key.id = id;
	key.bone_idx = bone_idx;
	key.subpath_concatenated = p_path.get_concatenated_subnames();

	if (!track_map.has(key)) {
		Track tr;
		tr.node_id = id;
		tr.resource_id = resource.is_valid() ? resource->get_instance_id() : 0;
		tr.bone_idx = bone_idx;
		// A bone track keeps an empty subpath, so that applying it takes the transform branch and
		// does not set a property.
		if (bone_idx == -1) {
			tr.subpath = leftover_path;
		}

		track_map[key] = tr;
	}

	return &track_map[key];
}

// Finds changes made to the animations themselves, which do not set dirty_caches. Track references
// store track indexes, so an added, removed, moved or redirected track would make them point at
// the wrong one.
bool AnimationTreePlayer::_caches_stale() const {
	for (const Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		if (E->get()->type != NODE_ANIMATION) {
			continue;
		}
		const AnimationNode *an = static_cast<const AnimationNode *>(E->get());
		// Nothing was bound for this node: it was not reached by the last binding or had no
		// animation then.
		if (!an->cached_animation) {
			continue;
		}
		const Animation *a = an->animation.ptr();
		// The pointer is compared first. If the animation is now null, the test is true already
		// and get_track_count() is not called on it.
		if (a != an->cached_animation || a->get_track_count() != an->cached_paths.size()) {
			return true;
		}
		for (int i = 0; i < an->cached_paths.size(); i++) {
			if (a->track_get_path(i) != an->cached_paths[i]) {
				return true;
			}
		}
	}
	return false;
}

Went AnimationTreePlayer::_recompute_caches() {
	// The track references point into this map, so the loop below clears them before anything can
	// read them.
	track_map.clear();
	// Nodes the walk below does not reach keep no references.
	for (Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		if (E->get()->type == NODE_ANIMATION) {
			AnimationNode *an = static_cast<AnimationNode *>(E->get());
			an->tref.clear();
			an->cached_animation = nullptr;
			an->cached_paths.clear();
		}
	}
	// A path through a resource reads properties, which a script may answer
	// by freeing this player: the free waits for this scope, and the binding
	// ends there.
	const CallOutScope call_out(this);
	// While this is set, remove_node() puts records aside instead of deleting them, since the walk
	// may still be using them.
	binding_tracks = true;
	const Went bound = _recompute_caches(out_name, 0, call_out);
	binding_tracks = false;
	// A getter that removed a node ended the walk: the next step binds the
	// graph left.
	const bool graph_edited = !records_put_off.empty();
	_free_records_put_off();
	// dirty_caches stays set on this path, so a half-built table is not evaluated and the next
	// step binds again.
	if (bound != Went::ON || graph_edited) {
		return call_out.ends_here();
	}
	dirty_caches = false;
	return Went::ON;
}

// Frees the records remove_node() set aside. They are no longer in node_map, so this list is their
// only owner.
void AnimationTreePlayer::_free_records_put_off() {
	for (int i = 0; i < records_put_off.size(); i++) {
		memdelete(records_put_off[i]);
	}
	records_put_off.clear();
}

Went AnimationTreePlayer::_recompute_caches(const StringName &p_node, int p_depth, const CallOutScope &p_call_out) {
	FAIL_IF_V(!node_map.has(p_node), Went::ON);
	// A graph that reaches a node twice is refused by the graph test; the
	// walk still ends on any graph.
	if (p_depth > node_map.size()) {
		return Went::ON;
	}

	NodeBase *nb = node_map[p_node];

	if (nb->type == NODE_ANIMATION) {
		AnimationNode *an = static_cast<AnimationNode *>(nb);
		an->tref.clear();

		if (!an->animation.is_null()) {
			// A reference of its own keeps the animation alive during the loop, even if a getter
			// run by _find_track() gives the node another one.
			Ref<Animation> a = an->animation;
			an->cached_animation = a.ptr();
			FAIL_IF_V(an->cached_paths.resize(a->get_track_count()) != OK, Went::ENDED);

			for (int i = 0; i < an->cached_paths.size(); i++) {
				const NodePath path = a->track_get_path(i);
				// Recorded before the path is resolved, so that a track without a target is
				// recorded too. _caches_stale() then finds nothing changed, and the warning comes
				// once per binding, not on each step.
				an->cached_paths.write_proxy[i] = path;
				Track *tr = _find_track(path);
				// Resolving the path may have run a script. If it freed this player or removed a
				// node, the walk stops before it uses the track or the node again.
				if (p_call_out.freed() || !records_put_off.empty()) {
					return p_call_out.ends_here();
				}
				if (!tr) {
					continue;
				}

				AnimationNode::TrackRef ref;
				// This is the index within the animation, which differs from the position in tref
				// as soon as a track has been skipped.
				ref.local_track = i;
				ref.track = tr;
				ref.weight = 0;

				an->tref.push_back(ref);
			}
		}
	}

	for (int i = 0; i < nb->inputs.size(); i++) {
		const Went went = _recompute_caches(nb->inputs[i].node, p_depth + 1, p_call_out);
		// Passes the end of the walk up through all levels, so that no caller goes on with a node
		// that may have been removed.
		if (went != Went::ON) {
			return went;
		}
	}
	return Went::ON;
}

// Only marks the bindings as outdated; the work is done by the next step.
void AnimationTreePlayer::recompute_caches() {
	dirty_caches = true;
}

/* playback */

void AnimationTreePlayer::set_active(bool p_active) {
	if (active == p_active) {
		return;
	}

	active = p_active;
	processing = active;
	// Activating starts the graph from 0; deactivating withdraws a reset still waiting.
	reset_request = p_active;
	// Forced, because processing already holds the new value and _set_process() would otherwise
	// return without switching the callback.
	_set_process(processing, true);
}

bool AnimationTreePlayer::is_active() const {
	return active;
}

AnimationTreePlayer::ConnectError AnimationTreePlayer::get_last_error() const {
	return last_error;
}

// Takes effect with the next evaluated step, which seeks to 0 instead of advancing.
void AnimationTreePlayer::reset() {
	reset_request = true;
}

void AnimationTreePlayer::set_base_path(const NodePath &p_path) {
	base_path = p_path;
	// Track paths are relative to the base node, so existing bindings may lead to other targets
	// now.
	recompute_caches();
}

NodePath AnimationTreePlayer::get_base_path() const {
	return base_path;
}

void AnimationTreePlayer::set_master_player(const NodePath &p_path) {
	if (p_path == master) {
		return;
	}

	master = p_path;
	// When called inside the tree, this empties master again if the path does not lead to an
	// AnimationPlayer.
	_update_sources();
	recompute_caches();
}

NodePath AnimationTreePlayer::get_master_player() const {
	return master;
}

// Copies the names into an array that scripts can receive; the List filled by get_node_list() is
// not a script type.
PoolVector<String> AnimationTreePlayer::_get_node_list() {
	List<StringName> nl;
	get_node_list(&nl);
	PoolVector<String> ret;
	FAIL_IF_V(ret.resize(nl.size()) != OK, PoolVector<String>());
	int idx = 0;
	for (List<StringName>::Element *E = nl.front(); E; E = E->next()) {
		ret.set(idx++, E->get());
	}

	return ret;
}

void AnimationTreePlayer::_update_sources() {
	if (master == NodePath()) {
		return;
	}
	// Node paths can be looked up only inside the tree. Until then master is kept, and the ready
	// notification calls this again.
	if (!is_inside_tree()) {
		return;
	}

	Node *m = get_node(master);
	if (!m) {
		// The path is cleared before the error is reported, so a wrong master is not looked up and
		// reported again on later calls.
		master = NodePath();
		FAIL_IF(!m);
	}

	AnimationPlayer *ap = Object::cast_to<AnimationPlayer>(m);

	if (!ap) {
		master = NodePath();
		FAIL_IF(!ap);
	}

	for (Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		if (E->get()->type == NODE_ANIMATION) {
			AnimationNode *an = static_cast<AnimationNode *>(E->get());

			// Nodes without a master animation name keep the animation they were given directly.
			if (an->from != "") {
				an->animation = ap->get_animation(an->from);
			}
		}
	}
}

bool AnimationTreePlayer::node_exists(const StringName &p_name) const {
	return (node_map.has(p_name));
}

Error AnimationTreePlayer::node_rename(const StringName &p_node, const StringName &p_new_name) {
	if (p_new_name == p_node) {
		return OK;
	}
	FAIL_IF_V(!node_map.has(p_node), ERR_ALREADY_EXISTS);
	// Moving the record onto a name in use would overwrite the other node's pointer.
	FAIL_IF_V(node_map.has(p_new_name), ERR_ALREADY_EXISTS);
	FAIL_IF_V(p_new_name == StringName(), ERR_INVALID_DATA);
	FAIL_IF_V(p_node == out_name, ERR_INVALID_DATA);

	// Connections are stored as names, so each input that names the old one has to follow.
	for (Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		NodeBase *nb = E->get();
		for (int i = 0; i < nb->inputs.size(); i++) {
			if (nb->inputs[i].node == p_node) {
				nb->inputs.write_proxy[i].node = p_new_name;
			}
		}
	}

	// The same record is entered under the new name before the old entry goes. Its address does
	// not change, so the track references inside it remain valid and no rebinding is needed.
	node_map[p_new_name] = node_map[p_node];
	node_map.erase(p_node);

	return OK;
}

String AnimationTreePlayer::get_configuration_warning() const {
	return String();
}

// Switches a running player from one callback to the other. The old callback has to be turned off
// while the old mode is still stored, because _set_process() picks the callback by the mode.
void AnimationTreePlayer::set_animation_process_mode(AnimationProcessMode p_mode) {
	// Any value is stored; one no constant names processes on neither tick.
	if (animation_process_mode == p_mode) {
		return;
	}

	// Remembered because _set_process(false) clears the member.
	const bool pr = processing;
	if (pr) {
		_set_process(false);
	}
	animation_process_mode = p_mode;
	if (pr) {
		_set_process(true);
	}
}

AnimationTreePlayer::AnimationProcessMode AnimationTreePlayer::get_animation_process_mode() const {
	return animation_process_mode;
}

// Turns the callback of the current mode on or off and records the state. Without p_force a call
// that repeats the present state does nothing. The callback runs only if the player is active as
// well.
void AnimationTreePlayer::_set_process(bool p_process, bool p_force) {
	if (processing == p_process && !p_force) {
		return;
	}

	switch (animation_process_mode) {
		case ANIMATION_PROCESS_PHYSICS:
			set_physics_process_internal(p_process && active);
			break;
		case ANIMATION_PROCESS_IDLE:
			set_process_internal(p_process && active);
			break;
	}

	processing = p_process;
}

// Makes the methods available to scripts and the editor. The strings are the names that scripts
// and the property declarations below use, so changing one breaks its callers.
void AnimationTreePlayer::_bind_methods() {
	ClassDB::bind_method("add_node", &AnimationTreePlayer::add_node);

	ClassDB::bind_method("node_exists", &AnimationTreePlayer::node_exists);
	ClassDB::bind_method("node_rename", &AnimationTreePlayer::node_rename);

	ClassDB::bind_method("node_get_type", &AnimationTreePlayer::node_get_type);
	ClassDB::bind_method("node_get_input_count", &AnimationTreePlayer::node_get_input_count);
	ClassDB::bind_method("node_get_input_source", &AnimationTreePlayer::node_get_input_source);

	ClassDB::bind_method("animation_node_set_animation", &AnimationTreePlayer::animation_node_set_animation);
	ClassDB::bind_method("animation_node_get_animation", &AnimationTreePlayer::animation_node_get_animation);

	ClassDB::bind_method("animation_node_set_master_animation", &AnimationTreePlayer::animation_node_set_master_animation);
	ClassDB::bind_method("animation_node_get_master_animation", &AnimationTreePlayer::animation_node_get_master_animation);
	ClassDB::bind_method("animation_node_get_position", &AnimationTreePlayer::animation_node_get_position);
	ClassDB::bind_method("animation_node_set_filter_path", &AnimationTreePlayer::animation_node_set_filter_path);

	ClassDB::bind_method("oneshot_node_set_fadein_time", &AnimationTreePlayer::oneshot_node_set_fadein_time);
	ClassDB::bind_method("oneshot_node_get_fadein_time", &AnimationTreePlayer::oneshot_node_get_fadein_time);

	ClassDB::bind_method("oneshot_node_set_fadeout_time", &AnimationTreePlayer::oneshot_node_set_fadeout_time);
	ClassDB::bind_method("oneshot_node_get_fadeout_time", &AnimationTreePlayer::oneshot_node_get_fadeout_time);

	ClassDB::bind_method("oneshot_node_set_autorestart", &AnimationTreePlayer::oneshot_node_set_autorestart);
	ClassDB::bind_method("oneshot_node_set_autorestart_delay", &AnimationTreePlayer::oneshot_node_set_autorestart_delay);
	ClassDB::bind_method("oneshot_node_set_autorestart_random_delay", &AnimationTreePlayer::oneshot_node_set_autorestart_random_delay);

	ClassDB::bind_method("oneshot_node_has_autorestart", &AnimationTreePlayer::oneshot_node_has_autorestart);
	ClassDB::bind_method("oneshot_node_get_autorestart_delay", &AnimationTreePlayer::oneshot_node_get_autorestart_delay);
	ClassDB::bind_method("oneshot_node_get_autorestart_random_delay", &AnimationTreePlayer::oneshot_node_get_autorestart_random_delay);

	ClassDB::bind_method("oneshot_node_start", &AnimationTreePlayer::oneshot_node_start);
	ClassDB::bind_method("oneshot_node_stop", &AnimationTreePlayer::oneshot_node_stop);
	ClassDB::bind_method("oneshot_node_is_active", &AnimationTreePlayer::oneshot_node_is_active);
	ClassDB::bind_method("oneshot_node_set_filter_path", &AnimationTreePlayer::oneshot_node_set_filter_path);

	ClassDB::bind_method("mix_node_set_amount", &AnimationTreePlayer::mix_node_set_amount);
	ClassDB::bind_method("mix_node_get_amount", &AnimationTreePlayer::mix_node_get_amount);

	ClassDB::bind_method("blend2_node_set_amount", &AnimationTreePlayer::blend2_node_set_amount);
	ClassDB::bind_method("blend2_node_get_amount", &AnimationTreePlayer::blend2_node_get_amount);
	ClassDB::bind_method("blend2_node_set_filter_path", &AnimationTreePlayer::blend2_node_set_filter_path);

	ClassDB::bind_method("blend3_node_set_amount", &AnimationTreePlayer::blend3_node_set_amount);
	ClassDB::bind_method("blend3_node_get_amount", &AnimationTreePlayer::blend3_node_get_amount);

	ClassDB::bind_method("blend4_node_set_amount", &AnimationTreePlayer::blend4_node_set_amount);
	ClassDB::bind_method("blend4_node_get_amount", &AnimationTreePlayer::blend4_node_get_amount);

	ClassDB::bind_method("timescale_node_set_scale", &AnimationTreePlayer::timescale_node_set_scale);
	ClassDB::bind_method("timescale_node_get_scale", &AnimationTreePlayer::timescale_node_get_scale);

	ClassDB::bind_method("timeseek_node_seek", &AnimationTreePlayer::timeseek_node_seek);

	ClassDB::bind_method("transition_node_set_input_count", &AnimationTreePlayer::transition_node_set_input_count);
	ClassDB::bind_method("transition_node_get_input_count", &AnimationTreePlayer::transition_node_get_input_count);
	ClassDB::bind_method("transition_node_delete_input", &AnimationTreePlayer::transition_node_delete_input);

	ClassDB::bind_method("transition_node_set_input_auto_advance", &AnimationTreePlayer::transition_node_set_input_auto_advance);
	ClassDB::bind_method("transition_node_has_input_auto_advance", &AnimationTreePlayer::transition_node_has_input_auto_advance);

	ClassDB::bind_method("transition_node_set_xfade_time", &AnimationTreePlayer::transition_node_set_xfade_time);
	ClassDB::bind_method("transition_node_get_xfade_time", &AnimationTreePlayer::transition_node_get_xfade_time);

	ClassDB::bind_method("transition_node_set_current", &AnimationTreePlayer::transition_node_set_current);
	ClassDB::bind_method("transition_node_get_current", &AnimationTreePlayer::transition_node_get_current);

	ClassDB::bind_method("node_set_position", &AnimationTreePlayer::node_set_position);
	ClassDB::bind_method("node_get_position", &AnimationTreePlayer::node_get_position);

	ClassDB::bind_method("remove_node", &AnimationTreePlayer::remove_node);
	ClassDB::bind_method("connect_nodes", &AnimationTreePlayer::connect_nodes);
	ClassDB::bind_method("are_nodes_connected", &AnimationTreePlayer::are_nodes_connected);
	ClassDB::bind_method("disconnect_nodes", &AnimationTreePlayer::disconnect_nodes);

	ClassDB::bind_method("set_active", &AnimationTreePlayer::set_active);
	ClassDB::bind_method("is_active", &AnimationTreePlayer::is_active);

	ClassDB::bind_method("set_base_path", &AnimationTreePlayer::set_base_path);
	ClassDB::bind_method("get_base_path", &AnimationTreePlayer::get_base_path);

	ClassDB::bind_method("set_master_player", &AnimationTreePlayer::set_master_player);
	ClassDB::bind_method("get_master_player", &AnimationTreePlayer::get_master_player);

	// Bound to the variant that returns an array, under the name of the C++ method that fills a
	// list.
	ClassDB::bind_method("get_node_list", &AnimationTreePlayer::_get_node_list);

	ClassDB::bind_method("set_animation_process_mode", &AnimationTreePlayer::set_animation_process_mode);
	ClassDB::bind_method("get_animation_process_mode", &AnimationTreePlayer::get_animation_process_mode);

	ClassDB::bind_method("advance", &AnimationTreePlayer::advance);

	ClassDB::bind_method("reset", &AnimationTreePlayer::reset);

	ClassDB::bind_method("recompute_caches", &AnimationTreePlayer::recompute_caches);

	ADD_GROUP("Playback", "playback_");
	// The editor stores the position of the chosen word, 0 for Physics and 1 for Idle, so the
	// words must follow the order of AnimationProcessMode.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "playback_process_mode", PROPERTY_HINT_ENUM, "Physics,Idle"), "set_animation_process_mode", "get_animation_process_mode");

	// The hint only guides the choice in the editor; _update_sources() still checks the class of
	// the node it finds.
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "master_player", TREE_PLAYER_HINT_NODE_PATH_VALID_TYPES, "AnimationPlayer"), "set_master_player", "get_master_player");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "base_path"), "set_base_path", "get_base_path");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "active"), "set_active", "is_active");

	BIND_ENUM_CONSTANT(NODE_OUTPUT);
	BIND_ENUM_CONSTANT(NODE_ANIMATION);
	BIND_ENUM_CONSTANT(NODE_ONESHOT);
	BIND_ENUM_CONSTANT(NODE_MIX);
	BIND_ENUM_CONSTANT(NODE_BLEND2);
	BIND_ENUM_CONSTANT(NODE_BLEND3);
	BIND_ENUM_CONSTANT(NODE_BLEND4);
	BIND_ENUM_CONSTANT(NODE_TIMESCALE);
	BIND_ENUM_CONSTANT(NODE_TIMESEEK);
	BIND_ENUM_CONSTANT(NODE_TRANSITION);

	BIND_ENUM_CONSTANT(ANIMATION_PROCESS_PHYSICS);
	BIND_ENUM_CONSTANT(ANIMATION_PROCESS_IDLE);
}

AnimationTreePlayer::AnimationTreePlayer() {
	out_name = "out";
	// By default, track paths are resolved from this node's parent.
	base_path = String("..");
	NodeOut *out = memnew(NodeOut);
	out->pos = Point2(40, 40);
	// Present from the start and refused by remove_node() and node_rename(), so lookups of
	// out_name succeed for the whole life of the player.
	node_map.insert(out_name, out);
}

AnimationTreePlayer::~AnimationTreePlayer() {
	// Records set aside during a binding are not in node_map, so the loop below would miss them.
	_free_records_put_off();
	while (node_map.size()) {
		// The record is deleted while its map entry still exists, because the entry holds the
		// pointer to it.
		memdelete(node_map.front()->get());
		node_map.erase(node_map.front());
	}
}
