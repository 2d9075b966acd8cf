" morlix game sources: Lisp indentation, except that every statement, whatever
" its head (a keyword, or the name of a class the game defines), indents its
" clauses by two columns as (object ...) does; Vim's Lisp rules alone would
" line the clauses of (thing item ...) up under "item". Only the pairs of
" (define NAME VALUE ...) line up under the first name.
if exists('b:did_indent')
  finish
endif
let b:did_indent = 1

" Spaces, so that the columns Lisp indentation lines up stay lined up
" whatever the tab width.
setlocal nolisp autoindent expandtab
setlocal indentexpr=MlxIndent()
setlocal indentkeys=!^F,o,O
let b:undo_indent = 'setlocal lisp< autoindent< expandtab< indentexpr< indentkeys<'

if exists('*MlxIndent')
  finish
endif

" Parentheses inside strings and comments do not count.
let s:skip = 'synIDattr(synID(line("."), col("."), 0), "name") =~# "mlxString\\|mlxComment"'

function! MlxIndent() abort
  let view = winsaveview()
  call cursor(v:lnum, 1)
  let open = searchpairpos('(', '', ')', 'bW', s:skip)
  let outer = open[0] > 0 ? searchpairpos('(', '', ')', 'bnW', s:skip) : [0, 0]
  call winrestview(view)
  if open[0] > 0 && outer[0] == 0
        \ && getline(open[0])[open[1] - 1 :] !~# '^(\s*define\s\+[^ \t(]'
    return open[1] + 1  " two columns past the statement's "("
  endif
  return lispindent(v:lnum)
endfunction
