// Copying a resource's stored state: duplicates, scene-local copies and
// reloading in place. Everything goes through the class's registered
// properties, so resource classes need no copying code of their own.

#include "core/resource.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"

namespace {

// The resources whose copy is being made on this thread, per operation. The
// walks recurse into a sub-resource before the entry that would stop a
// second visit exists, so a resource reachable from itself would recurse
// without end; meeting one that is already being walked ends that branch
// with a report instead.
enum WalkKind {
	WALK_DUPLICATE,
	WALK_LOCAL_COPY,
	WALK_LOCAL_CONFIGURE,
	WALK_MAX
};

// One set per kind, made by the first guard of a walk and freed by the last. The kinds are kept
// apart, so a duplicate() started during a scene-local copy may visit a resource that copy is
// still walking.
thread_local Set<const Resource *> *walking[WALK_MAX] = {};

// Keeps a resource in its kind's set for as long as the guard lives, so the set names just the
// resources on the current path of the recursion. A sub-resource shared by two branches is
// therefore no cycle: with A holding B and C, and C holding B, B has left the set before C reaches
// it.
class WalkGuard {
	WalkKind kind;
	const Resource *resource;
	bool entered = false;

public:
	WalkGuard(WalkKind p_kind, const Resource *p_resource)
	    : kind(p_kind), resource(p_resource) {
		if (!walking[kind]) {
			walking[kind] = memnew(Set<const Resource *>);
		}
		if (walking[kind]->has(resource)) {
			return;
		}
		walking[kind]->insert(resource);
		entered = true;
	}

	// False when the resource is already being walked: a cycle.
	bool entered_once() const { return entered; }

	~WalkGuard() {
		// A refused guard must leave the entry alone: it belongs to the outer guard, whose walk
		// still goes on.
		if (!entered) {
			return;
		}
		walking[kind]->erase(resource);
		if (walking[kind]->empty()) {
			memdelete(walking[kind]);
			walking[kind] = nullptr;
		}
	}
};

// Null when the class can't be instanced or gives something other than a Resource, which is freed
// here. The result has no handle yet, so the caller must put it in a Ref.
Resource *create_same_class(const Resource *p_source) {
	Object *obj = ClassDB::instance(p_source->get_class_name());
	Resource *r = Object::cast_to<Resource>(obj);
	if (obj && !r) {
		memdelete(obj);
	}
	return r;
}

Resource *local_sub_resource(const Variant &p_value) {
	if (p_value.get_type() != Variant::OBJECT) {
		return nullptr;
	}
	Resource *sr = Object::cast_to<Resource>(static_cast<Object *>(p_value));
	return (sr && sr->is_local_to_scene()) ? sr : nullptr;
}

} // namespace

Ref<Resource> Resource::duplicate(bool p_subresources) const {
	WalkGuard guard(WALK_DUPLICATE, this);
	if (!guard.entered_once()) {
		REPORT_ERROR("Resource reachable from itself through its sub-resources: not duplicated again: " + get_class());
		return Ref<Resource>();
	}

	List<PropertyInfo> plist;
	get_property_list(&plist);

	Resource *r = create_same_class(this);
	FAIL_IF_V(!r, Ref<Resource>());
	// Held before any setter runs: a setter that took a handle on r and dropped it would otherwise
	// destroy r in mid-copy.
	Ref<Resource> copy(r);

	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (!(pi.usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		Variant p = get(pi.name);

		if (p.get_type() == Variant::DICTIONARY) {
			r->set(pi.name, static_cast<Dictionary>(p).duplicate(p_subresources));
		} else if (p.get_type() == Variant::ARRAY) {
			r->set(pi.name, static_cast<Array>(p).duplicate(p_subresources));
		} else if (p.get_type() == Variant::OBJECT && (p_subresources || (pi.usage & PROPERTY_USAGE_ALWAYS_DUPLICATE))) {
			Resource *sr = Object::cast_to<Resource>(static_cast<Object *>(p));
			if (sr) {
				// No earlier copy is remembered here, so a sub-resource named by two properties is
				// copied twice. One that closes a cycle comes back null, and null is what the
				// property is set to.
				r->set(pi.name, sr->duplicate(p_subresources));
			}
		} else {
			r->set(pi.name, p);
		}
	}

	return copy;
}

// remap_cache maps each local source to its copy and is shared through the recursion, so two
// properties naming one material get the same new material. This resource's own copy is not
// entered here; that is left to the caller, as the loop below does for its sub-resources.
Ref<Resource> Resource::duplicate_for_local_scene(Node *p_for_scene, Map<Ref<Resource>, Ref<Resource>> &remap_cache) {
	WalkGuard guard(WALK_LOCAL_COPY, this);
	if (!guard.entered_once()) {
		REPORT_ERROR("Resource reachable from itself through its local sub-resources: not copied again: " + get_class());
		return Ref<Resource>();
	}

	List<PropertyInfo> plist;
	get_property_list(&plist);

	Resource *r = create_same_class(this);
	FAIL_IF_V(!r, Ref<Resource>());
	Ref<Resource> copy(r);

	// Before the properties are copied, so that a setter asking get_local_scene() already finds
	// the root.
	r->_set_local_scene(p_for_scene);

	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (!(pi.usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		Variant p = get(pi.name);

		Resource *sr = local_sub_resource(p);
		if (sr) {
			Ref<Resource> source(sr);
			if (remap_cache.has(source)) {
				p = remap_cache[source];
			} else {
				Ref<Resource> dupe = sr->duplicate_for_local_scene(p_for_scene, remap_cache);
				p = dupe;
				// A null result is entered too: later properties naming that source get null
				// without another try.
				remap_cache[source] = dupe;
			}
		}

		r->set(pi.name, p);
	}

	return copy;
}

void Resource::configure_for_local_scene(Node *p_for_scene, Map<Ref<Resource>, Ref<Resource>> &remap_cache) {
	WalkGuard guard(WALK_LOCAL_CONFIGURE, this);
	if (!guard.entered_once()) {
		REPORT_ERROR("Resource reachable from itself through its local sub-resources: not configured again: " + get_class());
		return;
	}

	List<PropertyInfo> plist;
	get_property_list(&plist);

	_set_local_scene(p_for_scene);

	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (!(pi.usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		Resource *sr = local_sub_resource(get(pi.name));
		if (!sr) {
			continue;
		}
		Ref<Resource> source(sr);
		if (!remap_cache.has(source)) {
			sr->configure_for_local_scene(p_for_scene, remap_cache);
			// Mapped to itself, which marks it as done and makes a later
			// duplicate_for_local_scene() with the same cache use the original.
			remap_cache[source] = source;
		}
	}
}

void Resource::reload_from_file() {
	const String path = get_path();
	if (!path.begins_with("res://") || path.find("::") != -1) {
		return;
	}

	Ref<Resource> fresh = ResourceLoader::load(ResourceLoader::path_remap(path), get_class(), true);
	// A failed load changes nothing, as no property has been set yet.
	if (fresh.is_null()) {
		return;
	}

	List<PropertyInfo> plist;
	fresh->get_property_list(&plist);
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		// The path is this resource's key in the cache; setting it from the fresh copy could move
		// or drop that entry.
		if (!(pi.usage & PROPERTY_USAGE_STORAGE) || pi.name == "resource_path") {
			continue;
		}
		set(pi.name, fresh->get(pi.name));
	}
}
