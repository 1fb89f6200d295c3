#pragma once

#include "core/hashfuncs.h"
#include "core/key_table.h"
#include "core/map.h"
#include "core/reference.h"
#include "core/rid.h"
#include "core/self_list.h"

class Node;

// Reference-counted data object, the base of everything stored on disk. A
// resource's path (empty, a file path, or a file path followed by "::" and
// a sub-resource index) is its identity in the running process and its key
// in the ResourceCache. Its stored state is the set of its properties with
// storage usage; copying and reloading walk those properties by name.
class Resource : public Reference {
	TDCLASS(Resource, Reference);

	struct OwnerIdHasher {
		static uint32_t hash(ObjectID p_id) { return hash_one_uint64(p_id); }
	};
	// Objects told by notify_change_to_owners, by instance id; ids whose
	// object is gone stay until unregistered. A table, as a level's shape
	// nodes (thousands on one shared shape) come and go one by one.
	KeyTable<ObjectID, bool, Comparator<ObjectID>, OwnerIdHasher> owners;
	// Counts registrations, so that a walk over the owners sees those made
	// by the owners it tells.
	uint32_t owner_registrations = 0;
	String name;
	String path_cache;
	// Index among the sub-resources of its file; the file formats keep it,
	// nothing here interprets it.
	int subindex = 0;

	bool local_to_scene = false;
	// The scene root this copy belongs to, not owned, and its id: the
	// resource may outlive the scene (a script keeps it), and a freed root
	// must read as none, never as whatever took its address.
	Node *local_scene = nullptr;
	ObjectID local_scene_id = 0;
	void _set_local_scene(Node *p_scene);

	// Membership in ResourceLoader::remapped_list, under the cache's lock.
	SelfList<Resource> remap_link;

	void _set_path(const String &p_path);
	void _take_over_path(const String &p_path);
	// Leaves the former path and claims p_path (ResourceCache::_claim);
	// false, with the counted holder in r_holder where handles hold it,
	// when a live other keeps it.
	bool _change_path(const String &p_path, bool p_take_over, Ref<Resource> &r_holder);
	Object *_get_local_scene_object() const;

protected:
	static void _bind_methods();

	// Called at the end of every set_path that changed the path.
	virtual void _resource_path_changed() {}
	// For what a class keeps beside the resource's path (a scene's state, a
	// server texture's name): the path the resource has, called once the
	// cache has decided each change, with the path asked for or, where
	// another live resource keeps that, none. Never before the claim, so
	// that a copy left uncached names no path it does not hold.
	virtual void _apply_path(const String &p_path) {}

public:
	// Every resource class saves to files of the extension "res" unless it
	// registers its own.
	static void register_custom_data_to_otdb();

	virtual String get_base_extension() const { return "res"; }
	virtual bool _use_builtin_script() const { return true; }
	virtual bool editor_can_reload_from_file() { return true; }
	// Refreshes the stored properties in place from the resource's file.
	virtual void reload_from_file();

	void set_name(const String &p_name) { name = p_name; }
	String get_name() const { return name; }

	// Moves the resource's cache entry to the new path. Without take-over, a
	// path that another live resource holds is refused with a report, and
	// the resource is left without a path. With take-over, the entry changes
	// hands and the old holder's name is cleared; it keeps its path string.
	// Classes add to it through _apply_path, not by overriding it.
	virtual void set_path(const String &p_path, bool p_take_over = false);
	// set_path without take-over for a load's result: when another live
	// resource holds the path (another copy of the same file, read beside
	// this one: a step-wise load, a read that could not wait its turn) this
	// one stays without a path and that one is given back, with no report.
	// Null when this one took it, or when the holder is one no handle has
	// taken yet. Every loader sets its resources' paths through it. The
	// same claim as set_path's, decided in one step (_change_path).
	Ref<Resource> _set_path_or_holder(const String &p_path);
	String get_path() const { return path_cache; }

	void set_subindex(int p_subindex) { subindex = p_subindex; }
	int get_subindex() const { return subindex; }

	void set_local_to_scene(bool p_enable) { local_to_scene = p_enable; }
	bool is_local_to_scene() const { return local_to_scene; }
	// The scene root while it lives, else null.
	Node *get_local_scene() const;

	// A new resource of the same class with the stored properties copied.
	// Containers are copied (deeply with p_subresources); sub-resources are
	// shared unless p_subresources is set or the property always duplicates.
	virtual Ref<Resource> duplicate(bool p_subresources = false) const;
	// The copy that one scene instance gets: sub-resources marked local to
	// the scene are copied once per remap cache, others are shared.
	Ref<Resource> duplicate_for_local_scene(Node *p_for_scene, Map<Ref<Resource>, Ref<Resource>> &remap_cache);
	// Marks this resource and its local sub-resources as the scene's own
	// without copying anything.
	void configure_for_local_scene(Node *p_for_scene, Map<Ref<Resource>, Ref<Resource>> &remap_cache);
	// Lets a scene-local copy finish its set-up once the scene exists.
	virtual void setup_local_to_scene();

	void emit_changed();
	void register_owner(Object *p_owner);
	void unregister_owner(Object *p_owner);
	// Calls "resource_changed" on every registered owner still alive.
	void notify_change_to_owners();

	void set_as_translation_remapped(bool p_remapped);
	bool is_translation_remapped() const { return remap_link.in_list(); }

	virtual RID get_rid() const { return RID(); }

	// A loader's check of a resource given to a property of p_class: empty
	// when it fits (or the property names no class of resource), else the
	// text of the misfit for a report, as in "takes a resource of type
	// AudioStream, not Environment "res://sky.tres"". The setter would take
	// such a value as none at all, silently.
	static String describe_misfit(const StringName &p_class, const StringName &p_property, const Variant &p_value);

	// A value a property takes that names nothing the object has (a uniform
	// its shader lacks, a bus the layout lacks): the text of the mistake and
	// of what comes of the value, as in "names no bus of the layout; the
	// sound plays on "Master"", or empty. The loaders report it with the
	// place the value was given. A class that can tell adds its check once,
	// as it registers; the check meets objects of that class and below.
	typedef String (*NamedValueCheck)(const Object *p_object, const StringName &p_property, const Variant &p_value);
	static void add_named_value_check(const StringName &p_class, NamedValueCheck p_check);
	static String describe_unnamed_value(const Object *p_object, const StringName &p_property, const Variant &p_value);

	Resource();
	~Resource();
};

typedef Ref<Resource> RES;
