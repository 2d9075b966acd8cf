" Vim syntax file
" Language: morlix, the language of morlixc text adventures (*.mlx)

if exists('b:current_syntax')
  finish
endif

syntax case ignore
" An atom is any run of characters without blanks, parentheses or quotes:
" print-number, $actor, &aux and yes-or-no are single words.
syntax iskeyword 33,35-39,42-126,128-255

" A line whose first character is @ includes the file it names.
syntax match mlxInclude /^@.*$/

" ; starts a comment where a token could start; inside an atom it is a
" character like any other (foo;bar is one identifier).
syntax match mlxComment /\%(^\|[[:space:]()"]\)\@<=;.*$/ contains=mlxTodo
syntax keyword mlxTodo contained TODO FIXME XXX

" Strings may span lines; a backslash takes the next character literally,
" \n and \t stand for newline and tab.
syntax region mlxString start=/"/ skip=/\\./ end=/"/ contains=mlxEscape
syntax match mlxEscape /\\./ contained

" Numbers are decimal atoms with an optional sign: 42, -7, +3 (not 1.5, 4a).
syntax match mlxNumber /\%(^\|[[:space:]()"]\)\@<=[-+]\=\d\+\%([[:space:]()"]\|$\)\@=/

" Top-level statements.
syntax keyword mlxStatement adventure adjective preposition conjunction article synonym
syntax keyword mlxStatement define variable property default action object
syntax keyword mlxStatement init update before after error

" Clauses of objects and actions.
syntax keyword mlxClause noun class-property method verb actor direct-object
syntax keyword mlxClause indirect-object code

" Phrase modes and the temporaries marker.
syntax keyword mlxModifier required forbidden optional &aux

" Special forms.
syntax keyword mlxSpecialForm cond and or if while progn setq return send send-super

" Built-in operations.
syntax keyword mlxBuiltin not getp setp class match print print-number print-noun terpri
syntax keyword mlxBuiltin finish chain abort exit save restore restart yes-or-no rand
syntax keyword mlxBuiltin randomize vowel + - * / % & ~ < = >
syntax match mlxBuiltin /\%(^\|[[:space:]()"]\)\@<=|\%([[:space:]()"]\|$\)\@=/

" Predefined names.
syntax keyword mlxConstant t nil
syntax keyword mlxPredefined $actor $action $dobject $ndobjects $iobject $ocount self

highlight default link mlxInclude Include
highlight default link mlxComment Comment
highlight default link mlxTodo Todo
highlight default link mlxString String
highlight default link mlxEscape SpecialChar
highlight default link mlxNumber Number
highlight default link mlxStatement Statement
highlight default link mlxClause Type
highlight default link mlxModifier StorageClass
highlight default link mlxSpecialForm Keyword
highlight default link mlxBuiltin Function
highlight default link mlxConstant Constant
highlight default link mlxPredefined Identifier

let b:current_syntax = 'mlx'
