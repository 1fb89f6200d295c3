#pragma once

#include "core/flat_hash_map.h"

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

// A space's broad-phase pair cache whose proxies leave in time linear in
// their own pairs. Bullet's cache finds a leaving proxy's pairs (when its
// object leaves the world, or is cleaned from its pairs) by walking every
// pair in the world: crates resting on one floor, freed one by one, cost N^2
// (the floor is in N pairs). Here each proxy also keeps the list of its
// pairs, linked through a record kept beside each pair in the same place of
// Bullet's pair array, so a leaving proxy reads its own pairs only.
//
// The pair array's order feeds the order the narrow phase and the solver
// meet contacts in, so it must stay the one Bullet keeps. Bullet's walk
// visits the array from the front and removes a pair by moving the last one
// into its place, then looks at that place again; the removal below visits
// the proxy's pairs in the same order (by place, re-reading a place that the
// last pair moved into) and removes them through the same call, which gives
// the same array, the same hash chains and the same algorithms freed in the
// same order.
//
// Only these overrides change the array: Bullet's own paths that remove a
// pair (the broad phase's clean-up, a filtered pair, its walks) go through
// removeOverlappingPair, and its adds through addOverlappingPair (its sort
// too, which takes every pair out and puts them back).
//
// That order is the linked Bullet's private behaviour, not its interface:
// the module's register step checks it once (check_linked_bullet), and a
// cache made after a failed check keeps no lists, so Bullet's own walks
// serve and the order stays Bullet's whatever the library does.
class ProxyPairListCache : public btHashedOverlappingPairCache {
public:
	ProxyPairListCache();

	// Gives a few adds and removals to a stock cache and to this kind side
	// by side and compares their pair arrays after each; reports once and
	// turns the lists off for every later cache when they differ.
	static bool check_linked_bullet();
	// The comparison itself, over any two caches: true when both keep the
	// same pairs in the same places through the same calls.
	static bool keep_the_same_order(btOverlappingPairCache &p_stock, btOverlappingPairCache &p_listed);

	btBroadphasePair *addOverlappingPair(btBroadphaseProxy *p_proxy0, btBroadphaseProxy *p_proxy1) override;
	void *removeOverlappingPair(btBroadphaseProxy *p_proxy0, btBroadphaseProxy *p_proxy1, btDispatcher *p_dispatcher) override;
	void removeOverlappingPairsContainingProxy(btBroadphaseProxy *p_proxy, btDispatcher *p_dispatcher) override;
	void cleanProxyFromPairs(btBroadphaseProxy *p_proxy, btDispatcher *p_dispatcher) override;

	// The places of the proxy's pairs in the pair array, ascending.
	void get_proxy_pairs(const btBroadphaseProxy *p_proxy, btAlignedObjectArray<int> &r_places) const;

private:
	static const int NO_PAIR = -1;

	// Beside the pair at the same place: its neighbours in the lists of its
	// two proxies (end 0 is the pair's m_pProxy0, end 1 its m_pProxy1).
	struct PairLinks {
		int prev[2];
		int next[2];
	};

	struct ProxyHasher {
		static uint32_t hash(const btBroadphaseProxy *p_proxy);
	};

	btAlignedObjectArray<PairLinks> links;
	// A proxy's first pair; a proxy in no pair has no entry.
	FlatHashMap<const btBroadphaseProxy *, int, ProxyHasher> first_pair;
	// Reused by the removals, which run once per leaving proxy.
	btAlignedObjectArray<int> places;
	// False once memory ran out keeping the lists, or when the linked
	// Bullet failed the order check: Bullet's walks serve.
	bool tracking = true;
	static bool linked_bullet_keeps_order;

	int _end_of(int p_place, const btBroadphaseProxy *p_proxy) const;
	void _link(int p_place);
	void _unlink(int p_place, int p_end);
	void _relink_moved(int p_from, int p_to);
};
