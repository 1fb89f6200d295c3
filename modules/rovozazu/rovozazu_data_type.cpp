/*
 * Tests values against a declared type and describes that type as property info. Both operations
 * deal with an undeclared type first, then branch on kind: the test lets any value pass, and the
 * description gains just one usage bit. Script kinds reach their class through get_script(), so a
 * type that names its own holder is handled like one that holds a reference.
 */
#include "modules/rovozazu/rovozazu_data_type.h"

#include "core/class_db.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_native_class.h"

bool ROVozazuDataType::is_type(const Variant &p_variant, bool p_allow_implicit_conversion) const {
	if (!has_type) {
		return true;
	}
	switch (kind) {
		case BUILTIN: {
			Variant::Type var_type = p_variant.get_type();
			bool valid = builtin_type == var_type;
			// An int checked against a float type fails the exact match and fits only through this
			// step. The value itself stays an int; converting it is left to the caller.
			if (!valid && p_allow_implicit_conversion) {
				valid = Variant::can_convert_strict(var_type, builtin_type);
			}
			return valid;
		}
		case NATIVE: {
			if (p_variant.get_type() == Variant::NIL) {
				return true;
			}
			if (p_variant.get_type() != Variant::OBJECT) {
				return false;
			}
			Object *obj = p_variant.operator Object *();
			if (!obj) {
				return true;
			}
			if (ClassDB::is_parent_class(obj->get_class_name(), native_type)) {
				return true;
			}
			return ClassDB::is_parent_class(obj->get_class_name(), "_" + String(native_type));
		}
		case SCRIPT:
		case ROVOZAZU: {
			if (p_variant.get_type() == Variant::NIL) {
				return true;
			}
			if (p_variant.get_type() != Variant::OBJECT) {
				return false;
			}
			Object *obj = p_variant.operator Object *();
			if (!obj || !obj->get_script_instance()) {
				return false;
			}
			// Climbs from the object's own script through its bases, so an instance of a derived
			// class fits. Scripts are matched by pointer, so two classes of one name stay
			// distinct.
			Ref<Script> base = obj->get_script_instance()->get_script();
			while (base.is_valid()) {
				if (base.ptr() == get_script()) {
					return true;
				}
				base = base->get_base_script();
			}
			return false;
		}
		default:
			return false;
	}
}

ROVozazuDataType::operator PropertyInfo() const {
	PropertyInfo info;
	if (!has_type) {
		info.usage |= 0x80000;
		return info;
	}
	switch (kind) {
		case BUILTIN:
			info.type = builtin_type;
			break;
		case NATIVE:
			info.type = Variant::OBJECT;
			info.class_name = native_type;
			break;
		case SCRIPT:
		case ROVOZAZU:
			info.type = Variant::OBJECT;
			info.class_name = get_script() ? get_script()->get_instance_base_type() : StringName();
			break;
		default:
			break;
	}
	return info;
}
