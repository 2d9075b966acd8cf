-- The morlix language server in Neovim's built-in client (Neovim 0.7 and
-- later): every buffer of file type "mlx" is attached to one `morlix lsp`
-- per game folder, the nearest folder above the file holding morlix.json
-- or .git, else the file's own folder.
--
-- Settings, before this file runs (in init.lua):
--   vim.g.morlix_lsp_cmd = { '/path/to/morlix', 'lsp' }  -- default { 'morlix', 'lsp' }
--   vim.g.morlix_lsp_enabled = false                     -- to turn it off
--   vim.g.morlix_lsp_mappings = false                    -- to keep Vim's own gd, K, ...
--   vim.g.morlix_lsp_on_attach = function(client, buf) ... end  -- yours, after ours
--
-- In an attached buffer: omnifunc (<C-x><C-o>) and formatexpr (gq) go to the
-- server, and unless turned off, buffer-local mappings: gd definition, K
-- hover, gr references, gs signature help, <leader>rn rename, <leader>ca
-- code action, <leader>f format, [d and ]d the previous and next diagnostic.
-- :MorlixInfo says which program runs, for which folders, and whether it
-- was found.
if vim.g.loaded_morlix_lsp then return end
vim.g.loaded_morlix_lsp = true

local clients = {} -- by root folder

local function root_of(file)
  local dir = vim.fn.fnamemodify(file, ':p:h')
  local found = vim.fn.findfile('morlix.json', dir .. ';')
  if found ~= '' then return vim.fn.fnamemodify(found, ':p:h') end
  local git = vim.fn.finddir('.git', dir .. ';')
  if git ~= '' then return vim.fn.fnamemodify(git, ':p:h:h') end
  return dir
end

local missing -- the program that was not found, if one was not

local mappings = {
  { 'gd', function() vim.lsp.buf.definition() end, 'go to definition' },
  { 'K', function() vim.lsp.buf.hover() end, 'hover' },
  { 'gr', function() vim.lsp.buf.references() end, 'references' },
  { 'gs', function() vim.lsp.buf.signature_help() end, 'signature help' },
  { '<leader>rn', function() vim.lsp.buf.rename() end, 'rename' },
  { '<leader>ca', function() vim.lsp.buf.code_action() end, 'code action' },
  { '<leader>f', function()
      if vim.lsp.buf.format then vim.lsp.buf.format({ async = true }) else vim.lsp.buf.formatting() end
    end, 'format' },
  { '[d', function() vim.diagnostic.goto_prev() end, 'previous diagnostic' },
  { ']d', function() vim.diagnostic.goto_next() end, 'next diagnostic' },
}

local function on_attach(client, buf)
  vim.api.nvim_buf_set_option(buf, 'omnifunc', 'v:lua.vim.lsp.omnifunc')
  vim.api.nvim_buf_set_option(buf, 'formatexpr', 'v:lua.vim.lsp.formatexpr()')
  if vim.g.morlix_lsp_mappings ~= false then
    for _, map in ipairs(mappings) do
      vim.keymap.set('n', map[1], map[2], { buffer = buf, silent = true, desc = 'morlix: ' .. map[3] })
    end
  end
  if type(vim.g.morlix_lsp_on_attach) == 'function' then vim.g.morlix_lsp_on_attach(client, buf) end
end

local function attach(buf)
  if vim.g.morlix_lsp_enabled == false then return end
  local cmd = vim.g.morlix_lsp_cmd or { 'morlix', 'lsp' }
  if vim.fn.executable(cmd[1]) ~= 1 then
    missing = cmd[1]
    if not vim.g.morlix_lsp_warned then
      vim.g.morlix_lsp_warned = true
      vim.notify('morlix: ' .. cmd[1] .. ' is not an executable program: no language server ' ..
                 '(put morlix on the PATH or set vim.g.morlix_lsp_cmd; :MorlixInfo)',
                 vim.log.levels.WARN)
    end
    return
  end
  missing = nil
  local root = root_of(vim.api.nvim_buf_get_name(buf))
  local id = clients[root]
  if not id or vim.lsp.client_is_stopped(id) then
    id = vim.lsp.start_client({
      name = 'morlix',
      cmd = cmd,
      root_dir = root,
      workspace_folders = { { uri = vim.uri_from_fname(root), name = root } },
      flags = { debounce_text_changes = 50 },
      on_attach = on_attach,
    })
    clients[root] = id
  end
  if id then vim.lsp.buf_attach_client(buf, id) end
end

vim.api.nvim_create_autocmd('FileType', {
  pattern = 'mlx',
  callback = function(args) attach(args.buf) end,
})

vim.api.nvim_create_user_command('MorlixInfo', function()
  local cmd = vim.g.morlix_lsp_cmd or { 'morlix', 'lsp' }
  local lines = { 'morlix language server: ' .. table.concat(cmd, ' ') }
  if vim.g.morlix_lsp_enabled == false then
    table.insert(lines, '  turned off (vim.g.morlix_lsp_enabled = false)')
  elseif vim.fn.executable(cmd[1]) ~= 1 then
    table.insert(lines, '  not found: ' .. cmd[1] .. ' is not an executable program')
  else
    table.insert(lines, '  program: ' .. vim.fn.exepath(cmd[1]))
  end
  if missing then table.insert(lines, '  (not found when a buffer was opened: ' .. missing .. ')') end
  local current = vim.api.nvim_get_current_buf()
  for root, id in pairs(clients) do
    local client = vim.lsp.get_client_by_id(id)
    local state = client and not client.is_stopped() and 'running' or 'stopped'
    local here = vim.lsp.buf_is_attached(current, id) and ', this buffer' or ''
    table.insert(lines, string.format('  client %d for %s: %s%s', id, root, state, here))
  end
  if next(clients) == nil then table.insert(lines, '  no client started yet') end
  table.insert(lines, '  mappings: ' .. (vim.g.morlix_lsp_mappings == false and 'off' or 'on'))
  vim.api.nvim_echo({ { table.concat(lines, '\n') } }, false, {})
end, { desc = 'morlix: the language server in this session' })
