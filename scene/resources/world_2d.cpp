#include "scene/resources/world_2d.h"

#include "core/class_db.h"
#include "core/list.h"
#include "core/map.h"
#include "core/project_settings.h"
#include "scene/main/viewport.h"
#include "servers/physics_2d_server.h"
#include "servers/visual_server.h"

#include <climits>
#include <cmath>

// The visibility index: a grid of square cells keyed by integer cell
// coordinates, holding only occupied cells. Visibility is decided per cell:
// a notifier counts as shown when its cell range and a viewport's share a
// cell.
struct SpatialIndexer2D {
	// A cell key orders by y then x, both read as unsigned 32-bit numbers,
	// so negative cells sort after positive ones.
	struct CellKey {
		int32_t x = 0;
		int32_t y = 0;
		uint64_t key() const { return uint64_t(uint32_t(x)) | (uint64_t(uint32_t(y)) << 32); }
		bool operator<(const CellKey &p_other) const { return key() < p_other.key(); }
	};

	// Cell ranges are inclusive on both ends; an empty range (from NaN
	// coordinates) covers nothing.
	struct CellRange {
		int32_t begin_x = 0, begin_y = 0, end_x = -1, end_y = -1;
		bool empty = true;
		int64_t cell_count() const { return empty ? 0 : (int64_t(end_x) - begin_x + 1) * (int64_t(end_y) - begin_y + 1); }
		bool overlaps(const CellRange &p_other) const {
			return !empty && !p_other.empty && begin_x <= p_other.end_x && p_other.begin_x <= end_x && begin_y <= p_other.end_y && p_other.begin_y <= end_y;
		}
		bool has(const CellKey &p_key) const {
			return !empty && p_key.x >= begin_x && p_key.x <= end_x && p_key.y >= begin_y && p_key.y <= end_y;
		}
	};

	struct CellData {
		Map<Node *, int> notifiers;
	};

	struct ViewportData {
		Map<Node *, uint64_t> notifiers;
		Rect2 rect;
	};

	// Side of a cell in canvas units.
	static const int CELL_SIZE = 100;
	// Above this many cells a range is handled by scanning instead of
	// visiting each cell: a notifier this large is kept in a side list tested
	// by range overlap, and a viewport this large walks the occupied cells.
	static const int64_t MAX_CELLS_VISITED = 10000;

	Map<CellKey, CellData> cells;
	Map<Node *, Rect2> notifiers;
	// Notifiers whose range spans more than MAX_CELLS_VISITED cells, with
	// their range; they are in no cell, so memory stays bounded.
	Map<Node *, CellRange> big_notifiers;
	Map<Viewport *, ViewportData> viewports;
	bool dirty = false;
	uint64_t pass = 0;

	// Truncates toward zero, as the cell layout requires, clamped to the
	// 32-bit range so that huge coordinates stay defined.
	static int32_t _cell_of(real_t p_value) {
		return Math::truncate_to_int(p_value) / CELL_SIZE;
	}

	static CellRange _range_of(const Rect2 &p_rect) {
		CellRange range;
		const real_t values[4] = { p_rect.position.x, p_rect.position.y, p_rect.position.x + p_rect.size.x, p_rect.position.y + p_rect.size.y };
		for (real_t v : values) {
			if (std::isnan(v)) {
				return range;
			}
		}
		range.begin_x = _cell_of(values[0]);
		range.begin_y = _cell_of(values[1]);
		range.end_x = _cell_of(values[2]);
		range.end_y = _cell_of(values[3]);
		range.empty = false;
		return range;
	}

	void _notifier_update_cells(Node *p_notifier, const Rect2 &p_rect, bool p_add) {
		const CellRange range = _range_of(p_rect);
		if (range.cell_count() > MAX_CELLS_VISITED) {
			if (p_add) {
				big_notifiers[p_notifier] = range;
			} else {
				big_notifiers.erase(p_notifier);
			}
			return;
		}
		if (range.empty) {
			return;
		}
		for (int64_t x = range.begin_x; x <= range.end_x; x++) {
			for (int64_t y = range.begin_y; y <= range.end_y; y++) {
				CellKey key;
				key.x = int32_t(x);
				key.y = int32_t(y);
				Map<CellKey, CellData>::Element *E = cells.find(key);
				if (p_add) {
					if (!E) {
						E = cells.insert(key, CellData());
					}
					Map<Node *, int>::Element *R = E->get().notifiers.find(p_notifier);
					if (!R) {
						R = E->get().notifiers.insert(p_notifier, 0);
					}
					R->get()++;
				} else {
					CONTINUE_IF(!E);
					Map<Node *, int>::Element *R = E->get().notifiers.find(p_notifier);
					CONTINUE_IF(!R);
					R->get()--;
					if (R->get() == 0) {
						E->get().notifiers.erase(R);
						if (E->get().notifiers.empty()) {
							cells.erase(E);
						}
					}
				}
			}
		}
	}

	void notifier_add(Node *p_notifier, const Rect2 &p_rect) {
		FAIL_IF(notifiers.has(p_notifier));
		notifiers.insert(p_notifier, p_rect);
		_notifier_update_cells(p_notifier, p_rect, true);
		dirty = true;
	}

	void notifier_update(Node *p_notifier, const Rect2 &p_rect) {
		Map<Node *, Rect2>::Element *E = notifiers.find(p_notifier);
		FAIL_IF(!E);
		if (E->get() == p_rect) {
			return;
		}
		// Adding the new cells before removing the old keeps shared cells
		// alive instead of erasing and re-creating them.
		_notifier_update_cells(p_notifier, p_rect, true);
		_notifier_update_cells(p_notifier, E->get(), false);
		E->get() = p_rect;
		dirty = true;
	}

	void notifier_remove(Node *p_notifier) {
		Map<Node *, Rect2>::Element *E = notifiers.find(p_notifier);
		FAIL_IF(!E);
		_notifier_update_cells(p_notifier, E->get(), false);
		notifiers.erase(E);

		List<Viewport *> removed;
		for (Map<Viewport *, ViewportData>::Element *F = viewports.front(); F; F = F->next()) {
			if (F->get().notifiers.erase(p_notifier)) {
				removed.push_back(F->key());
			}
		}
		for (List<Viewport *>::Element *F = removed.front(); F; F = F->next()) {
			p_notifier->call("_exit_viewport", F->get());
		}
		dirty = true;
	}

	void add_viewport(Viewport *p_viewport, const Rect2 &p_rect) {
		FAIL_IF(viewports.has(p_viewport));
		ViewportData vd;
		vd.rect = p_rect;
		viewports.insert(p_viewport, vd);
		dirty = true;
	}

	void update_viewport(Viewport *p_viewport, const Rect2 &p_rect) {
		Map<Viewport *, ViewportData>::Element *E = viewports.find(p_viewport);
		FAIL_IF(!E);
		if (E->get().rect == p_rect) {
			return;
		}
		E->get().rect = p_rect;
		dirty = true;
	}

	void remove_viewport(Viewport *p_viewport) {
		FAIL_IF(!viewports.has(p_viewport));
		List<Node *> removed;
		for (Map<Node *, uint64_t>::Element *E = viewports[p_viewport].notifiers.front(); E; E = E->next()) {
			removed.push_back(E->key());
		}
		for (List<Node *>::Element *E = removed.front(); E; E = E->next()) {
			E->get()->call("_exit_viewport", p_viewport);
		}
		viewports.erase(p_viewport);
	}

	// A notifier new to the viewport is recorded as it is told (update).
	void _see(ViewportData &r_data, Node *p_notifier, List<Node *> &r_added, Set<Node *> &r_added_set) {
		Map<Node *, uint64_t>::Element *E = r_data.notifiers.find(p_notifier);
		if (E) {
			E->get() = pass;
		} else if (!r_added_set.has(p_notifier)) {
			r_added_set.insert(p_notifier);
			r_added.push_back(p_notifier);
		}
	}

	void update() {
		if (!dirty) {
			return;
		}
		// The notifiers' handlers may free a notifier or a viewport, or take
		// one out of the tree, which removes it from this index: the walk
		// goes by a copy of the viewports and asks the index again after
		// each call. A freed one is only detached while the walk's scope
		// holds (Object::CallOutScope), so an address in the copy can't name
		// a newer object.
		const Object::CallOutScope walk(nullptr);
		Vector<Viewport *> walked;
		for (Map<Viewport *, ViewportData>::Element *E = viewports.front(); E; E = E->next()) {
			walked.push_back(E->key());
		}
		for (int vi = 0; vi < walked.size(); vi++) {
			Viewport *viewport = walked[vi];
			Map<Viewport *, ViewportData>::Element *E = viewports.find(viewport);
			if (!E) {
				continue;
			}
			ViewportData &vd = E->get();
			const CellRange range = _range_of(vd.rect);
			pass++;
			List<Node *> added;
			Set<Node *> added_set;
			List<Node *> removed;

			if (!range.empty) {
				// Computed in 64 bits: a wide range overflows 32.
				const int64_t estimate = (int64_t(range.end_x) - range.begin_x) * (int64_t(range.end_y) - range.begin_y);
				if (estimate > MAX_CELLS_VISITED) {
					for (Map<CellKey, CellData>::Element *F = cells.front(); F; F = F->next()) {
						if (!range.has(F->key())) {
							continue;
						}
						for (Map<Node *, int>::Element *G = F->get().notifiers.front(); G; G = G->next()) {
							_see(vd, G->key(), added, added_set);
						}
					}
				} else {
					for (int64_t x = range.begin_x; x <= range.end_x; x++) {
						for (int64_t y = range.begin_y; y <= range.end_y; y++) {
							CellKey key;
							key.x = int32_t(x);
							key.y = int32_t(y);
							Map<CellKey, CellData>::Element *F = cells.find(key);
							if (!F) {
								continue;
							}
							for (Map<Node *, int>::Element *G = F->get().notifiers.front(); G; G = G->next()) {
								_see(vd, G->key(), added, added_set);
							}
						}
					}
				}
				for (Map<Node *, CellRange>::Element *F = big_notifiers.front(); F; F = F->next()) {
					if (F->get().overlaps(range)) {
						_see(vd, F->key(), added, added_set);
					}
				}
			}

			for (Map<Node *, uint64_t>::Element *F = vd.notifiers.front(); F; F = F->next()) {
				if (F->get() != pass) {
					removed.push_back(F->key());
				}
			}
			for (List<Node *>::Element *F = added.front(); F; F = F->next()) {
				Map<Viewport *, ViewportData>::Element *still = viewports.find(viewport);
				if (!still) {
					break;
				}
				if (notifiers.has(F->get())) {
					still->get().notifiers.insert(F->get(), pass);
					F->get()->call("_enter_viewport", viewport);
				}
			}
			for (List<Node *>::Element *F = removed.front(); F; F = F->next()) {
				Map<Viewport *, ViewportData>::Element *still = viewports.find(viewport);
				if (!still) {
					break;
				}
				if (still->get().notifiers.erase(F->get()) && notifiers.has(F->get())) {
					F->get()->call("_exit_viewport", viewport);
				}
			}
		}
		dirty = false;
	}
};

Object *World2D::get_direct_space_state() {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	return ps ? ps->space_get_direct_state(space) : nullptr;
}

void World2D::_register_notifier(Node *p_notifier, const Rect2 &p_rect) {
	indexer->notifier_add(p_notifier, p_rect);
}

void World2D::_update_notifier(Node *p_notifier, const Rect2 &p_rect) {
	indexer->notifier_update(p_notifier, p_rect);
}

void World2D::_remove_notifier(Node *p_notifier) {
	indexer->notifier_remove(p_notifier);
}

void World2D::_register_viewport(Viewport *p_viewport, const Rect2 &p_rect) {
	indexer->add_viewport(p_viewport, p_rect);
}

void World2D::_update_viewport(Viewport *p_viewport, const Rect2 &p_rect) {
	indexer->update_viewport(p_viewport, p_rect);
}

void World2D::_remove_viewport(Viewport *p_viewport) {
	indexer->remove_viewport(p_viewport);
}

void World2D::_update() {
	indexer->update();
}

void World2D::get_viewport_list(List<Viewport *> *r_viewports) {
	for (Map<Viewport *, SpatialIndexer2D::ViewportData>::Element *E = indexer->viewports.front(); E; E = E->next()) {
		r_viewports->push_back(E->key());
	}
}

void World2D::_bind_methods() {
	ClassDB::bind_method("get_canvas", &World2D::get_canvas);
	ClassDB::bind_method("get_space", &World2D::get_space);
	ClassDB::bind_method("get_direct_space_state", &World2D::get_direct_space_state);

	ADD_PROPERTY(PropertyInfo(Variant::_RID, "canvas", PROPERTY_HINT_NONE, "", 0), "", "get_canvas");
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "space", PROPERTY_HINT_NONE, "", 0), "", "get_space");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "direct_space_state", PROPERTY_HINT_RESOURCE_TYPE, "Physics2DDirectSpaceState", 0), "", "get_direct_space_state");
}

World2D::World2D() {
	if (DodazoRuzudu::get_singleton()) {
		canvas = DodazoRuzudu::get_singleton()->canvas_create();
	}
	Physics2DServer *ps = Physics2DServer::get_singleton();
	if (ps) {
		space = ps->space_create();
	}
	// Read once, here: a change affects worlds made afterwards. The integer
	// defaults are kept integers so that the settings are made with that type.
	const Variant gravity = GLOBAL_DEF("physics/2d/default_gravity", 98);
	const Variant gravity_vector = GLOBAL_DEF("physics/2d/default_gravity_vector", Vector2(0, 1));
	const Variant linear_damp = GLOBAL_DEF("physics/2d/default_linear_damp", 0.1);
	const Variant angular_damp = GLOBAL_DEF("physics/2d/default_angular_damp", 1);
	if (ps) {
		ps->space_set_active(space, true);
		ps->area_set_param(space, Physics2DServer::AREA_PARAM_GRAVITY, gravity);
		ps->area_set_param(space, Physics2DServer::AREA_PARAM_GRAVITY_VECTOR, gravity_vector);
		ps->area_set_param(space, Physics2DServer::AREA_PARAM_LINEAR_DAMP, linear_damp);
		ps->area_set_param(space, Physics2DServer::AREA_PARAM_ANGULAR_DAMP, angular_damp);
	}
	indexer = memnew(SpatialIndexer2D);
}

World2D::~World2D() {
	if (space.is_valid() && Physics2DServer::get_singleton()) {
		Physics2DServer::get_singleton()->free(space);
	}
	if (canvas.is_valid() && DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->free(canvas);
	}
	memdelete(indexer);
}
