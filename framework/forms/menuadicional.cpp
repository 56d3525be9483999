/*
 * Rejects construction when the item, event, statement or dataset is missing; running passes the
 * dataset, the statement and the result string to the event.
 */
#include "framework/forms/menuadicional.h"

#include "base/core/zvoexception.h"
#include "platform/dataset/dataset.h"

#include <QAction>

TMenuAdicional::TMenuAdicional(QAction *item, TEjecutar evento, const std::string &sql, TDataSet *dataSet)
    : item_(item), evento_(std::move(evento)), sql_(sql), dataSet_(dataSet)
{
    if (!item || !evento_ || sql.empty() || !dataSet)
        throw EZvoError("TMenuAdicional.Create error interno: uno de los parámetros es vacío o nulo.");
}

void TMenuAdicional::Ejecutar(std::string &resultado)
{
    // Cleared first, so a gone dataset or event leaves an empty result.
    resultado.clear();
    if (dataSet_ && evento_)
        evento_(*dataSet_, sql_, resultado);
}
