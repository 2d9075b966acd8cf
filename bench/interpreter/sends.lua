-- Sends to methods: the same as sends.mlx, with classes as metatables.
local Shape = {}
Shape.__index = Shape
function Shape:scale(n) return (n * 3) % 1000 end
local Polygon = setmetatable({}, Shape)
Polygon.__index = Polygon
function Polygon:twice(n) return n + n end
local square = setmetatable({}, Polygon)
local function work()
  local acc = 0
  local i = 0
  while i < 2000 do
    local j = 0
    while j < 500 do
      acc = (acc + square:twice(j) + square:scale(j)) % 10007
      j = j + 1
    end
    i = i + 1
  end
  return acc
end
print(work())
