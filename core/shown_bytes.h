#pragma once

#include <cstdint>

class String;

// p_bytes (a name as the system gave it, text or not) as it can be shown in
// a report: printable ASCII as it is, every other byte as \xNN, so a name
// that is not UTF-8, or that holds control characters, reads the same on
// any terminal and cannot move its cursor.
String shown_bytes(const char *p_bytes);

// p_code, one character of decoded text, appended to r_shown as it can be
// shown: printable characters (ASCII or not) as they are, line breaks and tabs
// as \n \r \t, other control characters (C0, DEL, C1) as \xNN and lone
// surrogates as \uNNNN, so a text cannot move the cursor, clear the screen or
// begin a line that reads as another report.
void append_shown_char(String &r_shown, uint32_t p_code);
