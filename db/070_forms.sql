/* What the data forms read and write beyond the menus: the datasets of a form code, and the
   tables each open form of a connection wants refreshed. */

/* One row per dataset of a generic form (the command's FORM=), read in the order stored. */
CREATE TABLE Z_FORM_TABLA (
    ID                   INTEGER NOT NULL,
    COD_FORM             VARCHAR(60) NOT NULL,
    CODIGO               VARCHAR(60),
    SQL                  VARCHAR(4000),
    NOMBRE_TABLA         VARCHAR(60),
    SOLO_LECTURA         CHAR(1) DEFAULT 'N',
    NIVEL                INTEGER,
    COD_FORM_POSICION    VARCHAR(3),
    COD_FORM_TABLA_TIPO  VARCHAR(10),
    SQL_INSERT           VARCHAR(4000),
    SQL_DELETE           VARCHAR(4000),
    SQL_UPDATE           VARCHAR(4000),
    SQL_REFRESH          VARCHAR(4000),
    CONSTRAINT PK_Z_FORM_TABLA PRIMARY KEY (ID),
    CONSTRAINT CK_Z_FORM_TABLA_POSICION CHECK (COD_FORM_POSICION IS NULL OR COD_FORM_POSICION IN ('CAB', 'LIN', 'DET')),
    CONSTRAINT CK_Z_FORM_TABLA_TIPO CHECK (COD_FORM_TABLA_TIPO IS NULL OR COD_FORM_TABLA_TIPO IN ('REJILLA', 'FORMULARIO'))
);
CREATE INDEX IX_Z_FORM_TABLA_FORM ON Z_FORM_TABLA (COD_FORM);

/* The tables each form of a connection shows, so that whoever changes one can tell them. */
CREATE TABLE Z_CONEXION_REFRESCO (
    ID_CONEXION   BIGINT NOT NULL,
    COD_FORM      VARCHAR(60) NOT NULL,
    NOMBRE_TABLA  VARCHAR(60) NOT NULL,
    CONSTRAINT PK_Z_CONEXION_REFRESCO PRIMARY KEY (ID_CONEXION, COD_FORM, NOMBRE_TABLA)
);

COMMIT;
