// What a compiled function's code holds and how it reads: the shape of each
// instruction, the code listing, the function's constants, names and lines,
// the local variables the debugger sees at a line, the debugger's line hook
// and the report of a run-time error at its line. The machine that runs
// the code is rovozazu_function.cpp.
#include "modules/rovozazu/rovozazu_function.h"

#include "core/project_run_warnings.h"
#include "core/script_debugger.h"
#include "core/sort_array.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_language.h"

namespace {
// An instruction's shape, from its line of ROVOZAZU_OPCODES.
struct OpcodeShape {
	// Printable form, "OPCODE_" followed by the row's name; dump_code and get_opcode_name hand it
	// out.
	const char *name;
	// Length without the counted operands, the opcode word included.
	int words;
	// Index, from the opcode at 0, of the word that holds the operand count. 0 means the
	// instruction has no count, as word 0 is taken by the opcode.
	int count_word;
	int words_per_count;
	// One letter per operand word, each read by _dump_operand, which lists what the letters
	// select.
	const char *layout;
};

// Whether a row's layout agrees with its lengths: one letter per fixed word
// after the opcode, the count ('c') at count_word, and words_per_count
// letters in brackets for each counted operand.
constexpr bool layout_fits(const char *p_layout, int p_words, int p_count_word, int p_words_per_count) {
	int fixed = 0;
	int counted = 0;
	int count_at = 0;
	bool in_brackets = false;
	for (const char *c = p_layout; *c; c++) {
		if (*c == '[') {
			in_brackets = true;
		} else if (*c == ']') {
			in_brackets = false;
		} else if (in_brackets) {
			counted++;
		} else {
			fixed++;
			if (*c == 'c') {
				// fixed has just been raised for this letter, so it equals the word's index in the
				// instruction.
				count_at = fixed;
			}
		}
	}
	// The 1 is the opcode word. Example: "ac[v]" gives fixed 2, count_at 2 and counted 1, so it
	// fits a row of 3 words, count word 2 and 1 word per count. A layout without 'c' leaves
	// count_at at 0, which fits a row without a count.
	return fixed + 1 == p_words && count_at == p_count_word && counted == p_words_per_count && !in_brackets;
}

// Indexed directly by opcode value, so the rows must stand in the order of the opcodes; the assert
// below compares the number of rows.
const OpcodeShape opcode_shapes[] = {
#define ROVOZAZU_OPCODE_SHAPE(m_name, m_handler, m_words, m_count_word, m_words_per_count, m_layout) { "OPCODE_" #m_name, m_words, m_count_word, m_words_per_count, m_layout },
	ROVOZAZU_OPCODES(ROVOZAZU_OPCODE_SHAPE)
#undef ROVOZAZU_OPCODE_SHAPE
};
static_assert(sizeof(opcode_shapes) / sizeof(opcode_shapes[0]) == ROVozazuFunction::OPCODE_MAX, "one shape per opcode");
// Checked while compiling, row by row, so a wrong length or layout stops the build. dump_code
// relies on this when it walks a layout without testing it.
#define ROVOZAZU_OPCODE_LAYOUT_FITS(m_name, m_handler, m_words, m_count_word, m_words_per_count, m_layout) static_assert(layout_fits(m_layout, m_words, m_count_word, m_words_per_count), "OPCODE_" #m_name "'s layout and lengths agree");
ROVOZAZU_OPCODES(ROVOZAZU_OPCODE_LAYOUT_FITS)
#undef ROVOZAZU_OPCODE_LAYOUT_FITS
} // namespace

const char *ROVozazuFunction::get_opcode_name(int p_opcode) {
	// As unsigned, a negative opcode becomes a very large number, so one comparison covers both
	// ends: -1 gives null, as OPCODE_MAX does. Callers must be ready for null.
	return unsigned(p_opcode) < unsigned(OPCODE_MAX) ? opcode_shapes[p_opcode].name : nullptr;
}

const char *ROVozazuFunction::get_opcode_layout(int p_opcode) {
	return unsigned(p_opcode) < unsigned(OPCODE_MAX) ? opcode_shapes[p_opcode].layout : nullptr;
}

int ROVozazuFunction::get_instruction_length(const int *p_instruction) {
	// The opcode is used as an index unchecked, so the caller must know it is in range; dump_code
	// tests it first. Example: 3 fixed words, 1 word per count and a count of 4 make a length of
	// 7.
	const OpcodeShape &shape = opcode_shapes[p_instruction[0]];
	return shape.words + (shape.count_word ? p_instruction[shape.count_word] * shape.words_per_count : 0);
}

// Frame-slot operands become the byte offsets the machine adds to its frame
// pointer (see frame_word), once the code is final.
void ROVozazuFunction::convert_frame_words(int *p_code, int p_size) {
	for (int ip = 0; ip < p_size;) {
		const int length = get_instruction_length(p_code + ip);
		// A line number is no operand, whatever its bits.
		if (p_code[ip] != OPCODE_LINE) {
			for (int i = ip + 1; i < ip + length && i < p_size; i++) {
				// The kind sits in the bits from ADDRESS_KIND_SHIFT up. The shift is done unsigned
				// so that a set top bit is not copied downwards.
				const unsigned kind = unsigned(p_code[i]) >> ADDRESS_KIND_SHIFT;
				if (kind == ADDR_STACK || kind == ADDR_STACK_VARIABLE) {
					p_code[i] = frame_word(p_code[i] & ADDRESS_INDEX_MASK);
				}
			}
		}
		ip += length;
	}
}

// The letter decides how the word is read: 'a' and 'v' as an address, 'o' operator, 'n' index of a
// global name, 't' type, 'f' built-in function, 'j' jump target, 'l' line. Other letters, such as
// the count's 'c', print the bare number. Words too large for their table are printed as bad or
// missing instead of being looked up.
String ROVozazuFunction::_dump_operand(char p_kind, int p_word) const {
	switch (p_kind) {
		case 'a':
		case 'v': {
			const int index = operand_index(p_word);
			switch (operand_kind(p_word)) {
				case ADDR_STACK:
				case ADDR_STACK_VARIABLE:
					return "slot " + itos(index);
				case ADDR_MEMBER:
					return "member " + itos(index);
				case ADDR_LOCAL_CONSTANT:
					return "constant " + itos(index) + (index < constant_count ? " (" + String(constant_data[index]) + ")" : String(" (missing)"));
				case ADDR_CLASS_CONSTANT:
					return "class constant " + itos(index);
				case ADDR_CLASS:
					return "class " + itos(index);
				case ADDR_GLOBAL:
					return "global " + itos(index);
				case ADDR_SELF:
					return "self";
				case ADDR_NIL:
					return "nil";
				default:
					return "bad address " + itos(p_word);
			}
		}
		case 'o':
			return p_word >= 0 && p_word < Variant::OP_MAX ? Variant::get_operator_name(Variant::Operator(p_word)) : "bad operator " + itos(p_word);
		case 'n':
			return p_word >= 0 && p_word < global_name_count ? "'" + String(global_name_data[p_word]) + "'" : "bad name " + itos(p_word);
		case 't':
			return p_word >= 0 && p_word < Variant::VARIANT_MAX ? Variant::get_type_name(Variant::Type(p_word)) : "bad type " + itos(p_word);
		case 'f':
			return p_word >= 0 && p_word < ROVozazuFunctions::FUNC_MAX ? String(ROVozazuFunctions::get_func_name(ROVozazuFunctions::Function(p_word))) : "bad function " + itos(p_word);
		case 'j':
			return "to " + itos(p_word);
		case 'l':
			return "line " + itos(p_word);
		default:
			return itos(p_word);
	}
}

String ROVozazuFunction::dump_code() const {
	String text;
	for (int ip = 0; ip < code_size;) {
		const int opcode = code_data[ip];
		// Without a known opcode the length is unknown too, so the next instruction cannot be
		// found and the listing ends here.
		if (unsigned(opcode) >= unsigned(OPCODE_MAX)) {
			text += itos(ip) + " bad opcode " + itos(opcode) + "\n";
			break;
		}
		const OpcodeShape &shape = opcode_shapes[opcode];
		const int length = get_instruction_length(code_data + ip);
		// Tested before the operands are printed. Example: at ip 8 of 10 words, a length of 3
		// exceeds the 2 words left, so the listing ends.
		if (length > code_size - ip) {
			text += itos(ip) + " " + shape.name + " cut short\n";
			break;
		}
		String line = itos(ip) + " " + shape.name;
		// Moves one word per printed letter, in step with the layout, and so ends at ip + length.
		int word = ip + 1;
		const char *separator = " ";
		for (const char *c = shape.layout; *c; c++) {
			if (*c == ']') {
				continue;
			}
			if (*c == '[') {
				// The bracketed letters, once for each counted operand.
				const char *group = c + 1;
				const char *group_end = group;
				// The bracket is sure to close: layout_fits refuses a layout that ends inside one.
				while (*group_end != ']') {
					group_end++;
				}
				// A count of 0 prints nothing and leaves the separator as it was.
				const int count = code_data[ip + shape.count_word];
				for (int i = 0; i < count; i++) {
					for (const char *g = group; g < group_end; g++) {
						line += separator + _dump_operand(*g, code_data[word++]);
						separator = ", ";
					}
				}
				// Now at the ']', which the loop's own step passes.
				c = group_end;
				continue;
			}
			line += separator + _dump_operand(*c, code_data[word++]);
			separator = ", ";
		}
		text += line + "\n";
		ip += length;
	}
	return text;
}

Variant ROVozazuFunction::get_constant(int p_idx) const {
	FAIL_INDEX_V(p_idx, constants.size(), "<errconst>");
	return constants[p_idx];
}

StringName ROVozazuFunction::get_global_name(int p_idx) const {
	FAIL_INDEX_V(p_idx, global_names.size(), "<errgname>");
	return global_names[p_idx];
}

int ROVozazuFunction::get_default_argument_addr(int p_idx) const {
	FAIL_INDEX_V(p_idx, default_arguments.size(), -1);
	return default_arguments[p_idx];
}

ROVozazuDataType ROVozazuFunction::get_argument_type(int p_idx) const {
	FAIL_INDEX_V(p_idx, argument_types.size(), ROVozazuDataType());
	return argument_types[p_idx];
}

// The last pair at or before p_ip gives the line. With pairs (0, 10), (4, 11), (9, 13), position 4
// and position 8 both give 11. A position before the first pair, or an empty table, gives
// declaration_line.
int ROVozazuFunction::get_line_at(int p_ip) const {
	// Pairs of (code position, line), in code order.
	int line = declaration_line;
	for (int i = 0; i + 1 < line_table.size(); i += 2) {
		if (line_table[i] > p_ip) {
			break;
		}
		line = line_table[i + 1];
	}
	return line;
}

namespace {
struct ScopeVariable {
	int order = 0;
	StringName name;
	int slot = 0;
	bool operator<(const ScopeVariable &p_other) const { return order < p_other.order; }
};
} // namespace

// Replays the scope markers up to p_line, keeping for each name a stack of slots. If x is declared
// in slot 3 and again in an inner scope in slot 5, the slots are {3, 5} and 5 is reported; once
// the inner x is removed, 3 is reported again. Results are appended to r_stackvars, which is not
// cleared.
void ROVozazuFunction::debug_get_stack_member_state(int p_line, List<Pair<StringName, int>> *r_stackvars) const {
	struct ScopeEntry {
		int order = 0;
		Vector<int> slots;
	};
	Map<StringName, ScopeEntry> sdmap;
	int order = 0;
	for (const List<StackDebug>::Element *E = stack_markers.front(); E; E = E->next()) {
		const StackDebug &sd = E->get();
		// Stopping here relies on markers standing in line order. Markers on p_line itself still
		// count.
		if (sd.line > p_line) {
			break;
		}
		if (sd.added) {
			Map<StringName, ScopeEntry>::Element *F = sdmap.find(sd.identifier);
			if (!F) {
				ScopeEntry entry;
				// Set at the name's first declaration and kept while it is shadowed. A name that
				// left scope and comes back gets a new, later order.
				entry.order = order++;
				entry.slots.push_back(sd.slot);
				sdmap[sd.identifier] = entry;
			} else {
				F->get().slots.push_back(sd.slot);
			}
			continue;
		}
		CONTINUE_IF(!sdmap.has(sd.identifier));
		ScopeEntry &entry = sdmap[sd.identifier];
		entry.slots.resize_shrink(entry.slots.size() - 1);
		// An entry without slots must go, as the last slot is read below without a check.
		if (entry.slots.empty()) {
			sdmap.erase(sd.identifier);
		}
	}

	// Orders are distinct, so sorting by them alone is a strict order.
	Vector<ScopeVariable> in_order;
	for (Map<StringName, ScopeEntry>::Element *E = sdmap.front(); E; E = E->next()) {
		const Vector<int> &slots = E->get().slots;
		ScopeVariable variable;
		variable.order = E->get().order;
		variable.name = E->key();
		variable.slot = slots[slots.size() - 1];
		in_order.push_back(variable);
	}
	// The map runs in the order of its keys, so the order of declaration has to be restored here.
	SortArray<ScopeVariable> sorter;
	sorter.sort(in_order.ptrw(), in_order.size());
	for (int i = 0; i < in_order.size(); i++) {
		r_stackvars->push_back(Pair<StringName, int>(in_order[i].name, in_order[i].slot));
	}
}

// Called for a line; returns whether execution stopped there, by stepping or at a breakpoint.
// Without a debugger it does nothing.
bool ROVozazuFunction::debug_line_hook(int p_line) const {
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (!debugger) {
		return false;
	}
	bool stop = false;
	if (debugger->get_lines_left() > 0) {
		// Above depth 0 the count stays, so those lines pass without using up the step. Example: 1
		// line left at depth 0 becomes 0 and stops here; at depth 1 it remains 1 and runs on.
		if (debugger->get_depth() <= 0) {
			debugger->set_lines_left(debugger->get_lines_left() - 1);
		}
		stop = debugger->get_lines_left() <= 0;
	}
	if (debugger->is_breakpoint(p_line, source_path)) {
		stop = true;
	}
	if (stop) {
		ROVozazuLanguage::get_singleton()->debug_break("Breakpoint", true);
	}
	debugger->line_poll();
	return stop;
}

void ROVozazuFunction::_script_error(int p_ip, const String &p_error) const {
	String function = String(name) + "()";
	const int line = get_line_at(p_ip);
	// Path, line and message together form the key, so the same message at another line is still
	// reported.
	if (ProjectRunWarnings::is_repeat("script error " + String(source_path) + ":" + itos(line) + " " + p_error)) {
		return;
	}
	// The temporary UTF-8 buffers live until the end of this statement, so the pointers hold for
	// the call.
	_err_print_error(function.utf8().get_data(), String(source_path).utf8().get_data(), line, p_error, ERR_HANDLER_SCRIPT);
}
