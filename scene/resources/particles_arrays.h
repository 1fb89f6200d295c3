#pragma once

// The arrays a CPU particle node (2D and 3D) keeps side by side: its
// particles, the buffer it hands the renderer (p_floats floats a particle)
// and the draw order. Every pass reads them by the particle count, so they
// change size together or not at all.

#include "core/pool_vector.h"

class Node;
class String;

// Resizes the three arrays to p_amount. False when one of them could not
// grow (no memory, or no record for a copy while the renderer still holds
// the buffer): the three are then back at the size they had, or, should a
// way back need memory too (after a shrink that had to copy), all empty.
template <class T>
bool particles_resize_arrays(PoolVector<T> &r_particles, PoolVector<float> &r_data, PoolVector<int> &r_order, int p_amount, int p_floats) {
	const int had = r_particles.size();
	Error err = r_particles.resize(p_amount);
	if (err == OK) {
		err = r_data.resize(p_amount * p_floats);
	}
	if (err == OK) {
		err = r_order.resize(p_amount);
	}
	if (err == OK) {
		return true;
	}
	// A resize that failed left its array as it was.
	if (r_particles.resize(had) != OK || r_data.resize(had * p_floats) != OK || r_order.resize(had) != OK) {
		r_particles.clear();
		r_data.clear();
		r_order.clear();
	}
	return false;
}

// The report of a node whose arrays could not take p_amount particles; it
// names the count the node has left.
String particles_no_memory_text(const Node *p_node, int64_t p_amount, int p_left);
