#pragma once
#include "base/core/zvostringlist.h"
#include "platform/dataset/datasource.h"

#include <string>

class TField;

// The data source of every data form: besides linking controls to a dataset it keeps the
// user's filter of each field and the user's ordering, and applies them as the dataset
// understands them (a named WHERE and ORDER BY item "USR" of the select, the table's filter
// and index fields, the memory table's filter and sort). The dictionary's default filters
// are added when a dataset is first browsed; two data sources may share their filters.
class TZvoDataSource : public TDataSource {
    Q_OBJECT
    Q_PROPERTY(bool AutoPost MEMBER AutoPost)

public:
    TZvoDataSource();
    ~TZvoDataSource() override;

    // Field name = filter text; the object is 1 when the filter ignores case.
    TStringList Filtros{false};
    // Index-aligned with Filtros: the qualified column = filter text.
    TStringList FiltrosInternos{false};
    // Field names, first = most significant; the object is 1 for ascending.
    TStringList Orden{false};
    std::string IndiceTabla;
    TDataSet *DataSetVisto = nullptr;
    bool AutoPost = false;

    void AddFiltro(const std::string &nombreCampo, const std::string &filtro, bool ignoreCase, bool mirrored = false);
    void BorrarFiltros(bool mirrored = false);
    std::string GetFiltro(const std::string &field) const;
    void AplicarFiltros();
    void AddOrden(const std::string &field, bool ascending);
    void BorrarOrden();
    void AplicarOrden();
    std::string NombreCampoInterno(const std::string &field) const;
    TZvoDataSource *Enlazado() const { return enlazado_; }
    virtual void SetEnlazado(TZvoDataSource *other);
    virtual void AvisarEnlaces();
    void CopiarFiltros(TZvoDataSource &from);

    // Posts the left field's record when leaving it calls for it. A key violation (the
    // engine's SQLCODE -803) is reported as "Clave no válida" with the field and its value.
    static void PostAlSalirCampo(TField *left, TField *entered);

protected:
    void DataEvent(TDataEvent event, intptr_t info) override;

private:
    void BorrarValoresPorDefecto();
    void FiltrosAValoresPorDefecto();
    TZvoDataSource *enlazado_ = nullptr;
};

// Whether an error is the engine's unique or primary key violation.
bool IsKeyViolation(const std::exception &error);
