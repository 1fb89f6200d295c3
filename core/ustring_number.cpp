#include "core/ustring.h"

#include "core/error_macros.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Bytes of 8-bit text become characters one for one; formatted numbers are ASCII.
static String from_ascii(const char *p_buf, int p_len) {
	String s;
	if (p_len <= 0 || s.resize(p_len + 1) != OK) {
		return s;
	}
	CharType *dst = s.ptrw();
	for (int i = 0; i < p_len; i++) {
		dst[i] = (CharType)p_buf[i];
	}
	dst[p_len] = 0;
	return s;
}

static _FORCE_INLINE_ bool _is_number_digit(CharType c) {
	return c >= '0' && c <= '9';
}

static int find_char(const String &p_str, CharType p_char) {
	const CharType *s = p_str.c_str();
	for (int i = 0; i < p_str.length(); i++) {
		if (s[i] == p_char) {
			return i;
		}
	}
	return -1;
}

/*************************************************************************/
/*  Formatting                                                           */
/*************************************************************************/

String String::num(double p_num, int p_decimals) {
	if (p_decimals < 0) {
		p_decimals = 6;
	} else if (p_decimals > 16) {
		p_decimals = 16;
	}

	// Room for the largest double in fixed point (309 integer digits), a
	// sign, the point and 16 decimals, so that no magnitude is cut short.
	char buf[512];
	int len = snprintf(buf, sizeof(buf), "%.*f", p_decimals, p_num);
	if (len < 0) {
		return String();
	}
	if (len >= (int)sizeof(buf)) {
		len = (int)sizeof(buf) - 1;
	}

	if (memchr(buf, '.', len)) {
		// The first character is never trimmed.
		while (len > 1 && buf[len - 1] == '0') {
			len--;
		}
		if (len > 1 && buf[len - 1] == '.') {
			len--;
		}
	}

	return from_ascii(buf, len);
}

String String::num_scientific(double p_num) {
	char buf[256];
	int len = snprintf(buf, sizeof(buf), "%lg", p_num);
	if (len < 0) {
		return String();
	}
	return from_ascii(buf, len < (int)sizeof(buf) ? len : (int)sizeof(buf) - 1);
}

String String::num_real(double p_num) {
	// Beyond the range of the 32-bit integer part, and for infinities and
	// NaN, the fixed-point form serves, still with a point when finite.
	if (!std::isfinite(p_num) || std::fabs(p_num) >= 2147483648.0) {
		String s = num(p_num, 6);
		if (std::isfinite(p_num) && ::find_char(s, '.') == -1) {
			s += ".0";
		}
		return s;
	}

	bool neg = p_num < 0;
	p_num = std::fabs(p_num);
	int64_t intn = (int64_t)p_num;

	String sd;
	if (p_num == (double)intn) {
		sd = ".0";
	} else {
		// Up to six digits, stopping early once the rest of the fraction
		// vanishes; the next digit rounds the last one up when above 5.
		double dec = p_num - (double)intn;
		int digit = 0;
		const int decimals = 6;
		int64_t dec_int = 0;
		int64_t dec_max = 0;

		while (true) {
			dec *= 10.0;
			dec_int = dec_int * 10 + (int64_t)dec % 10;
			dec_max = dec_max * 10 + 9;
			digit++;
			if ((dec - (double)((int64_t)dec)) < 1e-6) {
				break;
			}
			if (digit == decimals) {
				break;
			}
		}

		dec *= 10;
		int last = (int)((int64_t)dec % 10);
		if (last > 5) {
			if (dec_int == dec_max) {
				dec_int = 0;
				intn++;
			} else {
				dec_int++;
			}
		}

		char digits[8];
		for (int i = digit - 1; i >= 0; i--) {
			digits[i] = (char)('0' + dec_int % 10);
			dec_int /= 10;
		}
		sd = ".";
		sd += from_ascii(digits, digit);
	}

	String s = intn == 0 ? String("0") : num_int64(intn);
	s += sd;
	if (neg) {
		s = "-" + s;
	}
	return s;
}

// The digits of p_num in base B, written backwards from r_end; returns the
// first. The value is never negated, so the most negative one comes out
// right: each digit is the magnitude of a remainder that is negative or zero.
// A base known when compiling divides by multiplication, many times faster
// than a division by a base read at run time.
template <int B>
static CharType *_ustring_digits_backwards(int64_t p_num, CharType *r_end) {
	int64_t n = p_num;
	do {
		int mod = (int)(n % B);
		*--r_end = (CharType)('0' + (mod < 0 ? -mod : mod));
		n /= B;
	} while (n);
	return r_end;
}

String String::num_int64(int64_t p_num, int p_base, bool p_capitalize_hex) {
	FAIL_IF_V(p_base < 2, String());

	if (p_base == 10) {
		// Decimal, the common case (str() of every int): 19 digits and a
		// sign hold any 64-bit value.
		CharType digits[20];
		CharType *first = _ustring_digits_backwards<10>(p_num, digits + 20);
		if (p_num < 0) {
			*--first = '-';
		}
		String s;
		s.copy_from_unchecked(first, int(digits + 20 - first));
		return s;
	}

	bool sign = p_num < 0;
	int64_t n = p_num;
	int chars = 0;
	do {
		n /= p_base;
		chars++;
	} while (n);
	if (sign) {
		chars++;
	}

	String s;
	if (s.resize(chars + 1) != OK) {
		return String();
	}
	CharType *c = s.ptrw();
	c[chars] = 0;

	// The value is never negated, so the most negative one comes out right:
	// each digit is the magnitude of a remainder that is negative or zero.
	n = p_num;
	do {
		int mod = (int)(n % p_base);
		if (mod < 0) {
			mod = -mod;
		}
		c[--chars] = mod >= 10 ? (CharType)((p_capitalize_hex ? 'A' : 'a') + (mod - 10)) : (CharType)('0' + mod);
		n /= p_base;
	} while (n);

	if (sign) {
		c[0] = '-';
	}
	return s;
}

String String::num_uint64(uint64_t p_num, int p_base, bool p_capitalize_hex) {
	FAIL_IF_V(p_base < 2, String());

	uint64_t n = p_num;
	int chars = 0;
	do {
		n /= (uint64_t)p_base;
		chars++;
	} while (n);

	String s;
	if (s.resize(chars + 1) != OK) {
		return String();
	}
	CharType *c = s.ptrw();
	c[chars] = 0;

	n = p_num;
	do {
		int mod = (int)(n % (uint64_t)p_base);
		c[--chars] = mod >= 10 ? (CharType)((p_capitalize_hex ? 'A' : 'a') + (mod - 10)) : (CharType)('0' + mod);
		n /= (uint64_t)p_base;
	} while (n);

	return s;
}

String String::humanize_size(size_t p_size) {
	static const char *const prefix[4] = { " Bytes", " KB", " MB", " GB" };

	uint64_t bytes = p_size;
	uint64_t divisor = 1;
	int prefix_idx = 0;
	while (prefix_idx < 3 && bytes > divisor * 1024) {
		divisor *= 1024;
		prefix_idx++;
	}

	int digits = 0;
	if (prefix_idx > 0) {
		uint64_t whole = bytes / divisor;
		digits = whole < 100 ? 2 : (whole < 1024 ? 1 : 0);
	}

	return num((double)bytes / (double)divisor, digits) + prefix[prefix_idx];
}

String itos(int64_t p_val) {
	return String::num_int64(p_val);
}

String rtos(double p_val) {
	return String::num(p_val);
}

String rtoss(double p_val) {
	return String::num_scientific(p_val);
}

/*************************************************************************/
/*  Filling                                                              */
/*************************************************************************/

String String::pad_zeros(int p_digits) const {
	String s = *this;
	int end = ::find_char(s, '.');
	if (end == -1) {
		end = s.length();
	}
	if (end == 0) {
		return s;
	}

	int begin = 0;
	while (begin < end && !_is_number_digit(s[begin])) {
		begin++;
	}
	if (begin >= end) {
		return s;
	}

	int missing = p_digits - (end - begin);
	if (missing <= 0) {
		return s;
	}
	const int64_t padded_length = (int64_t)s.length() + missing;
	FAIL_IF_V_MSG(!_fits_length(padded_length), s, "Padding to " + itos(p_digits) + " digits makes a text longer than a string can hold.");

	// Zeros go in front of the first digit, after a sign or other lead.
	String padded;
	if (padded.resize((int)padded_length + 1) != OK) {
		return s;
	}
	CharType *dst = padded.ptrw();
	const CharType *src = s.c_str();
	for (int i = 0; i < begin; i++) {
		dst[i] = src[i];
	}
	for (int i = 0; i < missing; i++) {
		dst[begin + i] = '0';
	}
	for (int i = begin; i <= s.length(); i++) {
		dst[missing + i] = src[i];
	}
	return padded;
}

String String::pad_decimals(int p_digits) const {
	String s = *this;
	int c = ::find_char(s, '.');

	if (c == -1) {
		if (p_digits <= 0) {
			return s;
		}
		s += '.';
		c = s.length() - 1;
	} else if (p_digits <= 0) {
		return String(s.c_str(), c);
	}

	const int decimals = s.length() - (c + 1);
	if (decimals > p_digits) {
		return String(s.c_str(), c + p_digits + 1);
	}
	if (decimals == p_digits) {
		return s;
	}
	const int64_t padded_length = (int64_t)c + 1 + p_digits;
	FAIL_IF_V_MSG(!_fits_length(padded_length), *this, "Padding to " + itos(p_digits) + " decimals makes a text longer than a string can hold.");
	const int from = s.length();
	if (s.resize((int)padded_length + 1) != OK) {
		return *this;
	}
	CharType *dst = s.ptrw();
	for (int i = from; i < padded_length; i++) {
		dst[i] = '0';
	}
	dst[padded_length] = 0;
	return s;
}

/*************************************************************************/
/*  Parsing                                                              */
/*************************************************************************/

// Integer accumulation wraps in two's complement: unsigned arithmetic, then
// the bits taken as signed.
template <class U, class S>
static S parse_skipping(const CharType *p_str, int p_to) {
	U integer = 0;
	S sign = 1;
	for (int i = 0; i < p_to; i++) {
		CharType c = p_str[i];
		if (_is_number_digit(c)) {
			integer = integer * 10 + (U)(c - '0');
		} else if (c == '-' && integer == 0) {
			sign = -sign;
		}
	}
	return (S)(integer * (U)sign);
}

int String::to_int() const {
	if (length() == 0) {
		return 0;
	}
	int to = ::find_char(*this, '.');
	if (to == -1) {
		to = length();
	}
	return parse_skipping<uint32_t, int32_t>(c_str(), to);
}

int64_t String::to_int64() const {
	if (length() == 0) {
		return 0;
	}
	int to = ::find_char(*this, '.');
	if (to == -1) {
		to = length();
	}
	return parse_skipping<uint64_t, int64_t>(c_str(), to);
}

int String::to_int(const char *p_str, int p_len) {
	if (!p_str) {
		return 0;
	}
	int to = 0;
	if (p_len >= 0) {
		to = p_len;
	} else {
		while (p_str[to] != 0 && p_str[to] != '.') {
			to++;
		}
	}

	uint32_t integer = 0;
	int32_t sign = 1;
	for (int i = 0; i < to; i++) {
		char c = p_str[i];
		if (c >= '0' && c <= '9') {
			integer = integer * 10 + (uint32_t)(c - '0');
		} else if (c == '-') {
			if (integer != 0) {
				break;
			}
			sign = -sign;
		} else if (c != ' ') {
			break;
		}
	}
	return (int32_t)(integer * (uint32_t)sign);
}

int64_t String::to_int(const CharType *p_str, int p_len) {
	if (!p_str || p_len == 0 || !p_str[0]) {
		return 0;
	}

	uint64_t integer = 0;
	int64_t sign = 1;
	bool reading_int = false;
	const CharType *limit = p_len < 0 ? nullptr : p_str + p_len;

	for (const CharType *str = p_str; *str && str != limit; str++) {
		CharType c = *str;
		if (!reading_int) {
			if (_is_number_digit(c)) {
				reading_int = true;
				integer = (uint64_t)(c - '0');
			} else if (c == '-') {
				sign = -1;
				reading_int = true;
			} else if (c == '+') {
				reading_int = true;
			}
			// Anything else before the number is skipped.
		} else {
			if (!_is_number_digit(c)) {
				break;
			}
			integer = integer * 10 + (uint64_t)(c - '0');
		}
	}
	return (int64_t)(integer * (uint64_t)sign);
}

// Largest decimal exponent applied: the sum of the powers below.
static const int MAX_EXPONENT = 511;
static const double powers_of_10[] = {
	10.,
	100.,
	1.0e4,
	1.0e8,
	1.0e16,
	1.0e32,
	1.0e64,
	1.0e128,
	1.0e256
};

// Digits used from the mantissa, leading zeros among them.
static const int MAX_MANTISSA_DIGITS = 18;

template <class C>
double built_in_strtod(const C *p_string, C **r_end) {
	bool sign = false;
	const C *p = p_string;

	while (*p == ' ' || *p == '\t' || *p == '\n') {
		p++;
	}
	if (*p == '-') {
		sign = true;
		p++;
	} else if (*p == '+') {
		p++;
	}

	// The mantissa: digits and at most one point.
	int dec_pt = -1;
	int mant_size;
	for (mant_size = 0;; mant_size++) {
		C c = *p;
		if (!_is_number_digit(c)) {
			if ((c != '.') || (dec_pt >= 0)) {
				break;
			}
			dec_pt = mant_size;
		}
		p++;
	}

	const C *exp_start = p;
	p -= mant_size;
	int digit_count = mant_size;
	if (dec_pt < 0) {
		dec_pt = mant_size;
	} else {
		digit_count--;
	}

	double fraction;
	int frac_exp = 0;
	bool exp_sign = false;
	int exp = 0;

	if (digit_count == 0) {
		fraction = 0.0;
		p = p_string;
		goto done;
	}

	// The value is the first digits as an integer times 10^frac_exp. Leading
	// zeros count among those digits, as every reader of this notation
	// expects: twenty zeros and a 1 read as 0.
	if (digit_count > MAX_MANTISSA_DIGITS) {
		frac_exp = dec_pt - MAX_MANTISSA_DIGITS;
		digit_count = MAX_MANTISSA_DIGITS;
	} else {
		frac_exp = dec_pt - digit_count;
	}

	{
		// Two 9-digit halves keep the integer arithmetic exact.
		int frac1 = 0;
		for (; digit_count > 9; digit_count--) {
			C c = *p++;
			if (c == '.') {
				c = *p++;
			}
			frac1 = 10 * frac1 + (c - '0');
		}
		int frac2 = 0;
		for (; digit_count > 0; digit_count--) {
			C c = *p++;
			if (c == '.') {
				c = *p++;
			}
			frac2 = 10 * frac2 + (c - '0');
		}
		fraction = (1.0e9 * frac1) + frac2;
	}

	p = exp_start;
	if ((*p == 'E') || (*p == 'e')) {
		p++;
		if (*p == '-') {
			exp_sign = true;
			p++;
		} else if (*p == '+') {
			p++;
		}
		if (!_is_number_digit(*p)) {
			// No digits: the "e" is not part of the number.
			p = exp_start;
			goto scale;
		}
		// Saturate instead of wrapping: any exponent past the limit
		// ends up clamped below anyway.
		while (_is_number_digit(*p)) {
			if (exp < 100000) {
				exp = exp * 10 + (*p - '0');
			}
			p++;
		}
	}

scale:
	if (exp_sign) {
		exp = frac_exp - exp;
	} else {
		exp = frac_exp + exp;
	}

	if (exp < 0) {
		exp_sign = true;
		exp = -exp;
	} else {
		exp_sign = false;
	}

	if (exp > MAX_EXPONENT) {
		exp = MAX_EXPONENT;
		REPORT_WARNING("Exponent too high");
	}

	{
		// A zero stays zero whatever its exponent (zero times an overflowed
		// power would be NaN). A negative exponent past the double range is
		// applied in two steps, so that 100e-310 still comes out as 1e-308
		// instead of the digits divided by an infinite power.
		auto power_of_10 = [](int p_exp) {
			double power = 1.0;
			for (const double *d = powers_of_10; p_exp != 0; p_exp >>= 1, d++) {
				if (p_exp & 01) {
					power *= *d;
				}
			}
			return power;
		};
		if (fraction == 0.0) {
		} else if (!exp_sign) {
			fraction *= power_of_10(exp);
		} else if (exp > 300) {
			fraction = fraction / 1e300 / power_of_10(exp - 300);
		} else {
			fraction /= power_of_10(exp);
		}
	}

done:
	if (r_end) {
		*r_end = (C *)p;
	}

	return sign ? -fraction : fraction;
}

template double built_in_strtod<char>(const char *p_string, char **r_end);
template double built_in_strtod<CharType>(const CharType *p_string, CharType **r_end);

float String::to_float() const {
	if (empty()) {
		return 0;
	}
	return (float)built_in_strtod<CharType>(c_str());
}

double String::to_double() const {
	if (empty()) {
		return 0;
	}
	return built_in_strtod<CharType>(c_str());
}

double String::to_double(const char *p_str) {
	if (!p_str) {
		return 0;
	}
	return built_in_strtod<char>(p_str);
}

double String::to_double(const CharType *p_str, const CharType **r_end) {
	if (!p_str) {
		if (r_end) {
			*r_end = p_str;
		}
		return 0;
	}
	return built_in_strtod<CharType>(p_str, (CharType **)r_end);
}

template <class U, class S>
static S parse_hex(const String &p_str, bool p_with_prefix) {
	int len = p_str.length();
	if (len == 0 || (p_with_prefix && len < 3)) {
		return 0;
	}

	const CharType *s = p_str.c_str();
	S sign = 1;
	if (s[0] == '-') {
		sign = -1;
		s++;
	}
	if (p_with_prefix) {
		if (s[0] != '0' || s[1] != 'x') {
			return 0;
		}
		s += 2;
	}
	if (!*s) {
		return 0;
	}

	U hex = 0;
	for (; *s; s++) {
		CharType c = *s;
		if (c >= 'A' && c <= 'Z') {
			c = c - 'A' + 'a';
		}
		U n;
		if (_is_number_digit(c)) {
			n = (U)(c - '0');
		} else if (c >= 'a' && c <= 'f') {
			n = (U)(c - 'a' + 10);
		} else {
			return 0;
		}
		hex = hex * 16 + n;
	}
	return (S)(hex * (U)sign);
}

int String::hex_to_int(bool p_with_prefix) const {
	return parse_hex<uint32_t, int32_t>(*this, p_with_prefix);
}

int64_t String::hex_to_int64(bool p_with_prefix) const {
	return parse_hex<uint64_t, int64_t>(*this, p_with_prefix);
}

/*************************************************************************/
/*  Validity tests                                                       */
/*************************************************************************/

bool String::is_numeric() const {
	if (length() == 0) {
		return false;
	}
	const CharType *s = c_str();
	int i = s[0] == '-' ? 1 : 0;
	for (; i < length(); i++) {
		if (!_is_number_digit(s[i])) {
			return false;
		}
	}
	return true;
}

bool String::is_valid_integer() const {
	int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *s = c_str();
	int from = 0;
	if (len != 1 && (s[0] == '+' || s[0] == '-')) {
		from++;
	}
	for (int i = from; i < len; i++) {
		if (!_is_number_digit(s[i])) {
			return false;
		}
	}
	return true;
}

bool String::is_valid_float() const {
	int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *s = c_str();
	int from = 0;
	if (s[0] == '+' || s[0] == '-') {
		from++;
	}
	if (from >= len) {
		return false;
	}

	bool exponent_found = false;
	bool period_found = false;
	bool sign_found = false;
	bool exponent_values_found = false;
	bool numbers_found = false;

	for (int i = from; i < len; i++) {
		CharType c = s[i];
		if (_is_number_digit(c)) {
			if (exponent_found) {
				exponent_values_found = true;
			} else {
				numbers_found = true;
			}
		} else if (numbers_found && !exponent_found && c == 'e') {
			exponent_found = true;
		} else if (!period_found && !exponent_found && c == '.') {
			period_found = true;
		} else if ((c == '-' || c == '+') && exponent_found && !exponent_values_found && !sign_found) {
			sign_found = true;
		} else {
			return false;
		}
	}
	return numbers_found;
}

bool String::is_valid_hex_number(bool p_with_prefix) const {
	int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *s = c_str();
	int from = 0;
	if (len != 1 && (s[0] == '+' || s[0] == '-')) {
		from++;
	}
	if (p_with_prefix) {
		if (len < 3) {
			return false;
		}
		if (s[from] != '0' || s[from + 1] != 'x') {
			return false;
		}
		from += 2;
	}
	for (int i = from; i < len; i++) {
		CharType c = s[i];
		if (!(_is_number_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
			return false;
		}
	}
	return true;
}

bool String::is_valid_identifier() const {
	int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *s = c_str();
	if (_is_number_digit(s[0])) {
		return false;
	}
	for (int i = 0; i < len; i++) {
		CharType c = s[i];
		bool valid = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || _is_number_digit(c) || c == '_';
		if (!valid) {
			return false;
		}
	}
	return true;
}
