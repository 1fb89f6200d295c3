#pragma once

#include "core/hash_map.h"
#include "core/map.h"
#include "core/script_language.h"
#include "core/string_name.h"
#include "core/variant.h"
#include "core/vector.h"

// The ROVozazu language: its table of global names (engine constants, PI and
// the like, every engine class as a native-class value, engine singletons,
// autoloads) that scripts and the parser resolve names against.
class ROVozazuLanguage : public ScriptLanguage {
	static ROVozazuLanguage *singleton;

	HashMap<StringName, int> globals;
	Vector<Variant> global_array;
	Map<StringName, Variant> named_globals;

	int _add_global(const StringName &p_name, const Variant &p_value);

public:
	static ROVozazuLanguage *get_singleton() { return singleton; }

	const HashMap<StringName, int> &get_global_map() const { return globals; }
	const Vector<Variant> &get_global_array() const { return global_array; }
	const Map<StringName, Variant> &get_named_globals_map() const { return named_globals; }
	// The value of a global name, if there is one.
	bool get_global(const StringName &p_name, Variant &r_value) const;

	void add_global_constant(const StringName &p_variable, const Variant &p_value) override;
	void add_named_global_constant(const StringName &p_name, const Variant &p_value);
	void remove_named_global_constant(const StringName &p_name);

	void init() override;
	void finish() override;

	ROVozazuLanguage();
	~ROVozazuLanguage() override;
};
