-- Neovim's built-in LSP client on a game of the library, copied where no
-- lib/ folder is beside it: the server must find @lib/morlix.mlx in the
-- library's own folder, so the game shows no errors.
local morlix = os.getenv('MORLIX')
local game = os.getenv('MORLIX_GAME')
local work = os.getenv('MORLIX_WORK')
local editors = os.getenv('MORLIX_EDITORS')

local ok, problem = pcall(function()
  vim.fn.writefile(vim.fn.readfile(game), work .. '/manor.mlx')
  vim.cmd('cd ' .. vim.fn.fnameescape(work))
  local published = false
  local default_publish = vim.lsp.handlers['textDocument/publishDiagnostics']
  vim.lsp.handlers['textDocument/publishDiagnostics'] = function(err, result, ctx, config)
    published = true
    return default_publish(err, result, ctx, config)
  end
  vim.opt.runtimepath:prepend(editors .. '/vim')
  vim.opt.runtimepath:prepend(editors .. '/nvim')
  vim.g.morlix_lsp_cmd = { morlix, 'lsp' }
  vim.cmd('filetype plugin on')
  vim.cmd('runtime! ftdetect/*.vim')
  vim.cmd('runtime! plugin/morlix_lsp.lua')
  vim.cmd('edit manor.mlx')
  local buf = vim.api.nvim_get_current_buf()
  if not vim.wait(10000, function() return published end, 20) then
    error('no diagnostics arrived')
  end
  local found = vim.diagnostic.get(buf, { severity = vim.diagnostic.severity.ERROR })
  assert(#found == 0, 'the game has errors: ' .. vim.inspect(found))
end)
if ok then
  io.stdout:write('library editor: ok\n')
  vim.cmd('qall!')
else
  io.stdout:write('library editor: FAILED: ' .. tostring(problem) .. '\n')
  vim.cmd('cquit 1')
end
