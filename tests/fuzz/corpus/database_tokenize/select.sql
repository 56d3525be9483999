SELECT a, "b""c", 'd''e' FROM t /* x */ WHERE x = -1.5 -- c
 AND y/2 > 0x1F