#include "tools/class_reference/class_dump.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/engine.h"
#include "core/math/math_funcs.h"
#include "core/global_constants.h"
#include "core/method_bind.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "core/reference.h"
#include "core/script_language.h"
#include "core/variant_call.h"
#include "core/variant_parser.h"
#include "modules/rovozazu/rovozazu_functions.h"
#include "modules/rovozazu/rovozazu_tokenizer.h"
#include "scene/animation/root_motion_view.h"
#include "scene/gui/tree.h"
#include "scene/main/instance_placeholder.h"
#include "scene/main/scene_tree.h"
#include "scene/main/scene_tree_timer.h"
#include "servers/physics_2d_server.h"
#include "scene/gui/control_theme_reads.h"
#include "scene/resources/theme.h"
#include "scene/resources/visual_shader.h"
#include "servers/physics_server.h"

#include <algorithm>
#include <vector>

namespace {

// A value as a text resource writes it; an object other than null by its class.
String _value_text(const Variant &p_value) {
	if (p_value.get_type() == Variant::OBJECT) {
		Object *obj = p_value;
		if (obj) {
			return obj->get_class();
		}
		return "null";
	}
	// An RID writes no text of its own; its default is the empty handle.
	if (p_value.get_type() == Variant::_RID) {
		return "null";
	}
	String text;
	VariantWriter::write_to_string(p_value, text);
	return text;
}

std::vector<String> _sorted(const List<StringName> &p_names) {
	std::vector<String> names;
	for (const List<StringName>::Element *E = p_names.front(); E; E = E->next()) {
		names.push_back(E->get());
	}
	std::sort(names.begin(), names.end(), [](const String &a, const String &b) { return a < b; });
	return names;
}

Dictionary _property(const PropertyInfo &p_info) {
	Dictionary d;
	d["name"] = p_info.name;
	d["type"] = Variant::get_type_name(p_info.type);
	d["class_name"] = String(p_info.class_name);
	d["hint"] = int(p_info.hint);
	d["hint_string"] = p_info.hint_string;
	d["usage"] = int64_t(p_info.usage);
	return d;
}

Array _arguments(const List<PropertyInfo> &p_args) {
	Array args;
	for (const List<PropertyInfo>::Element *E = p_args.front(); E; E = E->next()) {
		args.push_back(_property(E->get()));
	}
	return args;
}

Array _methods(const StringName &p_class) {
	List<MethodInfo> list;
	ClassDB::get_method_list(p_class, &list, true);
	List<StringName> names;
	for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
		names.push_back(E->get().name);
	}
	Array methods;
	for (const String &name : _sorted(names)) {
		MethodBind *bind = ClassDB::get_method(p_class, name);
		if (!bind) {
			continue;
		}
		Dictionary m;
		m["name"] = name;
		m["argument_count"] = bind->get_argument_count();
		// The defaults of the last arguments, in argument order.
		Array defaults;
		const int first_default = bind->get_argument_count() - bind->get_default_argument_count();
		for (int i = MAX(first_default, 0); i < bind->get_argument_count(); i++) {
			defaults.push_back(_value_text(bind->get_default_argument(i)));
		}
		m["defaults"] = defaults;
		m["returns"] = bind->has_return();
		m["const"] = bind->is_const();
		m["vararg"] = bind->is_vararg();
		m["bound_on"] = String(bind->get_instance_class());
		methods.push_back(m);
	}
	return methods;
}

// The class's own properties, with the value a new object of the class holds
// when p_object is one.
Array _properties(const StringName &p_class, Object *p_object) {
	List<PropertyInfo> list;
	ClassDB::get_property_list(p_class, &list, true);
	Array properties;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		const PropertyInfo &info = E->get();
		// Groups head a listing; internal entries are the engine's own.
		if (info.usage & (PROPERTY_USAGE_GROUP | PROPERTY_USAGE_CATEGORY | PROPERTY_USAGE_INTERNAL)) {
			continue;
		}
		Dictionary p = _property(info);
		p["setter"] = String(ClassDB::get_property_setter(p_class, info.name));
		p["getter"] = String(ClassDB::get_property_getter(p_class, info.name));
		if (p_object) {
			const Variant value = p_object->get(info.name);
			p["default"] = _value_text(value);
			p["default_type"] = Variant::get_type_name(value.get_type());
		}
		properties.push_back(p);
	}
	return properties;
}

// What every property of the object, its class's own and inherited, holds:
// name -> {"text", "type"}. A derived class may start an inherited property
// otherwise than its base; the reference shows each class's own start.
Dictionary _values(const StringName &p_class, Object *p_object) {
	List<PropertyInfo> list;
	Dictionary values;
	if (!p_object) {
		return values;
	}
	ClassDB::get_property_list(p_class, &list, false);
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		const PropertyInfo &info = E->get();
		if (info.usage & (PROPERTY_USAGE_GROUP | PROPERTY_USAGE_CATEGORY | PROPERTY_USAGE_INTERNAL)) {
			continue;
		}
		const Variant value = p_object->get(info.name);
		Dictionary v;
		v["text"] = _value_text(value);
		v["type"] = Variant::get_type_name(value.get_type());
		values[info.name] = v;
	}
	return values;
}

Array _signals(const StringName &p_class) {
	List<MethodInfo> list;
	ClassDB::get_signal_list(p_class, &list, true);
	List<StringName> names;
	for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
		names.push_back(E->get().name);
	}
	Array signals;
	for (const String &name : _sorted(names)) {
		MethodInfo info;
		ClassDB::get_signal(p_class, name, &info);
		Dictionary s;
		s["name"] = name;
		s["arguments"] = _arguments(info.args);
		signals.push_back(s);
	}
	return signals;
}

Array _constants(const StringName &p_class) {
	List<String> list;
	ClassDB::get_integer_constant_list(p_class, &list, true);
	Array constants;
	for (const List<String>::Element *E = list.front(); E; E = E->next()) {
		Dictionary c;
		c["name"] = E->get();
		c["value"] = ClassDB::get_integer_constant(p_class, E->get());
		c["enum"] = String(ClassDB::get_integer_constant_enum(p_class, E->get(), true));
		constants.push_back(c);
	}
	return constants;
}

// A throwaway object of the class, to read its defaults; null for a class
// that cannot be made, or whose object would take over a live singleton.
Object *_throwaway(const StringName &p_class) {
	if (!ClassDB::can_instance(p_class) || !ClassDB::is_class_enabled(p_class) || ClassDB::is_singleton_class(p_class)) {
		return nullptr;
	}
	return ClassDB::instance(p_class);
}

// The classes a script never makes with new(): the engine hands them out
// (a tree's item, a body's state) or, for one off in games, the class is
// made directly. Each is read as the engine first hands it out, and the page
// says how (`made`).
struct HandedOut {
	const char *name;
	const char *made;
};

const HandedOut HANDED_OUT[] = {
	{ "TreeItem", "Tree.create_item()" },
	{ "SceneTreeTimer", "SceneTree.create_timer(1.0)" },
	{ "Physics2DDirectBodyState", "Physics2DServer.body_get_direct_state() of a new body in a space" },
	{ "PhysicsDirectBodyState", "PhysicsServer.body_get_direct_state() of a new body" },
	{ "RootMotionView", "RootMotionView, made though the class is off in games" },
	{ "InstancePlaceholder", "the scene loader, for an instance it keeps as a placeholder" },
	{ "VisualShaderNodeOutput", "VisualShader, as a shader's output node" },
};

// What an object the engine makes with memnew holds.
template <typename T>
Dictionary _values_of_new(const StringName &p_class) {
	T *object = memnew(T);
	const Dictionary values = _values(p_class, object);
	memdelete(object);
	return values;
}

// Reads what a handed-out object of the class holds into p_class's entry;
// false when the class is none of those.
bool _read_handed_out(const String &p_class, Dictionary &r_class) {
	const HandedOut *found = nullptr;
	for (const HandedOut &entry : HANDED_OUT) {
		if (p_class == entry.name) {
			found = &entry;
		}
	}
	if (!found) {
		return false;
	}
	const StringName name = p_class;
	Dictionary values;
	if (p_class == "TreeItem") {
		Tree *tree = memnew(Tree);
		values = _values(name, tree->create_item());
		memdelete(tree);
	} else if (p_class == "SceneTreeTimer") {
		SceneTree *tree = Object::cast_to<SceneTree>(OS::get_singleton()->get_main_loop());
		if (tree) {
			Ref<SceneTreeTimer> timer = tree->create_timer(1.0);
			values = _values(name, timer.ptr());
		}
		// Never fires: the dump runs no frame, and the tree goes at shutdown.
	} else if (p_class == "Physics2DDirectBodyState") {
		// The 2D server hands out the state of a body in a space only.
		Physics2DServer *server = Physics2DServer::get_singleton();
		const RID space = server->space_create();
		const RID body = server->body_create();
		server->body_set_space(body, space);
		values = _values(name, server->body_get_direct_state(body));
		server->free(body);
		server->free(space);
	} else if (p_class == "PhysicsDirectBodyState") {
		PhysicsServer *server = PhysicsServer::get_singleton();
		const RID body = server->body_create();
		values = _values(name, server->body_get_direct_state(body));
		server->free(body);
	} else if (p_class == "RootMotionView") {
		values = _values_of_new<RootMotionView>(name);
	} else if (p_class == "InstancePlaceholder") {
		values = _values_of_new<InstancePlaceholder>(name);
	} else {
		values = _values_of_new<VisualShaderNodeOutput>(name);
	}
	if (values.empty()) {
		return false;
	}
	r_class["values"] = values;
	r_class["values_from"] = found->made;
	return true;
}

Array _classes() {
	List<StringName> list;
	ClassDB::get_class_list(&list);
	List<Engine::Singleton> singletons;
	Engine::get_singleton()->get_singletons(&singletons);
	Array classes;
	for (const String &name : _sorted(list)) {
		Dictionary c;
		c["name"] = name;
		c["inherits"] = String(ClassDB::get_parent_class_nocheck(name));
		c["exposed"] = ClassDB::is_class_exposed(name);
		c["enabled"] = ClassDB::is_class_enabled(name);
		c["instanceable"] = ClassDB::can_instance(name);
		c["methods"] = _methods(name);
		// A singleton's class is read from the singleton itself.
		Object *object = _throwaway(name);
		Object *singleton = nullptr;
		for (const List<Engine::Singleton>::Element *E = singletons.front(); E && !object; E = E->next()) {
			if (E->get().ptr && E->get().ptr->get_class_name() == StringName(name)) {
				singleton = E->get().ptr;
				break;
			}
		}
		Object *read = object ? object : singleton;
		c["properties"] = _properties(name, read);
		if (read) {
			c["values"] = _values(name, read);
			c["values_from"] = object ? "instance" : "singleton";
		} else {
			_read_handed_out(name, c);
		}
		if (object) {
			memdelete(object);
		}
		c["signals"] = _signals(name);
		c["constants"] = _constants(name);
		classes.push_back(c);
	}
	return classes;
}

Array _singletons() {
	List<Engine::Singleton> list;
	Engine::get_singleton()->get_singletons(&list);
	Array singletons;
	for (const List<Engine::Singleton>::Element *E = list.front(); E; E = E->next()) {
		Dictionary s;
		s["name"] = String(E->get().name);
		s["class"] = E->get().ptr ? E->get().ptr->get_class() : String();
		singletons.push_back(s);
	}
	return singletons;
}

Array _global_constants() {
	Array constants;
	for (int i = 0; i < GlobalConstants::get_global_constant_count(); i++) {
		Dictionary c;
		c["name"] = GlobalConstants::get_global_constant_name(i);
		c["value"] = GlobalConstants::get_global_constant_value(i);
		constants.push_back(c);
	}
	return constants;
}

// The value an operator is tried on: a type's empty value, numbers 1 so that
// division and remainder are defined.
Variant _sample(Variant::Type p_type) {
	switch (p_type) {
		case Variant::INT:
			return 1;
		case Variant::REAL:
			return 1.0;
		default: {
			Variant::CallError error;
			return Variant::construct(p_type, nullptr, 0, error);
		}
	}
}

Array _operators(Variant::Type p_type) {
	Array operators;
	for (int op = 0; op < Variant::OP_MAX; op++) {
		// A unary operator reads no right side: tried once, with nil there.
		const bool unary = op == Variant::OP_NEGATE || op == Variant::OP_POSITIVE || op == Variant::OP_NOT || op == Variant::OP_BIT_NEGATE;
		for (int right = 0; right < (unary ? 1 : int(Variant::VARIANT_MAX)); right++) {
			Variant result;
			bool valid = false;
			Variant::evaluate(Variant::Operator(op), _sample(p_type), _sample(Variant::Type(right)), result, valid);
			if (!valid) {
				continue;
			}
			Dictionary o;
			o["operator"] = Variant::get_operator_name(Variant::Operator(op));
			o["right"] = Variant::get_type_name(Variant::Type(right));
			o["result"] = Variant::get_type_name(result.get_type());
			operators.push_back(o);
		}
	}
	return operators;
}

Array _builtin_types() {
	Array types;
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		const Variant::Type type = Variant::Type(t);
		Dictionary d;
		d["name"] = Variant::get_type_name(type);

		Array methods;
		if (_VariantCall::type_funcs) {
			List<StringName> names;
			for (const Map<StringName, _VariantCall::FuncData>::Element *E = _VariantCall::type_funcs[t].methods.front(); E; E = E->next()) {
				names.push_back(E->key());
			}
			for (const String &name : _sorted(names)) {
				const _VariantCall::FuncData &data = _VariantCall::type_funcs[t].methods[name];
				Dictionary m;
				m["name"] = name;
				Array arg_types;
				for (int i = 0; i < data.argument_count; i++) {
					arg_types.push_back(Variant::get_type_name(data.argument_types[i]));
				}
				m["argument_types"] = arg_types;
				Array defaults;
				for (int i = 0; i < data.default_arguments.size(); i++) {
					defaults.push_back(_value_text(data.default_arguments[i]));
				}
				m["defaults"] = defaults;
				m["returns"] = data.has_return;
				m["return_type"] = Variant::get_type_name(data.return_type);
				m["const"] = data.is_const;
				methods.push_back(m);
			}
		}
		d["methods"] = methods;

		List<MethodInfo> constructors;
		Variant::get_constructor_list(type, &constructors);
		Array ctors;
		for (const List<MethodInfo>::Element *E = constructors.front(); E; E = E->next()) {
			ctors.push_back(_arguments(E->get().args));
		}
		d["constructors"] = ctors;

		List<StringName> constant_names;
		Variant::get_constants_for_type(type, &constant_names);
		Array constants;
		for (const List<StringName>::Element *E = constant_names.front(); E; E = E->next()) {
			Dictionary c;
			c["name"] = String(E->get());
			c["value"] = _value_text(Variant::get_constant_value(type, E->get()));
			constants.push_back(c);
		}
		d["constants"] = constants;

		// The fields a value of the type has (a Vector2's x and y), as an
		// empty value lists them.
		Array members;
		if (type != Variant::NIL && type != Variant::OBJECT && type != Variant::DICTIONARY) {
			List<PropertyInfo> fields;
			_sample(type).get_property_list(&fields);
			for (const List<PropertyInfo>::Element *E = fields.front(); E; E = E->next()) {
				members.push_back(_property(E->get()));
			}
		}
		d["members"] = members;
		d["operators"] = _operators(type);
		types.push_back(d);
	}
	return types;
}

// The tokenizer's keyword table is kept for its own kind; read through it.
struct KeywordTable : public ROVozazuTokenizer {
	static Array words() {
		Array words;
		for (int i = 0; _keyword_list[i].text; i++) {
			words.push_back(_keyword_list[i].text);
		}
		return words;
	}
};

Dictionary _script_language() {
	Dictionary d;
	Array functions;
	for (int i = 0; i < ROVozazuFunctions::FUNC_MAX; i++) {
		functions.push_back(ROVozazuFunctions::get_func_name(ROVozazuFunctions::Function(i)));
	}
	d["functions"] = functions;
	d["keywords"] = KeywordTable::words();
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptLanguage *language = ScriptServer::get_language(i);
		if (language->get_name() != "ROVozazu") {
			continue;
		}
		d["name"] = language->get_name();
		d["extension"] = language->get_extension();
		List<String> reserved;
		language->get_reserved_words(&reserved);
		Array words;
		for (const List<String>::Element *E = reserved.front(); E; E = E->next()) {
			words.push_back(E->get());
		}
		d["reserved_words"] = words;
		List<Pair<String, Variant>> public_constants;
		language->get_public_constants(&public_constants);
		Array constants;
		for (const List<Pair<String, Variant>>::Element *E = public_constants.front(); E; E = E->next()) {
			Dictionary c;
			c["name"] = E->get().first;
			// PI and the like in full, INF and NAN by name: the resource
			// notation rounds numbers to six digits.
			const Variant &value = E->get().second;
			if (value.get_type() == Variant::REAL) {
				const double number = value;
				c["value"] = Math::is_nan(number) ? String("nan") : Math::is_inf(number) ? String(number > 0 ? "inf" : "-inf") : String::num(number, 14);
			} else {
				c["value"] = _value_text(value);
			}
			constants.push_back(c);
		}
		d["constants"] = constants;
	}
	return d;
}

// An input action's default (its dead zone and events) in short: the events
// by their own text rather than as whole objects.
String _action_text(const Dictionary &p_action) {
	String text = "deadzone " + _value_text(p_action.get("deadzone", Variant())) + ", events:";
	const Array events = p_action.get("events", Array());
	for (int i = 0; i < events.size(); i++) {
		Object *event = events[i];
		String event_text = "null";
		if (event) {
			// Some events' text names their class already.
			event_text = event->call("as_text");
			if (!event_text.begins_with(event->get_class())) {
				event_text = event->get_class() + "(" + event_text + ")";
			}
		}
		text += String(i ? ", " : " ") + event_text;
	}
	return text;
}

// The settings the engine defines: those in the built-in range with a
// recorded default.
Array _settings() {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	List<PropertyInfo> list;
	settings->get_property_list(&list);
	std::vector<PropertyInfo> defined;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		const String &name = E->get().name;
		if (settings->get_order(name) < ProjectSettings::NO_BUILTIN_ORDER_BASE && settings->property_get_revert(name).get_type() != Variant::NIL) {
			defined.push_back(E->get());
		}
	}
	std::sort(defined.begin(), defined.end(), [](const PropertyInfo &a, const PropertyInfo &b) { return a.name < b.name; });
	Array result;
	for (const PropertyInfo &info : defined) {
		Dictionary s = _property(info);
		const Variant value = settings->property_get_revert(info.name);
		if (value.get_type() == Variant::DICTIONARY && Dictionary(value).has("events")) {
			s["default"] = _action_text(value);
		} else {
			s["default"] = _value_text(value);
		}
		result.push_back(s);
	}
	return result;
}

// A resource item of the theme by its class ("StyleBoxFlat"); null for none.
String _class_of(const Ref<Resource> &p_item) {
	return p_item.is_valid() ? p_item->get_class() : String("null");
}

// The default theme's items: type -> kind -> name -> value text (a colour or
// a number as text, a style box, font or icon by its class).
Dictionary _default_theme() {
	Dictionary types;
	const Ref<Theme> theme = Theme::get_default();
	if (theme.is_null()) {
		return types;
	}
	List<StringName> type_list;
	theme->get_type_list(&type_list);
	for (const String &type : _sorted(type_list)) {
		Dictionary kinds;
		List<StringName> names;
		Dictionary colors;
		theme->get_color_list(type, &names);
		for (const String &name : _sorted(names)) {
			colors[name] = _value_text(theme->get_color(name, type));
		}
		kinds["color"] = colors;
		names.clear();
		Dictionary constants;
		theme->get_constant_list(type, &names);
		for (const String &name : _sorted(names)) {
			constants[name] = itos(theme->get_constant(name, type));
		}
		kinds["constant"] = constants;
		names.clear();
		Dictionary fonts;
		theme->get_font_list(type, &names);
		for (const String &name : _sorted(names)) {
			fonts[name] = _class_of(theme->get_font(name, type));
		}
		kinds["font"] = fonts;
		names.clear();
		Dictionary styles;
		theme->get_stylebox_list(type, &names);
		for (const String &name : _sorted(names)) {
			styles[name] = _class_of(theme->get_stylebox(name, type));
		}
		kinds["stylebox"] = styles;
		names.clear();
		Dictionary icons;
		theme->get_icon_list(type, &names);
		for (const String &name : _sorted(names)) {
			icons[name] = _class_of(theme->get_icon(name, type));
		}
		kinds["icon"] = icons;
		types[type] = kinds;
	}
	return types;
}

// The engine's table of theme items its controls read without a default
// value: [{"type", "kind", "name"}], checked against what their code reads.
Array _theme_reads_without_default() {
	Array rows;
	for (int i = 0; i < CONTROL_THEME_READS_WITHOUT_DEFAULT_COUNT; i++) {
		const ControlThemeRead &read = CONTROL_THEME_READS_WITHOUT_DEFAULT[i];
		Dictionary row;
		row["type"] = read.type;
		row["kind"] = read.kind;
		row["name"] = read.name;
		rows.push_back(row);
	}
	return rows;
}

} // namespace

Dictionary ClassDump::make() {
	Dictionary d;
	d["classes"] = _classes();
	d["singletons"] = _singletons();
	d["global_constants"] = _global_constants();
	d["builtin_types"] = _builtin_types();
	d["script_language"] = _script_language();
	d["default_theme"] = _default_theme();
	d["theme_reads_without_default"] = _theme_reads_without_default();
	// Last: making the classes' objects defines the settings they read first.
	d["settings"] = _settings();
	return d;
}
