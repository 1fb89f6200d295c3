#include "core/class_db.h"

#include "core/error_macros.h"
#include "core/project_run_warnings.h"
#include "core/script_call_site.h"
#include "core/shown_object.h"

// The values an enum hint names: "A,B,C" the values 0, 1 and 2, an entry
// "Name:value" its own value (named enumerations of scripts). Only ints are
// enumerated: other types take an enum hint as a list of texts.
Vector<int> ClassDB::_enum_values_of(const PropertyInfo &p_pinfo) {
	Vector<int> values;
	if (p_pinfo.type != Variant::INT || p_pinfo.hint != PROPERTY_HINT_ENUM || p_pinfo.hint_string.empty()) {
		return values;
	}
	const Vector<String> entries = p_pinfo.hint_string.split(",");
	for (int i = 0; i < entries.size(); i++) {
		const int colon = entries[i].find_last(":");
		const String value = colon >= 0 ? entries[i].substr(colon + 1, entries[i].length()).strip_edges() : String();
		values.push_back(colon >= 0 && value.is_valid_integer() ? value.to_int() : i);
	}
	return values;
}

// The value's text where it is short and plain enough to help: a number, a
// bool or a short text, which is how such a mistake is usually made.
static String _shown_value(const Variant &p_value) {
	const int MAX_SHOWN_TEXT = 64;
	switch (p_value.get_type()) {
		case Variant::BOOL:
		case Variant::INT:
		case Variant::REAL:
			return " " + String(p_value);
		case Variant::STRING: {
			const String text = p_value;
			return text.length() <= MAX_SHOWN_TEXT ? " \"" + text + "\"" : String();
		}
		default:
			return String();
	}
}

// The values of an enumerated property with their names from its hint:
// "0 (Disabled), 1 (Cast Ray) or 2 (Cast Shape)".
static String _taken_values(const Object *p_object, const ClassDB::PropertySetGet &p_accessors) {
	PropertyInfo info;
	Vector<String> names;
	if (ClassDB::get_listed_property(p_object->get_class_name(), p_accessors.name, &info) && info.hint == PROPERTY_HINT_ENUM) {
		names = info.hint_string.split(",");
	}
	const Vector<int> &values = p_accessors.enum_values;
	const int count = values.size();
	auto shown = [&](int i) {
		String one = itos(values[i]);
		if (i < names.size()) {
			const int colon = names[i].find_last(":");
			one += " (" + (colon >= 0 ? names[i].substr(0, colon) : names[i]).strip_edges() + ")";
		}
		return one;
	};
	// A long run of values is named by its ends.
	const int MAX_LISTED_VALUES = 8;
	bool run = count > MAX_LISTED_VALUES;
	for (int i = 1; run && i < count; i++) {
		run = values[i] == values[i - 1] + 1;
	}
	if (run) {
		return shown(0) + " to " + shown(count - 1);
	}
	String text;
	for (int i = 0; i < count; i++) {
		text += i == 0 ? "" : (i == count - 1 ? " or " : ", ");
		text += shown(i);
	}
	return text;
}

// A text or a script gives a property any value. Which types a property's
// type takes is the strict conversion rule, which typed script values follow
// too, except that a text property takes whatever has a text form: numbers
// and vectors are shown as text on purpose.
static bool _type_fits(Variant::Type p_from, Variant::Type p_to) {
	return p_to == Variant::STRING ? Variant::can_convert(p_from, p_to) : Variant::can_convert_strict(p_from, p_to);
}

// Told in its first frame only in a game run, as failed calls are: a
// script may set the same property every frame.
static void _report_property_value(const String &p_text) {
	if (!ProjectRunWarnings::is_repeat("property value " + p_text)) {
		REPORT_ERROR(p_text);
	}
}

// The property and its object, and where the set was made: the script line,
// or the line of the scene or resource file being loaded.
static String _property_text(const Object *p_object, const ClassDB::PropertySetGet &p_accessors) {
	return "Property \"" + String(p_accessors.name) + "\" of " + shown_object(p_object);
}

static String _set_at() {
	const String site = value_set_site();
	return site.empty() ? String() : ", set at " + site;
}

bool ClassDB::_refuses_value(Object *p_object, const PropertySetGet &p_accessors, const Variant &p_value) {
	const Variant::Type given = p_value.get_type();
	const Variant::Type type = p_accessors.value_type;
	if (given != type && type != Variant::NIL && !_type_fits(given, type)) {
		// The setter still gets the value converted, as a call would.
		const String wanted = Variant::get_type_name(type);
		_report_property_value(_property_text(p_object, p_accessors) + " takes " + wanted + ", not " + Variant::get_type_name(given) + _shown_value(p_value) + _set_at() + "; it gets the value converted to " + wanted + ".");
	}
	if (p_accessors.enum_values.empty()) {
		return false;
	}
	const int64_t value = p_value;
	for (int i = 0; i < p_accessors.enum_values.size(); i++) {
		if (p_accessors.enum_values[i] == value) {
			return false;
		}
	}
	_report_property_value(_property_text(p_object, p_accessors) + " takes " + _taken_values(p_object, p_accessors) + ", not " + itos(value) + _set_at() + "; it keeps its value.");
	return true;
}
