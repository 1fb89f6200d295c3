/*
 * Words the report for particle arrays that could not grow, with both counts.
 */
#include "scene/resources/particles_arrays.h"

#include "scene/main/shown_node.h"

String particles_no_memory_text(const Node *p_node, int64_t p_amount, int p_left) {
	return shown_node(p_node) + ": there is no memory for " + itos(p_amount) + " particles; it keeps " + itos(p_left) + ".";
}
