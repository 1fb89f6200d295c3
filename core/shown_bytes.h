#pragma once

class String;

// p_bytes (a name as the system gave it, text or not) as it can be shown in
// a report: printable ASCII as it is, every other byte as \xNN, so a name
// that is not UTF-8, or that holds control characters, reads the same on
// any terminal and cannot move its cursor.
String shown_bytes(const char *p_bytes);
