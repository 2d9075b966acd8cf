-- A session in Neovim's built-in LSP client on the tour game (tests/fixtures/tour.mlx), split so
-- that its classes live in an include file:
--   open the main file: diagnostics arrive, and there are no errors;
--   misspell a statement keyword ("(actoin look"): one error, at that word;
--   fix it: the error goes;
--   go to the definition of a class from the main file: the include file
--   opens at the class's statement;
--   complete a property name in code;
--   hover a built-in: the language guide's text;
--   find the references of a class: in both files;
--   rename a variable: its uses change, the strings do not;
--   the plugin's mappings, omnifunc and :MorlixInfo are there;
--   hover the noun "north" of (noun north): a word, not the property north;
--   a stray ")" leaves the outline and hover as they were;
--   formatting leaves the Vim-indented game as it is, and re-indents a
--   statement whose indentation was taken away.
local morlix = os.getenv('MORLIX')
local example = os.getenv('MORLIX_EXAMPLE')
local work = os.getenv('MORLIX_WORK')

local function fail(message)
  io.stdout:write('session: FAILED: ' .. message .. '\n')
  vim.cmd('cquit 1')
end

local function check(condition, message)
  if not condition then fail(message) end
  return condition
end

local ok, problem = pcall(function()
  -- The example, its classes moved into classes.mlx.
  local source = table.concat(vim.fn.readfile(example), '\n') .. '\n'
  local first = source:find('\n; ---- the classes', 1, true)
  local last = source:find('\n; ---- the world', 1, true)
  assert(first and last, 'tests/fixtures/tour.mlx no longer has its classes section')
  local classes = source:sub(first + 1, last)
  local main = source:sub(1, first) .. '@classes.mlx\n' .. source:sub(last + 1)
  vim.fn.writefile(vim.split(classes, '\n', true), work .. '/classes.mlx')
  vim.fn.writefile(vim.split(main, '\n', true), work .. '/lighthouse.mlx')
  vim.cmd('cd ' .. vim.fn.fnameescape(work))

  local published = {}
  local default_publish = vim.lsp.handlers['textDocument/publishDiagnostics']
  vim.lsp.handlers['textDocument/publishDiagnostics'] = function(err, result, ctx, config)
    published[result.uri] = (published[result.uri] or 0) + 1
    return default_publish(err, result, ctx, config)
  end

  -- The editor set up as editors/README.md says: the Vim files for the file
  -- type, the Neovim plugin for the client; a project file names the game.
  vim.fn.writefile({ '{ "main": "lighthouse.mlx" }' }, work .. '/morlix.json')
  local editors = vim.fn.fnamemodify(example, ':p:h:h:h') .. '/editors'
  vim.opt.runtimepath:prepend(editors .. '/vim')
  vim.opt.runtimepath:prepend(editors .. '/nvim')
  vim.g.morlix_lsp_cmd = { morlix, 'lsp' }
  -- (init.lua would do this before the start-up sources them.)
  vim.cmd('filetype plugin on')
  vim.cmd('runtime! ftdetect/*.vim')
  vim.cmd('runtime! plugin/morlix_lsp.lua')

  vim.cmd('edit lighthouse.mlx')
  local main_buf = vim.api.nvim_get_current_buf()
  local main_uri = vim.uri_from_bufnr(main_buf)
  check(vim.bo.filetype == 'mlx', 'the file type is "' .. vim.bo.filetype .. '"')
  local client_id
  vim.wait(5000, function()
    for _, client in pairs(vim.lsp.buf_get_clients(main_buf)) do client_id = client.id end
    return client_id ~= nil
  end, 20)
  assert(client_id, 'the plugin attached no client')

  -- What the plugin set up in the buffer.
  check(vim.fn.maparg('gd', 'n') ~= '' and vim.fn.maparg('K', 'n') ~= '', 'no gd and K mappings')
  check(vim.bo[main_buf].omnifunc == 'v:lua.vim.lsp.omnifunc', 'omnifunc: ' .. vim.bo[main_buf].omnifunc)
  local info = vim.api.nvim_exec('MorlixInfo', true)
  check(info:find('running, this buffer', 1, true), ':MorlixInfo says ' .. info)

  local function errors(buf)
    return vim.diagnostic.get(buf, { severity = vim.diagnostic.severity.ERROR })
  end
  local function wait(what, condition)
    if not vim.wait(10000, condition, 20) then error('timed out waiting for ' .. what) end
  end

  wait('the first diagnostics', function() return (published[main_uri] or 0) > 0 end)
  local found = errors(main_buf)
  check(#found == 0, 'the example has errors: ' .. vim.inspect(found))

  -- Misspell "action" in "(action look".
  local lines = vim.api.nvim_buf_get_lines(main_buf, 0, -1, false)
  local error_line
  for i, line in ipairs(lines) do
    if line:match('^%(action look') then error_line = i - 1 end
  end
  assert(error_line, 'no "(action look" line in the example')
  local before = published[main_uri]
  vim.api.nvim_buf_set_text(main_buf, error_line, 1, error_line, 7, { 'actoin' })
  wait('the error', function() return #errors(main_buf) > 0 end)
  found = errors(main_buf)
  check(#found == 1, 'one mistake, one error: ' .. vim.inspect(found))
  check(found[1].lnum == error_line and found[1].col == 1,
        'the error is at line ' .. found[1].lnum .. ', column ' .. found[1].col ..
        ', not at the misspelt word (line ' .. error_line .. ', column 1)')
  check(found[1].message:find('actoin', 1, true), 'the message names the word: ' .. found[1].message)
  io.stdout:write('error: ' .. found[1].message .. '\n')

  -- Fix it.
  vim.api.nvim_buf_set_text(main_buf, error_line, 1, error_line, 7, { 'action' })
  wait('the error to go', function() return #errors(main_buf) == 0 and published[main_uri] > before + 1 end)

  -- Go to the definition of the class "thing" from "(thing key".
  lines = vim.api.nvim_buf_get_lines(main_buf, 0, -1, false)
  local key_line
  for i, line in ipairs(lines) do
    if line:match('^%(thing key') then key_line = i end
  end
  assert(key_line, 'no "(thing key" line in the example')
  vim.api.nvim_win_set_cursor(0, { key_line, 2 })
  vim.lsp.buf.definition()
  wait('the jump to classes.mlx', function()
    return vim.api.nvim_buf_get_name(0):match('classes%.mlx$') ~= nil
  end)
  local row = vim.api.nvim_win_get_cursor(0)[1]
  local target = vim.api.nvim_buf_get_lines(0, row - 1, row, false)[1]
  check(target:match('^%(object thing'), 'the jump landed on "' .. target .. '"')
  io.stdout:write('definition: classes.mlx:' .. row .. ': ' .. target .. '\n')

  -- Complete a property name: "(getp lamp desc" in the init handler.
  vim.cmd('buffer ' .. main_buf)
  lines = vim.api.nvim_buf_get_lines(main_buf, 0, -1, false)
  local init_line
  for i, line in ipairs(lines) do
    if line:match('^%(init') then init_line = i end
  end
  assert(init_line, 'no init handler in the example')
  vim.api.nvim_buf_set_lines(main_buf, init_line, init_line, false, { '  (print (getp lamp desc))' })
  local params = {
    textDocument = { uri = main_uri },
    position = { line = init_line, character = #'  (print (getp lamp desc' },
  }
  local answers = vim.lsp.buf_request_sync(main_buf, 'textDocument/completion', params, 5000)
  local labels = {}
  for _, answer in pairs(answers or {}) do
    local items = answer.result and (answer.result.items or answer.result) or {}
    for _, item in ipairs(items) do table.insert(labels, item.label) end
  end
  check(vim.tbl_contains(labels, 'description'), 'completion: ' .. vim.inspect(labels))
  check(not vim.tbl_contains(labels, 'lamp'), 'only properties complete there: ' .. vim.inspect(labels))
  io.stdout:write('completion: ' .. table.concat(labels, ' ') .. '\n')

  -- Hover "getp": the guide's line for it.
  params.position.character = #'  (print (ge'
  answers = vim.lsp.buf_request_sync(main_buf, 'textDocument/hover', params, 5000)
  local hover = ''
  for _, answer in pairs(answers or {}) do
    if answer.result then hover = answer.result.contents.value end
  end
  check(hover:find('the value of a property of an object', 1, true), 'hover: ' .. hover)
  vim.api.nvim_buf_set_lines(main_buf, init_line, init_line + 1, false, {})

  -- Find the references of "thing": in both files.
  params.position = { line = key_line - 1, character = 2 }
  answers = vim.lsp.buf_request_sync(main_buf, 'textDocument/references',
    vim.tbl_extend('force', params, { context = { includeDeclaration = true } }), 5000)
  local files = {}
  for _, answer in pairs(answers or {}) do
    for _, location in ipairs(answer.result or {}) do
      files[vim.fn.fnamemodify(vim.uri_to_fname(location.uri), ':t')] = true
    end
  end
  check(files['lighthouse.mlx'] and files['classes.mlx'], 'references: ' .. vim.inspect(files))

  -- The noun "north" (in classes.mlx) is a word of the vocabulary, not the
  -- property of that name.
  local classes_buf = vim.fn.bufnr('classes.mlx')
  lines = vim.api.nvim_buf_get_lines(classes_buf, 0, -1, false)
  local noun_line, noun_column
  for i, line in ipairs(lines) do
    local at = line:find('(noun north)', 1, true)
    if at then noun_line, noun_column = i - 1, at + #'(noun ' - 1 end
  end
  assert(noun_line, 'no "(noun north)" in the example')
  answers = vim.lsp.buf_request_sync(classes_buf, 'textDocument/hover',
    { textDocument = { uri = vim.uri_from_bufnr(classes_buf) },
      position = { line = noun_line, character = noun_column } }, 5000)
  hover = ''
  for _, answer in pairs(answers or {}) do
    if answer.result then hover = answer.result.contents.value end
  end
  check(hover:find('**noun** `north`', 1, true) and not hover:find('property', 1, true),
        'hover on the noun north: ' .. hover)
  io.stdout:write('word: ' .. hover:gsub('\n', ' ') .. '\n')

  -- A stray ")": the outline and hover answer as before.
  local function outline()
    local answers = vim.lsp.buf_request_sync(main_buf, 'textDocument/documentSymbol',
      { textDocument = { uri = main_uri } }, 5000)
    for _, answer in pairs(answers or {}) do return answer.result or {} end
    return {}
  end
  local symbols = #outline()
  vim.api.nvim_buf_set_lines(main_buf, 1, 1, false, { ')' })
  wait('the stray parenthesis error', function() return #errors(main_buf) > 0 end)
  check(#outline() == symbols, 'the outline: ' .. #outline() .. ' symbols, not ' .. symbols)
  params.position = { line = key_line, character = 2 }
  answers = vim.lsp.buf_request_sync(main_buf, 'textDocument/hover', params, 5000)
  hover = ''
  for _, answer in pairs(answers or {}) do
    if answer.result then hover = answer.result.contents.value end
  end
  check(hover:find('class', 1, true), 'hover through the error: ' .. hover)
  vim.api.nvim_buf_set_lines(main_buf, 1, 2, false, {})
  wait('the error to go', function() return #errors(main_buf) == 0 end)

  -- Formatting: nothing to change in the Vim-indented game; a statement
  -- flattened comes back as it was.
  local function format()
    local answers = vim.lsp.buf_request_sync(main_buf, 'textDocument/formatting',
      { textDocument = { uri = main_uri }, options = { tabSize = 2, insertSpaces = true } }, 5000)
    for _, answer in pairs(answers or {}) do
      if answer.result then vim.lsp.util.apply_text_edits(answer.result, main_buf, 'utf-16') end
      return answer.result or {}
    end
    return {}
  end
  check(#format() == 0, 'formatting changed the Vim-indented game')
  local original = vim.api.nvim_buf_get_lines(main_buf, 0, -1, false)
  local flat = {}
  for i, line in ipairs(original) do flat[i] = line:gsub('^%s+', '') end
  vim.api.nvim_buf_set_lines(main_buf, 0, -1, false, flat)
  format()
  local formatted = vim.api.nvim_buf_get_lines(main_buf, 0, -1, false)
  for i, line in ipairs(original) do
    if formatted[i] ~= line then
      fail('formatting, line ' .. i .. ': ' .. vim.inspect(formatted[i]) .. ', not ' .. vim.inspect(line))
    end
  end
  io.stdout:write('formatting: ' .. #original .. ' lines as Vim indents them\n')

  -- Rename the variable "moves" to "turns": every use changes, the strings
  -- that say "moves" do not.
  local function count(pattern)
    local n = 0
    for _, line in ipairs(vim.api.nvim_buf_get_lines(main_buf, 0, -1, false)) do
      for _ in line:gmatch(pattern) do n = n + 1 end
    end
    return n
  end
  local in_strings = count(' moves%.')
  local uses = count('moves') - in_strings
  local turns_before = count('turns')
  lines = vim.api.nvim_buf_get_lines(main_buf, 0, -1, false)
  local setq_line
  for i, line in ipairs(lines) do
    if line:match('%(setq moves 0%)') then setq_line = i end
  end
  assert(setq_line and uses > 1, 'no "(setq moves 0)" in the example')
  vim.api.nvim_win_set_cursor(0, { setq_line, (lines[setq_line]:find('moves')) - 1 })
  vim.lsp.buf.rename('turns')
  wait('the rename', function() return count('turns') > turns_before end)
  check(count('turns') == turns_before + uses and count('moves') == in_strings,
        'rename: ' .. count('turns') .. ' "turns", ' .. count('moves') .. ' "moves" left')
  io.stdout:write('rename: ' .. uses .. ' uses of "moves" renamed\n')
  wait('the renamed game to check', function() return #errors(main_buf) == 0 end)

  vim.lsp.stop_client(client_id)
  wait('the server to exit', function() return vim.lsp.client_is_stopped(client_id) end)
end)
if not ok then fail(tostring(problem)) end
io.stdout:write('session: ok\n')
vim.cmd('qall!')
