// The shading language's parsers: expressions with their constant folding,
// statements and blocks, and the top level of a shader.
#include "servers/visual/shader_language.h"

#include "core/error_macros.h"

#include <cfloat>
#include <cmath>

// The value of a real number token as a 32-bit float; a magnitude beyond
// every float becomes an infinity (a plain narrowing would be undefined).
static float _to_float(double p_value) {
	// Both comparisons are made in double, before any narrowing, so 1e39 gives INFINITY and -1e39
	// gives -INFINITY. A NaN fails both tests and reaches the cast at the end, which keeps it a
	// NaN.
	if (p_value > double(FLT_MAX)) {
		return INFINITY;
	}
	if (p_value < -double(FLT_MAX)) {
		return -INFINITY;
	}
	return float(p_value);
}

// The value of an integer token as a 32-bit integer: the integer part taken
// modulo 2^32, as a narrowing to 32 bits does, but defined for every double
// (a literal of a hundred digits is not undefined here).
static int32_t _to_int32(double p_value) {
	// fmod of an infinity is a NaN, and casting a NaN to an integer is undefined, so both are
	// turned into 0 before the arithmetic below.
	if (std::isnan(p_value) || std::isinf(p_value)) {
		return 0;
	}
	// fmod keeps the sign of its first argument, so the result lies strictly between -2^32 and
	// 2^32, and a negative one is moved up by 2^32 to fit uint32_t. For example 4294967297 becomes
	// 1, 2147483648 becomes the most negative int, and -1.5 is cut to -1, raised to 4294967295 and
	// read back as -1.
	double wrapped = std::fmod(std::trunc(p_value), 4294967296.0);
	if (wrapped < 0) {
		wrapped += 4294967296.0;
	}
	return int32_t(uint32_t(wrapped));
}

// A single empty table, shared by the top-level code that must pass built-ins where none are
// visible: global names and the default values of uniforms. It is a function-local static, so the
// returned reference stays valid for the rest of the program.
static const Map<StringName, ShaderLanguage::BuiltInInfo> &_no_built_ins() {
	static const Map<StringName, ShaderLanguage::BuiltInInfo> empty;
	return empty;
}

/*************************************************************************/
/*  Identifiers                                                          */
/*************************************************************************/

bool ShaderLanguage::_find_identifier(const BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const StringName &p_identifier, DataType *r_data_type, IdentifierType *r_type) {
	// Names are looked up from the inside outwards: built-ins, locals of the enclosing blocks,
	// arguments, varyings, uniforms, then callable functions. Both result pointers may be null,
	// which is how the redefinition checks ask merely whether a name is taken. With a null p_block
	// just the built-ins and the globals are searched.
	const Map<StringName, BuiltInInfo>::Element *builtin = p_builtin_types.find(p_identifier);
	if (builtin) {
		if (r_data_type) {
			*r_data_type = builtin->get().type;
		}
		if (r_type) {
			*r_type = IDENTIFIER_BUILTIN_VAR;
		}
		return true;
	}

	// The walk climbs from the innermost block and stops at the block that carries
	// parent_function, which is the body of the function. That block's own variables are examined
	// before the stop, and the arguments after the loop.
	const FunctionNode *function = nullptr;
	while (p_block) {
		const Map<StringName, BlockNode::Variable>::Element *var = p_block->variables.find(p_identifier);
		if (var) {
			if (r_data_type) {
				*r_data_type = var->get().type;
			}
			if (r_type) {
				*r_type = IDENTIFIER_LOCAL_VAR;
			}
			return true;
		}
		if (p_block->parent_function) {
			function = p_block->parent_function;
			break;
		}
		// A block that is neither a function body nor nested in another has no place in the tree.
		// Code that makes a block must therefore set parent_block or parent_function before
		// parsing anything into it, or names would not resolve here.
		FAIL_IF_V(!p_block->parent_block, false);
		p_block = p_block->parent_block;
	}

	if (function) {
		for (int i = 0; i < function->arguments.size(); i++) {
			if (function->arguments[i].name == p_identifier) {
				if (r_data_type) {
					*r_data_type = function->arguments[i].type;
				}
				if (r_type) {
					*r_type = IDENTIFIER_FUNCTION_ARGUMENT;
				}
				return true;
			}
		}
	}

	// Globals live in the shader node, so without one the search ends with the local scopes.
	if (!shader) {
		return false;
	}

	const Map<StringName, ShaderNode::Varying>::Element *varying = shader->varyings.find(p_identifier);
	if (varying) {
		if (r_data_type) {
			*r_data_type = varying->get().type;
		}
		if (r_type) {
			*r_type = IDENTIFIER_VARYING;
		}
		return true;
	}

	const Map<StringName, ShaderNode::Uniform>::Element *uniform = shader->uniforms.find(p_identifier);
	if (uniform) {
		if (r_data_type) {
			*r_data_type = uniform->get().type;
		}
		if (r_type) {
			*r_type = IDENTIFIER_UNIFORM;
		}
		return true;
	}

	// A callable name has one record; an entry function's records are all
	// not callable.
	const ShaderNode::Function *user_function = shader->find_function(p_identifier);
	// Because an entry function does not count here, a local variable may carry its name, and
	// using that name as a value ends as an unknown identifier. _parse_function makes its own
	// find_function test to catch a second definition.
	if (user_function && user_function->callable) {
		if (r_data_type) {
			*r_data_type = user_function->function->return_type;
		}
		if (r_type) {
			*r_type = IDENTIFIER_FUNCTION;
		}
		return true;
	}

	return false;
}

bool ShaderLanguage::_get_completable_identifier(BlockNode *p_block, CompletionType p_type, StringName &r_identifier) {
	// This variant reads the first token itself. _parse_operand has already taken that token to
	// decide what kind of operand it has, so it calls the other one directly.
	return _get_completable_identifier_from(_get_token(), p_block, p_type, r_identifier);
}

// Reads a name that the editing cursor may stand before, inside or after, and returns true just
// when a cursor was met. With the cursor in the middle of "alpha", the tokens "al", cursor, "pha"
// are joined to "alpha". A cursor alone returns true with an empty name, and without a name or
// cursor the first token stays consumed and the name empty, so callers test the name and not the
// result.
bool ShaderLanguage::_get_completable_identifier_from(const Token &p_first, BlockNode *p_block, CompletionType p_type, StringName &r_identifier) {
	r_identifier = StringName();

	TkPos pos = { 0, 0 };
	Token tk = p_first;

	if (tk.type == TK_IDENTIFIER) {
		r_identifier = tk.text;
		// The position right behind the name is kept because the next token is just a peek: if it
		// is no cursor, it is given back further down.
		pos = _get_tkpos();
		tk = _get_token();
	}

	if (tk.type == TK_CURSOR) {
		completion_type = p_type;
		completion_line = tk_line;
		completion_block = p_block;

		pos = _get_tkpos();
		tk = _get_token();
		// An identifier right behind the cursor is the rest of the same word. Anything else
		// belongs to the caller and is put back.
		if (tk.type == TK_IDENTIFIER) {
			r_identifier = String(r_identifier) + String(tk.text);
		} else {
			_set_tkpos(pos);
		}
		return true;
	} else if (r_identifier != StringName()) {
		_set_tkpos(pos);
	}

	return false;
}

// Colour and coordinate letters may be mixed and repeated; s, t, p, q are not
// letters of this language.
static int _swizzle_component(CharType p_c) {
	switch (p_c) {
		case 'r':
		case 'x':
			return 0;
		case 'g':
		case 'y':
			return 1;
		case 'b':
		case 'z':
			return 2;
		case 'a':
		case 'w':
			return 3;
		default:
			return -1;
	}
}

// Decides whether an expression names a place that can be stored to, by following indexes and
// swizzles down to the variable at the root. For m[0].x it goes from the member to the index and
// then to the variable m. What has no such root, like a literal, a constructor or a + b, drops to
// the message at the end. r_message may be null when the caller has its own wording.
bool ShaderLanguage::_validate_assign(Node *p_node, const Map<StringName, BuiltInInfo> &p_builtin_types, String *r_message) {
	if (p_node->type == Node::TYPE_OPERATOR) {
		OperatorNode *op = static_cast<OperatorNode *>(p_node);
		if (op->op == OP_INDEX) {
			return _validate_assign(op->arguments[0], p_builtin_types, r_message);
		} else if (_is_operator_assign(op->op)) {
			// A chained assignment assigns to what its right side names.
			return _validate_assign(op->arguments[1], p_builtin_types, r_message);
		} else if (op->op == OP_CALL) {
			if (r_message) {
				*r_message = RTR("Assignment to function.");
			}
			return false;
		}
	} else if (p_node->type == Node::TYPE_MEMBER) {
		MemberNode *member = static_cast<MemberNode *>(p_node);
		// A swizzle that names a component twice names no single place to store to.
		const String name = member->name;
		for (int i = 0; i < name.length(); i++) {
			for (int j = i + 1; j < name.length(); j++) {
				// The component numbers are compared and not the letters, since .xr repeats
				// component 0 just as .xx does, while .xg names two different ones.
				if (_swizzle_component(name[i]) == _swizzle_component(name[j])) {
					if (r_message) {
						*r_message = "Assignment to swizzle with repeated components.";
					}
					return false;
				}
			}
		}
		return _validate_assign(member->owner, p_builtin_types, r_message);
	} else if (p_node->type == Node::TYPE_VARIABLE) {
		VariableNode *var = static_cast<VariableNode *>(p_node);

		// Looking the name up in the global table is enough, as a local or an argument cannot be
		// declared with the name of a uniform that already exists.
		if (shader->uniforms.has(var->name)) {
			if (r_message) {
				*r_message = RTR("Assignment to uniform.");
			}
			return false;
		}

		// The test is on the function being parsed, so a helper function may not write a varying
		// either, even if vertex is what calls it. It relies on _parse_function setting
		// current_function before the body is parsed.
		if (shader->varyings.has(var->name) && String(current_function) != String("vertex")) {
			if (r_message) {
				*r_message = RTR("Varyings can only be assigned in vertex function.");
			}
			return false;
		}

		// Samplers are handles the GLSL side never lets a shader store.
		if (is_sampler_type(var->datatype_cache)) {
			if (r_message) {
				*r_message = "Assignment to sampler.";
			}
			return false;
		}

		const Map<StringName, BuiltInInfo>::Element *builtin = p_builtin_types.find(var->name);
		// Locals, arguments and built-ins not marked constant are accepted here. A constant
		// built-in falls through to the general message below.
		if (!(builtin && builtin->get().constant)) {
			return true;
		}
	}

	if (r_message) {
		*r_message = "Assignment to constant expression.";
	}
	return false;
}

/*************************************************************************/
/*  Expressions                                                          */
/*************************************************************************/

ShaderLanguage::Node *ShaderLanguage::_make_constant(DataType p_type, ConstantNode::Value p_value) {
	// A new node is made for every call. The folding of a negation changes a constant in place,
	// which would alter other expressions too if nodes were shared.
	ConstantNode *constant = alloc_node<ConstantNode>();
	constant->datatype = p_type;
	constant->values.push_back(p_value);
	return constant;
}

// Reads the arguments of a call or constructor, starting behind the "(" and consuming the ")".
// They are appended to p_func behind slot 0, which holds the callee's name, so f(a, b) becomes the
// list f, a, b. r_depth receives the depth of the deepest argument, or 0 for an empty list. A
// comma must be followed by another expression, so f(a,) is an error.
bool ShaderLanguage::_parse_function_arguments(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, OperatorNode *p_func, int *r_complete_arg, int *r_depth) {
	*r_depth = 0;

	TkPos pos = _get_tkpos();
	Token tk = _get_token();
	if (tk.type == TK_PARENTHESIS_CLOSE) {
		return true;
	}
	_set_tkpos(pos);

	while (true) {
		if (r_complete_arg) {
			// A cursor at the start of an argument is consumed here and its zero-based position
			// noted: in f(a, with the cursor next, the list holds two entries and the result is 1.
			// The position is written before the argument is parsed, so it survives when the
			// unfinished argument then fails.
			pos = _get_tkpos();
			tk = _get_token();
			if (tk.type == TK_CURSOR) {
				// The callee slot is not an argument.
				*r_complete_arg = p_func->arguments.size() - 1;
			} else {
				_set_tkpos(pos);
			}
		}

		// The parse leaves the depth of this argument in the shared field expression_depth. It has
		// to be read before the next argument is parsed, which overwrites it.
		Node *arg = _parse_and_reduce_expression(p_block, p_builtin_types);
		if (!arg) {
			return false;
		}
		*r_depth = MAX(*r_depth, expression_depth);
		p_func->arguments.push_back(arg);

		tk = _get_token();
		if (tk.type == TK_PARENTHESIS_CLOSE) {
			return true;
		}
		if (tk.type != TK_COMMA) {
			_set_error("Expected ',' or ')' after argument");
			return false;
		}
	}
}

// The component count of a vector's swizzles, 0 for a type without members.
static int _swizzle_size(ShaderLanguage::DataType p_type) {
	switch (p_type) {
		case ShaderLanguage::TYPE_BVEC2:
		case ShaderLanguage::TYPE_IVEC2:
		case ShaderLanguage::TYPE_UVEC2:
		case ShaderLanguage::TYPE_VEC2:
			return 2;
		case ShaderLanguage::TYPE_BVEC3:
		case ShaderLanguage::TYPE_IVEC3:
		case ShaderLanguage::TYPE_UVEC3:
		case ShaderLanguage::TYPE_VEC3:
			return 3;
		case ShaderLanguage::TYPE_BVEC4:
		case ShaderLanguage::TYPE_IVEC4:
		case ShaderLanguage::TYPE_UVEC4:
		case ShaderLanguage::TYPE_VEC4:
			return 4;
		default:
			return 0;
	}
}

// Applies the suffixes that follow an operand from left to right, wrapping the expression so far
// in a new node each time, until a token that is no suffix turns up. r_depth comes in as the depth
// of the operand and grows with the tree: v.xy[0] goes from 1 to 2 for the swizzle and to 3 for
// the index.
ShaderLanguage::Node *ShaderLanguage::_parse_postfix(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Node *p_expr, int &r_depth) {
	Node *expr = p_expr;
	while (true) {
		TkPos pos = _get_tkpos();
		Token tk = _get_token();

		if (tk.type == TK_PERIOD) {
			StringName identifier;
			if (_get_completable_identifier(p_block, COMPLETION_INDEX, identifier)) {
				// The type in front of the dot is what decides which members can be offered at the
				// cursor.
				completion_base = expr->get_datatype();
			}
			if (identifier == StringName()) {
				_set_error("Expected identifier as member");
				return nullptr;
			}

			DataType dt = expr->get_datatype();
			String ident = identifier;
			int size = _swizzle_size(dt);
			// A swizzle may not be longer than the vector it reads from, so .xyx is refused on a
			// vec2. Scalars, matrices and samplers have size 0 and therefore take no members at
			// all.
			bool ok = size > 0 && ident.length() >= 1 && ident.length() <= size;
			for (int i = 0; ok && i < ident.length(); i++) {
				int component = _swizzle_component(ident[i]);
				ok = component >= 0 && component < size;
			}
			if (!ok) {
				_set_error("Invalid member for " + get_datatype_name(dt) + " expression: ." + ident);
				return nullptr;
			}

			MemberNode *mn = alloc_node<MemberNode>();
			mn->basetype = dt;
			// This needs each scalar type to be followed in the enum by its vectors of 2, 3 and 4
			// components. For .xy on a vec4 it computes TYPE_FLOAT + 2 - 1, which is TYPE_VEC2,
			// and a single letter gives the scalar itself.
			mn->datatype = DataType(get_scalar_type(dt) + ident.length() - 1);
			mn->name = identifier;
			mn->owner = expr;
			expr = mn;
			r_depth++;

		} else if (tk.type == TK_BRACKET_OPEN) {
			Node *index = _parse_and_reduce_expression(p_block, p_builtin_types);
			if (!index) {
				return nullptr;
			}
			// Saved at once, since expression_depth belongs to the latest expression parsed and
			// not to this index.
			int index_depth = expression_depth;

			if (index->get_datatype() != TYPE_INT && index->get_datatype() != TYPE_UINT) {
				_set_error("Only integer datatypes are allowed for indexing");
				return nullptr;
			}

			// Indexing a vector gives its scalar and indexing a matrix gives a vector: m[1] on a
			// mat3 is a vec3. The matrices set size themselves, while a vector leaves it at 0 and
			// gets it from _swizzle_size below.
			DataType member_type = TYPE_VOID;
			uint32_t size = 0;
			switch (expr->get_datatype()) {
				case TYPE_BVEC2:
				case TYPE_BVEC3:
				case TYPE_BVEC4:
					member_type = TYPE_BOOL;
					break;
				case TYPE_IVEC2:
				case TYPE_IVEC3:
				case TYPE_IVEC4:
					member_type = TYPE_INT;
					break;
				case TYPE_UVEC2:
				case TYPE_UVEC3:
				case TYPE_UVEC4:
					member_type = TYPE_UINT;
					break;
				case TYPE_VEC2:
				case TYPE_VEC3:
				case TYPE_VEC4:
					member_type = TYPE_FLOAT;
					break;
				case TYPE_MAT2:
					member_type = TYPE_VEC2;
					size = 2;
					break;
				case TYPE_MAT3:
					member_type = TYPE_VEC3;
					size = 3;
					break;
				case TYPE_MAT4:
					member_type = TYPE_VEC4;
					size = 4;
					break;
				default: {
					_set_error("Object of type '" + get_datatype_name(expr->get_datatype()) + "' can't be indexed");
					return nullptr;
				}
			}
			if (size == 0) {
				size = uint32_t(_swizzle_size(expr->get_datatype()));
			}

			// The index must be a constant after folding, and folding covers literals,
			// constructors and negation. An index written as 0 + 1 stays an operator node and is
			// refused here.
			if (index->type != Node::TYPE_CONSTANT || static_cast<ConstantNode *>(index)->values.empty()) {
				_set_error("Only integer constants are allowed as index at the moment");
				return nullptr;
			}
			// Reading the value as unsigned lets one comparison cover both ends of the range: an
			// index of -1 is seen as 4294967295 and fails the same test as one that is too large.
			uint32_t index_value = static_cast<ConstantNode *>(index)->values[0].uint;
			if (index_value >= size) {
				_set_error("Index out of range (0-" + itos(size - 1) + ")");
				return nullptr;
			}

			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = OP_INDEX;
			op->return_cache = member_type;
			op->arguments.push_back(expr);
			op->arguments.push_back(index);
			expr = op;
			// The new node stands one level above the deeper of its two children, the indexed
			// expression and the index.
			r_depth = MAX(r_depth, index_depth) + 1;

			tk = _get_token();
			if (tk.type != TK_BRACKET_CLOSE) {
				_set_error("Expected ']' after indexing expression");
				return nullptr;
			}

		} else if (tk.type == TK_OP_INCREMENT || tk.type == TK_OP_DECREMENT) {
			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = tk.type == TK_OP_DECREMENT ? OP_POST_DECREMENT : OP_POST_INCREMENT;
			op->arguments.push_back(expr);

			// The first check is about the type and fills in the type of the result, the second
			// about the place. A literal can pass the first with a suitable type and still fails
			// the second, because there is nothing to store the new value in.
			if (!_validate_operator(op, &op->return_cache)) {
				_set_error("Invalid base type for increment/decrement operator");
				return nullptr;
			}
			if (!_validate_assign(expr, p_builtin_types)) {
				_set_error("Invalid use of increment/decrement operator in constant expression.");
				return nullptr;
			}
			expr = op;
			r_depth++;

		} else {
			// The token belongs to whoever reads on, such as a binary operator or a closing
			// bracket, so it is put back.
			_set_tkpos(pos);
			return expr;
		}
	}
}

// The callee of a user function stores into its out and inout arguments, so
// each of those must be something the caller could assign to.
bool ShaderLanguage::_validate_out_arguments(OperatorNode *p_call, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	// Slot 0 of the call holds the callee's name, hence argument i of the function is compared
	// with slot i + 1 of the call. For a function declared with an out parameter, f(1.0) is
	// refused here while f(x) passes for a local x. This runs after _validate_function_call, which
	// has matched the argument types.
	const ShaderNode::Function *callee = shader->find_function(static_cast<VariableNode *>(p_call->arguments[0])->name);
	if (!callee) {
		return true; // A built-in function: its own rules were checked.
	}
	const FunctionNode *fn = callee->function;
	for (int i = 0; i < fn->arguments.size() && i + 1 < p_call->arguments.size(); i++) {
		if (fn->arguments[i].qualifier == ARGUMENT_QUALIFIER_IN) {
			continue;
		}
		String message;
		if (!_validate_assign(p_call->arguments[i + 1], p_builtin_types, &message)) {
			_set_error("Argument " + itos(i + 1) + " of function '" + String(fn->name) + "' must be assignable: " + message);
			return false;
		}
	}
	return true;
}

// Whether a return statement stands anywhere in the block or its nested blocks.
static bool _block_has_return(const ShaderLanguage::BlockNode *p_block) {
	for (const List<ShaderLanguage::Node *>::Element *E = p_block->statements.front(); E; E = E->next()) {
		const ShaderLanguage::Node *n = E->get();
		if (n->type == ShaderLanguage::Node::TYPE_BLOCK) {
			if (_block_has_return(static_cast<const ShaderLanguage::BlockNode *>(n))) {
				return true;
			}
		} else if (n->type == ShaderLanguage::Node::TYPE_CONTROL_FLOW) {
			const ShaderLanguage::ControlFlowNode *cf = static_cast<const ShaderLanguage::ControlFlowNode *>(n);
			if (cf->flow_op == ShaderLanguage::FLOW_OP_RETURN) {
				return true;
			}
			// The blocks are one for while, one or two for if, and the initializer followed by the
			// body for for. A return in just one branch of an if is enough for a positive answer.
			for (int i = 0; i < cf->blocks.size(); i++) {
				if (_block_has_return(cf->blocks[i])) {
					return true;
				}
			}
		}
	}
	return false;
}

// Reads one operand with the prefix operators in front of it. The prefix operators are appended to
// r_expression and counted in r_ops, whereas the operand itself is returned for the caller to
// append. For -!x this leaves the list NEGATE, NOT and returns x. r_depth receives the depth of
// the operand with its suffixes, without the prefix operators.
ShaderLanguage::Node *ShaderLanguage::_parse_operand(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Vector<Expression> &r_expression, int p_base, int &r_ops, int &r_depth) {
	while (true) {
		Token tk = _get_token();
		Node *expr = nullptr;
		// A literal or a plain variable is a tree of one level. The branches that parse something
		// nested replace this value.
		int depth = 1;

		if (tk.type == TK_PARENTHESIS_OPEN) {
			// Parentheses leave no node of their own. The inner tree comes back finished and takes
			// part in the outer list as a single operand, which is what keeps the grouping of (a +
			// b) * c.
			expr = _parse_and_reduce_expression(p_block, p_builtin_types);
			if (!expr) {
				return nullptr;
			}
			depth = expression_depth;
			tk = _get_token();
			if (tk.type != TK_PARENTHESIS_CLOSE) {
				_set_error("Expected ')' in expression");
				return nullptr;
			}

		} else if (tk.type == TK_REAL_CONSTANT) {
			ConstantNode::Value v;
			v.real = _to_float(tk.constant);
			expr = _make_constant(TYPE_FLOAT, v);

		} else if (tk.type == TK_INT_CONSTANT) {
			ConstantNode::Value v;
			// An integer literal has type int here, and types are compared exactly later on, so
			// declaring a uint with the initializer 1 is refused by _parse_block.
			v.sint = _to_int32(tk.constant);
			expr = _make_constant(TYPE_INT, v);

		} else if (tk.type == TK_TRUE || tk.type == TK_FALSE) {
			ConstantNode::Value v;
			v.boolean = tk.type == TK_TRUE;
			expr = _make_constant(TYPE_BOOL, v);

		} else if (tk.type == TK_TYPE_VOID) {
			_set_error("Void value not allowed in Expression");
			return nullptr;

		} else if (is_token_nonvoid_datatype(tk.type)) {
			// A constructor.
			DataType datatype = get_token_datatype(tk.type);

			// A constructor is laid out like a call, with the type's name in slot 0 and the
			// arguments behind it, so argument parsing and validation work for both.
			OperatorNode *func = alloc_node<OperatorNode>();
			func->op = OP_CONSTRUCT;
			VariableNode *funcname = alloc_node<VariableNode>();
			funcname->name = get_datatype_name(datatype);
			func->arguments.push_back(funcname);

			tk = _get_token();
			if (tk.type != TK_PARENTHESIS_OPEN) {
				_set_error("Expected '(' after type name");
				return nullptr;
			}

			int carg = -1;
			int args_depth = 0;
			bool ok = _parse_function_arguments(p_block, p_builtin_types, func, &carg, &args_depth);
			// The completion data is stored before the failure is looked at, because unfinished
			// code usually makes the argument list fail, and that is when the data is wanted.
			if (carg >= 0) {
				completion_type = COMPLETION_CALL_ARGUMENTS;
				completion_line = tk_line;
				completion_block = p_block;
				completion_function = funcname->name;
				completion_argument = carg;
			}
			if (!ok) {
				return nullptr;
			}

			if (!_validate_function_call(p_block, func, &func->return_cache)) {
				_set_error("No matching constructor found for: '" + String(funcname->name) + "'");
				return nullptr;
			}
			// Folded straight away, since the constructor may be an operand deep inside an
			// expression, and the folding of a whole expression starts at its root without going
			// through every operator. A constructor with constant arguments is thus already a
			// constant wherever it stands.
			expr = _reduce_expression(p_block, func);
			depth = args_depth + 1;

		} else if (tk.type == TK_IDENTIFIER || tk.type == TK_CURSOR) {
			// A cursor where an operand starts completes an identifier too.
			StringName identifier;
			_get_completable_identifier_from(tk, p_block, COMPLETION_IDENTIFIER, identifier);

			// Remembered so that the token behind the name can be read to tell a call from a
			// variable and be given back in the second case.
			TkPos after_name = _get_tkpos();
			tk = _get_token();
			if (tk.type == TK_PARENTHESIS_OPEN) {
				// A call.
				OperatorNode *func = alloc_node<OperatorNode>();
				func->op = OP_CALL;
				VariableNode *funcname = alloc_node<VariableNode>();
				funcname->name = identifier;
				func->arguments.push_back(funcname);

				int carg = -1;
				int args_depth = 0;
				bool ok = _parse_function_arguments(p_block, p_builtin_types, func, &carg, &args_depth);

				// The compiler writes callees before their callers.
				if (shader->find_function(identifier)) {
					// There is no caller when an expression is parsed outside a function body, as
					// for the default value of a uniform: current_function is empty then and has
					// no index. Inside a body the index exists, because _parse_function registers
					// the function before parsing it.
					const int *caller = shader->function_index.getptr(current_function);
					if (caller) {
						shader->functions.write_proxy[*caller].uses_function.insert(identifier);
					}
				}

				// As for constructors, the completion data has to be stored before a failed
				// argument list returns.
				if (carg >= 0) {
					completion_type = COMPLETION_CALL_ARGUMENTS;
					completion_line = tk_line;
					completion_block = p_block;
					completion_function = funcname->name;
					completion_argument = carg;
				}
				if (!ok) {
					return nullptr;
				}

				if (!_validate_function_call(p_block, func, &func->return_cache)) {
					_set_error("No matching function found for: '" + String(funcname->name) + "'");
					return nullptr;
				}
				if (!_validate_out_arguments(func, p_builtin_types)) {
					return nullptr;
				}
				expr = func;
				depth = args_depth + 1;

			} else {
				_set_tkpos(after_name);

				DataType data_type;
				IdentifierType ident_type;
				if (!_find_identifier(p_block, p_builtin_types, identifier, &data_type, &ident_type)) {
					_set_error("Unknown identifier in expression: " + String(identifier));
					return nullptr;
				}
				// A function can be found by name but has no value of its own. Reaching this point
				// means that no "(" followed the name.
				if (ident_type == IDENTIFIER_FUNCTION) {
					_set_error("Can't use function as identifier: " + String(identifier));
					return nullptr;
				}

				// The type found by the lookup is cached in the node, so later checks, such as the
				// sampler test in _validate_assign, need no second search through the scopes.
				VariableNode *varname = alloc_node<VariableNode>();
				varname->name = identifier;
				varname->datatype_cache = data_type;
				expr = varname;
			}

		} else if (tk.type == TK_OP_ADD) {
			continue; // Unary plus changes nothing.

		} else if (tk.type == TK_OP_SUB || tk.type == TK_OP_NOT || tk.type == TK_OP_BIT_INVERT || tk.type == TK_OP_INCREMENT || tk.type == TK_OP_DECREMENT) {
			Expression e;
			e.is_op = true;
			switch (tk.type) {
				case TK_OP_SUB:
					e.op = OP_NEGATE;
					break;
				case TK_OP_NOT:
					e.op = OP_NOT;
					break;
				case TK_OP_BIT_INVERT:
					e.op = OP_BIT_INVERT;
					break;
				case TK_OP_INCREMENT:
					e.op = OP_INCREMENT;
					break;
				default:
					e.op = OP_DECREMENT;
					break;
			}
			// The operator is only recorded here. _build_expression_tree attaches it to its
			// operand once that is in the list.
			r_expression.push_back(e);
			// Each prefix operator is one more level above its operand.
			r_ops++;
			// Checked for each operator and before the operand is known, so a long run of prefix
			// operators ends at the limit. The extra 1 stands for the operand that must still
			// follow.
			if (!_check_nesting(p_base + r_ops + 1)) {
				return nullptr;
			}
			continue;

		} else {
			_set_error("Expected expression, found: " + get_token_text(tk));
			return nullptr;
		}

		// Suffixes are applied before the operand enters the list, and so they bind tighter than
		// the prefix operators in front: -v.x negates the component x.
		expr = _parse_postfix(p_block, p_builtin_types, expr, depth);
		r_depth = depth;
		return expr;
	}
}

// The type names of an operator's arguments joined by " and ", for messages.
static String _argument_types_text(const ShaderLanguage::OperatorNode *p_op) {
	String at;
	for (int i = 0; i < p_op->arguments.size(); i++) {
		if (i > 0) {
			at += " and ";
		}
		at += ShaderLanguage::get_datatype_name(p_op->arguments[i]->get_datatype());
	}
	return at;
}

// Turns the flat list of operands and operators into a tree by repeatedly taking the operator with
// the lowest priority number and replacing it and its operands with one node. For a + b * -c the
// list of six entries becomes five after the negation, three after the product and one after the
// sum. Each pass removes at least one entry, so the loop ends.
ShaderLanguage::Node *ShaderLanguage::_build_expression_tree(Vector<Expression> &p_expression, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	Vector<Expression> &expression = p_expression;

	while (expression.size() > 1) {
		int next_op = -1;
		int min_priority = 0xFFFFF;
		bool is_unary = false;
		bool is_ternary = false;

		for (int i = 0; i < expression.size(); i++) {
			if (!expression[i].is_op) {
				continue;
			}

			bool unary = false;
			bool ternary = false;
			int priority;
			switch (expression[i].op) {
				case OP_EQUAL:
				case OP_NOT_EQUAL:
					priority = 8;
					break;
				case OP_LESS:
				case OP_LESS_EQUAL:
				case OP_GREATER:
				case OP_GREATER_EQUAL:
					priority = 7;
					break;
				case OP_AND:
					priority = 12;
					break;
				case OP_OR:
					priority = 14;
					break;
				case OP_NOT:
				case OP_NEGATE:
				case OP_BIT_INVERT:
				case OP_INCREMENT:
				case OP_DECREMENT:
					priority = 3;
					unary = true;
					break;
				case OP_MUL:
				case OP_DIV:
				case OP_MOD:
					priority = 4;
					break;
				case OP_ADD:
				case OP_SUB:
					priority = 5;
					break;
				case OP_SHIFT_LEFT:
				case OP_SHIFT_RIGHT:
					priority = 6;
					break;
				case OP_BIT_AND:
					priority = 9;
					break;
				case OP_BIT_XOR:
					priority = 10;
					break;
				case OP_BIT_OR:
					priority = 11;
					break;
				case OP_SELECT_IF:
				case OP_SELECT_ELSE:
					priority = 15;
					ternary = true;
					break;
				case OP_ASSIGN:
				case OP_ASSIGN_ADD:
				case OP_ASSIGN_SUB:
				case OP_ASSIGN_MUL:
				case OP_ASSIGN_DIV:
				case OP_ASSIGN_MOD:
				case OP_ASSIGN_SHIFT_LEFT:
				case OP_ASSIGN_SHIFT_RIGHT:
				case OP_ASSIGN_BIT_AND:
				case OP_ASSIGN_BIT_OR:
				case OP_ASSIGN_BIT_XOR:
					priority = 16;
					break;
				default:
					FAIL_NOW_V(nullptr);
			}

			// The strict comparison keeps the leftmost of several operators with equal priority,
			// so a - b - c is built as (a - b) - c.
			if (priority < min_priority) {
				next_op = i;
				min_priority = priority;
				is_unary = unary;
				is_ternary = ternary;
			}
		}

		// With two or more entries left at least one must be an operator, because
		// _parse_expression puts an operator between any two operands.
		FAIL_IF_V(next_op == -1, nullptr);

		if (is_unary) {
			int expr_pos = -1;
			// next_op is the leftmost prefix operator of the lowest priority, and others may stand
			// between it and the operand. This finds the operand that ends the run.
			for (int i = next_op; i < expression.size(); i++) {
				if (!expression[i].is_op) {
					expr_pos = i;
					break;
				}
			}
			if (expr_pos == -1) {
				_set_error("Unexpected end of expression...");
				return nullptr;
			}

			// Innermost first: -!x builds -(!x).
			for (int i = expr_pos - 1; i >= next_op; i--) {
				OperatorNode *op = alloc_node<OperatorNode>();
				op->op = expression[i].op;
				// By now the entry to the right is the operand or the node just built from it,
				// which lets the check see what the operator would really store to.
				if ((op->op == OP_INCREMENT || op->op == OP_DECREMENT) && !_validate_assign(expression[i + 1].node, p_builtin_types)) {
					_set_error("Can't use increment/decrement operator in constant expression.");
					return nullptr;
				}
				op->arguments.push_back(expression[i + 1].node);

				expression.write_proxy[i].is_op = false;
				expression.write_proxy[i].node = op;

				if (!_validate_operator(op, &op->return_cache)) {
					_set_error("Invalid arguments to unary operator '" + get_operator_text(op->op) + "' :" + _argument_types_text(op));
					return nullptr;
				}
				// The new node has taken the operator's slot, so only the slot of its operand is
				// dropped. The next round then finds that node at i + 1 again.
				expression.remove(i + 1);
			}

		} else if (is_ternary) {
			if (next_op < 1 || next_op >= (expression.size() - 1)) {
				_set_error("Parser bug...");
				return nullptr;
			}
			// The five entries must be condition, ?, first value, : and second value, with ? at
			// next_op. The tests also catch a : that has no ? before it, as it has the same
			// priority and would be picked in the same way.
			if (next_op + 3 >= expression.size() || !expression[next_op + 2].is_op || expression[next_op + 2].op != OP_SELECT_ELSE) {
				_set_error("Missing matching ':' for select operator");
				return nullptr;
			}

			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = expression[next_op].op;
			op->arguments.push_back(expression[next_op - 1].node);
			op->arguments.push_back(expression[next_op + 1].node);
			op->arguments.push_back(expression[next_op + 3].node);

			expression.write_proxy[next_op - 1].is_op = false;
			expression.write_proxy[next_op - 1].node = op;
			if (!_validate_operator(op, &op->return_cache)) {
				_set_error("Invalid argument to ternary ?: operator: " + _argument_types_text(op));
				return nullptr;
			}

			// The node replaced the condition at next_op - 1. The four entries behind it, from ?
			// to the second value, slide into next_op one after another as they are removed.
			for (int i = 0; i < 4; i++) {
				expression.remove(next_op);
			}

		} else {
			if (next_op < 1 || next_op >= (expression.size() - 1)) {
				_set_error("Parser bug...");
				return nullptr;
			}
			if (expression[next_op - 1].is_op) {
				_set_error("Parser bug...");
				return nullptr;
			}

			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = expression[next_op].op;

			// Assignments have the highest priority number, so everything else to the left has
			// been built already. In a + b = c the left side is the sum by now, which
			// _validate_assign refuses.
			if (_is_operator_assign(op->op)) {
				String message;
				if (!_validate_assign(expression[next_op - 1].node, p_builtin_types, &message)) {
					_set_error(message);
					return nullptr;
				}
			}

			if (expression[next_op + 1].is_op) {
				// An operator in an operand's place would leave the node
				// without its operand: stop here rather than build on it.
				_set_error("Parser bug...");
				return nullptr;
			}

			op->arguments.push_back(expression[next_op - 1].node);
			op->arguments.push_back(expression[next_op + 1].node);
			expression.write_proxy[next_op - 1].node = op;

			if (!_validate_operator(op, &op->return_cache)) {
				_set_error("Invalid arguments to operator '" + get_operator_text(op->op) + "' :" + _argument_types_text(op));
				return nullptr;
			}

			// The node stands in the slot of the left operand. The operator is removed first, and
			// the right operand moves into the same position for the second call.
			expression.remove(next_op);
			expression.remove(next_op);
		}
	}

	// A last entry that is still an operator would hold no usable tree, so it is treated as a
	// failure and not returned.
	FAIL_IF_V(expression.size() != 1 || expression[0].is_op, nullptr);
	return expression[0].node;
}

ShaderLanguage::Node *ShaderLanguage::_parse_expression(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	// The tree of an expression is at most as deep as its operators plus its
	// deepest operand; together with the levels around it, that must stay
	// within the limit, so that every walk of the tree stays bounded too.
	const int base = nesting_depth;
	NestingGuard guard(this);
	if (!guard.ok) {
		return nullptr;
	}

	Vector<Expression> expression;
	int ops = 0;
	int deepest = 0;

	// Each round reads an operand and, if one follows, the operator behind it. The list therefore
	// alternates between the two, apart from prefix operators, which stand directly in front of
	// their operand.
	while (true) {
		int operand_depth = 0;
		Node *expr = _parse_operand(p_block, p_builtin_types, expression, base, ops, operand_depth);
		if (!expr) {
			return nullptr;
		}
		deepest = MAX(deepest, operand_depth);
		// For a * (b + c) the operand in parentheses reports a depth of 2, and with one operator
		// outside the sum is 3. The check comes before the tree is built, as building and walking
		// it are what the limit has to keep bounded.
		if (!_check_nesting(base + ops + deepest)) {
			return nullptr;
		}

		Expression e;
		e.is_op = false;
		e.node = expr;
		expression.push_back(e);

		TkPos pos = _get_tkpos();
		Token tk = _get_token();

		// The expression ends at the first token that is no operator, for instance ")", "," or
		// ";". It is put back because the caller has to check which one it is.
		if (!is_token_operator(tk.type)) {
			_set_tkpos(pos);
			break;
		}

		Expression o;
		o.is_op = true;
		switch (tk.type) {
			case TK_OP_EQUAL:
			case TK_OP_NOT_EQUAL:
			case TK_OP_LESS:
			case TK_OP_LESS_EQUAL:
			case TK_OP_GREATER:
			case TK_OP_GREATER_EQUAL:
			case TK_OP_AND:
			case TK_OP_OR:
				// The comparison and logic tokens must have the same order as their operators in
				// the two enums. A new entry inserted in just one of them would shift every
				// operator behind it.
				o.op = Operator(OP_EQUAL + (tk.type - TK_OP_EQUAL));
				break;
			case TK_QUESTION:
				o.op = OP_SELECT_IF;
				break;
			case TK_COLON:
				o.op = OP_SELECT_ELSE;
				break;
			// These may count as operator tokens but cannot join two operands, so a ! b is
			// refused. A ++ or -- directly behind an operand has already been consumed by
			// _parse_postfix.
			case TK_OP_NOT:
			case TK_OP_BIT_INVERT:
			case TK_OP_INCREMENT:
			case TK_OP_DECREMENT:
				_set_error("Invalid token for operator: " + get_token_text(tk));
				return nullptr;
			default:
				// TK_OP_ADD to TK_OP_BIT_XOR run parallel to OP_ADD to OP_BIT_XOR.
				o.op = Operator(OP_ADD + (tk.type - TK_OP_ADD));
				break;
		}
		expression.push_back(o);
		ops++;
		if (!_check_nesting(base + ops + 1)) {
			return nullptr;
		}
	}

	Node *root = _build_expression_tree(expression, p_builtin_types);
	// Set last, because each nested expression parsed above has written its own depth here.
	// Callers use the value as the depth of the tree just returned and must read it before they
	// parse anything else.
	expression_depth = ops + deepest;
	return root;
}

// Folds constants where the root is a constructor or a negation, and returns the node to use in
// place of p_node, which may be p_node itself. Other operators are returned unchanged, so 1.0 +
// 2.0 remains an addition. Callers have to take the returned node and not keep the one they passed
// in.
ShaderLanguage::Node *ShaderLanguage::_reduce_expression(BlockNode *p_block, Node *p_node) {
	if (p_node->type != Node::TYPE_OPERATOR) {
		return p_node;
	}

	OperatorNode *op = static_cast<OperatorNode *>(p_node);

	if (op->op == OP_CONSTRUCT) {
		FAIL_IF_V(op->arguments.empty() || op->arguments[0]->type != Node::TYPE_VARIABLE, p_node);

		DataType type = op->get_datatype();
		DataType base = get_scalar_type(type);
		int cardinality = get_cardinality(type);

		Vector<ConstantNode::Value> values;

		for (int i = 1; i < op->arguments.size(); i++) {
			// The reduced argument is written back at once. If a later argument turns out not to
			// be constant, the constructor is kept and is still correct, just with some of its
			// arguments simplified.
			op->arguments.write_proxy[i] = _reduce_expression(p_block, op->arguments[i]);
			if (op->arguments[i]->type != Node::TYPE_CONSTANT) {
				return p_node;
			}
			ConstantNode *cn = static_cast<ConstantNode *>(op->arguments[i]);

			// Values of the same scalar type are taken over flat, component by component, so
			// vec4(vec2(1.0), 0.5, 1.0) collects 1, 1, 0.5 and 1. A scalar of another type is
			// converted, as in float(3), while a vector of another scalar type leaves the
			// constructor unfolded.
			if (get_scalar_type(cn->datatype) == base) {
				for (int j = 0; j < cn->values.size(); j++) {
					values.push_back(cn->values[j]);
				}
			} else if (get_scalar_type(cn->datatype) == cn->datatype) {
				ConstantNode::Value v;
				if (!convert_constant(cn, base, &v)) {
					return p_node;
				}
				values.push_back(v);
			} else {
				return p_node;
			}
		}

		if (values.size() == 1) {
			// A single scalar given to a matrix fills the diagonal and zeros go elsewhere:
			// mat2(2.0) becomes 2, 0, 0, 2. Repeating the value, as is done for vectors, would
			// produce a different matrix.
			if (type >= TYPE_MAT2 && type <= TYPE_MAT4) {
				ConstantNode::Value value = values[0];
				ConstantNode::Value zero;
				zero.real = 0.0f;
				int size = 2 + (type - TYPE_MAT2);

				values.clear();
				for (int i = 0; i < size; i++) {
					for (int j = 0; j < size; j++) {
						values.push_back(i == j ? value : zero);
					}
				}
			} else {
				ConstantNode::Value value = values[0];
				// The loop starts at 1 because the first value is already in the list: vec3(1.0)
				// gets two more. For a scalar type the cardinality is 1 and nothing is added.
				for (int i = 1; i < cardinality; i++) {
					values.push_back(value);
				}
			}
		} else if (values.size() != cardinality) {
			REPORT_ERROR("Failed to reduce expression, values and cardinality mismatch.");
			return p_node;
		}

		ConstantNode *cn = alloc_node<ConstantNode>();
		cn->datatype = op->get_datatype();
		cn->values = values;
		return cn;

	} else if (op->op == OP_NEGATE) {
		// The operand is folded first, which resolves a chain from the inside: - -3 becomes the
		// constant -3 and then 3. The constant is then changed in place and returned, dropping the
		// operator node.
		op->arguments.write_proxy[0] = _reduce_expression(p_block, op->arguments[0]);
		if (op->arguments[0]->type == Node::TYPE_CONSTANT) {
			ConstantNode *cn = static_cast<ConstantNode *>(op->arguments[0]);
			DataType base = get_scalar_type(cn->datatype);

			for (int i = 0; i < cn->values.size(); i++) {
				ConstantNode::Value &v = cn->values.write_proxy[i];
				switch (base) {
					case TYPE_BOOL:
						v.boolean = !v.boolean;
						break;
					case TYPE_INT:
					case TYPE_UINT:
						// Modulo 2^32: the negation of the most negative int is itself.
						v.uint = 0u - v.uint;
						break;
					case TYPE_FLOAT:
						v.real = -v.real;
						break;
					default: {
					}
				}
			}
			return cn;
		}
	}

	return p_node;
}

ShaderLanguage::Node *ShaderLanguage::_parse_and_reduce_expression(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types) {
	Node *expr = _parse_expression(p_block, p_builtin_types);
	if (!expr) {
		return nullptr;
	}
	return _reduce_expression(p_block, expr);
}

/*************************************************************************/
/*  Statements and blocks                                                */
/*************************************************************************/

// The head that "if" and "while" share: "(" condition ")", then the node with
// its first block, appended to the statements. Null after an error.
ShaderLanguage::ControlFlowNode *ShaderLanguage::_parse_condition_head(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, FlowOperation p_flow_op) {
	Token tk = _get_token();
	// The callers have consumed the keyword itself, so the "(" is the next token expected.
	if (tk.type != TK_PARENTHESIS_OPEN) {
		_set_error(p_flow_op == FLOW_OP_IF ? "Expected '(' after if" : "Expected '(' after while");
		return nullptr;
	}

	ControlFlowNode *cf = alloc_node<ControlFlowNode>();
	cf->flow_op = p_flow_op;
	Node *n = _parse_and_reduce_expression(p_block, p_builtin_types);
	if (!n) {
		return nullptr;
	}
	// GLSL takes no numbers for truth.
	if (n->get_datatype() != TYPE_BOOL) {
		_set_error("Condition is expected to be boolean.");
		return nullptr;
	}

	tk = _get_token();
	if (tk.type != TK_PARENTHESIS_CLOSE) {
		_set_error("Expected ')' after expression");
		return nullptr;
	}

	BlockNode *block = alloc_node<BlockNode>();
	// Linked to its parent before it is returned, because the caller parses the body into this
	// block, and lookups from there must reach the outer variables. The condition was parsed in
	// p_block, so it cannot see what the body declares.
	block->parent_block = p_block;
	cf->expressions.push_back(n);
	cf->blocks.push_back(block);
	p_block->statements.push_back(cf);
	return cf;
}

// Parses statements into p_block, behind a "{" that the caller has consumed, up to and including
// the matching "}". With p_just_one it reads a single statement instead, which may itself be a
// block in braces. The two flags say whether break and continue have a loop to act on. Text that
// ends inside a block is an error, as the end token cannot start an expression.
Error ShaderLanguage::_parse_block(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, bool p_just_one, bool p_can_break, bool p_can_continue) {
	NestingGuard guard(this);
	if (!guard.ok) {
		return ERR_PARSE_ERROR;
	}

	while (true) {
		// Every error ends the parse, so nothing reads on past one.
		if (error_set) {
			return ERR_PARSE_ERROR;
		}

		TkPos pos = _get_tkpos();
		Token tk = _get_token();

		if (tk.type == TK_CURLY_BRACKET_CLOSE) {
			// In the single-statement form no "{" was opened for this block, so a "}" here means
			// that the statement is missing, as in if (a) }.
			if (p_just_one) {
				_set_error("Unexpected '}'");
				return ERR_PARSE_ERROR;
			}
			return OK;

		} else if (is_token_precision(tk.type) || is_token_nonvoid_datatype(tk.type)) {
			DataPrecision precision = PRECISION_DEFAULT;
			if (is_token_precision(tk.type)) {
				precision = get_token_precision(tk.type);
				tk = _get_token();
				if (!is_token_nonvoid_datatype(tk.type)) {
					_set_error("Expected datatype after precision");
					return ERR_PARSE_ERROR;
				}
			}

			DataType type = get_token_datatype(tk.type);
			if (is_sampler_type(type)) {
				_set_error("Invalid data type for variable (samplers not allowed)");
				return ERR_PARSE_ERROR;
			}

			VariableDeclarationNode *vardecl = alloc_node<VariableDeclarationNode>();
			vardecl->datatype = type;
			vardecl->precision = precision;
			// One node stands for the whole declaration: int a = 1, b; appends it once and gives
			// it two entries.
			p_block->statements.push_back(vardecl);

			tk = _get_token();
			while (true) {
				if (tk.type != TK_IDENTIFIER) {
					_set_error("Expected identifier after type");
					return ERR_PARSE_ERROR;
				}

				StringName name = tk.text;
				// The lookup covers every enclosing scope and the globals, so a local may not hide
				// an outer variable, an argument or a uniform. Two blocks side by side may use the
				// same name, since neither is an ancestor of the other.
				if (p_builtin_types.has(name) || _find_identifier(p_block, p_builtin_types, name)) {
					_set_error("Redefinition of '" + String(name) + "'");
					return ERR_PARSE_ERROR;
				}

				BlockNode::Variable var;
				var.type = type;
				var.precision = precision;
				var.line = tk_line;

				VariableDeclarationNode::Declaration decl;
				decl.name = name;
				decl.initializer = nullptr;

				tk = _get_token();
				if (tk.type == TK_OP_ASSIGN) {
					// Parsed before the name is entered: it cannot use itself.
					Node *n = _parse_and_reduce_expression(p_block, p_builtin_types);
					if (!n) {
						return ERR_PARSE_ERROR;
					}
					decl.initializer = n;
					// The types must match exactly and nothing is converted, so a float cannot be
					// initialized with 1 and needs 1.0.
					if (var.type != n->get_datatype()) {
						_set_error("Invalid assignment of '" + get_datatype_name(n->get_datatype()) + "' to '" + get_datatype_name(var.type) + "'");
						return ERR_PARSE_ERROR;
					}
					tk = _get_token();
				}

				// Entered before the next name is read, which lets a later declaration use an
				// earlier one, as in int a = 1, b = a;.
				p_block->variables[name] = var;
				vardecl->declarations.push_back(decl);

				if (tk.type == TK_COMMA) {
					tk = _get_token();
				} else if (tk.type == TK_SEMICOLON) {
					break;
				} else {
					_set_error("Expected ',' or ';' after variable");
					return ERR_PARSE_ERROR;
				}
			}

		} else if (tk.type == TK_CF_IF) {
			ControlFlowNode *cf = _parse_condition_head(p_block, p_builtin_types, FLOW_OP_IF);
			if (!cf) {
				return ERR_PARSE_ERROR;
			}
			BlockNode *block = cf->blocks[0];

			// The body is one statement in a block of its own. A body in braces becomes a nested
			// block inside that one, and a bare declaration as the body stays out of the
			// surrounding scope. An if is no loop, so it passes on the permissions it was given.
			Error err = _parse_block(block, p_builtin_types, true, p_can_break, p_can_continue);
			if (err) {
				return err;
			}

			pos = _get_tkpos();
			tk = _get_token();
			// The else is looked for right after the body, so with nested ifs the inner one, which
			// finishes first, takes it. Otherwise the token starts the next statement and is put
			// back.
			if (tk.type == TK_CF_ELSE) {
				block = alloc_node<BlockNode>();
				block->parent_block = p_block;
				cf->blocks.push_back(block);
				err = _parse_block(block, p_builtin_types, true, p_can_break, p_can_continue);
				if (err) {
					return err;
				}
			} else {
				_set_tkpos(pos);
			}

		} else if (tk.type == TK_CF_WHILE) {
			ControlFlowNode *cf = _parse_condition_head(p_block, p_builtin_types, FLOW_OP_WHILE);
			if (!cf) {
				return ERR_PARSE_ERROR;
			}
			BlockNode *block = cf->blocks[0];

			// The body is inside a loop whatever surrounds it, so break and continue are allowed
			// from here on.
			Error err = _parse_block(block, p_builtin_types, true, true, true);
			if (err) {
				return err;
			}

		} else if (tk.type == TK_CF_FOR) {
			tk = _get_token();
			if (tk.type != TK_PARENTHESIS_OPEN) {
				_set_error("Expected '(' after for");
				return ERR_PARSE_ERROR;
			}

			ControlFlowNode *cf = alloc_node<ControlFlowNode>();
			cf->flow_op = FLOW_OP_FOR;

			// Its own scope: what it declares is seen by the condition, the
			// increment and the body, and nowhere after the loop.
			BlockNode *init_block = alloc_node<BlockNode>();
			init_block->parent_block = p_block;
			init_block->single_statement = true;
			cf->blocks.push_back(init_block);
			// The initializer is parsed as one ordinary statement, which also consumes the first
			// ";". For this reason it cannot be left empty: a lone ";" would be read as an
			// expression and refused. Break and continue are off, as the body has not begun.
			Error err = _parse_block(init_block, p_builtin_types, true, false, false);
			if (err != OK) {
				return err;
			}

			// The condition and the third expression use the scope of the initializer, in which
			// the loop variable was declared. Both are required.
			Node *n = _parse_and_reduce_expression(init_block, p_builtin_types);
			if (!n) {
				return ERR_PARSE_ERROR;
			}
			if (n->get_datatype() != TYPE_BOOL) {
				_set_error("Middle expression is expected to be boolean.");
				return ERR_PARSE_ERROR;
			}

			tk = _get_token();
			if (tk.type != TK_SEMICOLON) {
				_set_error("Expected ';' after middle expression");
				return ERR_PARSE_ERROR;
			}
			// The order matters to whoever reads the node: expression 0 is the condition and 1 the
			// step, block 0 is the initializer and 1 the body.
			cf->expressions.push_back(n);

			n = _parse_and_reduce_expression(init_block, p_builtin_types);
			if (!n) {
				return ERR_PARSE_ERROR;
			}
			cf->expressions.push_back(n);

			tk = _get_token();
			if (tk.type != TK_PARENTHESIS_CLOSE) {
				_set_error("Expected ')' after third expression");
				return ERR_PARSE_ERROR;
			}

			BlockNode *block = alloc_node<BlockNode>();
			// The parent is the initializer's block and not p_block. Otherwise the body would not
			// find the loop variable.
			block->parent_block = init_block;
			cf->blocks.push_back(block);
			p_block->statements.push_back(cf);

			err = _parse_block(block, p_builtin_types, true, true, true);
			if (err) {
				return err;
			}

		} else if (tk.type == TK_CF_BREAK || tk.type == TK_CF_CONTINUE) {
			const bool is_break = tk.type == TK_CF_BREAK;
			if (is_break ? !p_can_break : !p_can_continue) {
				_set_error(is_break ? "Breaking is not allowed here" : "Continuing is not allowed here");
				return ERR_PARSE_ERROR;
			}

			ControlFlowNode *flow = alloc_node<ControlFlowNode>();
			flow->flow_op = is_break ? FLOW_OP_BREAK : FLOW_OP_CONTINUE;

			tk = _get_token();
			if (tk.type != TK_SEMICOLON) {
				_set_error(is_break ? "Expected ';' after break" : "Expected ';' after continue");
				return ERR_PARSE_ERROR;
			}
			p_block->statements.push_back(flow);

		} else if (tk.type == TK_CF_RETURN || tk.type == TK_CF_DISCARD) {
			const bool is_return = tk.type == TK_CF_RETURN;

			BlockNode *b = p_block;
			// Just the outermost block of a function knows the function, so the walk goes up
			// through the enclosing blocks to reach its return type and its right to discard.
			while (b && !b->parent_function) {
				b = b->parent_block;
			}
			if (!b) {
				_set_error("Bug");
				return ERR_BUG;
			}
			const FunctionNode *function = b->parent_function;

			ControlFlowNode *flow = alloc_node<ControlFlowNode>();

			if (is_return) {
				flow->flow_op = FLOW_OP_RETURN;

				pos = _get_tkpos();
				tk = _get_token();
				if (tk.type == TK_SEMICOLON) {
					if (function->return_type != TYPE_VOID) {
						_set_error("Expected return with expression of type '" + get_datatype_name(function->return_type) + "'");
						return ERR_PARSE_ERROR;
					}
				} else {
					// The token already read is the start of the returned expression, so it must
					// go back before the expression is parsed.
					_set_tkpos(pos);
					Node *expr = _parse_and_reduce_expression(p_block, p_builtin_types);
					if (!expr) {
						return ERR_PARSE_ERROR;
					}
					// The same exact match as for declarations: a float function cannot return 1.
					if (function->return_type != expr->get_datatype()) {
						_set_error("Expected return expression of type '" + get_datatype_name(function->return_type) + "'");
						return ERR_PARSE_ERROR;
					}
					tk = _get_token();
					if (tk.type != TK_SEMICOLON) {
						_set_error("Expected ';' after return expression");
						return ERR_PARSE_ERROR;
					}
					flow->expressions.push_back(expr);
				}
			} else {
				flow->flow_op = FLOW_OP_DISCARD;

				// The permission comes from the table of entry functions. A function that is not
				// in it has can_discard set to false, so discard is refused there even if an entry
				// function that may discard calls it.
				if (!function->can_discard) {
					_set_error("Use of 'discard' is not allowed here.");
					return ERR_PARSE_ERROR;
				}
				tk = _get_token();
				if (tk.type != TK_SEMICOLON) {
					_set_error("Expected ';' after discard");
					return ERR_PARSE_ERROR;
				}
			}
			p_block->statements.push_back(flow);

		} else if (tk.type == TK_CURLY_BRACKET_OPEN) {
			BlockNode *block = alloc_node<BlockNode>();
			// The new block holds its own variables, which disappear from the lookup at its "}",
			// while the link to the parent keeps the outer ones visible.
			block->parent_block = p_block;

			Error err = _parse_block(block, p_builtin_types, false, p_can_break, p_can_continue);
			if (err) {
				return err;
			}
			p_block->statements.push_back(block);

		} else {
			// An expression statement; also every keyword that begins no
			// statement ("do", "switch", "case", a lone "else"), which the
			// expression parser refuses.
			_set_tkpos(pos);

			Node *expr = _parse_and_reduce_expression(p_block, p_builtin_types);
			if (!expr) {
				return ERR_PARSE_ERROR;
			}
			p_block->statements.push_back(expr);

			tk = _get_token();
			if (tk.type != TK_SEMICOLON) {
				_set_error("Expected ';' after statement");
				return ERR_PARSE_ERROR;
			}
		}

		// Reached after one complete statement. The closing "}" of the surrounding block, if there
		// is one, is left for the caller that opened it.
		if (p_just_one) {
			break;
		}
	}

	return OK;
}

/*************************************************************************/
/*  Shader                                                               */
/*************************************************************************/

Error ShaderLanguage::_parse_hint(DataType p_type, ShaderNode::Uniform &r_uniform) {
	// Reads a hint behind the ":" and checks it against the uniform's type. The token after the
	// hint is left unread for the caller, which may find "=" or ";" there.
	Token tk = _get_token();

	ShaderNode::Uniform::Hint sampler_hint = ShaderNode::Uniform::HINT_NONE;
	switch (tk.type) {
		case TK_HINT_WHITE_TEXTURE:
			sampler_hint = ShaderNode::Uniform::HINT_WHITE;
			break;
		case TK_HINT_BLACK_TEXTURE:
			sampler_hint = ShaderNode::Uniform::HINT_BLACK;
			break;
		case TK_HINT_NORMAL_TEXTURE:
			sampler_hint = ShaderNode::Uniform::HINT_NORMAL;
			break;
		case TK_HINT_ANISO_TEXTURE:
			sampler_hint = ShaderNode::Uniform::HINT_ANISO;
			break;
		case TK_HINT_ALBEDO_TEXTURE:
			sampler_hint = ShaderNode::Uniform::HINT_ALBEDO;
			break;
		case TK_HINT_BLACK_ALBEDO_TEXTURE:
			sampler_hint = ShaderNode::Uniform::HINT_BLACK_ALBEDO;
			break;
		default:
			break;
	}

	// The texture hints differ in nothing but the value to store, so they share the check that the
	// uniform is a sampler.
	if (sampler_hint != ShaderNode::Uniform::HINT_NONE) {
		r_uniform.hint = sampler_hint;
		if (!is_sampler_type(p_type)) {
			_set_error("This hint is only for sampler types");
			return ERR_PARSE_ERROR;
		}
		return OK;
	}

	if (tk.type == TK_HINT_COLOR) {
		if (p_type != TYPE_VEC4) {
			_set_error("Color hint is for vec4 only");
			return ERR_PARSE_ERROR;
		}
		r_uniform.hint = ShaderNode::Uniform::HINT_COLOR;
		return OK;
	}

	if (tk.type != TK_HINT_RANGE) {
		_set_error("Expected valid type hint after ':'.");
		return ERR_PARSE_ERROR;
	}

	r_uniform.hint = ShaderNode::Uniform::HINT_RANGE;
	if (p_type != TYPE_FLOAT && p_type != TYPE_INT) {
		_set_error("Range hint is for float and int only");
		return ERR_PARSE_ERROR;
	}

	tk = _get_token();
	if (tk.type != TK_PARENTHESIS_OPEN) {
		_set_error("Expected '(' after hint_range");
		return ERR_PARSE_ERROR;
	}

	// Minimum and maximum may be signed, the step not; no order is required.
	for (int i = 0; i < 2; i++) {
		tk = _get_token();
		float sign = 1.0f;
		// The minus sign is a token of its own in front of the number, so it is read separately
		// and applied to the converted value: -1.5 is stored as 1.5 times -1.
		if (tk.type == TK_OP_SUB) {
			sign = -1.0f;
			tk = _get_token();
		}
		if (tk.type != TK_REAL_CONSTANT && tk.type != TK_INT_CONSTANT) {
			_set_error(i == 0 ? "Expected integer constant" : "Expected integer constant after ','");
			return ERR_PARSE_ERROR;
		}
		r_uniform.hint_range[i] = _to_float(tk.constant) * sign;

		// After the first number this must be a comma. After the second, the token is kept for the
		// code below the loop, which takes a comma as the start of a step and otherwise expects
		// ")".
		tk = _get_token();
		if (i == 0 && tk.type != TK_COMMA) {
			_set_error("Expected ',' after integer constant");
			return ERR_PARSE_ERROR;
		}
	}

	if (tk.type == TK_COMMA) {
		tk = _get_token();
		if (tk.type != TK_REAL_CONSTANT && tk.type != TK_INT_CONSTANT) {
			_set_error("Expected integer constant after ','");
			return ERR_PARSE_ERROR;
		}
		r_uniform.hint_range[2] = _to_float(tk.constant);
		tk = _get_token();
	} else {
		// Without a step, hint_range(0, 10) gets 1 on an int and 0.001 on a float.
		r_uniform.hint_range[2] = p_type == TYPE_INT ? 1.0f : 0.001f;
	}

	if (tk.type != TK_PARENTHESIS_CLOSE) {
		_set_error("Expected ','");
		return ERR_PARSE_ERROR;
	}
	return OK;
}

// Parses one declaration behind the keyword "uniform" or "varying" and enters it in the shader.
// The two counters are owned by _parse_shader and run on over all the declarations, so the numbers
// follow the order in the source.
Error ShaderLanguage::_parse_uniform_or_varying(bool p_uniform, int &r_texture_uniforms, int &r_uniforms) {
	DataPrecision precision = PRECISION_DEFAULT;
	DataInterpolation interpolation = INTERPOLATION_SMOOTH;

	// An interpolation word is read for uniforms too, and means nothing there.
	Token tk = _get_token();
	if (is_token_interpolation(tk.type)) {
		interpolation = get_token_interpolation(tk.type);
		tk = _get_token();
	}
	if (is_token_precision(tk.type)) {
		precision = get_token_precision(tk.type);
		tk = _get_token();
	}

	if (!is_token_datatype(tk.type)) {
		_set_error("Expected datatype. ");
		return ERR_PARSE_ERROR;
	}

	DataType type = get_token_datatype(tk.type);
	if (type == TYPE_VOID) {
		_set_error("void datatype not allowed here");
		return ERR_PARSE_ERROR;
	}
	// The range test needs the float, the float vectors and the matrices to stand together in the
	// enum, with nothing else between them.
	if (!p_uniform && (type < TYPE_FLOAT || type > TYPE_MAT4)) {
		_set_error("Invalid type for varying, only float,vec2,vec3,vec4,mat2,mat3,mat4 allowed.");
		return ERR_PARSE_ERROR;
	}

	tk = _get_token();
	if (tk.type != TK_IDENTIFIER) {
		_set_error("Expected identifier!");
		return ERR_PARSE_ERROR;
	}

	StringName name = tk.text;
	// With no block and no built-ins the lookup covers the globals: varyings, uniforms and
	// callable functions share one set of names.
	if (_find_identifier(nullptr, _no_built_ins(), name)) {
		_set_error("Redefinition of '" + String(name) + "'");
		return ERR_PARSE_ERROR;
	}

	if (!p_uniform) {
		ShaderNode::Varying varying;
		varying.type = type;
		varying.precision = precision;
		varying.interpolation = interpolation;
		shader->varyings[name] = varying;

		tk = _get_token();
		if (tk.type != TK_SEMICOLON) {
			_set_error("Expected ';'");
			return ERR_PARSE_ERROR;
		}
		return OK;
	}

	ShaderNode::Uniform uniform;
	// Samplers and plain values are numbered separately, each from 0, and the number that does not
	// apply is -1. For a float, a sampler and a vec4 declared in this order, the float gets order
	// 0, the sampler texture_order 0 and the vec4 order 1.
	if (is_sampler_type(type)) {
		uniform.texture_order = r_texture_uniforms++;
		uniform.order = -1;
	} else {
		uniform.texture_order = -1;
		uniform.order = r_uniforms++;
	}
	uniform.type = type;
	uniform.precision = precision;

	tk = _get_token();
	// The hint comes before the default value: uniform float x : hint_range(0, 1) = 0.5; is
	// accepted, and the other way round is not.
	if (tk.type == TK_COLON) {
		Error err = _parse_hint(type, uniform);
		if (err != OK) {
			return err;
		}
		tk = _get_token();
	}

	if (tk.type == TK_OP_ASSIGN) {
		Node *expr = _parse_and_reduce_expression(nullptr, _no_built_ins());
		if (!expr) {
			return ERR_PARSE_ERROR;
		}
		// The expression must have folded to a constant, so a literal, its negation or a
		// constructor of constants will do. A sum such as 1.0 + 2.0 is refused, because
		// _reduce_expression does not fold it.
		if (expr->type != Node::TYPE_CONSTANT) {
			_set_error("Expected constant expression after '='");
			return ERR_PARSE_ERROR;
		}

		ConstantNode *cn = static_cast<ConstantNode *>(expr);
		// The conversion writes straight into the array, so it must have its size before its
		// pointer is handed over.
		FAIL_IF_V(uniform.default_value.resize(cn->values.size()) != OK, ERR_OUT_OF_MEMORY);
		if (!convert_constant(cn, uniform.type, uniform.default_value.ptrw())) {
			_set_error("Can't convert constant to " + get_datatype_name(type));
			return ERR_PARSE_ERROR;
		}
		tk = _get_token();
	}

	shader->uniforms[name] = uniform;

	if (tk.type != TK_SEMICOLON) {
		_set_error("Expected ';'");
		return ERR_PARSE_ERROR;
	}
	return OK;
}

// Parses a function from its return type to the closing "}". The first token is passed in because
// _parse_shader had to read it to see that this is no other kind of declaration.
Error ShaderLanguage::_parse_function(Token p_first, const Map<StringName, FunctionInfo> &p_functions) {
	Token tk = p_first;

	DataPrecision precision = PRECISION_DEFAULT;
	if (is_token_precision(tk.type)) {
		precision = get_token_precision(tk.type);
		tk = _get_token();
	}

	if (!is_token_datatype(tk.type)) {
		_set_error("Expected function, uniform or varying ");
		return ERR_PARSE_ERROR;
	}

	DataType type = get_token_datatype(tk.type);
	if (is_sampler_type(type)) {
		_set_error("Invalid data type for function return (samplers not allowed)");
		return ERR_PARSE_ERROR;
	}

	StringName name;
	_get_completable_identifier(nullptr, COMPLETION_MAIN_FUNCTION, name);
	if (name == StringName()) {
		_set_error("Expected function name after datatype");
		return ERR_PARSE_ERROR;
	}

	// An entry function is no identifier, but a second body for it would
	// silently replace the first.
	if (_find_identifier(nullptr, _no_built_ins(), name) || shader->find_function(name)) {
		_set_error("Redefinition of '" + String(name) + "'");
		return ERR_PARSE_ERROR;
	}

	tk = _get_token();
	if (tk.type != TK_PARENTHESIS_OPEN) {
		_set_error("Expected '(' after identifier");
		return ERR_PARSE_ERROR;
	}

	// An entry function of the mode sees its built-ins and may not be called.
	Map<StringName, BuiltInInfo> builtin_types;
	// Being listed in p_functions is what makes an entry function. Its built-ins are copied for
	// this one function, and any other function is parsed with an empty table, so it has to
	// receive such values as arguments.
	const Map<StringName, FunctionInfo>::Element *entry = p_functions.find(name);
	if (entry) {
		builtin_types = entry->get().built_ins;
	}

	ShaderNode::Function function;
	function.callable = !entry;
	function.name = name;

	FunctionNode *func_node = alloc_node<FunctionNode>();
	// The record shares the node by pointer, so what is filled in below is seen through it too. It
	// is added before the body is parsed, since calls in the body look up the record of their
	// caller to note what it uses.
	function.function = func_node;
	shader->functions.push_back(function);
	if (!shader->function_index.has(name)) {
		shader->function_index[name] = shader->functions.size() - 1;
	}

	func_node->name = name;
	func_node->return_type = type;
	func_node->return_precision = precision;
	func_node->can_discard = entry ? entry->get().can_discard : false;

	func_node->body = alloc_node<BlockNode>();
	// Set before the arguments are read: the redefinition check below starts at the body and
	// reaches the earlier arguments through this link, so f(int a, int a) is caught.
	func_node->body->parent_function = func_node;

	tk = _get_token();
	while (tk.type != TK_PARENTHESIS_CLOSE) {
		ArgumentQualifier qualifier = ARGUMENT_QUALIFIER_IN;
		if (tk.type == TK_IN) {
			tk = _get_token();
		} else if (tk.type == TK_OUT) {
			qualifier = ARGUMENT_QUALIFIER_OUT;
			tk = _get_token();
		} else if (tk.type == TK_INOUT) {
			qualifier = ARGUMENT_QUALIFIER_INOUT;
			tk = _get_token();
		}

		DataPrecision pprecision = PRECISION_DEFAULT;
		if (is_token_precision(tk.type)) {
			pprecision = get_token_precision(tk.type);
			tk = _get_token();
		}

		if (!is_token_datatype(tk.type)) {
			_set_error("Expected a valid datatype for argument");
			return ERR_PARSE_ERROR;
		}
		DataType ptype = get_token_datatype(tk.type);
		if (ptype == TYPE_VOID) {
			_set_error("void not allowed in argument");
			return ERR_PARSE_ERROR;
		}

		tk = _get_token();
		if (tk.type != TK_IDENTIFIER) {
			_set_error("Expected identifier for argument name");
			return ERR_PARSE_ERROR;
		}

		StringName pname = tk.text;
		// The built-ins, the globals and a callable function's own name are refused as well, since
		// the function's record is already in the shader.
		if (builtin_types.has(pname) || _find_identifier(func_node->body, builtin_types, pname)) {
			_set_error("Redefinition of '" + String(pname) + "'");
			return ERR_PARSE_ERROR;
		}

		FunctionNode::Argument arg;
		arg.type = ptype;
		arg.name = pname;
		arg.precision = pprecision;
		arg.qualifier = qualifier;
		func_node->arguments.push_back(arg);

		tk = _get_token();
		if (tk.type == TK_COMMA) {
			tk = _get_token(); // A ")" may follow a last comma.
		} else if (tk.type != TK_PARENTHESIS_CLOSE) {
			_set_error("Expected ',' or ')' after identifier");
			return ERR_PARSE_ERROR;
		}
	}

	// Checked once the list is complete, as an entry function has the fixed form of no arguments
	// and a void result.
	if (entry) {
		if (func_node->arguments.size() > 0) {
			_set_error("Function '" + String(name) + "' expects no arguments.");
			return ERR_PARSE_ERROR;
		}
		if (func_node->return_type != TYPE_VOID) {
			_set_error("Function '" + String(name) + "' must be of void return type.");
			return ERR_PARSE_ERROR;
		}
	}

	tk = _get_token();
	if (tk.type != TK_CURLY_BRACKET_OPEN) {
		_set_error("Expected '{' to begin function");
		return ERR_PARSE_ERROR;
	}

	// Holds the name for as long as the body is parsed: _validate_assign uses it to decide about
	// varyings, and _parse_operand to record which functions are called. It is cleared afterwards
	// so that global expressions do not count as part of this function.
	current_function = name;
	Error err = _parse_block(func_node->body, builtin_types);
	if (err) {
		return err;
	}
	current_function = StringName();
	// Which paths return is left to the GLSL side, which takes any return at
	// all; one with none is refused there.
	if (type != TYPE_VOID && !_block_has_return(func_node->body)) {
		_set_error("Function '" + String(name) + "' has no return statement of type '" + get_datatype_name(type) + "'");
		return ERR_PARSE_ERROR;
	}
	return OK;
}

// Reads the whole text: the shader_type line, which must come first, and then render modes,
// uniforms, varyings and functions in whatever order they appear. Names are resolved while
// reading, so a uniform or varying has to be declared above the functions that use it.
Error ShaderLanguage::_parse_shader(const Map<StringName, FunctionInfo> &p_functions, const Vector<StringName> &p_render_modes, const Set<String> &p_shader_types) {
	Token tk = _get_token();

	if (tk.type != TK_SHADER_TYPE) {
		_set_error("Expected 'shader_type' at the beginning of shader.");
		return ERR_PARSE_ERROR;
	}

	tk = _get_token();
	if (tk.type != TK_IDENTIFIER) {
		_set_error("Expected identifier after 'shader_type', indicating type of shader.");
		return ERR_PARSE_ERROR;
	}

	// The caller chose the mode's tables; the name is only checked to be one.
	String shader_type_identifier = tk.text;
	if (!p_shader_types.has(shader_type_identifier)) {
		String valid;
		for (const Set<String>::Element *E = p_shader_types.front(); E; E = E->next()) {
			if (valid != String()) {
				valid += ", ";
			}
			valid += "'" + E->get() + "'";
		}
		_set_error("Invalid shader type, valid types are: " + valid);
		return ERR_PARSE_ERROR;
	}

	tk = _get_token();
	if (tk.type != TK_SEMICOLON) {
		_set_error("Expected ';' after 'shader_type <type>'.");
		return ERR_PARSE_ERROR;
	}

	int texture_uniforms = 0;
	int uniforms = 0;

	tk = _get_token();
	// tk is the first token of a declaration at the top of each round. The parsers called below
	// consume their declaration completely, including its ";" or "}", so the token read at the
	// bottom starts the next one.
	while (tk.type != TK_EOF) {
		if (error_set) {
			return ERR_PARSE_ERROR;
		}

		switch (tk.type) {
			case TK_RENDER_MODE: {
				while (true) {
					StringName mode;
					_get_completable_identifier(nullptr, COMPLETION_RENDER_MODE, mode);

					if (mode == StringName()) {
						_set_error("Expected identifier for render mode");
						return ERR_PARSE_ERROR;
					}
					// A mode must be in the list given by the caller and may appear once in the
					// shader, even across several render_mode lines, because all of them add to
					// the same array.
					if (p_render_modes.find(mode) == -1) {
						_set_error("Invalid render mode: '" + String(mode) + "'");
						return ERR_PARSE_ERROR;
					}
					if (shader->render_modes.find(mode) != -1) {
						_set_error("Duplicate render mode: '" + String(mode) + "'");
						return ERR_PARSE_ERROR;
					}
					shader->render_modes.push_back(mode);

					tk = _get_token();
					if (tk.type == TK_COMMA) {
						continue;
					}
					if (tk.type == TK_SEMICOLON) {
						// This leaves the inner loop over the modes. The break behind the loop is
						// the one that leaves the switch.
						break;
					}
					_set_error("Unexpected token: " + get_token_text(tk));
					return ERR_PARSE_ERROR;
				}
			} break;
			case TK_UNIFORM:
			case TK_VARYING: {
				Error err = _parse_uniform_or_varying(tk.type == TK_UNIFORM, texture_uniforms, uniforms);
				if (err != OK) {
					return err;
				}
			} break;
			default: {
				// Whatever is no other declaration is taken for a function, and a token that is
				// neither a precision nor a type gets its error message there.
				Error err = _parse_function(tk, p_functions);
				if (err != OK) {
					return err;
				}
			}
		}

		tk = _get_token();
	}

	return OK;
}

void ShaderLanguage::_begin_parse(const String &p_code) {
	clear();
	code = p_code;
	// The pointer is taken from the member copy and not from the parameter, so reading does not
	// depend on how long the caller keeps its string. It has to be renewed whenever code is
	// assigned.
	code_ptr = code.c_str();
	code_len = code.length();
	// The shader node must exist before the first declaration is read, as the parsers write into
	// it without testing for null.
	shader = alloc_node<ShaderNode>();
}

Error ShaderLanguage::compile(const String &p_code, const Map<StringName, FunctionInfo> &p_functions, const Vector<StringName> &p_render_modes, const Set<String> &p_shader_types) {
	// Prepares the text and an empty shader node, which has to come before the parse below. The
	// result is OK or the error code of the first step that failed.
	_begin_parse(p_code);
	return _parse_shader(p_functions, p_render_modes, p_shader_types);
}
