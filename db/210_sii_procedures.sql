-- SII procedures: the requests of a sheet as SOAP text, the evaluation of each answer
-- imported into table XML, the lock of a sheet being sent, and the sheet's states.

SET TERM ^ ;

CREATE FUNCTION SII_XML_ESC (T VARCHAR(4000)) RETURNS VARCHAR(8000)
AS
BEGIN
  RETURN REPLACE(REPLACE(REPLACE(COALESCE(T, ''), '&', '&amp;'), '<', '&lt;'), '>', '&gt;');
END^

-- An element with its escaped text, or nothing when the value is NULL.
CREATE FUNCTION SII_TAG (NOMBRE VARCHAR(100), VALOR VARCHAR(4000)) RETURNS VARCHAR(8200)
AS
BEGIN
  IF (VALOR IS NULL) THEN RETURN '';
  RETURN '<' || NOMBRE || '>' || SII_XML_ESC(VALOR) || '</' || NOMBRE || '>';
END^

CREATE FUNCTION SII_FECHA (D DATE) RETURNS VARCHAR(10)
AS
BEGIN
  IF (D IS NULL) THEN RETURN NULL;
  RETURN LPAD(EXTRACT(DAY FROM D), 2, '0') || '-' || LPAD(EXTRACT(MONTH FROM D), 2, '0') || '-' ||
         LPAD(EXTRACT(YEAR FROM D), 4, '0');
END^

CREATE FUNCTION SII_FECHA_DE_TEXTO (T VARCHAR(20)) RETURNS DATE
AS
BEGIN
  IF (T IS NULL OR CHAR_LENGTH(T) <> 10) THEN RETURN NULL;
  RETURN CAST(SUBSTRING(T FROM 7 FOR 4) || '-' || SUBSTRING(T FROM 4 FOR 2) || '-' || SUBSTRING(T FROM 1 FOR 2) AS DATE);
END^

-- The lock row of a submission: a second one for the same sheet is refused.
CREATE TRIGGER SII_ENVIO_RESULTADO_BI0 FOR SII_ENVIO_RESULTADO ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN
    NEW.ID = GEN_ID(GEN_SII_ENVIO_RESULTADO, 1);
  IF (NEW.DESC_ESTADO = 'BLOQUEO') THEN
  BEGIN
    IF (EXISTS (SELECT 1 FROM SII_HOJA_BLOQUEO WHERE NRO_HOJA = NEW.NRO_HOJA)) THEN
      EXCEPTION E_SII_HOJA_BLOQUEADA;
    BEGIN
      INSERT INTO SII_HOJA_BLOQUEO (NRO_HOJA) VALUES (NEW.NRO_HOJA);
      WHEN ANY DO
        EXCEPTION E_SII_HOJA_BLOQUEADA;
    END
  END
END^

CREATE TRIGGER SII_ENVIO_RESULTADO_AD0 FOR SII_ENVIO_RESULTADO ACTIVE AFTER DELETE POSITION 0
AS
BEGIN
  IF (OLD.DESC_ESTADO = 'BLOQUEO') THEN
    DELETE FROM SII_HOJA_BLOQUEO WHERE NRO_HOJA = OLD.NRO_HOJA;
END^

-- One record of an answer: the state of a record sent, or a record a query found presented.
CREATE PROCEDURE SII_TRATAR_REGISTRO (
  ID_RESULTADO BIGINT, NRO_HOJA INTEGER, TIPO_REG CHAR(1), TIPO_COMUNICACION CHAR(2), NUM VARCHAR(60), NIF VARCHAR(20),
  FECHA VARCHAR(20), ESTADO VARCHAR(30), COD VARCHAR(10), DESCR VARCHAR(500), IMPORTE VARCHAR(30), CSV VARCHAR(20))
AS
DECLARE VARIABLE NRO INTEGER;
BEGIN
  IF (TIPO_COMUNICACION = 'CO') THEN
  BEGIN
    SELECT COALESCE(MAX(NRO_LINEA), 0) + 1 FROM SII_FACTURA WHERE NRO_HOJA = :NRO_HOJA INTO :NRO;
    INSERT INTO SII_FACTURA (NRO_HOJA, NRO_LINEA, TIPO_REG, TIPO_COMUNICACION, NRO_FACTURA_EMISOR, EMISOR_NIF,
                             FECHA_EXPEDICION, IMPORTE_TOTAL, RES_ESTADO_REG, RES_COD_ERROR_REG, RES_DESC_ERROR_REG,
                             ID_RESULTADO, CONS_FECHA_CUADRE)
    VALUES (:NRO_HOJA, :NRO, :TIPO_REG, 'CO', :NUM, :NIF, SII_FECHA_DE_TEXTO(:FECHA), CAST(:IMPORTE AS NUMERIC(15,2)),
            :ESTADO, :COD, :DESCR, :ID_RESULTADO, CURRENT_TIMESTAMP);
  END
  ELSE
    UPDATE SII_FACTURA SET RES_ESTADO_REG = :ESTADO, RES_COD_ERROR_REG = :COD, RES_DESC_ERROR_REG = :DESCR,
           ENVIADO_OK = IIF(:ESTADO IN ('Correcto', 'AceptadoConErrores'), 'S', 'N'),
           ENVIADO_ERROR = IIF(:ESTADO IN ('Correcto', 'AceptadoConErrores'), 'N', 'S'),
           ID_RESULTADO = :ID_RESULTADO, CSV = :CSV, FECHA_ENVIO = CURRENT_TIMESTAMP
    WHERE NRO_HOJA = :NRO_HOJA AND TIPO_REG = :TIPO_REG AND NRO_FACTURA_EMISOR = :NUM;
END^

-- Evaluates the answer that table XML holds: the state of each record of a submission,
-- or the records an answer to a query lists. Returns the state of the whole answer.
CREATE PROCEDURE SII_TRATAR_RESPUESTA (
  ID_RESULTADO BIGINT, NRO_HOJA INTEGER, TIPO_ENVIO VARCHAR(2), TIPO_COMUNICACION CHAR(2))
RETURNS (ESTADO_ENVIO VARCHAR(30))
AS
DECLARE VARIABLE X_ID INTEGER;
DECLARE VARIABLE X_NOMBRE VARCHAR(200);
DECLARE VARIABLE X_VALOR VARCHAR(1000);
DECLARE VARIABLE TIPO_REG CHAR(1);
DECLARE VARIABLE EN_REG SMALLINT = 0;
DECLARE VARIABLE NUM VARCHAR(60);
DECLARE VARIABLE NIF VARCHAR(20);
DECLARE VARIABLE FECHA VARCHAR(20);
DECLARE VARIABLE ESTADO VARCHAR(30);
DECLARE VARIABLE COD VARCHAR(10);
DECLARE VARIABLE DESCR VARCHAR(500);
DECLARE VARIABLE IMPORTE VARCHAR(30);
DECLARE VARIABLE CSV VARCHAR(20);
BEGIN
  ESTADO_ENVIO = NULL;
  SELECT TIPO_REG FROM SII_TIPO_ENVIO WHERE CODIGO = :TIPO_ENVIO INTO :TIPO_REG;
  -- Nodes come in document order, so a record's fields follow its start node; the record
  -- is written when the next one starts, and after the last node.
  BEGIN
    FOR SELECT ID, NOMBRE, SUBSTRING(VALOR FROM 1 FOR 1000) FROM XML ORDER BY ID INTO :X_ID, :X_NOMBRE, :X_VALOR DO
    BEGIN
      IF (X_NOMBRE IN ('RespuestaLinea', 'RegistroRespuestaConsultaLRFacturasEmitidas',
                       'RegistroRespuestaConsultaLRFacturasRecibidas')) THEN
      BEGIN
        IF (EN_REG = 1 AND NUM IS NOT NULL) THEN
          EXECUTE PROCEDURE SII_TRATAR_REGISTRO (ID_RESULTADO, NRO_HOJA, TIPO_REG, TIPO_COMUNICACION, NUM, NIF, FECHA,
                                                 ESTADO, COD, DESCR, IMPORTE, CSV);
        EN_REG = 1; NUM = NULL; NIF = NULL; FECHA = NULL; ESTADO = NULL; COD = NULL; DESCR = NULL; IMPORTE = NULL;
      END
      ELSE IF (X_NOMBRE = 'EstadoEnvio') THEN ESTADO_ENVIO = X_VALOR;
      ELSE IF (X_NOMBRE = 'CSV' AND EN_REG = 0) THEN CSV = X_VALOR;
      ELSE IF (X_NOMBRE = 'faultstring') THEN ESTADO_ENVIO = 'Error';
      ELSE IF (EN_REG = 1) THEN
      BEGIN
        IF (X_NOMBRE = 'NumSerieFacturaEmisor') THEN NUM = X_VALOR;
        ELSE IF (X_NOMBRE = 'NIF' AND NIF IS NULL) THEN NIF = X_VALOR;
        ELSE IF (X_NOMBRE = 'FechaExpedicionFacturaEmisor') THEN FECHA = X_VALOR;
        ELSE IF (X_NOMBRE = 'EstadoRegistro') THEN ESTADO = X_VALOR;
        ELSE IF (X_NOMBRE = 'CodigoErrorRegistro') THEN COD = X_VALOR;
        ELSE IF (X_NOMBRE = 'DescripcionErrorRegistro') THEN DESCR = SUBSTRING(X_VALOR FROM 1 FOR 500);
        ELSE IF (X_NOMBRE = 'ImporteTotal') THEN IMPORTE = X_VALOR;
      END
    END
    -- The last record.
    IF (EN_REG = 1 AND NUM IS NOT NULL) THEN
      EXECUTE PROCEDURE SII_TRATAR_REGISTRO (ID_RESULTADO, NRO_HOJA, TIPO_REG, TIPO_COMUNICACION, NUM, NIF, FECHA,
                                             ESTADO, COD, DESCR, IMPORTE, CSV);
  END
  IF (ESTADO_ENVIO IS NULL AND TIPO_COMUNICACION = 'CO') THEN
    ESTADO_ENVIO = 'Consultado';
  UPDATE SII_HOJA_CAB SET ULT_ENVIO_ESTADO = :ESTADO_ENVIO WHERE NRO_HOJA = :NRO_HOJA;
END^

-- A new answer in table XML: only then is there something to evaluate (an answer the import
-- could not read leaves the previous one there, and takes this mark back with its rows).
CREATE TRIGGER XML_AI_SII FOR XML ACTIVE AFTER INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID = 0) THEN
  BEGIN
    DELETE FROM SII_XML_NUEVO;
    INSERT INTO SII_XML_NUEVO (MARCA) VALUES ('S');
  END
END^

-- Each stored answer is evaluated as it arrives; the answer's state goes with its row.
CREATE TRIGGER SII_ENVIO_RESULTADO_BIU10 FOR SII_ENVIO_RESULTADO ACTIVE BEFORE INSERT OR UPDATE POSITION 10
AS
BEGIN
  IF (NEW.XML_RESPUESTA IS NOT NULL AND NEW.DESC_ESTADO IS DISTINCT FROM 'BLOQUEO'
      AND (INSERTING OR OLD.XML_RESPUESTA IS NULL)) THEN
  BEGIN
    IF (EXISTS (SELECT 1 FROM SII_XML_NUEVO)) THEN
      EXECUTE PROCEDURE SII_TRATAR_RESPUESTA (NEW.ID, NEW.NRO_HOJA, NEW.TIPO_ENVIO, NEW.TIPO_COMUNICACION)
        RETURNING_VALUES NEW.ESTADO_ENVIO;
    ELSE
      NEW.ESTADO_ENVIO = 'Ilegible';
    DELETE FROM SII_XML_NUEVO;
  END
END^

-- One row per kind of submission the sheet needs, with the address of the service.
-- TIPO_COMUNICACION NULL: the records not yet accepted, by kind and communication;
-- 'CO': a query of the records presented, one per kind that can be queried.
CREATE PROCEDURE SII_GEN_XML (NRO_HOJA INTEGER, TIPO_COMUNICACION CHAR(2), CERT_CON_SELLO CHAR(1))
RETURNS (S_URL VARCHAR(500), S_TIPO_ENVIO VARCHAR(2), S_TIPO_COMUNICACION CHAR(2))
AS
DECLARE VARIABLE ES_PRUEBA CHAR(1);
DECLARE VARIABLE URL_PRUEBA VARCHAR(500);
DECLARE VARIABLE URL_PRODUCCION VARCHAR(500);
DECLARE VARIABLE URL_PRUEBA_SELLO VARCHAR(500);
DECLARE VARIABLE URL_PRODUCCION_SELLO VARCHAR(500);
BEGIN
  SELECT ES_PRUEBA FROM SII_HOJA_CAB WHERE NRO_HOJA = :NRO_HOJA INTO :ES_PRUEBA;
  IF (ROW_COUNT = 0) THEN
    EXCEPTION E_SII 'La hoja ' || COALESCE(:NRO_HOJA, '') || ' no existe.';
  FOR SELECT T.CODIGO, C.TIPO_COMUNICACION, T.URL_PRUEBA, T.URL_PRODUCCION, T.URL_PRUEBA_SELLO, T.URL_PRODUCCION_SELLO
      FROM SII_TIPO_ENVIO T
      JOIN (SELECT DISTINCT F.TIPO_REG, F.TIPO_COMUNICACION FROM SII_FACTURA F
            WHERE F.NRO_HOJA = :NRO_HOJA AND :TIPO_COMUNICACION IS NULL AND COALESCE(F.ENVIADO_OK, 'N') <> 'S'
            UNION
            SELECT T2.TIPO_REG, 'CO' FROM SII_TIPO_ENVIO T2
            WHERE :TIPO_COMUNICACION = 'CO' AND T2.OPERACION_CONSULTA IS NOT NULL) C ON C.TIPO_REG = T.TIPO_REG
      ORDER BY T.CODIGO, C.TIPO_COMUNICACION
      INTO :S_TIPO_ENVIO, :S_TIPO_COMUNICACION, :URL_PRUEBA, :URL_PRODUCCION, :URL_PRUEBA_SELLO, :URL_PRODUCCION_SELLO
  DO
  BEGIN
    IF (ES_PRUEBA = 'N') THEN
      S_URL = IIF(CERT_CON_SELLO = 'S', COALESCE(URL_PRODUCCION_SELLO, URL_PRODUCCION), URL_PRODUCCION);
    ELSE
      S_URL = IIF(CERT_CON_SELLO = 'S', COALESCE(URL_PRUEBA_SELLO, URL_PRUEBA), URL_PRUEBA);
    SUSPEND;
  END
END^

-- The request text of one kind, row by row: the envelope with the header, one row per
-- record, and the closing row with S_FIN 'S' and the last line it covers. At most
-- MAX_REGS records go into one request; a row after the closing one says another part
-- follows. A query ('CO') gives one request; with IND_PAGINACION 'S' it gives the next
-- page's request from the answer in table XML, or nothing when that was the last page.
CREATE PROCEDURE SII_GEN_XML_FICH (
  NRO_HOJA INTEGER, TIPO_ENVIO VARCHAR(2), TIPO_COMUNICACION CHAR(2), MAX_REGS INTEGER, NRO_LINEA INTEGER,
  IND_PAGINACION CHAR(1) DEFAULT 'N')
RETURNS (S_XML VARCHAR(16000), S_FIN CHAR(1), S_NRO_LINEA INTEGER)
AS
DECLARE VARIABLE NS VARCHAR(1000);
DECLARE VARIABLE CABECERA VARCHAR(2000);
DECLARE VARIABLE PERIODO VARCHAR(200);
DECLARE VARIABLE TIPO_REG CHAR(1);
DECLARE VARIABLE OPERACION VARCHAR(60);
DECLARE VARIABLE OPERACION_CONSULTA VARCHAR(60);
DECLARE VARIABLE VERSION VARCHAR(5);
DECLARE VARIABLE TIT_NOMBRE VARCHAR(120);
DECLARE VARIABLE TIT_NIF VARCHAR(20);
DECLARE VARIABLE TIT_REPR VARCHAR(20);
DECLARE VARIABLE ANO SMALLINT;
DECLARE VARIABLE MES CHAR(2);
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE L INTEGER;
DECLARE VARIABLE ULTIMA INTEGER;
DECLARE VARIABLE NUM VARCHAR(60);
DECLARE VARIABLE FECHA_EXP DATE;
DECLARE VARIABLE TIPO_FACTURA CHAR(2);
DECLARE VARIABLE CLAVE CHAR(2);
DECLARE VARIABLE IMPORTE NUMERIC(15,2);
DECLARE VARIABLE DESCR VARCHAR(500);
DECLARE VARIABLE CP_NOMBRE VARCHAR(120);
DECLARE VARIABLE CP_NIF VARCHAR(20);
DECLARE VARIABLE EM_NIF VARCHAR(20);
DECLARE VARIABLE FECHA_CONT DATE;
DECLARE VARIABLE CUOTA_DED NUMERIC(15,2);
DECLARE VARIABLE TIPO_IMP NUMERIC(5,2);
DECLARE VARIABLE BASE NUMERIC(15,2);
DECLARE VARIABLE CUOTA NUMERIC(15,2);
DECLARE VARIABLE DETALLE VARCHAR(8000);
DECLARE VARIABLE R INTEGER;
DECLARE VARIABLE BAJA CHAR(1);
BEGIN
  SELECT COALESCE(ID_VERSION_SII, '1.1'), TITULAR_RAZON_SOCIAL, TITULAR_NIF, TITULAR_NIF_REPRESENTANTE,
         PERIODO_IMPOSITIVO_ANO, PERIODO_IMPOSITIVO_MES, COALESCE(ES_BAJA, 'N')
  FROM SII_HOJA_CAB WHERE NRO_HOJA = :NRO_HOJA
  INTO :VERSION, :TIT_NOMBRE, :TIT_NIF, :TIT_REPR, :ANO, :MES, :BAJA;
  SELECT TIPO_REG, OPERACION, OPERACION_CONSULTA FROM SII_TIPO_ENVIO WHERE CODIGO = :TIPO_ENVIO
  INTO :TIPO_REG, :OPERACION, :OPERACION_CONSULTA;
  IF (OPERACION IS NULL) THEN
    EXIT;
  -- A cancellation sheet withdraws its records: "Baja..." in place of "Suministro...".
  IF (BAJA = 'S' AND TIPO_COMUNICACION IS DISTINCT FROM 'CO') THEN
    OPERACION = 'Baja' || SUBSTRING(OPERACION FROM 11);

  NS = 'xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" ' ||
       'xmlns:sii="https://www2.agenciatributaria.gob.es/static_files/common/internet/dep/aplicaciones/es/aeat/ssii/fact/ws/SuministroInformacion.xsd"';
  CABECERA = '<sii:Cabecera>' || SII_TAG('sii:IDVersionSii', VERSION) || '<sii:Titular>' ||
             SII_TAG('sii:NombreRazon', TIT_NOMBRE) || SII_TAG('sii:NIFRepresentante', TIT_REPR) ||
             SII_TAG('sii:NIF', TIT_NIF) || '</sii:Titular>';
  PERIODO = '<sii:PeriodoLiquidacion>' || SII_TAG('sii:Ejercicio', ANO) || SII_TAG('sii:Periodo', MES) ||
            '</sii:PeriodoLiquidacion>';

  IF (TIPO_COMUNICACION = 'CO') THEN
  BEGIN
    S_XML = '<?xml version="1.0" encoding="UTF-8"?>' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
            '<soapenv:Envelope ' || NS || ' xmlns:siiLRC="https://www2.agenciatributaria.gob.es/static_files/common/internet/dep/aplicaciones/es/aeat/ssii/fact/ws/ConsultaLR.xsd">' ||
            '<soapenv:Header/><soapenv:Body><siiLRC:' || OPERACION_CONSULTA || '>' || CABECERA || '</sii:Cabecera>' ||
            '<siiLRC:FiltroConsulta>' || PERIODO;
    IF (IND_PAGINACION = 'S') THEN
    BEGIN
      -- The next page starts after the last record of the answer, when the answer says there is one.
      IF (NOT EXISTS (SELECT 1 FROM XML WHERE NOMBRE = 'IndicadorPaginacion' AND VALOR = 'S')) THEN
        EXIT;
      SELECT MAX(ID) FROM XML WHERE NOMBRE STARTING WITH 'RegistroRespuestaConsultaLR' INTO :R;
      IF (R IS NULL) THEN
        EXIT;
      SELECT FIRST 1 VALOR FROM XML WHERE ID > :R AND NOMBRE = 'NIF' ORDER BY ID INTO :EM_NIF;
      SELECT FIRST 1 VALOR FROM XML WHERE ID > :R AND NOMBRE = 'NumSerieFacturaEmisor' ORDER BY ID INTO :NUM;
      SELECT FIRST 1 VALOR FROM XML WHERE ID > :R AND NOMBRE = 'FechaExpedicionFacturaEmisor' ORDER BY ID INTO :DESCR;
      S_XML = S_XML || '<siiLRC:ClavePaginacion><sii:IDEmisorFactura>' || SII_TAG('sii:NIF', EM_NIF) ||
              '</sii:IDEmisorFactura>' || SII_TAG('sii:NumSerieFacturaEmisor', NUM) ||
              SII_TAG('sii:FechaExpedicionFacturaEmisor', DESCR) || '</siiLRC:ClavePaginacion>';
    END
    S_XML = S_XML || '</siiLRC:FiltroConsulta></siiLRC:' || OPERACION_CONSULTA || '></soapenv:Body></soapenv:Envelope>';
    S_FIN = 'S';
    S_NRO_LINEA = 0;
    SUSPEND;
    EXIT;
  END

  N = 0;
  ULTIMA = NULL;
  FOR SELECT F.NRO_LINEA,
             COALESCE(F.NRO_FACTURA_EMISOR, IIF(F.TIPO_REG = 'V', F.NRO_FACTURA_VENTA, F.NRO_FACTURA_COMPRA)),
             F.FECHA_EXPEDICION, COALESCE(F.TIPO_FACTURA, 'F1'),
             COALESCE(IIF(F.TIPO_REG = 'V', F.V_CLAVE_REGIMEN_ESP_O_TRAS, F.C_CLAVE_REGIMEN_ESP_O_TRAS), '01'),
             F.IMPORTE_TOTAL, COALESCE(F.DESC_OPERACION, 'Operación'), F.CP_RAZON_SOCIAL, F.CP_NIF, F.EMISOR_NIF,
             COALESCE(F.C_FECHA_REG_CONTABLE, F.FECHA_EXPEDICION), F.C_CUOTA_DEDUCIBLE
      FROM SII_FACTURA F
      WHERE F.NRO_HOJA = :NRO_HOJA AND F.TIPO_REG = :TIPO_REG AND F.TIPO_COMUNICACION = :TIPO_COMUNICACION
        AND F.NRO_LINEA > COALESCE(:NRO_LINEA, -2147483648) AND COALESCE(F.ENVIADO_OK, 'N') <> 'S'
      ORDER BY F.NRO_LINEA
      INTO :L, :NUM, :FECHA_EXP, :TIPO_FACTURA, :CLAVE, :IMPORTE, :DESCR, :CP_NOMBRE, :CP_NIF, :EM_NIF,
           :FECHA_CONT, :CUOTA_DED
  DO
  BEGIN
    IF (N >= MAX_REGS) THEN
    BEGIN
      -- More records than fit in this request: another part follows.
      S_XML = '';
      S_FIN = 'N';
      S_NRO_LINEA = NULL;
      SUSPEND;
      EXIT;
    END
    IF (N = 0) THEN
    BEGIN
      S_XML = '<?xml version="1.0" encoding="UTF-8"?>' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
              '<soapenv:Envelope ' || NS || ' xmlns:siiLR="https://www2.agenciatributaria.gob.es/static_files/common/internet/dep/aplicaciones/es/aeat/ssii/fact/ws/SuministroLR.xsd">' ||
              '<soapenv:Header/><soapenv:Body><siiLR:' || OPERACION || '>' || CABECERA ||
              IIF(BAJA = 'S', '', SII_TAG('sii:TipoComunicacion', TIPO_COMUNICACION)) || '</sii:Cabecera>';
      S_FIN = 'N';
      S_NRO_LINEA = NULL;
      SUSPEND;
    END
    DETALLE = '';
    FOR SELECT NOEX_IVA_TIPO_IMPOSITIVO, NOEX_IVA_BASE_IMPONIBLE, NOEX_IVA_CUOTA_REPERCUTIDA
        FROM SII_FACTURA_DESGLOSE WHERE NRO_HOJA = :NRO_HOJA AND NRO_LINEA_LIN = :L ORDER BY NRO_LINEA
        INTO :TIPO_IMP, :BASE, :CUOTA
    DO
      DETALLE = DETALLE || '<sii:DetalleIVA>' || SII_TAG('sii:TipoImpositivo', TIPO_IMP) ||
                SII_TAG('sii:BaseImponible', BASE) ||
                SII_TAG(IIF(TIPO_REG = 'V', 'sii:CuotaRepercutida', 'sii:CuotaSoportada'), CUOTA) || '</sii:DetalleIVA>';
    IF (BAJA = 'S') THEN
      S_XML = '<siiLR:RegistroLRBaja' || IIF(TIPO_REG = 'V', 'Expedidas', 'Recibidas') || '>' || PERIODO ||
              '<siiLR:IDFactura><sii:IDEmisorFactura>' || SII_TAG('sii:NIF', IIF(TIPO_REG = 'V', TIT_NIF, EM_NIF)) ||
              '</sii:IDEmisorFactura>' || SII_TAG('sii:NumSerieFacturaEmisor', NUM) ||
              SII_TAG('sii:FechaExpedicionFacturaEmisor', SII_FECHA(FECHA_EXP)) ||
              '</siiLR:IDFactura></siiLR:RegistroLRBaja' || IIF(TIPO_REG = 'V', 'Expedidas', 'Recibidas') || '>';
    ELSE IF (TIPO_REG = 'V') THEN
      S_XML = '<siiLR:RegistroLRFacturasEmitidas>' || PERIODO ||
              '<siiLR:IDFactura><sii:IDEmisorFactura>' || SII_TAG('sii:NIF', TIT_NIF) || '</sii:IDEmisorFactura>' ||
              SII_TAG('sii:NumSerieFacturaEmisor', NUM) || SII_TAG('sii:FechaExpedicionFacturaEmisor', SII_FECHA(FECHA_EXP)) ||
              '</siiLR:IDFactura><siiLR:FacturaExpedida>' || SII_TAG('sii:TipoFactura', TIPO_FACTURA) ||
              SII_TAG('sii:ClaveRegimenEspecialOTrascendencia', CLAVE) || SII_TAG('sii:ImporteTotal', IMPORTE) ||
              SII_TAG('sii:DescripcionOperacion', DESCR) ||
              '<sii:Contraparte>' || SII_TAG('sii:NombreRazon', CP_NOMBRE) || SII_TAG('sii:NIF', CP_NIF) || '</sii:Contraparte>' ||
              '<sii:TipoDesglose><sii:DesgloseFactura><sii:Sujeta><sii:NoExenta><sii:TipoNoExenta>S1</sii:TipoNoExenta>' ||
              '<sii:DesgloseIVA>' || DETALLE || '</sii:DesgloseIVA></sii:NoExenta></sii:Sujeta></sii:DesgloseFactura></sii:TipoDesglose>' ||
              '</siiLR:FacturaExpedida></siiLR:RegistroLRFacturasEmitidas>';
    ELSE
      S_XML = '<siiLR:RegistroLRFacturasRecibidas>' || PERIODO ||
              '<siiLR:IDFactura><sii:IDEmisorFactura>' || SII_TAG('sii:NIF', EM_NIF) || '</sii:IDEmisorFactura>' ||
              SII_TAG('sii:NumSerieFacturaEmisor', NUM) || SII_TAG('sii:FechaExpedicionFacturaEmisor', SII_FECHA(FECHA_EXP)) ||
              '</siiLR:IDFactura><siiLR:FacturaRecibida>' || SII_TAG('sii:TipoFactura', TIPO_FACTURA) ||
              SII_TAG('sii:ClaveRegimenEspecialOTrascendencia', CLAVE) || SII_TAG('sii:ImporteTotal', IMPORTE) ||
              SII_TAG('sii:DescripcionOperacion', DESCR) ||
              '<sii:DesgloseFactura><sii:DesgloseIVA>' || DETALLE || '</sii:DesgloseIVA></sii:DesgloseFactura>' ||
              '<sii:Contraparte>' || SII_TAG('sii:NombreRazon', CP_NOMBRE) || SII_TAG('sii:NIF', CP_NIF) || '</sii:Contraparte>' ||
              SII_TAG('sii:FechaRegContable', SII_FECHA(FECHA_CONT)) || SII_TAG('sii:CuotaDeducible', COALESCE(CUOTA_DED, 0)) ||
              '</siiLR:FacturaRecibida></siiLR:RegistroLRFacturasRecibidas>';
    S_FIN = 'N';
    S_NRO_LINEA = NULL;
    SUSPEND;
    N = N + 1;
    ULTIMA = L;
    IF (N = MAX_REGS) THEN
    BEGIN
      S_XML = '</siiLR:' || OPERACION || '></soapenv:Body></soapenv:Envelope>';
      S_FIN = 'S';
      S_NRO_LINEA = ULTIMA;
      SUSPEND;
    END
  END
  IF (N > 0 AND N < MAX_REGS) THEN
  BEGIN
    S_XML = '</siiLR:' || OPERACION || '></soapenv:Body></soapenv:Envelope>';
    S_FIN = 'S';
    S_NRO_LINEA = ULTIMA;
    SUSPEND;
  END
END^

-- Prepares a sheet for a query of the records presented: its lines are replaced by the answers.
CREATE PROCEDURE SII_HOJA_LIMPIAR (NRO_HOJA INTEGER, MODO VARCHAR(20))
AS
BEGIN
  IF (MODO = 'CONSULTA') THEN
  BEGIN
    DELETE FROM SII_FACTURA WHERE NRO_HOJA = :NRO_HOJA;
    UPDATE SII_HOJA_CAB SET ULT_ENVIO_ESTADO = NULL WHERE NRO_HOJA = :NRO_HOJA;
  END
END^

-- Confirms an unconfirmed sheet and the other way round.
CREATE PROCEDURE SII_HOJA_CONF (NRO_HOJA INTEGER)
AS
BEGIN
  UPDATE SII_HOJA_CAB SET CONFIRMADO = IIF(CONFIRMADO = 'S', 'N', 'S') WHERE NRO_HOJA = :NRO_HOJA;
END^

SET TERM ; ^
