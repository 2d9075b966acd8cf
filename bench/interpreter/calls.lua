-- Calls of functions with arguments and temporaries: the same as calls.mlx.
local function mix(a, b)
  local s = a + b
  local d = a - b
  return (s * 3 + d) % 1000
end
local function work()
  local acc = 0
  local i = 0
  while i < 2000 do
    local j = 0
    while j < 500 do
      acc = mix(acc, j)
      j = j + 1
    end
    i = i + 1
  end
  return acc
end
print(work())
