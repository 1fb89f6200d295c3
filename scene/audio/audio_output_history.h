#pragma once

#include "core/typedefs.h"

// The outputs a positional stream player mixed in the step before, so that
// each output ramps its gains (and glides its filters) from where the same
// viewport's output was, whatever place the viewport takes in this step's
// list. T is the player's output record; it has a `viewport` that is only
// compared. Used by the mix thread only.
template <class T, int N>
class AudioOutputHistory {
	T entries[N];
	int count = 0;

public:
	// A new sound ramps from nothing that came before.
	void clear() { count = 0; }

	// Brings the last step's entry of p_current's viewport to p_index and
	// returns true; without one, p_current takes p_index (the entry it
	// displaces is kept while there is room) and it returns false.
	bool take(int p_index, const T &p_current) {
		if (p_index < count && entries[p_index].viewport == p_current.viewport) {
			return true;
		}
		for (int j = p_index + 1; j < count; j++) {
			if (entries[j].viewport == p_current.viewport) {
				SWAP(entries[p_index], entries[j]);
				return true;
			}
		}
		if (count < N) {
			if (p_index < count) {
				entries[count] = entries[p_index];
			}
			count++;
		}
		entries[p_index] = p_current;
		return false;
	}

	T &operator[](int p_index) { return entries[p_index]; }

	// After a step that mixed p_count outputs.
	void set_count(int p_count) { count = p_count; }
};
