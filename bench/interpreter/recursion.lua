-- Recursive calls: the same as recursion.mlx.
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
local function work()
  local total = 0
  local i = 0
  while i < 60 do
    total = (total + fib(20)) % 10007
    i = i + 1
  end
  return total
end
print(work())
