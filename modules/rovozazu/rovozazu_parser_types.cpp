// Static typing: data types and their compatibility, base classes, the
// class-level and block checks, the type of every expression, and the
// lowering of match statements into conditions.
#include "modules/rovozazu/rovozazu_parser.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/io/resource_loader.h"
#include "core/near_name.h"
#include "core/os/memory.h"
#include "core/project_settings.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_function.h"
#include "modules/rovozazu/rovozazu_language.h"

namespace {

// A script of this language is typed apart from other scripts: its members,
// constants and functions are read from its compiled tables.
ROVozazuParser::DataType::Kind script_kind(const Ref<Script> &p_script) {
	// The cast to Ref<ROVozazu> doubles as a type test: it comes out null when the script belongs
	// to another language, which is what selects SCRIPT. A null script also ends up as SCRIPT.
	return Ref<ROVozazu>(p_script).is_valid() ? ROVozazuParser::DataType::ROVOZAZU : ROVozazuParser::DataType::SCRIPT;
}

// A script of this language that failed to compile (or is still being
// compiled further up a chain of loads) has no tables to type against.
bool is_broken_rovozazu(const Ref<Script> &p_script) {
	// The cast yields null for other languages' scripts, so those are not reported as broken here;
	// callers test separately for a script that failed to load at all.
	Ref<ROVozazu> tu = p_script;
	return tu.is_valid() && !tu->is_valid();
}

// The script a typed base stands for, in r_tu for this language's (which
// must have compiled) or r_other for another's. False for a broken one of
// this language: nothing is found on it.
bool scripts_of(const ROVozazuParser::DataType &p_type, Ref<ROVozazu> &r_tu, Ref<Script> &r_other) {
	// Both references stay untouched for BUILTIN, NATIVE and CLASS types, and the answer is still
	// true. Callers then find their script loops empty and go on to the engine class, so true does
	// not mean that a script was found.
	if (p_type.kind == ROVozazuParser::DataType::ROVOZAZU) {
		r_tu = p_type.script_type;
		return r_tu.is_valid() && r_tu->is_valid();
	}
	if (p_type.kind == ROVozazuParser::DataType::SCRIPT) {
		r_other = p_type.script_type;
	}
	return true;
}

} // namespace

// Builds the type names shown in error messages. A script is named by the first of these that is
// not empty: compiled class name, resource name, file name, engine base class; a script used as a
// type gives its resource class instead of the last three.
String ROVozazuParser::DataType::to_string() const {
	if (!has_type) {
		return "var";
	}
	switch (kind) {
		case BUILTIN:
			// NIL as a built-in type is the type of the null value and also the return type of
			// void functions. It differs from having no type at all, which prints as "var".
			if (builtin_type == Variant::NIL) {
				return "null";
			}
			return Variant::get_type_name(builtin_type);
		case NATIVE:
			if (is_meta_type) {
				return "ROVozazuNativeClass";
			}
			return native_type.operator String();
		case ROVOZAZU: {
			// The name the class was compiled under: its class_name, or
			// the inner class's name.
			Ref<ROVozazu> tu = script_type;
			if (tu.is_valid() && tu->get_script_class_name() != String()) {
				return tu->get_script_class_name();
			}
		}
			// A script without a compiled class name is named like a script of another language,
			// by resource name, file or base.
			[[fallthrough]];
		case SCRIPT:
			if (script_type.is_null()) {
				return native_type.operator String();
			}
			if (is_meta_type) {
				return script_type->get_class_name().operator String();
			}
			if (script_type->get_name() != String()) {
				return script_type->get_name();
			}
			if (script_type->get_path().get_file() != String()) {
				return script_type->get_path().get_file();
			}
			return native_type.operator String();
		case CLASS:
			FAIL_IF_V(!class_type, String());
			if (is_meta_type) {
				return "ROVozazu";
			}
			// The class at the root of a file may have no name of its own, so messages call it
			// "self".
			if (class_type->name == StringName()) {
				return "self";
			}
			return class_type->name.operator String();
		default:
			return "Unresolved";
	}
}

// Equality here means "not known to differ": an untyped side equals everything. It is therefore
// not transitive (int equals var and var equals String, but int does not equal String), and it
// must not serve as a key or for removing duplicates. The constant and meta flags are not
// compared.
bool ROVozazuParser::DataType::operator==(const DataType &p_other) const {
	if (!has_type || !p_other.has_type) {
		return true;
	}
	if (kind != p_other.kind) {
		return false;
	}
	switch (kind) {
		case BUILTIN:
			return builtin_type == p_other.builtin_type;
		case NATIVE:
			return native_type == p_other.native_type;
		case ROVOZAZU:
		case SCRIPT:
			return script_type == p_other.script_type;
		case CLASS:
			return class_type == p_other.class_type;
		// An unresolved type equals no other typed one, not even itself; resolve both sides with
		// _resolve_type before comparing.
		default:
			return false;
	}
}

// Types a value by inspecting it. The result is marked constant, so code that gives this type to a
// variable has to clear is_constant, or later assignments to the variable are refused. For
// example, 5 gives a constant BUILTIN INT.
ROVozazuParser::DataType ROVozazuParser::_type_from_variant(const Variant &p_value) const {
	DataType result;
	result.has_type = true;
	result.is_constant = true;
	result.kind = DataType::BUILTIN;
	result.builtin_type = p_value.get_type();
	if (result.builtin_type == Variant::OBJECT) {
		Object *obj = p_value.operator Object *();
		// A null object tells nothing about its class, so the result is untyped rather than a bare
		// Object.
		if (!obj) {
			return DataType();
		}
		result.native_type = obj->get_class_name();
		// Two cases share this reference. When the value is itself a script, the type is that
		// script used as a class (meta). Otherwise the script attached to the object is looked up,
		// and the type is an instance of it.
		Ref<Script> scr = p_value;
		if (scr.is_valid()) {
			result.is_meta_type = true;
		} else {
			result.is_meta_type = false;
			scr = obj->get_script();
		}
		if (scr.is_valid()) {
			result.script_type = scr;
			result.kind = script_kind(scr);
			// Replaces the object's own class with the engine class that the script's instances
			// have. For a value that is itself a script, the class read before is that of the
			// script resource, which is not what its instances are.
			result.native_type = scr->get_instance_base_type();
		} else {
			result.kind = DataType::NATIVE;
		}
	}
	return result;
}

// NIL in a property description can mean "no value" or "any value". The caller's flag or the usage
// bit selects the second reading, which gives an untyped result; otherwise NIL becomes the null
// type. Return values are read with the flag off at the calls in this code.
ROVozazuParser::DataType ROVozazuParser::_type_from_property(const PropertyInfo &p_property, bool p_nil_is_variant) const {
	DataType ret;
	if (p_property.type == Variant::NIL && (p_nil_is_variant || (p_property.usage & 0x80000))) {
		return ret;
	}
	ret.has_type = true;
	ret.builtin_type = p_property.type;
	if (p_property.type == Variant::OBJECT) {
		ret.kind = DataType::NATIVE;
		// An object property that names no class can still hold some object, so it is typed with
		// the root class instead of an empty name, which would match nothing in the class
		// database.
		ret.native_type = p_property.class_name == StringName() ? StringName("Object") : p_property.class_name;
	} else {
		ret.kind = DataType::BUILTIN;
	}
	return ret;
}

// Brings a type recorded in a compiled script back into the parser's form. The constant and meta
// flags are left at their defaults, so a member typed this way counts as an assignable instance.
ROVozazuParser::DataType ROVozazuParser::_type_from_tutype(const ROVozazuDataType &p_tutype) const {
	DataType result;
	if (!p_tutype.has_type) {
		return result;
	}
	result.has_type = true;
	result.builtin_type = p_tutype.builtin_type;
	result.native_type = p_tutype.native_type;
	result.script_type = p_tutype.script_type;
	switch (p_tutype.kind) {
		case ROVozazuDataType::BUILTIN:
			result.kind = DataType::BUILTIN;
			break;
		case ROVozazuDataType::NATIVE:
			result.kind = DataType::NATIVE;
			break;
		case ROVozazuDataType::SCRIPT:
			result.kind = DataType::SCRIPT;
			break;
		case ROVozazuDataType::ROVOZAZU:
			result.kind = DataType::ROVOZAZU;
			break;
		default:
			break;
	}
	return result;
}

// Finds the result type of an operator by running it on sample values of both operand types and
// typing the outcome. Only the type of the answer matters. For INT + REAL the samples are 1 and
// 1.0, the sum is a REAL, and so is the result type.
ROVozazuParser::DataType ROVozazuParser::_get_operation_type(const Variant::Operator p_op, const DataType &p_a, const DataType &p_b, bool &r_valid) const {
	// With an operand of unknown type the operation may be fine at run time, so it is reported as
	// valid with an untyped result.
	if (!p_a.has_type || !p_b.has_type) {
		r_valid = true;
		return DataType();
	}
	// All the kinds that are not built-in stand for objects, so one sample object represents every
	// class; which class it is has no influence on the operator check.
	Variant::Type a_type = p_a.kind == DataType::BUILTIN ? p_a.builtin_type : Variant::OBJECT;
	Variant::Type b_type = p_b.kind == DataType::BUILTIN ? p_b.builtin_type : Variant::OBJECT;

	Variant a;
	// The reference is kept in a local beside the Variant so that the sample object stays alive
	// until the operator has run.
	REF a_ref;
	if (a_type == Variant::OBJECT) {
		a_ref.instance();
		a = a_ref;
	} else {
		Variant::CallError err;
		a = Variant::construct(a_type, nullptr, 0, err);
	}
	Variant b;
	REF b_ref;
	if (b_type == Variant::OBJECT) {
		b_ref.instance();
		b = b_ref;
	} else {
		Variant::CallError err;
		b = Variant::construct(b_type, nullptr, 0, err);
	}
	// Samples of 1 rather than 0 keep division and modulo defined.
	if (a_type == Variant::INT || a_type == Variant::REAL) {
		Variant::evaluate(Variant::OP_ADD, a, 1, a, r_valid);
	}
	if (b_type == Variant::INT || b_type == Variant::REAL) {
		Variant::evaluate(Variant::OP_ADD, b, 1, b, r_valid);
	}
	// With a String on the left, % formats, and a format without a placeholder would reject the
	// argument. "%s" accepts one value of the other type. An array operand is excluded because its
	// sample is empty and could not fill the placeholder.
	if (a_type == Variant::STRING && b_type != Variant::ARRAY) {
		a = "%s";
	}
	Variant ret;
	// Overwrites r_valid, which the additions above may have set, so the caller sees the verdict
	// on p_op alone.
	Variant::evaluate(p_op, a, b, ret, r_valid);
	if (r_valid) {
		return _type_from_variant(ret);
	}
	return DataType();
}

// Tells whether a value of type p_expression may be stored in a place of type p_container. The
// order of the arguments matters: a Node variable takes a Sprite, while the reverse is false.
// Callers that also accept narrowing ask twice with the arguments swapped. Both types must be
// resolved.
bool ROVozazuParser::_is_type_compatible(const DataType &p_container, const DataType &p_expression, bool p_allow_implicit_conversion) const {
	// With the checks off, or while completing code, all pairs pass. Callers that insert a
	// conversion after a failed test then insert none either.
	if (!check_types || for_completion) {
		return true;
	}
	if (!p_container.has_type || !p_expression.has_type) {
		return true;
	}
	FAIL_IF_V(p_container.kind == DataType::UNRESOLVED, false);
	FAIL_IF_V(p_expression.kind == DataType::UNRESOLVED, false);

	if (p_container.kind == DataType::BUILTIN) {
		if (p_expression.kind == DataType::BUILTIN) {
			bool valid = p_container.builtin_type == p_expression.builtin_type;
			if (!valid && p_allow_implicit_conversion) {
				// Implicit conversion is opt-in and uses the strict table. Callers test without it
				// first, so that they can tell an exact fit from one that needs a conversion node.
				valid = Variant::can_convert_strict(p_expression.builtin_type, p_container.builtin_type);
			}
			return valid;
		}
		// A built-in container can take an object only when it is declared as the generic OBJECT
		// type; an int variable refuses a Node.
		return p_container.builtin_type == Variant::OBJECT;
	}
	if (p_expression.kind == DataType::BUILTIN) {
		// Places typed as a class or script accept null and no other built-in value.
		return p_expression.builtin_type == Variant::NIL;
	}

	// The expression is reduced to up to three facts: its engine class, its script and its class
	// node. The container's kind then decides which of them is compared.
	StringName expr_native;
	Ref<Script> expr_script;
	ClassNode *expr_class = nullptr;
	switch (p_expression.kind) {
		case DataType::NATIVE:
			// A plain engine object carries no script, so it cannot satisfy a container typed by a
			// script or a class.
			if (p_container.kind != DataType::NATIVE) {
				return false;
			}
			expr_native = p_expression.is_meta_type ? StringName("ROVozazuNativeClass") : p_expression.native_type;
			break;
		case DataType::SCRIPT:
		case DataType::ROVOZAZU:
			if (p_container.kind == DataType::CLASS) {
				return false;
			}
			if (p_expression.is_meta_type) {
				expr_native = p_expression.script_type.is_valid() ? p_expression.script_type->get_class_name() : StringName();
			} else {
				expr_script = p_expression.script_type;
				expr_native = expr_script.is_valid() ? expr_script->get_instance_base_type() : StringName();
			}
			break;
		case DataType::CLASS:
			if (p_expression.is_meta_type) {
				expr_native = "ROVozazu";
			} else {
				expr_class = p_expression.class_type;
				ClassNode *base = expr_class;
				// Climbs to the end of the chain of classes in this file. The script or engine
				// class found there describes the ancestry outside the file. This needs
				// _determine_inheritance to have filled base_type, and it ends because cyclic
				// chains are refused there.
				while (base->base_type.kind == DataType::CLASS) {
					base = base->base_type.class_type;
				}
				expr_native = base->base_type.native_type;
				expr_script = base->base_type.script_type;
			}
			break;
		default:
			break;
	}

	switch (p_container.kind) {
		case DataType::NATIVE:
			// The first argument is the candidate and the second the ancestor it has to derive
			// from.
			return ClassDB::is_parent_class(expr_native, p_container.is_meta_type ? StringName("ROVozazuNativeClass") : p_container.native_type);
		case DataType::SCRIPT:
		case DataType::ROVOZAZU:
			if (p_container.is_meta_type) {
				return ClassDB::is_parent_class(expr_native, "ROVozazu");
			}
			// The file being parsed may also be met as a loaded script, for instance through a
			// load of its own path. Its root class node and that script are one class, and the
			// path is what links the two forms.
			if (expr_class == parse_tree && p_container.script_type.is_valid() && p_container.script_type->get_path() == self_path) {
				return true;
			}
			return expr_script.is_valid() && expr_script == p_container.script_type;
		case DataType::CLASS:
			if (p_container.is_meta_type) {
				return ClassDB::is_parent_class(expr_native, "ROVozazu");
			}
			// The same link as in the script case, seen from the other side: the container is the
			// root class node and the value is an instance of the loaded script with this path.
			if (p_container.class_type == parse_tree && expr_script.is_valid() && expr_script->get_path() == self_path) {
				return true;
			}
			// Accepts the class itself or a descendant of it within this file, by following
			// base_type from the value's class upwards.
			for (ClassNode *c = expr_class; c;) {
				if (c == p_container.class_type) {
					return true;
				}
				c = c->base_type.kind == DataType::CLASS ? c->base_type.class_type : nullptr;
			}
			return false;
		default:
			return false;
	}
}

// Makes the constant node an uninitialised typed variable starts from: 0 for int, "" for String.
// Types that are not built-in, and untyped ones, get null. A negative p_line leaves the line that
// the node was allocated with.
ROVozazuParser::Node *ROVozazuParser::_get_default_value_for_type(const DataType &p_type, int p_line) {
	ConstantNode *c = alloc_node<ConstantNode>();
	if (p_type.has_type && p_type.kind == DataType::BUILTIN) {
		Variant::CallError err;
		c->value = Variant::construct(p_type.builtin_type, nullptr, 0, err);
	}
	c->datatype = _type_from_variant(c->value);
	if (p_line >= 0) {
		c->line = p_line;
	}
	return c;
}

// Wraps a value in a call to the language's convert function, as if the script had written
// convert(value, type). The value node is reused and not copied, so the caller must put the
// returned node in each place that held the old one.
ROVozazuParser::OperatorNode *ROVozazuParser::_make_convert(Node *p_value, Variant::Type p_type, int p_line) {
	BuiltInFunctionNode *func = alloc_node<BuiltInFunctionNode>();
	func->function = ROVozazuFunctions::BUILTIN_CONVERT;
	func->line = p_line;
	ConstantNode *type = alloc_node<ConstantNode>();
	type->value = int64_t(p_type);
	type->line = p_line;
	OperatorNode *call = alloc_node<OperatorNode>();
	call->op = OperatorNode::OP_CALL;
	// In a call node the callee is argument 0; the real arguments follow it.
	call->arguments.push_back(func);
	call->arguments.push_back(p_value);
	call->arguments.push_back(type);
	call->line = p_line;
	return call;
}

// --- Bases and named types ---

// " (did you mean ...)" for a class name that names nothing: the one near
// name among the engine's classes, as scripts name them, and the project's
// global script classes. Compares with every class: failure paths only.
static String _near_class_text(const StringName &p_name) {
	// Without the language singleton there is no map of the names scripts may use, so the filter
	// below lets all the engine classes through.
	ROVozazuLanguage *language = ROVozazuLanguage::get_singleton();
	Vector<String> names;
	List<StringName> classes;
	ClassDB::get_class_list(&classes);
	for (const List<StringName>::Element *E = classes.front(); E; E = E->next()) {
		String name = E->get();
		// A class kept apart for scripts ("_File") is named without its "_".
		if (name.begins_with("_")) {
			name = name.substr(1, name.length() - 1);
		}
		if (!language || language->get_global_map().has(name)) {
			names.push_back(name);
		}
	}
	classes.clear();
	ScriptServer::get_global_class_list(&classes);
	for (const List<StringName>::Element *E = classes.front(); E; E = E->next()) {
		names.push_back(E->get());
	}
	return did_you_mean(p_name, names);
}

// Fills base_type for a class and then for its inner classes. A base comes from a file path, from
// a global script class, from the classes and constants around this class, or from the engine, in
// that order. Each return after _enter_nesting has to call _leave_nesting, or the depth count
// stays raised for the rest of the parse.
void ROVozazuParser::_determine_inheritance(ClassNode *p_class) {
	if (!_enter_nesting()) {
		return;
	}
	if (p_class->extends_used) {
		ClassNode *base_class = nullptr;
		Ref<Script> base_script;
		StringName native;
		String path = p_class->extends_file;
		if (path != "") {
			if (path.is_rel_path()) {
				if (base_path == "" || base_path.is_rel_path()) {
					_set_error("Could not resolve relative path for parent class: " + path, p_class->line);
					_leave_nesting();
					return;
				}
				path = base_path.plus_file(path).simplify_path();
			}
			// The typed reference is null both when loading fails and when the file holds
			// something other than a script of this language, so one message serves for both.
			Ref<ROVozazu> script = ResourceLoader::load(path);
			if (script.is_null()) {
				_set_error("Could not load base class: " + path, p_class->line);
				_leave_nesting();
				return;
			}
			// A script that is still loading, as happens when two files extend each other, exists
			// but has no usable tables yet; building on it would read an incomplete class.
			if (!script->is_valid()) {
				_set_error("Script not fully loaded (cyclic preload?): " + path, p_class->line);
				_leave_nesting();
				return;
			}
			// Names after the path pick an inner class step by step: with "a.x".B.C, B is looked
			// up in the file's script and then C in B.
			for (int i = 0; i < p_class->extends_class.size(); i++) {
				const Map<StringName, Ref<ROVozazu>>::Element *E = script->get_subclasses().find(p_class->extends_class[i]);
				if (!E) {
					_set_error("Could not find subclass: " + String(p_class->extends_class[i]), p_class->line);
					_leave_nesting();
					return;
				}
				// The inner class is held by the map of the script it is
				// replacing, which goes once it is let go: take the inner
				// class first.
				const Ref<ROVozazu> inner = E->get();
				script = inner;
			}
			p_class->base_type.has_type = true;
			p_class->base_type.kind = DataType::ROVOZAZU;
			p_class->base_type.script_type = script;
			p_class->base_type.native_type = script->get_instance_base_type();
			for (int i = 0; i < p_class->subclasses.size() && !error_set; i++) {
				_determine_inheritance(p_class->subclasses[i]);
			}
			_leave_nesting();
			return;
		}
		if (p_class->extends_class.empty()) {
			_set_error("Parser bug: undecidable inheritance.", p_class->line);
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/Function Failed.");
			_leave_nesting();
			return;
		}
		// Counts how many parts of the dotted name have been used up; base holds the part being
		// looked up now.
		int name_index = 0;
		StringName base = p_class->extends_class[0];
		if (ScriptServer::is_global_class(base)) {
			Ref<ROVozazu> script = ResourceLoader::load(ScriptServer::get_global_class_path(base));
			if (script.is_null() || !script->is_valid()) {
				_set_error("Class '" + String(base) + "' could not be fully loaded (script error or cyclic dependency).", p_class->line);
				_leave_nesting();
				return;
			}
			String ident = base;
			for (int i = 1; i < p_class->extends_class.size(); i++) {
				StringName subclass = p_class->extends_class[i];
				ident += "." + String(subclass);
				const Map<StringName, Ref<ROVozazu>>::Element *E = script->get_subclasses().find(subclass);
				if (E) {
					// Taken first, as above: the map belongs to the script
					// being let go.
					const Ref<ROVozazu> inner = E->get();
					// Later parts are searched on the script found so far, first among its inner
					// classes and then among its constants, which may hold a preloaded script.
					script = inner;
				} else if (script->get_constant_map().has(subclass)) {
					Ref<ROVozazu> constant = script->get_constant_map()[subclass];
					if (constant.is_null()) {
						_set_error("Constant is not a class: " + ident, p_class->line);
						_leave_nesting();
						return;
					}
					script = constant;
				} else {
					_set_error("Could not find subclass: " + ident, p_class->line);
					_leave_nesting();
					return;
				}
			}
			base_script = script;
			name_index = p_class->extends_class.size();
		}
		// A base that is already found as a global class skips the search through the surrounding
		// classes. The search starts at the owner, since a class cannot extend what is declared
		// only inside itself.
		ClassNode *p = base_script.is_valid() ? nullptr : p_class->owner;
		while (p && !base_class) {
			bool found = false;
			ClassNode *const *named = p->subclass_index.getptr(base);
			if (named) {
				ClassNode *test = *named;
				// Follows the bases of the candidate that are already determined. Meeting this
				// class among them means that it would inherit from itself, and the chain walks
				// elsewhere in the parser would then not end.
				for (ClassNode *check = test; check;) {
					if (check == p_class) {
						_set_error("Cyclic inheritance.", p_class->line);
						_leave_nesting();
						return;
					}
					check = check->base_type.kind == DataType::CLASS ? check->base_type.class_type : nullptr;
				}
				// For "extends A.B", finding A uses part 0 and leaves part 1, so the search
				// continues for B inside A. Finding B uses the last part, and B becomes the base
				// class.
				name_index++;
				if (name_index < p_class->extends_class.size()) {
					base = p_class->extends_class[name_index];
					p = test;
					found = true;
				} else {
					base_class = test;
				}
			}
			if (base_class) {
				break;
			}
			if (found) {
				continue;
			}
			if (p->constant_expressions.has(base)) {
				// The constant's expression has to be folded to a value by now; an expression that
				// is still open cannot name a base.
				if (p->constant_expressions[base].expression->type != Node::TYPE_CONSTANT) {
					_set_error("Could not resolve constant '" + String(base) + "'.", p_class->line);
					_leave_nesting();
					return;
				}
				Ref<ROVozazu> script = static_cast<ConstantNode *>(p->constant_expressions[base].expression)->value;
				if (script.is_null()) {
					_set_error("Constant is not a class: " + String(base), p_class->line);
					_leave_nesting();
					return;
				}
				base_script = script;
				break;
			}
			// Nothing matched at this level, so the next enclosing class is tried; the root has no
			// owner, which ends the search.
			p = p->owner;
		}
		if (!base_class && base_script.is_null()) {
			// An engine class has no inner classes to extend, so a dotted name whose first part
			// was not found among scripts cannot be completed.
			if (p_class->extends_class.size() > 1) {
				_set_error("Invalid inheritance (unknown class + subclasses)", p_class->line);
				_leave_nesting();
				return;
			}
			ROVozazuLanguage *language = ROVozazuLanguage::get_singleton();
			// The language's table lists the names that scripts can see. Without the language the
			// class database answers instead, also trying the name with the "_" under which some
			// script-facing classes are registered.
			bool is_global = language ? language->get_global_map().has(base) : (ClassDB::class_exists(base) || ClassDB::class_exists("_" + String(base)));
			if (!is_global) {
				_set_error("Unknown class: '" + String(base) + "'" + _near_class_text(base), p_class->line);
				_leave_nesting();
				return;
			}
			native = base;
		}
		p_class->base_type.has_type = true;
		if (base_class) {
			p_class->base_type.kind = DataType::CLASS;
			p_class->base_type.class_type = base_class;
		} else if (base_script.is_valid()) {
			p_class->base_type.kind = DataType::ROVOZAZU;
			p_class->base_type.script_type = base_script;
			p_class->base_type.native_type = base_script->get_instance_base_type();
		} else {
			p_class->base_type.kind = DataType::NATIVE;
			p_class->base_type.native_type = native;
		}
	} else {
		p_class->base_type.has_type = true;
		p_class->base_type.kind = DataType::NATIVE;
		// A class with no extends clause derives from the reference-counted engine class, so its
		// instances are released when the last reference goes.
		p_class->base_type.native_type = "Reference";
	}
	// Inner classes come after this class because they may extend their siblings or look names up
	// through their owner, whose own base is set by now.
	for (int i = 0; i < p_class->subclasses.size(); i++) {
		_determine_inheritance(p_class->subclasses[i]);
		if (error_set) {
			break;
		}
	}
	_leave_nesting();
}

// Turns a type still held as a dotted name in native_type into a real class or script. Types
// already resolved, and untyped ones, come back unchanged, so repeated calls are harmless. Each
// part narrows the result of the one before: "A.B" resolves A from the current class, then B
// inside A.
ROVozazuParser::DataType ROVozazuParser::_resolve_type(const DataType &p_source, int p_line) {
	if (!p_source.has_type || p_source.kind != DataType::UNRESOLVED) {
		return p_source;
	}
	Vector<String> full_name = String(p_source.native_type).split(".", false);
	DataType result;
	result.has_type = true;
	for (int name_part = 0; name_part < full_name.size(); name_part++) {
		StringName id = full_name[name_part];
		if (name_part == 0 && ScriptServer::is_global_class(id)) {
			// The global name belongs to the file being parsed. Loading it would start a cyclic
			// load, so the class tree under construction is used directly.
			if (ScriptServer::get_global_class_path(id) == self_path) {
				result.kind = DataType::CLASS;
				result.class_type = static_cast<ClassNode *>(parse_tree);
				continue;
			}
			Ref<Script> script = ResourceLoader::load(ScriptServer::get_global_class_path(id));
			if (script.is_null()) {
				_set_error("Class '" + String(id) + "' was found in global scope but its script could not be loaded.", p_line);
				return DataType();
			}
			if (is_broken_rovozazu(script)) {
				_set_error("Class '" + String(id) + "' could not be fully loaded (script error or cyclic dependency).", p_line);
				return DataType();
			}
			result.kind = script_kind(script);
			result.script_type = script;
			continue;
		}
		ClassNode *start = nullptr;
		// The type whose script constants are searched when no class node
		// holds the name: the script named so far, or the script a class
		// chain ends in.
		const DataType *script_base = nullptr;
		// The first part is searched from the class being checked; later parts are searched on
		// whatever the earlier parts produced.
		if (name_part == 0) {
			start = current_class;
		} else if (result.kind == DataType::CLASS) {
			start = result.class_type;
		} else if (result.kind == DataType::SCRIPT || result.kind == DataType::ROVOZAZU) {
			script_base = &result;
		}
		bool found = false;
		// A class constant of that name that holds no script ends the search.
		bool not_a_script = false;
		for (ClassNode *p = start; p && !found;) {
			// A constant holding a script takes precedence over classes of the same name at each
			// level of the chain.
			if (p->constant_expressions.has(id)) {
				if (p->constant_expressions[id].expression->type != Node::TYPE_CONSTANT) {
					_set_error("Parser bug: unresolved constant.", p_line);
					_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/Function Failed, returning: result");
					return result;
				}
				Ref<Script> scr = static_cast<ConstantNode *>(p->constant_expressions[id].expression)->value;
				if (scr.is_null()) {
					not_a_script = true;
					break;
				}
				result.kind = script_kind(scr);
				result.script_type = scr;
				found = true;
				break;
			}
			if (p->name == id) {
				result.kind = DataType::CLASS;
				result.class_type = p;
				found = true;
				break;
			}
			ClassNode *const *inner = p->subclass_index.getptr(id);
			if (inner) {
				result.kind = DataType::CLASS;
				result.class_type = *inner;
				found = true;
				break;
			}
			// Names from the enclosing classes are visible as well. They are tried after the
			// class's own names and before those of its base class.
			for (ClassNode *outer = p->owner; outer && !found; outer = outer->owner) {
				if (outer->name == id) {
					result.kind = DataType::CLASS;
					result.class_type = outer;
					found = true;
					break;
				}
				ClassNode *const *sibling = outer->subclass_index.getptr(id);
				if (sibling && *sibling != p) {
					result.kind = DataType::CLASS;
					result.class_type = *sibling;
					found = true;
				}
			}
			if (found) {
				break;
			}
			// Not found here, so the search moves to the base class. When the base is a script
			// instead, that script is remembered and its constants are searched after the loop.
			if (p->base_type.kind == DataType::CLASS) {
				p = p->base_type.class_type;
			} else {
				if (p->base_type.kind == DataType::SCRIPT || p->base_type.kind == DataType::ROVOZAZU) {
					script_base = &p->base_type;
				}
				p = nullptr;
			}
		}
		if (!found && !not_a_script && script_base) {
			// script_base may point into result itself, so the script is held here before result
			// is overwritten.
			Ref<Script> scr = script_base->script_type;
			FAIL_IF_V(scr.is_null(), result);
			Map<StringName, Variant> constants;
			scr->get_constants(&constants);
			const Map<StringName, Variant>::Element *C = constants.find(id);
			Ref<Script> held = C ? Ref<Script>(C->get()) : Ref<Script>();
			if (held.is_valid()) {
				result.kind = script_kind(held);
				result.script_type = held;
				found = true;
			}
		}
		if (found) {
			continue;
		}
		// While completing code an unknown part raises no error and is passed over, so whatever
		// the other parts resolved to is still returned.
		if (!for_completion) {
			String base = name_part == 0 ? String("self") : result.to_string();
			_set_error("Identifier '" + String(id) + "' is not a valid type (not a script or class), or could not be found on base '" + base + "'." + (name_part == 0 ? _near_class_text(id) : String()), p_line);
			return DataType();
		}
	}
	return result;
}

// --- Member and call typing ---

bool ROVozazuParser::_get_member_type(const DataType &p_base_type, const StringName &p_member, DataType &r_member_type) const {
	DataType base_type = p_base_type;
	if (base_type.kind == DataType::CLASS) {
		ClassNode *c = base_type.class_type;
		while (c) {
			if (c->constant_expressions.has(p_member)) {
				r_member_type = c->constant_expressions[p_member].expression->get_datatype();
				return true;
			}
			// Member variables belong to instances and inner classes to the class itself, so the
			// meta flag chooses which table is searched; constants are found either way.
			if (!base_type.is_meta_type) {
				const int *variable = c->variable_index.getptr(p_member);
				if (variable) {
					ClassNode::Member &m = c->variables.write_proxy[*variable];
					r_member_type = m.data_type;
					// The use count is kept on the member stored in the class, so the entry is
					// reached through the write proxy.
					m.usages += 1;
					return true;
				}
			} else {
				ClassNode *const *inner = c->subclass_index.getptr(p_member);
				if (inner) {
					DataType ret;
					ret.has_type = true;
					ret.is_constant = true;
					ret.is_meta_type = true;
					ret.kind = DataType::CLASS;
					ret.class_type = *inner;
					r_member_type = ret;
					return true;
				}
			}
			// base_type follows the walk, so after the loop it describes the script or engine
			// class where the chain leaves this file, which is what the code below searches.
			base_type = c->base_type;
			if (c->base_type.kind == DataType::CLASS) {
				c = c->base_type.class_type;
			} else {
				// Without this exit the loop would repeat on the same class, because c does not
				// change when the base is no class node.
				break;
			}
		}
	}

	StringName native;
	Ref<ROVozazu> tu;
	Ref<Script> other;
	if (!scripts_of(base_type, tu, other)) {
		return false;
	}
	if (base_type.kind == DataType::NATIVE) {
		native = base_type.native_type;
	}
	// A script of this language: its compiled constants and members, then
	// its bases (all of this language: inheritance takes no other).
	for (ROVozazu *s = tu.ptr(); s; s = s->get_base().ptr()) {
		const Map<StringName, Variant>::Element *C = s->get_constant_map().find(p_member);
		if (C) {
			r_member_type = _type_from_variant(C->get());
			return true;
		}
		if (!base_type.is_meta_type) {
			Set<StringName> members;
			s->get_members(&members);
			if (members.has(p_member)) {
				r_member_type = _type_from_tutype(s->get_member_type(p_member));
				return true;
			}
		}
		// Updated on each step, so after the walk it holds the engine class reported by the last
		// script in the chain.
		native = s->get_instance_base_type();
	}
	// Any other script: what its interface publishes. Past the first script
	// the base record is the script itself, so the engine class's instance
	// properties are not searched for it.
	while (other.is_valid()) {
		Map<StringName, Variant> constants;
		other->get_constants(&constants);
		const Map<StringName, Variant>::Element *C = constants.find(p_member);
		if (C) {
			r_member_type = _type_from_variant(C->get());
			return true;
		}
		List<PropertyInfo> properties;
		other->get_script_property_list(&properties);
		for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
			if (E->get().name == String(p_member)) {
				r_member_type = _type_from_property(E->get());
				return true;
			}
		}
		base_type = _type_from_variant(other);
		native = other->get_instance_base_type();
		other = other->get_base_script();
	}
	if (native == StringName()) {
		return false;
	}
	// Some classes are registered with a leading "_" that scripts leave out, so "File" is looked
	// up as "_File" when the plain name does not exist.
	if (!ClassDB::class_exists(native)) {
		native = "_" + String(native);
	}
	if (!ClassDB::class_exists(native)) {
		if (check_types) {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/Function Failed, returning: false");
		}
		return false;
	}
	if (_get_engine_member_type(native, p_member, !base_type.is_meta_type, r_member_type)) {
		return true;
	}
	// A script used as a type is also the script resource itself: past its
	// instances' members come those of the script object's own class
	// (Script.resource_path, its class's constants).
	if (p_base_type.is_meta_type && (p_base_type.kind == DataType::SCRIPT || p_base_type.kind == DataType::ROVOZAZU) && p_base_type.script_type.is_valid()) {
		return _get_engine_member_type(p_base_type.script_type->get_class_name(), p_member, true, r_member_type);
	}
	return false;
}

// Looks up one engine class: first its integer constants, which are typed as constant INT, then
// its listed properties when the base is an instance.
bool ROVozazuParser::_get_engine_member_type(const StringName &p_class, const StringName &p_member, bool p_properties, DataType &r_member_type) const {
	bool valid = false;
	ClassDB::get_integer_constant(p_class, p_member, &valid);
	if (valid) {
		DataType ct;
		ct.has_type = true;
		ct.is_constant = true;
		ct.kind = DataType::BUILTIN;
		ct.builtin_type = Variant::INT;
		r_member_type = ct;
		return true;
	}
	if (p_properties) {
		PropertyInfo property;
		if (ClassDB::get_listed_property(p_class, p_member, &property)) {
			// A property with a getter is reported as found but untyped. It passes as declared,
			// while what is read from it is not type-checked.
			if (ClassDB::get_property_getter(p_class, p_member) != StringName()) {
				r_member_type = DataType();
			} else {
				r_member_type = _type_from_property(property);
			}
			return true;
		}
	}
	return false;
}

// Finds the signature of a function on a class or script. r_base_type is also an output: it climbs
// along with the search, so pass a copy if the original is needed afterwards. False leaves the
// call untyped and is not an error by itself.
bool ROVozazuParser::_get_function_signature(DataType &r_base_type, const StringName &p_function, DataType &r_return_type, List<DataType> &r_arg_types, int &r_default_arg_count, bool &r_static, bool &r_vararg) const {
	r_static = false;
	r_default_arg_count = 0;
	if (r_base_type.kind == DataType::CLASS) {
		ClassNode *base = r_base_type.class_type;
		FunctionNode *callee = nullptr;
		while (!callee && base) {
			FunctionNode *const *found = base->function_index.getptr(p_function);
			// A static function can be called on the class and on its instances. A normal one
			// found through the class itself is skipped, and the search goes on in the base.
			if (found && (*found)->is_static) {
				r_static = true;
				callee = *found;
			} else if (found && !r_base_type.is_meta_type) {
				callee = *found;
			}
			r_base_type = base->base_type;
			base = base->base_type.kind == DataType::CLASS ? base->base_type.class_type : nullptr;
		}
		if (callee) {
			r_return_type = callee->get_datatype();
			for (int i = 0; i < callee->argument_types.size(); i++) {
				r_arg_types.push_back(callee->argument_types[i]);
			}
			// Defaults belong to the last arguments: with 3 arguments and 1 default, a call may
			// pass 2 or 3.
			r_default_arg_count = callee->default_values.size();
			return true;
		}
		// Not on the class nodes: on the script the chain ends in, if any.
	}
	Ref<ROVozazu> tu;
	Ref<Script> other;
	if (!scripts_of(r_base_type, tu, other)) {
		return false;
	}
	for (ROVozazu *s = tu.ptr(); s; s = s->get_base().ptr()) {
		const Map<StringName, ROVozazuFunction *>::Element *E = s->debug_get_member_functions().find(p_function);
		if (!E) {
			// The loop header moves on to the base script, so an override in the derived script is
			// found before the inherited function.
			continue;
		}
		const ROVozazuFunction *f = E->get();
		r_static = f->is_static();
		r_default_arg_count = f->get_default_argument_count();
		r_return_type = _type_from_tutype(f->get_return_type());
		for (int i = 0; i < f->get_argument_count(); i++) {
			r_arg_types.push_back(_type_from_tutype(f->get_argument_type(i)));
		}
		return true;
	}
	for (; other.is_valid(); other = other->get_base_script()) {
		// Method descriptions compare by id: one without an id is no method.
		const MethodInfo mi = other->get_method_info(p_function);
		if (mi == MethodInfo()) {
			continue;
		}
		r_return_type = _type_from_property(mi.return_value, false);
		r_default_arg_count = mi.default_args.size();
		for (const List<PropertyInfo>::Element *A = mi.args.front(); A; A = A->next()) {
			r_arg_types.push_back(_type_from_property(A->get()));
		}
		return true;
	}
	// Engine methods carry no signature here.
	return false;
}

// Gives a call its return type. Argument 0 decides the form: a built-in type is a constructor, a
// built-in function has fixed information, and otherwise it is the base object followed by the
// method name. In a parent call the name comes first and the base is implied.
ROVozazuParser::DataType ROVozazuParser::_reduce_function_call_type(const OperatorNode *p_call) {
	DataType return_type;
	if (p_call->arguments.size() < 1) {
		_set_error("Parser bug: function call without enough arguments.", p_call->line);
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/Function Failed, returning: DataType()");
		return return_type;
	}
	switch (p_call->arguments[0]->type) {
		case Node::TYPE_TYPE: {
			Variant::Type vtype = static_cast<TypeNode *>(p_call->arguments[0])->vtype;
			List<DataType> arg_types;
			int arg_count = p_call->arguments.size() - 1;
			for (int i = 1; i < p_call->arguments.size(); i++) {
				arg_types.push_back(_reduce_node_type(p_call->arguments[i]));
			}
			if (error_set) {
				return DataType();
			}
			List<MethodInfo> constructors;
			Variant::get_constructor_list(vtype, &constructors);
			for (List<MethodInfo>::Element *E = constructors.front(); E; E = E->next()) {
				const MethodInfo &mi = E->get();
				int count = mi.args.size();
				// The number of arguments must lie between the required and the full count. A
				// constructor with 3 parameters, 1 of them with a default, takes 2 or 3.
				if (arg_count < count - mi.default_args.size() || arg_count > count) {
					continue;
				}
				bool match = true;
				List<DataType>::Element *A = arg_types.front();
				for (const List<PropertyInfo>::Element *P = mi.args.front(); P && A && match; P = P->next(), A = A->next()) {
					DataType par = _type_from_property(P->get());
					// Implicit conversion is allowed here, so an int argument fits a float
					// parameter. The first constructor that fits wins, even if a later one would
					// match exactly.
					match = _is_type_compatible(par, A->get(), true);
				}
				if (match) {
					return _type_from_property(mi.return_value, false);
				}
			}
			if (check_types) {
				String sig = Variant::get_type_name(vtype) + "(";
				for (List<DataType>::Element *A = arg_types.front(); A; A = A->next()) {
					if (A != arg_types.front()) {
						sig += ", ";
					}
					sig += A->get().to_string();
				}
				sig += ")";
				_set_error("No constructor of '" + Variant::get_type_name(vtype) + "' matches the signature '" + sig + "'.", p_call->line, p_call->column);
			}
			return DataType();
		}
		case Node::TYPE_BUILT_IN_FUNCTION: {
			// A built-in function's result type depends on the function alone; its arguments are
			// not typed on this path.
			MethodInfo mi = ROVozazuFunctions::get_info(static_cast<BuiltInFunctionNode *>(p_call->arguments[0])->function);
			return _type_from_property(mi.return_value, false);
		}
		default:
			break;
	}
	if (p_call->op == OperatorNode::OP_CALL && p_call->arguments.size() < 2) {
		_set_error("Parser bug: self method call without enough arguments.", p_call->line);
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/Function Failed, returning: DataType()");
		return DataType();
	}
	int name_index = p_call->op == OperatorNode::OP_PARENT_CALL ? 0 : 1;
	if (p_call->arguments[name_index]->type != Node::TYPE_IDENTIFIER) {
		_set_error("Parser bug: invalid function call argument.", p_call->line);
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/Function Failed, returning: DataType()");
		return DataType();
	}
	StringName callee_name = static_cast<IdentifierNode *>(p_call->arguments[name_index])->name;
	// A parent call is looked up on the base of the class being checked, which skips the class's
	// own override.
	DataType base_type = p_call->op == OperatorNode::OP_PARENT_CALL ? current_class->base_type : _reduce_node_type(p_call->arguments[0]);
	// Nothing can be said about a method on an untyped base or on null; the call stays untyped and
	// raises no error here.
	if (!base_type.has_type || (base_type.kind == DataType::BUILTIN && base_type.builtin_type == Variant::NIL)) {
		return DataType();
	}
	if (base_type.kind == DataType::BUILTIN) {
		if (check_types) {
			Variant::CallError err;
			Variant tmp = Variant::construct(base_type.builtin_type, nullptr, 0, err);
			// Built-in types have no class entry, so a default value is built just to ask whether
			// it has the method.
			if (!tmp.has_method(callee_name)) {
				_set_error("Method '" + String(callee_name) + "' is not declared on base '" + base_type.to_string() + "'.", p_call->line);
				return DataType();
			}
		}
		bool has_return = false;
		Variant::Type rt = Variant::get_method_return_type(base_type.builtin_type, callee_name, &has_return);
		// NIL together with "has a return value" means that the method may return anything, so the
		// call is untyped. Without a return value the call gets the null type instead.
		if (has_return && rt == Variant::NIL) {
			return DataType();
		}
		return_type.has_type = true;
		return_type.kind = DataType::BUILTIN;
		return_type.builtin_type = rt;
		return return_type;
	}
	// Calling new on a class gives an instance of that class: the same type with the meta flag
	// cleared. The constructor's arguments are not checked here.
	if (callee_name == "new" && base_type.is_meta_type) {
		base_type.is_meta_type = false;
		return base_type;
	}
	List<DataType> arg_types;
	int default_args = 0;
	bool is_static = false;
	bool vararg = false;
	// The lookup rewrites the base it is given, so it works on a copy.
	DataType sig_base = base_type;
	if (_get_function_signature(sig_base, callee_name, return_type, arg_types, default_args, is_static, vararg)) {
		return return_type;
	}
	return DataType();
}

// Types a bare name when p_base_type is null, or a member of a given base otherwise. Bare names
// are tried as members of the current class, engine classes, enclosing classes, global script
// classes, language globals and autoloads; the first match wins, so the order decides which name
// shadows which.
ROVozazuParser::DataType ROVozazuParser::_reduce_identifier_type(const DataType *p_base_type, const StringName &p_identifier, int p_line, bool p_is_indexing) {
	if (p_base_type && !p_base_type->has_type) {
		return DataType();
	}
	DataType base_type;
	if (p_base_type) {
		base_type = *p_base_type;
	} else {
		// A bare name is looked up as on self: an instance of the current class, so its variables
		// are visible as well as its constants.
		base_type.has_type = true;
		base_type.is_constant = true;
		base_type.kind = DataType::CLASS;
		base_type.class_type = current_class;
	}
	DataType member_type;
	if (_get_member_type(base_type, p_identifier, member_type)) {
		return member_type;
	}
	// After a base, a missing member gives an untyped result without an error, because it may
	// exist at run time. A bare name goes on to the global scopes.
	if (p_is_indexing || p_base_type) {
		return DataType();
	}

	// Engine class, or an engine singleton of that name.
	if (ClassDB::class_exists(p_identifier) || ClassDB::class_exists("_" + String(p_identifier))) {
		DataType result;
		result.has_type = true;
		result.is_constant = true;
		result.is_meta_type = true;
		Engine *engine = Engine::get_singleton();
		// The name of an engine singleton refers to the one existing object, so it is typed as an
		// instance; other engine class names are typed as classes.
		if (engine && (engine->has_singleton(p_identifier) || engine->has_singleton("_" + String(p_identifier)))) {
			result.is_meta_type = false;
		}
		result.kind = DataType::NATIVE;
		result.native_type = p_identifier;
		return result;
	}

	// Starts at the current class and moves outwards. The enclosing classes contribute their
	// names, constants and inner classes but not their variables, since an inner class has no
	// instance of its owner.
	for (ClassNode *outer = current_class; outer; outer = outer->owner) {
		if (outer->name == p_identifier) {
			DataType result;
			result.has_type = true;
			result.is_constant = true;
			result.is_meta_type = true;
			result.kind = DataType::CLASS;
			result.class_type = outer;
			return result;
		}
		if (outer->constant_expressions.has(p_identifier)) {
			return outer->constant_expressions[p_identifier].type;
		}
		ClassNode *const *inner = outer->subclass_index.getptr(p_identifier);
		if (inner && *inner != current_class) {
			DataType result;
			result.has_type = true;
			result.is_constant = true;
			result.is_meta_type = true;
			result.kind = DataType::CLASS;
			result.class_type = *inner;
			return result;
		}
	}

	if (ScriptServer::is_global_class(p_identifier)) {
		Ref<Script> scr = ResourceLoader::load(ScriptServer::get_global_class_path(p_identifier));
		if (scr.is_null()) {
			_set_error("Class '" + String(p_identifier) + "' was found in global scope but its script could not be loaded.");
			return DataType();
		}
		if (is_broken_rovozazu(scr)) {
			_set_error("Class '" + String(p_identifier) + "' could not be fully loaded (script error or cyclic dependency).");
			return DataType();
		}
		DataType result;
		result.has_type = true;
		result.is_constant = true;
		result.is_meta_type = true;
		result.kind = script_kind(scr);
		result.script_type = scr;
		return result;
	}

	ROVozazuLanguage *language = ROVozazuLanguage::get_singleton();
	if (language) {
		Variant value;
		if (language->get_global(p_identifier, value)) {
			return _type_from_variant(value);
		}
		if (language->get_named_globals_map().has(p_identifier)) {
			return _type_from_variant(language->get_named_globals_map()[p_identifier]);
		}
	}

	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings) {
		// Only the settings named "autoload/" + the name, or below it, can
		// match; they come in the listing's order, without the listing of
		// every setting being built for each name not found before here.
		const String name = p_identifier;
		List<String> keys;
		settings->get_keys_with_prefix("autoload/" + name, &keys);
		for (List<String>::Element *E = keys.front(); E; E = E->next()) {
			const String &s = E->get();
			// The prefix also matches longer names: looking up "Foo" lists "autoload/FooBar" too.
			// Slice 1 is the part after the slash, so "FooBar" is dropped.
			if (s.get_slice("/", 1) != name) {
				continue;
			}
			String script = settings->get(s);
			if (script.begins_with("*")) {
				script = script.right(1);
			}
			if (!script.begins_with("res://")) {
				script = "res://" + script;
			}
			Ref<Script> singleton = ResourceLoader::load(script);
			// An autoload entry that does not load as a script gives no type here, so the next
			// matching setting is tried.
			if (singleton.is_null()) {
				continue;
			}
			if (is_broken_rovozazu(singleton)) {
				_set_error("Couldn't fully load singleton script '" + name + "' (possible cyclic reference or parse error).", p_line);
				return DataType();
			}
			DataType result;
			result.has_type = true;
			result.is_constant = true;
			result.kind = script_kind(singleton);
			result.script_type = singleton;
			return result;
		}
	}

	// Each scope has been tried by now, and this is the one place where a bare name is reported as
	// undeclared.
	_set_error("Identifier '" + String(p_identifier) + "' is not declared in the current scope.", p_line);
	return DataType();
}

// --- Expression types ---

ROVozazuParser::DataType ROVozazuParser::_reduce_node_type(Node *p_node) {
	if (p_node->get_datatype().has_type) {
		return p_node->get_datatype();
	}
	if (!_enter_nesting()) {
		return DataType();
	}
	DataType result = _reduce_node_type_inner(p_node);
	_leave_nesting();
	return result;
}

// The frame's step 3 and 4; an untyped result returned early is not recorded.
ROVozazuParser::DataType ROVozazuParser::_reduce_node_type_inner(Node *p_node) {
	DataType node_type;
	switch (p_node->type) {
		case Node::TYPE_CONSTANT:
			node_type = _type_from_variant(static_cast<ConstantNode *>(p_node)->value);
			break;
		case Node::TYPE_TYPE:
			node_type.has_type = true;
			node_type.is_meta_type = true;
			node_type.kind = DataType::BUILTIN;
			node_type.builtin_type = static_cast<TypeNode *>(p_node)->vtype;
			break;
		case Node::TYPE_ARRAY:
			node_type.has_type = true;
			node_type.kind = DataType::BUILTIN;
			node_type.builtin_type = Variant::ARRAY;
			break;
		case Node::TYPE_DICTIONARY:
			node_type.has_type = true;
			node_type.kind = DataType::BUILTIN;
			node_type.builtin_type = Variant::DICTIONARY;
			break;
		case Node::TYPE_SELF:
			node_type.has_type = true;
			node_type.kind = DataType::CLASS;
			node_type.class_type = current_class;
			break;
		case Node::TYPE_IDENTIFIER: {
			IdentifierNode *id = static_cast<IdentifierNode *>(p_node);
			// Names bound to a local variable come first, then the arguments of the current
			// function, then members and globals, so a local shadows an argument and an argument
			// shadows a member.
			if (id->declared_block) {
				LocalVarNode *lv = id->declared_block->variables[id->name];
				node_type = lv->get_datatype();
				// Counts a read of the local variable each time an identifier naming it is typed
				// here.
				lv->usages += 1;
			} else if (id->name == "#match_value") {
				// Untyped: the matched value may be anything.
			} else if (current_function && current_function->arguments.find(id->name) >= 0) {
				int idx = current_function->arguments.find(id->name);
				node_type = current_function->argument_types[idx];
			} else {
				node_type = _reduce_identifier_type(nullptr, id->name, id->line, false);
			}
		} break;
		case Node::TYPE_CAST: {
			CastNode *cn = static_cast<CastNode *>(p_node);
			DataType source_type = _reduce_node_type(cn->source_node);
			// Resolved after the source has been typed and written back to the node, because code
			// generation reads the target from there.
			cn->cast_type = _resolve_type(cn->cast_type, cn->line);
			if (source_type.has_type && check_types) {
				bool valid;
				if (source_type.kind == DataType::BUILTIN && cn->cast_type.kind == DataType::BUILTIN) {
					// An explicit cast between built-in types uses the wider conversion table, not
					// the strict one that implicit conversions use.
					valid = Variant::can_convert(source_type.builtin_type, cn->cast_type.builtin_type);
				} else if (source_type.kind != DataType::BUILTIN && cn->cast_type.kind != DataType::BUILTIN) {
					// Objects may be cast up or down the class tree: Sprite to Node fits one way
					// and Node to Sprite the other. Two unrelated classes fail both tests.
					valid = _is_type_compatible(cn->cast_type, source_type) || _is_type_compatible(source_type, cn->cast_type);
				} else {
					valid = false;
				}
				if (!valid) {
					_set_error("Invalid cast. Cannot convert from '" + source_type.to_string() + "' to '" + cn->cast_type.to_string() + "'.", cn->line);
					return DataType();
				}
			}
			node_type = cn->cast_type;
		} break;
		case Node::TYPE_OPERATOR: {
			OperatorNode *op = static_cast<OperatorNode *>(p_node);
			switch (op->op) {
				case OperatorNode::OP_CALL:
				case OperatorNode::OP_PARENT_CALL:
					node_type = _reduce_function_call_type(op);
					break;
				case OperatorNode::OP_YIELD:
					// A yield without arguments has nothing to check. With two, they are the
					// object and the name of its signal. The result stays untyped in both forms,
					// since what comes back is known only when the function resumes.
					if (op->arguments.size() == 2) {
						DataType base_type = _reduce_node_type(op->arguments[0]);
						DataType signal_type = _reduce_node_type(op->arguments[1]);
						if (base_type.has_type && base_type.kind == DataType::BUILTIN && base_type.builtin_type != Variant::NIL && base_type.builtin_type != Variant::OBJECT) {
							_set_error("First argument of 'yield()' must be an object.", op->line);
							return DataType();
						}
						if (signal_type.has_type && (signal_type.kind != DataType::BUILTIN || signal_type.builtin_type != Variant::STRING)) {
							_set_error("Second argument of 'yield()' must be a string.", op->line);
							return DataType();
						}
					}
					break;
				case OperatorNode::OP_IS:
				case OperatorNode::OP_IS_BUILTIN: {
					if (op->arguments.size() != 2) {
						_set_error("Parser bug: binary operation without 2 arguments.", op->line);
						_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/Function Failed, returning: DataType()");
						return DataType();
					}
					DataType value_type = _reduce_node_type(op->arguments[0]);
					DataType type_type = _reduce_node_type(op->arguments[1]);
					if (check_types && type_type.has_type) {
						// The right side has to be a class. One exception is allowed: an instance
						// whose engine class derives from Script, since a variable can hold the
						// script to test against.
						if (!type_type.is_meta_type && (type_type.kind != DataType::NATIVE || !ClassDB::is_parent_class(type_type.native_type, "Script"))) {
							_set_error("Invalid 'is' test: right operand is not a type (not a native type nor a script).", op->line);
							return DataType();
						}
						// With the flag cleared, the class stands for its instances, which is what
						// the value on the left has to be compared with.
						type_type.is_meta_type = false;
						// Fails only when neither type can hold the other. Testing a Node for
						// Sprite passes because the value may turn out to be one, while an int can
						// never be one.
						if (!_is_type_compatible(type_type, value_type) && !_is_type_compatible(value_type, type_type)) {
							if (op->op == OperatorNode::OP_IS) {
								_set_error("A value of type '" + value_type.to_string() + "' will never be an instance of '" + type_type.to_string() + "'.", op->line);
							} else {
								_set_error("A value of type '" + value_type.to_string() + "' will never be of type '" + type_type.to_string() + "'.", op->line);
							}
							return DataType();
						}
					}
					// The result of a type test is a bool whatever the operands are, including
					// untyped ones.
					node_type.has_type = true;
					node_type.is_constant = true;
					node_type.kind = DataType::BUILTIN;
					node_type.builtin_type = Variant::BOOL;
				} break;
				case OperatorNode::OP_NEG:
				case OperatorNode::OP_POS:
				case OperatorNode::OP_NOT:
				case OperatorNode::OP_BIT_INVERT: {
					DataType argument_type = _reduce_node_type(op->arguments[0]);
					if (!argument_type.has_type) {
						break;
					}
					Variant::Operator var_op = _get_variant_operation(op->op);
					bool valid = false;
					// The operand is passed twice because the sample evaluation takes two values;
					// a unary operator works from the first.
					node_type = _get_operation_type(var_op, argument_type, argument_type, valid);
					if (check_types && !valid) {
						_set_error("Invalid operand type ('" + argument_type.to_string() + "') to unary operator '" + Variant::get_operator_name(var_op) + "'.", op->line, op->column);
						return DataType();
					}
				} break;
				case OperatorNode::OP_IN:
				case OperatorNode::OP_EQUAL:
				case OperatorNode::OP_NOT_EQUAL:
				case OperatorNode::OP_LESS:
				case OperatorNode::OP_LESS_EQUAL:
				case OperatorNode::OP_GREATER:
				case OperatorNode::OP_GREATER_EQUAL:
				case OperatorNode::OP_AND:
				case OperatorNode::OP_OR:
				case OperatorNode::OP_ADD:
				case OperatorNode::OP_SUB:
				case OperatorNode::OP_MUL:
				case OperatorNode::OP_DIV:
				case OperatorNode::OP_MOD:
				case OperatorNode::OP_SHIFT_LEFT:
				case OperatorNode::OP_SHIFT_RIGHT:
				case OperatorNode::OP_BIT_AND:
				case OperatorNode::OP_BIT_OR:
				case OperatorNode::OP_BIT_XOR: {
					if (op->arguments.size() != 2) {
						_set_error("Parser bug: binary operation without 2 arguments.", op->line);
						_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/Function Failed, returning: DataType()");
						return DataType();
					}
					DataType argument_a_type = _reduce_node_type(op->arguments[0]);
					DataType argument_b_type = _reduce_node_type(op->arguments[1]);
					// One untyped operand leaves the whole expression untyped, and the operator is
					// then not checked.
					if (!argument_a_type.has_type || !argument_b_type.has_type) {
						break;
					}
					Variant::Operator var_op = _get_variant_operation(op->op);
					bool valid = false;
					node_type = _get_operation_type(var_op, argument_a_type, argument_b_type, valid);
					if (check_types && !valid) {
						_set_error("Invalid operand types ('" + argument_a_type.to_string() + "' and '" + argument_b_type.to_string() + "') to operator '" + Variant::get_operator_name(var_op) + "'.", op->line, op->column);
						return DataType();
					}
				} break;
				case OperatorNode::OP_TERNARY_IF: {
					if (op->arguments.size() != 3) {
						_set_error("Parser bug: ternary operation without 3 arguments");
						_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/Function Failed, returning: DataType()");
						return DataType();
					}
					DataType true_type = _reduce_node_type(op->arguments[1]);
					DataType false_type = _reduce_node_type(op->arguments[2]);
					if (true_type == false_type || _is_type_compatible(true_type, false_type)) {
						node_type = true_type;
					} else if (_is_type_compatible(false_type, true_type)) {
						node_type = false_type;
					}
				} break;
				// Assignments are statements and are typed in _check_block_types; one that arrives
				// here is nested inside an expression.
				case OperatorNode::OP_INIT_ASSIGN:
				case OperatorNode::OP_ASSIGN:
				case OperatorNode::OP_ASSIGN_ADD:
				case OperatorNode::OP_ASSIGN_SUB:
				case OperatorNode::OP_ASSIGN_MUL:
				case OperatorNode::OP_ASSIGN_DIV:
				case OperatorNode::OP_ASSIGN_MOD:
				case OperatorNode::OP_ASSIGN_SHIFT_LEFT:
				case OperatorNode::OP_ASSIGN_SHIFT_RIGHT:
				case OperatorNode::OP_ASSIGN_BIT_AND:
				case OperatorNode::OP_ASSIGN_BIT_OR:
				case OperatorNode::OP_ASSIGN_BIT_XOR:
					_set_error("Assignment inside expression is not allowed (parser bug?).", op->line);
					return DataType();
				case OperatorNode::OP_INDEX_NAMED: {
					if (op->arguments.size() != 2) {
						_set_error("Parser bug: named index with invalid arguments.", op->line);
						_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/Function Failed, returning: DataType()");
						return DataType();
					}
					if (op->arguments[1]->type != Node::TYPE_IDENTIFIER) {
						_set_error("Parser bug: named index without identifier argument.", op->line);
						_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/Function Failed, returning: DataType()");
						return DataType();
					}
					DataType base_type = _reduce_node_type(op->arguments[0]);
					StringName member_id = static_cast<IdentifierNode *>(op->arguments[1])->name;
					if (!base_type.has_type) {
						break;
					}
					if (check_types && base_type.kind == DataType::BUILTIN) {
						DataType result;
						// Null and dictionaries have no fixed set of members, so the result stays
						// untyped. For other built-in types the member is read from a default
						// value: x of a default Vector2 is a REAL, so x is typed as float.
						if (base_type.builtin_type != Variant::NIL && base_type.builtin_type != Variant::DICTIONARY) {
							Variant::CallError err;
							Variant temp = Variant::construct(base_type.builtin_type, nullptr, 0, err);
							bool valid = false;
							Variant res = temp.get(String(member_id), &valid);
							if (!valid) {
								_set_error("Can't get index '" + String(member_id) + "' on base '" + base_type.to_string() + "'.", op->line);
								return DataType();
							}
							result = _type_from_variant(res);
						}
						// The sample's type is marked constant, yet a component such as position.x
						// can be assigned, so the mark is removed.
						result.is_constant = false;
						node_type = result;
					} else {
						node_type = _reduce_identifier_type(&base_type, member_id, op->line, true);
					}
					if (error_set) {
						return DataType();
					}
				} break;
				case OperatorNode::OP_INDEX: {
					// A constant string index is the same as naming the member: a["b"] is
					// rewritten in place to a.b and typed again as a named index. The node itself
					// changes, so later stages see the named form as well.
					if (op->arguments[1]->type == Node::TYPE_CONSTANT && static_cast<ConstantNode *>(op->arguments[1])->value.get_type() == Variant::STRING) {
						IdentifierNode *id = alloc_node<IdentifierNode>();
						id->name = static_cast<ConstantNode *>(op->arguments[1])->value.operator StringName();
						id->line = op->line;
						op->op = OperatorNode::OP_INDEX_NAMED;
						op->arguments.write_proxy[1] = id;
						return _reduce_node_type(op);
					}
					DataType base_type = _reduce_node_type(op->arguments[0]);
					DataType index_type = _reduce_node_type(op->arguments[1]);
					if (!base_type.has_type || !check_types) {
						break;
					}
					// With the type switch on, keys and element types of the
					// built-in containers; the normal parse never gets here.
					if (base_type.kind == DataType::BUILTIN) {
						switch (base_type.builtin_type) {
							case Variant::NIL:
							case Variant::BOOL:
							case Variant::INT:
							case Variant::REAL:
							case Variant::NODE_PATH:
							case Variant::_RID:
								_set_error("Can't index on a value of type '" + base_type.to_string() + "'.", op->line);
								return DataType();
							default:
								break;
						}
					} else if (index_type.has_type && !for_completion && (index_type.kind != DataType::BUILTIN || index_type.builtin_type != Variant::STRING)) {
						_set_error("Only strings can be used as index in the base type '" + base_type.to_string() + "'.", op->line);
						return DataType();
					}
				} break;
				default:
					_set_error("Parser bug: unhandled operation.", op->line);
					_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/Function Failed, returning: DataType()");
					return DataType();
			}
		} break;
		default:
			break;
	}
	// Recorded on the node so that the next request returns at once. The error paths above return
	// before this line and leave the node without a type.
	p_node->set_datatype(_resolve_type(node_type, p_node->line));
	return node_type;
}

// --- Checks ---

void ROVozazuParser::_check_class_level_types(ClassNode *p_class) {
	if (!_enter_nesting()) {
		return;
	}
	for (Map<StringName, ClassNode::Constant>::Element *E = p_class->constant_expressions.front(); E; E = E->next()) {
		ClassNode::Constant &c = E->get();
		DataType cont = _resolve_type(c.type, c.expression->line);
		DataType expr = _resolve_type(c.expression->get_datatype(), c.expression->line);
		if (check_types && !_is_type_compatible(cont, expr)) {
			_set_error("Constant value type (" + expr.to_string() + ") is not compatible with declared type (" + cont.to_string() + ").", c.expression->line);
			_leave_nesting();
			return;
		}
		// The type of the value replaces the declared one, so a constant keeps the more exact
		// type. The constant mark is what makes _check_block_types refuse assignments to it.
		expr.is_constant = true;
		c.type = expr;
		c.expression->set_datatype(expr);
		DataType tmp;
		// Looking the name up on the base type finds inherited constants, variables and engine
		// properties, all of which a redeclaration would hide.
		if (_get_member_type(p_class->base_type, E->key(), tmp)) {
			_set_error("Member '" + String(E->key()) + "' already exists in parent class.", c.expression->line);
			_leave_nesting();
			return;
		}
	}

	for (int i = 0; i < p_class->static_functions.size() && !error_set; i++) {
		// Set while the signature is checked because default values may name the function's
		// arguments, which are looked up through current_function.
		current_function = p_class->static_functions[i];
		_check_function_types(current_function);
		current_function = nullptr;
	}
	for (int i = 0; i < p_class->functions.size() && !error_set; i++) {
		current_function = p_class->functions[i];
		_check_function_types(current_function);
		current_function = nullptr;
	}
	if (error_set) {
		_leave_nesting();
		return;
	}

	for (int i = 0; i < p_class->variables.size(); i++) {
		ClassNode::Member &v = p_class->variables.write_proxy[i];
		DataType tmp;
		if (_get_member_type(p_class->base_type, v.identifier, tmp)) {
			_set_error("Member '" + String(v.identifier) + "' already exists in parent class.", v.line);
			_leave_nesting();
			return;
		}
		v.data_type = _resolve_type(v.data_type, v.line);
		if (error_set) {
			_leave_nesting();
			return;
		}
		if (v.expression) {
			DataType expr_type = _reduce_node_type(v.expression);
			if (!error_set) {
				// The typing above skips some subexpressions; casts inside those would otherwise
				// reach code generation with unresolved targets.
				_resolve_cast_types(v.expression);
			}
			if (error_set) {
				_leave_nesting();
				return;
			}
			// Both directions are tried, so a Sprite variable accepts an expression typed as Node;
			// whether the object really fits is known only at run time.
			if (check_types && !_is_type_compatible(v.data_type, expr_type) && !_is_type_compatible(expr_type, v.data_type)) {
				if (v.data_type.kind == DataType::BUILTIN && _is_type_compatible(v.data_type, expr_type, true)) {
					// For a float variable given 1, INT does not fit REAL exactly but converts
					// implicitly, so the value becomes convert(1, REAL).
					OperatorNode *convert = _make_convert(v.expression, v.data_type.builtin_type, v.line);
					v.expression = convert;
					if (v.initial_assignment) {
						// The initial assignment holds the same value node as v.expression. Both
						// have to be changed, or the generated code would store the unconverted
						// value.
						v.initial_assignment->arguments.write_proxy[1] = convert;
					}
				} else {
					_set_error("Assigned expression type (" + expr_type.to_string() + ") doesn't match the variable's type (" + v.data_type.to_string() + ").", v.line);
					_leave_nesting();
					return;
				}
			}
			// A variable declared with an inferred type takes the type of its initial value,
			// without the constant mark, since the variable can change later. An untyped value
			// leaves nothing to infer from.
			if (v.data_type.infer_type) {
				if (!expr_type.has_type) {
					_set_error("Assigned value does not have a set type, variable type cannot be inferred.", v.line);
					_leave_nesting();
					return;
				}
				v.data_type = expr_type;
				v.data_type.is_constant = false;
			}
		} else if (v.data_type.has_type && v.data_type.kind == DataType::BUILTIN) {
			IdentifierNode *id = alloc_node<IdentifierNode>();
			id->line = v.line;
			id->name = v.identifier;
			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = OperatorNode::OP_INIT_ASSIGN;
			op->line = v.line;
			op->arguments.push_back(id);
			op->arguments.push_back(_get_default_value_for_type(v.data_type, v.line));
			// Put at the front, so that the default is in place before the statements already in
			// the initialiser run and may read the variable.
			p_class->initializer->statements.push_front(op);
			v.initial_assignment = op;
		}

		if (v.data_type.has_type && v.export_info.type != Variant::NIL) {
			DataType export_type = _type_from_property(v.export_info);
			if (!_is_type_compatible(v.data_type, export_type, true)) {
				_set_error("Export hint type (" + export_type.to_string() + ") doesn't match the variable's type (" + v.data_type.to_string() + ").", v.line);
				_leave_nesting();
				return;
			}
		}

		if (v.setter != StringName() || v.getter != StringName()) {
			// An empty or unknown name gives null here. The missing function is reported at the
			// end, after the faults in the functions that do exist.
			FunctionNode *const *found = p_class->function_index.getptr(v.setter);
			FunctionNode *setter = found ? *found : nullptr;
			found = p_class->function_index.getptr(v.getter);
			FunctionNode *getter = found ? *found : nullptr;
			// The earlier declaration is checked first, so that its fault is the one reported.
			FunctionNode *order[2] = { setter, getter };
			if (setter && getter && getter->line < setter->line) {
				SWAP(order[0], order[1]);
			}
			for (FunctionNode *f : order) {
				// A static function is left to the next loop, so a wrong signature on the other
				// accessor is reported before it.
				if (!f || f->is_static) {
					continue;
				}
				if (f == setter) {
					int required = f->arguments.size() - f->default_values.size();
					// The engine passes one value, so exactly one argument may be required. One
					// that has a default is fine too: f(a), f(a = 0) and f(a, b = 1) are accepted,
					// f() and f(a, b) are not.
					if (required != 1 && !(required == 0 && f->arguments.size() >= 1)) {
						_set_error("Setter function needs to receive exactly 1 argument. See '" + String(f->name) + "()' definition at line " + itos(f->line) + ".", v.line);
						_leave_nesting();
						return;
					}
					if (!_is_type_compatible(v.data_type, f->argument_types[0])) {
						_set_error("Setter argument type (" + f->argument_types[0].to_string() + ") doesn't match the variable's type (" + v.data_type.to_string() + "). See '" + String(f->name) + "()' definition at line " + itos(f->line) + ".", v.line);
						_leave_nesting();
						return;
					}
				}
				if (f == getter) {
					// A getter is called with no arguments, so each one that it declares needs a
					// default.
					if (f->arguments.size() != f->default_values.size()) {
						_set_error("Getter function can't receive arguments. See '" + String(f->name) + "()' definition at line " + itos(f->line) + ".", v.line);
						_leave_nesting();
						return;
					}
					if (!_is_type_compatible(v.data_type, f->get_datatype())) {
						_set_error("Getter return type (" + f->get_datatype().to_string() + ") doesn't match the variable's type (" + v.data_type.to_string() + "). See '" + String(f->name) + "()' definition at line " + itos(f->line) + ".", v.line);
						_leave_nesting();
						return;
					}
				}
			}
			for (FunctionNode *f : order) {
				if (f && f->is_static) {
					_set_error(String(f == setter ? "Setter" : "Getter") + " can't be a static function. See '" + String(f->name) + "()' definition at line " + itos(f->line) + ".", v.line);
					_leave_nesting();
					return;
				}
			}
			if (v.setter != StringName() && !setter) {
				_set_error("Setter function is not defined.", v.line);
				_leave_nesting();
				return;
			}
			if (v.getter != StringName() && !getter) {
				_set_error("Getter function is not defined.", v.line);
				_leave_nesting();
				return;
			}
		}
	}

	for (int i = 0; i < p_class->subclasses.size() && !error_set; i++) {
		// Name lookup reads current_class, so it has to point at the inner class during its check
		// and go back to the outer one afterwards.
		ClassNode *outer = current_class;
		current_class = p_class->subclasses[i];
		_check_class_level_types(current_class);
		current_class = outer;
	}
	_leave_nesting();
}

// Resolves the types in a function's signature and checks its default values and return rules. It
// relies on current_function being set by the caller. The body is not typed here; only the
// has_return mark found while parsing is read.
void ROVozazuParser::_check_function_types(FunctionNode *p_function) {
	p_function->return_type = _resolve_type(p_function->return_type, p_function->line);
	// Index of the first argument with a default. With 3 arguments and 1 default it is 2, so
	// argument 2 belongs to default_values[0].
	int start = p_function->arguments.size() - p_function->default_values.size();
	for (int i = 0; i < p_function->arguments.size() && !error_set; i++) {
		if (i < start) {
			p_function->argument_types.write_proxy[i] = _resolve_type(p_function->argument_types[i], p_function->line);
			continue;
		}
		Node *dv = p_function->default_values[i - start];
		if (dv->type != Node::TYPE_OPERATOR) {
			_set_error("Parser bug: invalid argument default value.", p_function->line, p_function->column);
			return;
		}
		// A default value is stored as an assignment node; its argument 1 is the value expression,
		// and only that is typed.
		OperatorNode *op = static_cast<OperatorNode *>(dv);
		if (op->op != OperatorNode::OP_ASSIGN || op->arguments.size() != 2) {
			_set_error("Parser bug: invalid argument default value operation.", p_function->line);
			return;
		}
		DataType def_type = _reduce_node_type(op->arguments[1]);
		if (p_function->argument_types[i].infer_type) {
			// An argument with an inferred type takes the type of its default value. The constant
			// mark is removed, as the body may assign to the argument.
			def_type.is_constant = false;
			p_function->argument_types.write_proxy[i] = def_type;
		} else {
			p_function->argument_types.write_proxy[i] = _resolve_type(p_function->argument_types[i], p_function->line);
			if (!_is_type_compatible(p_function->argument_types[i], def_type, true)) {
				_set_error("Value type (" + def_type.to_string() + ") doesn't match the type of argument '" + String(p_function->arguments[i]) + "' (" + p_function->argument_types[i].to_string() + ")", p_function->line);
				return;
			}
		}
	}
	if (error_set) {
		return;
	}
	bool is_void = p_function->return_type.has_type && p_function->return_type.kind == DataType::BUILTIN && p_function->return_type.builtin_type == Variant::NIL;
	// A constructor may be declared void or left undeclared, but no other return type fits, since
	// calling new gives the instance.
	if (p_function->name == "_init") {
		if (p_function->return_type.has_type && !is_void) {
			_set_error("Constructor cannot return a value.", p_function->line);
			return;
		}
	} else if (p_function->return_type.has_type && !is_void && !p_function->body->has_return) {
		_set_error("Non-void function must return a value in all possible paths.", p_function->line);
		return;
	}
	// A function that yields hands its caller a state object until it finishes, so callers cannot
	// rely on the declared type. It is dropped last, after the declared type has been checked
	// above.
	if (p_function->has_yield) {
		p_function->return_type.has_type = false;
		p_function->return_type.may_yield = true;
	}
}

// Types the function bodies of a class and then those of its inner classes. It needs the
// class-level types first: a body may use members and functions of a class that is declared
// further down the file.
void ROVozazuParser::_check_class_blocks_types(ClassNode *p_class) {
	if (!_enter_nesting()) {
		return;
	}
	// The first pass takes the static functions and the second the others; an error stops both.
	for (int pass = 0; pass < 2 && !error_set; pass++) {
		const Vector<FunctionNode *> &functions = pass == 0 ? p_class->static_functions : p_class->functions;
		for (int i = 0; i < functions.size() && !error_set; i++) {
			current_function = functions[i];
			current_block = current_function->body;
			_check_block_types(current_block);
			current_block = nullptr;
			current_function = nullptr;
		}
	}
	for (int i = 0; i < p_class->subclasses.size() && !error_set; i++) {
		ClassNode *outer = current_class;
		current_class = p_class->subclasses[i];
		_check_class_blocks_types(current_class);
		current_class = outer;
	}
	_leave_nesting();
}

// Types the statements of one block in order, inserting conversions and lowering match statements
// on the way, and then goes through its nested blocks. The first error ends the walk, because
// error_set is part of each loop condition.
void ROVozazuParser::_check_block_types(BlockNode *p_block) {
	if (!_enter_nesting()) {
		return;
	}
	// Value node of the latest local declaration. A declaration is followed by an assignment that
	// shares this node, and comparing pointers tells that the assignment has been checked already.
	Node *last_var_assign = nullptr;
	for (List<Node *>::Element *E = p_block->statements.front(); E && !error_set; E = E->next()) {
		Node *statement = E->get();
		switch (statement->type) {
			case Node::TYPE_NEWLINE:
			case Node::TYPE_BREAKPOINT:
			case Node::TYPE_ASSERT:
				break;
			case Node::TYPE_LOCAL_VAR: {
				LocalVarNode *lv = static_cast<LocalVarNode *>(statement);
				lv->datatype = _resolve_type(lv->datatype, lv->line);
				last_var_assign = lv->assign;
				if (lv->assign) {
					DataType assign_type = _reduce_node_type(lv->assign);
					if (error_set) {
						break;
					}
					if (!_is_type_compatible(lv->datatype, assign_type) && !_is_type_compatible(assign_type, lv->datatype)) {
						if (lv->datatype.kind == DataType::BUILTIN && _is_type_compatible(lv->datatype, assign_type, true)) {
							OperatorNode *convert = _make_convert(lv->assign, lv->datatype.builtin_type, lv->line);
							// The new node goes to three places: the declaration, its assignment
							// statement and the marker. If the marker kept the old node, the
							// assignment would be checked a second time.
							lv->assign = convert;
							lv->assign_op->arguments.write_proxy[1] = convert;
							last_var_assign = convert;
						} else {
							_set_error("Assigned value type (" + assign_type.to_string() + ") doesn't match the variable's type (" + lv->datatype.to_string() + ").", lv->line);
							break;
						}
					}
					// Later statements and the nested blocks read this type from the declaration,
					// so it has to be set before they are checked.
					if (lv->datatype.infer_type) {
						if (!assign_type.has_type) {
							_set_error("Assigned value does not have a set type, variable type cannot be inferred.", lv->line);
							break;
						}
						lv->datatype = assign_type;
						lv->datatype.is_constant = false;
					}
				}
			} break;
			case Node::TYPE_OPERATOR: {
				OperatorNode *op = static_cast<OperatorNode *>(statement);
				switch (op->op) {
					case OperatorNode::OP_ASSIGN:
					case OperatorNode::OP_ASSIGN_ADD:
					case OperatorNode::OP_ASSIGN_SUB:
					case OperatorNode::OP_ASSIGN_MUL:
					case OperatorNode::OP_ASSIGN_DIV:
					case OperatorNode::OP_ASSIGN_MOD:
					case OperatorNode::OP_ASSIGN_SHIFT_LEFT:
					case OperatorNode::OP_ASSIGN_SHIFT_RIGHT:
					case OperatorNode::OP_ASSIGN_BIT_AND:
					case OperatorNode::OP_ASSIGN_BIT_OR:
					case OperatorNode::OP_ASSIGN_BIT_XOR: {
						if (op->arguments.size() < 2) {
							_set_error("Parser bug: operation without enough arguments.", op->line, op->column);
							break;
						}
						// This is the store that belongs to a local declaration, whose types were
						// compared there.
						if (op->arguments[1] == last_var_assign) {
							break;
						}
						DataType lh_type = _reduce_node_type(op->arguments[0]);
						if (error_set) {
							break;
						}
						// Constants, enum values and global names never change,
						// whatever the type checks: assigning one would rewrite a
						// shared table in place.
						if (lh_type.has_type && lh_type.is_constant) {
							_set_error("Cannot assign a new value to a constant.", op->line);
							break;
						}
						DataType rh_type;
						// For x += y the value stored is the result of x + y, so the operator is
						// evaluated on both types and its result is compared with the target. An
						// untyped right side ends the check.
						if (op->op != OperatorNode::OP_ASSIGN) {
							DataType argument_type = _reduce_node_type(op->arguments[1]);
							if (!argument_type.has_type) {
								break;
							}
							Variant::Operator var_op = _get_variant_operation(op->op);
							bool valid = false;
							rh_type = _get_operation_type(var_op, lh_type, argument_type, valid);
							if (check_types && !valid) {
								_set_error("Invalid operand types ('" + lh_type.to_string() + "' and '" + argument_type.to_string() + "') to assignment operator '" + Variant::get_operator_name(var_op) + "'.", op->line);
								break;
							}
						} else {
							rh_type = _reduce_node_type(op->arguments[1]);
						}
						if (check_types && !_is_type_compatible(lh_type, rh_type) && !_is_type_compatible(rh_type, lh_type)) {
							// Conversion is a last resort, used for built-in targets when the
							// types fit in neither direction. It wraps the right-hand value and
							// leaves the target as it is.
							if (lh_type.kind == DataType::BUILTIN && _is_type_compatible(lh_type, rh_type, true)) {
								op->arguments.write_proxy[1] = _make_convert(op->arguments[1], lh_type.builtin_type, op->line);
							} else {
								_set_error("Assigned value type (" + rh_type.to_string() + ") doesn't match the variable's type (" + lh_type.to_string() + ").", op->line);
							}
						}
					} break;
					// The value of a call used as a statement is dropped, so its type is computed
					// for the checks alone and not stored on the node.
					case OperatorNode::OP_CALL:
					case OperatorNode::OP_PARENT_CALL:
						_reduce_function_call_type(op);
						break;
					default:
						_reduce_node_type(op);
						break;
				}
			} break;
			case Node::TYPE_CONTROL_FLOW: {
				ControlFlowNode *cf = static_cast<ControlFlowNode *>(statement);
				switch (cf->cf_type) {
					case ControlFlowNode::CF_RETURN: {
						DataType function_type = current_function->get_datatype();
						DataType ret_type;
						if (cf->arguments.size() > 0) {
							ret_type = _reduce_node_type(cf->arguments[0]);
							if (error_set) {
								break;
							}
						}
						// With no declared return type all returns are accepted; the returned
						// expression has been typed above in either case.
						if (!function_type.has_type) {
							break;
						}
						if (function_type.kind == DataType::BUILTIN && function_type.builtin_type == Variant::NIL) {
							if (cf->arguments.size() > 0) {
								_set_error("Void function cannot return a value.", cf->line, cf->column);
							}
						} else if (cf->arguments.size() == 0) {
							_set_error("Non-void function must return a value.", cf->line, cf->column);
						} else if (!_is_type_compatible(function_type, ret_type)) {
							_set_error("Returned value type (" + ret_type.to_string() + ") doesn't match the function return type (" + function_type.to_string() + ").", cf->line, cf->column);
						}
					} break;
					case ControlFlowNode::CF_MATCH:
						// Lowering also types the matched value and the patterns. It runs before
						// the nested blocks are visited, so the variables bound by a pattern have
						// their types when a branch body is checked.
						_transform_match_statment(cf->match);
						break;
					default:
						// The remaining control statements need nothing but their argument
						// expressions typed; the blocks that they own are visited through
						// nested_blocks.
						for (int i = 0; i < cf->arguments.size() && !error_set; i++) {
							_reduce_node_type(cf->arguments[i]);
						}
						break;
				}
			} break;
			case Node::TYPE_CONSTANT:
				// A string standing alone as a statement has no effect and is often used as a
				// block comment, so it is not typed.
				if (static_cast<ConstantNode *>(statement)->value.get_type() != Variant::STRING) {
					_reduce_node_type(statement);
				}
				break;
			default:
				_reduce_node_type(statement);
				break;
		}
		if (!error_set) {
			// Runs after the statement is typed and before the next one, also over values that
			// have just been wrapped in a conversion.
			_resolve_cast_types(statement);
		}
	}
	if (!error_set) {
		for (List<BlockNode *>::Element *E = p_block->nested_blocks.front(); E && !error_set; E = E->next()) {
			// The current block follows the descent and is set back after each nested block.
			current_block = E->get();
			_check_block_types(current_block);
			current_block = p_block;
		}
	}
	_leave_nesting();
}

// The type checks leave some expressions untyped (the arguments of built-in
// functions and of calls on untyped bases, array and dictionary elements),
// but code is generated for every `as` target: each one still unresolved is
// resolved here, with no type checks added.
void ROVozazuParser::_resolve_cast_types(Node *p_node) {
	// Null is accepted because a local declaration may have no value. The nesting test comes last
	// so that an early return does not leave a level open.
	if (!p_node || error_set || !_enter_nesting()) {
		return;
	}
	switch (p_node->type) {
		case Node::TYPE_CAST: {
			CastNode *cn = static_cast<CastNode *>(p_node);
			// Goes through the source first, since casts can be chained, as in a as B as C.
			_resolve_cast_types(cn->source_node);
			cn->cast_type = _resolve_type(cn->cast_type, cn->line);
		} break;
		// Covers calls as well, whose callee and arguments are all operands of the operator node.
		case Node::TYPE_OPERATOR: {
			OperatorNode *op = static_cast<OperatorNode *>(p_node);
			for (int i = 0; i < op->arguments.size(); i++) {
				_resolve_cast_types(op->arguments[i]);
			}
		} break;
		case Node::TYPE_ARRAY: {
			ArrayNode *an = static_cast<ArrayNode *>(p_node);
			for (int i = 0; i < an->elements.size(); i++) {
				_resolve_cast_types(an->elements[i]);
			}
		} break;
		case Node::TYPE_DICTIONARY: {
			DictionaryNode *dn = static_cast<DictionaryNode *>(p_node);
			for (int i = 0; i < dn->elements.size(); i++) {
				_resolve_cast_types(dn->elements[i].key);
				_resolve_cast_types(dn->elements[i].value);
			}
		} break;
		case Node::TYPE_LOCAL_VAR:
			_resolve_cast_types(static_cast<LocalVarNode *>(p_node)->assign);
			break;
		case Node::TYPE_CONTROL_FLOW: {
			ControlFlowNode *cf = static_cast<ControlFlowNode *>(p_node);
			for (int i = 0; i < cf->arguments.size(); i++) {
				_resolve_cast_types(cf->arguments[i]);
			}
		} break;
		default:
			break;
	}
	_leave_nesting();
}

// --- match lowering ---

void ROVozazuParser::_generate_pattern(PatternNode *p_pattern, Node *p_node_to_match, Node *&p_resulting_node, Map<StringName, Node *> &p_bindings) {
	if (!_enter_nesting()) {
		return;
	}
	// Closes the nesting level on each way out of the function, including the early returns after
	// an error.
	struct Leave {
		ROVozazuParser *parser;
		~Leave() { parser->_leave_nesting(); }
	} leave{ this };

	const DataType &to_match_type = p_node_to_match->get_datatype();

	auto make_op = [&](OperatorNode::Operator p_op, Node *p_a, Node *p_b) {
		OperatorNode *op = alloc_node<OperatorNode>();
		op->op = p_op;
		op->arguments.push_back(p_a);
		op->arguments.push_back(p_b);
		return op;
	};
	auto make_typeof = [&](BuiltInFunctionNode *p_func, Node *p_value) {
		OperatorNode *call = alloc_node<OperatorNode>();
		call->op = OperatorNode::OP_CALL;
		call->arguments.push_back(p_func);
		call->arguments.push_back(p_value);
		return call;
	};
	auto make_const = [&](const Variant &p_value) {
		ConstantNode *c = alloc_node<ConstantNode>();
		c->value = p_value;
		return c;
	};
	auto make_ident = [&](const char *p_name) {
		IdentifierNode *id = alloc_node<IdentifierNode>();
		id->name = p_name;
		return id;
	};
	auto make_method = [&](Node *p_base, const char *p_name, Node *p_arg) {
		OperatorNode *call = alloc_node<OperatorNode>();
		call->op = OperatorNode::OP_CALL;
		call->arguments.push_back(p_base);
		call->arguments.push_back(make_ident(p_name));
		if (p_arg) {
			call->arguments.push_back(p_arg);
		}
		return call;
	};

	switch (p_pattern->pattern_type) {
		case PatternNode::PT_CONSTANT: {
			DataType pattern_type = _reduce_node_type(p_pattern->constant);
			if (error_set) {
				return;
			}
			// When both types are known they are compared now and no run-time type test is needed.
			// Otherwise the condition becomes typeof(value) == typeof(constant) and constant ==
			// value, with the type test first so that it guards the comparison.
			OperatorNode *type_comp = nullptr;
			if (pattern_type.has_type && to_match_type.has_type) {
				if (!_is_type_compatible(to_match_type, pattern_type) && !_is_type_compatible(pattern_type, to_match_type)) {
					_set_error("Pattern type (" + pattern_type.to_string() + ") is not compatible with the type of the value to match (" + to_match_type.to_string() + ").", p_pattern->line);
					return;
				}
			} else {
				BuiltInFunctionNode *typeof_node = alloc_node<BuiltInFunctionNode>();
				typeof_node->function = ROVozazuFunctions::BUILTIN_TYPEOF;
				type_comp = make_op(OperatorNode::OP_EQUAL, make_typeof(typeof_node, p_node_to_match), make_typeof(typeof_node, p_pattern->constant));
			}
			OperatorNode *value_comp = make_op(OperatorNode::OP_EQUAL, p_pattern->constant, p_node_to_match);
			p_resulting_node = type_comp ? make_op(OperatorNode::OP_AND, type_comp, value_comp) : value_comp;
		} break;
		case PatternNode::PT_BIND:
			// A bound name matches everything, so its condition is a constant true. The value node
			// is stored, and _transform_match_statment later makes it the initial value of the
			// variable.
			p_bindings[p_pattern->bind] = p_node_to_match;
			p_resulting_node = make_const(true);
			break;
		case PatternNode::PT_WILDCARD:
		case PatternNode::PT_IGNORE_REST:
			p_resulting_node = make_const(true);
			break;
		case PatternNode::PT_ARRAY:
		case PatternNode::PT_DICTIONARY: {
			bool is_array = p_pattern->pattern_type == PatternNode::PT_ARRAY;
			Variant::Type wanted = is_array ? Variant::ARRAY : Variant::DICTIONARY;
			OperatorNode *type_comp = nullptr;
			// A known type other than the wanted container can never match and is refused at once.
			// A value of unknown type gets a typeof test in the condition instead.
			if (to_match_type.has_type) {
				if (to_match_type.kind != DataType::BUILTIN || to_match_type.builtin_type != wanted) {
					_set_error(is_array ? "Cannot match an array pattern with a non-array expression." : "Cannot match an dictionary pattern with a non-dictionary expression.", p_pattern->line);
					return;
				}
			} else {
				BuiltInFunctionNode *typeof_node = alloc_node<BuiltInFunctionNode>();
				typeof_node->function = ROVozazuFunctions::BUILTIN_TYPEOF;
				type_comp = make_op(OperatorNode::OP_EQUAL, make_typeof(typeof_node, p_node_to_match), make_ident(is_array ? "TYPE_ARRAY" : "TYPE_DICTIONARY"));
			}
			// An array pattern is open-ended when its last element is the rest marker. For a
			// dictionary, a non-empty array member serves as the mark, while the entries
			// themselves are in the dictionary member.
			bool open_ended = is_array ? (p_pattern->array.size() > 0 && p_pattern->array[p_pattern->array.size() - 1]->pattern_type == PatternNode::PT_IGNORE_REST) : p_pattern->array.size() > 0;
			int64_t count = is_array ? p_pattern->array.size() : p_pattern->dictionary.size();
			// The rest marker is not an element: [1, 2, ..] has 3 entries, count becomes 2 and the
			// test is size() >= 2, whereas [1, 2] tests size() == 2. Dictionary counts do not
			// include the marker, so they need no correction.
			if (is_array && open_ended) {
				count--;
			}
			OperatorNode *length_comp = make_op(open_ended ? OperatorNode::OP_GREATER_EQUAL : OperatorNode::OP_EQUAL, make_method(p_node_to_match, "size", nullptr), make_const(count));
			// The condition grows from left to right as type, size, elements, so each test guards
			// those after it: size() needs a container, and indexing needs enough elements.
			p_resulting_node = type_comp ? make_op(OperatorNode::OP_AND, type_comp, length_comp) : length_comp;

			if (is_array) {
				for (int i = 0; i < p_pattern->array.size(); i++) {
					PatternNode *pattern = p_pattern->array[i];
					// The index expression has no type yet, so nested patterns include their own
					// typeof tests. For the rest marker it is built too, but the marker's
					// condition is a plain true that does not use it.
					OperatorNode *indexed_value = make_op(OperatorNode::OP_INDEX, p_node_to_match, make_const(int64_t(i)));
					Node *sub_result = nullptr;
					_generate_pattern(pattern, indexed_value, sub_result, p_bindings);
					p_resulting_node = make_op(OperatorNode::OP_AND, p_resulting_node, sub_result);
				}
			} else {
				for (Map<ConstantNode *, PatternNode *>::Element *E = p_pattern->dictionary.front(); E; E = E->next()) {
					Node *condition = make_method(p_node_to_match, "has", E->key());
					// A key without a value pattern asks just for the key's presence. With one,
					// has() comes first so that a missing key is not indexed.
					if (E->value()) {
						OperatorNode *indexed_value = make_op(OperatorNode::OP_INDEX, p_node_to_match, E->key());
						Node *sub_result = nullptr;
						_generate_pattern(E->value(), indexed_value, sub_result, p_bindings);
						condition = make_op(OperatorNode::OP_AND, condition, sub_result);
					}
					p_resulting_node = make_op(OperatorNode::OP_AND, p_resulting_node, condition);
				}
			}
		} break;
	}
}

// Lowers a match statement to one boolean condition per branch, with the bound names turned into
// local variables of the branch body. Results are appended to compiled_pattern_branches and bodies
// are changed in place, so it should run once for each statement.
void ROVozazuParser::_transform_match_statment(MatchNode *p_match_statement) {
	IdentifierNode *id = alloc_node<IdentifierNode>();
	// The patterns refer to the matched value by this made-up name instead of repeating its
	// expression, which could have side effects. _reduce_node_type_inner knows the name as well,
	// so the two must stay the same.
	id->name = "#match_value";
	id->line = p_match_statement->line;
	id->datatype = _reduce_node_type(p_match_statement->val_to_match);
	if (error_set) {
		return;
	}
	for (int i = 0; i < p_match_statement->branches.size(); i++) {
		PatternBranchNode *branch = p_match_statement->branches[i];
		MatchNode::CompiledPatternBranch compiled_branch;
		Map<StringName, Node *> binding;

		for (int j = 0; j < branch->patterns.size(); j++) {
			PatternNode *pattern = branch->patterns[j];
			Map<StringName, Node *> bind;
			Node *resulting_node = nullptr;
			_generate_pattern(pattern, id, resulting_node, bind);
			// Null means that the pattern failed and the error has been recorded; the branches
			// done so far stay in the list.
			if (!resulting_node) {
				return;
			}
			if (!binding.empty() && !bind.empty()) {
				_set_error("Multipatterns can't contain bindings");
				return;
			}
			binding = bind;

			// The condition is marked as a bool by hand. A typed node is returned as it is by
			// _reduce_node_type, so the generated tree is not checked again.
			DataType resulting_node_type;
			resulting_node_type.has_type = true;
			resulting_node_type.is_constant = true;
			resulting_node_type.kind = DataType::BUILTIN;
			resulting_node_type.builtin_type = Variant::BOOL;
			resulting_node->set_datatype(resulting_node_type);

			// Several patterns of one branch are joined from left to right: a, b, c becomes (a or
			// b) or c.
			if (compiled_branch.compiled_pattern) {
				OperatorNode *or_node = alloc_node<OperatorNode>();
				or_node->op = OperatorNode::OP_OR;
				or_node->arguments.push_back(compiled_branch.compiled_pattern);
				or_node->arguments.push_back(resulting_node);
				compiled_branch.compiled_pattern = or_node;
			} else {
				compiled_branch.compiled_pattern = resulting_node;
			}
		}

		for (Map<StringName, Node *>::Element *e = binding.front(); e; e = e->next()) {
			// The parser must have declared a variable in the branch body for each bound name;
			// here it just receives its value and type.
			if (!branch->body->variables.has(e->key())) {
				_set_error("Parser bug: missing pattern bind variable.", branch->line);
				_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/Function Failed.");
				return;
			}
			LocalVarNode *local_var = branch->body->variables[e->key()];
			local_var->assign = e->value();
			DataType bound_type = e->value()->get_datatype();
			// A bound name is a variable even when the matched value was a
			// constant.
			bound_type.is_constant = false;
			local_var->set_datatype(bound_type);

			IdentifierNode *id2 = alloc_node<IdentifierNode>();
			id2->name = local_var->name;
			// Naming the declaring block makes the identifier resolve to the local variable
			// directly, so a member or argument of the same name does not interfere.
			id2->declared_block = branch->body;
			id2->set_datatype(bound_type);

			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = OperatorNode::OP_ASSIGN;
			op->arguments.push_back(id2);
			op->arguments.push_back(local_var->assign);
			op->set_datatype(bound_type);

			// Both go to the front in reverse, so the body starts with the declaration and then
			// the assignment, ahead of the code that uses the name. _check_block_types expects
			// this order: it skips the assignment because it shares its value node with the
			// declaration just before it.
			branch->body->statements.push_front(op);
			branch->body->statements.push_front(local_var);
		}
		compiled_branch.body = branch->body;
		p_match_statement->compiled_pattern_branches.push_back(compiled_branch);
	}
}
