#include "core/class_db.h"

#include "core/error_macros.h"
#include "core/project_run_warnings.h"
#include "core/script_call_site.h"
#include "core/shown_object.h"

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

void ClassDB::_check_value_type(Object *p_object, const PropertySetGet &p_accessors, const Variant &p_value) {
	const Variant::Type given = p_value.get_type();
	const Variant::Type type = p_accessors.value_type;
	if (given != type && type != Variant::NIL && !_type_fits(given, type)) {
		const String wanted = Variant::get_type_name(type);
		_report_property_value(_property_text(p_object, p_accessors) + " takes " + wanted + ", not " + Variant::get_type_name(given) + _shown_value(p_value) + _set_at() + "; it gets the value converted to " + wanted + ".");
	}
}

bool ClassDB::_check_value_class(Object *p_object, const PropertySetGet &p_accessors, const Variant &p_value) {
	const char *taken = p_accessors._setptr->get_argument_class(p_accessors.index >= 0 ? 1 : 0);
	const Object *given = p_value;
	if (!taken || !given || given->is_class(taken)) {
		return false;
	}
	_report_property_value(_property_text(p_object, p_accessors) + " takes an object of class " + taken + ", not " + given->get_class() + _set_at() + "; it gets null.");
	return true;
}

const Variant &ClassDB::_nil_value() {
	static const Variant nil;
	return nil;
}
