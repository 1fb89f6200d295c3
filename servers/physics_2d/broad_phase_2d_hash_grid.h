#pragma once

#include "core/flat_hash_map.h"
#include "core/hashfuncs.h"
#include "core/map.h"
#include "core/vector.h"
#include "servers/physics_2d/broad_phase_2d_sw.h"

// A sparse uniform grid whose occupied cells live in a hash table; boxes that
// would cover many cells are kept in a list of their own instead.
//
// The cells only say who may meet whom: a pair is kept while two elements'
// boxes overlap, and only then. Elements that merely share a cell have no
// record, so entering or leaving a crowded cell makes and frees nothing but
// the cell's own entry, and a removal walks only what its element touches.
// A move looks over its cells' elements for overlaps that began and over its
// pairs for those that ended; each cell counts how often an element entered
// it, and a move enters the new box before leaving the old, so a move within
// the same cells changes no cell at all. A pair is reported once however
// many cells its elements share.
//
// Every order here is by element id (the order of creation), never by
// address: the pairs a move reports, the culls' results and the pairs
// walked all come out the same in every run of the same calls.
//
// Boxes arrive from the simulation and from the server's callers and are not
// trusted: a box with a NaN or infinite component is left unplaced (after a
// report), cell coordinates are clamped so far-away boxes share the edge
// cells instead of overflowing, and a box is large when it covers more cells
// than the threshold, so no box walks more cells than that. A cull whose box
// or segment spans more cells than there are elements tests the elements
// directly instead.
class BroadPhase2DHashGrid : public BroadPhase2DSW {
	struct Element;

	// One record shared by both partners, owned by the broad phase; it
	// lives while their boxes overlap.
	struct PairData {
		void *ud = nullptr;
	};

	// A pair as one partner keeps it.
	struct Partner {
		ID id = 0;
		uint32_t slot = 0;
		PairData *data = nullptr;
	};

	// The cells a box covers, ends included.
	struct CellRange {
		int32_t from_x, from_y, to_x, to_y;
		uint64_t count() const { return uint64_t(int64_t(to_x) - from_x + 1) * uint64_t(int64_t(to_y) - from_y + 1); }
		bool operator==(const CellRange &p_other) const { return from_x == p_other.from_x && from_y == p_other.from_y && to_x == p_other.to_x && to_y == p_other.to_y; }
	};

	struct Element {
		// 0 while the record waits in the free list.
		ID self = 0;
		CollisionObject2DSW *owner = nullptr;
		bool _static = false;
		// All four components 0: in no cell and not large.
		Rect2 aabb;
		// The cells of aabb while it is placed, kept for the next move and
		// the removal, which would otherwise work them out again.
		CellRange cells{ 0, 0, 0, 0 };
		// Its place in the box array, given back when it is removed.
		uint32_t slot = 0;
		int subindex = 0;
		uint64_t pass = 0;
		// The elements whose boxes overlap this one's, sorted by id: a
		// handful for a body in a pile, none for one in open space.
		Vector<Partner> paired;
		// The live elements in id order, for the walks that visit them all;
		// a free record's next is the next free one.
		Element *prev = nullptr;
		Element *next = nullptr;
	};

	// How many times an element entered a cell (or the large list); a move
	// enters before it leaves, so 2 exists briefly.
	struct RC {
		Element *element = nullptr;
		uint32_t ref = 0;
	};

	struct PosKey {
		int32_t x = 0;
		int32_t y = 0;
	};

	// An element's entry in a cell: how many times it entered the cell, and
	// its slot, so a move looking over the cell reads only the box array.
	struct CellEntry {
		ID id = 0;
		uint32_t slot = 0;
		uint32_t ref = 0;
	};

	// A cell's elements, sorted by id: a flat array, since every move looks
	// over all of its cells' elements and a cell holds a few dozen.
	typedef Vector<CellEntry> CellSet;

	struct PosBin {
		PosKey key;
		CellSet object_set;
		CellSet static_object_set;
		PosBin *next = nullptr;
	};

	// A box by its corners: the far corner is summed once, as Rect2's
	// intersection test would sum it, so the tests give the same answers.
	struct Corners {
		real_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
		// Corners that overlap no box: the near side at infinity, the far
		// side at minus infinity.
		static Corners none();
	};

	// What a partner's slot gives: the element's box, a copy of its aabb,
	// and the element itself.
	struct SlotRecord {
		Corners box;
		Element *element = nullptr;
	};

	struct IDHasher {
		static uint32_t hash(ID p_id) { return hash_one_uint64(p_id); }
	};

	// Every record made, by slot, live or free. A level's bodies come and go
	// by the thousand: a removed element's record (and its slot) waits for
	// the next one made, so the churn allocates nothing and a removal frees
	// nothing but the element's own pairs.
	Vector<Element *> records;
	Element *first_free = nullptr;
	// The live elements, oldest first: ids only grow, so appending keeps the
	// list in id order, the order every walk over all elements gives.
	Element *first = nullptr;
	Element *last = nullptr;
	uint32_t element_count = 0;
	// The live elements by id in one probe. An element the table could not
	// grow for is found by walking the list (unindexed counts them).
	FlatHashMap<ID, Element *, IDHasher> element_index;
	uint32_t unindexed = 0;
	Vector<SlotRecord> slots;
	Map<ID, RC> large_elements;
	// The elements a motion check found newly overlapping, the first
	// began_count of them; kept between checks so that the moves of a step
	// allocate nothing.
	Vector<Element *> began;
	int began_count = 0;
	// The box of the element in its motion check before it moved.
	Corners moved_from;
	ID current = 0;
	uint64_t pass = 1;
	int32_t cell_size = 0;
	int32_t large_object_min_surface = 0;

	PairCallback pair_callback = nullptr;
	void *pair_userdata = nullptr;
	UnpairCallback unpair_callback = nullptr;
	void *unpair_userdata = nullptr;

	uint32_t hash_table_size = 0;
	PosBin **hash_table = nullptr;

	static bool _is_placed(const Rect2 &p_aabb) { return p_aabb != Rect2(); }
	// The live element of that id, or null.
	Element *_find(ID p_id) const;
	int32_t _cell_of(real_t p_coordinate) const;
	CellRange _cells_of(const Rect2 &p_aabb) const;
	bool _is_large(const CellRange &p_cells) const { return p_cells.count() > uint64_t(large_object_min_surface); }
	uint32_t _bucket_of(const PosKey &p_key) const;
	PosBin *_find_bin(const PosKey &p_key) const;

	// The partner's place in p_elem's list, or where it would go (r_found false).
	static int _find_partner(const Element *p_elem, ID p_id, bool &r_found);
	static void _insert_partner(Element *p_elem, const Partner &p_partner);
	static void _erase_partner(Element *p_elem, ID p_id);
	Element *_element_of(const Partner &p_partner) const { return slots[p_partner.slot].element; }
	// Whether two elements may pair at all: other owners, not both static.
	static bool _may_pair(const Element *p_a, const Element *p_b) { return p_a != p_b && p_a->owner != p_b->owner && !(p_a->_static && p_b->_static); }
	bool _boxes_overlap(const Element *p_a, const Element *p_b) const;
	// Reports the pair begun, p_elem first, and keeps it on both sides.
	void _pair(Element *p_elem, Element *p_with);
	// Reports the end of p_elem's pair at p_index, p_elem first, and forgets it.
	void _unpair_at(Element *p_elem, int p_index);
	void _unpair_all(Element *p_elem);
	// Brings p_elem's pairs to the overlaps its box has now: ends those that
	// stopped, begins those that started.
	// p_was is the box before a move (Corners::none() when every overlap
	// is to be found afresh).
	void _check_motion(Element *p_elem, const Corners &p_was);
	// Adds p_with to began when its box newly overlaps p_elem's.
	void _gather_if_overlapping(Element *p_elem, Element *p_with);
	void _gather_from_set(Element *p_elem, const Map<ID, RC> &p_set);
	void _gather_from_cell(Element *p_elem, const CellSet &p_set);
	// The entry's place in the cell, or where it would go (r_found false).
	static int _find_in_cell(const CellSet &p_set, ID p_id, bool &r_found);
	void _enter_grid(Element *p_elem, const CellRange &p_cells, bool p_static);
	void _exit_grid(Element *p_elem, const CellRange &p_cells, bool p_static);

	// Adds the elements of one set a cull visits; false once the results are full.
	template <class Test>
	bool _cull_set(const Map<ID, RC> &p_set, const Test &p_test, CollisionObject2DSW **r_results, int p_max_results, int *r_result_indices, int &r_count);
	template <class Test>
	bool _cull_set(const CellSet &p_set, const Test &p_test, CollisionObject2DSW **r_results, int p_max_results, int *r_result_indices, int &r_count);
	// Adds one element a cull visits; false once the results are full.
	template <class Test>
	bool _cull_element(Element *p_elem, const Test &p_test, CollisionObject2DSW **r_results, int p_max_results, int *r_result_indices, int &r_count);
	template <class Test>
	int _cull_cells(const CellRange &p_cells, const Test &p_test, CollisionObject2DSW **r_results, int p_max_results, int *r_result_indices);
	template <class Test>
	int _cull_all(const Test &p_test, CollisionObject2DSW **r_results, int p_max_results, int *r_result_indices);

public:
	// Reads "physics/2d/bp_hash_table_size", "physics/2d/cell_size" and
	// "physics/2d/large_object_surface_threshold_in_cells".
	BroadPhase2DHashGrid();
	// The same with given values, corrected as the settings are.
	BroadPhase2DHashGrid(uint32_t p_hash_table_size, int p_cell_size, int p_large_object_min_surface);
	~BroadPhase2DHashGrid();

	static BroadPhase2DSW *_create();

	ID create(CollisionObject2DSW *p_object, int p_subindex = 0) override;
	void move(ID p_id, const Rect2 &p_aabb) override;
	void set_static(ID p_id, bool p_static) override;
	void remove(ID p_id) override;

	CollisionObject2DSW *get_object(ID p_id) const override;
	bool is_static(ID p_id) const override;
	int get_subindex(ID p_id) const override;

	int cull_segment(const Vector2 &p_from, const Vector2 &p_to, CollisionObject2DSW **r_results, int p_max_results, int *r_result_indices) override;
	int cull_aabb(const Rect2 &p_aabb, CollisionObject2DSW **r_results, int p_max_results, int *r_result_indices) override;

	void set_pair_callback(PairCallback p_pair_callback, void *p_userdata) override;
	void set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata) override;

	void update() override {}

	uint32_t get_hash_table_size() const { return hash_table_size; }
	int get_cell_size() const { return cell_size; }
	int get_large_object_min_surface() const { return large_object_min_surface; }
	// The cells two elements share, 1 when either is large, 0 when they
	// may not pair (or one is gone or unplaced): the reach of a pair, for
	// checking the cells' bookkeeping.
	uint32_t get_pair_count(ID p_a, ID p_b) const;
	// Whether the two elements' pair stands reported.
	bool is_paired(ID p_a, ID p_b) const;
};
