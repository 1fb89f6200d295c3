-- The same cases as bench/sprites_project's main.tu, from the same options:
--   --sprites=COUNT  how many 16x16 sprites, spread over the window
--   --move=each      each sprite is an object whose update method moves it
--   --move=loop      one loop over a table of sprite records moves them all
--   --move=none      they stay where they are
--   --frames=COUNT   the frames to run; the program quits after them
-- Every frame draws every sprite with love.graphics.draw, which LOVE batches.

local DELTA = 1 / 60
local count, move, frames_left = 0, "none", 0
local image
local sprites = {}

-- A sprite with a script of its own: an object with an update method.
local Mover = {}
Mover.__index = Mover

function Mover.new(x, y)
	return setmetatable({ x = x, y = y, vx = 37.0, vy = 23.0 }, Mover)
end

-- Position plus velocity times the frame's step, wrapped into the window.
function Mover:update(dt)
	local x = self.x + self.vx * dt
	local y = self.y + self.vy * dt
	if x > 1024.0 then x = x - 1024.0 end
	if y > 768.0 then y = y - 768.0 end
	self.x, self.y = x, y
end

function love.load(args)
	for _, a in ipairs(args) do
		local value = a:match("^%-%-sprites=(%d+)$")
		if value then count = tonumber(value) end
		value = a:match("^%-%-move=(%a+)$")
		if value then move = value end
		value = a:match("^%-%-frames=(%d+)$")
		if value then frames_left = tonumber(value) end
	end
	-- The engine's default clear colour.
	love.graphics.setBackgroundColor(0.3, 0.3, 0.3)
	local data = love.image.newImageData(16, 16)
	data:mapPixel(function() return 1.0, 0.5, 0.25, 1.0 end)
	image = love.graphics.newImage(data)
	image:setFilter("linear", "linear")
	for i = 0, count - 1 do
		local x, y = (i * 37) % 1024, (i * 23) % 768
		if move == "each" then
			sprites[#sprites + 1] = Mover.new(x, y)
		else
			sprites[#sprites + 1] = { x = x, y = y }
		end
	end
end

local VX, VY = 37.0, 23.0

function love.update(dt)
	if move == "each" then
		for i = 1, #sprites do
			sprites[i]:update(dt)
		end
	elseif move == "loop" then
		for i = 1, #sprites do
			local s = sprites[i]
			local x = s.x + VX * dt
			local y = s.y + VY * dt
			if x > 1024.0 then x = x - 1024.0 end
			if y > 768.0 then y = y - 768.0 end
			s.x, s.y = x, y
		end
	end
	frames_left = frames_left - 1
	if frames_left <= 0 then
		love.event.quit()
	end
end

function love.draw()
	local draw = love.graphics.draw
	for i = 1, #sprites do
		local s = sprites[i]
		draw(image, s.x, s.y)
	end
end

-- An error ends the program with status 1 at once, rather than with LOVE's
-- error screen waiting for someone to close it.
function love.errorhandler(message)
	print(debug.traceback("Error: " .. tostring(message), 2))
	return function() return 1 end
end

-- LOVE's own loop with a fixed step, as the engine's side runs with
-- --fixed-fps 60, and without its 1 ms sleep after each frame, which the
-- engine's side does not take either.
function love.run()
	love.load(love.arg.parseGameArguments(arg), arg)
	love.timer.step()
	return function()
		love.event.pump()
		for name, a, b, c, d, e, f in love.event.poll() do
			if name == "quit" then
				return a or 0
			end
			love.handlers[name](a, b, c, d, e, f)
		end
		love.timer.step()
		love.update(DELTA)
		if love.graphics.isActive() then
			love.graphics.origin()
			love.graphics.clear(love.graphics.getBackgroundColor())
			love.draw()
			love.graphics.present()
		end
	end
end
