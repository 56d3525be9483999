#pragma once
#include "base/core/zvovariant.h"
#include "framework/dialogs/dlgbase.h"
#include "platform/dataset/fielddef.h"

#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class TZvoDataSource;
class TZvoMemoryTable;

// The input dialog: a one-record memory table (MTCab, shown through DSCab) whose fields get
// labelled edits, with an optional message above them (LblMsg) and a text below (MemoMsg).
// The login dialog and the filter dialogs derive from it; ZvoInputBox asks with it.
class TDlgInput : public TDlgBase {
    Q_OBJECT
public:
    explicit TDlgInput(QWidget *owner = nullptr);
    ~TDlgInput() override;

    QLabel *LblMsg = nullptr;
    QPlainTextEdit *MemoMsg = nullptr;
    TZvoDataSource *DSCab = nullptr;
    TZvoMemoryTable *MTCab = nullptr;

    // Sets the message above the fields; the top panel shows only with a message.
    void SetMensaje(const std::string &texto);
    // PanelTop follows LblMsg: hidden without a caption, else as high as the text + 12.
    void LblMsgResize();
    // MemoMsg keeps to the bottom of the centre, 137 high while shown.
    void ColocarMemoMsg();

    // Asks for the values of `campos`, triples of (label, initial value, size). The field's
    // type follows the initial value's; 0, 0.0 and "" start empty. False when cancelled;
    // otherwise `resultado` holds one value per field (null for an empty one).
    // The field type an initial value asks for (a text longer than 60: a memo).
    static TFieldType TipoCampo(const TZvoVariant &valorInicial, int size);
    static bool InputBox(QWidget *owner, const std::string &titulo, const std::string &mensaje,
                         const std::vector<TZvoVariant> &campos, std::vector<TZvoVariant> &resultado);

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
};
