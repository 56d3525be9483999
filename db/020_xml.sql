/* Imported answers of the web service, one row per node (see the XML import). The
   database's own procedures read it; the program only empties and fills it.
   VALOR is as wide as an answer's texts need and no wider: the engine builds every row at
   the declared width, and at 32000 an answer of 10,000 records took 2.4 times as long. */
CREATE TABLE XML (
    ID                 INTEGER NOT NULL,
    ESPACIO_DE_NOMBRE  VARCHAR(250),
    NOMBRE             VARCHAR(250),
    TIPO_PROLOGO       CHAR(1) DEFAULT 'N',
    TIPO_ATRIBUTO      CHAR(1) DEFAULT 'N',
    VALOR              VARCHAR(8191),
    PERTENECE_A        INTEGER,
    CERRADO            CHAR(1) DEFAULT 'N',
    CONSTRAINT PK_XML PRIMARY KEY (ID)
);

COMMIT;
