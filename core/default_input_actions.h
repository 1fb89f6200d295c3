#pragma once

// Defines the settings "input/ui_accept" to "input/ui_end" that hold the
// interface actions of a project that does not change them; the settings
// store calls this while it is constructed.
void define_default_input_actions();
