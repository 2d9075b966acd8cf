" morlix game sources: comments, words and indentation as in Lisp.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

" An atom is any run of characters without blanks, parentheses or quotes.
setlocal iskeyword=33,35-39,42-126,128-255
setlocal comments=:;;;,:;;,:; commentstring=;\ %s
setlocal lisp
setlocal lispwords+=adventure,define,object,action,method,cond,if,while,progn,init,update,before,after,error

let b:undo_ftplugin = 'setlocal iskeyword< comments< commentstring< lisp< lispwords<'
