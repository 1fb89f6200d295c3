// Edits on a visual script that objects are running: functions, nodes,
// connections, variables and signals added, removed, renamed and set in any
// order, the stored dictionary loaded into it, instances made and dropped
// and functions called in between. Edits the script refuses while in use
// must leave it as it was; every node a function holds must know the
// script, and every instance must keep running on what it was built from.
// Input: one byte per choice.
#include "fuzz_target.h"
#include "visual_script_fuzz_input.h"

#include <vector>

namespace {

constexpr int VISUAL_SCRIPT_EDITS_MAX_OWNERS = 3;

// Every node of every function names the script among its users.
void check_nodes_know_the_script(const Ref<VisualScript> &p_script) {
	List<StringName> functions;
	p_script->get_function_list(&functions);
	for (List<StringName>::Element *F = functions.front(); F; F = F->next()) {
		List<int> nodes;
		p_script->get_node_list(F->get(), &nodes);
		for (List<int>::Element *N = nodes.front(); N; N = N->next()) {
			if (p_script->get_node(F->get(), N->get())->get_visual_script().is_null()) {
				abort();
			}
		}
	}
}

} // namespace

TANDU_FUZZ_TARGET(visual_script_edits) {
	tandu_fuzz::ensure_visual_script_types();
	tandu_fuzz::VisualScriptFuzzReader r{ data, size };

	Ref<VisualScript> vs;
	vs.instance();
	std::vector<Ref<Reference>> owners;
	int steps = 0;
	while (!r.empty() && steps++ < 200) {
		const char *name = tandu_fuzz::visual_script_fuzz_name(r.byte());
		const char *other = tandu_fuzz::visual_script_fuzz_name(r.byte());
		bool in_use = vs->get_instance_count() > 0;
		Dictionary before = in_use ? Dictionary(vs->get("data")) : Dictionary();
		bool refusable = false;
		switch (r.byte() % 20) {
			case 0:
				vs->add_function(name);
				refusable = true;
				break;
			case 1:
				vs->remove_function(name);
				refusable = true;
				break;
			case 2:
				vs->rename_function(name, other);
				refusable = true;
				break;
			case 3:
				vs->add_node(name, r.id(), tandu_fuzz::visual_script_fuzz_node(r), Vector2());
				refusable = true;
				break;
			case 4:
				vs->remove_node(name, r.id());
				refusable = true;
				break;
			case 5:
				vs->sequence_connect(name, r.id(), r.port(), r.id());
				refusable = true;
				break;
			case 6:
				vs->sequence_disconnect(name, r.id(), r.port(), r.id());
				break;
			case 7:
				vs->data_connect(name, r.id(), r.port(), r.id(), r.port());
				refusable = true;
				break;
			case 8:
				vs->data_disconnect(name, r.id(), r.port(), r.id(), r.port());
				break;
			case 9:
				vs->add_variable(name, tandu_fuzz::visual_script_fuzz_value(r), r.byte() & 1);
				refusable = true;
				break;
			case 10:
				vs->remove_variable(name);
				break;
			case 11:
				vs->rename_variable(name, other);
				refusable = true;
				break;
			case 12:
				vs->set_variable_default_value(name, tandu_fuzz::visual_script_fuzz_value(r));
				break;
			case 13:
				vs->add_custom_signal(name);
				refusable = true;
				break;
			case 14:
				vs->custom_signal_add_argument(name, Variant::Type(r.byte() % Variant::VARIANT_MAX), other, int(r.byte() % 4) - 1);
				refusable = true;
				break;
			case 15: {
				// A whole stored form loaded over the script.
				Ref<VisualScript> donor;
				donor.instance();
				donor->add_function(name);
				donor->add_node(name, r.id(), tandu_fuzz::visual_script_fuzz_node(r), Vector2());
				vs->set("data", donor->get("data"));
				refusable = true;
			} break;
			case 16:
				if (int(owners.size()) < VISUAL_SCRIPT_EDITS_MAX_OWNERS) {
					Ref<Reference> owner;
					owner.instance();
					owner->set_script(vs.get_ref_ptr());
					owners.push_back(owner);
				}
				break;
			case 17:
				if (!owners.empty()) {
					owners.erase(owners.begin() + r.byte() % owners.size());
				}
				break;
			case 18:
				if (!owners.empty()) {
					tandu_fuzz::visual_script_fuzz_call_all(owners[r.byte() % owners.size()].ptr(), r);
				}
				break;
			default: {
				// A node's ports change under the script.
				List<StringName> functions;
				vs->get_function_list(&functions);
				if (!functions.empty()) {
					List<int> nodes;
					vs->get_node_list(functions.front()->get(), &nodes);
					if (!nodes.empty()) {
						Ref<VisualScriptNode> node = vs->get_node(functions.front()->get(), nodes.front()->get());
						node->ports_changed_notify();
					}
				}
			} break;
		}
		if (in_use && refusable) {
			// Refused while in use: nothing changed.
			if (Variant(Dictionary(vs->get("data"))).hash() != Variant(before).hash()) {
				abort();
			}
		}
		check_nodes_know_the_script(vs);
	}
	for (Ref<Reference> &owner : owners) {
		tandu_fuzz::visual_script_fuzz_call_all(owner.ptr(), r);
	}
	return 0;
}
