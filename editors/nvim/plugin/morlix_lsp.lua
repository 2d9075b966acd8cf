-- The morlix language server in Neovim's built-in client (Neovim 0.7 and
-- later): every buffer of file type "mlx" is attached to one `morlix lsp`
-- per game folder, the nearest folder above the file holding morlix.json
-- or .git, else the file's own folder.
--
-- Settings, before this file runs (in init.lua):
--   vim.g.morlix_lsp_cmd = { '/path/to/morlix', 'lsp' }  -- default { 'morlix', 'lsp' }
--   vim.g.morlix_lsp_enabled = false                     -- to turn it off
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

local function attach(buf)
  if vim.g.morlix_lsp_enabled == false then return end
  local cmd = vim.g.morlix_lsp_cmd or { 'morlix', 'lsp' }
  if vim.fn.executable(cmd[1]) ~= 1 then
    if not vim.g.morlix_lsp_warned then
      vim.g.morlix_lsp_warned = true
      vim.notify('morlix: ' .. cmd[1] .. ' is not an executable program: no language server',
                 vim.log.levels.WARN)
    end
    return
  end
  local root = root_of(vim.api.nvim_buf_get_name(buf))
  local id = clients[root]
  if not id or vim.lsp.client_is_stopped(id) then
    id = vim.lsp.start_client({
      name = 'morlix',
      cmd = cmd,
      root_dir = root,
      workspace_folders = { { uri = vim.uri_from_fname(root), name = root } },
      flags = { debounce_text_changes = 50 },
    })
    clients[root] = id
  end
  if id then vim.lsp.buf_attach_client(buf, id) end
end

vim.api.nvim_create_autocmd('FileType', {
  pattern = 'mlx',
  callback = function(args) attach(args.buf) end,
})
