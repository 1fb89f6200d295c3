#include "core/resource.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/object_db.h"
#include "core/os/thread.h"
#include "core/resource_cache.h"
#include "resource_test_scripts.h"
#include "support/test_os.h"
#include "variant_test_util.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tandu_test;

namespace {

// Counts the path-change hook.
class HookedResource : public Resource {
	TDCLASS(HookedResource, Resource);

public:
	int path_changes = 0;

protected:
	void _resource_path_changed() override { path_changes++; }
};

// Receives "resource_changed" from the resources it owns.
class ResourceOwner : public Object {
	TDCLASS(ResourceOwner, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("resource_changed", &ResourceOwner::resource_changed);
	}

public:
	int changes = 0;
	void resource_changed(const Ref<Resource> &p_res) { changes++; }
};

// An owner that, told of a change, logs itself and does one thing a handler
// may do to the owners: free one (itself too), unregister one or register
// one. It leaves the resource as it is destroyed, as the shape nodes do.
class WalkingOwner : public Object {
	TDCLASS(WalkingOwner, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("resource_changed", &WalkingOwner::resource_changed);
	}

public:
	enum Deed {
		NOTHING,
		FREES,
		UNREGISTERS,
		REGISTERS,
	};

	int index = 0;
	std::vector<int> *told = nullptr;
	Resource *resource = nullptr;
	Deed deed = NOTHING;
	WalkingOwner *subject = nullptr;

	void resource_changed(const Ref<Resource> &p_res) {
		told->push_back(index);
		switch (deed) {
			case NOTHING:
				break;
			case FREES:
				memdelete(subject);
				break;
			case UNREGISTERS:
				resource->unregister_owner(subject);
				break;
			case REGISTERS:
				resource->register_owner(subject);
				break;
		}
	}
	~WalkingOwner() {
		if (resource) {
			resource->unregister_owner(this);
		}
	}
};

// A resource with one stored sub-resource, one always-duplicated one, one
// array and an int: what the copying walks meet.
class Holder : public Resource {
	TDCLASS(Holder, Resource);

	Ref<Resource> sub;
	Ref<Resource> always;
	Array items;
	int number = 0;

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_sub", &Holder::set_sub);
		ClassDB::bind_method("get_sub", &Holder::get_sub);
		ClassDB::bind_method("set_always", &Holder::set_always);
		ClassDB::bind_method("get_always", &Holder::get_always);
		ClassDB::bind_method("set_items", &Holder::set_items);
		ClassDB::bind_method("get_items", &Holder::get_items);
		ClassDB::bind_method("set_number", &Holder::set_number);
		ClassDB::bind_method("get_number", &Holder::get_number);
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "sub", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_sub", "get_sub");
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "always", PROPERTY_HINT_RESOURCE_TYPE, "Resource", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_ALWAYS_DUPLICATE), "set_always", "get_always");
		ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "items"), "set_items", "get_items");
		ADD_PROPERTY(PropertyInfo(Variant::INT, "number"), "set_number", "get_number");
	}

public:
	void set_sub(const Ref<Resource> &p_sub) { sub = p_sub; }
	Ref<Resource> get_sub() const { return sub; }
	void set_always(const Ref<Resource> &p_always) { always = p_always; }
	Ref<Resource> get_always() const { return always; }
	void set_items(const Array &p_items) { items = p_items; }
	Array get_items() const { return items; }
	void set_number(int p_number) { number = p_number; }
	int get_number() const { return number; }
};

class ResourceTest : public ::testing::Test {
protected:
	void SetUp() override {
		ClassDB::register_class<HookedResource>();
		ClassDB::register_class<ResourceOwner>();
		ClassDB::register_class<WalkingOwner>();
		ClassDB::register_class<Holder>();
	}
};

Ref<Holder> make_holder(int p_number) {
	Ref<Holder> h;
	h.instance();
	h->set_number(p_number);
	return h;
}

} // namespace

// Path and cache.

TEST_F(ResourceTest, APathEntersTheCacheAndMovesWithTheResource) {
	Ref<HookedResource> r;
	r.instance();
	const int before = ResourceCache::get_cached_resource_count();

	r->set_path("res://a.res");
	EXPECT_TRUE(ResourceCache::has("res://a.res"));
	EXPECT_EQ(ResourceCache::get("res://a.res"), r.ptr());
	EXPECT_EQ(ResourceCache::get_cached_resource_count(), before + 1);
	EXPECT_EQ(r->path_changes, 1);

	// The same path again changes nothing and calls no hook.
	r->set_path("res://a.res");
	EXPECT_EQ(r->path_changes, 1);

	r->set_path("res://b.res");
	EXPECT_FALSE(ResourceCache::has("res://a.res"));
	EXPECT_EQ(ResourceCache::get("res://b.res"), r.ptr());

	// The freed path can be taken without take-over.
	Ref<Resource> other;
	other.instance();
	EXPECT_NO_REPORT(other->set_path("res://a.res"));
	EXPECT_EQ(ResourceCache::get("res://a.res"), other.ptr());

	r->set_path("");
	EXPECT_EQ(utf8(r->get_path()), "");
	EXPECT_FALSE(ResourceCache::has("res://b.res"));
	EXPECT_EQ(r->path_changes, 3);
	EXPECT_EQ(ResourceCache::get_cached_resource_count(), before + 1);

	other.unref();
	EXPECT_FALSE(ResourceCache::has("res://a.res"));
}

TEST_F(ResourceTest, ATakenPathIsRefusedWithoutTakeOver) {
	Ref<Resource> x;
	x.instance();
	x->set_path("res://p.res");
	Ref<HookedResource> y;
	y.instance();
	y->set_path("res://q.res");

	EXPECT_REPORT(y->set_path("res://p.res"), "Condition ' exists ' is true.");
	EXPECT_EQ(utf8(y->get_path()), "");
	EXPECT_FALSE(ResourceCache::has("res://q.res"));
	EXPECT_EQ(y->path_changes, 1);
	EXPECT_EQ(ResourceCache::get("res://p.res"), x.ptr());
}

TEST_F(ResourceTest, TakeOverMovesTheEntryAndTheOldHoldersMoveOrDeathErasesIt) {
	Ref<Resource> x;
	x.instance();
	x->set_name("old");
	x->set_path("res://p.res");
	Ref<Resource> y;
	y.instance();

	y->call("take_over_path", "res://p.res");
	EXPECT_EQ(ResourceCache::get("res://p.res"), y.ptr());
	EXPECT_EQ(utf8(x->get_name()), "");
	EXPECT_EQ(utf8(x->get_path()), "res://p.res");

	// x still names the path: its move erases the entry, which is y's.
	x->set_path("res://moved.res");
	EXPECT_FALSE(ResourceCache::has("res://p.res"));
	EXPECT_EQ(utf8(y->get_path()), "res://p.res");
	EXPECT_EQ(ResourceCache::get("res://moved.res"), x.ptr());
	// And so does its death.
	Ref<Resource> z;
	z.instance();
	z->set_path("res://z.res");
	y->call("take_over_path", "res://z.res");
	EXPECT_EQ(ResourceCache::get("res://z.res"), y.ptr());
	z.unref();
	EXPECT_FALSE(ResourceCache::has("res://z.res"));
	EXPECT_EQ(utf8(y->get_path()), "res://z.res");
	x.unref();
	EXPECT_FALSE(ResourceCache::has("res://moved.res"));

	y.unref();
	EXPECT_FALSE(ResourceCache::has("res://z.res"));
}

TEST_F(ResourceTest, CachedResourcesAreListedWithReferences) {
	Ref<Resource> a;
	a.instance();
	a->set_path("res://listed.res");
	List<Ref<Resource>> cached;
	ResourceCache::get_cached_resources(&cached);
	bool found = false;
	for (List<Ref<Resource>>::Element *E = cached.front(); E; E = E->next()) {
		found = found || E->get() == a;
	}
	EXPECT_TRUE(found);
	EXPECT_EQ(a->reference_get_count(), 2);
}

// Owners and notifications.

TEST_F(ResourceTest, OwnersAreToldOfChangesAndStaleOwnersReported) {
	Ref<Resource> r;
	r.instance();
	ResourceOwner *first = memnew(ResourceOwner);
	ResourceOwner *middle = memnew(ResourceOwner);
	ResourceOwner *last = memnew(ResourceOwner);
	r->register_owner(first);
	r->register_owner(middle);
	r->register_owner(last);
	memdelete(middle);

	EXPECT_REPORT(r->notify_change_to_owners(), "Condition ' !obj ' is true. Continuing..:");
	EXPECT_EQ(first->changes, 1);
	EXPECT_EQ(last->changes, 1);

	r->unregister_owner(first);
	r->unregister_owner(last);
	// The stale id stays until it is unregistered: the destructor warns.
	EXPECT_REPORT(r.unref(), "Resource is still owned");
	memdelete(first);
	memdelete(last);
}

TEST_F(ResourceTest, RegisteringTwiceNeedsOneUnregistering) {
	Ref<Resource> r;
	r.instance();
	ResourceOwner *owner = memnew(ResourceOwner);
	r->register_owner(owner);
	r->register_owner(owner);
	r->unregister_owner(owner);
	EXPECT_NO_REPORT(r.unref());
	memdelete(owner);
}

// Owners are told up their ids whatever order they came in, each once, while
// the one told frees, unregisters or registers owners: as the handlers of a
// level's shape nodes may. Six owners registered shuffled, one object made
// before them and one after, neither registered at first.
TEST_F(ResourceTest, OwnersAreToldUpTheirIdsWhileHandlersChangeThem) {
	const int EARLY = 6;
	const int LATE = 7;
	struct Case {
		const char *name;
		int actor;
		WalkingOwner::Deed deed;
		int subject;
		std::vector<int> told;
	};
	const Case cases[] = {
		{ "nothing done", 0, WalkingOwner::NOTHING, 0, { 0, 1, 2, 3, 4, 5 } },
		{ "an owner frees itself", 2, WalkingOwner::FREES, 2, { 0, 1, 2, 3, 4, 5 } },
		{ "the first owner frees itself", 0, WalkingOwner::FREES, 0, { 0, 1, 2, 3, 4, 5 } },
		{ "an owner frees a later one", 1, WalkingOwner::FREES, 4, { 0, 1, 2, 3, 5 } },
		{ "an owner frees the last one", 3, WalkingOwner::FREES, 5, { 0, 1, 2, 3, 4 } },
		{ "an owner frees an earlier one", 3, WalkingOwner::FREES, 0, { 0, 1, 2, 3, 4, 5 } },
		{ "an owner unregisters a later one", 1, WalkingOwner::UNREGISTERS, 3, { 0, 1, 2, 4, 5 } },
		{ "an owner registers a newer object", 2, WalkingOwner::REGISTERS, LATE, { 0, 1, 2, 3, 4, 5, LATE } },
		{ "the last owner registers a newer object", 5, WalkingOwner::REGISTERS, LATE, { 0, 1, 2, 3, 4, 5, LATE } },
		{ "an owner registers an older object", 2, WalkingOwner::REGISTERS, EARLY, { 0, 1, 2, 3, 4, 5 } },
		{ "an owner registers itself again", 2, WalkingOwner::REGISTERS, 2, { 0, 1, 2, 3, 4, 5 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<Resource> r;
		r.instance();
		std::vector<int> told;
		WalkingOwner *early = memnew(WalkingOwner);
		std::vector<WalkingOwner *> owners;
		for (int i = 0; i < 6; i++) {
			owners.push_back(memnew(WalkingOwner));
		}
		WalkingOwner *late = memnew(WalkingOwner);
		owners.push_back(early);
		owners.push_back(late);
		for (int i = 0; i < int(owners.size()); i++) {
			owners[i]->index = i;
			owners[i]->told = &told;
			owners[i]->resource = r.ptr();
		}
		for (int i : { 3, 0, 5, 1, 4, 2 }) {
			r->register_owner(owners[i]);
		}
		owners[c.actor]->deed = c.deed;
		owners[c.actor]->subject = owners[c.subject];
		const WalkingOwner *freed = c.deed == WalkingOwner::FREES ? owners[c.subject] : nullptr;

		EXPECT_NO_REPORT(r->notify_change_to_owners());
		EXPECT_EQ(told, c.told);

		for (WalkingOwner *owner : owners) {
			if (owner != freed) {
				memdelete(owner);
			}
		}
		// Every owner left as it went: nothing stale remains.
		EXPECT_NO_REPORT(r.unref());
	}
}

// Many owners, many leaving from the front, the middle and the back between
// changes: the rest are told in the order they were made, once each.
TEST_F(ResourceTest, OwnersLeftAfterManyRemovalsAreToldInTheOrderMade) {
	Ref<Resource> r;
	r.instance();
	std::vector<int> told;
	std::vector<WalkingOwner *> owners;
	for (int i = 0; i < 500; i++) {
		WalkingOwner *owner = memnew(WalkingOwner);
		owner->index = i;
		owner->told = &told;
		owners.push_back(owner);
	}
	// Registered back to front, then in steps: the table sees no order.
	for (int i = 499; i >= 0; i -= 2) {
		r->register_owner(owners[i]);
	}
	for (int i = 0; i < 500; i += 2) {
		r->register_owner(owners[i]);
	}
	std::vector<bool> registered(500, true);
	const int leaving[] = { 0, 1, 2, 250, 251, 499, 498, 100, 377, 3, 497, 249 };
	for (int round = 0; round < 3; round++) {
		for (int i = round * 4; i < round * 4 + 4; i++) {
			r->unregister_owner(owners[leaving[i]]);
			registered[leaving[i]] = false;
		}
		told.clear();
		r->notify_change_to_owners();
		std::vector<int> want;
		for (int i = 0; i < 500; i++) {
			if (registered[i]) {
				want.push_back(i);
			}
		}
		EXPECT_EQ(told, want) << "round " << round;
	}
	for (int i = 0; i < 500; i++) {
		if (registered[i]) {
			r->unregister_owner(owners[i]);
		}
		memdelete(owners[i]);
	}
	EXPECT_NO_REPORT(r.unref());
}

TEST_F(ResourceTest, ChangedIsASignal) {
	Ref<Resource> r;
	r.instance();
	ResourceOwner *listener = memnew(ResourceOwner);
	ASSERT_EQ(r->connect("changed", listener, "resource_changed", varray(Variant())), OK);
	r->emit_changed();
	EXPECT_EQ(listener->changes, 1);
	memdelete(listener);
}

TEST_F(ResourceTest, TranslationRemappedMarkLinksOnceAndLeavesWithTheResource) {
	Ref<Resource> r;
	r.instance();
	r->set_as_translation_remapped(true);
	r->set_as_translation_remapped(true);
	EXPECT_TRUE(r->is_translation_remapped());
	r->set_as_translation_remapped(false);
	EXPECT_FALSE(r->is_translation_remapped());
	r->set_as_translation_remapped(true);
	r.unref();
}

TEST_F(ResourceTest, StoredPropertiesAreTheNameAndTheLocalFlag) {
	Ref<Resource> r;
	r.instance();
	List<PropertyInfo> plist;
	r->get_property_list(&plist);
	std::vector<std::string> entries;
	bool in_resource = false;
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (E->get().name == "Resource" && E->get().usage == PROPERTY_USAGE_CATEGORY) {
			in_resource = true;
		} else if (in_resource && E->get().usage & PROPERTY_USAGE_CATEGORY) {
			in_resource = false;
		}
		if (in_resource && !(E->get().usage & (PROPERTY_USAGE_CATEGORY | PROPERTY_USAGE_GROUP))) {
			entries.push_back(utf8(E->get().name) + ":" + std::to_string(E->get().usage));
		}
	}
	// The object's own "script" entry follows the class chain's.
	ASSERT_GE(entries.size(), 3u);
	entries.resize(3);
	EXPECT_EQ(entries, (std::vector<std::string>{ "resource_local_to_scene:7", "resource_path:2", "resource_name:7" }));
}

// Duplication.

TEST_F(ResourceTest, ShallowDuplicateSharesSubResourcesButCopiesContainers) {
	Ref<Holder> src = make_holder(5);
	Ref<Holder> inner = make_holder(1);
	Ref<Holder> always = make_holder(2);
	Array items;
	items.push_back(inner);
	src->set_sub(inner);
	src->set_always(always);
	src->set_items(items);
	src->set_name("named");
	src->set_path("res://dup_src.res");

	Ref<Holder> copy = src->duplicate();
	ASSERT_TRUE(copy.is_valid());
	EXPECT_EQ(copy->get_number(), 5);
	EXPECT_EQ(utf8(copy->get_name()), "named");
	EXPECT_EQ(utf8(copy->get_path()), "");
	EXPECT_EQ(copy->get_sub(), Ref<Resource>(inner));
	EXPECT_NE(copy->get_always(), Ref<Resource>(always));
	EXPECT_EQ(Ref<Holder>(copy->get_always())->get_number(), 2);
	EXPECT_FALSE(copy->get_items() == src->get_items());
	EXPECT_EQ(Ref<Resource>(copy->get_items()[0]), Ref<Resource>(inner));
}

TEST_F(ResourceTest, DeepDuplicateCopiesSubResourcesAndKeepsNullDefaults) {
	Ref<Holder> src = make_holder(5);
	src->set_sub(make_holder(7));
	Ref<Holder> copy = src->call("duplicate", true);
	ASSERT_TRUE(copy.is_valid());
	EXPECT_NE(copy->get_sub(), src->get_sub());
	// Scripts call it without the flag: a shallow copy.
	Ref<Holder> shallow = src->call("duplicate");
	ASSERT_TRUE(shallow.is_valid());
	EXPECT_EQ(shallow->get_sub(), src->get_sub());
	EXPECT_EQ(Ref<Holder>(copy->get_sub())->get_number(), 7);
	EXPECT_TRUE(copy->get_always().is_null());
}

TEST_F(ResourceTest, DeepDuplicateOfACycleIsReportedNotRecursed) {
	Ref<Holder> a = make_holder(1);
	Ref<Holder> b = make_holder(2);
	a->set_sub(b);
	b->set_sub(a);

	Ref<Holder> copy;
	EXPECT_REPORT(copy = a->duplicate(true), "Resource reachable from itself through its sub-resources: not duplicated again: Holder");
	ASSERT_TRUE(copy.is_valid());
	Ref<Holder> copy_b = copy->get_sub();
	ASSERT_TRUE(copy_b.is_valid());
	EXPECT_EQ(copy_b->get_number(), 2);
	EXPECT_TRUE(copy_b->get_sub().is_null());
	b->set_sub(Ref<Resource>());
}

TEST_F(ResourceTest, LocalSceneCopiesFollowTheRemapCache) {
	Ref<Holder> inner = make_holder(1);
	inner->set_local_to_scene(true);
	Ref<Holder> shared = make_holder(3);
	Ref<Holder> outer = make_holder(2);
	outer->set_local_to_scene(true);
	outer->set_sub(inner);
	outer->set_always(shared);

	Node *scene = reinterpret_cast<Node *>(0x1000);
	Map<Ref<Resource>, Ref<Resource>> cache;
	Ref<Holder> copy = outer->duplicate_for_local_scene(scene, cache);
	ASSERT_TRUE(copy.is_valid());
	EXPECT_EQ(copy->get_local_scene(), scene);
	// Only the local inner resource is copied, and entered in the cache.
	ASSERT_TRUE(cache.has(inner));
	EXPECT_EQ(copy->get_sub(), cache[inner]);
	EXPECT_NE(copy->get_sub(), Ref<Resource>(inner));
	EXPECT_EQ(copy->get_always(), Ref<Resource>(shared));

	// A second copy with the same cache reuses the inner copy.
	Ref<Holder> again = outer->duplicate_for_local_scene(scene, cache);
	EXPECT_EQ(again->get_sub(), copy->get_sub());
	// Another instance with its own cache gets its own.
	Map<Ref<Resource>, Ref<Resource>> other_cache;
	Ref<Holder> other = outer->duplicate_for_local_scene(scene, other_cache);
	EXPECT_NE(other->get_sub(), copy->get_sub());

	Map<Ref<Resource>, Ref<Resource>> configure_cache;
	outer->configure_for_local_scene(scene, configure_cache);
	EXPECT_EQ(outer->get_local_scene(), scene);
	EXPECT_EQ(inner->get_local_scene(), scene);
	EXPECT_EQ(configure_cache[inner], Ref<Resource>(inner));
	EXPECT_FALSE(configure_cache.has(shared));
}

TEST_F(ResourceTest, SetupLocalToSceneCallsTheScript) {
	Ref<FunctionScript> script;
	script.instance();
	script->methods["_setup_local_to_scene"] = [](const std::vector<Variant> &) { return Variant(); };
	Ref<Resource> r;
	r.instance();
	r->set_script(script.get_ref_ptr());
	r->setup_local_to_scene();
	EXPECT_EQ(script->calls, (std::vector<std::string>{ "_setup_local_to_scene:0" }));
	r->set_script(RefPtr());
}

namespace {

// Gives a Holder whose number is the number of loads so far.
class HolderFormat : public ResourceFormatLoader {
	TDCLASS(HolderFormat, ResourceFormatLoader);

public:
	int loads = 0;
	std::vector<std::string> hints;

	Ref<Resource> load(const String &p_path, const String &p_original_path, Error *r_error) override {
		Ref<Holder> h = make_holder(++loads);
		h->set_name("from file");
		return h;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("holder"); }
	void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const override {
		const_cast<HolderFormat *>(this)->hints.push_back(utf8(p_type));
		get_recognized_extensions(p_extensions);
	}
};

} // namespace

TEST_F(ResourceTest, ReloadFromFileRefreshesInPlace) {
	Ref<HolderFormat> format;
	format.instance();
	ResourceLoader::add_resource_format_loader(format, true);

	Ref<Holder> h = ResourceLoader::load("res://r.holder");
	ASSERT_TRUE(h.is_valid());
	EXPECT_EQ(h->get_number(), 1);
	h->set_number(50);
	h->set_name("renamed");

	h->reload_from_file();
	EXPECT_EQ(h->get_number(), 2);
	EXPECT_EQ(utf8(h->get_name()), "from file");
	EXPECT_EQ(utf8(h->get_path()), "res://r.holder");
	EXPECT_EQ(ResourceCache::get("res://r.holder"), h.ptr());
	EXPECT_EQ(format->hints, (std::vector<std::string>{ "Holder" }));

	// Only whole files under res:// reload.
	h->set_path("res://r.holder::1");
	h->reload_from_file();
	EXPECT_EQ(format->loads, 2);

	ResourceLoader::remove_resource_format_loader(format);
}

TEST_F(ResourceTest, ThreadsNamingAndDroppingResourcesKeepTheCacheWhole) {
	struct Worker {
		int index = 0;
		static void run(void *p_ud) {
			Worker *w = static_cast<Worker *>(p_ud);
			for (int i = 0; i < 200; i++) {
				Ref<Resource> r;
				r.instance();
				r->set_path("res://thread_" + itos(w->index) + "_" + itos(i % 7) + ".res");
				r->set_path("res://thread_" + itos(w->index) + "_moved.res");
				ResourceCache::get_cached_resource_count();
			}
		}
	};
	const int before = ResourceCache::get_cached_resource_count();
	Worker workers[4];
	Thread *threads[4];
	for (int i = 0; i < 4; i++) {
		workers[i].index = i;
		threads[i] = Thread::create(Worker::run, &workers[i]);
		ASSERT_NE(threads[i], nullptr);
	}
	for (int i = 0; i < 4; i++) {
		WITHIN_DEADLINE(Thread::wait_to_finish(threads[i]));
		memdelete(threads[i]);
	}
	EXPECT_EQ(ResourceCache::get_cached_resource_count(), before);
}
