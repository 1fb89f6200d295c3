#pragma once

// Failure reporting and the check forms every part of the engine tests its
// preconditions with.
//
// A report names the function, source file and line of the check and carries
// a message and a kind. It goes first to the platform's error printer and then,
// under the global lock, to every registered error handler (newest first).
// The message texts below are the engine's own; tools and tests match them.

#include "core/typedefs.h"

#include <atomic>
#include <type_traits>

class String;

// The kind of a report; the same values as the loggers' error type.
enum ErrorHandlerType {
	ERR_HANDLER_ERROR,
	ERR_HANDLER_WARNING,
	ERR_HANDLER_SCRIPT,
	ERR_HANDLER_SHADER,
};

typedef void (*ErrorHandlerFunc)(void *p_user_data, const char *p_function, const char *p_file, int p_line, const char *p_message, const char *p_explanation, ErrorHandlerType p_type);

// A node of the error handler list. The caller owns it and keeps it alive
// until it is removed again.
struct ErrorHandlerList {
	ErrorHandlerFunc function = nullptr;
	void *user_data = nullptr;
	ErrorHandlerList *next = nullptr;
};

void add_error_handler(ErrorHandlerList *p_handler);
void remove_error_handler(ErrorHandlerList *p_handler);

// Set when an explanation (the platform's last-error text) waits to be
// attached to the next report. Every passed check clears it; atomic, since
// checks pass and reports are made on every thread.
extern std::atomic<bool> _err_error_exists;

// _ERR_PASSED as a function, for the expression forms.
inline void _err_clear_passed() {
	if (unlikely(_err_error_exists)) {
		_err_error_exists = false;
	}
}

// Stores the explanation for the next report; set _err_error_exists after it.
void _err_set_last_error(const char *p_error);
void _err_clear_last_error();

void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, ErrorHandlerType p_type = ERR_HANDLER_ERROR);
void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, ErrorHandlerType p_type = ERR_HANDLER_ERROR);

// Reports "Index <expr>=<index> out of size (<expr>=<size>)", with "FATAL: "
// in front when p_fatal is set. It does not stop the program itself.
void _err_print_index_error(const char *p_function, const char *p_file, int p_line, int64_t p_index, int64_t p_size, const char *p_index_str, const char *p_size_str, bool p_fatal = false);

// An index as the report shows it. An enum is shown as the 32-bit int it
// holds, so that an unsigned enum given -1 reads -1, as the caller gave it.
template <class T>
inline int64_t _err_index_value(T p_index) {
	if constexpr (std::is_enum<T>::value) {
		return int64_t(int32_t(uint32_t(std::underlying_type_t<T>(p_index))));
	} else {
		return int64_t(p_index);
	}
}

// Stops the process at once: no unwinding, no clean-up, no further output.
#define GENERATE_TRAP() __builtin_trap()

#define FUNCTION_STR __func__

// What every passed check does. The flag is written only when set, so that
// checks on hot paths in many threads do not all store to one shared line.
#define _ERR_PASSED()                         \
	do {                                      \
		if (unlikely(_err_error_exists)) {    \
			_err_error_exists = false;        \
		}                                     \
	} while (0)

// Both sides are compared in their own types, then widened to 64 bits for the report.
#define _ERR_INDEX_OUT(m_index, m_size) ((m_index) < 0 || (m_index) >= (m_size))

#define FAIL_INDEX(m_index, m_size)                                                                                     \
	do {                                                                                                                \
		if (unlikely(_ERR_INDEX_OUT(m_index, m_size))) {                                                                \
			_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, _err_index_value(m_index), m_size, _MKSTR(m_index), _MKSTR(m_size)); \
			return;                                                                                                     \
		}                                                                                                               \
		_ERR_PASSED();                                                                                         \
	} while (0)

#define FAIL_INDEX_V(m_index, m_size, m_retval)                                                                         \
	do {                                                                                                                \
		if (unlikely(_ERR_INDEX_OUT(m_index, m_size))) {                                                                \
			_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, _err_index_value(m_index), m_size, _MKSTR(m_index), _MKSTR(m_size)); \
			return m_retval;                                                                                            \
		}                                                                                                               \
		_ERR_PASSED();                                                                                         \
	} while (0)

#define FATAL_INDEX(m_index, m_size)                                                                                          \
	do {                                                                                                                      \
		if (unlikely(_ERR_INDEX_OUT(m_index, m_size))) {                                                                      \
			_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, _err_index_value(m_index), m_size, _MKSTR(m_index), _MKSTR(m_size), true); \
			GENERATE_TRAP();                                                                                                  \
		}                                                                                                                     \
		_ERR_PASSED();                                                                                               \
	} while (0)

#define FAIL_NULL(m_param)                                                                                         \
	do {                                                                                                           \
		if (unlikely(!(m_param))) {                                                                                \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter ' " _MKSTR(m_param) " ' is null."); \
			return;                                                                                                \
		}                                                                                                          \
		_ERR_PASSED();                                                                                    \
	} while (0)

#define FAIL_NULL_V(m_param, m_retval)                                                                             \
	do {                                                                                                           \
		if (unlikely(!(m_param))) {                                                                                \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter ' " _MKSTR(m_param) " ' is null."); \
			return m_retval;                                                                                       \
		}                                                                                                          \
		_ERR_PASSED();                                                                                    \
	} while (0)

// The texts of failed condition checks, derived from the condition as
// written. Macros in it are expanded, so a named limit shows its value and a
// text never needs retyping beside its check.
#define _ERR_CONDITION_TEXT(m_cond) "Condition ' " _MKSTR(m_cond) " ' is true."
#define _ERR_CONDITION_V_TEXT(m_cond, m_retval) "Condition ' " _MKSTR(m_cond) " ' is true. returned: " _MKSTR(m_retval)

#define FAIL_IF(m_cond)                                                                 \
	do {                                                                                \
		if (unlikely(m_cond)) {                                                         \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, _ERR_CONDITION_TEXT(m_cond)); \
			return;                                                                     \
		}                                                                               \
		_ERR_PASSED();                                                                  \
	} while (0)

#define FAIL_IF_V(m_cond, m_retval)                                                                 \
	do {                                                                                            \
		if (unlikely(m_cond)) {                                                                     \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, _ERR_CONDITION_V_TEXT(m_cond, m_retval)); \
			return m_retval;                                                                        \
		}                                                                                           \
		_ERR_PASSED();                                                                              \
	} while (0)

// An expression: reports like FAIL_IF when m_cond holds and gives its value,
// for a check whose recovery is the caller's own:
//     if (REPORT_IF(action_level > 0)) { ...; return; }
// The _AT form names the function and file the report gives.
#define _REPORT_IF_AT(m_function, m_file, m_cond) \
	(unlikely(m_cond) ? (_err_print_error(m_function, m_file, __LINE__, _ERR_CONDITION_TEXT(m_cond)), true) : (_err_clear_passed(), false))
#define REPORT_IF(m_cond) _REPORT_IF_AT(FUNCTION_STR, __FILE__, m_cond)

// Inside a loop: skips to the next round.
#define CONTINUE_IF(m_cond)                                                                                                    \
	if (unlikely(m_cond)) {                                                                                                    \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition ' " _MKSTR(m_cond) " ' is true. Continuing..:"); \
		continue;                                                                                                              \
	} else                                                                                                                     \
		_ERR_PASSED()

// Inside a loop: leaves it.
#define BREAK_IF(m_cond)                                                                                                     \
	if (unlikely(m_cond)) {                                                                                                  \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition ' " _MKSTR(m_cond) " ' is true. Breaking..:"); \
		break;                                                                                                               \
	} else                                                                                                                   \
		_ERR_PASSED()

#define FATAL_IF(m_cond)                                                                                                \
	do {                                                                                                                \
		if (unlikely(m_cond)) {                                                                                         \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "FATAL: Condition ' " _MKSTR(m_cond) " ' is true."); \
			GENERATE_TRAP();                                                                                            \
		}                                                                                                               \
		_ERR_PASSED();                                                                                         \
	} while (0)

#define FAIL_NOW()                                                                     \
	do {                                                                               \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/Function Failed."); \
		return;                                                                        \
	} while (0)

#define _ERR_FAILED_V_TEXT(m_retval) "Method/Function Failed, returning: " _MKSTR(m_retval)

#define FAIL_NOW_V(m_retval)                                                             \
	do {                                                                                 \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, _ERR_FAILED_V_TEXT(m_retval)); \
		return m_retval;                                                                 \
	} while (0)

// The same forms with the cause after the check's own text, for failures
// a user must act on (which path, which file, which text): the check's text
// stays as tools and tests know it. The cause is a String expression, built
// only when the check fails; the caller includes core/ustring.h.
#define FAIL_IF_MSG(m_cond, m_msg)                                                                                   \
	do {                                                                                                             \
		if (unlikely(m_cond)) {                                                                                      \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, String(_ERR_CONDITION_TEXT(m_cond)) + " " + (m_msg)); \
			return;                                                                                                  \
		}                                                                                                            \
		_ERR_PASSED();                                                                                               \
	} while (0)

#define FAIL_IF_V_MSG(m_cond, m_retval, m_msg)                                                                                         \
	do {                                                                                                                               \
		if (unlikely(m_cond)) {                                                                                                        \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, String(_ERR_CONDITION_V_TEXT(m_cond, m_retval)) + " " + (m_msg)); \
			return m_retval;                                                                                                           \
		}                                                                                                                              \
		_ERR_PASSED();                                                                                                                 \
	} while (0)

#define FAIL_NOW_V_MSG(m_retval, m_msg)                                                                          \
	do {                                                                                                         \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, String(_ERR_FAILED_V_TEXT(m_retval)) + " " + (m_msg)); \
		return m_retval;                                                                                         \
	} while (0)

#define FATAL_NOW()                                                                           \
	do {                                                                                      \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "FATAL: Method/Function Failed."); \
		GENERATE_TRAP();                                                                      \
	} while (0)

// The text is a C string or a String (sent as UTF-8).
#define REPORT_ERROR(m_text)                                          \
	do {                                                              \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, m_text); \
		_ERR_PASSED();                                       \
	} while (0)

#define REPORT_WARNING(m_text)                                                             \
	do {                                                                                   \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, m_text, ERR_HANDLER_WARNING); \
		_ERR_PASSED();                                                            \
	} while (0)

// Once per place of use. The flag is not guarded: two threads arriving
// together may both report, which is harmless.
#define REPORT_ERROR_ONCE(m_text)                                           \
	do {                                                                    \
		static bool first_print = true;                                     \
		if (first_print) {                                                  \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, m_text); \
			_err_error_exists = false;                                      \
			first_print = false;                                            \
		}                                                                   \
	} while (0)

#define WARN_DEPRECATED_ONCE()                                                                                                                                  \
	do {                                                                                                                                                        \
		static bool warning_shown = false;                                                                                                                      \
		if (unlikely(!warning_shown)) {                                                                                                                         \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "This method has been deprecated and will be removed in the future", ERR_HANDLER_WARNING); \
			_err_error_exists = false;                                                                                                                          \
			warning_shown = true;                                                                                                                               \
		}                                                                                                                                                       \
	} while (0)
