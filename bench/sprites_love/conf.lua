-- The peer of bench/sprites_project: the same 1024x768 window, vsync off,
-- nothing but graphics (no audio, no physics, no joysticks).
function love.conf(t)
	t.identity = "tandu-bench-sprites"
	t.window.title = "Sprites"
	t.window.width = 1024
	t.window.height = 768
	t.window.vsync = 0
	t.modules.audio = false
	t.modules.sound = false
	t.modules.physics = false
	t.modules.joystick = false
	t.modules.touch = false
	t.modules.video = false
end
