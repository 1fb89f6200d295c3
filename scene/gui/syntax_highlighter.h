#pragma once

#include "core/color.h"
#include "core/map.h"

class TextEdit;

// A colouring pass that embedding code installs in a TextEdit in place of
// the editor's own (keywords, numbers, regions). The editor does not own
// it: the embedding code keeps it alive while it is installed and removes
// it before freeing it.
class SyntaxHighlighter {
protected:
	TextEdit *text_editor = nullptr;

public:
	// One colour that applies from its column to the next entry's.
	struct ColorEntry {
		Color color;
	};

	void set_text_editor(TextEdit *p_text_editor) { text_editor = p_text_editor; }
	TextEdit *get_text_editor() const { return text_editor; }

	// Re-reads whatever the highlighter takes from the editor's theme; the
	// editor calls it when it is installed and at each theme refresh.
	virtual void _update_cache() = 0;
	// The colour changes of one existing line, by column.
	virtual Map<int, ColorEntry> _get_line_syntax_highlighting(int p_line) = 0;

	virtual ~SyntaxHighlighter() {}
};
