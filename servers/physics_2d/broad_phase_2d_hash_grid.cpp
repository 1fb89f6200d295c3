#include "servers/physics_2d/broad_phase_2d_hash_grid.h"

#include "core/error_macros.h"
#include "core/math/finite.h"
#include "core/math/math_funcs.h"
#include "core/os/memory.h"
#include "core/project_settings.h"
#include "core/sort_array.h"
#include "core/sorted_search.h"

#include <cmath>

// Cell coordinates are clamped to this magnitude: far past any world (a cell
// of 1 unit reaches 10^9 units), and small enough that a range's ends, +1 and
// their difference never overflow 32 bits.
static const int32_t BP_CELL_COORD_LIMIT = 1 << 30;
// The most buckets asked for that is honoured: 16,777,216 heads are 128 MiB on
// a 64-bit build, and the next prime above it is still in the prime list
// (asking past the list's end would give no buckets at all).
static const int64_t BP_HASH_TABLE_SIZE_MAX = 1 << 24;
static const char *const BP_SETTING_HASH_TABLE_SIZE = "physics/2d/bp_hash_table_size";
static const char *const BP_SETTING_CELL_SIZE = "physics/2d/cell_size";
static const char *const BP_SETTING_LARGE_SURFACE = "physics/2d/large_object_surface_threshold_in_cells";

static bool _bp_is_finite_point(const Vector2 &p_point) {
	return is_finite(p_point);
}

// A finite position and size can still overflow to an infinite far edge.
static bool _bp_is_finite_box(const Rect2 &p_aabb) {
	return is_finite(p_aabb) && is_finite(p_aabb.position + p_aabb.size);
}

static int64_t _bp_define_setting(const char *p_name, int64_t p_default, const char *p_hint) {
	const int64_t value = int64_t(_GLOBAL_DEF(p_name, p_default));
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info(p_name, PropertyInfo(Variant::INT, p_name, PROPERTY_HINT_RANGE, p_hint));
	}
	return value;
}

BroadPhase2DHashGrid::BroadPhase2DHashGrid() :
		BroadPhase2DHashGrid(
				uint32_t(CLAMP(_bp_define_setting(BP_SETTING_HASH_TABLE_SIZE, 4096, "0,8192,1,or_greater"), int64_t(0), BP_HASH_TABLE_SIZE_MAX + 1)),
				int(CLAMP(_bp_define_setting(BP_SETTING_CELL_SIZE, 128, "0,512,1,or_greater"), int64_t(INT32_MIN), int64_t(INT32_MAX))),
				int(CLAMP(_bp_define_setting(BP_SETTING_LARGE_SURFACE, 512, "0,1024,1,or_greater"), int64_t(INT32_MIN), int64_t(INT32_MAX)))) {
}

BroadPhase2DHashGrid::BroadPhase2DHashGrid(uint32_t p_hash_table_size, int p_cell_size, int p_large_object_min_surface) {
	if (REPORT_IF(p_hash_table_size > BP_HASH_TABLE_SIZE_MAX)) {
		p_hash_table_size = BP_HASH_TABLE_SIZE_MAX;
	}
	hash_table_size = Math::larger_prime(p_hash_table_size);
	// A cell below one unit would divide by zero (or flip the grid).
	if (REPORT_IF(p_cell_size < 1)) {
		p_cell_size = 1;
	}
	cell_size = p_cell_size;
	large_object_min_surface = MAX(p_large_object_min_surface, 0);

	hash_table = static_cast<PosBin **>(Memory::alloc_static(sizeof(PosBin *) * hash_table_size));
	for (uint32_t i = 0; i < hash_table_size; i++) {
		hash_table[i] = nullptr;
	}
}

BroadPhase2DHashGrid::~BroadPhase2DHashGrid() {
	for (uint32_t i = 0; i < hash_table_size; i++) {
		while (hash_table[i]) {
			PosBin *bin = hash_table[i];
			hash_table[i] = bin->next;
			memdelete(bin);
		}
	}
	Memory::free_static(hash_table);
	// Pairs left when elements were never removed.
	for (const Element *elem = first; elem; elem = elem->next) {
		for (int i = 0; i < elem->paired.size(); i++) {
			if (elem->paired[i].id > elem->self) {
				memdelete(elem->paired[i].data);
			}
		}
	}
	for (int i = 0; i < records.size(); i++) {
		memdelete(records[i]);
	}
}

BroadPhase2DSW *BroadPhase2DHashGrid::_create() {
	return memnew(BroadPhase2DHashGrid);
}

int32_t BroadPhase2DHashGrid::_cell_of(real_t p_coordinate) const {
	// Clamped as a float first: converting a float outside int32 is undefined.
	const real_t cell = Math::floor(p_coordinate / real_t(cell_size));
	return int32_t(CLAMP(cell, real_t(-BP_CELL_COORD_LIMIT), real_t(BP_CELL_COORD_LIMIT)));
}

BroadPhase2DHashGrid::CellRange BroadPhase2DHashGrid::_cells_of(const Rect2 &p_aabb) const {
	const Vector2 to = p_aabb.position + p_aabb.size;
	return CellRange{ _cell_of(p_aabb.position.x), _cell_of(p_aabb.position.y), _cell_of(to.x), _cell_of(to.y) };
}

uint32_t BroadPhase2DHashGrid::_bucket_of(const PosKey &p_key) const {
	uint64_t key = uint64_t(uint32_t(p_key.x)) | (uint64_t(uint32_t(p_key.y)) << 32);
	key = (key << 18) - key - 1;
	key ^= key >> 31;
	key *= 21;
	key ^= key >> 11;
	key += key << 6;
	key ^= key >> 22;
	return uint32_t(key) % hash_table_size;
}

BroadPhase2DHashGrid::PosBin *BroadPhase2DHashGrid::_find_bin(const PosKey &p_key) const {
	PosBin *bin = hash_table[_bucket_of(p_key)];
	while (bin && (bin->key.x != p_key.x || bin->key.y != p_key.y)) {
		bin = bin->next;
	}
	return bin;
}

int BroadPhase2DHashGrid::_find_partner(const Element *p_elem, ID p_id, bool &r_found) {
	const Partner *partners = p_elem->paired.ptr();
	const int low = sorted_first_not_before(p_elem->paired.size(), [&](int i) { return partners[i].id < p_id; });
	r_found = low < p_elem->paired.size() && partners[low].id == p_id;
	return low;
}

void BroadPhase2DHashGrid::_insert_partner(Element *p_elem, const Partner &p_partner) {
	bool found = false;
	const int at = _find_partner(p_elem, p_partner.id, found);
	FAIL_IF(found);
	p_elem->paired.insert(at, p_partner);
}

void BroadPhase2DHashGrid::_erase_partner(Element *p_elem, ID p_id) {
	bool found = false;
	const int at = _find_partner(p_elem, p_id, found);
	FAIL_IF(!found);
	p_elem->paired.remove(at);
}

// Rect2::intersects on the corners: strictly inside on both axes, so boxes
// that only touch do not overlap. Without branches: whether two boxes in a
// cell overlap is hard to foresee, and the test is most of a move's cost.
template <class C>
static _FORCE_INLINE_ bool _bp_corners_overlap(const C &p_a, const C &p_b) {
	return !(p_a.min_x >= p_b.max_x) & !(p_a.max_x <= p_b.min_x) & !(p_a.min_y >= p_b.max_y) & !(p_a.max_y <= p_b.min_y);
}

BroadPhase2DHashGrid::Corners BroadPhase2DHashGrid::Corners::none() {
	return Corners{ HUGE_VALF, HUGE_VALF, -HUGE_VALF, -HUGE_VALF };
}

bool BroadPhase2DHashGrid::_boxes_overlap(const Element *p_a, const Element *p_b) const {
	return _bp_corners_overlap(slots[p_a->slot].box, slots[p_b->slot].box);
}

int BroadPhase2DHashGrid::_find_in_cell(const CellSet &p_set, ID p_id, bool &r_found) {
	const CellEntry *entries = p_set.ptr();
	const int low = sorted_first_not_before(p_set.size(), [&](int i) { return entries[i].id < p_id; });
	r_found = low < p_set.size() && entries[low].id == p_id;
	return low;
}

void BroadPhase2DHashGrid::_pair(Element *p_elem, Element *p_with) {
	PairData *pd = memnew(PairData);
	if (pair_callback) {
		pd->ud = pair_callback(p_elem->owner, p_elem->subindex, p_with->owner, p_with->subindex, pair_userdata);
	}
	_insert_partner(p_elem, Partner{ p_with->self, p_with->slot, pd });
	_insert_partner(p_with, Partner{ p_elem->self, p_elem->slot, pd });
}

void BroadPhase2DHashGrid::_unpair_at(Element *p_elem, int p_index) {
	const Partner partner = p_elem->paired[p_index];
	Element *with = _element_of(partner);
	// Off both lists first: the callback sees the pair gone.
	p_elem->paired.remove(p_index);
	_erase_partner(with, p_elem->self);
	if (unpair_callback) {
		unpair_callback(p_elem->owner, p_elem->subindex, with->owner, with->subindex, partner.data->ud, unpair_userdata);
	}
	memdelete(partner.data);
}

void BroadPhase2DHashGrid::_unpair_all(Element *p_elem) {
	while (p_elem->paired.size()) {
		_unpair_at(p_elem, 0);
	}
}

void BroadPhase2DHashGrid::_gather_if_overlapping(Element *p_elem, Element *p_with) {
	// An element in several of the cells is looked at once.
	if (p_with->pass == pass || _bp_corners_overlap(moved_from, slots[p_with->slot].box)) {
		return;
	}
	p_with->pass = pass;
	if (!_may_pair(p_elem, p_with) || !_boxes_overlap(p_elem, p_with)) {
		return;
	}
	bool found = false;
	_find_partner(p_elem, p_with->self, found);
	if (found) {
		return;
	}
	if (began_count < began.size()) {
		began.ptrw()[began_count] = p_with;
	} else {
		began.push_back(p_with);
	}
	began_count++;
}

void BroadPhase2DHashGrid::_gather_from_cell(Element *p_elem, const CellSet &p_set) {
	// Only the boxes are read until one newly overlaps.
	const SlotRecord *slot_of = slots.ptr();
	const Corners own = slot_of[p_elem->slot].box;
	const Corners was = moved_from;
	const CellEntry *entries = p_set.ptr();
	const int count = p_set.size();
	for (int i = 0; i < count; i++) {
		const SlotRecord &other = slot_of[entries[i].slot];
		if (_bp_corners_overlap(own, other.box) & !_bp_corners_overlap(was, other.box)) {
			_gather_if_overlapping(p_elem, other.element);
		}
	}
}

void BroadPhase2DHashGrid::_gather_from_set(Element *p_elem, const Map<ID, RC> &p_set) {
	for (const Map<ID, RC>::Element *O = p_set.front(); O; O = O->next()) {
		_gather_if_overlapping(p_elem, O->get().element);
	}
}

struct BroadPhase2DHashGridByID {
	template <class E>
	bool operator()(const E *p_a, const E *p_b) const { return p_a->self < p_b->self; }
};

void BroadPhase2DHashGrid::_check_motion(Element *p_elem, const Corners &p_was) {
	if (!_is_placed(p_elem->aabb)) {
		_unpair_all(p_elem);
		return;
	}
	// Every overlap the box had before is paired already, since each
	// operation leaves every overlap paired: only boxes it meets now and
	// did not meet then may begin one.
	moved_from = p_was;
	// The overlaps that began: every element the box may meet, from its
	// cells and the large list, or every placed element for a large box.
	// The stamp of a cull marks those already looked at.
	pass++;
	began_count = 0;
	const CellRange &cells = p_elem->cells;
	if (_is_large(cells)) {
		for (Element *other = first; other; other = other->next) {
			if (_is_placed(other->aabb)) {
				_gather_if_overlapping(p_elem, other);
			}
		}
	} else {
		for (int32_t x = cells.from_x; x <= cells.to_x; x++) {
			for (int32_t y = cells.from_y; y <= cells.to_y; y++) {
				const PosBin *bin = _find_bin(PosKey{ x, y });
				if (!bin) {
					continue;
				}
				_gather_from_cell(p_elem, bin->object_set);
				// Two statics never pair.
				if (!p_elem->_static) {
					_gather_from_cell(p_elem, bin->static_object_set);
				}
			}
		}
		_gather_from_set(p_elem, large_elements);
		SortArray<Element *, BroadPhase2DHashGridByID> by_id;
		by_id.sort(began.ptrw(), began_count);
	}
	// Begun and ended pairs are reported together in the partners' id
	// order, the order the solver then meets the pairs in. The callbacks
	// make and free pair objects and never touch the grid.
	int next_began = 0;
	for (int i = 0; i < p_elem->paired.size();) {
		const Partner partner = p_elem->paired[i];
		if (next_began < began_count && began[next_began]->self < partner.id) {
			_pair(p_elem, began[next_began++]);
			i++; // The new partner went in before this one.
		} else if (_boxes_overlap(p_elem, _element_of(partner))) {
			i++;
		} else {
			_unpair_at(p_elem, i);
		}
	}
	while (next_began < began_count) {
		_pair(p_elem, began[next_began++]);
	}
}

void BroadPhase2DHashGrid::_enter_grid(Element *p_elem, const CellRange &p_cells, bool p_static) {
	const CellRange cells = p_cells;
	if (_is_large(cells)) {
		Map<ID, RC>::Element *L = large_elements.find(p_elem->self);
		if (!L) {
			L = large_elements.insert(p_elem->self, RC{ p_elem, 0 });
		}
		L->get().ref++;
		return;
	}

	for (int32_t x = cells.from_x; x <= cells.to_x; x++) {
		for (int32_t y = cells.from_y; y <= cells.to_y; y++) {
			const PosKey key{ x, y };
			PosBin *bin = _find_bin(key);
			if (!bin) {
				bin = memnew(PosBin);
				bin->key = key;
				PosBin *&head = hash_table[_bucket_of(key)];
				bin->next = head;
				head = bin;
			}
			CellSet &set = p_static ? bin->static_object_set : bin->object_set;
			bool found = false;
			const int at = _find_in_cell(set, p_elem->self, found);
			if (found) {
				set.ptrw()[at].ref++;
			} else {
				set.insert(at, CellEntry{ p_elem->self, p_elem->slot, 1 });
			}
		}
	}
}

void BroadPhase2DHashGrid::_exit_grid(Element *p_elem, const CellRange &p_cells, bool p_static) {
	const CellRange cells = p_cells;
	if (_is_large(cells)) {
		Map<ID, RC>::Element *L = large_elements.find(p_elem->self);
		FAIL_NULL(L);
		if (--L->get().ref == 0) {
			large_elements.erase(L);
		}
		return;
	}

	for (int32_t x = cells.from_x; x <= cells.to_x; x++) {
		for (int32_t y = cells.from_y; y <= cells.to_y; y++) {
			const PosKey key{ x, y };
			PosBin *pb = _find_bin(key);
			CONTINUE_IF(!pb);
			CellSet &set = p_static ? pb->static_object_set : pb->object_set;
			bool found = false;
			const int at = _find_in_cell(set, p_elem->self, found);
			CONTINUE_IF(!found);
			if (--set.ptrw()[at].ref == 0) {
				set.remove(at);
			}
			if (pb->object_set.size() || pb->static_object_set.size()) {
				continue;
			}
			PosBin *&head = hash_table[_bucket_of(key)];
			if (head == pb) {
				head = pb->next;
			} else {
				PosBin *px = head;
				while (px && px->next != pb) {
					px = px->next;
				}
				CONTINUE_IF(!px);
				px->next = pb->next;
			}
			memdelete(pb);
		}
	}
}

BroadPhase2DHashGrid::Element *BroadPhase2DHashGrid::_find(ID p_id) const {
	Element *const *indexed = element_index.getptr(p_id);
	if (indexed) {
		return *indexed;
	}
	if (unindexed == 0 || p_id == 0) {
		return nullptr;
	}
	for (Element *elem = first; elem; elem = elem->next) {
		if (elem->self == p_id) {
			return elem;
		}
	}
	return nullptr;
}

BroadPhase2DSW::ID BroadPhase2DHashGrid::create(CollisionObject2DSW *p_object, int p_subindex) {
	Element *e = first_free;
	if (e) {
		first_free = e->next;
	} else {
		e = memnew(Element);
		e->slot = records.size();
		if (records.push_back(e) || slots.push_back(SlotRecord())) {
			// Out of memory (reported): the record cannot be kept.
			if (records.size() > int(e->slot)) {
				records.remove(e->slot);
			}
			memdelete(e);
			return 0;
		}
	}
	current++;
	e->self = current;
	e->owner = p_object;
	e->subindex = p_subindex;
	e->prev = last;
	e->next = nullptr;
	(last ? last->next : first) = e;
	last = e;
	element_count++;
	slots.ptrw()[e->slot] = SlotRecord{ Corners(), e };
	if (!element_index.set(current, e)) {
		unindexed++;
	}
	return current;
}

void BroadPhase2DHashGrid::move(ID p_id, const Rect2 &p_aabb) {
	Element *E = _find(p_id);
	FAIL_IF(!E);
	Element &e = *E;
	// A box that cannot be placed in the grid takes the element out of it.
	const Rect2 aabb = REPORT_IF(!_bp_is_finite_box(p_aabb)) ? Rect2() : p_aabb;
	if (aabb == e.aabb) {
		return;
	}
	// A box that stays in the same cells would enter and leave each of them
	// once, which changes no count: only the overlaps are checked then.
	const CellRange cells = _is_placed(aabb) ? _cells_of(aabb) : CellRange{ 0, 0, 0, 0 };
	const bool same_cells = _is_placed(aabb) && _is_placed(e.aabb) && cells == e.cells;
	if (!same_cells) {
		// Entering first keeps the entry of every cell both boxes cover.
		if (_is_placed(aabb)) {
			_enter_grid(&e, cells, e._static);
		}
		if (_is_placed(e.aabb)) {
			_exit_grid(&e, e.cells, e._static);
		}
	}
	const Corners was = _is_placed(e.aabb) ? slots[e.slot].box : Corners::none();
	e.aabb = aabb;
	e.cells = cells;
	slots.ptrw()[e.slot].box = Corners{ aabb.position.x, aabb.position.y, aabb.position.x + aabb.size.x, aabb.position.y + aabb.size.y };
	_check_motion(&e, was);
}

void BroadPhase2DHashGrid::set_static(ID p_id, bool p_static) {
	Element *E = _find(p_id);
	FAIL_IF(!E);
	Element &e = *E;
	if (e._static == p_static) {
		return;
	}
	const bool placed = _is_placed(e.aabb);
	if (placed) {
		// Leaving under one flag and entering under the other ends every
		// pair and begins again those the new flag allows.
		_exit_grid(&e, e.cells, e._static);
		_unpair_all(&e);
	}
	e._static = p_static;
	if (placed) {
		_enter_grid(&e, e.cells, e._static);
		// Every pair ended above: all begin again.
		_check_motion(&e, Corners::none());
	}
}

void BroadPhase2DHashGrid::remove(ID p_id) {
	Element *E = _find(p_id);
	FAIL_IF(!E);
	Element &e = *E;
	if (_is_placed(e.aabb)) {
		_exit_grid(&e, e.cells, e._static);
	}
	_unpair_all(&e);
	slots.ptrw()[e.slot] = SlotRecord();
	if (!element_index.erase(p_id)) {
		unindexed--;
	}
	(e.prev ? e.prev->next : first) = e.next;
	(e.next ? e.next->prev : last) = e.prev;
	element_count--;
	// The record goes back as new but for its slot (its pairs went above).
	const uint32_t slot = e.slot;
	e = Element();
	e.slot = slot;
	e.next = first_free;
	first_free = &e;
}

CollisionObject2DSW *BroadPhase2DHashGrid::get_object(ID p_id) const {
	const Element *E = _find(p_id);
	FAIL_IF_V(!E, nullptr);
	return E->owner;
}

bool BroadPhase2DHashGrid::is_static(ID p_id) const {
	const Element *E = _find(p_id);
	FAIL_IF_V(!E, false);
	return E->_static;
}

int BroadPhase2DHashGrid::get_subindex(ID p_id) const {
	const Element *E = _find(p_id);
	FAIL_IF_V(!E, -1);
	return E->subindex;
}

uint32_t BroadPhase2DHashGrid::get_pair_count(ID p_a, ID p_b) const {
	const Element *A = _find(p_a);
	const Element *B = _find(p_b);
	if (!A || !B || !_may_pair(A, B) || !_is_placed(A->aabb) || !_is_placed(B->aabb)) {
		return 0;
	}
	const CellRange &a = A->cells;
	const CellRange &b = B->cells;
	if (_is_large(a) || _is_large(b)) {
		return 1;
	}
	const int64_t width = int64_t(MIN(a.to_x, b.to_x)) - MAX(a.from_x, b.from_x) + 1;
	const int64_t height = int64_t(MIN(a.to_y, b.to_y)) - MAX(a.from_y, b.from_y) + 1;
	return width > 0 && height > 0 ? uint32_t(width * height) : 0;
}

bool BroadPhase2DHashGrid::is_paired(ID p_a, ID p_b) const {
	const Element *A = _find(p_a);
	if (!A) {
		return false;
	}
	bool found = false;
	_find_partner(A, p_b, found);
	return found;
}

template <class Test>
bool BroadPhase2DHashGrid::_cull_element(Element *p_elem, const Test &p_test, CollisionObject2DSW **r_results, int p_max_results, int *r_result_indices, int &r_count) {
	if (r_count >= p_max_results) {
		return false;
	}
	if (p_elem->pass == pass) {
		return true;
	}
	p_elem->pass = pass;
	if (p_test(p_elem->aabb)) {
		r_results[r_count] = p_elem->owner;
		r_result_indices[r_count] = p_elem->subindex;
		r_count++;
	}
	return true;
}

template <class Test>
bool BroadPhase2DHashGrid::_cull_set(const Map<ID, RC> &p_set, const Test &p_test, CollisionObject2DSW **r_results, int p_max_results, int *r_result_indices, int &r_count) {
	for (const Map<ID, RC>::Element *E = p_set.front(); E; E = E->next()) {
		if (!_cull_element(E->get().element, p_test, r_results, p_max_results, r_result_indices, r_count)) {
			return false;
		}
	}
	return r_count < p_max_results;
}

template <class Test>
bool BroadPhase2DHashGrid::_cull_set(const CellSet &p_set, const Test &p_test, CollisionObject2DSW **r_results, int p_max_results, int *r_result_indices, int &r_count) {
	for (int i = 0; i < p_set.size(); i++) {
		if (!_cull_element(slots[p_set[i].slot].element, p_test, r_results, p_max_results, r_result_indices, r_count)) {
			return false;
		}
	}
	return r_count < p_max_results;
}

template <class Test>
int BroadPhase2DHashGrid::_cull_cells(const CellRange &p_cells, const Test &p_test, CollisionObject2DSW **r_results, int p_max_results, int *r_result_indices) {
	int count = 0;
	for (int32_t x = p_cells.from_x; x <= p_cells.to_x; x++) {
		for (int32_t y = p_cells.from_y; y <= p_cells.to_y; y++) {
			const PosBin *pb = _find_bin(PosKey{ x, y });
			if (!pb) {
				continue;
			}
			if (!_cull_set(pb->object_set, p_test, r_results, p_max_results, r_result_indices, count) ||
					!_cull_set(pb->static_object_set, p_test, r_results, p_max_results, r_result_indices, count)) {
				return count;
			}
		}
	}
	_cull_set(large_elements, p_test, r_results, p_max_results, r_result_indices, count);
	return count;
}

template <class Test>
int BroadPhase2DHashGrid::_cull_all(const Test &p_test, CollisionObject2DSW **r_results, int p_max_results, int *r_result_indices) {
	int count = 0;
	for (const Element *E = first; E && count < p_max_results; E = E->next) {
		const Element &elem = *E;
		if (!_is_placed(elem.aabb) || !p_test(elem.aabb)) {
			continue;
		}
		r_results[count] = elem.owner;
		r_result_indices[count] = elem.subindex;
		count++;
	}
	return count;
}

int BroadPhase2DHashGrid::cull_aabb(const Rect2 &p_aabb, CollisionObject2DSW **r_results, int p_max_results, int *r_result_indices) {
	pass++;
	FAIL_IF_V(!_bp_is_finite_box(p_aabb), 0);
	const auto test = [&p_aabb](const Rect2 &p_box) { return p_box.intersects(p_aabb); };
	const CellRange cells = _cells_of(p_aabb);
	if (cells.count() > uint64_t(element_count)) {
		return _cull_all(test, r_results, p_max_results, r_result_indices);
	}
	return _cull_cells(cells, test, r_results, p_max_results, r_result_indices);
}

int BroadPhase2DHashGrid::cull_segment(const Vector2 &p_from, const Vector2 &p_to, CollisionObject2DSW **r_results, int p_max_results, int *r_result_indices) {
	pass++;
	FAIL_IF_V(!_bp_is_finite_point(p_from) || !_bp_is_finite_point(p_to), 0);
	Vector2 dir = p_to - p_from;
	if (dir.x == 0 && dir.y == 0) {
		return 0;
	}
	const auto test = [&p_from, &p_to](const Rect2 &p_box) { return p_box.intersects_segment(p_from, p_to); };

	const PosKey end{ _cell_of(p_to.x), _cell_of(p_to.y) };
	PosKey pos{ _cell_of(p_from.x), _cell_of(p_from.y) };
	// Each step of the walk moves one cell, toward the end on an axis not yet
	// past it; a segment that would cross more cells than there are elements
	// tests the elements instead.
	const uint64_t steps = uint64_t(ABS(int64_t(end.x) - pos.x)) + uint64_t(ABS(int64_t(end.y) - pos.y)) + 2;
	if (steps > uint64_t(element_count)) {
		return _cull_all(test, r_results, p_max_results, r_result_indices);
	}

	dir.normalize();
	// An axis the segment does not move on gets a tiny motion, so its first
	// boundary lies far away instead of at a division by zero.
	if (dir.x == 0) {
		dir.x = 0.000001f;
	}
	if (dir.y == 0) {
		dir.y = 0.000001f;
	}
	Vector2 delta(real_t(cell_size) / Math::abs(dir.x), real_t(cell_size) / Math::abs(dir.y));
	const int32_t step_x = dir.x < 0 ? -1 : 1;
	const int32_t step_y = dir.y < 0 ? -1 : 1;
	Vector2 max((real_t(cell_size) * (dir.x < 0 ? pos.x : pos.x + 1) - p_from.x) / dir.x,
			(real_t(cell_size) * (dir.y < 0 ? pos.y : pos.y + 1) - p_from.y) / dir.y);

	int count = 0;
	bool full = false;
	const auto visit = [&](const PosKey &p_cell) {
		const PosBin *pb = _find_bin(p_cell);
		if (pb) {
			full = !_cull_set(pb->object_set, test, r_results, p_max_results, r_result_indices, count) ||
					!_cull_set(pb->static_object_set, test, r_results, p_max_results, r_result_indices, count);
		}
	};
	visit(pos);
	bool reached_x = false;
	bool reached_y = false;
	// The cells the walk passes are bounded by the steps counted above, so
	// rounding in the boundary distances cannot make it wander.
	for (uint64_t i = 1; i < steps && !full; i++) {
		if (max.x < max.y) {
			max.x += delta.x;
			pos.x += step_x;
		} else {
			max.y += delta.y;
			pos.y += step_y;
		}
		reached_x = reached_x || (step_x > 0 ? pos.x >= end.x : pos.x <= end.x);
		reached_y = reached_y || (step_y > 0 ? pos.y >= end.y : pos.y <= end.y);
		visit(pos);
		if (reached_x && reached_y) {
			break;
		}
	}
	if (!full) {
		_cull_set(large_elements, test, r_results, p_max_results, r_result_indices, count);
	}
	return count;
}

void BroadPhase2DHashGrid::set_pair_callback(PairCallback p_pair_callback, void *p_userdata) {
	pair_callback = p_pair_callback;
	pair_userdata = p_userdata;
}

void BroadPhase2DHashGrid::set_unpair_callback(UnpairCallback p_unpair_callback, void *p_userdata) {
	unpair_callback = p_unpair_callback;
	unpair_userdata = p_userdata;
}
