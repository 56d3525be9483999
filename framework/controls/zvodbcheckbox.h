#pragma once
#include "framework/controls/zvofielddatalink.h"

#include <QCheckBox>
#include <QColor>

#include <string>

class TDataSource;
class TField;

// A check box bound to one field. ValueChecked and ValueUnchecked list the field texts that
// mean checked and unchecked (";" between entries); a null field, or a text in neither list,
// shows the third state. A change by the user writes the field (the first entry of the
// list, trimmed) and posts as the data edit does. The caption follows the field's display
// label while it is the field's name.
class TZvoDBCheckBox : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(QObject *DataSource READ DataSourceObjeto WRITE SetDataSourceObjeto)
    Q_PROPERTY(QString DataField READ DataFieldQ WRITE SetDataFieldQ)
    Q_PROPERTY(QObject *Field READ FieldObjeto)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QString ValueChecked READ ValueCheckedQ WRITE SetValueCheckedQ)
    Q_PROPERTY(QString ValueUnchecked READ ValueUncheckedQ WRITE SetValueUncheckedQ)
    Q_PROPERTY(QColor ReadOnlyColor READ ReadOnlyColor WRITE SetReadOnlyColor)
    Q_PROPERTY(bool AllowGrayed READ AllowGrayed WRITE SetAllowGrayed)

public:
    explicit TZvoDBCheckBox(QWidget *parent = nullptr);
    ~TZvoDBCheckBox() override;

    TZvoFieldDataLink &DataLink() { return link_; }
    std::string GetDataField() const { return link_.FieldName(); }
    TDataSource *GetDataSource() const { return link_.DataSource(); }
    TField *GetField() const { return link_.Field(); }
    void SetDataSource(TDataSource *source);
    void SetDataField(const std::string &name);
    bool GetReadOnly() const { return link_.ReadOnly; }
    void SetReadOnly(bool value);
    const std::string &ValueChecked() const { return valueChecked_; }
    void SetValueChecked(const std::string &value);
    const std::string &ValueUnchecked() const { return valueUnchecked_; }
    void SetValueUnchecked(const std::string &value);
    QColor ReadOnlyColor() const { return readOnlyColor_; }
    virtual void SetReadOnlyColor(const QColor &value);
    bool AllowGrayed() const { return allowGrayed_; }
    void SetAllowGrayed(bool value);

    virtual Qt::CheckState EstadoDelCampo() const;
    virtual void ActualizarVista();
    virtual void PostCampo(bool flag = false);

    // Whether Texto is one of the entries of Lista (";" between them), trimmed, ignoring case.
    static bool EnLista(const std::string &texto, const std::string &lista);
    // The value written for a list: its first entry, trimmed.
    static std::string PrimerValor(const std::string &lista);

protected:
    void nextCheckState() override;

private:
    QObject *DataSourceObjeto() const;
    void SetDataSourceObjeto(QObject *o);
    QString DataFieldQ() const { return QString::fromStdString(GetDataField()); }
    void SetDataFieldQ(const QString &v) { SetDataField(v.toStdString()); }
    QObject *FieldObjeto() const;
    QString ValueCheckedQ() const { return QString::fromStdString(valueChecked_); }
    void SetValueCheckedQ(const QString &v) { SetValueChecked(v.toStdString()); }
    QString ValueUncheckedQ() const { return QString::fromStdString(valueUnchecked_); }
    void SetValueUncheckedQ(const QString &v) { SetValueUnchecked(v.toStdString()); }

    void DataChange();
    void UpdateData();
    void MostrarEstado(Qt::CheckState s);

    TZvoFieldDataLink link_;
    std::string valueChecked_ = "True";
    std::string valueUnchecked_ = "False";
    QColor readOnlyColor_;
    std::string ultimaEtiqueta_;
    bool allowGrayed_ = false;
    bool sinDataChange_ = false;
};
