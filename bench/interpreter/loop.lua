-- A loop with arithmetic: the same as loop.mlx.
local function work()
  local sum = 0
  local i = 0
  while i < 3000 do
    local j = 0
    while j < 1000 do
      sum = (sum + i * 3 + j) % 10007
      j = j + 1
    end
    i = i + 1
  end
  return sum
end
print(work())
