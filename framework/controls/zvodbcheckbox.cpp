/*
 * Binds a check box to one field through link_. When the data changes, the link calls DataChange,
 * which maps the field to a check state in EstadoDelCampo and shows it. The link's update-data
 * call runs UpdateData, which maps the shown state back onto the field. A click reaches
 * nextCheckState, which shows the new state, puts the record in edit, updates it and posts it.
 * sinDataChange_ holds off DataChange during that write, so the state the user chose is not
 * redrawn while it is being stored.
 */
#include "framework/controls/zvodbcheckbox.h"

#include "base/text/strutils.h"
#include "framework/controls/datacontrolrules.h"
#include "framework/forms/zvoformbase.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/field.h"

#include <QString>

TZvoDBCheckBox::TZvoDBCheckBox(QWidget *parent) : QCheckBox(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Skipped while nextCheckState is writing the field.
    link_.OnDataChange = [this] {
        if (!sinDataChange_)
            DataChange();
    };
    link_.OnUpdateData = [this] { UpdateData(); };
    link_.OnActiveChange = [this] { ActualizarVista(); };
}

TZvoDBCheckBox::~TZvoDBCheckBox()
{
    // The callbacks are cleared before unbinding, so detaching the source cannot call back into a
    // widget that is being destroyed.
    link_.OnDataChange = nullptr;
    link_.OnUpdateData = nullptr;
    link_.OnActiveChange = nullptr;
    link_.SetDataSource(nullptr);
}

QObject *TZvoDBCheckBox::FieldObjeto() const { return link_.Field(); }
QObject *TZvoDBCheckBox::DataSourceObjeto() const { return link_.DataSource(); }
void TZvoDBCheckBox::SetDataSourceObjeto(QObject *o) { SetDataSource(qobject_cast<TDataSource *>(o)); }
void TZvoDBCheckBox::SetDataSource(TDataSource *source) { link_.SetDataSource(source); }

void TZvoDBCheckBox::SetDataField(const std::string &name)
{
    // The caption takes the new field name only when it was empty, the object name, the old field
    // name or the display label last applied. A caption set by hand is kept.
    const std::string c = text().toStdString();
    if (c.empty() || c == objectName().toStdString() || c == link_.FieldName() ||
        (!ultimaEtiqueta_.empty() && c == ultimaEtiqueta_))
        setText(QString::fromStdString(name));
    link_.SetFieldName(name);
    ActualizarVista();
}

void TZvoDBCheckBox::SetReadOnly(bool value)
{
    link_.ReadOnly = value;
    ActualizarVista();
}

void TZvoDBCheckBox::SetValueChecked(const std::string &value)
{
    // Changing a list reruns DataChange, so the box shows the current field under the new lists.
    valueChecked_ = value;
    DataChange();
}

void TZvoDBCheckBox::SetValueUnchecked(const std::string &value)
{
    valueUnchecked_ = value;
    DataChange();
}

void TZvoDBCheckBox::SetReadOnlyColor(const QColor &value)
{
    if (value == readOnlyColor_)
        return;
    readOnlyColor_ = value;
    ActualizarVista();
}

void TZvoDBCheckBox::SetAllowGrayed(bool value)
{
    allowGrayed_ = value;
    // Tristate stays on while the box shows the third state, even if AllowGrayed is turned off.
    setTristate(value || checkState() == Qt::PartiallyChecked);
}

bool TZvoDBCheckBox::EnLista(const std::string &texto, const std::string &lista)
{
    // For example, EnLista(" yes ", "Si; YES ;1") is true: both sides are trimmed and case is
    // ignored.
    const QString t = QString::fromStdString(texto).trimmed();
    for (const QString &entrada : QString::fromStdString(lista).split(QLatin1Char(';')))
        if (entrada.trimmed().compare(t, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::string TZvoDBCheckBox::PrimerValor(const std::string &lista)
{
    // PrimerValor("True;Yes") gives "True". A list with no ";" gives the whole list, trimmed.
    return QString::fromStdString(lista).section(QLatin1Char(';'), 0, 0).trimmed().toStdString();
}

Qt::CheckState TZvoDBCheckBox::EstadoDelCampo() const
{
    // Order of checks: no field gives unchecked, a null field the third state, and a boolean field
    // its value. Otherwise the checked list is tried before the unchecked one, so a text in both
    // counts as checked, and a text in neither gives the third state.
    TField *f = link_.Field();
    if (!f)
        return Qt::Unchecked;
    if (f->IsNull())
        return Qt::PartiallyChecked;
    if (f->DataType() == ftBoolean)
        return f->AsBoolean() ? Qt::Checked : Qt::Unchecked;
    const std::string t = f->Text();
    if (EnLista(t, valueChecked_))
        return Qt::Checked;
    if (EnLista(t, valueUnchecked_))
        return Qt::Unchecked;
    return Qt::PartiallyChecked;
}

void TZvoDBCheckBox::MostrarEstado(Qt::CheckState s)
{
    // The third state shows even where the user cannot choose it.
    setTristate(allowGrayed_ || s == Qt::PartiallyChecked);
    setCheckState(s);
}

void TZvoDBCheckBox::DataChange()
{
    MostrarEstado(EstadoDelCampo());
    ActualizarVista();
}

void TZvoDBCheckBox::UpdateData()
{
    TField *f = link_.Field();
    if (!f)
        return;
    // The third state writes null. A boolean field takes the state directly, and other fields take
    // the first entry of the matching list.
    const Qt::CheckState s = checkState();
    if (s == Qt::PartiallyChecked)
        f->Clear();
    else if (f->DataType() == ftBoolean)
        f->SetAsBoolean(s == Qt::Checked);
    else
        f->SetText(PrimerValor(s == Qt::Checked ? valueChecked_ : valueUnchecked_));
}

void TZvoDBCheckBox::ActualizarVista()
{
    TField *f = link_.Field();
    // The label is applied only while the caption still equals the field name. ultimaEtiqueta_
    // remembers it, so SetDataField can still tell that the caption was not set by hand.
    if (f && text().toStdString() == f->FieldName()) {
        const std::string etiqueta = f->DisplayLabel();
        if (!etiqueta.empty() && etiqueta != text().toStdString())
            setText(QString::fromStdString(etiqueta));
        ultimaEtiqueta_ = etiqueta;
    }
    // Read-only is shown in italics, and only when ReadOnlyColor has been set.
    if (readOnlyColor_.isValid()) {
        const bool soloLectura = link_.ReadOnly || (f && f->ReadOnly);
        QFont fuente = font();
        if (fuente.italic() != soloLectura) {
            fuente.setItalic(soloLectura);
            setFont(fuente);
        }
    }
}

void TZvoDBCheckBox::PostCampo(bool flag)
{
    (void)flag;
    PostCampoDeControl(this, link_, true);
}

void TZvoDBCheckBox::nextCheckState()
{
    Qt::CheckState nuevo;
    const Qt::CheckState actual = checkState();
    if (allowGrayed_)
        nuevo = actual == Qt::Unchecked ? Qt::Checked : actual == Qt::Checked ? Qt::PartiallyChecked : Qt::Unchecked;
    else
        nuevo = actual == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    const Qt::CheckState delCampo = EstadoDelCampo();
    // Nothing to write when the field already holds the new state.
    if (nuevo == delCampo && link_.Field())
        return;
    // The new state is shown first because UpdateData reads checkState when the record is updated.
    // Without a field the box only changes its look.
    MostrarEstado(nuevo);
    if (!link_.Field())
        return;
    sinDataChange_ = true;
    try {
        if (link_.CanModify() && (link_.Editing() || link_.Edit())) {
            link_.SetModified();
            link_.UpdateRecord();
            PostCampo();
        } else {
            // The record cannot be edited, so the box goes back to the field's state.
            MostrarEstado(delCampo);
        }
    } catch (const std::exception &error) {
        // The flag is cleared before the redraw so that DataChange works again. The edit is
        // cancelled and the box shows the field's state.
        sinDataChange_ = false;
        if (TDataSet *ds = link_.DataSet(); ds && (ds->State() == dsEdit || ds->State() == dsInsert))
            ds->Cancel();
        MostrarEstado(EstadoDelCampo());
        TZvoFormBase::ManejarExcepcion(error);
        return;
    }
    sinDataChange_ = false;
}
