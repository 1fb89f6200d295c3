#pragma once

#include "core/map.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/set.h"
#include "modules/rovozazu/rovozazu_data_type.h"

class ROVozazu;
class ROVozazuFunction;
class ROVozazuNativeClass;

// Everything a call reads of one class: its base, functions, members,
// constants, signals and inner classes. A class publishes one set whole and
// never edits it: the compiler builds the next set aside and swaps it in
// one step (ROVozazu::_publish_tables), so a call on any thread reads one
// generation or the other, never a map being emptied and filled. The set
// let go of is retired with the functions it names, and freed once every
// thread that had a call running then has left its outermost one
// (ROVozazuFunction::retire).
struct ROVozazuClassTables {
	struct MemberInfo {
		// The member's slot in an instance. A reload that keeps state gives
		// a name the slot it had, so that values stay with their names.
		int index = 0;
		StringName setter;
		StringName getter;
		int rpc_mode = 0;
		ROVozazuDataType data_type;
	};

	Ref<ROVozazuNativeClass> native;
	Ref<ROVozazu> base;
	ROVozazu *base_ptr = nullptr;

	Set<StringName> members;
	Map<StringName, Variant> constants;
	// The functions, owned by the set: retired with it.
	Map<StringName, ROVozazuFunction *> member_functions;
	Map<StringName, MemberInfo> member_indices;
	// The slots an instance needs: past the highest member index, which
	// is more than the members where a reload left a removed member's slot.
	int member_slot_count = 0;
	Map<StringName, Ref<ROVozazu>> subclasses;
	Map<StringName, Vector<StringName>> signals;
	Map<StringName, PropertyInfo> member_info;
	ROVozazuFunction *initializer = nullptr;
	// The functions the engine calls on every frame and every notification
	// of a scripted object, this class's own (not its bases'), kept with
	// member_functions by the compiler: such calls need no look-up by name.
	ROVozazuFunction *notification_function = nullptr;
	ROVozazuFunction *process_function = nullptr;
	ROVozazuFunction *physics_process_function = nullptr;
};
