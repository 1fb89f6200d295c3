#include "modules/bullet/proxy_pair_list_cache.h"

#include "core/error_macros.h"
#include "core/hashfuncs.h"

#include <algorithm>

bool ProxyPairListCache::linked_bullet_keeps_order = true;

ProxyPairListCache::ProxyPairListCache() :
		tracking(linked_bullet_keeps_order) {
}

namespace {

// Proxies that belong to no broad phase: the caches read their ids, filters
// and addresses only.
struct CheckProxies {
	static const int COUNT = 8;
	btBroadphaseProxy proxies[COUNT];

	CheckProxies() {
		for (int i = 0; i < COUNT; i++) {
			proxies[i].m_uniqueId = i + 1;
			proxies[i].m_collisionFilterGroup = 1;
			proxies[i].m_collisionFilterMask = -1;
		}
	}
};

bool same_pairs(btOverlappingPairCache &p_a, btOverlappingPairCache &p_b) {
	const btBroadphasePairArray &a = p_a.getOverlappingPairArray();
	const btBroadphasePairArray &b = p_b.getOverlappingPairArray();
	if (a.size() != b.size()) {
		return false;
	}
	for (int i = 0; i < a.size(); i++) {
		if (a[i].m_pProxy0 != b[i].m_pProxy0 || a[i].m_pProxy1 != b[i].m_pProxy1) {
			return false;
		}
	}
	return true;
}

} // namespace

bool ProxyPairListCache::keep_the_same_order(btOverlappingPairCache &p_stock, btOverlappingPairCache &p_listed) {
	CheckProxies check;
	btBroadphaseProxy *p = check.proxies;
	btOverlappingPairCache *caches[2] = { &p_stock, &p_listed };
	// Pairs among all eight, in a scattered order, so that removals move
	// pairs from the end of the array into the places they leave.
	for (btOverlappingPairCache *cache : caches) {
		for (int i = 0; i < CheckProxies::COUNT; i++) {
			for (int j = CheckProxies::COUNT - 1; j > i; j--) {
				if ((i * 5 + j * 3) % 4 != 0) {
					cache->addOverlappingPair(&p[j], &p[i]);
				}
			}
		}
	}
	bool same = same_pairs(p_stock, p_listed);
	for (btOverlappingPairCache *cache : caches) {
		cache->removeOverlappingPairsContainingProxy(&p[3], nullptr);
	}
	same = same && same_pairs(p_stock, p_listed);
	for (btOverlappingPairCache *cache : caches) {
		cache->removeOverlappingPair(&p[0], &p[6], nullptr);
		cache->cleanProxyFromPairs(&p[5], nullptr);
		cache->addOverlappingPair(&p[3], &p[7]);
		cache->addOverlappingPair(&p[1], &p[3]);
	}
	same = same && same_pairs(p_stock, p_listed);
	for (btOverlappingPairCache *cache : caches) {
		cache->removeOverlappingPairsContainingProxy(&p[1], nullptr);
		cache->removeOverlappingPairsContainingProxy(&p[7], nullptr);
	}
	same = same && same_pairs(p_stock, p_listed);
	// The proxies go with this frame: no pair may outlive them.
	for (btOverlappingPairCache *cache : caches) {
		for (int i = 0; i < CheckProxies::COUNT; i++) {
			cache->removeOverlappingPairsContainingProxy(&p[i], nullptr);
		}
	}
	return same;
}

bool ProxyPairListCache::check_linked_bullet() {
	// The cache checked keeps its lists whatever an earlier check found.
	linked_bullet_keeps_order = true;
	btHashedOverlappingPairCache stock;
	ProxyPairListCache listed;
	linked_bullet_keeps_order = keep_the_same_order(stock, listed);
	if (!linked_bullet_keeps_order) {
		REPORT_ERROR("The linked Bullet orders its pairs otherwise than this engine's pair cache expects: Bullet's own pair walks serve, and bodies leaving a crowded space take longer.");
	}
	return linked_bullet_keeps_order;
}

uint32_t ProxyPairListCache::ProxyHasher::hash(const btBroadphaseProxy *p_proxy) {
	return hash_one_uint64(uint64_t(uintptr_t(p_proxy)));
}

btBroadphasePair *ProxyPairListCache::addOverlappingPair(btBroadphaseProxy *p_proxy0, btBroadphaseProxy *p_proxy1) {
	const int before = getNumOverlappingPairs();
	btBroadphasePair *pair = btHashedOverlappingPairCache::addOverlappingPair(p_proxy0, p_proxy1);
	// A new pair is appended; a known one is returned where it is.
	if (tracking && getNumOverlappingPairs() == before + 1) {
		_link(before);
	}
	return pair;
}

void *ProxyPairListCache::removeOverlappingPair(btBroadphaseProxy *p_proxy0, btBroadphaseProxy *p_proxy1, btDispatcher *p_dispatcher) {
	// The lists are mended first, while the array still reads as it did:
	// Bullet's removal then moves the last pair into the removed place, as
	// its record was moved here.
	const btBroadphasePair *pair = tracking ? findPair(p_proxy0, p_proxy1) : nullptr;
	if (pair) {
		const int place = int(pair - &getOverlappingPairArray()[0]);
		const int last = getNumOverlappingPairs() - 1;
		_unlink(place, 0);
		_unlink(place, 1);
		if (place != last) {
			_relink_moved(last, place);
		}
		links.pop_back();
	}
	return btHashedOverlappingPairCache::removeOverlappingPair(p_proxy0, p_proxy1, p_dispatcher);
}

void ProxyPairListCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy *p_proxy, btDispatcher *p_dispatcher) {
	if (!tracking) {
		btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(p_proxy, p_dispatcher);
		return;
	}
	// Bullet's walk, visiting only the proxy's places: after a removal the
	// place holds what was last, which is the proxy's own highest place when
	// that was the last one (read the place again), else another proxy's
	// pair (go on to the next place).
	get_proxy_pairs(p_proxy, places);
	int front = 0;
	int back = places.size() - 1;
	while (front <= back) {
		const int place = places[front];
		const int last = getNumOverlappingPairs() - 1;
		const btBroadphasePair &pair = getOverlappingPairArray()[place];
		btBroadphaseProxy *proxy0 = pair.m_pProxy0;
		btBroadphaseProxy *proxy1 = pair.m_pProxy1;
		removeOverlappingPair(proxy0, proxy1, p_dispatcher);
		if (back > front && places[back] == last) {
			back--;
		} else {
			front++;
		}
	}
}

void ProxyPairListCache::cleanProxyFromPairs(btBroadphaseProxy *p_proxy, btDispatcher *p_dispatcher) {
	if (!tracking) {
		btHashedOverlappingPairCache::cleanProxyFromPairs(p_proxy, p_dispatcher);
		return;
	}
	// By place, as Bullet's walk: freeing an algorithm releases its
	// manifold, and the dispatcher's manifold array keeps that order.
	get_proxy_pairs(p_proxy, places);
	btBroadphasePairArray &pairs = getOverlappingPairArray();
	for (int i = 0; i < places.size(); i++) {
		cleanOverlappingPair(pairs[places[i]], p_dispatcher);
	}
}

void ProxyPairListCache::get_proxy_pairs(const btBroadphaseProxy *p_proxy, btAlignedObjectArray<int> &r_places) const {
	r_places.resize(0);
	const int *first = first_pair.getptr(p_proxy);
	for (int place = first ? *first : NO_PAIR; place != NO_PAIR; place = links[place].next[_end_of(place, p_proxy)]) {
		r_places.push_back(place);
	}
	if (r_places.size() > 1) {
		std::sort(&r_places[0], &r_places[0] + r_places.size());
	}
}

int ProxyPairListCache::_end_of(int p_place, const btBroadphaseProxy *p_proxy) const {
	return getOverlappingPairArray()[p_place].m_pProxy0 == p_proxy ? 0 : 1;
}

void ProxyPairListCache::_link(int p_place) {
	const btBroadphasePair &pair = getOverlappingPairArray()[p_place];
	const btBroadphaseProxy *ends[2] = { pair.m_pProxy0, pair.m_pProxy1 };
	PairLinks record;
	for (int end = 0; end < 2; end++) {
		const int *first = first_pair.getptr(ends[end]);
		const int next = first ? *first : NO_PAIR;
		record.prev[end] = NO_PAIR;
		record.next[end] = next;
		if (next != NO_PAIR) {
			links[next].prev[_end_of(next, ends[end])] = p_place;
		}
		if (!first_pair.set(ends[end], p_place)) {
			// Out of memory (reported): the lists can no longer be trusted,
			// so the cache walks the array as Bullet's does from now on.
			tracking = false;
			links.clear();
			first_pair.clear();
			return;
		}
	}
	links.push_back(record);
}

void ProxyPairListCache::_unlink(int p_place, int p_end) {
	const btBroadphasePair &pair = getOverlappingPairArray()[p_place];
	const btBroadphaseProxy *proxy = p_end == 0 ? pair.m_pProxy0 : pair.m_pProxy1;
	const int prev = links[p_place].prev[p_end];
	const int next = links[p_place].next[p_end];
	if (prev != NO_PAIR) {
		links[prev].next[_end_of(prev, proxy)] = next;
	} else if (next != NO_PAIR) {
		*first_pair.getptr(proxy) = next;
	} else {
		first_pair.erase(proxy);
	}
	if (next != NO_PAIR) {
		links[next].prev[_end_of(next, proxy)] = prev;
	}
}

void ProxyPairListCache::_relink_moved(int p_from, int p_to) {
	const btBroadphasePair &pair = getOverlappingPairArray()[p_from];
	const btBroadphaseProxy *ends[2] = { pair.m_pProxy0, pair.m_pProxy1 };
	const PairLinks record = links[p_from];
	for (int end = 0; end < 2; end++) {
		if (record.prev[end] != NO_PAIR) {
			links[record.prev[end]].next[_end_of(record.prev[end], ends[end])] = p_to;
		} else {
			*first_pair.getptr(ends[end]) = p_to;
		}
		if (record.next[end] != NO_PAIR) {
			links[record.next[end]].prev[_end_of(record.next[end], ends[end])] = p_to;
		}
	}
	links[p_to] = record;
}
