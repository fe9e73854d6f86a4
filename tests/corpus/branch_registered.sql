select /*PRG # 4417*/ 1 from korva_fis.filial
 where codigo_empresa = :codigo_empresa
   and codigo_filial  = :codigo_filial
   and ativo          = 1
