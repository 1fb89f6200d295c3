#include "modules/rovozazu/rovozazu_compiler.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/io/resource_loader.h"
#include "core/near_name.h"
#include "core/scoped_owner.h"
#include "core/script_debugger.h"
#include "modules/rovozazu/rovozazu_functions.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "modules/rovozazu/rovozazu_native_class.h"
#include "modules/rovozazu/rovozazu_short_forms.h"

#include <cstring>

typedef ROVozazuFunction F;

// An operand word: the address kind in the top byte, the index below it
// (ADDRESS_KIND_SHIFT), so one word names any slot, member, constant or
// global and the machine tells frame slots from the rest with one shift.
//
// How temporaries are placed: an expression compiled at stack level L leaves
// its value in slot L (or names a variable, member or constant in place);
// whatever is computed while that value is still needed goes at L + 1 and
// up. So every `slevel++` below keeps a temporary that the rest of the
// expression must not overwrite, and reserve_stack sizes the frame to the
// highest level reached.
int ROVozazuCompiler::operand_index_limit = F::ADDRESS_INDEX_MASK + 1;

static int _addr(int p_kind, int p_index) {
	return (p_kind << F::ADDRESS_KIND_SHIFT) | p_index;
}

static int _addr_kind(int p_word) {
	return (p_word & F::ADDRESS_KIND_MASK) >> F::ADDRESS_KIND_SHIFT;
}

template <class T>
static bool _same_bytes(const Variant &p_lhs, const Variant &p_rhs) {
	const T lhs = p_lhs.operator T();
	const T rhs = p_rhs.operator T();
	return memcmp(&lhs, &rhs, sizeof(T)) == 0;
}

template <class T>
static bool _same_pool_bytes(const Variant &p_lhs, const Variant &p_rhs) {
	const PoolVector<T> lhs = p_lhs.operator PoolVector<T>();
	const PoolVector<T> rhs = p_rhs.operator PoolVector<T>();
	if (lhs.size() != rhs.size()) {
		return false;
	}
	if (lhs.size() == 0) {
		return true;
	}
	typename PoolVector<T>::Read l = lhs.read();
	typename PoolVector<T>::Read r = rhs.read();
	return memcmp(l.ptr(), r.ptr(), sizeof(T) * lhs.size()) == 0;
}

// Containers nested deeper than this are taken as the same when they are
// equal by Variant rules: a constant is rarely more than a few levels deep,
// and the walk must end on a list that holds itself.
static const int CONSTANT_COMPARE_DEPTH = 16;

// For two values already equal by Variant rules.
static bool _same_constant_bits(const Variant &p_lhs, const Variant &p_rhs, int p_depth) {
	if (p_lhs.get_type() != p_rhs.get_type()) {
		return false;
	}
	switch (p_lhs.get_type()) {
		case Variant::REAL:
			return _same_bytes<double>(p_lhs, p_rhs);
		case Variant::VECTOR2:
			return _same_bytes<Vector2>(p_lhs, p_rhs);
		case Variant::RECT2:
			return _same_bytes<Rect2>(p_lhs, p_rhs);
		case Variant::VECTOR3:
			return _same_bytes<Vector3>(p_lhs, p_rhs);
		case Variant::TRANSFORM2D:
			return _same_bytes<Transform2D>(p_lhs, p_rhs);
		case Variant::PLANE:
			return _same_bytes<Plane>(p_lhs, p_rhs);
		case Variant::QUAT:
			return _same_bytes<Quat>(p_lhs, p_rhs);
		case Variant::AABB:
			return _same_bytes<::AABB>(p_lhs, p_rhs);
		case Variant::BASIS:
			return _same_bytes<Basis>(p_lhs, p_rhs);
		case Variant::TRANSFORM:
			return _same_bytes<Transform>(p_lhs, p_rhs);
		case Variant::COLOR:
			return _same_bytes<Color>(p_lhs, p_rhs);
		case Variant::POOL_REAL_ARRAY:
			return _same_pool_bytes<real_t>(p_lhs, p_rhs);
		case Variant::POOL_VECTOR2_ARRAY:
			return _same_pool_bytes<Vector2>(p_lhs, p_rhs);
		case Variant::POOL_VECTOR3_ARRAY:
			return _same_pool_bytes<Vector3>(p_lhs, p_rhs);
		case Variant::POOL_COLOR_ARRAY:
			return _same_pool_bytes<Color>(p_lhs, p_rhs);
		case Variant::ARRAY: {
			if (p_depth >= CONSTANT_COMPARE_DEPTH) {
				return true;
			}
			const Array lhs = p_lhs;
			const Array rhs = p_rhs;
			for (int i = 0; i < lhs.size() && i < rhs.size(); i++) {
				if (!_same_constant_bits(lhs[i], rhs[i], p_depth + 1)) {
					return false;
				}
			}
			return true;
		}
		case Variant::DICTIONARY: {
			if (p_depth >= CONSTANT_COMPARE_DEPTH) {
				return true;
			}
			// Pairs in the same order with the same bits; the same pairs in
			// another order only cost a second entry.
			const Dictionary lhs = p_lhs;
			const Dictionary rhs = p_rhs;
			const Array lkeys = lhs.keys();
			const Array rkeys = rhs.keys();
			if (lkeys.size() != rkeys.size()) {
				return false;
			}
			for (int i = 0; i < lkeys.size(); i++) {
				if (!lkeys[i].hash_compare(rkeys[i]) || !_same_constant_bits(lkeys[i], rkeys[i], p_depth + 1)) {
					return false;
				}
				const Variant lvalue = lhs.get(lkeys[i], Variant());
				const Variant rvalue = rhs.get(rkeys[i], Variant());
				if (!lvalue.hash_compare(rvalue) || !_same_constant_bits(lvalue, rvalue, p_depth + 1)) {
					return false;
				}
			}
			return true;
		}
		default:
			return true;
	}
}

bool ROVozazuCompiler::ConstantComparator::compare(const Variant &p_lhs, const Variant &p_rhs) {
	return p_lhs.hash_compare(p_rhs) && _same_constant_bits(p_lhs, p_rhs, 0);
}

// Each distinct constant and name is stored once per function, so a loop
// body's literal costs no copy per run and a name's caches are per name.
int ROVozazuCompiler::CodeGen::get_constant_pos(const Variant &p_value) {
	const int *pos = constant_indices.getptr(p_value);
	if (pos) {
		return *pos;
	}
	int idx = constant_indices.size();
	constant_indices[p_value] = idx;
	return idx;
}

int ROVozazuCompiler::CodeGen::get_name_map_pos(const StringName &p_name) {
	Map<StringName, int>::Element *E = global_name_indices.find(p_name);
	if (E) {
		return E->get();
	}
	int idx = global_name_indices.size();
	global_name_indices[p_name] = idx;
	return idx;
}

void ROVozazuCompiler::CodeGen::add_stack_identifier(const StringName &p_id, int p_stackpos) {
	scope_slots[p_id] = p_stackpos;
	if (track_scopes) {
		block_slots[p_id] = p_stackpos;
		ROVozazuFunction::StackDebug sd;
		sd.line = line;
		sd.slot = p_stackpos;
		sd.added = true;
		sd.identifier = p_id;
		scope_log.push_back(sd);
	}
}

void ROVozazuCompiler::CodeGen::push_stack_identifiers() {
	saved_scopes.push_back(scope_slots);
	if (track_scopes) {
		saved_block_slots.push_back(block_slots);
		block_slots.clear();
	}
}

void ROVozazuCompiler::CodeGen::pop_stack_identifiers() {
	scope_slots = saved_scopes.back()->get();
	saved_scopes.pop_back();
	if (track_scopes) {
		for (Map<StringName, int>::Element *E = block_slots.front(); E; E = E->next()) {
			ROVozazuFunction::StackDebug sd;
			sd.line = line;
			sd.slot = E->get();
			sd.added = false;
			sd.identifier = E->key();
			scope_log.push_back(sd);
		}
		block_slots = saved_block_slots.back()->get();
		saved_block_slots.pop_back();
	}
}

// Statement starts go to the line table only: `line` stays the line of the
// block, which is what the debugger's scope log is stamped with. A statement
// that made no code (`pass`, a declaration without a value) shares its
// position with the next one, whose line then owns it.
void ROVozazuCompiler::CodeGen::mark_line(int p_line) {
	int n = line_table.size();
	if (n >= 2 && line_table[n - 2] == code.size()) {
		line_table.write_proxy[n - 1] = p_line;
		return;
	}
	line_table.push_back(code.size());
	line_table.push_back(p_line);
}

void ROVozazuCompiler::_set_error(const String &p_error, const P::Node *p_node) {
	if (error_text != "") {
		return;
	}
	error_text = p_error;
	if (p_node) {
		error_line = p_node->line;
		error_column = p_node->column;
	} else {
		error_line = 0;
		error_column = 0;
	}
}

bool ROVozazuCompiler::_is_class_member_property(CodeGen &codegen, const StringName &p_name) {
	if (codegen.function_decl && codegen.function_decl->is_static) {
		return false;
	}
	if (codegen.scope_slots.has(p_name)) {
		return false;
	}
	return _is_class_member_property(codegen.script, p_name);
}

bool ROVozazuCompiler::_is_class_member_property(ROVozazu *owner, const StringName &p_name) {
	ROVozazu *scr = owner;
	ROVozazuNativeClass *nc = nullptr;
	while (scr) {
		if (_tables_of(scr).native.is_valid()) {
			nc = const_cast<ROVozazuNativeClass *>(_tables_of(scr).native.ptr());
		}
		scr = _tables_of(scr).base_ptr;
	}
	FAIL_IF_V(!nc, false);
	return ClassDB::has_property(nc->get_name(), p_name);
}

// The one name in scope near an unknown identifier, looked for where the
// identifier itself was: locals, the engine object's properties, members,
// class constants, native constants, globals and named script classes.
// Only for the error's text.
String ROVozazuCompiler::_near_identifier_text(CodeGen &codegen, const StringName &p_name) {
	Vector<String> names;
	for (const Map<StringName, int>::Element *E = codegen.scope_slots.front(); E; E = E->next()) {
		names.push_back(E->key());
	}
	const bool is_static = codegen.function_decl && codegen.function_decl->is_static;
	if (!is_static) {
		for (const Map<StringName, ROVozazu::MemberInfo>::Element *E = _tables_of(codegen.script).member_indices.front(); E; E = E->next()) {
			names.push_back(E->key());
		}
	}
	for (ROVozazu *owner = codegen.script; owner; owner = owner->owner_script) {
		ROVozazu *root = owner;
		for (ROVozazu *scr = owner; scr; scr = _tables_of(scr).base_ptr) {
			for (const Map<StringName, Variant>::Element *E = _tables_of(scr).constants.front(); E; E = E->next()) {
				names.push_back(E->key());
			}
			root = scr;
		}
		if (_tables_of(root).native.is_valid()) {
			List<String> constants;
			ClassDB::get_integer_constant_list(_tables_of(root).native->get_name(), &constants);
			for (const List<String>::Element *E = constants.front(); E; E = E->next()) {
				names.push_back(E->get());
			}
			if (!is_static && owner == codegen.script) {
				List<PropertyInfo> properties;
				ClassDB::get_property_list(_tables_of(root).native->get_name(), &properties);
				for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
					if (!(E->get().usage & (PROPERTY_USAGE_CATEGORY | PROPERTY_USAGE_GROUP))) {
						names.push_back(E->get().name);
					}
				}
			}
		}
	}
	ROVozazuLanguage *language = ROVozazuLanguage::get_singleton();
	if (language) {
		for (const Map<StringName, int>::Element *E = language->get_global_map().front(); E; E = E->next()) {
			names.push_back(E->key());
		}
	}
	List<StringName> classes;
	ScriptServer::get_global_class_list(&classes);
	for (const List<StringName>::Element *E = classes.front(); E; E = E->next()) {
		names.push_back(E->get());
	}
	return did_you_mean(p_name, names);
}

ROVozazuDataType ROVozazuCompiler::_tutype_from_datatype(const P::DataType &p_datatype, ROVozazu *p_holder) const {
	ROVozazuDataType result;
	if (!p_datatype.has_type) {
		return result;
	}
	result.has_type = true;
	switch (p_datatype.kind) {
		case P::DataType::BUILTIN:
			result.kind = ROVozazuDataType::BUILTIN;
			result.builtin_type = p_datatype.builtin_type;
			break;
		case P::DataType::NATIVE:
			result.kind = ROVozazuDataType::NATIVE;
			result.native_type = p_datatype.native_type;
			break;
		case P::DataType::SCRIPT:
		case P::DataType::ROVOZAZU:
			result.kind = p_datatype.kind == P::DataType::SCRIPT ? ROVozazuDataType::SCRIPT : ROVozazuDataType::ROVOZAZU;
			result.script_type = p_datatype.script_type;
			result.native_type = p_datatype.script_type.is_valid() ? (Object::cast_to<ROVozazu>(p_datatype.script_type.ptr()) ? _instance_base_type(Object::cast_to<ROVozazu>(p_datatype.script_type.ptr())) : p_datatype.script_type->get_instance_base_type()) : StringName();
			break;
		case P::DataType::CLASS: {
			result.kind = ROVozazuDataType::ROVOZAZU;
			Ref<ROVozazu> scr;
			if (p_datatype.class_type->owner && inner_scripts.has(p_datatype.class_type)) {
				scr = inner_scripts[p_datatype.class_type];
			} else {
				scr = Ref<ROVozazu>(root_script);
			}
			if (scr.ptr() == p_holder) {
				result.own_script = p_holder;
			} else {
				result.script_type = scr;
			}
			result.native_type = scr.is_valid() ? _instance_base_type(scr.ptr()) : StringName();
		} break;
		default:
			REPORT_ERROR("Parser bug: converting unresolved type.");
			return ROVozazuDataType();
	}
	return result;
}

int ROVozazuCompiler::_class_address(CodeGen &codegen, const P::ClassNode *p_class) {
	if (p_class->owner && _tables_of(codegen.script).subclasses.has(p_class->name) && inner_scripts.has(p_class) && _tables_of(codegen.script).subclasses[p_class->name] == inner_scripts[p_class]) {
		return _addr(F::ADDR_CLASS_CONSTANT, codegen.get_name_map_pos(p_class->name));
	}
	Ref<ROVozazu> scr;
	if (p_class->owner && inner_scripts.has(p_class)) {
		scr = inner_scripts[p_class];
	} else {
		scr = Ref<ROVozazu>(root_script);
	}
	if (scr.ptr() == codegen.script) {
		// The class naming itself (`b as Item`): its own functions would
		// hold it for good through a counted constant.
		return _addr(F::ADDR_LOCAL_CONSTANT, codegen.get_constant_pos(codegen.script->self_value));
	}
	return _addr(F::ADDR_LOCAL_CONSTANT, codegen.get_constant_pos(scr));
}

bool ROVozazuCompiler::_create_unary_operator(CodeGen &codegen, const P::OperatorNode *on, Variant::Operator op, int p_stack_level) {
	FAIL_IF_V(on->arguments.size() != 1, false);
	int src_address_a = _parse_expression(codegen, on->arguments[0], p_stack_level);
	if (src_address_a < 0) {
		return false;
	}
	codegen.emit(F::OPCODE_OPERATOR);
	codegen.emit(op);
	codegen.emit(src_address_a);
	// A unary operator keeps the binary layout: the operand again stands for
	// the right one, which the operator ignores.
	codegen.emit(src_address_a);
	return true;
}

bool ROVozazuCompiler::_create_binary_operator(CodeGen &codegen, const P::OperatorNode *on, Variant::Operator op, int p_stack_level, bool p_initializer) {
	FAIL_IF_V(on->arguments.size() != 2, false);
	if (op == Variant::OP_MODULE && on->arguments[1]->type == P::Node::TYPE_ARRAY) {
		return _create_format_list(codegen, on, p_stack_level, p_initializer);
	}
	int src_address_a = _parse_expression(codegen, on->arguments[0], p_stack_level, false, p_initializer);
	if (src_address_a < 0) {
		return false;
	}
	if (_addr_kind(src_address_a) == F::ADDR_STACK) {
		p_stack_level++;
	}
	int src_address_b = _parse_expression(codegen, on->arguments[1], p_stack_level, false, p_initializer);
	if (src_address_b < 0) {
		return false;
	}
	// The frame-only form is chosen when the function is finished: the
	// result word is not written yet, and an assignment may retarget it.
	codegen.operator_positions.push_back(codegen.code.size());
	codegen.emit(F::OPCODE_OPERATOR);
	codegen.emit(op);
	codegen.emit(src_address_a);
	codegen.emit(src_address_b);
	return true;
}

// `text % [values]`: the values are not gathered into an array first (see
// OPCODE_FORMAT_LIST). They are computed in the order the array's would be;
// operands that live outside the frame (members, self, globals) are copied
// into temporaries after all of them, where the array would have read them,
// so that script code run for a value's text cannot change or free one.
bool ROVozazuCompiler::_create_format_list(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level, bool p_initializer) {
	const P::ArrayNode *an = static_cast<const P::ArrayNode *>(on->arguments[1]);
	int slevel = p_stack_level;
	Vector<int> operands;
	for (int i = -1; i < an->elements.size(); i++) {
		const int word = i < 0 ? _parse_expression(codegen, on->arguments[0], slevel, false, p_initializer) : _parse_expression(codegen, an->elements[i], slevel);
		if (word < 0) {
			return false;
		}
		if (_addr_kind(word) == F::ADDR_STACK) {
			slevel++;
			codegen.reserve_stack(slevel);
		}
		operands.push_back(word);
	}
	for (int i = 0; i < operands.size(); i++) {
		const int kind = _addr_kind(operands[i]);
		if (kind == F::ADDR_STACK || kind == F::ADDR_STACK_VARIABLE || kind == F::ADDR_LOCAL_CONSTANT) {
			continue;
		}
		const int temp = _addr(F::ADDR_STACK, slevel++);
		codegen.reserve_stack(slevel);
		codegen.emit(F::OPCODE_ASSIGN);
		codegen.emit(temp);
		codegen.emit(operands[i]);
		operands.write_proxy[i] = temp;
	}
	codegen.emit(F::OPCODE_FORMAT_LIST);
	codegen.emit(an->elements.size());
	for (int i = 0; i < operands.size(); i++) {
		codegen.emit(operands[i]);
	}
	return true;
}

// The value an assignment stores: the right side itself, or for `x op= y`
// the operator applied to the place's current value and y, in a temporary
// that _emit_plain_assign may fold into the operator's result word.
int ROVozazuCompiler::_parse_assign_right_expression(CodeGen &codegen, const P::OperatorNode *p_expression, int p_stack_level) {
	Variant::Operator var_op = Variant::OP_MAX;
	switch (p_expression->op) {
		case P::OperatorNode::OP_ASSIGN_ADD:
			var_op = Variant::OP_ADD;
			break;
		case P::OperatorNode::OP_ASSIGN_SUB:
			var_op = Variant::OP_SUBTRACT;
			break;
		case P::OperatorNode::OP_ASSIGN_MUL:
			var_op = Variant::OP_MULTIPLY;
			break;
		case P::OperatorNode::OP_ASSIGN_DIV:
			var_op = Variant::OP_DIVIDE;
			break;
		case P::OperatorNode::OP_ASSIGN_MOD:
			var_op = Variant::OP_MODULE;
			break;
		case P::OperatorNode::OP_ASSIGN_SHIFT_LEFT:
			var_op = Variant::OP_SHIFT_LEFT;
			break;
		case P::OperatorNode::OP_ASSIGN_SHIFT_RIGHT:
			var_op = Variant::OP_SHIFT_RIGHT;
			break;
		case P::OperatorNode::OP_ASSIGN_BIT_AND:
			var_op = Variant::OP_BIT_AND;
			break;
		case P::OperatorNode::OP_ASSIGN_BIT_OR:
			var_op = Variant::OP_BIT_OR;
			break;
		case P::OperatorNode::OP_ASSIGN_BIT_XOR:
			var_op = Variant::OP_BIT_XOR;
			break;
		case P::OperatorNode::OP_INIT_ASSIGN:
		case P::OperatorNode::OP_ASSIGN:
			return _parse_expression(codegen, p_expression->arguments[1], p_stack_level, false, p_expression->op == P::OperatorNode::OP_INIT_ASSIGN);
		default:
			FAIL_NOW_V(-1);
	}
	if (!_create_binary_operator(codegen, p_expression, var_op, p_stack_level)) {
		return -1;
	}
	int dst_addr = _addr(F::ADDR_STACK, p_stack_level);
	codegen.operator_result_pos = codegen.code.size();
	codegen.emit(dst_addr);
	codegen.reserve_stack(p_stack_level);
	return dst_addr;
}

// Whether the value's static type is exactly the built-in type: only then
// may a typed place take it without a conversion.
static bool _compiler_value_is_builtin(const ROVozazuParser::Node *p_value, Variant::Type p_type) {
	ROVozazuParser::DataType vt = p_value->get_datatype();
	return vt.has_type && vt.kind == ROVozazuParser::DataType::BUILTIN && vt.builtin_type == p_type;
}

int ROVozazuCompiler::_parse_assignment(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level, bool p_initializer) {
	FAIL_IF_V(on->arguments.size() != 2, -1);

	if (on->arguments[0]->type == P::Node::TYPE_OPERATOR && (static_cast<P::OperatorNode *>(on->arguments[0])->op == P::OperatorNode::OP_INDEX || static_cast<P::OperatorNode *>(on->arguments[0])->op == P::OperatorNode::OP_INDEX_NAMED)) {
		// Form A: a chain of subscripts, written back link by link. `a.b[i] =
		// v` reads a.b into a temporary, stores v into it, then writes the
		// temporary back into a: values such as vectors, arrays of values in
		// a property and engine properties are copies when read, so the
		// store reaches the owner only through the write-backs, innermost
		// first.
		Vector<const P::OperatorNode *> ops;
		StringName member_property_name;
		const P::OperatorNode *op = static_cast<P::OperatorNode *>(on->arguments[0]);
		while (true) {
			ops.push_back(op);
			const P::Node *container = op->arguments[0];
			if (container->type == P::Node::TYPE_OPERATOR && (static_cast<const P::OperatorNode *>(container)->op == P::OperatorNode::OP_INDEX || static_cast<const P::OperatorNode *>(container)->op == P::OperatorNode::OP_INDEX_NAMED)) {
				op = static_cast<const P::OperatorNode *>(container);
				continue;
			}
			if (container->type == P::Node::TYPE_IDENTIFIER && _is_class_member_property(codegen, static_cast<const P::IdentifierNode *>(container)->name)) {
				member_property_name = static_cast<const P::IdentifierNode *>(container)->name;
			}
			break;
		}
		int prev_pos = _parse_expression(codegen, ops[ops.size() - 1]->arguments[0], p_stack_level);
		if (prev_pos < 0) {
			return -1;
		}
		int retval = prev_pos;
		int slevel = p_stack_level;
		if (_addr_kind(prev_pos) == F::ADDR_STACK) {
			slevel++;
			codegen.reserve_stack(slevel);
		}
		struct WriteBack {
			int opcode;
			int container;
			int key;
			int value;
		};
		Vector<WriteBack> setchain;
		if (member_property_name != StringName()) {
			setchain.push_back({ F::OPCODE_SET_MEMBER, -1, codegen.get_name_map_pos(member_property_name), prev_pos });
		}
		for (int i = ops.size() - 1; i >= 1; i--) {
			bool named = ops[i]->op == P::OperatorNode::OP_INDEX_NAMED;
			int key_idx;
			if (named) {
				key_idx = codegen.get_name_map_pos(static_cast<const P::IdentifierNode *>(ops[i]->arguments[1])->name);
			} else {
				if (_addr_kind(prev_pos) == F::ADDR_STACK) {
					slevel++;
					codegen.reserve_stack(slevel);
				}
				key_idx = _parse_expression(codegen, ops[i]->arguments[1], slevel);
				if (key_idx < 0) {
					return -1;
				}
			}
			slevel++;
			codegen.reserve_stack(slevel);
			int dst = _addr(F::ADDR_STACK, slevel);
			codegen.emit(named ? F::OPCODE_GET_NAMED : F::OPCODE_GET_INDEXED);
			codegen.emit(prev_pos);
			codegen.emit(key_idx);
			codegen.emit(dst);
			setchain.push_back({ named ? F::OPCODE_SET_NAMED : F::OPCODE_SET_INDEXED, prev_pos, key_idx, dst });
			prev_pos = dst;
		}
		const P::OperatorNode *target = ops[0];
		bool named = target->op == P::OperatorNode::OP_INDEX_NAMED;
		int set_index;
		if (named) {
			set_index = codegen.get_name_map_pos(static_cast<const P::IdentifierNode *>(target->arguments[1])->name);
		} else {
			// Above the last link read, which sits at slevel.
			set_index = _parse_expression(codegen, target->arguments[1], slevel + 1);
			if (set_index < 0) {
				return -1;
			}
			if (_addr_kind(set_index) == F::ADDR_STACK) {
				slevel++;
				codegen.reserve_stack(slevel);
			}
		}
		int set_value = _parse_assign_right_expression(codegen, on, slevel + 1);
		if (set_value < 0) {
			return -1;
		}
		codegen.emit(named ? F::OPCODE_SET_NAMED : F::OPCODE_SET_INDEXED);
		codegen.emit(prev_pos);
		codegen.emit(set_index);
		codegen.emit(set_value);
		for (int i = setchain.size() - 1; i >= 0; i--) {
			const WriteBack &wb = setchain[i];
			codegen.emit(wb.opcode);
			if (wb.opcode == F::OPCODE_SET_MEMBER) {
				codegen.emit(wb.key);
				codegen.emit(wb.value);
			} else {
				codegen.emit(wb.container);
				codegen.emit(wb.key);
				codegen.emit(wb.value);
			}
		}
		return retval;
	}

	if (on->arguments[0]->type == P::Node::TYPE_IDENTIFIER && _is_class_member_property(codegen, static_cast<const P::IdentifierNode *>(on->arguments[0])->name)) {
		// Form B: a property of the engine object.
		StringName name = static_cast<const P::IdentifierNode *>(on->arguments[0])->name;
		int src_address = _parse_assign_right_expression(codegen, on, p_stack_level);
		if (src_address < 0) {
			return -1;
		}
		codegen.emit(F::OPCODE_SET_MEMBER);
		codegen.emit(codegen.get_name_map_pos(name));
		codegen.emit(src_address);
		// An assignment is a statement: it leaves no value.
		return _addr(F::ADDR_NIL, 0);
	}

	// Form C: anything addressable.
	int slevel = p_stack_level;
	int dst_address_a = _parse_expression(codegen, on->arguments[0], slevel, false, on->op == P::OperatorNode::OP_INIT_ASSIGN);
	if (dst_address_a < 0) {
		return -1;
	}
	if (_addr_kind(dst_address_a) == F::ADDR_STACK) {
		slevel++;
		codegen.reserve_stack(slevel);
	}
	int src_address_b = _parse_assign_right_expression(codegen, on, slevel);
	if (src_address_b < 0) {
		return -1;
	}
	return _emit_assign_store(codegen, on, dst_address_a, src_address_b);
}

// Stores the value at p_src into the place at p_dst for the assignment on:
// a typed place converts or checks what it takes, an untyped one copies.
// The answer is p_dst, or -1 after an error.
int ROVozazuCompiler::_emit_assign_store(CodeGen &codegen, const P::OperatorNode *on, int p_dst, int p_src) {
	P::DataType assign_type = on->arguments[0]->get_datatype();
	// A local's declared type lives on its declaration.
	if (!assign_type.has_type && on->arguments[0]->type == P::Node::TYPE_IDENTIFIER) {
		const P::IdentifierNode *id = static_cast<const P::IdentifierNode *>(on->arguments[0]);
		if (id->declared_block && id->declared_block->variables.has(id->name)) {
			assign_type = id->declared_block->variables[id->name]->datatype;
		}
	}
	// A member's declared type comes from the class tables.
	if (!assign_type.has_type && _addr_kind(p_dst) == F::ADDR_MEMBER && on->arguments[0]->type == P::Node::TYPE_IDENTIFIER) {
		const Map<StringName, ROVozazu::MemberInfo>::Element *M = _tables_of(codegen.script).member_indices.find(static_cast<const P::IdentifierNode *>(on->arguments[0])->name);
		if (M && M->get().data_type.has_type && M->get().data_type.kind == ROVozazuDataType::BUILTIN) {
			assign_type.has_type = true;
			assign_type.kind = P::DataType::BUILTIN;
			assign_type.builtin_type = M->get().data_type.builtin_type;
		}
	}
	const P::Node *value_node = on->op == P::OperatorNode::OP_INIT_ASSIGN || on->op == P::OperatorNode::OP_ASSIGN ? on->arguments[1] : nullptr;

	if (assign_type.has_type && assign_type.kind == P::DataType::BUILTIN) {
		// A typed place holds its type: converted when it converts.
		if (value_node && _compiler_value_is_builtin(value_node, assign_type.builtin_type)) {
			_emit_plain_assign(codegen, p_dst, p_src);
		} else {
			codegen.emit(F::OPCODE_ASSIGN_TYPED_BUILTIN);
			codegen.emit(assign_type.builtin_type);
			codegen.emit(p_dst);
			codegen.emit(p_src);
		}
	} else if (assign_type.has_type && !on->arguments[1]->get_datatype().has_type && assign_type.kind != P::DataType::UNRESOLVED) {
		switch (assign_type.kind) {
			case P::DataType::NATIVE: {
				ROVozazuLanguage *language = ROVozazuLanguage::get_singleton();
				if (!language || !language->get_global_map().has(assign_type.native_type)) {
					_set_error("Invalid native class type '" + String(assign_type.native_type) + "'.", on->arguments[0]);
					return -1;
				}
				codegen.emit(F::OPCODE_ASSIGN_TYPED_NATIVE);
				codegen.emit(_addr(F::ADDR_GLOBAL, language->get_global_map()[assign_type.native_type]));
			} break;
			case P::DataType::SCRIPT:
			case P::DataType::ROVOZAZU:
				codegen.emit(F::OPCODE_ASSIGN_TYPED_SCRIPT);
				codegen.emit(_addr(F::ADDR_LOCAL_CONSTANT, codegen.get_constant_pos(assign_type.script_type)));
				break;
			case P::DataType::CLASS:
				codegen.emit(F::OPCODE_ASSIGN_TYPED_SCRIPT);
				codegen.emit(_class_address(codegen, assign_type.class_type));
				break;
			default:
				break;
		}
		codegen.emit(p_dst);
		codegen.emit(p_src);
	} else {
		_emit_plain_assign(codegen, p_dst, p_src);
	}
	return p_dst;
}

// A variable or member assigned the result of the operator just emitted
// takes it straight from the operator, which reads its operands before it
// writes (so `x = x + 1` is one instruction); anything else is copied.
void ROVozazuCompiler::_emit_plain_assign(CodeGen &codegen, int p_dst, int p_src) {
	const int pos = codegen.operator_result_pos;
	const int dst_kind = _addr_kind(p_dst);
	if (pos >= 0 && pos == codegen.code.size() - 1 && codegen.code[pos] == p_src && _addr_kind(p_src) == F::ADDR_STACK && (dst_kind == F::ADDR_STACK_VARIABLE || dst_kind == F::ADDR_MEMBER)) {
		codegen.code.write_proxy[pos] = p_dst;
		codegen.operator_result_pos = -1;
		return;
	}
	codegen.emit(F::OPCODE_ASSIGN);
	codegen.emit(p_dst);
	codegen.emit(p_src);
}

// p_node's value as an operand kept while the next ones are computed: a
// result left in a frame slot holds that slot, so the next starts above it.
// -1 after an error.
int ROVozazuCompiler::_parse_kept_operand(CodeGen &codegen, const P::Node *p_node, int &r_stack_level) {
	int ret = _parse_expression(codegen, p_node, r_stack_level);
	if (ret >= 0 && _addr_kind(ret) == F::ADDR_STACK) {
		r_stack_level++;
		codegen.reserve_stack(r_stack_level);
	}
	return ret;
}

// p_nodes from p_from on, each kept (see _parse_kept_operand), their
// addresses appended to r_addresses; false after an error.
bool ROVozazuCompiler::_parse_operand_list(CodeGen &codegen, const Vector<P::Node *> &p_nodes, int p_from, int &r_stack_level, Vector<int> &r_addresses) {
	for (int i = p_from; i < p_nodes.size(); i++) {
		int ret = _parse_kept_operand(codegen, p_nodes[i], r_stack_level);
		if (ret < 0) {
			return false;
		}
		r_addresses.push_back(ret);
	}
	return true;
}

void ROVozazuCompiler::_emit_operands(CodeGen &codegen, const Vector<int> &p_addresses) {
	for (int i = 0; i < p_addresses.size(); i++) {
		codegen.emit(p_addresses[i]);
	}
}

// An instruction's last word, its result's slot at p_stack_level.
int ROVozazuCompiler::_emit_result(CodeGen &codegen, int p_stack_level) {
	int dst = _addr(F::ADDR_STACK, p_stack_level);
	codegen.emit(dst);
	codegen.reserve_stack(p_stack_level);
	return dst;
}

// The same for an instruction that makes its value in full before it
// writes it: a plain assignment after it may retarget the result (see
// _emit_plain_assign).
int ROVozazuCompiler::_emit_retargetable_result(CodeGen &codegen, int p_stack_level) {
	codegen.operator_result_pos = codegen.code.size();
	return _emit_result(codegen, p_stack_level);
}

// A name is looked for from the nearest scope outwards: locals (not while
// their own initializer runs, where the name means what it meant before),
// the engine object's properties, the script's members, class constants
// (this class and its bases, then each enclosing class), the native base's
// integer constants, the language's globals, then named script classes.
int ROVozazuCompiler::_parse_identifier(CodeGen &codegen, const P::IdentifierNode *in, int p_stack_level, bool p_initializer) {
	StringName identifier = in->name;

	if (!p_initializer && codegen.scope_slots.has(identifier)) {
		return _addr(F::ADDR_STACK_VARIABLE, codegen.scope_slots[identifier]);
	}
	if (_is_class_member_property(codegen, identifier)) {
		codegen.emit(F::OPCODE_GET_MEMBER);
		codegen.emit(codegen.get_name_map_pos(identifier));
		return _emit_result(codegen, p_stack_level);
	}
	if (!codegen.function_decl || !codegen.function_decl->is_static) {
		const Map<StringName, ROVozazu::MemberInfo>::Element *M = _tables_of(codegen.script).member_indices.find(identifier);
		if (M) {
			return _addr(F::ADDR_MEMBER, M->get().index);
		}
	}
	for (ROVozazu *owner = codegen.script; owner; owner = owner->owner_script) {
		for (ROVozazu *scr = owner; scr; scr = _tables_of(scr).base_ptr) {
			if (_tables_of(scr).constants.has(identifier)) {
				return _addr(F::ADDR_CLASS_CONSTANT, codegen.get_name_map_pos(identifier));
			}
		}
		ROVozazu *root = owner;
		while (_tables_of(root).base_ptr) {
			root = _tables_of(root).base_ptr;
		}
		if (_tables_of(root).native.is_valid()) {
			bool valid = false;
			int value = ClassDB::get_integer_constant(_tables_of(root).native->get_name(), identifier, &valid);
			if (valid) {
				return _addr(F::ADDR_LOCAL_CONSTANT, codegen.get_constant_pos(value));
			}
		}
	}
	ROVozazuLanguage *language = ROVozazuLanguage::get_singleton();
	if (language && language->get_global_map().has(identifier)) {
		return _addr(F::ADDR_GLOBAL, language->get_global_map()[identifier]);
	}
	if (ScriptServer::is_global_class(identifier)) {
		const P::ClassNode *class_node = codegen.owner_class;
		while (class_node->owner) {
			class_node = class_node->owner;
		}
		// Loading our own file from inside its compilation would
		// recurse into this compiler.
		if (class_node->name == identifier) {
			_set_error("Using own name in class file is not allowed (creates a cyclic reference)", in);
			return -1;
		}
		Ref<Resource> res = ResourceLoader::load(ScriptServer::get_global_class_path(identifier));
		if (res.is_null()) {
			_set_error("Can't load global class " + String(identifier) + ", cyclic reference?", in);
			return -1;
		}
		return _addr(F::ADDR_LOCAL_CONSTANT, codegen.get_constant_pos(res));
	}
	_set_error("Identifier not found: " + String(identifier) + _near_identifier_text(codegen, identifier), in);
	return -1;
}

// Each element in turn, then the array made of them.
int ROVozazuCompiler::_parse_array(CodeGen &codegen, const P::ArrayNode *an, int p_stack_level) {
	Vector<int> values;
	int slevel = p_stack_level;
	if (!_parse_operand_list(codegen, an->elements, 0, slevel, values)) {
		return -1;
	}
	codegen.emit(F::OPCODE_CONSTRUCT_ARRAY);
	codegen.emit(values.size());
	_emit_operands(codegen, values);
	return _emit_retargetable_result(codegen, p_stack_level);
}

// Each key and its value in turn, then the dictionary made of them.
int ROVozazuCompiler::_parse_dictionary(CodeGen &codegen, const P::DictionaryNode *dn, int p_stack_level) {
	Vector<int> values;
	int slevel = p_stack_level;
	for (int i = 0; i < dn->elements.size(); i++) {
		int key = _parse_kept_operand(codegen, dn->elements[i].key, slevel);
		if (key < 0) {
			return key;
		}
		values.push_back(key);
		int value = _parse_kept_operand(codegen, dn->elements[i].value, slevel);
		if (value < 0) {
			return value;
		}
		values.push_back(value);
	}
	codegen.emit(F::OPCODE_CONSTRUCT_DICTIONARY);
	codegen.emit(dn->elements.size());
	_emit_operands(codegen, values);
	return _emit_retargetable_result(codegen, p_stack_level);
}

// `value as Type`: the cast instruction names the type by its kind.
int ROVozazuCompiler::_parse_cast(CodeGen &codegen, const P::CastNode *cn, int p_stack_level) {
	int slevel = p_stack_level;
	int src_addr = _parse_kept_operand(codegen, cn->source_node, slevel);
	if (src_addr < 0) {
		return src_addr;
	}
	P::DataType cast_type = cn->cast_type;
	switch (cast_type.kind) {
		case P::DataType::BUILTIN:
			codegen.emit(F::OPCODE_CAST_TO_BUILTIN);
			codegen.emit(cast_type.builtin_type);
			break;
		case P::DataType::NATIVE: {
			ROVozazuLanguage *language = ROVozazuLanguage::get_singleton();
			StringName native = cast_type.native_type;
			if (!language || !language->get_global_map().has(native)) {
				_set_error("Invalid native class type '" + String(native) + "'.", cn);
				return -1;
			}
			codegen.emit(F::OPCODE_CAST_TO_NATIVE);
			codegen.emit(_addr(F::ADDR_GLOBAL, language->get_global_map()[native]));
		} break;
		case P::DataType::SCRIPT:
		case P::DataType::ROVOZAZU:
			codegen.emit(F::OPCODE_CAST_TO_SCRIPT);
			codegen.emit(_addr(F::ADDR_LOCAL_CONSTANT, codegen.get_constant_pos(cast_type.script_type)));
			break;
		case P::DataType::CLASS:
			codegen.emit(F::OPCODE_CAST_TO_SCRIPT);
			codegen.emit(_class_address(codegen, cast_type.class_type));
			break;
		default:
			_set_error("Parser bug: unresolved data type.", cn);
			return -1;
	}
	codegen.emit(src_addr);
	return _emit_result(codegen, p_stack_level);
}

// arguments[0] says what is called: a built-in type (a
// constructor), a built-in function, or a base value
// with the method's name in arguments[1]. The call's own
// arguments follow.
int ROVozazuCompiler::_parse_call(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level, bool p_root) {
	FAIL_IF_V(on->arguments.size() < 1, -1);
	Vector<int> arguments;
	int slevel = p_stack_level;
	if (on->arguments[0]->type == P::Node::TYPE_TYPE) {
		if (!_parse_operand_list(codegen, on->arguments, 1, slevel, arguments)) {
			return -1;
		}
		codegen.emit(F::OPCODE_CONSTRUCT);
		codegen.emit(static_cast<const P::TypeNode *>(on->arguments[0])->vtype);
		codegen.emit(arguments.size());
	} else if (on->arguments[0]->type == P::Node::TYPE_BUILT_IN_FUNCTION) {
		if (!_parse_operand_list(codegen, on->arguments, 1, slevel, arguments)) {
			return -1;
		}
		codegen.emit(F::OPCODE_CALL_BUILTIN);
		codegen.emit(static_cast<const P::BuiltInFunctionNode *>(on->arguments[0])->function);
		codegen.emit(arguments.size());
	} else {
		FAIL_IF_V(on->arguments.size() < 2, -1);
		int base;
		// A static function has no self: its calls of the
		// class's functions go to the class.
		if (on->arguments[0]->type == P::Node::TYPE_SELF && codegen.function_decl && codegen.function_decl->is_static) {
			base = _addr(F::ADDR_CLASS, 0);
		} else {
			base = _parse_kept_operand(codegen, on->arguments[0], slevel);
			if (base < 0) {
				return -1;
			}
		}
		if (on->arguments[1]->type != P::Node::TYPE_IDENTIFIER) {
			_set_error("Attempt to call a non-identifier.", on);
			return -1;
		}
		int name = codegen.get_name_map_pos(static_cast<const P::IdentifierNode *>(on->arguments[1])->name);
		if (!_parse_operand_list(codegen, on->arguments, 2, slevel, arguments)) {
			return -1;
		}
		// A call made as a statement keeps no result: nothing
		// is written to its result slot.
		codegen.call_positions.push_back(codegen.code.size());
		codegen.emit(p_root ? F::OPCODE_CALL : F::OPCODE_CALL_RETURN);
		codegen.emit(arguments.size());
		codegen.emit(base);
		codegen.emit(name);
	}
	_emit_operands(codegen, arguments);
	codegen.reserve_call_args(arguments.size());
	return _emit_result(codegen, p_stack_level);
}

// `.name(...)`: the method as the base class defines it, on self.
int ROVozazuCompiler::_parse_parent_call(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level) {
	FAIL_IF_V(on->arguments.size() < 1, -1);
	Vector<int> arguments;
	int slevel = p_stack_level;
	if (!_parse_operand_list(codegen, on->arguments, 1, slevel, arguments)) {
		return -1;
	}
	codegen.emit(F::OPCODE_CALL_BASE);
	codegen.emit(codegen.get_name_map_pos(static_cast<const P::IdentifierNode *>(on->arguments[0])->name));
	codegen.emit(arguments.size());
	_emit_operands(codegen, arguments);
	codegen.reserve_call_args(arguments.size());
	return _emit_result(codegen, p_stack_level);
}

// `yield()` or `yield(object, signal)`.
int ROVozazuCompiler::_parse_yield(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level) {
	FAIL_IF_V(on->arguments.size() && on->arguments.size() != 2, -1);
	Vector<int> arguments;
	int slevel = p_stack_level;
	if (!_parse_operand_list(codegen, on->arguments, 0, slevel, arguments)) {
		return -1;
	}
	// The suspension, then where the resumed call takes the
	// value it was resumed with.
	codegen.emit(arguments.size() == 0 ? F::OPCODE_YIELD : F::OPCODE_YIELD_SIGNAL);
	_emit_operands(codegen, arguments);
	codegen.emit(F::OPCODE_YIELD_RESUME);
	return _emit_result(codegen, p_stack_level);
}

// `base[index]` and `base.name`.
int ROVozazuCompiler::_parse_index(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level) {
	FAIL_IF_V(on->arguments.size() != 2, -1);
	int slevel = p_stack_level;
	bool named = on->op == P::OperatorNode::OP_INDEX_NAMED;
	// `self.m` of a member without a getter is the member's
	// slot itself: no name look-up at run time.
	if (named && on->arguments[0]->type == P::Node::TYPE_SELF && codegen.function_decl && !codegen.function_decl->is_static) {
		const Map<StringName, ROVozazu::MemberInfo>::Element *M = _tables_of(codegen.script).member_indices.find(static_cast<const P::IdentifierNode *>(on->arguments[1])->name);
		if (M && M->get().getter == StringName()) {
			return _addr(F::ADDR_MEMBER, M->get().index);
		}
	}
	int from = _parse_expression(codegen, on->arguments[0], slevel);
	if (from < 0) {
		return from;
	}
	int index;
	if (named) {
		index = codegen.get_name_map_pos(static_cast<const P::IdentifierNode *>(on->arguments[1])->name);
	} else if (on->arguments[1]->type == P::Node::TYPE_CONSTANT && static_cast<const P::ConstantNode *>(on->arguments[1])->value.get_type() == Variant::STRING) {
		// o["name"] is o.name: the named read gives the same
		// value and keeps a per-name cache.
		index = codegen.get_name_map_pos(StringName(String(static_cast<const P::ConstantNode *>(on->arguments[1])->value)));
		named = true;
	} else {
		if (_addr_kind(from) == F::ADDR_STACK) {
			slevel++;
			codegen.reserve_stack(slevel);
		}
		index = _parse_expression(codegen, on->arguments[1], slevel);
		if (index < 0) {
			return index;
		}
	}
	codegen.emit(named ? F::OPCODE_GET_NAMED : F::OPCODE_GET_INDEXED);
	codegen.emit(from);
	codegen.emit(index);
	return _emit_result(codegen, p_stack_level);
}

// Short-circuit: the right side runs only when the left
// did not decide, and the result is always a bool, not
// either operand.
int ROVozazuCompiler::_parse_and_or(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level) {
	bool is_and = on->op == P::OperatorNode::OP_AND;
	int res = _parse_expression(codegen, on->arguments[0], p_stack_level);
	if (res < 0) {
		return res;
	}
	codegen.emit(is_and ? F::OPCODE_JUMP_IF_NOT : F::OPCODE_JUMP_IF);
	codegen.emit(res);
	int jump_fail_pos = codegen.code.size();
	codegen.emit(0);
	res = _parse_expression(codegen, on->arguments[1], p_stack_level);
	if (res < 0) {
		return res;
	}
	codegen.emit(is_and ? F::OPCODE_JUMP_IF_NOT : F::OPCODE_JUMP_IF);
	codegen.emit(res);
	int jump_fail_pos2 = codegen.code.size();
	codegen.emit(0);
	codegen.reserve_stack(p_stack_level);
	int dst = _addr(F::ADDR_STACK, p_stack_level);
	codegen.emit(is_and ? F::OPCODE_ASSIGN_TRUE : F::OPCODE_ASSIGN_FALSE);
	codegen.emit(dst);
	codegen.emit(F::OPCODE_JUMP);
	codegen.emit(codegen.code.size() + 3);
	codegen.code.write_proxy[jump_fail_pos] = codegen.code.size();
	codegen.code.write_proxy[jump_fail_pos2] = codegen.code.size();
	codegen.emit(is_and ? F::OPCODE_ASSIGN_FALSE : F::OPCODE_ASSIGN_TRUE);
	codegen.emit(dst);
	return dst;
}

// `a if condition else b`: only the branch chosen runs.
int ROVozazuCompiler::_parse_ternary(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level) {
	int res = _parse_expression(codegen, on->arguments[0], p_stack_level);
	if (res < 0) {
		return res;
	}
	codegen.emit(F::OPCODE_JUMP_IF_NOT);
	codegen.emit(res);
	int jump_fail_pos = codegen.code.size();
	codegen.emit(0);
	res = _parse_expression(codegen, on->arguments[1], p_stack_level);
	if (res < 0) {
		return res;
	}
	codegen.reserve_stack(p_stack_level);
	int dst = _addr(F::ADDR_STACK, p_stack_level);
	codegen.emit(F::OPCODE_ASSIGN);
	codegen.emit(dst);
	codegen.emit(res);
	codegen.emit(F::OPCODE_JUMP);
	int jump_past_pos = codegen.code.size();
	codegen.emit(0);
	codegen.code.write_proxy[jump_fail_pos] = codegen.code.size();
	res = _parse_expression(codegen, on->arguments[2], p_stack_level);
	if (res < 0) {
		return res;
	}
	codegen.emit(F::OPCODE_ASSIGN);
	codegen.emit(dst);
	codegen.emit(res);
	codegen.code.write_proxy[jump_past_pos] = codegen.code.size();
	return dst;
}

// `value is Class`, against a class or script value.
int ROVozazuCompiler::_parse_is(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level) {
	FAIL_IF_V(on->arguments.size() != 2, -1);
	int slevel = p_stack_level;
	int src_address_a = _parse_expression(codegen, on->arguments[0], slevel);
	if (src_address_a < 0) {
		return -1;
	}
	if (_addr_kind(src_address_a) == F::ADDR_STACK) {
		slevel++;
	}
	int src_address_b = _parse_expression(codegen, on->arguments[1], slevel);
	if (src_address_b < 0) {
		return -1;
	}
	codegen.emit(F::OPCODE_IS_INSTANCE);
	codegen.emit(src_address_a);
	codegen.emit(src_address_b);
	return _emit_result(codegen, p_stack_level);
}

// `value is int`: a built-in type compares the value's variant type.
int ROVozazuCompiler::_parse_is_builtin(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level) {
	FAIL_IF_V(on->arguments.size() != 2, -1);
	FAIL_IF_V(on->arguments[1]->type != P::Node::TYPE_TYPE, -1);
	int src_address_a = _parse_expression(codegen, on->arguments[0], p_stack_level);
	if (src_address_a < 0) {
		return -1;
	}
	codegen.emit(F::OPCODE_IS_BUILTIN_TYPE);
	codegen.emit(src_address_a);
	codegen.emit(static_cast<const P::TypeNode *>(on->arguments[1])->vtype);
	return _emit_result(codegen, p_stack_level);
}

// An operator node: the readers above for those that write their own
// code, and here the unary, binary and assignment operators, whose
// instruction ends with the result's address.
int ROVozazuCompiler::_parse_operator(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level, bool p_root, bool p_initializer) {
	switch (on->op) {
		case P::OperatorNode::OP_CALL:
			return _parse_call(codegen, on, p_stack_level, p_root);
		case P::OperatorNode::OP_PARENT_CALL:
			return _parse_parent_call(codegen, on, p_stack_level);
		case P::OperatorNode::OP_YIELD:
			return _parse_yield(codegen, on, p_stack_level);
		case P::OperatorNode::OP_INDEX:
		case P::OperatorNode::OP_INDEX_NAMED:
			return _parse_index(codegen, on, p_stack_level);
		case P::OperatorNode::OP_AND:
		case P::OperatorNode::OP_OR:
			return _parse_and_or(codegen, on, p_stack_level);
		case P::OperatorNode::OP_TERNARY_IF:
			return _parse_ternary(codegen, on, p_stack_level);
		case P::OperatorNode::OP_IS:
			return _parse_is(codegen, on, p_stack_level);
		case P::OperatorNode::OP_IS_BUILTIN:
			return _parse_is_builtin(codegen, on, p_stack_level);
		case P::OperatorNode::OP_NEG:
		case P::OperatorNode::OP_POS:
		case P::OperatorNode::OP_NOT:
		case P::OperatorNode::OP_BIT_INVERT: {
			Variant::Operator vop = on->op == P::OperatorNode::OP_NEG ? Variant::OP_NEGATE : on->op == P::OperatorNode::OP_POS ? Variant::OP_POSITIVE : on->op == P::OperatorNode::OP_NOT ? Variant::OP_NOT : Variant::OP_BIT_NEGATE;
			if (!_create_unary_operator(codegen, on, vop, p_stack_level)) {
				return -1;
			}
		} break;
		case P::OperatorNode::OP_IN:
		case P::OperatorNode::OP_EQUAL:
		case P::OperatorNode::OP_NOT_EQUAL:
		case P::OperatorNode::OP_LESS:
		case P::OperatorNode::OP_LESS_EQUAL:
		case P::OperatorNode::OP_GREATER:
		case P::OperatorNode::OP_GREATER_EQUAL:
		case P::OperatorNode::OP_ADD:
		case P::OperatorNode::OP_SUB:
		case P::OperatorNode::OP_MUL:
		case P::OperatorNode::OP_DIV:
		case P::OperatorNode::OP_MOD:
		case P::OperatorNode::OP_SHIFT_LEFT:
		case P::OperatorNode::OP_SHIFT_RIGHT:
		case P::OperatorNode::OP_BIT_AND:
		case P::OperatorNode::OP_BIT_OR:
		case P::OperatorNode::OP_BIT_XOR: {
			// The parser's operators from OP_IN to OP_SHIFT_RIGHT, in
			// its order (AND and OR hold their places; they never get
			// here, being short-circuited above); the bit operators
			// follow assignments in the parser's list, so they are
			// mapped one by one.
			static const Variant::Operator table[] = {
				Variant::OP_IN, Variant::OP_EQUAL, Variant::OP_NOT_EQUAL, Variant::OP_LESS, Variant::OP_LESS_EQUAL,
				Variant::OP_GREATER, Variant::OP_GREATER_EQUAL, Variant::OP_AND, Variant::OP_OR, Variant::OP_ADD,
				Variant::OP_SUBTRACT, Variant::OP_MULTIPLY, Variant::OP_DIVIDE, Variant::OP_MODULE,
				Variant::OP_SHIFT_LEFT, Variant::OP_SHIFT_RIGHT
			};
			Variant::Operator vop;
			if (on->op == P::OperatorNode::OP_BIT_AND) {
				vop = Variant::OP_BIT_AND;
			} else if (on->op == P::OperatorNode::OP_BIT_OR) {
				vop = Variant::OP_BIT_OR;
			} else if (on->op == P::OperatorNode::OP_BIT_XOR) {
				vop = Variant::OP_BIT_XOR;
			} else {
				vop = table[on->op - P::OperatorNode::OP_IN];
			}
			if (!_create_binary_operator(codegen, on, vop, p_stack_level, p_initializer)) {
				return -1;
			}
			// The result word written below may be retargeted by an
			// assignment that follows (see _emit_plain_assign).
			codegen.operator_result_pos = codegen.code.size();
		} break;
		case P::OperatorNode::OP_INIT_ASSIGN: {
			// A member's initial value runs at the start of a declared
			// `_init` or `_ready` but means the names it meant at class
			// level: that function's arguments are hidden from all of
			// it, however deep in the value a name stands.
			const Map<StringName, int> locals = codegen.scope_slots;
			codegen.scope_slots.clear();
			const int ret = _parse_assignment(codegen, on, p_stack_level, true);
			codegen.scope_slots = locals;
			return ret;
		}
		case P::OperatorNode::OP_ASSIGN:
		case P::OperatorNode::OP_ASSIGN_ADD:
		case P::OperatorNode::OP_ASSIGN_SUB:
		case P::OperatorNode::OP_ASSIGN_MUL:
		case P::OperatorNode::OP_ASSIGN_DIV:
		case P::OperatorNode::OP_ASSIGN_MOD:
		case P::OperatorNode::OP_ASSIGN_SHIFT_LEFT:
		case P::OperatorNode::OP_ASSIGN_SHIFT_RIGHT:
		case P::OperatorNode::OP_ASSIGN_BIT_AND:
		case P::OperatorNode::OP_ASSIGN_BIT_OR:
		case P::OperatorNode::OP_ASSIGN_BIT_XOR:
			return _parse_assignment(codegen, on, p_stack_level, p_initializer);
		default:
			FAIL_NOW_V(-1);
	}
	return _emit_result(codegen, p_stack_level);
}

// The code that computes p_expression, using frame slots from p_stack_level
// up; the answer is the operand address holding the result, or -1 after an
// error. p_root: the value is not used (a call made as a statement keeps
// none). p_initializer: an initial value, in which names are read as they
// were before the variable it starts (see _parse_identifier). Each kind of
// node has its reader above.
int ROVozazuCompiler::_parse_expression(CodeGen &codegen, const P::Node *p_expression, int p_stack_level, bool p_root, bool p_initializer) {
	switch (p_expression->type) {
		case P::Node::TYPE_IDENTIFIER:
			return _parse_identifier(codegen, static_cast<const P::IdentifierNode *>(p_expression), p_stack_level, p_initializer);
		case P::Node::TYPE_CONSTANT:
			return _addr(F::ADDR_LOCAL_CONSTANT, codegen.get_constant_pos(static_cast<const P::ConstantNode *>(p_expression)->value));
		case P::Node::TYPE_SELF:
			if (codegen.function_decl && codegen.function_decl->is_static) {
				_set_error("'self' not present in static function!", p_expression);
				return -1;
			}
			return _addr(F::ADDR_SELF, 0);
		case P::Node::TYPE_ARRAY:
			return _parse_array(codegen, static_cast<const P::ArrayNode *>(p_expression), p_stack_level);
		case P::Node::TYPE_DICTIONARY:
			return _parse_dictionary(codegen, static_cast<const P::DictionaryNode *>(p_expression), p_stack_level);
		case P::Node::TYPE_CAST:
			return _parse_cast(codegen, static_cast<const P::CastNode *>(p_expression), p_stack_level);
		case P::Node::TYPE_OPERATOR:
			return _parse_operator(codegen, static_cast<const P::OperatorNode *>(p_expression), p_stack_level, p_root, p_initializer);
		default:
			FAIL_NOW_V(-1);
	}
}

Error ROVozazuCompiler::_parse_block(CodeGen &codegen, const P::BlockNode *p_block, int p_stack_level, int p_break_addr, int p_continue_addr) {
	codegen.push_stack_identifiers();
	codegen.line = p_block->line;
	// The local whose value is the next statement, and its slot.
	const P::LocalVarNode *declaring = nullptr;
	int declaring_slot = -1;

	for (const List<P::Node *>::Element *E = p_block->statements.front(); E; E = E->next()) {
		const P::Node *s = E->get();
		// A declaration makes no code of its own (its value, if any, comes
		// as an assignment statement): marking it would name the wrong line.
		if (s->type != P::Node::TYPE_NEWLINE && s->type != P::Node::TYPE_LOCAL_VAR) {
			codegen.mark_line(s->line);
		}
		switch (s->type) {
			case P::Node::TYPE_NEWLINE:
				codegen.mark_line(s->line);
				break;
			// The run-time build has no debug checks and no editor
			// breakpoints: both compile to nothing.
			case P::Node::TYPE_ASSERT:
			case P::Node::TYPE_BREAKPOINT:
				break;
			case P::Node::TYPE_LOCAL_VAR: {
				const P::LocalVarNode *lv = static_cast<const P::LocalVarNode *>(s);
				// The variable owns the next slot for the rest of the block;
				// temporaries go above it. A declaration's value comes as the
				// next statement and is read before the name is in scope.
				const int slot = p_stack_level++;
				codegen.reserve_stack(p_stack_level);
				if (lv->assign_op) {
					declaring = lv;
					declaring_slot = slot;
				} else {
					codegen.add_stack_identifier(lv->name, slot);
				}
			} break;
			case P::Node::TYPE_CONTROL_FLOW: {
				const P::ControlFlowNode *cf = static_cast<const P::ControlFlowNode *>(s);
				codegen.mark_line(cf->line);
				switch (cf->cf_type) {
					case P::ControlFlowNode::CF_IF: {
						int ret = _parse_expression(codegen, cf->arguments[0], p_stack_level);
						if (ret < 0) {
							return ERR_PARSE_ERROR;
						}
						codegen.emit(F::OPCODE_JUMP_IF_NOT);
						codegen.emit(ret);
						int else_addr = codegen.code.size();
						codegen.emit(0);
						Error err = _parse_block(codegen, cf->body, p_stack_level, p_break_addr, p_continue_addr);
						if (err) {
							return err;
						}
						if (cf->body_else) {
							codegen.emit(F::OPCODE_JUMP);
							int end_addr = codegen.code.size();
							codegen.emit(0);
							codegen.code.write_proxy[else_addr] = codegen.code.size();
							err = _parse_block(codegen, cf->body_else, p_stack_level, p_break_addr, p_continue_addr);
							if (err) {
								return err;
							}
							codegen.code.write_proxy[end_addr] = codegen.code.size();
						} else {
							codegen.code.write_proxy[else_addr] = codegen.code.size();
						}
					} break;
					case P::ControlFlowNode::CF_FOR: {
						// The loop's variable, its counter and the container
						// (evaluated once) hold three slots of their own:
						//   ASSIGN container
						//   ITERATE_BEGIN   none left: to the break jump
						//   JUMP body
						//   break: JUMP past the loop
						//   continue: ITERATE   none left: to the break jump
						//   body ...
						//   ITERATE_BACK    more: to the body, else on past it
						// so `break` and `continue` are plain jumps to two fixed
						// places and the usual round costs one step.
						int slevel = p_stack_level;
						int iter_stack_pos = slevel;
						int iterator_pos = _addr(F::ADDR_STACK, slevel++);
						int counter_pos = _addr(F::ADDR_STACK, slevel++);
						int container_pos = _addr(F::ADDR_STACK, slevel++);
						codegen.reserve_stack(slevel);
						// The container is read before the loop's variable is
						// named: in `for x in x:` it is the x from before the
						// loop, as the parser took it, not the empty slot.
						int ret = _parse_expression(codegen, cf->arguments[1], slevel);
						if (ret < 0) {
							return ERR_COMPILATION_FAILED;
						}
						codegen.push_stack_identifiers();
						codegen.add_stack_identifier(static_cast<const P::IdentifierNode *>(cf->arguments[0])->name, iter_stack_pos);
						codegen.emit(F::OPCODE_ASSIGN);
						codegen.emit(container_pos);
						codegen.emit(ret);
						codegen.emit(F::OPCODE_ITERATE_BEGIN);
						codegen.emit(counter_pos);
						codegen.emit(container_pos);
						codegen.emit(codegen.code.size() + 4);
						codegen.emit(iterator_pos);
						codegen.emit(F::OPCODE_JUMP);
						codegen.emit(codegen.code.size() + 8);
						int break_pos = codegen.code.size();
						codegen.emit(F::OPCODE_JUMP);
						codegen.emit(0);
						int continue_pos = codegen.code.size();
						codegen.emit(F::OPCODE_ITERATE);
						codegen.emit(counter_pos);
						codegen.emit(container_pos);
						codegen.emit(break_pos);
						codegen.emit(iterator_pos);
						Error err = _parse_block(codegen, cf->body, slevel, break_pos, continue_pos);
						if (err) {
							return err;
						}
						// The body's end steps and goes back to the body,
						// which starts right after the step at continue_pos.
						codegen.emit(F::OPCODE_ITERATE_BACK);
						codegen.emit(counter_pos);
						codegen.emit(container_pos);
						codegen.emit(continue_pos + 5);
						codegen.emit(iterator_pos);
						codegen.code.write_proxy[break_pos + 1] = codegen.code.size();
						codegen.pop_stack_identifiers();
					} break;
					case P::ControlFlowNode::CF_WHILE: {
						// A jump over the break jump, so `break` has a fixed
						// place to go before the loop's end is known; the
						// condition is `continue`'s place.
						codegen.emit(F::OPCODE_JUMP);
						codegen.emit(codegen.code.size() + 3);
						int break_addr = codegen.code.size();
						codegen.emit(F::OPCODE_JUMP);
						codegen.emit(0);
						int continue_addr = codegen.code.size();
						int ret = _parse_expression(codegen, cf->arguments[0], p_stack_level);
						if (ret < 0) {
							return ERR_PARSE_ERROR;
						}
						codegen.emit(F::OPCODE_JUMP_IF_NOT);
						codegen.emit(ret);
						codegen.emit(break_addr);
						Error err = _parse_block(codegen, cf->body, p_stack_level, break_addr, continue_addr);
						if (err) {
							return err;
						}
						codegen.emit(F::OPCODE_JUMP);
						codegen.emit(continue_addr);
						codegen.code.write_proxy[break_addr + 1] = codegen.code.size();
					} break;
					case P::ControlFlowNode::CF_BREAK:
						if (p_break_addr < 0) {
							_set_error("'break'' not within loop", cf);
							return ERR_COMPILATION_FAILED;
						}
						codegen.emit(F::OPCODE_JUMP);
						codegen.emit(p_break_addr);
						break;
					case P::ControlFlowNode::CF_CONTINUE:
						if (p_continue_addr < 0) {
							_set_error("'continue' not within loop", cf);
							return ERR_COMPILATION_FAILED;
						}
						codegen.emit(F::OPCODE_JUMP);
						codegen.emit(p_continue_addr);
						break;
					case P::ControlFlowNode::CF_RETURN: {
						int ret;
						if (cf->arguments.size()) {
							ret = _parse_expression(codegen, cf->arguments[0], p_stack_level, false);
							if (ret < 0) {
								return ERR_PARSE_ERROR;
							}
						} else {
							ret = _addr(F::ADDR_NIL, 0);
						}
						codegen.emit(F::OPCODE_RETURN);
						codegen.emit(ret);
					} break;
					case P::ControlFlowNode::CF_MATCH: {
						// The value is matched from a hidden local, assigned
						// once; each branch tests its compiled pattern and
						// runs its body, then leaves the match. Inside a
						// branch `continue` goes on to the next branch's test,
						// as the language has it, so each branch passes its
						// own next-test jump as the continue place.
						P::IdentifierNode id;
						id.name = "#match_value";
						id.line = cf->line;
						codegen.add_stack_identifier(id.name, p_stack_level++);
						codegen.reserve_stack(p_stack_level);
						P::OperatorNode op;
						op.op = P::OperatorNode::OP_ASSIGN;
						op.line = cf->line;
						op.arguments.push_back(&id);
						op.arguments.push_back(cf->match->val_to_match);
						int ret = _parse_expression(codegen, &op, p_stack_level);
						if (ret < 0) {
							return ERR_PARSE_ERROR;
						}
						codegen.emit(F::OPCODE_JUMP);
						codegen.emit(codegen.code.size() + 3);
						int break_addr = codegen.code.size();
						codegen.emit(F::OPCODE_JUMP);
						codegen.emit(0);
						for (int j = 0; j < cf->match->compiled_pattern_branches.size(); j++) {
							const P::MatchNode::CompiledPatternBranch &branch = cf->match->compiled_pattern_branches[j];
							int ret2 = _parse_expression(codegen, branch.compiled_pattern, p_stack_level);
							if (ret2 < 0) {
								return ERR_PARSE_ERROR;
							}
							codegen.emit(F::OPCODE_JUMP_IF);
							codegen.emit(ret2);
							codegen.emit(codegen.code.size() + 3);
							int continue_addr = codegen.code.size();
							codegen.emit(F::OPCODE_JUMP);
							codegen.emit(0);
							Error err = _parse_block(codegen, branch.body, p_stack_level, p_break_addr, continue_addr);
							if (err) {
								return ERR_PARSE_ERROR;
							}
							codegen.emit(F::OPCODE_JUMP);
							codegen.emit(break_addr);
							codegen.code.write_proxy[continue_addr + 1] = codegen.code.size();
						}
						codegen.code.write_proxy[break_addr + 1] = codegen.code.size();
					} break;
				}
			} break;
			default: {
				if (declaring && s == declaring->assign_op) {
					Error err = _parse_local_declaration(codegen, declaring, declaring_slot, p_stack_level);
					declaring = nullptr;
					if (err) {
						return err;
					}
					break;
				}
				int ret = _parse_expression(codegen, s, p_stack_level, true);
				if (ret < 0) {
					return ERR_PARSE_ERROR;
				}
			} break;
		}
	}
	codegen.pop_stack_identifiers();
	return OK;
}

// `var a = value`: the value is compiled while `a` still means what it meant
// before (a member, a constant, a global), never the local's own slot, which
// may hold what an earlier local or loop of the function left there; only
// then does the name come into scope, for the store and what follows.
Error ROVozazuCompiler::_parse_local_declaration(CodeGen &codegen, const P::LocalVarNode *p_local, int p_slot, int p_stack_level) {
	const P::OperatorNode *on = p_local->assign_op;
	const int src = _parse_assign_right_expression(codegen, on, p_stack_level);
	if (src < 0) {
		return ERR_PARSE_ERROR;
	}
	codegen.add_stack_identifier(p_local->name, p_slot);
	return _emit_assign_store(codegen, on, _addr(F::ADDR_STACK_VARIABLE, p_slot), src) < 0 ? ERR_PARSE_ERROR : OK;
}

Error ROVozazuCompiler::_parse_function(ROVozazu *p_script, const P::ClassNode *p_class, const P::FunctionNode *p_func, bool p_for_ready) {
	Vector<int> bytecode;
	CodeGen codegen;
	codegen.script = p_script;
	codegen.owner_class = p_class;
	codegen.function_decl = p_func;
	codegen.track_scopes = ScriptDebugger::get_singleton() != nullptr;

	int stack_level = 0;
	if (p_func) {
		for (int i = 0; i < p_func->arguments.size(); i++) {
			codegen.add_stack_identifier(p_func->arguments[i], i);
		}
		stack_level = p_func->arguments.size();
	}
	codegen.reserve_stack(stack_level);

	Vector<int> defarg_addr;
	StringName func_name;
	bool is_initializer = (!p_func && !p_for_ready) || (p_func && String(p_func->name) == "_init");
	if (is_initializer) {
		if (!p_func && p_class->extends_used && _built(p_script).native.is_null()) {
			// The base's initialiser runs first. The result goes to slot 0,
			// which the initializer's own code has not used yet.
			codegen.emit(F::OPCODE_CALL_BASE);
			codegen.emit(codegen.get_name_map_pos("_init"));
			codegen.emit(0);
			codegen.emit(_addr(F::ADDR_STACK, 0));
		}
		Error err = _parse_block(codegen, p_class->initializer, stack_level);
		if (err) {
			return err;
		}
	}
	if ((p_for_ready || (p_func && String(p_func->name) == "_ready")) && p_class->ready->statements.size()) {
		Error err = _parse_block(codegen, p_class->ready, stack_level);
		if (err) {
			return err;
		}
	}
	if (p_func) {
		if (p_func->default_values.size()) {
			// The defaults are assignments laid out in argument order; a call
			// jumps in at the first one whose argument it did not pass.
			// defarg_addr ends up indexed by how many arguments are missing
			// (0: past all of them), which is what the machine's default
			// argument index counts.
			codegen.emit(F::OPCODE_JUMP_TO_DEFAULT_ARGUMENT);
			defarg_addr.push_back(codegen.code.size());
			for (int i = 0; i < p_func->default_values.size(); i++) {
				_parse_expression(codegen, p_func->default_values[i], stack_level, true);
				if (error_text != "") {
					return ERR_PARSE_ERROR;
				}
				defarg_addr.push_back(codegen.code.size());
			}
			defarg_addr.invert();
		}
		Error err = _parse_block(codegen, p_func->body, stack_level);
		if (err) {
			return err;
		}
		func_name = p_func->name;
	} else {
		func_name = p_for_ready ? "_ready" : "_init";
	}
	codegen.emit(F::OPCODE_END);

	// Past the limit the operands already written are wrong, so the
	// function is refused whole rather than made.
	// A frame slot's word holds its byte offset (see convert_frame_words),
	// so fewer slots than entries of the other tables can be named.
	const struct {
		int count;
		const char *table;
		int limit;
	} operand_tables[] = {
		{ int(codegen.constant_indices.size()), "constants", operand_index_limit },
		{ codegen.global_name_indices.size(), "names", operand_index_limit },
		{ codegen.max_stack, "stack slots", MIN(operand_index_limit, int(F::FRAME_WORD_SLOTS)) },
	};
	for (const auto &t : operand_tables) {
		if (t.count > t.limit) {
			const String script_name = source_path == StringName() ? String("built-in") : String(source_path);
			_set_error(vformat("Function '%s' in '%s' uses %d %s, more than the %d an operand can index.", func_name, script_name, t.count, t.table, t.limit), p_func ? static_cast<const P::Node *>(p_func) : p_class);
			return ERR_PARSE_ERROR;
		}
	}

	// Held here until it is whole: the script is handed only a function that
	// can run, and one whose tables cannot be had goes.
	ScopedOwner<ROVozazuFunction *, MemdeletePolicy<ROVozazuFunction>> tf(memnew(ROVozazuFunction));
	tf->class_script = p_script;
	tf->name = func_name;
	tf->source_path = source_path;
	tf->declaration_line = p_func ? p_func->line : p_class->line;

	if (p_func) {
		tf->is_static_function = p_func->is_static;
		tf->rpc_mode = p_func->rpc_mode;
		FAIL_IF_V(tf->argument_types.resize(p_func->argument_types.size()) != OK, ERR_OUT_OF_MEMORY);
		for (int i = 0; i < p_func->argument_types.size(); i++) {
			tf->argument_types.write_proxy[i] = _tutype_from_datatype(p_func->argument_types[i], p_script);
			tf->untyped_arguments = tf->untyped_arguments && !tf->argument_types[i].has_type;
		}
		tf->return_type = _tutype_from_datatype(p_func->return_type, p_script);
	} else {
		tf->return_type.has_type = true;
		tf->return_type.kind = ROVozazuDataType::BUILTIN;
		tf->return_type.builtin_type = Variant::NIL;
	}

	FAIL_IF_V(tf->constants.resize(codegen.constant_indices.size()) != OK, ERR_OUT_OF_MEMORY);
	const Variant *K = nullptr;
	while ((K = codegen.constant_indices.next(K))) {
		tf->constants.write_proxy[codegen.constant_indices[*K]] = *K;
	}
	FAIL_IF_V(tf->global_names.resize(codegen.global_name_indices.size()) != OK, ERR_OUT_OF_MEMORY);
	for (Map<StringName, int>::Element *E = codegen.global_name_indices.front(); E; E = E->next()) {
		tf->global_names.write_proxy[E->get()] = E->key();
	}
	const ROVozazuShortForms::Positions positions = { &codegen.operator_positions, &codegen.call_positions };
	ROVozazuShortForms::choose(codegen.code, positions);
	tf->code = codegen.code;
	tf->line_table = codegen.line_table;
	if (codegen.track_scopes) {
		tf->stack_markers = codegen.scope_log;
	}
	tf->default_arguments = defarg_addr;
	tf->argument_count = p_func ? p_func->arguments.size() : 0;
	// The frame has the slots its code names, which may be fewer than were
	// reserved (a result written straight to its variable leaves the
	// temporary reserved for it unused): every slot is made and released in
	// each call. Every word of the code is looked at, not only the operands,
	// which can only keep a slot more than needed; the arguments and the
	// locals the debugger shows keep theirs.
	int used_slots = p_func ? p_func->arguments.size() : 0;
	for (int i = 0; i < codegen.code.size(); i++) {
		const int word = codegen.code[i];
		const int kind = _addr_kind(word);
		if (kind == F::ADDR_STACK || kind == F::ADDR_STACK_VARIABLE) {
			used_slots = MAX(used_slots, (word & F::ADDRESS_INDEX_MASK) + 1);
		}
	}
	for (const List<ROVozazuFunction::StackDebug>::Element *E = codegen.scope_log.front(); E; E = E->next()) {
		used_slots = MAX(used_slots, E->get().slot + 1);
	}
	tf->stack_size = MAX(MIN(codegen.max_stack, used_slots), p_func ? p_func->arguments.size() : 0);
	// Nothing past here reads the slots' words as the compiler wrote them.
	ROVozazuFunction::convert_frame_words(tf->code.ptrw(), tf->code.size());
	tf->max_call_arguments = codegen.max_call_args;

	tf->constant_data = tf->constants.size() ? tf->constants.ptrw() : nullptr;
	tf->constant_count = tf->constants.size();
	tf->global_name_data = tf->global_names.size() ? tf->global_names.ptr() : nullptr;
	tf->global_name_count = tf->global_names.size();
	tf->_make_caches();
	tf->default_argument_data = tf->default_arguments.size() ? tf->default_arguments.ptr() : nullptr;
	// One entry more than there are defaults: the entry for none missing.
	tf->default_argument_count = tf->default_arguments.size() ? tf->default_arguments.size() - 1 : 0;
	tf->code_data = tf->code.ptr();
	tf->code_size = tf->code.size();
	tf->_choose_call_entry();

	ROVozazuFunction *made = tf.release();
	ROVozazuClassTables &tables = _built(p_script);
	made->class_tables = &tables;
	// Two functions of one name (a static beside a method): the one made
	// first goes with the tables, as nothing names it any more.
	ROVozazuFunction *&entry = tables.member_functions[func_name];
	if (entry) {
		memdelete(entry);
	}
	entry = made;
	const ROVozazuLanguage *language = ROVozazuLanguage::get_singleton();
	if (language && func_name == language->notification_name) {
		tables.notification_function = made;
	} else if (language && func_name == language->process_name) {
		tables.process_function = made;
	} else if (language && func_name == language->physics_process_name) {
		tables.physics_process_function = made;
	}
	if (is_initializer && (!p_func || String(p_func->name) == "_init")) {
		tables.initializer = made;
	}
	return OK;
}

// Every inner class's script object, made before any class is compiled, so
// that code may name an inner class declared further down. A reload that
// keeps state reuses the old objects: their live instances stay theirs.
void ROVozazuCompiler::_make_scripts(ROVozazu *p_script, const P::ClassNode *p_class, bool p_keep_state) {
	Map<StringName, Ref<ROVozazu>> old_subclasses;
	if (p_keep_state) {
		old_subclasses = _tables_of(p_script).subclasses;
	}
	for (int i = 0; i < p_class->subclasses.size(); i++) {
		StringName name = p_class->subclasses[i]->name;
		Ref<ROVozazu> subclass;
		if (old_subclasses.has(name)) {
			subclass = old_subclasses[name];
		} else {
			subclass.instance();
		}
		subclass->owner_script = p_script;
		inner_scripts.insert(p_class->subclasses[i], subclass);
		_make_scripts(subclass.ptr(), p_class->subclasses[i], p_keep_state);
	}
}

// A class's members, constants and signals, after those of every class it
// depends on: its base and, for a class nested two deep, its owner, each
// compiled on demand. classes_in_progress turns a loop among them into a
// report instead of endless recursion.
Error ROVozazuCompiler::_parse_class_level(ROVozazu *p_script, ROVozazu *p_owner, const P::ClassNode *p_class, bool p_keep_state) {
	if (p_class->owner && p_class->owner->owner) {
		const P::ClassNode *owner_class = p_class->owner;
		if (!finished_classes.has(owner_class)) {
			if (classes_in_progress.has(owner_class)) {
				_set_error("Cyclic class reference for '" + String(owner_class->name) + "'.", p_class);
				return ERR_PARSE_ERROR;
			}
			classes_in_progress.insert(owner_class);
			Ref<ROVozazu> owner_script = inner_scripts[owner_class];
			Error err = _parse_class_level(owner_script.ptr(), owner_script->owner_script, owner_class, p_keep_state);
			if (err) {
				return err;
			}
			classes_in_progress.erase(owner_class);
		}
	}

	// Built aside: calls running now (on this thread or another) read the
	// old tables whole, and the old functions and inner classes go with
	// them once no call can be in them.
	const ROVozazuClassTables &old_tables = _tables_of(p_script);
	ROVozazuClassTables &tables = _built(p_script);
	int base_slots = 0;
	p_script->owner_script = p_owner;
	p_script->tool = p_class->tool;
	p_script->name = p_class->name;

	Ref<ROVozazuNativeClass> native;
	switch (p_class->base_type.kind) {
		case P::DataType::NATIVE: {
			ROVozazuLanguage *language = ROVozazuLanguage::get_singleton();
			StringName base = p_class->base_type.native_type;
			FAIL_IF_V(!language || !language->get_global_map().has(base), ERR_BUG);
			native = language->get_global_array()[language->get_global_map()[base]];
			FAIL_IF_V(native.is_null(), ERR_BUG);
			tables.native = native;
		} break;
		case P::DataType::ROVOZAZU: {
			Ref<ROVozazu> base = p_class->base_type.script_type;
			tables.base = base;
			tables.base_ptr = base.ptr();
			// Members are numbered after the base's, so the base's code
			// finds its own members at the same slots in our instances.
			tables.member_indices = base->tables().member_indices;
			tables.member_slot_count = base->tables().member_slot_count;
			base_slots = tables.member_slot_count;
		} break;
		case P::DataType::CLASS: {
			const P::ClassNode *base_class = p_class->base_type.class_type;
			if (!finished_classes.has(base_class)) {
				if (classes_in_progress.has(base_class)) {
					_set_error("Cyclic class reference for '" + String(base_class->name) + "'.", p_class);
					return ERR_PARSE_ERROR;
				}
				classes_in_progress.insert(base_class);
				Ref<ROVozazu> base_script = inner_scripts[base_class];
				Error err = _parse_class_level(base_script.ptr(), base_script->owner_script, base_class, p_keep_state);
				if (err) {
					return err;
				}
				classes_in_progress.erase(base_class);
			}
			Ref<ROVozazu> base = inner_scripts[base_class];
			tables.base = base;
			tables.base_ptr = base.ptr();
			tables.member_indices = _tables_of(base.ptr()).member_indices;
			tables.member_slot_count = _tables_of(base.ptr()).member_slot_count;
			base_slots = tables.member_slot_count;
		} break;
		default:
			_set_error("Parser bug: invalid inheritance.", p_class);
			return ERR_BUG;
	}

	for (int i = 0; i < p_class->variables.size(); i++) {
		const P::ClassNode::Member &var = p_class->variables[i];
		StringName name = var.identifier;
		ROVozazu::MemberInfo minfo;
		minfo.index = _member_slot(old_tables, tables, base_slots, name, p_keep_state);
		minfo.setter = var.setter;
		minfo.getter = var.getter;
		minfo.rpc_mode = var.rpc_mode;
		minfo.data_type = _tutype_from_datatype(var.data_type, p_script);

		PropertyInfo prop_info = minfo.data_type;
		prop_info.name = name;
		PropertyInfo export_info = var.export_info;
		if (export_info.type != Variant::NIL) {
			if (!minfo.data_type.has_type) {
				prop_info.type = export_info.type;
				prop_info.class_name = export_info.class_name;
			}
			prop_info.hint = export_info.hint;
			prop_info.hint_string = export_info.hint_string;
			prop_info.usage = export_info.usage;
		} else {
			prop_info.usage = PROPERTY_USAGE_SCRIPT_VARIABLE;
		}
		tables.member_info[name] = prop_info;
		tables.member_indices[name] = minfo;
		tables.members.insert(name);
		tables.member_slot_count = MAX(tables.member_slot_count, minfo.index + 1);
	}

	for (const Map<StringName, P::ClassNode::Constant>::Element *E = p_class->constant_expressions.front(); E; E = E->next()) {
		StringName name = E->key();
		// The parser folds every constant's expression to a value.
		CONTINUE_IF(E->get().expression->type != P::Node::TYPE_CONSTANT);
		tables.constants.insert(name, static_cast<const P::ConstantNode *>(E->get().expression)->value);
	}

	for (int i = 0; i < p_class->signals.size(); i++) {
		StringName name = p_class->signals[i].name;
		for (const ROVozazu *c = p_script; c; c = _tables_of(c).base.ptr()) {
			if (_tables_of(c).signals.has(name)) {
				_set_error("Signal '" + String(name) + "' redefined (in current or parent class)", p_class);
				return ERR_ALREADY_EXISTS;
			}
		}
		if (native.is_valid() && ClassDB::has_signal(native->get_name(), name)) {
			_set_error("Signal '" + String(name) + "' redefined (original in native class '" + String(native->get_name()) + "')", p_class);
			return ERR_ALREADY_EXISTS;
		}
		tables.signals[name] = p_class->signals[i].arguments;
	}

	if (p_class->owner) {
		finished_classes.insert(p_class);
		classes_in_progress.erase(p_class);
	}

	for (int i = 0; i < p_class->subclasses.size(); i++) {
		const P::ClassNode *sub = p_class->subclasses[i];
		StringName name = sub->name;
		Ref<ROVozazu> subclass = inner_scripts[sub];
		if (!finished_classes.has(sub) && !classes_in_progress.has(sub)) {
			classes_in_progress.insert(sub);
			Error err = _parse_class_level(subclass.ptr(), p_script, sub, p_keep_state);
			if (err) {
				return err;
			}
		}
		tables.constants.insert(name, subclass);
		tables.subclasses.insert(name, subclass);
	}
	return OK;
}

Error ROVozazuCompiler::_parse_class_blocks(ROVozazu *p_script, const P::ClassNode *p_class, bool p_keep_state) {
	bool has_initializer = false;
	bool has_ready = false;
	for (int i = 0; i < p_class->functions.size(); i++) {
		if (!has_initializer && p_class->functions[i]->name == StringName("_init")) {
			has_initializer = true;
		}
		if (!has_ready && p_class->functions[i]->name == StringName("_ready")) {
			has_ready = true;
		}
		Error err = _parse_function(p_script, p_class, p_class->functions[i]);
		if (err) {
			return err;
		}
	}
	for (int i = 0; i < p_class->static_functions.size(); i++) {
		Error err = _parse_function(p_script, p_class, p_class->static_functions[i]);
		if (err) {
			return err;
		}
	}
	if (!has_initializer) {
		Error err = _parse_function(p_script, p_class, nullptr);
		if (err) {
			return err;
		}
	}
	if (!has_ready && p_class->ready->statements.size()) {
		Error err = _parse_function(p_script, p_class, nullptr, true);
		if (err) {
			return err;
		}
	}
	for (int i = 0; i < p_class->subclasses.size(); i++) {
		Ref<ROVozazu> subclass = inner_scripts[p_class->subclasses[i]];
		Error err = _parse_class_blocks(subclass.ptr(), p_class->subclasses[i], p_keep_state);
		if (err) {
			return err;
		}
	}
	p_script->valid = true;
	return OK;
}

Error ROVozazuCompiler::compile(const ROVozazuParser *p_parser, ROVozazu *p_script, bool p_keep_state) {
	error_text = "";
	error_line = -1;
	error_column = -1;
	parser = p_parser;
	root_script = p_script;
	const P::Node *root = parser->get_parse_tree();
	FAIL_IF_V(root->type != ROVozazuParser::Node::TYPE_CLASS, ERR_INVALID_DATA);
	source_path = p_script->get_path();
	if (source_path == StringName()) {
		source_path = p_script->path;
	}
	_make_scripts(p_script, static_cast<const P::ClassNode *>(root), p_keep_state);
	Error err = _parse_class_level(p_script, nullptr, static_cast<const P::ClassNode *>(root), p_keep_state);
	if (!err) {
		err = _parse_class_blocks(p_script, static_cast<const P::ClassNode *>(root), p_keep_state);
	}
	// A failed compilation publishes what it built too: the classes it
	// reached are left without the old code, as invalid.
	_publish_built();
	return err;
}

ROVozazuClassTables &ROVozazuCompiler::_built(ROVozazu *p_script) {
	Map<ROVozazu *, ROVozazuClassTables *>::Element *E = built_tables.find(p_script);
	if (!E) {
		E = built_tables.insert(p_script, memnew(ROVozazuClassTables));
	}
	return *E->get();
}

const ROVozazuClassTables &ROVozazuCompiler::_tables_of(const ROVozazu *p_script) const {
	const Map<ROVozazu *, ROVozazuClassTables *>::Element *E = built_tables.find(const_cast<ROVozazu *>(p_script));
	return E ? *E->get() : p_script->tables();
}

StringName ROVozazuCompiler::_instance_base_type(const ROVozazu *p_script) const {
	for (const ROVozazu *s = p_script; s; s = _tables_of(s).base_ptr) {
		const ROVozazuClassTables &t = _tables_of(s);
		if (t.native.is_valid()) {
			return t.native->get_name();
		}
		if (t.base.is_valid() && !t.base->is_valid() && !built_tables.has(t.base_ptr)) {
			break;
		}
	}
	return StringName();
}

int ROVozazuCompiler::_member_slot(const ROVozazuClassTables &p_old, const ROVozazuClassTables &p_new, int p_base_slots, const StringName &p_name, bool p_keep_state) {
	if (!p_keep_state) {
		return p_new.member_slot_count;
	}
	// Live instances keep their values by slot: a member of the name the
	// class had keeps its slot, so its value stays under its name whatever
	// was added, removed or moved around it. A new name takes a slot past
	// every one the old class had.
	const Map<StringName, ROVozazuClassTables::MemberInfo>::Element *E = p_old.member_indices.find(p_name);
	if (E && E->get().index >= p_base_slots) {
		return E->get().index;
	}
	return MAX(p_new.member_slot_count, p_old.member_slot_count);
}

void ROVozazuCompiler::_publish_built() {
	for (Map<ROVozazu *, ROVozazuClassTables *>::Element *E = built_tables.front(); E; E = E->next()) {
		E->key()->_publish_tables(E->get());
	}
	built_tables.clear();
}

ROVozazuCompiler::~ROVozazuCompiler() {
	// Nothing is left unpublished past compile(); a compiler dropped half
	// way lets go of its functions with the tables.
	for (Map<ROVozazu *, ROVozazuClassTables *>::Element *E = built_tables.front(); E; E = E->next()) {
		ROVozazu::_retire_tables(E->get());
	}
}
