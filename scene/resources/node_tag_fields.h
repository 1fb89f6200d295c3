#pragma once

#include "core/hash_map.h"
#include "core/node_path.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/variant_parser.h"
#include "core/vector.h"

class SceneState;

// The fields of a text scene's node tags, taken as each tag is read (see
// VariantParser::FieldSink) instead of from a map made per tag. A scene
// repeats a few texts over and over: the same types, the same parents, the
// names of siblings in every branch. Each text becomes its name or path once
// per file, from a cache keyed by the text, rather than once per tag through
// a string, a look-up in the global name table and a path parse.
//
// The values are those the loader's reading of a whole tag gives: a name or
// type converts as a StringName, a parent as a NodePath with a period put in
// front, an owner as a NodePath; a field given twice keeps its last value.
// One file's loader owns one, on its thread.
//
// It also puts the names and paths of the node section into the scene's
// tables, each distinct one once, as the binary file holds them: a scene
// repeats a few, and each table entry is a counted copy to make and later
// to release. Everything reads the tables by index, so a shared entry reads
// as its own would. One scene's reading uses one.
class NodeTagFields : public VariantParser::FieldSink {
public:
	enum Field {
		FIELD_NAME,
		FIELD_PARENT,
		FIELD_TYPE,
		FIELD_INSTANCE,
		FIELD_INSTANCE_PLACEHOLDER,
		FIELD_OWNER,
		FIELD_INDEX,
		FIELD_GROUPS,
		FIELD_MAX
	};

	const String &get_tag_name() const override { return tag_name; }
	void begin_tag() override;
	int get_slot(const CharType *p_name, int p_length) const override;
	void take_text(int p_slot, const CharType *p_text, int p_length) override;
	void take_value(int p_slot, const Variant &p_value) override;

	// Takes the fields of a node tag read whole, as the first one of a
	// scene is.
	void take_tag(const VariantParser::Tag &p_tag);

	bool has(Field p_field) const { return slots[p_field].given; }
	// The field as read (fields other than the four below).
	const Variant &get_value(Field p_field) const { return slots[p_field].value; }
	// The converted fields, valid until the next call: FIELD_NAME and
	// FIELD_TYPE, FIELD_PARENT with the period in front, and FIELD_OWNER.
	const StringName &get_string_name(Field p_field);
	const NodePath &get_parent();
	const NodePath &get_owner();

	// The index in p_state's names (FIELD_NAME, FIELD_TYPE) or node paths
	// (FIELD_PARENT, FIELD_OWNER) of the converted field, added there on the
	// first sight of its value.
	int add_to_state(Field p_field, SceneState *p_state);
	// The index of any other name of the node section (a group, a property)
	// in p_state's names, added likewise.
	int add_name_to_state(const StringName &p_name, SceneState *p_state);

	NodeTagFields();

private:
	// A field's value: the name or path it converts to, kept in a cache, or
	// the value as read, converted when asked for.
	struct Slot {
		bool given = false;
		// The place of the converted value in its cache; -1: see value.
		int cached = -1;
		// The place the field's text had in the tag before: siblings follow
		// each other with the same parent and most often the same type.
		int last_cached = -1;
		Variant value;
	};

	// Texts and what they became. The values stay where they were put (a
	// slot refers to one by its place), the table of places is probed
	// linearly. It stops taking new texts at MAX_ENTRIES: past that a text is
	// converted afresh where it is used.
	template <class T>
	class TextCache {
	public:
		// The place of the value made from p_text, made by p_make on the
		// first sight of the text; -1 when it is not kept.
		template <class F>
		int find_or_add(const CharType *p_text, int p_length, F p_make);
		const T &get(int p_place) const { return values[p_place]; }
		// Whether the text kept at p_place is p_text.
		bool has_text(int p_place, const CharType *p_text, int p_length) const;

	private:
		// Far more different names and paths than a hand-made scene holds;
		// bounds the cache of a generated one.
		enum {
			MAX_ENTRIES = 4096,
			MIN_CAPACITY = 64
		};
		struct Bucket {
			uint32_t hash = 0;
			// The place in texts and values, -1 for an empty bucket.
			int place = -1;
			int length = 0;
		};
		Vector<Bucket> buckets;
		Vector<String> texts;
		Vector<T> values;

		bool _grow();
	};

	// The field names, as 8-bit text for a look-up without strings.
	struct FieldName {
		const char *text;
		int length;
	};
	static const FieldName field_names[FIELD_MAX];

	// Where a value that has no place in a cache is converted.
	StringName converted_name;
	NodePath converted_path;

	String tag_name;
	Slot slots[FIELD_MAX];
	TextCache<StringName> names;
	TextCache<NodePath> parents;
	TextCache<NodePath> owners;

	// The table index of each value added, by value, and by its place in a
	// cache (-1: not added yet), which finds it without a hash.
	HashMap<StringName, int> name_indices;
	HashMap<NodePath, int> path_indices;
	Vector<int> name_index_of_place;
	Vector<int> parent_index_of_place;
	Vector<int> owner_index_of_place;
};
