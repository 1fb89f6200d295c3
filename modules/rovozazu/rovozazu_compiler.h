#pragma once

#include "core/hash_map.h"
#include "core/map.h"
#include "core/set.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_function.h"
#include "modules/rovozazu/rovozazu_parser.h"

// Turns the class tree of one parsed file into filled script classes: the
// top class and every inner class get their base, member slots, constants,
// signals and compiled functions.
class ROVozazuCompiler {
	typedef ROVozazuParser P;

	const ROVozazuParser *parser = nullptr;
	// Keyed by the class's node, not its name: inner classes of one name may
	// sit in different enclosing classes.
	Map<const P::ClassNode *, Ref<ROVozazu>> inner_scripts;
	Set<const P::ClassNode *> finished_classes;
	Set<const P::ClassNode *> classes_in_progress;
	ROVozazu *root_script = nullptr;
	// The tables built for each class compiled, published together once
	// the compilation ends: until then calls read the old ones whole.
	Map<ROVozazu *, ROVozazuClassTables *> built_tables;
	// Those being built for p_script, made empty on first use.
	ROVozazuClassTables &_built(ROVozazu *p_script);
	// What the compilation reads of a class: the tables it builds for it,
	// else those published.
	const ROVozazuClassTables &_tables_of(const ROVozazu *p_script) const;
	StringName _instance_base_type(const ROVozazu *p_script) const;
	void _publish_built();
	// The slot of member p_name in the class being built.
	static int _member_slot(const ROVozazuClassTables &p_old, const ROVozazuClassTables &p_new, int p_base_slots, const StringName &p_name, bool p_keep_state);
	int error_line = -1;
	int error_column = -1;
	StringName source_path;
	String error_text;

	// Tells constants apart bit for bit where they hold floats: equality by
	// Variant rules takes -0.0 for 0.0, and a function using both zeros would
	// read one for the other.
	struct ConstantComparator {
		static bool compare(const Variant &p_lhs, const Variant &p_rhs);
	};

	// The state of the code generator for one function.
	struct CodeGen {
		ROVozazu *script = nullptr;
		const P::ClassNode *owner_class = nullptr;
		const P::FunctionNode *function_decl = nullptr;
		// A script debugger existed when compilation began: only then is
		// the scope log kept, for the debugger's view of local variables.
		bool track_scopes = false;
		List<Map<StringName, int>> saved_scopes;
		Map<StringName, int> scope_slots;
		List<ROVozazuFunction::StackDebug> scope_log;
		List<Map<StringName, int>> saved_block_slots;
		Map<StringName, int> block_slots;
		HashMap<Variant, int, VariantHasher, ConstantComparator> constant_indices;
		Map<StringName, int> global_name_indices;
		Vector<int> code;
		// (code position, line) of each statement.
		Vector<int> line_table;
		int line = 0;
		int max_stack = 0;
		int max_call_args = 0;
		// The code position of the destination word of the last operator
		// emitted, or -1: an assignment right after it may retarget that word
		// to the variable instead of copying through a temporary.
		int operator_result_pos = -1;
		// Where each binary operator instruction starts.
		Vector<int> operator_positions;
		// Where each method call instruction starts.
		Vector<int> call_positions;

		int get_constant_pos(const Variant &p_value);
		int get_name_map_pos(const StringName &p_name);
		void add_stack_identifier(const StringName &p_id, int p_stackpos);
		void push_stack_identifiers();
		void pop_stack_identifiers();
		void reserve_stack(int p_level) {
			if (p_level >= max_stack) {
				max_stack = p_level + 1;
			}
		}
		void reserve_call_args(int p_count) {
			if (p_count >= max_call_args) {
				max_call_args = p_count;
			}
		}
		void mark_line(int p_line);
		void emit(int p_word) { code.push_back(p_word); }
	};

	void _set_error(const String &p_error, const P::Node *p_node);
	String _near_identifier_text(CodeGen &codegen, const StringName &p_name);

	bool _is_class_member_property(CodeGen &codegen, const StringName &p_name);
	bool _is_class_member_property(ROVozazu *owner, const StringName &p_name);
	// p_holder: the class whose tables keep the type, which names itself
	// without a count.
	ROVozazuDataType _tutype_from_datatype(const P::DataType &p_datatype, ROVozazu *p_holder) const;
	int _class_address(CodeGen &codegen, const P::ClassNode *p_class);

	bool _create_unary_operator(CodeGen &codegen, const P::OperatorNode *on, Variant::Operator op, int p_stack_level);
	bool _create_binary_operator(CodeGen &codegen, const P::OperatorNode *on, Variant::Operator op, int p_stack_level, bool p_initializer = false);
	bool _create_format_list(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level, bool p_initializer);
	int _parse_assign_right_expression(CodeGen &codegen, const P::OperatorNode *p_expression, int p_stack_level);
	int _parse_assignment(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level, bool p_initializer);
	int _emit_assign_store(CodeGen &codegen, const P::OperatorNode *on, int p_dst, int p_src);
	Error _parse_local_declaration(CodeGen &codegen, const P::LocalVarNode *p_local, int p_slot, int p_stack_level);
	void _emit_plain_assign(CodeGen &codegen, int p_dst, int p_src);
	int _parse_expression(CodeGen &codegen, const P::Node *p_expression, int p_stack_level, bool p_root = false, bool p_initializer = false);
	// The readers _parse_expression chooses from, one per kind of node.
	int _parse_identifier(CodeGen &codegen, const P::IdentifierNode *in, int p_stack_level, bool p_initializer);
	int _parse_array(CodeGen &codegen, const P::ArrayNode *an, int p_stack_level);
	int _parse_dictionary(CodeGen &codegen, const P::DictionaryNode *dn, int p_stack_level);
	int _parse_cast(CodeGen &codegen, const P::CastNode *cn, int p_stack_level);
	int _parse_operator(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level, bool p_root, bool p_initializer);
	int _parse_call(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level, bool p_root);
	int _parse_parent_call(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level);
	int _parse_yield(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level);
	int _parse_index(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level);
	int _parse_and_or(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level);
	int _parse_ternary(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level);
	int _parse_is(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level);
	int _parse_is_builtin(CodeGen &codegen, const P::OperatorNode *on, int p_stack_level);
	int _parse_kept_operand(CodeGen &codegen, const P::Node *p_node, int &r_stack_level);
	bool _parse_operand_list(CodeGen &codegen, const Vector<P::Node *> &p_nodes, int p_from, int &r_stack_level, Vector<int> &r_addresses);
	void _emit_operands(CodeGen &codegen, const Vector<int> &p_addresses);
	int _emit_result(CodeGen &codegen, int p_stack_level);
	int _emit_retargetable_result(CodeGen &codegen, int p_stack_level);
	Error _parse_block(CodeGen &codegen, const P::BlockNode *p_block, int p_stack_level = 0, int p_break_addr = -1, int p_continue_addr = -1);
	Error _parse_function(ROVozazu *p_script, const P::ClassNode *p_class, const P::FunctionNode *p_func, bool p_for_ready = false);
	Error _parse_class_level(ROVozazu *p_script, ROVozazu *p_owner, const P::ClassNode *p_class, bool p_keep_state);
	Error _parse_class_blocks(ROVozazu *p_script, const P::ClassNode *p_class, bool p_keep_state);
	void _make_scripts(ROVozazu *p_script, const P::ClassNode *p_class, bool p_keep_state);

public:
	// The most constants, names or frame slots one function may use: an
	// operand word keeps the index in the bits below its address kind
	// (ROVozazuFunction::ADDRESS_KIND_SHIFT), and one more would name an
	// entry of another table. Tests lower it.
	static int operand_index_limit;

	Error compile(const ROVozazuParser *p_parser, ROVozazu *p_script, bool p_keep_state = false);
	~ROVozazuCompiler();
	String get_error() const { return error_text; }
	int get_error_line() const { return error_line; }
	int get_error_column() const { return error_column; }
};
