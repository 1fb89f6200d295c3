#pragma once

#include "core/flat_hash_map.h"
#include "core/hashfuncs.h"
#include "core/list.h"
#include "core/math/aabb.h"
#include "core/math/finite.h"
#include "core/math/math_funcs.h"
#include "core/math/plane.h"
#include "core/os/memory.h"
#include "core/prefetch.h"
#include "core/vector.h"

typedef uint32_t OctreeElementID;

// A loose octree of boxed elements, identified by ids from 1 upward (0 is
// never issued, so owners use it for "no element"). Elements are placed in
// up to eight octants of one depth whose edge is two to four times their
// own; octants exist only where an element needs them. The tree never owns
// the user objects.
//
// With use_pairs, the octree also tracks every pair of elements that their
// type bits and masks allow and that share octants, and calls the owner back
// when the boxes of such a pair start and stop meeting; queries then select
// elements by their type bits. The rendering server's scenarios and the 3D
// physics broad phase pair; the 3D world's notifier index does not.
//
// No locks: the owner calls from one thread at a time, callbacks run on it.
template <class T, bool use_pairs = false, class AL = DefaultAllocator>
class Octree {
public:
	typedef void *(*PairCallback)(void *, OctreeElementID, T *, int, OctreeElementID, T *, int);
	typedef void (*UnpairCallback)(void *, OctreeElementID, T *, int, OctreeElementID, T *, int, void *);

	// Roots stop growing past this edge: a box beyond it is only partly covered.
	static constexpr real_t MAX_ROOT_EDGE = 1e15;

private:
	struct PairData;
	struct Element;

	// One side's view of a pair. It copies the pair's intersecting flag, so
	// that a move reads the pair itself only when the pair changes.
	struct PairRef {
		PairData *pair = nullptr;
		Element *other = nullptr;
		bool intersecting = false;
		// The other's id, so that the pair's key is known without reading
		// the other element (in the padding: no larger).
		OctreeElementID other_id = 0;
	};

	// The octants' element lists and each element's list of octants are
	// chained through entries from blocks the tree keeps (see EntryPool):
	// every element placed, moved or freed makes and drops a few, and one
	// each from the heap cost more than the placing around them.
	template <class V>
	struct ListEntry {
		V value = V();
		ListEntry *prev_entry = nullptr;
		ListEntry *next_entry = nullptr;
		V &get() { return value; }
		const V &get() const { return value; }
		ListEntry *next() const { return next_entry; }
	};

	// A list in insertion order over pooled entries; the pool is the tree's,
	// so adding and erasing go through it.
	template <class V>
	struct EntryList {
		typedef ListEntry<V> Element;
		Element *first = nullptr;
		Element *last = nullptr;
		Element *front() const { return first; }
		bool empty() const { return first == nullptr; }
	};

	template <class V>
	struct EntryPool {
		static constexpr int BLOCK_SIZE = 128;
		Vector<ListEntry<V> *> blocks;
		ListEntry<V> *free_entries = nullptr;

		// Null when no block could be had.
		ListEntry<V> *push_back(EntryList<V> &p_list, const V &p_value) {
			if (!free_entries) {
				ListEntry<V> *block = static_cast<ListEntry<V> *>(Memory::alloc_static(sizeof(ListEntry<V>) * BLOCK_SIZE));
				if (!block) {
					return nullptr;
				}
				blocks.push_back(block);
				for (int i = BLOCK_SIZE - 1; i >= 0; i--) {
					block[i].next_entry = free_entries;
					free_entries = &block[i];
				}
			}
			ListEntry<V> *e = free_entries;
			free_entries = e->next_entry;
			e->value = p_value;
			e->prev_entry = p_list.last;
			e->next_entry = nullptr;
			if (p_list.last) {
				p_list.last->next_entry = e;
			} else {
				p_list.first = e;
			}
			p_list.last = e;
			return e;
		}
		void erase(EntryList<V> &p_list, ListEntry<V> *p_entry) {
			if (p_entry->prev_entry) {
				p_entry->prev_entry->next_entry = p_entry->next_entry;
			} else {
				p_list.first = p_entry->next_entry;
			}
			if (p_entry->next_entry) {
				p_entry->next_entry->prev_entry = p_entry->prev_entry;
			} else {
				p_list.last = p_entry->prev_entry;
			}
			p_entry->prev_entry = nullptr;
			p_entry->next_entry = free_entries;
			free_entries = p_entry;
		}
		void clear(EntryList<V> &p_list) {
			while (p_list.first) {
				erase(p_list, p_list.first);
			}
		}
		~EntryPool() {
			for (int i = 0; i < blocks.size(); i++) {
				Memory::free_static(blocks[i]);
			}
		}
	};

	typedef EntryList<Element *> ElementList;

	struct Octant {
		AABB octant_box;
		uint64_t visit_pass = 0;
		Octant *parent_octant = nullptr;
		Octant *child_slots[8] = {};
		int child_count = 0;
		int parent_index = -1;
		ElementList pairable_list;
		ElementList element_list;
	};

	struct Element {
		struct OctantOwner {
			Octant *owner_octant = nullptr;
			typename ElementList::Element *list_entry = nullptr;
		};

		Octree *owner_octree = nullptr;
		T *user_object = nullptr;
		int subindex = 0;
		bool pairable = false;
		uint32_t pair_mask = 0;
		uint32_t type_bits = 0;
		uint64_t visit_pass = 0;
		OctreeElementID element_id = 0;
		Octant *common_parent = nullptr;
		AABB element_box;
		AABB container_box;
		// The element's pairs, in the order they were made; each entry names
		// the other element too, so a move tests the other's box without
		// reading the pair. An array rather than a list: a body's move walks
		// all its pairs every step. A pair that goes leaves a gap (no pair)
		// until the gaps are half the array (see _close_pair_gaps_if_many):
		// an element leaving a thousand pairs one after another (a floor
		// freed under a pile) moved the rest of the array down each time.
		// Closing the gaps keeps the array's room: pair_count slots are in
		// use, the rest are free for the next pairs, so a crowd leaving
		// shrinks no arrays.
		Vector<PairRef> pair_refs;
		int pair_count = 0;
		int pair_gaps = 0;
		EntryList<OctantOwner> octant_owners;
		// The element moved right after this one last time, or 0: owners move
		// their elements in much the same order step after step.
		OctreeElementID next_moved = 0;
	};

	union PairKey {
		struct {
			OctreeElementID low_id;
			OctreeElementID high_id;
		};
		uint64_t key;

		bool operator<(const PairKey &p_other) const { return key < p_other.key; }
		PairKey(OctreeElementID p_a, OctreeElementID p_b) {
			low_id = MIN(p_a, p_b);
			high_id = MAX(p_a, p_b);
		}
		PairKey() { key = 0; }
	};

	struct PairData {
		int reference_count = 0;
		bool intersecting = false;
		Element *first_element = nullptr;
		Element *second_element = nullptr;
		void *pair_user_data = nullptr;
		// Where the pair stands in each element's pair_refs.
		int first_index = -1;
		int second_index = -1;
		// Whether pair_index holds the pair (see PAIR_SCAN_LIMIT).
		bool indexed = false;
		// The next unused record while this one is unused.
		PairData *next_free = nullptr;
	};

	// Pair records come from blocks of this many, kept until the tree goes:
	// a pair is made and ended for every partner an element meets, and a
	// record each from the heap cost more than the pairing around it.
	static constexpr int PAIR_BLOCK_SIZE = 256;

	// Elements come from blocks of this many, kept until the tree goes, and
	// are found by id through element_lookup alone. Their addresses hold for
	// their lives (pairs and octant lists point at them); a tree node each,
	// allocated and rebalanced into a map of thousands, cost more than the
	// rest of an element's removal when a level's worth left one by one.
	static constexpr int ELEMENT_BLOCK_SIZE = 64;
	// What the storage of an unused element holds.
	struct FreeElement {
		FreeElement *next_free;
	};

	struct ElementIDHasher {
		static uint32_t hash(OctreeElementID p_id) { return hash_one_uint64(p_id); }
	};
	struct PairKeyHasher {
		static uint32_t hash(uint64_t p_key) { return hash_one_uint64(p_key); }
	};
	// A pair is found from either element's pair array: the array of the
	// one with fewer pairs is searched when it has at most this many, which
	// reads a few lines in order and costs about one cold probe of a table.
	// Only pairs between two elements that both have more are kept in
	// pair_index as well, so that two crowded elements (large areas over one
	// another) still meet in one probe. Most elements have a few dozen
	// partners at most, and a level's worth of them leaving ended every one
	// of their pairs in the table too, the larger part of their removal.
	static constexpr int PAIR_SCAN_LIMIT = 32;

	// Pairs by key in one probe (see PAIR_SCAN_LIMIT for which). Nothing walks
	// the pairs in key order. The key is never 0 (ids start at 1).
	typedef FlatHashMap<uint64_t, PairData *, PairKeyHasher> PairMap;

	// Every element by id, in one probe. An element is made only once it is
	// recorded here: an id the table could not take names no element.
	FlatHashMap<OctreeElementID, Element *, ElementIDHasher> element_lookup;
	Vector<void *> element_blocks;
	FreeElement *free_elements = nullptr;
	PairMap pair_index;
	// Pairs alive, indexed or not.
	int pair_total = 0;
	// Set when pair_index could not take a pair that it should hold: from
	// then on every pair is found by searching the arrays.
	bool pairs_unindexed = false;
	Vector<PairData *> pair_blocks;
	EntryPool<Element *> element_entries;
	EntryPool<typename Element::OctantOwner> owner_entries;
	PairData *free_pairs = nullptr;
	PairCallback pair_callback = nullptr;
	UnpairCallback unpair_callback = nullptr;
	void *pair_callback_user = nullptr;
	void *unpair_callback_user = nullptr;
	OctreeElementID next_element_id = 1;
	uint64_t pass_counter = 1;
	real_t unit_size;
	Octant *root_octant = nullptr;
	int octant_count = 0;
	int intersecting_pairs = 0;
	// The element the last move was for, so that it learns which came next;
	// cleared when that element goes.
	Element *last_moved = nullptr;

	// Lines of an element's pair array asked for ahead of its move: the array's
	// header and the entries of a typical pile body.
	static constexpr int MOVE_PREFETCH_PAIR_LINES = 4;

	struct _CullConvexData {
		const Plane *cull_planes;
		int cull_plane_count;
		T **cull_results;
		int cull_result_max;
		int *cull_result_count;
		uint32_t cull_mask;
	};

	// Inclusive: boxes that only touch meet.
	static bool _boxes_meet(const AABB &p_a, const AABB &p_b) {
		for (int i = 0; i < 3; i++) {
			if (p_a.position[i] > p_b.position[i] + p_b.size[i] || p_b.position[i] > p_a.position[i] + p_a.size[i]) {
				return false;
			}
		}
		return true;
	}
	static bool _box_has_point(const AABB &p_box, const Vector3 &p_point) {
		for (int i = 0; i < 3; i++) {
			if (p_point[i] < p_box.position[i] || p_point[i] > p_box.position[i] + p_box.size[i]) {
				return false;
			}
		}
		return true;
	}
	// The corner furthest against each plane's normal must not be above it.
	static bool _box_meets_convex(const AABB &p_box, const Plane *p_planes, int p_count) {
		Vector3 half = p_box.size * 0.5f;
		Vector3 ofs = p_box.position + half;
		for (int i = 0; i < p_count; i++) {
			const Plane &p = p_planes[i];
			Vector3 point(
					(p.normal.x > 0) ? -half.x : half.x,
					(p.normal.y > 0) ? -half.y : half.y,
					(p.normal.z > 0) ? -half.z : half.z);
			point += ofs;
			if (p.is_point_over(point)) {
				return false;
			}
		}
		return true;
	}
	// Whether halving the octant gives children distinct from each other. Far
	// from the origin a small edge drowns in the position's rounding: the
	// eight children would all be the parent's box, and a tiny element would
	// descend into all of them at every level (8^depth octants).
	static bool _can_split(const AABB &p_box) {
		for (int i = 0; i < 3; i++) {
			real_t mid = p_box.position[i] + p_box.size[i] * 0.5f;
			if (!(mid > p_box.position[i] && mid < p_box.position[i] + p_box.size[i])) {
				return false;
			}
		}
		return true;
	}
	// A box with a negative edge meets no octant on that axis: placement
	// would hold the element in no octant while still pairing it with those
	// it passed, and its removal, which walks the holding octants, would
	// never unpair them. Such a box is kept unplaced, as one whose edges are
	// all negative already is (it has no surface), rather than turned round
	// into a box its owner never asked for.
	static bool _has_negative_edge(const AABB &p_box) {
		return p_box.size.x < 0 || p_box.size.y < 0 || p_box.size.z < 0;
	}
	// Why a box with a surface is kept unplaced, or null when it can be placed.
	static const char *_unplaceable_reason(const AABB &p_box) {
		// A box with a NaN or infinite coordinate is never enclosed by a
		// root and would make placement descend without end.
		if (!is_finite(p_box)) {
			return "An octree element's box is not finite; it is left out of the tree.";
		}
		if (_has_negative_edge(p_box)) {
			return "An octree element's box has a negative size; it is left out of the tree.";
		}
		return nullptr;
	}
	// Whether a box is placed in octants: it has a surface, is finite and has
	// no negative edge.
	static bool _is_placeable(const AABB &p_box) {
		return !p_box.has_no_surface() && !_unplaceable_reason(p_box);
	}

	void _reference_pair(Element *p_a, Element *p_b);
	void _unreference_pair(Element *p_a, Element *p_b);
	// Ends a pair of an element leaving the tree, the other first reported
	// second, without touching the leaving element's own pair array.
	void _end_pair(Element *p_element, const PairRef &p_ref);
	PairData *_alloc_pair();
	void _free_pair(PairData *p_pair);
	// Null when no block could be had.
	Element *_alloc_element();
	void _free_element(Element *p_element);
	void _pair_element(Element *p_element, Octant *p_octant);
	void _unpair_element(Element *p_element, Octant *p_octant);
	void _update_element_pairs(Element *p_element);
	Element *_find_element(OctreeElementID p_id) const {
		Element *const *indexed = element_lookup.getptr(p_id);
		return indexed ? *indexed : nullptr;
	}
	// A move walks the element's pairs, an array apart from the element,
	// and each pair's other element: cold in a large world. Following the
	// order the moves came in last time, the pairs of the next element and
	// the next but one element itself are asked for while this one moves
	// (the next element was asked for the move before). Only a hint: a
	// different order costs the look-ups, never a result.
	void _prefetch_next_moves(Element *p_element);
	// Leaves a gap, keeping the order of the rest: pairs are reported in it.
	static void _erase_pair_ref(Element *p_element, int p_index);
	static void _close_pair_gaps(Element *p_element);
	// The gaps are closed once they are half the array, and only when the
	// element next gains a pair, before the array would grow: a level's
	// worth of elements leaving one by one closed the arrays of partners
	// that were about to leave as well. Until then a move walks the gaps
	// too: no more entries than the array had when the element last
	// gained a pair.
	static void _close_pair_gaps_if_many(Element *p_element);
	static void _append_pair_ref(Element *p_element, const PairRef &p_ref);
	// Pairs an element is in (its array's gaps aside).
	static int _live_pairs(const Element *p_element) { return p_element->pair_count - p_element->pair_gaps; }
	static bool _is_crowded(const Element *p_element) { return _live_pairs(p_element) > PAIR_SCAN_LIMIT; }
	PairData *_find_pair(Element *p_a, Element *p_b);
	void _index_pair(PairData *p_pair);
	// Indexes the element's pairs with other crowded elements, once it has
	// just become crowded itself.
	void _index_crowded_pairs(Element *p_element);
	void _insert_element(Element *p_element, Octant *p_octant);
	// Grows the root until it holds the box, up to MAX_ROOT_EDGE; past that
	// the root stays as it is, with an error when p_report.
	void _ensure_valid_root(const AABB &p_box, bool p_report = true);
	void _hold_element(Element *p_element, Octant *p_octant);
	bool _remove_element_from_octant(Element *p_element, Octant *p_octant, Octant *p_limit);
	void _remove_element(Element *p_element);
	void _optimize();
	void _remove_tree(Octant *p_octant);

	void _cull_convex(Octant *p_octant, _CullConvexData *p_cull);
	void _cull_aabb(Octant *p_octant, const AABB &p_box, T **p_result_array, int *p_result_idx, int p_result_max, int *p_subindex_array, uint32_t p_mask);
	// A segment prepared once per cull: the reciprocal of its extent on
	// each axis it moves along, so each box test multiplies instead of
	// dividing. The test is a little generous at the boxes' faces (a
	// parameter slack of 1e-5), never stingy: the caller tests the shapes.
	struct CullSegment {
		Vector3 from;
		Vector3 inv_extent;
		bool moving[3];
	};
	static bool _segment_touches(const AABB &p_box, const CullSegment &p_segment);
	void _cull_segment(Octant *p_octant, const CullSegment &p_segment, T **p_result_array, int *p_result_idx, int p_result_max, int *p_subindex_array, uint32_t p_mask);
	void _cull_point(Octant *p_octant, const Vector3 &p_point, T **p_result_array, int *p_result_idx, int p_result_max, int *p_subindex_array, uint32_t p_mask);

	// Queries skip elements whose type bits miss the mask (pairing trees only)
	// or that this query already tested.
	bool _skip_in_query(Element *p_e, uint32_t p_mask) const {
		return p_e->visit_pass == pass_counter || (use_pairs && !(p_e->type_bits & p_mask));
	}

public:
	OctreeElementID create(T *p_userdata, const AABB &p_aabb = AABB(), int p_subindex = 0, bool p_pairable = false, uint32_t p_pairable_type = 0, uint32_t p_pairable_mask = 1);
	void move(OctreeElementID p_id, const AABB &p_aabb);
	void set_pairable(OctreeElementID p_id, bool p_pairable = false, uint32_t p_pairable_type = 0, uint32_t p_pairable_mask = 1);
	void erase(OctreeElementID p_id);

	bool is_pairable(OctreeElementID p_id) const;
	T *get(OctreeElementID p_id) const;
	int get_subindex(OctreeElementID p_id) const;

	int cull_convex(const Vector<Plane> &p_convex, T **p_result_array, int p_result_max, uint32_t p_mask = 0xFFFFFFFF);
	int cull_aabb(const AABB &p_aabb, T **p_result_array, int p_result_max, int *p_subindex_array = nullptr, uint32_t p_mask = 0xFFFFFFFF);
	int cull_segment(const Vector3 &p_from, const Vector3 &p_to, T **p_result_array, int p_result_max, int *p_subindex_array = nullptr, uint32_t p_mask = 0xFFFFFFFF);
	int cull_point(const Vector3 &p_point, T **p_result_array, int p_result_max, int *p_subindex_array = nullptr, uint32_t p_mask = 0xFFFFFFFF);

	void set_pair_callback(PairCallback p_callback, void *p_userdata);
	void set_unpair_callback(UnpairCallback p_callback, void *p_userdata);

	int get_octant_count() const { return octant_count; }
	int get_intersecting_pairs() const { return intersecting_pairs; }
	// Every pair tracked, meeting or not.
	int get_pair_count() const { return pair_total; }
	// Whether the root holds the whole box. After a box is placed, false
	// means it lies (partly) past what the root can grow to: the root holds
	// it and queries test it there. Owners use it to say which of their
	// objects that is; the tree only says that growing failed.
	bool reaches(const AABB &p_box) const { return root_octant && root_octant->octant_box.encloses(p_box); }

	explicit Octree(real_t p_unit_size = 1.0);
	~Octree();
};

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_reference_pair(Element *p_a, Element *p_b) {
	if (p_a == p_b || (p_a->user_object == p_b->user_object && p_a->user_object)) {
		return; // Elements of one object never pair with each other.
	}
	if (!(p_a->type_bits & p_b->pair_mask) && !(p_b->type_bits & p_a->pair_mask)) {
		return;
	}
	PairData *found = _find_pair(p_a, p_b);
	if (found) {
		found->reference_count++;
		return;
	}
	PairData *pd = _alloc_pair();
	if (!pd) {
		REPORT_ERROR("An octree pair could not be recorded; the two elements are not paired.");
		return;
	}
	// Before the new pair's places are taken: closing moves the pairs.
	_close_pair_gaps_if_many(p_a);
	_close_pair_gaps_if_many(p_b);
	pd->reference_count = 1;
	pd->first_element = p_a;
	pd->second_element = p_b;
	pd->first_index = p_a->pair_count;
	_append_pair_ref(p_a, PairRef{ pd, p_b, false, p_b->element_id });
	pd->second_index = p_b->pair_count;
	_append_pair_ref(p_b, PairRef{ pd, p_a, false, p_a->element_id });
	pair_total++;
	if (_is_crowded(p_a) && _is_crowded(p_b)) {
		_index_pair(pd);
	}
	if (_live_pairs(p_a) == PAIR_SCAN_LIMIT + 1) {
		_index_crowded_pairs(p_a);
	}
	if (_live_pairs(p_b) == PAIR_SCAN_LIMIT + 1) {
		_index_crowded_pairs(p_b);
	}
}

template <class T, bool use_pairs, class AL>
typename Octree<T, use_pairs, AL>::PairData *Octree<T, use_pairs, AL>::_find_pair(Element *p_a, Element *p_b) {
	if (!pairs_unindexed && _is_crowded(p_a) && _is_crowded(p_b)) {
		PairData **found = pair_index.getptr(PairKey(p_a->element_id, p_b->element_id).key);
		return found ? *found : nullptr;
	}
	const bool a_fewer = _live_pairs(p_a) <= _live_pairs(p_b);
	const Element *searched = a_fewer ? p_a : p_b;
	const Element *other = a_fewer ? p_b : p_a;
	const PairRef *refs = searched->pair_refs.ptr();
	for (int i = 0; i < searched->pair_count; i++) {
		if (refs[i].other == other) {
			return refs[i].pair;
		}
	}
	return nullptr;
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_index_pair(PairData *p_pair) {
	if (p_pair->indexed || pairs_unindexed) {
		return;
	}
	if (!pair_index.set(PairKey(p_pair->first_element->element_id, p_pair->second_element->element_id).key, p_pair)) {
		// Out of memory: pairs stay found, by search.
		REPORT_ERROR("An octree pair could not be indexed; pairs are searched for from now on.");
		pairs_unindexed = true;
		return;
	}
	p_pair->indexed = true;
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_index_crowded_pairs(Element *p_element) {
	const PairRef *refs = p_element->pair_refs.ptr();
	for (int i = 0; i < p_element->pair_count; i++) {
		if (refs[i].pair && _is_crowded(refs[i].other)) {
			_index_pair(refs[i].pair);
		}
	}
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_unreference_pair(Element *p_a, Element *p_b) {
	if (p_a == p_b) {
		return;
	}
	PairData *found = _find_pair(p_a, p_b);
	if (!found) {
		return;
	}
	PairData &pd = *found;
	pd.reference_count--;
	if (pd.reference_count > 0) {
		return;
	}
	if (pd.intersecting) {
		if (unpair_callback) {
			unpair_callback(unpair_callback_user, p_a->element_id, p_a->user_object, p_a->subindex, p_b->element_id, p_b->user_object, p_b->subindex, pd.pair_user_data);
		}
		intersecting_pairs--;
	}
	if (pd.indexed) {
		pair_index.erase(PairKey(p_a->element_id, p_b->element_id).key);
	}
	_erase_pair_ref(pd.first_element, pd.first_index);
	_erase_pair_ref(pd.second_element, pd.second_index);
	_free_pair(&pd);
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_end_pair(Element *p_element, const PairRef &p_ref) {
	PairData *pd = p_ref.pair;
	Element *other = p_ref.other;
	if (pd->intersecting) {
		if (unpair_callback) {
			unpair_callback(unpair_callback_user, p_element->element_id, p_element->user_object, p_element->subindex, other->element_id, other->user_object, other->subindex, pd->pair_user_data);
		}
		intersecting_pairs--;
	}
	_erase_pair_ref(other, pd->first_element == other ? pd->first_index : pd->second_index);
	if (pd->indexed) {
		pair_index.erase(PairKey(p_element->element_id, p_ref.other_id).key);
	}
	_free_pair(pd);
}

template <class T, bool use_pairs, class AL>
typename Octree<T, use_pairs, AL>::PairData *Octree<T, use_pairs, AL>::_alloc_pair() {
	if (!free_pairs) {
		PairData *block = static_cast<PairData *>(Memory::alloc_static(sizeof(PairData) * PAIR_BLOCK_SIZE));
		if (!block) {
			return nullptr;
		}
		pair_blocks.push_back(block);
		for (int i = PAIR_BLOCK_SIZE - 1; i >= 0; i--) {
			block[i].next_free = free_pairs;
			free_pairs = &block[i];
		}
	}
	PairData *pd = free_pairs;
	free_pairs = pd->next_free;
	*pd = PairData();
	return pd;
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_free_pair(PairData *p_pair) {
	pair_total--;
	p_pair->next_free = free_pairs;
	free_pairs = p_pair;
}

template <class T, bool use_pairs, class AL>
typename Octree<T, use_pairs, AL>::Element *Octree<T, use_pairs, AL>::_alloc_element() {
	static_assert(sizeof(Element) >= sizeof(FreeElement) && alignof(Element) >= alignof(FreeElement), "an unused element's storage holds the free list's link");
	if (!free_elements) {
		char *block = static_cast<char *>(Memory::alloc_static(sizeof(Element) * ELEMENT_BLOCK_SIZE));
		if (!block) {
			return nullptr;
		}
		if (element_blocks.push_back(block)) {
			Memory::free_static(block);
			return nullptr;
		}
		for (int i = ELEMENT_BLOCK_SIZE - 1; i >= 0; i--) {
			// Through void *: a char * would pick the allocating operator new.
			free_elements = new (static_cast<void *>(block + i * sizeof(Element))) FreeElement{ free_elements };
		}
	}
	FreeElement *slot = free_elements;
	free_elements = slot->next_free;
	return memnew_placement(static_cast<void *>(slot), Element);
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_free_element(Element *p_element) {
	p_element->~Element();
	free_elements = new (static_cast<void *>(p_element)) FreeElement{ free_elements };
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_erase_pair_ref(Element *p_element, int p_index) {
	const int count = p_element->pair_count;
	FAIL_INDEX(p_index, count);
	p_element->pair_refs.ptrw()[p_index] = PairRef();
	p_element->pair_gaps++;
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_close_pair_gaps_if_many(Element *p_element) {
	if (p_element->pair_gaps * 2 > p_element->pair_count) {
		_close_pair_gaps(p_element);
	}
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_append_pair_ref(Element *p_element, const PairRef &p_ref) {
	if (p_element->pair_count < p_element->pair_refs.size()) {
		p_element->pair_refs.ptrw()[p_element->pair_count++] = p_ref;
	} else if (!p_element->pair_refs.push_back(p_ref)) {
		p_element->pair_count++;
	}
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_close_pair_gaps(Element *p_element) {
	const int count = p_element->pair_count;
	PairRef *refs = p_element->pair_refs.ptrw();
	int kept = 0;
	for (int i = 0; i < count; i++) {
		if (!refs[i].pair) {
			continue;
		}
		refs[kept] = refs[i];
		PairData *moved = refs[kept].pair;
		if (moved->first_element == p_element) {
			moved->first_index = kept;
		} else {
			moved->second_index = kept;
		}
		kept++;
	}
	for (int i = kept; i < count; i++) {
		refs[i] = PairRef();
	}
	p_element->pair_count = kept;
	p_element->pair_gaps = 0;
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_update_element_pairs(Element *p_element) {
	const int count = p_element->pair_count;
	PairRef *refs = p_element->pair_refs.ptrw();
	for (int i = 0; i < count; i++) {
		if (!refs[i].pair) {
			continue; // a gap
		}
		bool meet = _boxes_meet(p_element->element_box, refs[i].other->element_box);
		if (meet == refs[i].intersecting) {
			continue;
		}
		PairData *p = refs[i].pair;
		Element *a = p->first_element;
		Element *b = p->second_element;
		if (meet) {
			if (pair_callback) {
				p->pair_user_data = pair_callback(pair_callback_user, a->element_id, a->user_object, a->subindex, b->element_id, b->user_object, b->subindex);
			}
			intersecting_pairs++;
		} else {
			if (unpair_callback) {
				unpair_callback(unpair_callback_user, a->element_id, a->user_object, a->subindex, b->element_id, b->user_object, b->subindex, p->pair_user_data);
			}
			intersecting_pairs--;
		}
		p->intersecting = meet;
		refs[i].intersecting = meet;
		Element *other = refs[i].other;
		other->pair_refs.ptrw()[other == p->first_element ? p->first_index : p->second_index].intersecting = meet;
	}
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_prefetch_next_moves(Element *p_element) {
	if (last_moved) {
		last_moved->next_moved = p_element->element_id;
	}
	last_moved = p_element;
	Element *next = p_element->next_moved ? _find_element(p_element->next_moved) : nullptr;
	if (!next) {
		return;
	}
	const char *refs = reinterpret_cast<const char *>(next->pair_refs.ptr());
	if (refs) {
		// From the line holding the array's size, just before its entries.
		for (int i = 0; i < MOVE_PREFETCH_PAIR_LINES; i++) {
			prefetch_hint(refs - sizeof(uint32_t) + i * 64);
		}
	}
	Element *after = next->next_moved ? _find_element(next->next_moved) : nullptr;
	if (after) {
		prefetch_hint(&after->element_box);
		prefetch_hint(&after->pair_refs);
	}
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_pair_element(Element *p_element, Octant *p_octant) {
	for (typename ElementList::Element *E = p_octant->pairable_list.front(); E; E = E->next()) {
		Element *e = E->get();
		if (e->visit_pass == pass_counter) {
			continue;
		}
		_reference_pair(p_element, e);
		e->visit_pass = pass_counter;
	}
	if (p_element->pairable) {
		for (typename ElementList::Element *E = p_octant->element_list.front(); E; E = E->next()) {
			Element *e = E->get();
			if (e->visit_pass == pass_counter) {
				continue;
			}
			_reference_pair(p_element, e);
			e->visit_pass = pass_counter;
		}
	}
	p_octant->visit_pass = pass_counter;
	if (p_octant->child_count == 0) {
		return;
	}
	for (int i = 0; i < 8; i++) {
		if (p_octant->child_slots[i]) {
			_pair_element(p_element, p_octant->child_slots[i]);
		}
	}
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_unpair_element(Element *p_element, Octant *p_octant) {
	for (typename ElementList::Element *E = p_octant->pairable_list.front(); E; E = E->next()) {
		Element *e = E->get();
		if (e->visit_pass == pass_counter) {
			continue;
		}
		_unreference_pair(p_element, e);
		e->visit_pass = pass_counter;
	}
	if (p_element->pairable) {
		for (typename ElementList::Element *E = p_octant->element_list.front(); E; E = E->next()) {
			Element *e = E->get();
			if (e->visit_pass == pass_counter) {
				continue;
			}
			_unreference_pair(p_element, e);
			e->visit_pass = pass_counter;
		}
	}
	p_octant->visit_pass = pass_counter;
	if (p_octant->child_count == 0) {
		return;
	}
	for (int i = 0; i < 8; i++) {
		if (p_octant->child_slots[i]) {
			_unpair_element(p_element, p_octant->child_slots[i]);
		}
	}
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_hold_element(Element *p_element, Octant *p_octant) {
	typename Element::OctantOwner owner;
	owner.owner_octant = p_octant;
	if (use_pairs && p_element->pairable) {
		owner.list_entry = element_entries.push_back(p_octant->pairable_list, p_element);
	} else {
		owner.list_entry = element_entries.push_back(p_octant->element_list, p_element);
	}
	FAIL_IF(!owner.list_entry);
	if (!owner_entries.push_back(p_element->octant_owners, owner)) {
		element_entries.erase(use_pairs && p_element->pairable ? p_octant->pairable_list : p_octant->element_list, owner.list_entry);
		FAIL_IF(true);
	}

	if (p_element->common_parent == nullptr) {
		p_element->common_parent = p_octant;
		p_element->container_box = p_octant->octant_box;
	} else {
		p_element->container_box.merge_with(p_octant->octant_box);
	}

	if (use_pairs && p_octant->child_count > 0) {
		pass_counter++;
		for (int i = 0; i < 8; i++) {
			if (p_octant->child_slots[i]) {
				_pair_element(p_element, p_octant->child_slots[i]);
			}
		}
	}
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_insert_element(Element *p_element, Octant *p_octant) {
	double element_size = double(p_element->element_box.get_longest_axis_size()) * 1.01;

	if (element_size > p_octant->octant_box.size.x * 0.25 || !_can_split(p_octant->octant_box)) {
		// Big enough for this octant: it stays here.
		_hold_element(p_element, p_octant);
	} else {
		// Descend into every child the box meets, making the missing ones.
		bool candidate = p_element->common_parent == nullptr;
		int splits = 0;
		for (int i = 0; i < 8; i++) {
			Octant *child = p_octant->child_slots[i];
			if (child) {
				if (_boxes_meet(child->octant_box, p_element->element_box)) {
					_insert_element(p_element, child);
					splits++;
				}
				continue;
			}
			AABB box = p_octant->octant_box;
			box.size *= 0.5;
			if (i & 1) {
				box.position.x += box.size.x;
			}
			if (i & 2) {
				box.position.y += box.size.y;
			}
			if (i & 4) {
				box.position.z += box.size.z;
			}
			if (!_boxes_meet(box, p_element->element_box)) {
				continue;
			}
			child = memnew_allocator(Octant, AL);
			child->octant_box = box;
			child->parent_octant = p_octant;
			child->parent_index = i;
			p_octant->child_slots[i] = child;
			p_octant->child_count++;
			_insert_element(p_element, child);
			octant_count++;
			splits++;
		}
		if (candidate && splits > 1) {
			p_element->common_parent = p_octant;
		}
		if (splits == 0) {
			// Outside every child, so outside this octant: only a root that
			// could not grow to reach the box. The root holds it, or it would
			// be placed in no octant at all.
			_hold_element(p_element, p_octant);
		}
	}

	if (use_pairs) {
		for (typename ElementList::Element *E = p_octant->pairable_list.front(); E; E = E->next()) {
			_reference_pair(p_element, E->get());
		}
		if (p_element->pairable) {
			for (typename ElementList::Element *E = p_octant->element_list.front(); E; E = E->next()) {
				_reference_pair(p_element, E->get());
			}
		}
	}
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_ensure_valid_root(const AABB &p_box, bool p_report) {
	if (!root_octant) {
		// Growth alternates between the two directions, chosen on x, so the
		// root stays roughly centred on the origin.
		AABB base(Vector3(), Vector3(1.0, 1.0, 1.0) * unit_size);
		while (!base.encloses(p_box)) {
			if (base.size.x > MAX_ROOT_EDGE) {
				REPORT_ERROR("Method/Function Failed.");
				break;
			}
			if (Math::abs(base.position.x + base.size.x) <= Math::abs(base.position.x)) {
				base.size *= 2.0;
			} else {
				base.position -= base.size;
				base.size *= 2.0;
			}
		}
		root_octant = memnew_allocator(Octant, AL);
		root_octant->octant_box = base;
		octant_count++;
		return;
	}

	while (!root_octant->octant_box.encloses(p_box)) {
		if (root_octant->octant_box.size.x > MAX_ROOT_EDGE) {
			if (p_report) {
				FAIL_NOW();
			}
			return;
		}
		AABB base = root_octant->octant_box;
		Octant *gp = memnew_allocator(Octant, AL);
		octant_count++;
		root_octant->parent_octant = gp;
		if (Math::abs(base.position.x + base.size.x) <= Math::abs(base.position.x)) {
			gp->octant_box = AABB(base.position, base.size * 2.0);
			gp->child_slots[0] = root_octant;
			root_octant->parent_index = 0;
		} else {
			gp->octant_box = AABB(base.position - base.size, base.size * 2.0);
			gp->child_slots[7] = root_octant;
			root_octant->parent_index = 7;
		}
		gp->child_count = 1;
		root_octant = gp;
	}
}

template <class T, bool use_pairs, class AL>
bool Octree<T, use_pairs, AL>::_remove_element_from_octant(Element *p_element, Octant *p_octant, Octant *p_limit) {
	bool octant_removed = false;
	while (true) {
		if (p_octant == p_limit) {
			return octant_removed;
		}

		bool unpaired = false;
		if (use_pairs && p_octant->visit_pass != pass_counter) {
			for (typename ElementList::Element *E = p_octant->pairable_list.front(); E; E = E->next()) {
				_unreference_pair(p_element, E->get());
			}
			if (p_element->pairable) {
				for (typename ElementList::Element *E = p_octant->element_list.front(); E; E = E->next()) {
					_unreference_pair(p_element, E->get());
				}
			}
			p_octant->visit_pass = pass_counter;
			unpaired = true;
		}

		bool removed = false;
		Octant *parent = p_octant->parent_octant;
		if (p_octant->child_count == 0 && p_octant->element_list.empty() && p_octant->pairable_list.empty()) {
			if (!parent) {
				root_octant = nullptr;
			} else {
				FAIL_INDEX_V(p_octant->parent_index, 8, octant_removed);
				parent->child_slots[p_octant->parent_index] = nullptr;
				parent->child_count--;
			}
			memdelete_allocator<Octant, AL>(p_octant);
			octant_count--;
			removed = true;
			octant_removed = true;
		}

		if (!removed && !unpaired) {
			return octant_removed;
		}
		p_octant = parent;
		if (!p_octant) {
			return octant_removed;
		}
	}
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_remove_element(Element *p_element) {
	if (use_pairs) {
		// Taking a placement apart gives back every reference it relates
		// the element by, the other's as well, so all its pairs end. They are
		// ended from its own array, in the order they were made, rather than
		// by walking the octants above and below and finding each pair by key
		// again. Octants left empty stay, as they would after that walk.
		for (typename EntryList<typename Element::OctantOwner>::Element *I = p_element->octant_owners.front(); I; I = I->next()) {
			Octant *o = I->get().owner_octant;
			if (p_element->pairable) {
				element_entries.erase(o->pairable_list, I->get().list_entry);
			} else {
				element_entries.erase(o->element_list, I->get().list_entry);
			}
		}
		owner_entries.clear(p_element->octant_owners);
		const int count = p_element->pair_count;
		const PairRef *refs = p_element->pair_refs.ptr();
		// Each pair lies apart, and so do its other element, that one's
		// pair array and (for a crowded element, whose pairs may be indexed)
		// the pair's slot in the index: the first three are asked for FAR
		// pairs ahead, the entry in the other's array (found through the
		// pair) NEAR pairs ahead.
		const int FAR = 8, NEAR = 4;
		const bool ask_index = !pair_index.is_empty() && _is_crowded(p_element);
		auto ask_far = [&](int p_index) {
			const PairRef &r = refs[p_index];
			if (r.pair) {
				prefetch_hint(r.pair);
				prefetch_hint(&r.other->pair_refs);
				if (ask_index) {
					prefetch_hint(pair_index.home_address(PairKey(p_element->element_id, r.other_id).key));
				}
			}
		};
		for (int i = 0; i < MIN(FAR, count); i++) {
			ask_far(i);
		}
		for (int i = 0; i < count; i++) {
			if (i + FAR < count) {
				ask_far(i + FAR);
			}
			if (i + NEAR < count && refs[i + NEAR].pair) {
				const PairData *pd = refs[i + NEAR].pair;
				const Element *ahead = refs[i + NEAR].other;
				prefetch_hint(ahead->pair_refs.ptr() + (pd->first_element == ahead ? pd->first_index : pd->second_index));
			}
			if (refs[i].pair) {
				_end_pair(p_element, refs[i]);
			}
		}
		// The array keeps its room for the pairs of the next placement.
		p_element->pair_count = 0;
		p_element->pair_gaps = 0;
		return;
	}

	pass_counter++;
	for (typename EntryList<typename Element::OctantOwner>::Element *I = p_element->octant_owners.front(); I; I = I->next()) {
		Octant *o = I->get().owner_octant;
		element_entries.erase(o->element_list, I->get().list_entry);
		_remove_element_from_octant(p_element, o, nullptr);
	}
	owner_entries.clear(p_element->octant_owners);
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_optimize() {
	while (root_octant && root_octant->child_count < 2 && root_octant->element_list.empty() && root_octant->pairable_list.empty()) {
		Octant *new_root = nullptr;
		if (root_octant->child_count == 1) {
			for (int i = 0; i < 8; i++) {
				if (root_octant->child_slots[i]) {
					new_root = root_octant->child_slots[i];
					root_octant->child_slots[i] = nullptr;
					break;
				}
			}
			FAIL_IF(!new_root);
			new_root->parent_octant = nullptr;
			new_root->parent_index = -1;
		}
		memdelete_allocator<Octant, AL>(root_octant);
		octant_count--;
		root_octant = new_root;
	}
}

template <class T, bool use_pairs, class AL>
Octree<T, use_pairs, AL>::~Octree() {
	_remove_tree(root_octant);
	for (const OctreeElementID *id = element_lookup.next(nullptr); id; id = element_lookup.next(id)) {
		(*element_lookup.getptr(*id))->~Element();
	}
	for (int i = 0; i < element_blocks.size(); i++) {
		Memory::free_static(element_blocks[i]);
	}
	for (int i = 0; i < pair_blocks.size(); i++) {
		Memory::free_static(pair_blocks[i]);
	}
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_remove_tree(Octant *p_octant) {
	if (!p_octant) {
		return;
	}
	for (int i = 0; i < 8; i++) {
		_remove_tree(p_octant->child_slots[i]);
	}
	memdelete_allocator<Octant, AL>(p_octant);
}

template <class T, bool use_pairs, class AL>
OctreeElementID Octree<T, use_pairs, AL>::create(T *p_userdata, const AABB &p_aabb, int p_subindex, bool p_pairable, uint32_t p_pairable_type, uint32_t p_pairable_mask) {
	OctreeElementID id = next_element_id++;
	Element *made = _alloc_element();
	if (!made || !element_lookup.set(id, made)) {
		if (made) {
			_free_element(made);
		}
		REPORT_ERROR("An octree element could not be recorded; it is not made.");
		return 0;
	}
	Element &e = *made;
	e.element_box = p_aabb;
	e.user_object = p_userdata;
	e.subindex = p_subindex;
	e.visit_pass = 0;
	e.owner_octree = this;
	e.pairable = p_pairable;
	e.type_bits = p_pairable_type;
	e.pair_mask = p_pairable_mask;
	e.element_id = id;

	if (!p_aabb.has_no_surface()) {
		const char *unplaceable = _unplaceable_reason(p_aabb);
		if (unplaceable) {
			// Recorded but left unplaced, like a box without surface.
			REPORT_ERROR(unplaceable);
			e.element_box = AABB();
			return id;
		}
		_ensure_valid_root(p_aabb);
		_insert_element(&e, root_octant);
		if (use_pairs) {
			_update_element_pairs(&e);
		}
	}
	return id;
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::move(OctreeElementID p_id, const AABB &p_aabb) {
	Element *E = _find_element(p_id);
	FAIL_IF(!E);
	Element &e = *E;
	if (use_pairs) {
		_prefetch_next_moves(&e);
	}

	const char *unplaceable = p_aabb.has_no_surface() ? nullptr : _unplaceable_reason(p_aabb);
	if (unplaceable) {
		REPORT_ERROR(unplaceable);
	}
	// A stored box is placed exactly when it is placeable: unplaceable boxes
	// are never stored.
	bool old_placed = !e.element_box.has_no_surface();
	bool new_placed = _is_placeable(p_aabb);

	if (old_placed != new_placed) {
		if (old_placed) {
			_remove_element(&e);
			e.common_parent = nullptr;
			e.element_box = AABB();
			_optimize();
		} else {
			_ensure_valid_root(p_aabb);
			e.common_parent = nullptr;
			e.element_box = p_aabb;
			_insert_element(&e, root_octant);
			if (use_pairs) {
				_update_element_pairs(&e);
			}
		}
		return;
	}
	if (!old_placed) {
		return;
	}

	if (e.container_box.encloses(p_aabb)) {
		// Still inside the octants that hold it: only the pairs change.
		e.element_box = p_aabb;
		if (use_pairs) {
			_update_element_pairs(&e);
		}
		return;
	}

	AABB combined = e.element_box;
	combined.merge_with(p_aabb);
	// Told once, when the element leaves the root's reach, not at every move
	// out there.
	_ensure_valid_root(combined, root_octant->octant_box.encloses(e.element_box));

	FAIL_IF(e.octant_owners.front() == NULL);

	Octant *common_parent = e.common_parent;
	FAIL_IF(!common_parent);
	// The old placement's entries, handed over rather than copied.
	EntryList<typename Element::OctantOwner> owners = e.octant_owners;

	pass_counter++;
	while (common_parent && !common_parent->octant_box.encloses(p_aabb)) {
		common_parent = common_parent->parent_octant;
	}
	if (!common_parent) {
		// Beyond the root's reach (or coming back from there): placed anew
		// from the root, as a box that far is at its creation.
		common_parent = root_octant;
	}

	// Placed anew before the old placement is taken apart, so pairs that hold
	// before and after never lose their last reference.
	e.octant_owners = EntryList<typename Element::OctantOwner>();
	e.common_parent = nullptr;
	e.element_box = p_aabb;
	_insert_element(&e, common_parent);

	pass_counter++;
	for (typename EntryList<typename Element::OctantOwner>::Element *F = owners.front(); F;) {
		Octant *o = F->get().owner_octant;
		typename EntryList<typename Element::OctantOwner>::Element *N = F->next();
		if (use_pairs && e.pairable) {
			element_entries.erase(o->pairable_list, F->get().list_entry);
		} else {
			element_entries.erase(o->element_list, F->get().list_entry);
		}
		if (_remove_element_from_octant(&e, o, common_parent->parent_octant)) {
			owner_entries.erase(owners, F);
		}
		F = N;
	}

	if (use_pairs) {
		for (typename EntryList<typename Element::OctantOwner>::Element *F = owners.front(); F; F = F->next()) {
			Octant *o = F->get().owner_octant;
			pass_counter++;
			for (int i = 0; i < 8; i++) {
				if (o->child_slots[i]) {
					_unpair_element(&e, o->child_slots[i]);
				}
			}
		}
		_update_element_pairs(&e);
	}
	owner_entries.clear(owners);
	_optimize();
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::set_pairable(OctreeElementID p_id, bool p_pairable, uint32_t p_pairable_type, uint32_t p_pairable_mask) {
	Element *E = _find_element(p_id);
	FAIL_IF(!E);
	Element &e = *E;
	if (p_pairable == e.pairable && e.type_bits == p_pairable_type && e.pair_mask == p_pairable_mask) {
		return;
	}
	bool placed = !e.element_box.has_no_surface();
	if (placed) {
		_remove_element(&e);
	}
	e.pairable = p_pairable;
	e.type_bits = p_pairable_type;
	e.pair_mask = p_pairable_mask;
	e.common_parent = nullptr;
	if (placed) {
		_ensure_valid_root(e.element_box);
		_insert_element(&e, root_octant);
		if (use_pairs) {
			_update_element_pairs(&e);
		}
	}
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::erase(OctreeElementID p_id) {
	Element *E = _find_element(p_id);
	FAIL_IF(!E);
	Element &e = *E;
	if (!e.element_box.has_no_surface()) {
		_remove_element(&e);
	}
	if (last_moved == &e) {
		last_moved = nullptr;
	}
	element_lookup.erase(p_id);
	_free_element(E);
	_optimize();
}

template <class T, bool use_pairs, class AL>
T *Octree<T, use_pairs, AL>::get(OctreeElementID p_id) const {
	const Element *E = _find_element(p_id);
	FAIL_IF_V(!E, NULL);
	return E->user_object;
}

template <class T, bool use_pairs, class AL>
bool Octree<T, use_pairs, AL>::is_pairable(OctreeElementID p_id) const {
	const Element *E = _find_element(p_id);
	FAIL_IF_V(!E, false);
	return E->pairable;
}

template <class T, bool use_pairs, class AL>
int Octree<T, use_pairs, AL>::get_subindex(OctreeElementID p_id) const {
	const Element *E = _find_element(p_id);
	FAIL_IF_V(!E, -1);
	return E->subindex;
}

// The four queries share one walk: an octant's element list, then (pairing
// trees) its pairable list, then the children that pass the same test.
#define OCTREE_CULL_LIST(m_list, m_test)                                          \
	for (typename ElementList::Element *I = p_octant->m_list.front(); I; I = I->next()) { \
		Element *e = I->get();                                                    \
		if (_skip_in_query(e, p_mask)) {                                          \
			continue;                                                             \
		}                                                                         \
		e->visit_pass = pass_counter;                                             \
		if (m_test) {                                                             \
			if (*p_result_idx < p_result_max) {                                   \
				p_result_array[*p_result_idx] = e->user_object;                   \
				if (p_subindex_array) {                                           \
					p_subindex_array[*p_result_idx] = e->subindex;                \
				}                                                                 \
				(*p_result_idx)++;                                                \
			} else {                                                              \
				return;                                                           \
			}                                                                     \
		}                                                                         \
	}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_cull_convex(Octant *p_octant, _CullConvexData *p_cull) {
	if (*p_cull->cull_result_count == p_cull->cull_result_max) {
		return;
	}
	T **p_result_array = p_cull->cull_results;
	int *p_result_idx = p_cull->cull_result_count;
	int p_result_max = p_cull->cull_result_max;
	int *p_subindex_array = nullptr;
	uint32_t p_mask = p_cull->cull_mask;
	OCTREE_CULL_LIST(element_list, _box_meets_convex(e->element_box, p_cull->cull_planes, p_cull->cull_plane_count))
	if (use_pairs) {
		OCTREE_CULL_LIST(pairable_list, _box_meets_convex(e->element_box, p_cull->cull_planes, p_cull->cull_plane_count))
	}
	for (int i = 0; i < 8; i++) {
		Octant *c = p_octant->child_slots[i];
		if (c && _box_meets_convex(c->octant_box, p_cull->cull_planes, p_cull->cull_plane_count)) {
			_cull_convex(c, p_cull);
		}
	}
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_cull_aabb(Octant *p_octant, const AABB &p_box, T **p_result_array, int *p_result_idx, int p_result_max, int *p_subindex_array, uint32_t p_mask) {
	if (*p_result_idx == p_result_max) {
		return;
	}
	OCTREE_CULL_LIST(element_list, _boxes_meet(p_box, e->element_box))
	if (use_pairs) {
		OCTREE_CULL_LIST(pairable_list, _boxes_meet(p_box, e->element_box))
	}
	for (int i = 0; i < 8; i++) {
		Octant *c = p_octant->child_slots[i];
		if (c && _boxes_meet(c->octant_box, p_box)) {
			_cull_aabb(c, p_box, p_result_array, p_result_idx, p_result_max, p_subindex_array, p_mask);
		}
	}
}

template <class T, bool use_pairs, class AL>
bool Octree<T, use_pairs, AL>::_segment_touches(const AABB &p_box, const CullSegment &p_segment) {
	real_t t_min = 0;
	real_t t_max = 1;
	for (int i = 0; i < 3; i++) {
		const real_t begin = p_box.position[i];
		const real_t end = begin + p_box.size[i];
		const real_t from = p_segment.from[i];
		if (!p_segment.moving[i]) {
			if (from < begin || from > end) {
				return false;
			}
			continue;
		}
		real_t t0 = (begin - from) * p_segment.inv_extent[i];
		real_t t1 = (end - from) * p_segment.inv_extent[i];
		if (t0 > t1) {
			SWAP(t0, t1);
		}
		t_min = MAX(t_min, t0);
		t_max = MIN(t_max, t1);
		if (t_min > t_max + real_t(1e-5)) {
			return false;
		}
	}
	return true;
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_cull_segment(Octant *p_octant, const CullSegment &p_segment, T **p_result_array, int *p_result_idx, int p_result_max, int *p_subindex_array, uint32_t p_mask) {
	if (*p_result_idx == p_result_max) {
		return;
	}
	OCTREE_CULL_LIST(element_list, _segment_touches(e->element_box, p_segment))
	if (use_pairs) {
		OCTREE_CULL_LIST(pairable_list, _segment_touches(e->element_box, p_segment))
	}
	for (int i = 0; i < 8; i++) {
		Octant *c = p_octant->child_slots[i];
		if (c && _segment_touches(c->octant_box, p_segment)) {
			_cull_segment(c, p_segment, p_result_array, p_result_idx, p_result_max, p_subindex_array, p_mask);
		}
	}
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::_cull_point(Octant *p_octant, const Vector3 &p_point, T **p_result_array, int *p_result_idx, int p_result_max, int *p_subindex_array, uint32_t p_mask) {
	if (*p_result_idx == p_result_max) {
		return;
	}
	OCTREE_CULL_LIST(element_list, _box_has_point(e->element_box, p_point))
	if (use_pairs) {
		OCTREE_CULL_LIST(pairable_list, _box_has_point(e->element_box, p_point))
	}
	for (int i = 0; i < 8; i++) {
		Octant *c = p_octant->child_slots[i];
		if (c && _box_has_point(c->octant_box, p_point)) {
			_cull_point(c, p_point, p_result_array, p_result_idx, p_result_max, p_subindex_array, p_mask);
		}
	}
}

#undef OCTREE_CULL_LIST

template <class T, bool use_pairs, class AL>
int Octree<T, use_pairs, AL>::cull_convex(const Vector<Plane> &p_convex, T **p_result_array, int p_result_max, uint32_t p_mask) {
	if (!root_octant) {
		return 0;
	}
	FAIL_INDEX_V(0, p_convex.size(), 0);
	int result_count = 0;
	pass_counter++;
	_CullConvexData cdata;
	cdata.cull_planes = p_convex.ptr();
	cdata.cull_plane_count = p_convex.size();
	cdata.cull_results = p_result_array;
	cdata.cull_result_max = p_result_max;
	cdata.cull_result_count = &result_count;
	cdata.cull_mask = p_mask;
	_cull_convex(root_octant, &cdata);
	return result_count;
}

template <class T, bool use_pairs, class AL>
int Octree<T, use_pairs, AL>::cull_aabb(const AABB &p_aabb, T **p_result_array, int p_result_max, int *p_subindex_array, uint32_t p_mask) {
	if (!root_octant) {
		return 0;
	}
	int result_count = 0;
	pass_counter++;
	_cull_aabb(root_octant, p_aabb, p_result_array, &result_count, p_result_max, p_subindex_array, p_mask);
	return result_count;
}

template <class T, bool use_pairs, class AL>
int Octree<T, use_pairs, AL>::cull_segment(const Vector3 &p_from, const Vector3 &p_to, T **p_result_array, int p_result_max, int *p_subindex_array, uint32_t p_mask) {
	if (!root_octant) {
		return 0;
	}
	int result_count = 0;
	pass_counter++;
	CullSegment segment;
	segment.from = p_from;
	for (int i = 0; i < 3; i++) {
		const real_t extent = p_to[i] - p_from[i];
		segment.moving[i] = extent != 0;
		segment.inv_extent[i] = segment.moving[i] ? 1 / extent : 0;
	}
	_cull_segment(root_octant, segment, p_result_array, &result_count, p_result_max, p_subindex_array, p_mask);
	return result_count;
}

template <class T, bool use_pairs, class AL>
int Octree<T, use_pairs, AL>::cull_point(const Vector3 &p_point, T **p_result_array, int p_result_max, int *p_subindex_array, uint32_t p_mask) {
	if (!root_octant) {
		return 0;
	}
	int result_count = 0;
	pass_counter++;
	_cull_point(root_octant, p_point, p_result_array, &result_count, p_result_max, p_subindex_array, p_mask);
	return result_count;
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::set_pair_callback(PairCallback p_callback, void *p_userdata) {
	pair_callback = p_callback;
	pair_callback_user = p_userdata;
}

template <class T, bool use_pairs, class AL>
void Octree<T, use_pairs, AL>::set_unpair_callback(UnpairCallback p_callback, void *p_userdata) {
	unpair_callback = p_callback;
	unpair_callback_user = p_userdata;
}

template <class T, bool use_pairs, class AL>
Octree<T, use_pairs, AL>::Octree(real_t p_unit_size) :
		unit_size(p_unit_size) {
}
