#pragma once
// A text label of a display format: a caption the panel format places among its editors. Its
// caption is the object's LABEL translated for the format's data-set service; WRAPWORD="FALSE"
// keeps it on one line. It shows no field, so it is in no column list of its format.
#include "client/base/formats/PPDataSetCObject.h"

class QLabel;

class PPDataSetCObjectText : public PPDataSetCObject {
    Q_OBJECT

public:
    PPDataSetCObjectText(PPDataSetCFormat* format, const XMLNode& node);

    void init() override;
    // The label's left, width, top and height one by one.
    void SetObjRect(const PPRect& rect) override;
    QWidget* CreateControl() override;
    void SetBackColor(const QColor& color) override;
    void SetFontSize(int size) override;
    void SetFontColor(const QColor& color) override;

    QLabel* GetLabelControl() const;

    bool WordWrap = true;
};
