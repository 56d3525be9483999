/* The versions of the database applied so far, one row each, named by their script
   ('00123_ABC': the number before '_' is the version). A program file kept in EJECUTABLES
   may wait for one of them through DEPENDE_DE_VERSION. */
CREATE TABLE Z_CONTROL_VERSION (
    NOMBRE          VARCHAR(60) NOT NULL,
    FECHA_APLICADO  TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    CONSTRAINT PK_Z_CONTROL_VERSION PRIMARY KEY (NOMBRE)
);
