/* Menus, stored commands and the catalogue of the program's forms. */

CREATE TABLE Z_FORM_TIPO (
    CODIGO        VARCHAR(20) NOT NULL,
    DESCRIPCION   VARCHAR(100),
    ES_INFORME    CHAR(1) DEFAULT 'N',
    ES_CABLINDET  CHAR(1) DEFAULT 'N',
    ES_PRINCIPAL  CHAR(1) DEFAULT 'N',
    CONSTRAINT PK_Z_FORM_TIPO PRIMARY KEY (CODIGO)
);

CREATE TABLE Z_FORM_COMPONENT_TIPO (
    CODIGO         VARCHAR(20) NOT NULL,
    DESCRIPCION    VARCHAR(100),
    ES_MAIN_MENU   CHAR(1) DEFAULT 'N',
    ES_POPUP_MENU  CHAR(1) DEFAULT 'N',
    ES_MENU_ITEM   CHAR(1) DEFAULT 'N',
    ES_BOTON       CHAR(1) DEFAULT 'N',
    CONSTRAINT PK_Z_FORM_COMPONENT_TIPO PRIMARY KEY (CODIGO)
);

/* Stored commands (the text of COMANDO_CRUDO holds the parameters). */
CREATE TABLE Z_COMANDO (
    ID                  INTEGER NOT NULL,
    COD_APLICACION      VARCHAR(20),
    COD_FORM            VARCHAR(60),
    COD_FORM_COMPONENT  VARCHAR(60),
    COD_FORM_TIPO       VARCHAR(20),
    DESCRIPCION         VARCHAR(100),
    COMANDO_CRUDO       VARCHAR(4000),
    NOMBRE_TABLA        VARCHAR(63),
    SQL                 BLOB SUB_TYPE TEXT,
    SOLO_LECTURA        CHAR(1) DEFAULT 'N',
    MOSTRAR_TODO        CHAR(1) DEFAULT 'N',
    CONSTRAINT PK_Z_COMANDO PRIMARY KEY (ID),
    CONSTRAINT FK_Z_COMANDO_TIPO FOREIGN KEY (COD_FORM_TIPO) REFERENCES Z_FORM_TIPO (CODIGO)
);

/* Forms of the program, by application and form code (the name without instance suffix). */
CREATE TABLE Z_FORM (
    COD_APLICACION  VARCHAR(20) NOT NULL,
    CODIGO          VARCHAR(60) NOT NULL,
    NOMBRE          VARCHAR(60),
    COD_FORM_TIPO   VARCHAR(20),
    ES_FIJO         CHAR(1) DEFAULT 'N',
    NOMBRE_CLASE    VARCHAR(60),
    CONSTRAINT PK_Z_FORM PRIMARY KEY (COD_APLICACION, CODIGO)
);

/* Components of a form that carry menus, and the menu definitions themselves: a row the
   program catalogued is fixed ('S'); rows added by hand (ES_FIJO 'N') are menu items made
   at run time, each running its stored command. A COD_FORM written '[' class ']' applies
   to every form of that class. */
CREATE TABLE Z_FORM_COMPONENT (
    COD_APLICACION      VARCHAR(20) NOT NULL,
    COD_FORM            VARCHAR(60) NOT NULL,
    CODIGO              VARCHAR(60) NOT NULL,
    NOMBRE              VARCHAR(60),
    PERTENECE_A         VARCHAR(60),
    COD_FORM_COMP_TIPO  VARCHAR(20),
    ES_FIJO             CHAR(1) DEFAULT 'N',
    ETIQUETA            VARCHAR(100),
    ORDEN               SMALLINT DEFAULT 0,
    ID_COMANDO          INTEGER,
    VISIBLE             CHAR(1) DEFAULT 'S',
    SHORTCUT            VARCHAR(30),
    CONSTRAINT PK_Z_FORM_COMPONENT PRIMARY KEY (COD_APLICACION, COD_FORM, CODIGO)
);

SET TERM ^ ;

/* The menu definitions of the application of this attachment (all forms when COD_FORM is
   null), grouped by form; S_RAIZ is the top item above each row. */
CREATE PROCEDURE Z_GET_MENUS (COD_FORM VARCHAR(60))
RETURNS (
    S_COD_FORM            VARCHAR(60),
    S_NOMBRE_CLASE        VARCHAR(60),
    S_COD_FORM_COMP       VARCHAR(60),
    S_COD_FORM_COMP_TIPO  VARCHAR(20),
    S_PERTENECE_A         VARCHAR(60),
    S_RAIZ                VARCHAR(60),
    S_ORDEN               SMALLINT,
    S_ETIQUETA            VARCHAR(100),
    S_ID_COMANDO          INTEGER,
    S_ES_FIJO             CHAR(1),
    S_VISIBLE             CHAR(1),
    S_SHORTCUT            VARCHAR(30))
AS
DECLARE VARIABLE APP VARCHAR(20);
DECLARE VARIABLE PADRE VARCHAR(60);
DECLARE VARIABLE N INTEGER;
BEGIN
    SELECT FIRST 1 COD_APLICACION FROM Z_CONEXION WHERE ID_CONEXION = CURRENT_CONNECTION INTO :APP;
    FOR SELECT c.COD_FORM, f.NOMBRE_CLASE, c.CODIGO, c.COD_FORM_COMP_TIPO, c.PERTENECE_A, c.ORDEN,
               c.ETIQUETA, c.ID_COMANDO, c.ES_FIJO, c.VISIBLE, c.SHORTCUT
          FROM Z_FORM_COMPONENT c
          LEFT JOIN Z_FORM f ON f.COD_APLICACION = c.COD_APLICACION AND f.CODIGO = c.COD_FORM
         WHERE c.COD_APLICACION = :APP AND c.CODIGO <> 'SYS_FORMABRIR'
           AND (:COD_FORM IS NULL OR c.COD_FORM = :COD_FORM)
         ORDER BY c.COD_FORM, c.ORDEN, c.CODIGO
          INTO :S_COD_FORM, :S_NOMBRE_CLASE, :S_COD_FORM_COMP, :S_COD_FORM_COMP_TIPO, :S_PERTENECE_A, :S_ORDEN,
               :S_ETIQUETA, :S_ID_COMANDO, :S_ES_FIJO, :S_VISIBLE, :S_SHORTCUT
    DO BEGIN
        /* Walked up a bounded number of levels: a loop in the definitions is the program's
           to report. */
        S_RAIZ = S_COD_FORM_COMP;
        PADRE = S_PERTENECE_A;
        N = 0;
        WHILE (PADRE IS NOT NULL AND N < 25) DO BEGIN
            S_RAIZ = PADRE;
            PADRE = NULL;
            SELECT PERTENECE_A FROM Z_FORM_COMPONENT
             WHERE COD_APLICACION = :APP AND COD_FORM = :S_COD_FORM AND CODIGO = :S_RAIZ
              INTO :PADRE;
            N = N + 1;
        END
        SUSPEND;
    END
END^

/* After a form was catalogued: menu items added by hand under a fixed component that is
   gone go with it. */
CREATE PROCEDURE Z_FORM_COMP_ARREGLAR (COD_APLICACION VARCHAR(20), COD_FORM VARCHAR(60))
AS
BEGIN
    DELETE FROM Z_FORM_COMPONENT c
     WHERE c.COD_APLICACION = :COD_APLICACION AND c.COD_FORM = :COD_FORM AND c.ES_FIJO = 'N'
       AND c.PERTENECE_A IS NOT NULL
       AND NOT EXISTS (SELECT 1 FROM Z_FORM_COMPONENT p
                        WHERE p.COD_APLICACION = c.COD_APLICACION AND p.COD_FORM = c.COD_FORM
                          AND p.CODIGO = c.PERTENECE_A);
END^

/* Every attachment is registered at once as one of the program 'SII', so that the program
   finds its application before it registers itself; it deletes its own row when it
   disconnects. A failure here must never refuse the attachment. */
CREATE TRIGGER Z_CONEXION_CONNECT ACTIVE ON CONNECT POSITION 1
AS
BEGIN
    UPDATE OR INSERT INTO Z_CONEXION (ID_CONEXION, USUARIO, COD_APLICACION, FECHA_CREADO)
        VALUES (CURRENT_CONNECTION, CURRENT_USER, 'SII', CURRENT_TIMESTAMP)
        MATCHING (ID_CONEXION);
    WHEN ANY DO
    BEGIN
    END
END^

SET TERM ; ^

COMMIT;
