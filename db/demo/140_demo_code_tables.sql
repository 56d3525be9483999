-- Demo company: the user of the demo login and the rows of the code tables the main window
-- opens that the sheets themselves do not need.

-- The demo login (embedded engine, user SYSDBA).
INSERT INTO USUARIO (CODIGO) VALUES ('SYSDBA');

INSERT INTO MOTIVO_ABONO_FRA_VTA VALUES ('DEV', 'Devolución de mercancía');
INSERT INTO MOTIVO_ABONO_FRA_VTA VALUES ('DTO', 'Descuento posterior a la venta');
INSERT INTO MOTIVO_ABONO_FRA_VTA VALUES ('ERR', 'Error en la factura');

INSERT INTO SII_TIPO_IDENTIFICACION VALUES ('02', 'NIF-IVA');
INSERT INTO SII_TIPO_IDENTIFICACION VALUES ('03', 'Pasaporte');
INSERT INTO SII_TIPO_IDENTIFICACION VALUES ('04', 'Documento oficial de identificación del país de residencia');
INSERT INTO SII_TIPO_IDENTIFICACION VALUES ('05', 'Certificado de residencia');
INSERT INTO SII_TIPO_IDENTIFICACION VALUES ('06', 'Otro documento probatorio');
INSERT INTO SII_TIPO_IDENTIFICACION VALUES ('07', 'No censado');

INSERT INTO SII_TIPO_FAC_RECTIFICATIVA VALUES ('S', 'Por sustitución');
INSERT INTO SII_TIPO_FAC_RECTIFICATIVA VALUES ('I', 'Por diferencias');

INSERT INTO SII_SITUACION_INMUEBLE VALUES ('1', 'Inmueble con referencia catastral situado en España, excepto País Vasco y Navarra');
INSERT INTO SII_SITUACION_INMUEBLE VALUES ('2', 'Inmueble situado en la Comunidad Autónoma del País Vasco o en la Comunidad Foral de Navarra');
INSERT INTO SII_SITUACION_INMUEBLE VALUES ('3', 'Inmueble en cualquiera de las situaciones anteriores pero sin referencia catastral');
INSERT INTO SII_SITUACION_INMUEBLE VALUES ('4', 'Inmueble situado en el extranjero');

INSERT INTO SII_CAUSA_EXENCION VALUES ('E1', 'Exenta por el artículo 20');
INSERT INTO SII_CAUSA_EXENCION VALUES ('E2', 'Exenta por el artículo 21');
INSERT INTO SII_CAUSA_EXENCION VALUES ('E3', 'Exenta por el artículo 22');
INSERT INTO SII_CAUSA_EXENCION VALUES ('E4', 'Exenta por los artículos 23 y 24');
INSERT INTO SII_CAUSA_EXENCION VALUES ('E5', 'Exenta por el artículo 25');
INSERT INTO SII_CAUSA_EXENCION VALUES ('E6', 'Exenta por otros');

INSERT INTO SII_TIPO_OP_EU VALUES ('A', 'Envío o recepción de bienes para su ejecución de informes periciales o trabajos');
INSERT INTO SII_TIPO_OP_EU VALUES ('B', 'Ventas de bienes en consigna o depósito');

INSERT INTO SII_CLAVE_DECLARADO_EU VALUES ('D', 'Declarante');
INSERT INTO SII_CLAVE_DECLARADO_EU VALUES ('R', 'Remitente');

INSERT INTO SII_CLAVE_OP_SEGURO VALUES ('A', 'Indemnizaciones o prestaciones satisfechas superiores a 3005,06');
INSERT INTO SII_CLAVE_OP_SEGURO VALUES ('B', 'Primas o contraprestaciones percibidas superiores a 3005,06');

COMMIT;
