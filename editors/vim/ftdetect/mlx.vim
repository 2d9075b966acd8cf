" morlix game sources
autocmd BufRead,BufNewFile *.mlx setfiletype mlx
