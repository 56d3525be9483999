SELECT a FROM t WHERE b = 'x /* y
-- z