/* What a database session reads of the company: the company itself, the database's own
   settings, the point-of-sale settings and one row of point-of-sale data per attachment. */

/* The company of this database; the program reads its first row. */
CREATE TABLE EMPRESA (
    CODIGO                   VARCHAR(20) NOT NULL,
    NOMBRE                   VARCHAR(120),
    NOMBRE_CORTO             VARCHAR(40),
    CIF_NIF                  VARCHAR(20),
    TELEFONO                 VARCHAR(30),
    CORREO_E                 VARCHAR(120),
    CLAVE_INSTALACION        VARCHAR(40),
    CLAVE_INSTALACION_GRUPO  VARCHAR(40),
    DIVISA                   VARCHAR(3) DEFAULT 'EUR',
    CONSTRAINT PK_EMPRESA PRIMARY KEY (CODIGO)
);

/* Settings of the database itself, one row: when the grants of procedures are applied
   while the database is updated. */
CREATE TABLE Z_DATABASE (
    ID                             SMALLINT DEFAULT 1 NOT NULL,
    SC_EJEC_PROC_GRANTS_INMEDIATO  CHAR(1) DEFAULT 'N' NOT NULL,
    SC_EJEC_PROC_GRANTS_FINAL      CHAR(1) DEFAULT 'N' NOT NULL,
    CONSTRAINT PK_Z_DATABASE PRIMARY KEY (ID),
    CONSTRAINT CK_Z_DATABASE_ID CHECK (ID = 1)
);
INSERT INTO Z_DATABASE (ID) VALUES (1);

/* Point-of-sale settings, one row: whether this installation is a point of sale and
   whether it takes part in synchronisation as a client or as a server. */
CREATE TABLE TPV_DATOS_EMPRESA (
    ID             SMALLINT DEFAULT 1 NOT NULL,
    SINC_CLIENTE   CHAR(1) DEFAULT 'N' NOT NULL,
    SINC_SERVIDOR  CHAR(1) DEFAULT 'N' NOT NULL,
    ES_TPV         CHAR(1) DEFAULT 'N' NOT NULL,
    CONSTRAINT PK_TPV_DATOS_EMPRESA PRIMARY KEY (ID),
    CONSTRAINT CK_TPV_DATOS_EMPRESA_ID CHECK (ID = 1)
);
INSERT INTO TPV_DATOS_EMPRESA (ID) VALUES (1);

/* Point-of-sale data of one attachment (ID_CONEXION = CURRENT_CONNECTION). SIMULACION is
   1 in normal work and 3 in test mode. */
CREATE TABLE TPV_DATOS_CONEXION (
    ID_CONEXION           BIGINT NOT NULL,
    ID_TERMINAL           INTEGER,
    COD_EMPLEADO          VARCHAR(20),
    ID_FPAGO              INTEGER,
    COD_FPAGO             VARCHAR(20),
    NOMBRE_MAQUINA        VARCHAR(100),
    USUARIO               VARCHAR(63),
    ID_TURNO              INTEGER,
    ID_CAJA               INTEGER,
    COD_TARIFA            VARCHAR(20),
    SIMULACION            SMALLINT DEFAULT 1,
    SINC_FECHA            TIMESTAMP,
    TIPO_APLICACION       VARCHAR(20),
    COD_DIVISA            VARCHAR(3),
    VISTA_GRANULARIDAD    INTEGER,
    FECHA_TRABAJO         DATE,
    FECHA_AGENDA          DATE,
    COD_CENTRO_ACTIVIDAD  VARCHAR(20),
    TIPO_AGENDA           VARCHAR(20),
    FECHA_AGENDA_MAX      DATE,
    COD_CALENDARIO        VARCHAR(20),
    COD_DEPARTAMENTO      VARCHAR(20),
    FECHA_CREADO          TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    CONSTRAINT PK_TPV_DATOS_CONEXION PRIMARY KEY (ID_CONEXION)
);

SET TERM ^ ;

/* Every attachment finds its row ready, so that the program can update it at once (test
   mode, a reconnection that carries the row over); the program deletes its own row when it
   disconnects. A failure here must never refuse the attachment. */
CREATE TRIGGER TPV_DATOS_CONEXION_CONNECT ACTIVE ON CONNECT POSITION 0
AS
BEGIN
    UPDATE OR INSERT INTO TPV_DATOS_CONEXION (ID_CONEXION, USUARIO, NOMBRE_MAQUINA)
        VALUES (CURRENT_CONNECTION, CURRENT_USER,
                LEFT(COALESCE(RDB$GET_CONTEXT('SYSTEM', 'CLIENT_HOST'), RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS')), 100))
        MATCHING (ID_CONEXION);
    WHEN ANY DO
    BEGIN
    END
END^

SET TERM ; ^

COMMIT;
