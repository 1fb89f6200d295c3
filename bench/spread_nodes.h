#pragma once

#include "core/math/vector2.h"
#include "core/os/memory.h"
#include "core/reference.h"
#include "modules/rovozazu/rovozazu.h"

#include <vector>

// p_count nodes spread over the window, each readied by p_ready and given
// the script when there is one. The scripted rows, their C++ references and
// the instruction-count tool start from the same nodes.
template <class T, class F>
std::vector<T *> make_spread(int p_count, const Ref<ROVozazu> &p_script, F p_ready) {
	std::vector<T *> nodes;
	for (int i = 0; i < p_count; i++) {
		T *n = memnew(T);
		p_ready(n);
		n->set_position(Vector2((i * 37) % 1024, (i * 53) % 600));
		if (p_script.is_valid()) {
			n->set_script(p_script.get_ref_ptr());
		}
		nodes.push_back(n);
	}
	return nodes;
}
