#pragma once

// The default theme's built-in pictures, PNG files compiled into the
// executable (default_theme_images.gen.cpp, drawn by
// tools/default-theme/generate). The theme builder refers to a picture by the
// address of its entry, which is also the key of its texture cache.

#include <cstdint>

struct EmbeddedPNG {
	const uint8_t *bytes;
	uint32_t size;
};

struct EmbeddedPNGEntry {
	const char *name;
	const EmbeddedPNG *png;
};

// As many as the theme's items name.
static const int DEFAULT_THEME_IMAGE_COUNT = 100;

// Every picture with its name, in the order of the names.
extern const EmbeddedPNGEntry default_theme_images[DEFAULT_THEME_IMAGE_COUNT];

extern const EmbeddedPNG arrow_down_png;
extern const EmbeddedPNG arrow_right_png;
extern const EmbeddedPNG button_disabled_png;
extern const EmbeddedPNG button_focus_png;
extern const EmbeddedPNG button_hover_png;
extern const EmbeddedPNG button_normal_png;
extern const EmbeddedPNG button_pressed_png;
extern const EmbeddedPNG checked_png;
extern const EmbeddedPNG close_png;
extern const EmbeddedPNG close_hl_png;
extern const EmbeddedPNG color_picker_hue_png;
extern const EmbeddedPNG color_picker_sample_png;
extern const EmbeddedPNG dropdown_png;
extern const EmbeddedPNG error_icon_png;
extern const EmbeddedPNG focus_png;
extern const EmbeddedPNG full_panel_bg_png;
extern const EmbeddedPNG graph_node_png;
extern const EmbeddedPNG graph_node_breakpoint_png;
extern const EmbeddedPNG graph_node_close_png;
extern const EmbeddedPNG graph_node_comment_png;
extern const EmbeddedPNG graph_node_comment_focus_png;
extern const EmbeddedPNG graph_node_default_png;
extern const EmbeddedPNG graph_node_default_focus_png;
extern const EmbeddedPNG graph_node_position_png;
extern const EmbeddedPNG graph_node_selected_png;
extern const EmbeddedPNG graph_port_png;
extern const EmbeddedPNG hseparator_png;
extern const EmbeddedPNG hslider_bg_png;
extern const EmbeddedPNG hslider_grabber_png;
extern const EmbeddedPNG hslider_grabber_disabled_png;
extern const EmbeddedPNG hslider_grabber_hl_png;
extern const EmbeddedPNG hslider_tick_png;
extern const EmbeddedPNG hsplit_bg_png;
extern const EmbeddedPNG hsplitter_png;
extern const EmbeddedPNG icon_add_png;
extern const EmbeddedPNG icon_close_png;
extern const EmbeddedPNG icon_color_pick_png;
extern const EmbeddedPNG icon_folder_png;
extern const EmbeddedPNG icon_parent_folder_png;
extern const EmbeddedPNG icon_reload_png;
extern const EmbeddedPNG icon_snap_grid_png;
extern const EmbeddedPNG icon_zoom_less_png;
extern const EmbeddedPNG icon_zoom_more_png;
extern const EmbeddedPNG icon_zoom_reset_png;
extern const EmbeddedPNG line_edit_png;
extern const EmbeddedPNG line_edit_clear_png;
extern const EmbeddedPNG line_edit_disabled_png;
extern const EmbeddedPNG logo_png;
extern const EmbeddedPNG mini_checkerboard_png;
extern const EmbeddedPNG option_arrow_png;
extern const EmbeddedPNG option_button_disabled_png;
extern const EmbeddedPNG option_button_hover_png;
extern const EmbeddedPNG option_button_normal_png;
extern const EmbeddedPNG option_button_pressed_png;
extern const EmbeddedPNG panel_bg_png;
extern const EmbeddedPNG popup_bg_png;
extern const EmbeddedPNG popup_bg_disabled_png;
extern const EmbeddedPNG popup_window_png;
extern const EmbeddedPNG progress_bar_png;
extern const EmbeddedPNG progress_fill_png;
extern const EmbeddedPNG radio_checked_png;
extern const EmbeddedPNG radio_unchecked_png;
extern const EmbeddedPNG scroll_bg_png;
extern const EmbeddedPNG scroll_button_left_png;
extern const EmbeddedPNG scroll_button_left_hl_png;
extern const EmbeddedPNG scroll_button_right_png;
extern const EmbeddedPNG scroll_button_right_hl_png;
extern const EmbeddedPNG scroll_grabber_png;
extern const EmbeddedPNG scroll_grabber_hl_png;
extern const EmbeddedPNG scroll_grabber_pressed_png;
extern const EmbeddedPNG selection_png;
extern const EmbeddedPNG selection_oof_png;
extern const EmbeddedPNG spinbox_updown_png;
extern const EmbeddedPNG submenu_png;
extern const EmbeddedPNG tab_png;
extern const EmbeddedPNG tab_behind_png;
extern const EmbeddedPNG tab_close_png;
extern const EmbeddedPNG tab_container_bg_png;
extern const EmbeddedPNG tab_current_png;
extern const EmbeddedPNG tab_disabled_png;
extern const EmbeddedPNG tab_menu_png;
extern const EmbeddedPNG tab_menu_hl_png;
extern const EmbeddedPNG toggle_off_png;
extern const EmbeddedPNG toggle_on_png;
extern const EmbeddedPNG tooltip_bg_png;
extern const EmbeddedPNG tree_bg_png;
extern const EmbeddedPNG tree_bg_disabled_png;
extern const EmbeddedPNG tree_title_png;
extern const EmbeddedPNG tree_title_pressed_png;
extern const EmbeddedPNG unchecked_png;
extern const EmbeddedPNG updown_png;
extern const EmbeddedPNG vseparator_png;
extern const EmbeddedPNG vslider_bg_png;
extern const EmbeddedPNG vslider_grabber_png;
extern const EmbeddedPNG vslider_grabber_disabled_png;
extern const EmbeddedPNG vslider_grabber_hl_png;
extern const EmbeddedPNG vslider_tick_png;
extern const EmbeddedPNG vsplit_bg_png;
extern const EmbeddedPNG vsplitter_png;
extern const EmbeddedPNG window_resizer_png;
