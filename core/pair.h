/*
 * Holds two values as one, with equality requiring both to match.
 */
#pragma once

// Two values carried together, compared first by the first.
template <class F, class S>
struct Pair {
	F first;
	S second;

	// Value-initialises both members, so plain numbers start at zero and pointers at null.
	Pair() :
			first(),
			second() {}

	Pair(const F &p_first, const S &p_second) :
			first(p_first),
			second(p_second) {}
};

template <class F, class S>
bool operator==(const Pair<F, S> &p_a, const Pair<F, S> &p_b) {
	return p_a.first == p_b.first && p_a.second == p_b.second;
}

template <class F, class S>
bool operator!=(const Pair<F, S> &p_a, const Pair<F, S> &p_b) {
	return !(p_a == p_b);
}
