/* Imported answers of the web service, one row per node (see the XML import). The
   database's own procedures read it; the program only empties and fills it. */
CREATE TABLE XML (
    ID                 INTEGER NOT NULL,
    ESPACIO_DE_NOMBRE  VARCHAR(250),
    NOMBRE             VARCHAR(250),
    TIPO_PROLOGO       CHAR(1) DEFAULT 'N',
    TIPO_ATRIBUTO      CHAR(1) DEFAULT 'N',
    VALOR              VARCHAR(32000),
    PERTENECE_A        INTEGER,
    CERRADO            CHAR(1) DEFAULT 'N',
    CONSTRAINT PK_XML PRIMARY KEY (ID)
);

COMMIT;
