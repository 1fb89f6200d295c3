#include "bench_schedule.h"

#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace {

// The last part of a case's own name that is one of these says its side; the
// library appends the case's arguments and markers ("10000",
// "iterations:12", "real_time") after it.
struct Side {
	const char *name;
	bool first;
};

const Side SIDES[] = {
	{ "engine", true },
	{ "path_a", true },
	{ "peer", false },
	{ "floor", false },
	{ "reference", false },
	{ "path_b", false },
};

// The marker the library appends to a case that sets its own repetitions.
const char REPEATS_MARKER[] = "repeats:";

const Side *find_side(const std::string &p_part) {
	for (const Side &side : SIDES) {
		if (p_part == side.name) {
			return &side;
		}
	}
	return nullptr;
}

struct CaseName {
	// The name before its side; empty for a case without a side.
	std::string base;
	std::string side;
	bool first_side = false;
	bool fixed_repetitions = false;
};

CaseName parse_case_name(const std::string &p_name) {
	std::vector<std::string> parts;
	size_t start = 0;
	while (true) {
		size_t slash = p_name.find('/', start);
		parts.push_back(p_name.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
		if (slash == std::string::npos) {
			break;
		}
		start = slash + 1;
	}
	CaseName out;
	for (const std::string &part : parts) {
		if (part.compare(0, strlen(REPEATS_MARKER), REPEATS_MARKER) == 0) {
			out.fixed_repetitions = true;
		}
	}
	// Part 0 is never a side: a side needs a name before it.
	for (size_t i = parts.size() - 1; i >= 1; i--) {
		const Side *side = find_side(parts[i]);
		if (side) {
			out.side = parts[i];
			out.first_side = side->first;
			size_t length = 0;
			for (size_t j = 0; j < i; j++) {
				length += parts[j].size() + 1;
			}
			out.base = p_name.substr(0, length - 1);
			break;
		}
	}
	return out;
}

// The cases of one pair, or a case without a side on its own.
struct Unit {
	bool paired = false;
	// Any case that sets its own repetitions, or a name listed more than once
	// (a filter runs every case of a name at once).
	bool fixed = false;
	bool picked = false;
	// The side names, the first sides before the others, each in the order
	// first listed; the distinct case names of each side, in the list's order.
	std::vector<std::string> sides;
	std::map<std::string, std::vector<std::string>> names;
	std::vector<std::string> all_names;
};

} // namespace

std::vector<BenchCall> schedule_bench_calls(const std::vector<std::string> &p_all, const std::vector<std::string> &p_picked, int p_rounds) {
	std::set<std::string> picked(p_picked.begin(), p_picked.end());
	// Keyed apart: a case without a side by its whole name, a pair by the
	// name before the side, so that "x" alone and "x/engine" stay two.
	typedef std::pair<bool, std::string> UnitKey;
	std::map<UnitKey, Unit> units;
	std::vector<UnitKey> order;
	std::set<std::string> seen;
	for (const std::string &name : p_all) {
		CaseName parsed = parse_case_name(name);
		UnitKey key(!parsed.side.empty(), parsed.side.empty() ? name : parsed.base);
		auto found = units.find(key);
		if (found == units.end()) {
			order.push_back(key);
			found = units.emplace(key, Unit()).first;
		}
		Unit &unit = found->second;
		unit.picked = unit.picked || picked.count(name) > 0;
		unit.fixed = unit.fixed || parsed.fixed_repetitions;
		if (!seen.insert(name).second) {
			unit.fixed = true;
			continue;
		}
		std::vector<std::string> &side_names = unit.names[parsed.side];
		if (side_names.empty()) {
			// First sides go before every other side, in the order seen.
			size_t at = unit.sides.size();
			if (parsed.first_side) {
				at = 0;
				while (at < unit.sides.size() && find_side(unit.sides[at])->first) {
					at++;
				}
			}
			unit.sides.insert(unit.sides.begin() + at, parsed.side);
		}
		side_names.push_back(name);
		unit.all_names.push_back(name);
	}

	std::vector<BenchCall> calls;
	auto add_call = [&calls](const std::vector<std::string> &p_names, int p_round) {
		BenchCall call;
		call.names = p_names;
		call.round = p_round;
		calls.push_back(call);
	};
	for (const UnitKey &key : order) {
		Unit &unit = units[key];
		if (!unit.picked) {
			continue;
		}
		bool has_first = false;
		bool has_second = false;
		for (const std::string &side : unit.sides) {
			const Side *found = find_side(side);
			has_first = has_first || (found && found->first);
			has_second = has_second || (found && !found->first);
		}
		if (!has_first || !has_second) {
			// Nothing to measure it against: only what the filter picked.
			for (const std::string &name : unit.all_names) {
				if (picked.count(name) == 0) {
					continue;
				}
				if (unit.fixed) {
					add_call({ name }, BenchCall::ROUND_PER_RUN);
					continue;
				}
				for (int round = 0; round < p_rounds; round++) {
					add_call({ name }, round);
				}
			}
			continue;
		}
		if (unit.fixed) {
			add_call(unit.all_names, BenchCall::ROUND_PER_RUN);
			continue;
		}
		// With as many cases on each side (one per argument), each argument's
		// sides run beside each other; otherwise side by side whole.
		size_t per_side = unit.names[unit.sides[0]].size();
		bool same_counts = true;
		for (const std::string &side : unit.sides) {
			same_counts = same_counts && unit.names[side].size() == per_side;
		}
		for (int round = 0; round < p_rounds; round++) {
			if (!same_counts) {
				for (const std::string &side : unit.sides) {
					add_call(unit.names[side], round);
				}
				continue;
			}
			for (size_t i = 0; i < per_side; i++) {
				for (const std::string &side : unit.sides) {
					add_call({ unit.names[side][i] }, round);
				}
			}
		}
	}
	return calls;
}

std::string bench_names_filter(const std::vector<std::string> &p_names) {
	// The characters special to an extended regular expression; the others
	// (a slash, a colon, a space) stand for themselves.
	static const char SPECIAL[] = ".[]()*+?{}|^$\\";
	std::string out = "^(";
	for (size_t i = 0; i < p_names.size(); i++) {
		if (i > 0) {
			out += '|';
		}
		for (char c : p_names[i]) {
			if (c != '\0' && strchr(SPECIAL, c) != nullptr) {
				out += '\\';
			}
			out += c;
		}
	}
	out += ")$";
	return out;
}
