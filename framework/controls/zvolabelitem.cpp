/*
 * Returns the label held in a guarded pointer, so a destroyed label reads as null.
 */
#include "framework/controls/zvolabelitem.h"

#include "framework/controls/zvolabel.h"

TZvoLabelItem::~TZvoLabelItem() = default;
TZvoLabel *TZvoLabelItem::ZvoLabel() const { return static_cast<TZvoLabel *>(label_.data()); }
void TZvoLabelItem::SetZvoLabel(TZvoLabel *label) { label_ = label; }
