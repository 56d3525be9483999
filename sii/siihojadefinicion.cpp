/*
 * Builds the SQL of every dataset of the register-sheet window from a fixed table of definitions
 * and puts it on the datasets. Column lists are assembled from shared blocks: Partes gives a
 * party's columns and Unir concatenates lists. Definiciones lays out the header, its line datasets
 * and their detail datasets, and DefinicionesHoja builds that list once for the program. Each
 * TSiiDefDataset turns its table, key, condition and column lists into select, refresh, insert,
 * update and delete statements. ConfigurarDatasetHoja copies these and the level settings onto a
 * TZvoIBDataSet, and CrearDatasetHoja makes that dataset first.
 */
#include "sii/siihojadefinicion.h"

#include "database/dataset/zvoibdataset.h"

#include <QString>

#include <sstream>

namespace {

using TCols = std::vector<std::string>;

// Returns a party's eight column names with Prefijo in front, in a fixed order, or seven without
// the representative. For example, Partes("EMISOR_", false) gives EMISOR_TIPO_TERCERO,
// EMISOR_COD_TERCERO, EMISOR_RAZON_SOCIAL, EMISOR_NIF, EMISOR_OTRO_COD_PAIS, EMISOR_OTRO_ID_TYPE
// and EMISOR_OTRO_ID.
TCols Partes(const std::string &prefijo, bool conRepresentante = true)
{
    TCols out;
    for (const char *c : {"TIPO_TERCERO", "COD_TERCERO", "RAZON_SOCIAL", "NIF_REPRESENTANTE", "NIF", "OTRO_COD_PAIS",
                          "OTRO_ID_TYPE", "OTRO_ID"})
        if (conRepresentante || std::string(c) != "NIF_REPRESENTANTE")
            out.push_back(prefijo + c);
    return out;
}

// Concatenates the lists in the order given and keeps duplicates, so a column's place in the
// result is its place in the definitions below.
TCols Unir(std::initializer_list<TCols> listas)
{
    TCols out;
    for (auto &l : listas)
        out.insert(out.end(), l.begin(), l.end());
    return out;
}

// The header's updatable columns. Its key NRO_HOJA is not among them, so the update never rewrites
// the sheet number.
const TCols kCab{"DESCRIPCION", "ID_VERSION_SII", "TITULAR_RAZON_SOCIAL", "TITULAR_NIF_REPRESENTANTE", "TITULAR_NIF",
                 "PERIODO_IMPOSITIVO_ANO", "PERIODO_IMPOSITIVO_MES", "CONFIRMADO", "FECHA_DESDE", "FECHA_HASTA",
                 "GEN_FACTURA_VTA", "GEN_FACTURA_COMP", "GEN_FACTURA_ACTIVO", "GEN_FACTURA_OP_EU", "GEN_COBROS_EFEC",
                 "GEN_OP_SEGURO", "GEN_COBROS", "GEN_PAGOS", "GEN_AG_VIAJE", "GEN_OP_EU_BC", "ES_PRUEBA", "LOTE"};

// One column list serves both the sales lines and the purchase lines, which share SII_FACTURA, so
// the update of either writes every one of these columns, the RES_ result columns included. The
// issuer block leaves out its representative, while the counterpart block (CP_) keeps it.
const TCols kFactura = Unir(
    {{"TIPO_COMUNICACION", "NRO_FACTURA_VENTA", "NRO_FACTURA_COMPRA", "NRO_FACTURA_EMISOR", "NRO_FACTURA_VENTA_FIN",
      "NRO_FACTURA_COMPRA_FIN", "NRO_FACTURA_FIN_EMISOR"},
     Partes("EMISOR_", false),
     {"FECHA_EXPEDICION", "TIPO_FACTURA", "TIPO_RECTIFICATIVA", "BASE_RECTIFICADA", "CUOTA_RECTIFICADA",
      "CUOTA_RECARGO_RECTIFICADO", "FECHA_OPERACION", "V_CLAVE_REGIMEN_ESP_O_TRAS", "V_CLAVE_REG_ESP_O_TRAS_AD1",
      "V_CLAVE_REG_ESP_O_TRAS_AD2", "C_CLAVE_REGIMEN_ESP_O_TRAS", "C_CLAVE_REG_ESP_O_TRAS_AD1",
      "C_CLAVE_REG_ESP_O_TRAS_AD2", "NUM_REG_ACUERDO_FACTURACION", "IMPORTE_TOTAL", "BASE_IMPONIBLE_A_COSTE",
      "DESC_OPERACION", "REF_EXTERNA", "FACT_SIMPLIFICADA_ART72_73", "ENTIDAD_SUCEDIDA_NOMBRE_RAZON",
      "ENTIDAD_SUCEDIDA_NIF", "REG_PREVIO_GGEE_REDEME_COMP", "MACRODATO", "V_IMPORTE_TRANS_SUJETO_IVA",
      "V_EMITIDA_POR_TERCEROS", "V_FACT_DISP_ADIC_TERC", "V_VARIOS_DESTINATARIOS", "V_CUPON",
      "V_FACT_SIN_IDENTIF_DEST_ART61", "C_NUMERO_DUA", "C_FECHA_REG_CONTABLE_DUA"},
     Partes("CP_"),
     {"C_FECHA_REG_CONTABLE", "C_CUOTA_DEDUCIBLE", "RES_ESTADO_REG", "RES_COD_ERROR_REG", "RES_DESC_ERROR_REG"}});

// Columns of a breakdown row, updated by both Det and DetFacCompDgl.
const TCols kDesglose{"TIPO_DESGLOSE", "V_EXENTA_CAUSA", "V_EXENTA_BASE_IMPONIBLE", "V_NOEX_TIPO",
                      "NOEX_IVA_TIPO_IMPOSITIVO", "NOEX_IVA_BASE_IMPONIBLE", "NOEX_IVA_CUOTA_REPERCUTIDA",
                      "NOEX_IVA_TIPO_RECARGO_EQUIV", "NOEX_IVA_CUOTA_RECARGO_EQUIV", "V_NOSUJETA_IMP_POR_ART7_14",
                      "V_NOSUJETA_IMP_TAI", "C_PORC_COMPENSACION_REAGYP", "C_IMPORTE_COMPENSACION_REAGYP",
                      "C_BIEN_INVERSION"};

const TCols kActivo = Unir({{"TIPO_COMUNICACION"}, Partes("EMISOR_", false),
                            {"NRO_FACTURA_VENTA", "NRO_FACTURA_COMPRA", "NRO_FACTURA_EMISOR", "FECHA_EXPEDICION",
                             "IDENTIFICACION_BIEN", "FECHA_INICIO_UTILIZACION", "PRORRATA_ANUAL_DEFINITIVA",
                             "REG_ANUAL_DEDUCCION", "IDENTIFICACION_ENTREGA", "REG_DEDUCCION_EFECTUADA",
                             "RES_ESTADO_REG", "RES_COD_ERROR_REG", "RES_DESC_ERROR_REG", "REF_EXTERNA",
                             "NUM_REG_ACUERDO_FACT", "ENTIDAD_SUCEDIDA_NOMBRE_RAZON", "ENTIDAD_SUCEDIDA_NIF"}});

const TCols kOpEU = Unir({{"TIPO_COMUNICACION"}, Partes("EMISOR_", false),
                          {"NRO_FACTURA_VENTA", "NRO_FACTURA_COMPRA", "NRO_FACTURA_EMISOR", "FECHA_EXPEDICION"},
                          Partes("CP_"),
                          {"TIPO_OPERACION", "CLAVE_DECLARADO", "ESTADO_MIEMBRO_COD_PAIS", "PLAZO_OPERACION",
                           "DESCRIPCION_BIENES", "DIRECCION_OPERADOR", "FACTURAS_O_DOCUMENTACION", "RES_ESTADO_REG",
                           "RES_COD_ERROR_REG", "RES_DESC_ERROR_REG", "REF_EXTERNA", "NUM_REG_ACUERDO_FACT",
                           "ENTIDAD_SUCEDIDA_NOMBRE_RAZON", "ENTIDAD_SUCEDIDA_NIF", "REG_PREVIO_GGEE_REDEME_COMP"}});

// Yearly-operation columns: TIPO_COMUNICACION, the eight CP_ columns, CLAVE_OPERACION_SEGURO only
// when asked, then six fixed columns, 15 or 16 in all. LinOpSeg and LinAgViaje take it with
// CLAVE_OPERACION_SEGURO, LinCobroEfec without.
TCols OpAnual(bool conClaveSeguro)
{
    TCols c = Unir({{"TIPO_COMUNICACION"}, Partes("CP_")});
    if (conClaveSeguro)
        c.push_back("CLAVE_OPERACION_SEGURO");
    for (const char *x : {"IMPORTE_TOTAL", "RES_ESTADO_REG", "RES_COD_ERROR_REG", "RES_DESC_ERROR_REG",
                          "ENTIDAD_SUCEDIDA_NOMBRE_RAZON", "ENTIDAD_SUCEDIDA_NIF"})
        c.push_back(x);
    return c;
}

// Holds four complete eight-column party blocks (CP_, SUST_, DEPOS_ and EXP_RECEP_) among its
// other columns.
const TCols kBienConsigna = Unir(
    {{"TIPO_COMUNICACION", "CLAVE_DECLARANTE", "ID_REGISTRO", "TIPO_OPERACION"},
     Partes("CP_"),
     Partes("SUST_"),
     Partes("DEPOS_"),
     {"DIRECCION_ALMACEN", "VALOR_BIENES", "COD_PAIS_PARTIDA", "COD_PAIS_LLEGADA", "FECHA_EXPEDICION", "FECHA_LLEGADA",
      "CANTIDAD", "DESCRIP_BIENES", "FECHA_SUSTITUCION", "EXP_INIC_PERIODO_ANO", "EXP_INIC_PERIODO_MES",
      "EXP_INIC_ID_REGISTRO", "EXP_RECEP_DESCRIP_BIENES", "EXP_RECEP_CANTIDAD", "EXP_RECEP_FECHA_OP_DECL"},
     Partes("EXP_RECEP_"),
     {"EXP_RECEP_BASE_IMPONIBLE", "EXP_RECEP_PRECIO_UNITARIO", "REF_EXTERNA", "NUM_REG_ACUERDO_FACT",
      "ENTIDAD_SUCEDIDA_NOMBRE_RAZON", "ENTIDAD_SUCEDIDA_NIF", "REG_PREVIO_GGEE_REDEME_COMP", "RES_ESTADO_REG",
      "MARCADO", "REVISADO"}});

// Key of a line row: sheet and line number. A detail's key adds its line's number NRO_LINEA_LIN
// between them, and a group row's key has the issuer's invoice number and RECTIFICADA in place of
// its own line number.
const TCols kLin{"NRO_HOJA", "NRO_LINEA"};
const TCols kDet{"NRO_HOJA", "NRO_LINEA_LIN", "NRO_LINEA"};
const TCols kGrupo{"NRO_HOJA", "NRO_LINEA_LIN", "NRO_FACTURA_EMISOR", "RECTIFICADA"};
// Payment columns, used both as the insert's parameters and as the update's columns.
const TCols kCobro{"FECHA", "IMPORTE", "COD_MEDIO", "CUENTA_O_MEDIO"};

// A detail follows its line by the line's number, named through its master so that the
// purchase details do not take the sales line's.
std::string DeLinea(const std::string &maestro) { return "A.NRO_LINEA_LIN = :\"" + maestro + ".NRO_LINEA\""; }

// Lists each master before the datasets that follow it: the header (level 0), the lines under Cab
// (level 1), then the details (level 2) of the sales line Lin and of the purchase line LinFacComp.
// Datasets on the same table are told apart by Condicion, and the insert's fixed values set the
// same column, so a new row matches the dataset that made it. For example, Lin inserts
// TIPO_REG='V' and selects A.TIPO_REG = 'V'.
std::vector<TSiiDefDataset> Definiciones()
{
    // Grouped and rectified invoices share SII_FACTURA_GRUPO and are split by RECTIFICADA; the
    // insert of each fixes the matching value.
    const std::string grupoV = "A.RECTIFICADA = 'N'", grupoS = "A.RECTIFICADA = 'S'";
    auto det = [](std::string nombre, std::string maestro, std::string tabla, std::string cond, std::string orden,
                  TCols clave, TCols ins, TCols mod) {
        // The line condition comes first and the dataset's own one is joined with AND. Det gets
        // A.NRO_LINEA_LIN = :"Lin.NRO_LINEA", and DetFacVtaAgrup adds AND A.RECTIFICADA = 'N'.
        std::string c = DeLinea(maestro) + (cond.empty() ? "" : " AND " + cond);
        return TSiiDefDataset{std::move(nombre), 2, std::move(maestro), std::move(tabla), c, std::move(orden),
                              std::move(clave), std::move(ins), std::move(mod)};
    };
    return {
        {"Cab", 0, "", "SII_HOJA_CAB", "", "A.NRO_HOJA DESC", {"NRO_HOJA"}, {}, kCab},
        {"Lin", 1, "Cab", "SII_FACTURA", "A.TIPO_REG = 'V'", "A.NRO_LINEA", kLin,
         {"TIPO_REG='V'", "TIPO_COMUNICACION='A0'"}, kFactura},
        {"LinFacComp", 1, "Cab", "SII_FACTURA", "A.TIPO_REG = 'C'", "A.NRO_LINEA", kLin,
         {"TIPO_REG='C'", "TIPO_COMUNICACION='A0'"}, kFactura},
        {"LinFacActivo", 1, "Cab", "SII_ACTIVO", "", "A.NRO_LINEA", kLin, {"TIPO_COMUNICACION"}, kActivo},
        {"LinFacOpEU", 1, "Cab", "SII_OP_EU", "", "A.NRO_LINEA", kLin, {"TIPO_COMUNICACION"}, kOpEU},
        {"LinCobroEfec", 1, "Cab", "SII_OP_ANUAL", "A.TIPO_REG = 'C'", "A.NRO_LINEA", kLin, {"TIPO_REG='C'"},
         OpAnual(false)},
        {"LinOpSeg", 1, "Cab", "SII_OP_ANUAL", "A.TIPO_REG = 'S'", "A.NRO_LINEA", kLin, {"TIPO_REG='S'"}, OpAnual(true)},
        {"LinAgViaje", 1, "Cab", "SII_OP_ANUAL", "A.TIPO_REG = 'A'", "A.NRO_LINEA", kLin, {"TIPO_REG='A'"},
         OpAnual(true)},
        {"LinOpEuBC", 1, "Cab", "SII_OP_EU_BIEN_CONSIGNA", "", "A.NRO_LINEA", kLin, {"TIPO_COMUNICACION"},
         kBienConsigna},
        det("Det", "Lin", "SII_FACTURA_DESGLOSE", "", "A.NRO_LINEA", kDet, {"TIPO_DESGLOSE"}, kDesglose),
        det("DetFacVtaAgrup", "Lin", "SII_FACTURA_GRUPO", grupoV, "A.NRO_FACTURA_EMISOR", kGrupo,
            {"NRO_LINEA", "RECTIFICADA='N'"}, {"NRO_FACTURA_EMISOR", "FECHA_EXPEDICION"}),
        det("DetFacVtaRectif", "Lin", "SII_FACTURA_GRUPO", grupoS, "A.NRO_FACTURA_EMISOR", kGrupo,
            {"NRO_LINEA", "RECTIFICADA='S'"}, {"NRO_FACTURA_EMISOR", "FECHA_EXPEDICION"}),
        det("DetFacVtaActivo", "Lin", "SII_DATOS_INMUEBLE", "", "A.NRO_LINEA", kDet,
            {"SITUACION_INMUEBLE", "REFERENCIA_CATASTRAL"}, {"SITUACION_INMUEBLE", "REFERENCIA_CATASTRAL"}),
        det("DetFacCobro", "Lin", "SII_FACTURA_PAGO_COBRO", "", "A.NRO_LINEA", kDet, kCobro, kCobro),
        det("DetFacCompDgl", "LinFacComp", "SII_FACTURA_DESGLOSE", "", "A.NRO_LINEA", kDet, {}, kDesglose),
        det("DetFacCompAgrup", "LinFacComp", "SII_FACTURA_GRUPO", grupoV, "A.NRO_FACTURA_EMISOR", kGrupo,
            {"NRO_LINEA", "RECTIFICADA='N'"}, {"NRO_FACTURA_EMISOR", "FECHA_EXPEDICION"}),
        det("DetFacCompRectif", "LinFacComp", "SII_FACTURA_GRUPO", grupoS, "A.NRO_FACTURA_EMISOR", kGrupo,
            {"NRO_LINEA", "RECTIFICADA='S'"}, {"NRO_FACTURA_EMISOR", "FECHA_EXPEDICION"}),
        det("DetFacPago", "LinFacComp", "SII_FACTURA_PAGO_COBRO", "", "A.NRO_LINEA", kDet, kCobro, kCobro),
    };
}

// The key's columns equal to their parameters; Prefijo "OLD_" for the old values.
std::string DondeClave(const TCols &clave, const std::string &prefijo)
{
    std::string out;
    // Each key column becomes A.col = :prefix+col, joined by AND in key order. For example, kLin
    // with "OLD_" gives A.NRO_HOJA = :OLD_NRO_HOJA AND A.NRO_LINEA = :OLD_NRO_LINEA.
    for (auto &c : clave)
        out += (out.empty() ? "" : " AND ") + std::string("A.") + c + " = :" + prefijo + c;
    return out;
}

}  // namespace

std::string TSiiDefDataset::SelectSQL() const
{
    std::string sql = "SELECT A.* FROM " + Tabla + " A";
    // Only the header reads every sheet; lines and details are bound to one sheet through the
    // NRO_HOJA parameter, with Condicion after it. Lin gives SELECT A.* FROM SII_FACTURA A WHERE
    // A.NRO_HOJA = :NRO_HOJA AND A.TIPO_REG = 'V' ORDER BY A.NRO_LINEA. Cab gives SELECT A.* FROM
    // SII_HOJA_CAB A ORDER BY A.NRO_HOJA DESC.
    std::string donde = Nivel == 0 ? "" : "A.NRO_HOJA = :NRO_HOJA";
    if (!Condicion.empty())
        donde += (donde.empty() ? "" : " AND ") + Condicion;
    if (!donde.empty())
        sql += " WHERE " + donde;
    if (!Orden.empty())
        sql += " ORDER BY " + Orden;
    return sql;
}

std::string TSiiDefDataset::RefreshSQL() const
{
    // Reads one row back by the key parameters named as the columns themselves, the record's
    // current values, while update and delete match the OLD_ values.
    return "SELECT A.* FROM " + Tabla + " A WHERE " + DondeClave(Clave, "");
}

std::string TSiiDefDataset::InsertSQL() const
{
    std::string cols, vals;
    auto add = [&](const std::string &c, const std::string &v) {
        cols += (cols.empty() ? "" : ", ") + c;
        vals += (vals.empty() ? "" : ", ") + v;
    };
    // Key columns come first, each bound to the parameter of its own name, then the Insercion
    // entries follow.
    for (auto &c : Clave)
        add(c, ":" + c);
    for (auto &c : Insercion) {
        // An entry is split at its first '='. TIPO_REG='V' writes column TIPO_REG with the literal
        // 'V' put straight into the SQL, while TIPO_DESGLOSE, with no '=', is bound to
        // :TIPO_DESGLOSE. Lin thus gives INSERT INTO SII_FACTURA (NRO_HOJA, NRO_LINEA, TIPO_REG,
        // TIPO_COMUNICACION) VALUES (:NRO_HOJA, :NRO_LINEA, 'V', 'A0').
        const auto eq = c.find('=');
        if (eq == std::string::npos)
            add(c, ":" + c);
        else
            add(c.substr(0, eq), c.substr(eq + 1));
    }
    return "INSERT INTO " + Tabla + " (" + cols + ") VALUES (" + vals + ")";
}

std::string TSiiDefDataset::ModifySQL() const
{
    std::string set;
    // Sets each Modificables column from the parameter of the same name and finds the row by the
    // key's OLD_ values, so a row whose key was edited is still found by the key it had.
    for (auto &c : Modificables)
        set += (set.empty() ? "" : ", ") + std::string("A.") + c + " = :" + c;
    return "UPDATE " + Tabla + " A SET " + set + " WHERE " + DondeClave(Clave, "OLD_");
}

std::string TSiiDefDataset::DeleteSQL() const
{
    // Matches the row the same way as the update, by the OLD_ key values.
    return "DELETE FROM " + Tabla + " A WHERE " + DondeClave(Clave, "OLD_");
}

const std::vector<TSiiDefDataset> &DefinicionesHoja()
{
    // Built on the first call only and kept for the program's life, so the references and pointers
    // that DefinicionesHoja and DefinicionHoja hand out stay valid. The language runs this
    // construction once even with concurrent first callers.
    static const std::vector<TSiiDefDataset> defs = Definiciones();
    return defs;
}

const TSiiDefDataset *DefinicionHoja(const std::string &nombre)
{
    // Linear search by Nombre: the first match is returned, and an unknown name gives nullptr,
    // which callers must check.
    for (auto &d : DefinicionesHoja())
        if (d.Nombre == nombre)
            return &d;
    return nullptr;
}

TZvoIBDataSet *CrearDatasetHoja(const TSiiDefDataset &def, QObject *owner,
                                const std::shared_ptr<TIBTransaction> &transaction)
{
    // With Owner as its Qt parent, the dataset is deleted together with Owner; with a null owner
    // the caller must delete it.
    auto *ds = new TZvoIBDataSet();
    ds->setObjectName(QString::fromStdString(def.Nombre));
    ds->setParent(owner);
    ds->SetTransaction(transaction);
    // Name, parent and transaction are set here only, which lets ConfigurarDatasetHoja reconfigure
    // a dataset made elsewhere.
    ConfigurarDatasetHoja(def, *ds);
    return ds;
}

void ConfigurarDatasetHoja(const TSiiDefDataset &def, TZvoIBDataSet &dataSet)
{
    TZvoIBDataSet *ds = &dataSet;
    ds->SetSelectSQL(def.SelectSQL());
    ds->SetRefreshSQL(def.RefreshSQL());
    ds->SetInsertSQL(def.InsertSQL());
    ds->SetModifySQL(def.ModifySQL());
    ds->SetDeleteSQL(def.DeleteSQL());
    ds->SetTableName(def.Tabla);
    // Level and Zone both take the definition's level.
    ds->Level = def.Nivel;
    ds->Zone = def.Nivel;
    // Only the header gets a title and delayed commits. Only lines and details number new rows on
    // NRO_LINEA and may hold a group row back until it changes.
    if (def.Nivel == 0) {
        ds->Titulo = "Hoja SII";
        ds->DelayCommit = true;
    } else {
        ds->ClaveAuto = true;
        ds->CampoInc = "NRO_LINEA";
        // A group row's key holds the issuer's number: it is posted once the user wrote it.
        ds->PostSoloAlCambiar = def.Tabla == "SII_FACTURA_GRUPO";
    }
}
