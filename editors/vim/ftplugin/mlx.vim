" morlix game sources: comments, words and indentation as in Lisp.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

" An atom is any run of characters without blanks, parentheses or quotes.
setlocal iskeyword=33,35-39,42-126,128-255
setlocal comments=:;;;,:;;,:; commentstring=;\ %s
" Inside a statement, the forms whose bodies indent by two columns; the others
" line their arguments up under the first, as (if TEST THEN ELSE) and (cond
" CLAUSE...) are written. indent/mlx.vim indents the statements themselves.
setlocal lispwords=method,while

let b:undo_ftplugin = 'setlocal iskeyword< comments< commentstring< lispwords<'
