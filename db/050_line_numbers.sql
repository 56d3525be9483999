/* Line numbers of the datasets whose counter is the last column of their key: chosen when
   the record is posted, while the user has the lines in an order of his own. */

SET TERM ^ ;

/* The number for a new line of TABLA (counter column CAMPO) among the lines that meet
   CONDICION (the other key columns, written by the program): with MANUAL 'S' halfway
   between VALOR and the line before it, otherwise 10000 after the last line. */
CREATE PROCEDURE UT_GEN_NRO_LINEA (
    TABLA     VARCHAR(63),
    CAMPO     VARCHAR(63),
    VALOR     INTEGER,
    CONDICION VARCHAR(4000),
    MANUAL    CHAR(1))
RETURNS (NRO_LINEA INTEGER)
AS
DECLARE VARIABLE T VARCHAR(130);
DECLARE VARIABLE C VARCHAR(130);
DECLARE VARIABLE W VARCHAR(4010);
DECLARE VARIABLE PREVIO INTEGER;
BEGIN
  /* Names as identifiers, never as SQL text. */
  T = '"' || REPLACE(TRIM(TABLA), '"', '""') || '"';
  C = '"' || REPLACE(TRIM(CAMPO), '"', '""') || '"';
  W = '';
  IF (COALESCE(TRIM(CONDICION), '') <> '') THEN
    W = ' WHERE ' || CONDICION;
  IF (MANUAL = 'S') THEN
  BEGIN
    IF (COALESCE(VALOR, 0) = 0) THEN
      VALOR = 20000;
    EXECUTE STATEMENT ('SELECT MAX(' || C || ') FROM ' || T ||
        IIF(W = '', ' WHERE ', W || ' AND ') || C || ' < ?') (VALOR) INTO :PREVIO;
    NRO_LINEA = (VALOR + COALESCE(PREVIO, 0)) / 2;
  END
  ELSE
  BEGIN
    EXECUTE STATEMENT 'SELECT MAX(' || C || ') FROM ' || T || W INTO :PREVIO;
    NRO_LINEA = COALESCE(PREVIO, 0) + 10000;
  END
END^

SET TERM ; ^
