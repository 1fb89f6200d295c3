#pragma once

// The first place in a sorted run of p_size elements whose element does not
// come before the key sought, p_size when all do: p_before(i) says whether
// element i comes before it. One bisection for the sorted arrays searched by
// a key held inside their elements (ids, places, creation counts).
template <class Before>
int sorted_first_not_before(int p_size, Before p_before) {
	int low = 0;
	int high = p_size;
	while (low < high) {
		const int middle = low + (high - low) / 2;
		if (p_before(middle)) {
			low = middle + 1;
		} else {
			high = middle;
		}
	}
	return low;
}
