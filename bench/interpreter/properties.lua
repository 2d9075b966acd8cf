-- Property reads and writes: the same as properties.mlx, the class property
-- found through the metatable.
local Point = {step = 7}
Point.__index = Point
local p = setmetatable({x = 0, y = 0}, Point)
local function work()
  local i = 0
  while i < 2000 do
    local j = 0
    while j < 500 do
      p.x = (p.x + p.step) % 10007
      p.y = (p.y + p.x) % 10007
      j = j + 1
    end
    i = i + 1
  end
  return p.y
end
print(work())
