/* A list of options kept in one text, one row per option: the lookup (F6) of a field
   whose lookup select answers OPCIONES_F6. */

SET TERM ^ ;

/* The options of CADENA, separated by ";" or line ends; empty ones left out, each cut to
   1024 characters. */
CREATE PROCEDURE DIVIDE_CADENA_LARGA (CADENA VARCHAR(8191))
RETURNS (S_SUBCADENA VARCHAR(1024))
AS
DECLARE VARIABLE I INTEGER;
DECLARE VARIABLE L INTEGER;
DECLARE VARIABLE C CHAR(1);
BEGIN
  S_SUBCADENA = '';
  I = 1;
  L = CHAR_LENGTH(COALESCE(CADENA, ''));
  WHILE (I <= L) DO
  BEGIN
    C = SUBSTRING(CADENA FROM I FOR 1);
    IF (C = ';' OR C = ASCII_CHAR(10)) THEN
    BEGIN
      IF (S_SUBCADENA <> '') THEN
        SUSPEND;
      S_SUBCADENA = '';
    END
    ELSE IF (C <> ASCII_CHAR(13) AND CHAR_LENGTH(S_SUBCADENA) < 1024) THEN
      S_SUBCADENA = S_SUBCADENA || C;
    I = I + 1;
  END
  IF (S_SUBCADENA <> '') THEN
    SUSPEND;
END^

SET TERM ; ^
